// A private X server for the window tests that need a real window system
// (what the window manager is told of a window, what it does to it), and the
// window manager's and the user's side of it.
//
// Start runs Xvfb on the first free display (it reports the number through
// -displayfd), listening on no network, with one screen; Use makes SDL open
// its next windows there (SDL_VIDEODRIVER x11 and DISPLAY, put back when the
// server ends). What a user does to a window through the window manager
// (resizing it by its frame, maximizing, minimizing) is done here from a
// connection of its own, as a window manager would, and reaches the program
// as the X events SDL turns into its window events.
//
//     zTestXServer x;
//     ASSERT_TRUE(x.Start(1280, 1024)) << x.Error();
//     x.Use();
//     ... SDL_Window* w = <a window SDL opened after Use>;
//     EXPECT_FALSE(x.SizePinned(w));        // the window manager may resize it
//     x.Resize(w, 1000, 560);               // the user drags its frame
//     x.SetManagerState(w, true, false);     // the window manager maximizes it
//
// Xvfb comes from the package xvfb (scripts/packages.txt). The server is
// ended with SIGTERM when the object goes (or at Stop), and by the kernel
// when the test process dies before that (PR_SET_PDEATHSIG). The X calls live in
// window_xserver.cpp alone: Xlib's macros (None, Status, ...) would clash
// with the engine's names.
#pragma once

#include <string>

struct SDL_Window;

class zTestXServer {
 public:
  zTestXServer() = default;
  zTestXServer(const zTestXServer&) = delete;
  zTestXServer& operator=(const zTestXServer&) = delete;
  // Ends the server (Stop).
  ~zTestXServer();

  // Starts Xvfb with a screen of w x h pixels and connects to it; false (Error says why) when Xvfb is missing or
  // did not come up within the wait deadline.
  bool Start(int w, int h);
  // Puts the environment back, disconnects and ends the server; nothing when it is not running.
  void Stop();
  // Why Start failed.
  const std::string& Error() const { return this->error; }
  // The display's name (":N"), empty before Start.
  const std::string& Display() const { return this->display; }
  // Makes SDL's video, when it is next started, open its windows on this server.
  void Use();

  // True when the window's size hints pin its size: a maximum size equal to the minimum, so the window manager
  // lets the user neither resize nor maximize it. `hints` gets them as text ("min 640x480 max 640x480").
  bool SizePinned(SDL_Window* window, std::string* hints = nullptr);
  // The window's size as the X server has it; false when it cannot be read.
  bool GetSize(SDL_Window* window, int& w, int& h);
  // The user resizes the window by its frame.
  void Resize(SDL_Window* window, int w, int h);
  // The window manager sets the window's state (_NET_WM_STATE): maximized, it covers the screen; minimized
  // (maximized or not), it is hidden and unmapped; not minimized, it is mapped again.
  void SetManagerState(SDL_Window* window, bool maximized, bool minimized);

 private:
  unsigned long XWindow(SDL_Window* window);

  long pid = -1;
  int screenW = 0;
  int screenH = 0;
  std::string display;
  std::string error;
  void* connection = nullptr;  // the window manager's connection (Display*)
  bool used = false;
  std::string savedDisplay, savedDriver;
  bool hadDisplay = false, hadDriver = false;
};
