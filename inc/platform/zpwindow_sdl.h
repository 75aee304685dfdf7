/*
  zpSdlWindow: the SDL2 backend of the application window (see zpwindow.h).

  Opening starts SDL's video subsystem (counted, so other users of SDL are
  not disturbed) with SDL's signal handlers off; when no display can be
  reached and no driver was asked for, the offscreen driver is used. The
  window is created hidden with SDL_WINDOW_OPENGL after the OpenGL
  attributes of the GL config (3.3 core, 24-bit depth, 8-bit stencil,
  double buffer by default) were set, so the graphics device can create its
  context on it:

      zpSdlWindow* w = static_cast<zpSdlWindow*>(zpNewSdlWindow());
      w->Open("Jovar", 800, 600, zpWindow::StyleWindowed);
      SDL_GLContext ctx = SDL_GL_CreateContext(w->GetSdlWindow());  // or w->CreateGLContext()

  The windowed style is a bordered window with SDL_WINDOW_RESIZABLE, so the
  window system lets the user resize and maximize it (its size hints name
  no maximum); the fullscreen and child styles are borderless and of a fixed
  size. SDL does not change the frame of a fullscreen window, so a style set
  while the window is fullscreen is given to it when it leaves fullscreen.

  Under a window manager, nothing here waits on the window system without a
  bound. Minimize is carried out at the next pump unless Restore comes
  first: a window manager iconifies a window some time after it was asked
  to, so a restore asked for in the same frame (the display closed and
  opened again, as Alt+Enter does) would come too early to undo it, and the
  window would stay iconified. A window is shown by mapping it with a wait
  of at most 2 s before SDL is asked (whose X11 driver would wait for the
  map without end); when the window manager does not map it in time the
  program goes on (a log line) and SDL sees the map whenever it comes. A
  frame change waits for the window to be viewable (SDL's X11 driver would
  wait for that without end): it is given at a later pump.

  A windowed window is never larger than the display's usable area (the
  work area the window manager gives, less the window's frame where it is
  known, asked of the window manager with a bounded wait where it matters;
  the display's bounds with no window manager): a larger size is made as
  large as fits, said once in the log, and the picture is stretched over it.
  The frame is the largest the window manager gave the window in a window
  (out of fullscreen it may say a smaller one until it has caught up with
  the window's decorations); one read from its frame window in the middle
  of a change is not taken.
  Place puts the window with its frame at x, y, whatever frame SDL last
  heard of (SDL places the client area and takes its frame off).
  A window keeps its windowed size until it is fullscreen, so that the size a
  window manager gives back when it leaves fullscreen is that one.

  SDL's size of the window follows the X server's: where a window manager
  refused a change of size, or carried it out after SDL stopped waiting,
  the pump hands SDL the size the X server reports, so the picture is drawn
  over the window as it is and the mouse is read in it.

  Fullscreen takes the closest display mode at least as large as the size
  asked for; when the display has none, the mode nearest in size (the log
  says which, once), and the picture is stretched over it. SDL takes the
  window for the mode's size as soon as it asked the window manager to make
  it fullscreen; with no window manager, or one that does not do it within
  1 s (or does not say it makes windows fullscreen), the backend moves and
  resizes the borderless window over the display itself (the log says so,
  once), so that the X server's size of the window is the one SDL draws and
  reads the mouse for. A window manager that places the frame it keeps
  around the window where the client area was asked for (twm) is asked
  again, by the frame's offset.

  A fullscreen window (of a display mode of its own, not one that covers
  the desktop) that loses the keyboard focus for good is minimized,
  as an exclusive fullscreen display is, and SDL makes it fullscreen again
  when it is activated: for good means that the X server still has the
  focus elsewhere half a second after the loss was read (or after the
  program's own switch to fullscreen, when that came later). A window
  manager may take the focus away for a moment while it makes a window
  fullscreen (metacity does), and on a busy machine SDL reads the loss
  before the focus comes back: SDL's own minimize at the first loss it
  reads is off.

  PostEvent puts SDL events of its own on that queue (a key, text, motion,
  button or wheel event for this window), so a script can drive the program
  as the window system would. The pump drains SDL's queue with SDL_PollEvent: keys are translated into
  virtual-key codes (by key symbol, by scan code where the symbol is not a
  Latin key), text input is decoded from UTF-8 into one Char event per code
  point of 32 and above, window events of other windows are dropped, and a
  minimize or restore that no longer matches the window's state when it is
  taken off the queue is dropped as stale. SDL_QUIT is ignored: closing is
  reported by the window's own close event.

  While the cursor is hidden (the game's look mode) SDL's relative mouse
  mode is on where the driver has it: the mouse's motion arrives wherever
  the pointer would have gone and warping the cursor makes no motion.
  WarpCursor moves the desktop's pointer only while the window has the
  keyboard focus, as the X server has it at that moment: with another
  program focused the pointer is the user's. Nor while another program
  holds a grab of the keyboard or the pointer (the window manager's
  keyboard resize or move, a screenshot tool, a menu), which takes every
  move of the pointer as the user's: the X server reports the grab's start
  and end to the window (SDL reports no change of focus), and the reports
  received up to a look at the pointer count; the move is carried out only
  while the pointer is still where that look found it.

  X errors never end or freeze the program. While SDL's X11 driver runs,
  the backend keeps an X error handler of its own in place (taken again
  after each video start: SDL puts its own in front, which resets the
  display mode from inside the handler and then lets Xlib end the process).
  The handler records; the pump reads the record: a window that another
  program destroyed (found by the X server's destroy report, or by a look
  after errors) is logged once and reported as a close event, so the
  program ends as when the user closes it, and nothing more is asked of
  it but what closing needs; any other error is logged once per kind
  (error, request) and the program goes on. A lost connection to the X
  server is still the end of the process (Xlib's I/O error handler).
*/
#pragma once

#include <SDL.h>

#include <string>

#include "platform/zpwindow.h"

class zpSdlWindow : public zpWindow {
 public:
  // Nothing open; SDL not started.
  zpSdlWindow();
  // Closes the window.
  ~zpSdlWindow() override;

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
  // Pushes the matching SDL event (key with the symbol and scan code of the virtual key, text input,
  // motion, button, wheel) onto SDL's queue for this window.
  bool PostEvent(const zpWindowEvent& e) override;

  // The SDL window, or null while closed.
  SDL_Window* GetSdlWindow() const { return this->window; }
  // The name of SDL's video driver in use ("x11", "wayland", "offscreen", ...), or null while closed.
  static const char* GetVideoDriver();
  // Translates one SDL event into neutral events appended to `out` (window events of
  // other windows and events of no interest append nothing). Used by the pump.
  void TranslateEvent(const SDL_Event& e, std::vector<zpWindowEvent>& out);
  // The virtual-key code of an SDL key (symbol first, scan code for non-Latin symbols); 0 when none.
  static int KeyToVirtualKey(SDL_Keycode sym, SDL_Scancode scancode, bool numLock);
  // A scan code whose key (in the current keyboard layout) gives that virtual-key code without Num Lock;
  // SDL_SCANCODE_UNKNOWN when none does.
  static SDL_Scancode VirtualKeyToScancode(int key);

 private:
  bool StartVideo();
  void StopVideo();
  // Gives the window the frame of `style` (nothing while it is fullscreen).
  void ApplyStyle();
  // Switches a fullscreen window back to a window and gives it its style's frame.
  void LeaveFullscreen();
  // The display mode fullscreen takes for a picture of w x h: the closest mode at least as large, or, when the
  // display has none, the mode nearest in size (the desktop's when the modes cannot be listed), said once in the log;
  // false when nothing can be read of the display.
  bool ChooseFullscreenMode(int display, int w, int h, SDL_DisplayMode& mode);
  // Makes w x h, a windowed size, fit the display's usable area (the work area the window manager gives, less the
  // window's frame where it is known; the display's bounds with no window manager), said once in the log; a size that
  // fits is left as it is.
  void FitWindowed(int& w, int& h);
  // A fullscreen window whose focus loss has lasted half a second without the focus coming back (as the X server
  // has it now) is minimized. Called at the end of each pump.
  void FollowFocusLoss();
  // When SDL's size of the window is not the X server's (a change the window manager refused or made later), tells
  // SDL the X server's: true when it was told (SDL takes it at its next pump).
  bool TellXSize();
  // After the switch to fullscreen: the window covers the display's bounds as the X server has it, as SDL takes it
  // to (placed by the backend when no window manager did it within a bounded wait; said once in the log).
  void CoverDisplay(int display);
  // Shows the window; false when the window system did not map it within a bounded wait (it is not shown
  // through SDL then, whose own wait has no bound).
  bool ShowWindow();
  // True while the window is open and not destroyed by another program, as far as the X server has said (its
  // report of the destroy is looked for in what it has sent, without waiting). SDL's calls on a destroyed X window
  // may wait without end, so nothing is asked of it then but what closing it needs.
  bool Usable();
  // True while the window has the keyboard focus (always on a driver without a desktop pointer).
  bool HasKeyboardFocus();
  // The window was found destroyed by another program: logged, and a close event is owed to the next pump.
  void WindowGone();
  // Takes the X errors recorded since the last time: with `logThem`, finds out whether the window is gone and logs
  // each kind of error once; without, lets them go.
  void TakeXErrors(bool logThem);

  SDL_Window* window;
  SDL_Cursor* customCursor;
  bool videoStarted;
  CursorMode cursorMode;
  Style style;  // the frame the window has, or gets when it leaves fullscreen
  bool minimizePending;  // Minimize was asked for: carried out at the next pump unless Restore comes first
  Uint64 focusLossDeadline;  // SDL ticks at which a fullscreen window that lost the focus is minimized; 0 for none
  bool framePending;     // the style's frame waits for the window to be viewable (given at a pump)
  bool showUnanswered;   // the window system left the last map request unanswered past the wait
  bool holdingXErrors;   // the backend's X error handler is held (SDL's X11 driver runs)
  bool windowGone;       // another program destroyed the X window
  bool closeOwed;        // the pump is to report a close (the window was found destroyed)
  bool saidCover;        // the log said that the backend placed the fullscreen window itself
  int grabbedAway;       // another client's grab of the keyboard or the pointer, as the pump's reports say (zpX11Grab*)
  std::string saidFullscreenMode;  // what the log said last of a mode taken instead of the size asked for
  std::string saidFit;   // what the log said last of a windowed size taken instead of the size asked for
  // The largest frame (pixels on each side) the window manager gave the window in a window, as far as known.
  struct {
    int left = 0, right = 0, top = 0, bottom = 0;
  } windowedFrame;
  bool xSizeKnown;       // xW x xH is the window's size as the X server reported it last
  int xW, xH;
  void* x11Display;      // the X connection (Display*) of the X11 driver's window, kept until video stops
  unsigned long x11Window;  // the X window's id, 0 on other drivers
  std::vector<long> loggedXErrors;  // the kinds of X error logged (code, request, minor)
  GLConfig glConfig;
};
