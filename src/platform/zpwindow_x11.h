/*
  What the SDL window backend asks of the X server itself: where SDL's X11
  driver would wait on the window manager without a bound, where it would
  let an X error end or freeze the program, and what it cannot tell (which
  window has the keyboard focus right now).

  SDL's X11 driver waits for an answer of the window manager in a few
  places and never gives up: showing a window waits for it to be mapped,
  and a frame change of a shown window waits for it to be viewable. A
  window the window manager has iconified, or a window manager that does
  not answer, would hold the program there. The backend asks through these
  calls first and gives SDL only what it will find done:

      if (zpX11GetMapState(w) == zpX11Unmapped && zpX11MapWindow(w, 2.0) == zpX11Unmapped) {
        // the window manager did not map it in time: do not show it through SDL now
      }

  X errors: Xlib's default handler ends the process on any error, and the
  handler SDL puts in front of it while video runs first sets the display
  mode back from inside itself, which can wait forever on Xlib's own lock.
  A window destroyed by another program makes such errors. While video
  runs the backend keeps a handler of its own in place instead: it records
  each error and returns, and the backend reads the record at its pump.

      zpX11HoldErrors();            // before SDL's video starts (SDL saves it as the one to put back)
      const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      zpX11SettleErrors(video);     // after: in front of SDL's own again, or let go on another driver
      ...
      std::vector<zpX11Error> errors;
      if (zpX11ErrorsCaught()) zpX11TakeErrors(display, errors);
      ...
      zpX11Sync(display);           // errors of what was sent reach the handler
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      zpX11ReleaseErrors();         // the handler of before is back

  The graphics device's start of SDL's video (zpdevice_glcontext.cpp) is
  held for the life of the process, as that video is.

  A window destroyed by another program is found by the X server's report
  of the destroy (zpX11Destroyed, zpX11IsDestroyed) and marked; nothing is
  drawn into it after that. One destroyed between that look and the GL
  driver's next request only makes the request fail: Mesa's GLX software
  path reads the window's size (and depth) with XGetGeometry and does not
  look whether it failed, and Xlib leaves the outputs of a failed call as
  they were, which for Mesa is whatever its stack held (gigabytes to clear,
  or drawing past its buffer). The program defines XGetGeometry itself, in
  front of Xlib's for every library that calls it (the executable exports
  it: src/platform/CMakeLists.txt): it zeroes the outputs and calls Xlib's,
  so a window that is gone reads as 0x0, as Mesa's EGL path and later Mesa
  read it. Nothing has to hold the X server for the driver: a server grab
  held while the program is stopped (Ctrl+Z, a debugger) would freeze every
  other program on the display.

  Every window call answers zpX11NotX11 (or false) for a window of another
  video driver (offscreen, Wayland); the caller then uses SDL as it is. The
  Xlib calls live in zpwindow_x11.cpp alone: Xlib's macros (None, Status,
  Bool) would clash with other code.
*/
#pragma once

#include <string>
#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;

// The X server's mapping of a window.
enum zpX11MapState : int {
  zpX11NotX11 = 0,     // not a window of SDL's X11 driver
  zpX11Unmapped = 1,   // not mapped: hidden, iconified, or waiting for the window manager to map it
  zpX11Unviewable = 2,  // mapped, under an unmapped ancestor (a window manager frame not yet mapped)
  zpX11Viewable = 3,    // mapped and on the screen
  zpX11Gone = 4,        // the X server has no such window any more (another program destroyed it)
};

// The X server's mapping of the window now (one round trip).
zpX11MapState zpX11GetMapState(SDL_Window* window);
// Asks for the window to be mapped and raised (a window manager maps it, de-iconifying it) and waits up to
// `seconds` for it to be viewable; the mapping it has then (zpX11Viewable once it is).
zpX11MapState zpX11MapWindow(SDL_Window* window, double seconds);

// Which window has the keyboard focus, as the X server has it now (one round trip).
enum zpX11Focus : int {
  zpX11FocusUnknown = 0,    // not an X11 window, or the focus follows the pointer (no window manager)
  zpX11FocusHere = 1,       // this window
  zpX11FocusElsewhere = 2,  // another window, of this program or another
};
zpX11Focus zpX11GetFocus(SDL_Window* window);

// Another client's grab of the keyboard or the pointer (a window manager's keyboard resize or move, a screenshot
// tool, a menu). A grab does not move the keyboard focus: the X server still answers that the window has it, and SDL
// reports no change of focus. The X server tells the window in its focus and crossing reports (FocusOut and
// LeaveNotify of mode NotifyGrab as the grab begins, FocusIn and EnterNotify of mode NotifyUngrab as it ends), which
// these calls follow. The state is a mask of the bits below, 0 when nothing is grabbed away:
//
//     grabs = zpX11FollowGrab(event.syswm.msg, xwindow, grabs);   // each of SDL's system events, at the pump
//     zpX11WarpPointer(window, x, y, grabs);                       // a move of the pointer, unless grabbed away now
enum : int {
  zpX11GrabKeyboard = 1,  // the keyboard is grabbed away from the window that has the focus
  zpX11GrabPointer = 2,   // the pointer is grabbed away from the window it is in
};
// The grab state after the system event (unchanged for events of other kinds and other windows).
int zpX11FollowGrab(const SDL_SysWMmsg* msg, unsigned long xwindow, int grabs);
// Moves the desktop's pointer to x, y of the window's client area, as SDL's warp does, unless another client's grab
// holds the keyboard or the pointer away from the window: `grabs` after the reports the connection has received and
// SDL's pump has not taken yet, up to a look at the pointer (a round trip). The move is asked of the X server from the
// place the pointer had at that look only: a move by anyone else after it (a window manager that begins its keyboard
// resize moves the pointer) leaves the pointer where that put it. True when the move was asked.
bool zpX11WarpPointer(SDL_Window* window, int x, int y, int grabs);

// The X connection of the window (a Display*), null for a window of another driver.
void* zpX11Display(SDL_Window* window);
// The X id of the window, 0 for a window of another driver.
unsigned long zpX11WindowId(SDL_Window* window);
// True when the window is known to be destroyed by another program: it was marked so, or the X server's report of
// its destroy is among the events the connection has received (read without waiting; they stay queued for SDL's
// pump). Nothing is drawn into such a window: every request on it fails. Marks the window when it finds the report.
bool zpX11Destroyed(SDL_Window* window);
// Marks the window as destroyed by another program (the mark goes with the SDL window).
void zpX11MarkDestroyed(SDL_Window* window);
// True when the system event is the X server's report that the window with that id was destroyed.
bool zpX11IsDestroyed(const SDL_SysWMmsg* msg, unsigned long xwindow);
// Ends at once the wait of SDL's X11 driver for the unmap of a window that another program destroyed: SDL hides a
// window it takes for shown before it destroys it, and waits for the X server to report the unmap, which it never
// does for a window that is gone. Call it just before SDL_DestroyWindow.
void zpX11EndHideWait(SDL_Window* window);
// Waits until the X server has handled every request sent on the connection (a Display*), so that their errors
// have reached the error handler; nothing for null.
void zpX11Sync(void* display);

// An X error the handler recorded.
struct zpX11Error {
  void* display = nullptr;     // the connection it came on (a Display*)
  int code = 0;                // the error code (BadWindow, BadDrawable, an extension's)
  int request = 0;             // the major and minor code of the request that failed
  int minor = 0;
  unsigned long resource = 0;  // the resource the request named
  std::string text;            // the X server's words for the code (empty for another connection's)
};
// Puts the backend's handler in place of the process's X error handler; counted, each call paired with one of
// zpX11ReleaseErrors. The first call keeps the handler it replaces.
void zpX11HoldErrors();
// Puts the backend's handler in place again while it is held (after something else, SDL's video start, took the
// place).
void zpX11RetakeErrors();
// Undoes one zpX11HoldErrors; the last one puts back the handler the first one replaced.
void zpX11ReleaseErrors();
// After SDL's video start that a zpX11HoldErrors came before (`videoRuns`: it started): while SDL's X11 driver runs,
// puts the backend's handler in front of the one SDL put in place, and answers true; on another driver, or when
// video did not start, undoes the hold and answers false.
bool zpX11SettleErrors(bool videoRuns);
// True when errors were recorded since they were last taken (no call to the X server).
bool zpX11ErrorsCaught();
// Moves the recorded errors, oldest first, into `errors` (appended), with the X server's words for those that came on
// `display` (a Display*; other connections may be closed by now). The record holds 64 errors; more before they are
// taken are let go.
void zpX11TakeErrors(void* display, std::vector<zpX11Error>& errors);

// Fullscreen where nobody makes the window fullscreen: SDL asks the window manager (the _NET_WM_STATE request) and
// takes the window for the display's size at once, whether or not the window manager does it; with no window
// manager, or one that ignores the request, the X server keeps the window's own size and place, and SDL would draw
// and read the mouse for a size the window does not have. After SDL's switch the backend makes sure:
//
//     SDL_Rect r;
//     SDL_GetDisplayBounds(display, &r);
//     if (zpX11CoverArea(window, r.x, r.y, r.w, r.h, 1.0) == zpX11CoverPlaced) { ... no window manager: said once }
enum zpX11Cover : int {
  zpX11CoverNone = 0,        // not a viewable window of SDL's X11 driver: nothing done
  zpX11CoverDone = 1,        // the window covers the area (the window manager placed it there, or it was there)
  zpX11CoverPlaced = 2,      // no window manager runs: the window was moved, resized and raised over the area
  zpX11CoverPlacedLate = 3,  // the window manager did not place it there (within the wait): it was asked to
};
// Makes a viewable window cover the area x, y, w x h of the screen (root coordinates), as a window manager makes a
// fullscreen window: waits up to `seconds` for the window manager to place it there, and places it there itself when
// none runs (at once), when the window manager does not say it makes windows fullscreen (at once), or when it did
// not within the wait. Returns once the X server has carried the placement out, or passed it on to the window
// manager, which may still move the window afterwards (SDL hears of that as of any move).
zpX11Cover zpX11CoverArea(SDL_Window* window, int x, int y, int w, int h, double seconds);

// The window's size as the X server has it, which is not always SDL's: SDL takes the size it asked for when the window
// manager does not answer within 100 ms, and a window manager may refuse a change or carry it out later. SDL hears of
// a change only when the size reported differs from the one reported before, so a refused change leaves SDL with a
// size the window does not have, and SDL keeps the mouse inside it. The backend follows the X server's reports and
// hands SDL the size it missed:
//
//     int w = 0, h = 0;
//     if (zpX11ReadSize(window, w, h)) { ... }                        // one round trip, at the start
//     if (zpX11IsResize(event.syswm.msg, xwindow, w, h)) { ... }      // each report, from SDL's system events
//     if (SDL's size differs) zpX11TellSize(window, w, h);            // SDL takes w x h at its next pump
bool zpX11ReadSize(SDL_Window* window, int& w, int& h);
// True when the system event is the X server's own report (not one sent by a client) of the size of the window with
// that id; w and h get it.
bool zpX11IsResize(const SDL_SysWMmsg* msg, unsigned long xwindow, int& w, int& h);
// Puts a report of the size w x h at the head of the connection's queue, after one of the size SDL holds, so that
// SDL's X11 driver takes w x h at its next pump (it compares a report with the report before it). Nothing is asked
// of the X server or the window manager.
void zpX11TellSize(SDL_Window* window, int w, int h);

// The window manager's frame around the window's client area, in pixels on each side.
struct zpX11Frame {
  int left = 0, right = 0, top = 0, bottom = 0;
};
// The frame the window has or will have: what the window manager says (_NET_FRAME_EXTENTS), else what it answers
// within `seconds` when asked (_NET_REQUEST_FRAME_EXTENTS: for a window not shown yet, or one whose decorations it has
// not caught up with). A window manager that says nothing of frames (twm): the size on the screen of the frame it put
// the window into, where that is a frame around the window (its sides of one width), not one caught in a change.
// False when nothing tells it (no window manager, or one that says nothing of a window it has not framed yet): no
// frame is known.
bool zpX11FrameExtents(SDL_Window* window, double seconds, zpX11Frame& frame);
