/*
  zWin32WindowHandler: the application window, its message pump and its
  window procedure, on the platform's window backend (platform/zpwindow.h;
  SDL2 by default, a recording fake in tests).

  The graphics server drives it through the window's states:
    1. OpenWindow: the window exists, hidden ("minimized"), and its id is
       published as an int in "/sys/env/hwnd". When "/sys/env/parent_hwnd"
       names a parent window the window becomes a child window of the
       parent's size.
    2. AdjustWindowForChange sets the frame style for the display mode's
       type (fullscreen and child frames are fixed; every other type gets
       the windowed frame, which the user can resize and maximize); the
       device is created; RestoreWindow titles, shows and places the window
       (fullscreen at the display mode's size, always-on-top, child or
       plain window) and clears the minimized flag.
    3. Trigger, once per frame, pumps the queued events without waiting and
       runs each through WindowProc, which turns them into the input
       server's events (keys through TranslateKey, characters, mouse moves
       and buttons 0 to 2 with their positions in the picture: the back-
       buffer pixel and the position relative to the picture's size, read
       through GetPresentArea, so that in a window the user resized or
       maximized, where the picture is stretched over the window, the
       pointer still names the pixel of the picture under it), focus
       changes and the hooks below. Alt+Enter is the window's accelerator:
       it calls OnToggleFullscreen instead of producing a key event.
    4. MinimizeWindow when the device closes; CloseWindow at the end.

      zWin32WindowHandler h;                      // SDL window
      zWin32WindowHandler t(new zpFakeWindow);    // tests: recorded, events injected
      h.SetDisplayMode(mode);
      h.OpenWindow(); h.AdjustWindowForChange(); h.RestoreWindow();
      while (h.Trigger()) { ... }
      h.CloseWindow();

  The six hooks do nothing here; the graphics device's handler overrides
  them (cursor, repaint, fullscreen toggle, close request).
*/
#pragma once

#include <vector>

#include "gfx2/zwindowhandler.h"
#include "platform/zppresentarea.h"
#include "platform/zpwindow.h"

class zWin32WindowHandler : public zWindowHandler {
 public:
  // A handler on a new SDL window backend.
  zWin32WindowHandler();
  // A handler on the given backend, which it owns (null: SDL).
  explicit zWin32WindowHandler(zpWindow* backend);
  // Deletes the backend (the window must be closed before).
  virtual ~zWin32WindowHandler();

  // Hook: the cursor is to be set over the window; false lets the window show the system arrow.
  virtual bool OnSetCursor();
  // Hook: after a mouse move reached the input server; the result is not used further.
  virtual bool OnMouseMove();
  // Hook: the window needs repainting.
  virtual void OnPaint();
  // Hook: Alt+Enter was pressed.
  virtual void OnToggleFullscreen();
  // Hook: the window was minimized (true) or restored (false); tells the input server of the focus change.
  virtual void OnMinimized(bool minimized);
  // Hook: the user asked to close a top-level window; true ends the message pump.
  virtual bool OnCloseRequested();

  // Opens the window hidden and publishes its id in "/sys/env/hwnd"; asserts a closed window.
  bool OpenWindow();
  // Destroys the window.
  void CloseWindow();
  // Stores the title in the display mode and sets it on the window.
  void SetWindowTitle(const char* title);
  // Sets the window's frame style for the display mode's type (window open and minimized): fullscreen, child, or
  // for every other type the windowed frame that the user can resize and maximize.
  void AdjustWindowForChange();
  // Titles, shows and places the window for the display mode, at the mode's size also when the user had resized
  // or maximized it; clears the minimized flag.
  void RestoreWindow();
  // Minimizes the window (a child window stays) and sets the minimized flag.
  void MinimizeWindow();
  // Runs every queued window event through WindowProc; false once a quit was requested.
  bool Trigger();
  // The window's id (0 while closed).
  unsigned int GetHwnd() const { return this->hWnd; }
  // The parent window's id, 0 for a top-level window.
  unsigned int GetParentHwnd() const { return this->parentHwnd; }
  // The window procedure: handles one pumped event.
  void WindowProc(const zpWindowEvent& e);
  // The engine key code of a virtual-key code (0 when it has none).
  static int TranslateKey(int virtualKey);
  // The virtual-key code of an engine key code (0 when it has none): the inverse of TranslateKey.
  static int UntranslateKey(int engineKey);
  // Puts an input event on the window's own queue (zpWindow::PostEvent); the pump of a later Trigger hands it
  // to WindowProc like one of the window system's. False while no window is open.
  bool PostWindowEvent(const zpWindowEvent& e);
  // The window's client size in pixels (the display mode's while the window is closed).
  void GetClientPixelSize(int& w, int& h) const;
  // Where the picture (the back buffer, of the display mode's size) is shown in the window: all of it, stretched,
  // also after the user resized the window (platform/zppresentarea.h). Mouse positions are read through it.
  zpPresentArea GetPresentArea() const;
  // The window pixel that shows the relative picture position relX, relY (each clamped to 0..1).
  void PictureToClient(float relX, float relY, int& x, int& y) const;

  // The window backend (for the graphics device: GL context, gamma, cursor image).
  zpWindow* GetWindowBackend() const { return this->window; }
  // Replaces the backend (asserts a closed window); the handler owns the new one.
  void SetWindowBackend(zpWindow* backend);
  // Shows that cursor over the window (the backend is told only of changes).
  void ApplyCursor(zpWindow::CursorMode mode);
  // Gives the custom cursor its image: w x h RGBA pixels and the hotspot; false when the platform cannot.
  bool SetCustomCursor(const unsigned char* rgba, int w, int h, int hotX, int hotY);

  // The command id of the Alt+Enter accelerator.
  static const int ToggleFullscreenCommand = 1001;

 protected:
  // The Alt+Enter accelerator: true when the event is its key press (which it then takes).
  bool TranslateAccelerator(const zpWindowEvent& e);
  // Sends one mouse event of that type to the input server; true when it took it.
  bool PutMouseEvent(zWindowInputSink* sink, int type, int button, int x, int y);

  zpWindow* window;              // the backend, owned
  unsigned int hWnd;             // the open window's id, 0 while closed
  unsigned int parentHwnd;       // the parent's id, 0 for a top-level window
  bool hAccel;                   // the Alt+Enter accelerator is active (between open and close)
  int appliedCursor;             // the cursor mode last given to the backend, -1 for none
  std::vector<zpWindowEvent> eventBuffer;  // reused by Trigger
};
