/*
  zpFakeWindow: a window backend that touches no window system.

  It records every call as one line of text in `calls` ("Open 640x480 style=0",
  "Place 10,20 640x480 top=1", ...), keeps the state a real window would have
  (open, title, style, fullscreen, minimized, cursor, gamma) and hands out the
  events a test injected, in order, at the next Pump. Tests of the window
  handler and of anything built on it drive it like this:

      zpFakeWindow* fake = new zpFakeWindow;
      handler.SetWindowBackend(fake);              // the handler owns it
      fake->Inject(zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Return, zpMod_Alt));
      handler.Trigger();
      EXPECT_TRUE(fake->Called("SetFullscreen 1 800x600"));

  Parent windows for child placement are declared with AddParent; no GL
  context can be made (CreateGLContext gives null).
*/
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/zpcalllog.h"
#include "platform/zpwindow.h"

class zpFakeWindow : public zpWindow, public zpCallLog {
 public:
  // Closed; ids start at 7.
  zpFakeWindow();
  ~zpFakeWindow() override;

  bool Open(const char* title, int w, int h, Style style) override;
  void Close() override;
  bool IsOpen() const override;
  unsigned int GetId() const override;
  void SetTitle(const char* title) override;
  void SetStyle(Style style) override;
  void Restore() override;
  void Minimize() override;
  void Place(int x, int y, int w, int h, bool topMost) override;
  void PlaceInParent(unsigned int parentId, int x, int y, int w, int h) override;
  void SetFullscreen(bool on, int w, int h) override;
  bool IsFullscreen() const override;
  bool GetParentClientSize(unsigned int parentId, int& w, int& h) override;
  void GetClientSize(int& w, int& h) override;
  void Focus() override;
  void CaptureMouse(bool capture) override;
  void Pump(std::vector<zpWindowEvent>& events) override;
  void SetCursorMode(CursorMode mode) override;
  bool SetCustomCursor(const unsigned char* rgba, int w, int h, int hotX, int hotY) override;
  void WarpCursor(int x, int y) override;
  bool GetCursorPos(int& x, int& y) override;
  bool SetGammaRamp(const unsigned short* red, const unsigned short* green, const unsigned short* blue) override;
  void SetGLConfig(const GLConfig& config) override;
  void* CreateGLContext() override;
  void DeleteGLContext(void* context) override;
  bool MakeGLCurrent(void* context) override;
  void SwapGLBuffers() override;
  bool SetSwapInterval(int interval) override;
  void* GetGLProcAddress(const char* name) override;
  void GetDrawableSize(int& w, int& h) override;
  void* GetNativeHandle() override;
  // Queues the input event for the next Pump (as Inject does) while open.
  bool PostEvent(const zpWindowEvent& e) override;

  // Queues an event for the next Pump.
  void Inject(const zpWindowEvent& e);
  // Declares a parent window with that id and client size.
  void AddParent(unsigned int id, int w, int h);
  // The user resizes the open window (as by its frame): the client size becomes w x h and a Resized event with
  // it is queued, as the window system would send it.
  void Resize(int w, int h);

  // A key event of that type with that virtual key and modifiers.
  static zpWindowEvent Key(zpWindowEventType type, int key, int mods = 0, bool repeat = false);
  // A mouse event of that type at x, y (button for button events).
  static zpWindowEvent Mouse(zpWindowEventType type, int x, int y, int button = 0);
  // An event of that type with no data.
  static zpWindowEvent Plain(zpWindowEventType type);

  // The window's state.
  bool open = false;
  bool failOpen = false;  // makes Open fail
  unsigned int id = 0;
  std::string title;
  Style style = StyleWindowed;
  bool visible = false;
  bool minimized = false;
  bool fullscreen = false;
  bool topMost = false;
  bool captured = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  CursorMode cursorMode = CursorSystem;
  bool cursorPosOk = true;  // makes GetCursorPos succeed or fail
  int cursorX = 0;
  int cursorY = 0;
  std::vector<unsigned char> cursorPixels;
  int cursorHotX = 0;
  int cursorHotY = 0;
  std::vector<unsigned short> gamma;  // the last ramp set, 768 entries (red, green, blue)

 private:
  std::vector<zpWindowEvent> queue;
  std::map<unsigned int, std::pair<int, int>> parents;
  static unsigned int nextId;
};
