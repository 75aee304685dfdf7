// A private X server for the tests that need a real window system (what the
// window manager is told of a window, what it does to it), and the window
// manager's and the user's side of it. A window is named by the SDL window
// of the test's own process, or by its X window id (FindWindow finds the
// window of another program by its title).
//
// Start runs Xvfb on the first free display (it reports the number through
// -displayfd), listening on no network, with one screen; Use makes SDL open
// its next windows there (SDL_VIDEODRIVER x11 and DISPLAY, put back when the
// server ends). What a user does to a window through the window manager
// (resizing it by its frame, maximizing, minimizing) is done here from a
// connection of its own, as a window manager would, and reaches the program
// as the X events SDL turns into its window events.
//
// StartWindowManager runs a real window manager (openbox, with Debian's
// settings but for its iconify animation; or metacity, or twm) on the server
// instead; the user's keys and clicks then go
// through the X server's input (XTest) to the window that has the focus,
// and a minimize or restore is asked of the window manager as a task bar
// does. HoldMapRequests plays a window manager that never answers: it takes
// the map requests of every window and leaves them unanswered.
//
//     zTestXServer x;
//     ASSERT_TRUE(x.Start(1280, 1024)) << x.Error();
//     x.Use();
//     ... SDL_Window* w = <a window SDL opened after Use>;
//     EXPECT_FALSE(x.SizePinned(w));        // the window manager may resize it
//     x.Resize(w, 1000, 560);               // the user drags its frame
//     x.SetManagerState(w, true, false);     // the window manager maximizes it
//     int sx, sy;
//     x.SettledScreenPos(w, sx, sy);          // where it is once the window manager is done with it
//
//     ASSERT_TRUE(x.StartWindowManager()) << x.Error();
//     x.PressKeys({"Alt_L", "Return"});     // Alt+Enter on the keyboard
//     x.Click(x0 + 10, y0 + 10);             // a left click at that screen pixel
//     unsigned long other = x.OpenOtherWindow("Other", 800, 600, 200, 100);
//     x.AskActivate(other);                  // another program has the focus
//     x.LendFocus(other, mine, 0.3);         // ... for 0.3 s, and the focus is back
//     x.DestroyWindow(x.WindowId(w));        // another program destroys the window
//     x.GrabInput(true, true);               // another program grabs the keyboard and the pointer
//     x.UngrabInput();
//
// Xvfb and the window managers come from the packages xvfb, openbox,
// metacity and twm (scripts/packages.txt). The server and the window manager are ended with
// SIGTERM when the object goes (or at Stop), and by the kernel when the test
// process dies before that (PR_SET_PDEATHSIG). The X calls live in
// xserver.cpp alone: Xlib's macros (None, Status, ...) would clash with the
// engine's names. A test program that uses it adds the library
// zolvan_test_xserver (tests/CMakeLists.txt) to its DEPS.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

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
  bool GetSize(unsigned long xwindow, int& w, int& h);
  // The user resizes the window by its frame (under a window manager, the request goes to it, as a drag of the
  // frame's corner or `xdotool windowsize` does).
  void Resize(SDL_Window* window, int w, int h);
  void Resize(unsigned long xwindow, int w, int h);
  // The window manager sets the window's state (_NET_WM_STATE): maximized, it covers the screen; minimized
  // (maximized or not), it is hidden and unmapped; not minimized, it is mapped again.
  void SetManagerState(SDL_Window* window, bool maximized, bool minimized);

  // Runs a window manager on the server, "openbox", "metacity" or "twm" (each with Debian's settings, openbox
  // without its iconify animation), and waits until it manages the screen; false (Error says why) when it is missing
  // or did not come up within the wait deadline.
  bool StartWindowManager(const std::string& name = "openbox");
  // From now on every window's map request and every change of a window's place or size is taken and never
  // answered, as by a window manager that hangs; false when another window manager runs.
  bool HoldMapRequests();
  // What the window manager says of the window's state: the words of its _NET_WM_STATE ("FULLSCREEN", "HIDDEN",
  // "FOCUSED", ...), and "ICONIC" when its WM_STATE is iconic; "" for none.
  std::string ManagerState(unsigned long xwindow);
  // The X window id of the top-level window with that title (of any program), 0 when there is none.
  unsigned long FindWindow(const std::string& title);
  // Plays a window manager caught in the middle of a change, as one is for a moment while it takes a window out of
  // fullscreen: it holds the redirection of the root window's children (HoldMapRequests), the window of w x h lies
  // at left, top in a frame window of frameW x frameH at the screen's top left corner, nothing asked of the window's
  // size or place is carried out, and the window manager says the window's frame is nothing (_NET_FRAME_EXTENTS
  // 0,0,0,0, as of a fullscreen window). False when another window manager runs.
  bool HoldFrameMidChange(SDL_Window* window, int w, int h, int frameW, int frameH, int left, int top);
  // While the fixture holds the window manager's part (HoldMapRequests, HoldFrameMidChange): the size last asked of
  // the window manager for the window (a change of its size); false while none was asked.
  bool AskedSize(unsigned long xwindow, int& w, int& h);
  // What the window manager says of the window's frame (_NET_FRAME_EXTENTS: left, right, top, bottom, in pixels);
  // false when it says nothing.
  bool FrameExtents(unsigned long xwindow, int& left, int& right, int& top, int& bottom);
  // True while the window is viewable (mapped, with its window manager frame).
  bool Viewable(SDL_Window* window);
  bool Viewable(unsigned long xwindow);
  // True when the X server answers a request of another client (a connection of the test's own, made at Start)
  // within `seconds`: false while a client holds the server (a server grab), as a client stopped inside one does.
  bool Answers(double seconds);
  // The screen position of the window's top left client pixel; false when it cannot be read.
  bool ScreenPos(SDL_Window* window, int& x, int& y);
  bool ScreenPos(unsigned long xwindow, int& x, int& y);
  // The screen position of the window's top left client pixel once its place has settled, for a click at a pixel of
  // the window: two looks in a row (`between` is called before each, a frame of a program of the test's own
  // process, say) give the same place, and under a window manager that frames windows (openbox, metacity) a framed
  // window has frame extents and lies in its frame with at least those extents around it. A place read while the
  // window manager is framing the window, or framing it anew (out of fullscreen), is where it was a moment before.
  // False at the wait deadline.
  bool SettledScreenPos(SDL_Window* window, int& x, int& y, const std::function<void()>& between = {});
  bool SettledScreenPos(unsigned long xwindow, int& x, int& y, const std::function<void()>& between = {});
  // The user presses the keys (X key symbol names, "Alt_L", "Return", "a") in order and lets them go in reverse,
  // on the keyboard: they reach the window that has the focus.
  void PressKeys(std::initializer_list<const char*> keys);
  // The user moves the mouse to that screen pixel and clicks its left button.
  void Click(int x, int y);
  // The user moves the mouse to that screen pixel.
  void MovePointer(int x, int y);
  // The pointer's screen position; false when it cannot be read.
  bool PointerPos(int& x, int& y);
  // The pointer is at screen pixel x, y.
  bool PointerAt(int x, int y);
  // The X window id of the window that has the keyboard focus (0 for none, 1 while it follows the pointer).
  unsigned long FocusWindow();
  // Another program grabs the keyboard, the pointer or both on the root window, as a window manager's keyboard resize,
  // a screenshot tool or a menu does: the keys and the mouse go to it, and the keyboard focus stays where it was. False
  // when the X server refused a grab. UngrabInput lets both go.
  bool GrabInput(bool keyboard, bool pointer);
  void UngrabInput();
  // Watches the window's focus reports from now on, on the fixture's own connection (the program sees none of it).
  // KeyboardGrabbedAway: whether another client's grab holds the keyboard away from the watched window since (the X
  // server reported the focus leaving it for a grab, and not back yet).
  void WatchFocus(unsigned long xwindow);
  bool KeyboardGrabbedAway();
  // Another program takes the keyboard focus for a moment: the focus is set to `to`, and `seconds` later back to
  // `back`, set with the X server directly (no window manager is asked). How long the focus was away at most (from
  // before the first request to the X server's answer after the second), -1 when nothing was asked.
  double LendFocus(unsigned long to, unsigned long back, double seconds);
  // The user minimizes the window from a task bar: the window manager is asked to iconify it.
  void AskMinimize(SDL_Window* window);
  // The user picks the window in a task bar: the window manager is asked to activate it (restoring it).
  void AskActivate(SDL_Window* window);
  void AskActivate(unsigned long xwindow);

  // Another program's window: a plain top-level window with that title, w x h at screen pixel x, y, asked to be
  // mapped (a window manager places and maps it when it gets to it); its X window id (0 when it cannot be made).
  // It lives until DestroyWindow or Stop.
  unsigned long OpenOtherWindow(const std::string& title, int x, int y, int w, int h);
  // Another program destroys the window (of any program, the one SDL opened in this process among them).
  void DestroyWindow(unsigned long xwindow);
  // The X window id of a window SDL opened in this process (0 for none).
  unsigned long WindowId(SDL_Window* window);
  // The program's own connection to the X server (SDL's, of the window) sends a request that fails: a map of a
  // window that does not exist (BadWindow), or with `pixmap` the free of a pixmap that does not exist
  // (BadPixmap). The error reaches whatever X error handler the program has then.
  void SendFailingRequest(SDL_Window* window, bool pixmap);
  // What XGetGeometry answers for the window on the program's own connection (SDL's) when called as a library of the
  // process calls it (the definition the dynamic linker finds first, as for the OpenGL driver): the request's status
  // and every output, each set to kUnset before the call.
  struct Geometry {
    static constexpr unsigned kUnset = 0xdeadbeefu;
    int status = 0;
    unsigned long root = kUnset;
    int x = int(kUnset), y = int(kUnset);
    unsigned w = kUnset, h = kUnset, border = kUnset, depth = kUnset;
  };
  Geometry GeometryAsLibrariesAsk(SDL_Window* window, unsigned long xwindow);

  // Keeps the OpenGL drivers loaded now (Mesa's, which an OpenGL window on X loads) loaded until the process ends.
  // Mesa unloads its driver with the display's last window and the driver's own allocations of that time would
  // then show as leaks of an unknown library, past the suppression of its name.
  static void KeepGlDriversLoaded();

 private:
  unsigned long XWindow(SDL_Window* window);
  // Starts a child process with DISPLAY set to this server, its output into `log`; its pid, or -1.
  long Spawn(const std::vector<std::string>& args, const std::string& log, int keepFd = -1);
  // Ends a child process started by Spawn: SIGTERM, then SIGKILL when it lingers past the wait deadline.
  static void EndProcess(long& child);
  void SendToRoot(unsigned long window, const char* type, long l0, long l1);
  // ScreenPos, true only where the window is not framed or lies in its frame as its frame extents say.
  bool FramedScreenPos(unsigned long xwindow, int& x, int& y);

  long pid = -1;
  long wmPid = -1;
  bool framesWindows = false;  // the window manager sets each window's _NET_FRAME_EXTENTS
  struct Asked {
    unsigned long window;
    int w, h;
  };
  std::vector<Asked> asked;    // the sizes asked of the held window manager, oldest first
  unsigned long watched = 0;   // the window WatchFocus watches
  bool grabbedAway = false;    // its keyboard focus is held away by a grab, as its reports say
  int screenW = 0;
  int screenH = 0;
  std::string display;
  std::string error;
  void* connection = nullptr;  // the window manager's connection (Display*)
  void* bystander = nullptr;   // another client's connection, for Answers (xcb_connection_t*)
  bool used = false;
  std::string savedDisplay, savedDriver;
  bool hadDisplay = false, hadDriver = false;
};
