// The SDL2 backend of the application window.
#include "platform/zpwindow_sdl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kernel/ztypes.h"
#include "zpwindow_x11.h"

namespace {

// How long the backend waits for the window system to show a window before it goes on without it.
constexpr double kShowSeconds = 2.0;
// How long the backend waits for a window manager to make the window fullscreen before it places it itself.
constexpr double kFullscreenSeconds = 1.0;
// How long the backend waits for a window manager to say how large the window's frame is.
constexpr double kFrameSeconds = 0.5;
// How long a fullscreen window may be without the keyboard focus before it is minimized: a window manager takes the
// focus away for a moment while it makes a window fullscreen, and gives it back.
constexpr Uint64 kFocusLossMs = 500;

// A fullscreen window with a display mode of its own (not one covering the desktop at the desktop's mode): the one a
// focus loss minimizes.
bool ExclusiveFullscreen(Uint32 flags) {
  return (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN;
}

}  // namespace

zpWindow* zpNewSdlWindow() {
  return new zpSdlWindow();
}

zpSdlWindow::zpSdlWindow()
    : window(nullptr),
      customCursor(nullptr),
      videoStarted(false),
      cursorMode(CursorSystem),
      style(StyleWindowed),
      minimizePending(false),
      focusLossDeadline(0),
      framePending(false),
      showUnanswered(false),
      holdingXErrors(false),
      windowGone(false),
      closeOwed(false),
      saidCover(false),
      grabbedAway(0),
      xSizeKnown(false),
      xW(0),
      xH(0),
      x11Display(nullptr),
      x11Window(0) {}

zpSdlWindow::~zpSdlWindow() {
  this->Close();
}

const char* zpSdlWindow::GetVideoDriver() {
  return SDL_GetCurrentVideoDriver();
}

bool zpSdlWindow::StartVideo() {
  if (this->videoStarted) return true;
  // The X error handler: SDL's X11 driver saves the handler it finds when it starts and puts it back when it ends,
  // so the backend's own is in place before the start and is taken again after it.
  zpX11HoldErrors();
  // The program handles its own signals; SDL must not turn Ctrl+C into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click on a window without the focus reaches the program as well as giving it the focus, as every button
  // press the window system delivers does (SDL would drop one that comes with the focus).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SDL minimizes a fullscreen window at the first focus loss it reads, also one the window manager gives back at
  // once: the backend minimizes it when the loss lasts (see FollowFocusLoss).
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
      z_printf("zpSdlWindow: could not start the video driver '%s': %s\n", asked, SDL_GetError());
      zpX11ReleaseErrors();
      return false;
    }
    // No display to be reached: draw offscreen.
    z_printf("zpSdlWindow: no display (%s), using the offscreen video driver\n", SDL_GetError());
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      z_printf("zpSdlWindow: could not start the offscreen video driver: %s\n", SDL_GetError());
      zpX11ReleaseErrors();
      return false;
    }
  }
  this->videoStarted = true;
  // SDL's own handler, which it just put in front, resets the display mode from inside itself and then lets
  // Xlib's default end the process: the backend's records the error and the program goes on.
  this->holdingXErrors = zpX11SettleErrors(true);
  // The X server's report of a destroyed window comes through SDL's system events.
  if (this->holdingXErrors) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

void zpSdlWindow::StopVideo() {
  if (!this->videoStarted) return;
  // What was sent on the connection meets the backend's handler, not the one SDL puts back as it ends.
  if (this->holdingXErrors) zpX11Sync(this->x11Display);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  this->videoStarted = false;
  if (this->holdingXErrors) zpX11ReleaseErrors();
  this->holdingXErrors = false;
  this->x11Display = nullptr;
}

bool zpSdlWindow::Open(const char* title, int w, int h, Style style) {
  if (this->window) {
    z_printf("zpSdlWindow::Open(): the window is open already\n");
    return false;
  }
  if (!this->StartVideo()) return false;

  // The graphics device creates its OpenGL context on this window: the
  // attributes must be in place before the window exists.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, this->glConfig.major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, this->glConfig.minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      this->glConfig.core ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, this->glConfig.depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, this->glConfig.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, this->glConfig.doubleBuffer ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  flags |= (style == StyleWindowed) ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS;
  this->window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  std::max(w, 1), std::max(h, 1), flags);
  if (!this->window) {
    z_printf("zpSdlWindow::Open(): SDL_CreateWindow() failed: %s\n", SDL_GetError());
    this->StopVideo();
    return false;
  }
  SDL_StartTextInput();
  this->x11Display = zpX11Display(this->window);
  this->x11Window = zpX11WindowId(this->window);
  this->saidFit.clear();
  this->windowedFrame = {};
  // A window larger than the display's usable area would run off it when it is shown: it is made as large as fits.
  if (style == StyleWindowed) {
    int fitW = std::max(w, 1), fitH = std::max(h, 1);
    this->FitWindowed(fitW, fitH);
    if (fitW != std::max(w, 1) || fitH != std::max(h, 1)) SDL_SetWindowSize(this->window, fitW, fitH);
  }
  this->xSizeKnown = zpX11ReadSize(this->window, this->xW, this->xH);
  this->cursorMode = CursorSystem;
  this->style = style;
  this->minimizePending = false;
  this->focusLossDeadline = 0;
  this->framePending = false;
  this->showUnanswered = false;
  this->windowGone = false;
  this->closeOwed = false;
  this->saidCover = false;
  this->grabbedAway = 0;
  this->saidFullscreenMode.clear();
  return true;
}

void zpSdlWindow::Close() {
  if (this->window) {
    if (this->customCursor) {
      SDL_SetCursor(SDL_GetDefaultCursor());
      SDL_FreeCursor(this->customCursor);
      this->customCursor = nullptr;
    }
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    // SDL hides a window it takes for shown before it destroys it and waits for the X server's report of that,
    // which never comes for a window another program destroyed (SDL can take it for shown again: it reads the
    // window manager's state of a window that is gone as shown).
    if (this->windowGone) zpX11EndHideWait(this->window);
    SDL_DestroyWindow(this->window);
    this->window = nullptr;
    // Destroying a window another program destroyed first fails: the errors of the window are let go unsaid.
    if (this->windowGone) {
      zpX11Sync(this->x11Display);
      this->TakeXErrors(false);
    }
  }
  this->minimizePending = false;
  this->focusLossDeadline = 0;
  this->framePending = false;
  this->showUnanswered = false;
  this->windowGone = false;
  this->closeOwed = false;
  this->xSizeKnown = false;
  this->x11Window = 0;
  this->StopVideo();
}

bool zpSdlWindow::IsOpen() const {
  return this->window != nullptr;
}

unsigned int zpSdlWindow::GetId() const {
  return this->window ? SDL_GetWindowID(this->window) : 0;
}

void zpSdlWindow::SetTitle(const char* title) {
  if (this->Usable()) SDL_SetWindowTitle(this->window, title ? title : "");
}

void zpSdlWindow::SetStyle(Style style) {
  this->style = style;
  this->ApplyStyle();
}

void zpSdlWindow::ApplyStyle() {
  // SDL leaves the frame of a fullscreen window as it is: the style is given again when the window leaves
  // fullscreen (LeaveFullscreen).
  if (!this->Usable() || (SDL_GetWindowFlags(this->window) & SDL_WINDOW_FULLSCREEN)) return;
  // SDL's X11 driver waits, without a bound, for a shown window to be viewable after its frame changed: a window
  // the window manager has iconified or not mapped yet would hold the program there. It gets its frame at a
  // later pump, once it is viewable.
  const bool shown = (SDL_GetWindowFlags(this->window) & SDL_WINDOW_HIDDEN) == 0;
  const zpX11MapState mapped = zpX11GetMapState(this->window);
  if (mapped == zpX11Gone) {
    this->framePending = false;
    return;
  }
  if (shown && mapped != zpX11NotX11 && mapped != zpX11Viewable) {
    this->framePending = true;
    return;
  }
  this->framePending = false;
  const SDL_bool windowed = (this->style == StyleWindowed) ? SDL_TRUE : SDL_FALSE;
  SDL_SetWindowBordered(this->window, windowed);
  // A window the user can resize and maximize; a fixed size would pin the window system's maximum size to it.
  SDL_SetWindowResizable(this->window, windowed);
}

void zpSdlWindow::LeaveFullscreen() {
  if (SDL_GetWindowFlags(this->window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(this->window, 0);
  this->ApplyStyle();
}

bool zpSdlWindow::ShowWindow() {
  // SDL's X11 driver waits, without a bound, for a window it shows to be mapped, and the window manager may take
  // its time or never answer. The window is mapped here with a bounded wait first; SDL then finds it mapped. A map
  // request the window manager left unanswered is not waited for again: SDL sees the map whenever it comes.
  // A window another program destroyed is not shown through SDL either: its wait for the map would never end.
  const zpX11MapState mapped = zpX11GetMapState(this->window);
  if (mapped == zpX11Gone) return false;
  if (mapped == zpX11Unmapped && this->showUnanswered) return false;
  this->showUnanswered = false;
  zpX11MapState shown = mapped;
  if (mapped == zpX11Unmapped || mapped == zpX11Unviewable) shown = zpX11MapWindow(this->window, kShowSeconds);
  if (shown == zpX11Gone) return false;
  if (shown == zpX11Unmapped) {
    z_printf("zpSdlWindow: the window system did not show the window within %.0f s, going on without it\n",
             kShowSeconds);
    this->showUnanswered = true;
    return false;
  }
  SDL_ShowWindow(this->window);
  return true;
}

void zpSdlWindow::Restore() {
  if (!this->Usable()) return;
  // A minimize not yet carried out is undone by not doing it: the window stays as it is.
  this->minimizePending = false;
  if (!this->ShowWindow()) return;
  SDL_RestoreWindow(this->window);
}

void zpSdlWindow::Minimize() {
  // The window manager iconifies a window some time after it was asked to, and a restore asked for before that
  // happened would be lost (the window is still shown when the restore is asked for, so there is nothing to
  // undo then, and it is iconified afterwards). The minimize is carried out at the next pump unless a restore
  // comes first, as it does when the display is closed and opened again in one frame.
  if (this->Usable()) this->minimizePending = true;
}

void zpSdlWindow::Place(int x, int y, int w, int h, bool topMost) {
  if (!this->Usable()) return;
  this->LeaveFullscreen();
  int fitW = std::max(w, 1), fitH = std::max(h, 1);
  if (this->style == StyleWindowed) this->FitWindowed(fitW, fitH);
  SDL_SetWindowSize(this->window, fitW, fitH);
  // x, y is where the window goes with its frame, as the window manager places a window asked to move. SDL takes it
  // for the client area's and asks for it less the frame it last heard of, which may not be the window's now (out of
  // fullscreen after quick switches it may still hold the frame of the window before): the title bar would lie above
  // the screen. That frame is given back, so the window manager is asked for x, y whatever SDL heard.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(this->window, &top, &left, &bottom, &right) != 0) {
    SDL_ClearError();
    top = left = 0;
  }
  SDL_SetWindowPosition(this->window, x + left, y + top);
  SDL_SetWindowAlwaysOnTop(this->window, topMost ? SDL_TRUE : SDL_FALSE);
  this->ShowWindow();
}

void zpSdlWindow::FitWindowed(int& w, int& h) {
  const int display = std::max(SDL_GetWindowDisplayIndex(this->window), 0);
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 || area.h <= 0) {
    SDL_ClearError();
    return;
  }
  // The frame the window manager gives the window now, or the largest it gave it before in a window: right after a
  // change of the window's decorations (back from fullscreen) it may not have caught up yet (openbox says a frame
  // without the lower handle until it has seen that the window may be resized again). Where nothing is known of it
  // and the size is near the area's, the window manager is asked (a bounded wait). Only frames the window manager
  // gave the window come here (zpX11FrameExtents): none read from a frame window in the middle of a change.
  zpX11Frame frame;
  zpX11FrameExtents(this->window, 0, frame);
  frame.left = std::max(frame.left, this->windowedFrame.left);
  frame.right = std::max(frame.right, this->windowedFrame.right);
  frame.top = std::max(frame.top, this->windowedFrame.top);
  frame.bottom = std::max(frame.bottom, this->windowedFrame.bottom);
  auto fits = [&] { return w + frame.left + frame.right <= area.w && h + frame.top + frame.bottom <= area.h; };
  if (frame.left + frame.right + frame.top + frame.bottom == 0 && !fits()) {
    zpX11FrameExtents(this->window, kFrameSeconds, frame);
  }
  this->windowedFrame = {frame.left, frame.right, frame.top, frame.bottom};
  if (fits()) return;
  const int askedW = w, askedH = h;
  w = std::max(1, std::min(w, area.w - frame.left - frame.right));
  h = std::max(1, std::min(h, area.h - frame.top - frame.bottom));
  // Said once for each size asked and taken.
  char said[300];
  std::snprintf(said, sizeof(said),
                "zpSdlWindow: a window of %dx%d does not fit the display's usable area (%d,%d %dx%d, the window's "
                "frame %d,%d,%d,%d), it takes %dx%d (the picture is stretched over it)\n",
                askedW, askedH, area.x, area.y, area.w, area.h, frame.left, frame.right, frame.top, frame.bottom, w, h);
  if (this->saidFit != said) {
    this->saidFit = said;
    z_printf("%s", said);
  }
}

void zpSdlWindow::PlaceInParent(unsigned int parentId, int x, int y, int w, int h) {
  if (!this->Usable()) return;
  this->LeaveFullscreen();
  // SDL has no child windows: the window is laid over the parent's area.
  int px = 0;
  int py = 0;
  SDL_Window* parent = parentId ? SDL_GetWindowFromID(parentId) : nullptr;
  if (parent && parent != this->window) SDL_GetWindowPosition(parent, &px, &py);
  SDL_SetWindowSize(this->window, std::max(w, 1), std::max(h, 1));
  SDL_SetWindowPosition(this->window, px + x, py + y);
  SDL_SetWindowAlwaysOnTop(this->window, SDL_FALSE);
  this->ShowWindow();
}

void zpSdlWindow::SetFullscreen(bool on, int w, int h) {
  if (!this->Usable()) return;
  if (!on) {
    this->LeaveFullscreen();
    return;
  }
  const int display = std::max(SDL_GetWindowDisplayIndex(this->window), 0);
  SDL_DisplayMode mode;
  // The window keeps its windowed size until it is fullscreen: a window manager keeps that size as the one to give
  // back when the window leaves fullscreen, and one (metacity) takes a window of the screen's size without a frame
  // for a fullscreen one, and makes it fullscreen again whenever it has that size.
  if (this->ChooseFullscreenMode(display, std::max(w, 1), std::max(h, 1), mode)) {
    SDL_SetWindowDisplayMode(this->window, &mode);
  }
  this->ShowWindow();
  if (SDL_SetWindowFullscreen(this->window, SDL_WINDOW_FULLSCREEN) != 0) {
    z_printf("zpSdlWindow: could not switch to fullscreen (%s), covering the desktop instead\n", SDL_GetError());
    SDL_SetWindowFullscreen(this->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  this->CoverDisplay(display);
  // A focus loss read before the switch (the window manager's own, while it made the window fullscreen) is given its
  // whole time from here.
  if (this->focusLossDeadline) this->focusLossDeadline = SDL_GetTicks64() + kFocusLossMs;
}

bool zpSdlWindow::ChooseFullscreenMode(int display, int w, int h, SDL_DisplayMode& mode) {
  SDL_DisplayMode wanted;
  SDL_zero(wanted);
  wanted.w = w;
  wanted.h = h;
  if (SDL_GetClosestDisplayMode(display, &wanted, &mode)) return true;
  SDL_ClearError();
  // No mode is as large in both directions: SDL would switch to none, keep the flag of fullscreen and leave a
  // window of the asked size wherever the window system puts it. The mode nearest in size is taken (modes come
  // largest first, so a tie keeps the larger); the desktop's when the modes cannot be listed.
  const char* which = "its nearest";
  bool found = false;
  long best = 0;
  const int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; i++) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
    const long distance = std::labs(long(m.w) - w) + std::labs(long(m.h) - h);
    if (!found || distance < best) {
      mode = m;
      best = distance;
      found = true;
    }
  }
  if (!found) {
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) {
      z_printf("zpSdlWindow: the display has no mode of %dx%d or larger, and none can be read: %s\n", w, h,
               SDL_GetError());
      SDL_ClearError();
      return false;
    }
    which = "the desktop's size";
  }
  // Said once for each size asked and taken: a display switch (Alt+Enter) asks again.
  char said[200];
  std::snprintf(said, sizeof(said),
                "zpSdlWindow: the display has no mode of %dx%d or larger, fullscreen takes %s, %dx%d (the picture "
                "is stretched over it)\n",
                w, h, which, mode.w, mode.h);
  if (this->saidFullscreenMode != said) {
    this->saidFullscreenMode = said;
    z_printf("%s", said);
  }
  return true;
}

void zpSdlWindow::CoverDisplay(int display) {
  if (!this->x11Window || !(SDL_GetWindowFlags(this->window) & SDL_WINDOW_FULLSCREEN)) return;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display, &bounds) != 0) {
    SDL_ClearError();
    return;
  }
  // SDL takes the window for the display's size as soon as it asked the window manager, which may never do it.
  const zpX11Cover cover = zpX11CoverArea(this->window, bounds.x, bounds.y, bounds.w, bounds.h, kFullscreenSeconds);
  if ((cover != zpX11CoverPlaced && cover != zpX11CoverPlacedLate) || this->saidCover) return;
  this->saidCover = true;
  if (cover == zpX11CoverPlaced) {
    z_printf("zpSdlWindow: no window manager made the window fullscreen, it covers the display (%d,%d %dx%d) by "
             "itself\n",
             bounds.x, bounds.y, bounds.w, bounds.h);
  } else {
    z_printf("zpSdlWindow: the window manager did not make the window fullscreen, the window asks it to cover the "
             "display (%d,%d %dx%d)\n",
             bounds.x, bounds.y, bounds.w, bounds.h);
  }
}

bool zpSdlWindow::IsFullscreen() const {
  return this->window && (SDL_GetWindowFlags(this->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool zpSdlWindow::GetParentClientSize(unsigned int parentId, int& w, int& h) {
  w = h = 0;
  if (!this->videoStarted || parentId == 0) return false;
  SDL_Window* parent = SDL_GetWindowFromID(parentId);
  if (!parent || parent == this->window) return false;
  SDL_GetWindowSize(parent, &w, &h);
  return true;
}

void zpSdlWindow::GetClientSize(int& w, int& h) {
  w = h = 0;
  if (this->window) SDL_GetWindowSize(this->window, &w, &h);
}

void zpSdlWindow::Focus() {
  if (!this->Usable()) return;
  if (SDL_SetWindowInputFocus(this->window) != 0) SDL_RaiseWindow(this->window);
}

void zpSdlWindow::CaptureMouse(bool capture) {
  // Drivers without capture (offscreen) refuse quietly; SDL also captures by itself while a button is held.
  if (this->Usable()) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

namespace {

// The modifier bits of an SDL modifier state.
int ModBits(Uint16 mod) {
  int bits = 0;
  if (mod & KMOD_SHIFT) bits |= zpMod_Shift;
  if (mod & KMOD_CTRL) bits |= zpMod_Ctrl;
  if (mod & KMOD_ALT) bits |= zpMod_Alt;
  if (mod & KMOD_GUI) bits |= zpMod_Gui;
  if (mod & KMOD_NUM) bits |= zpMod_NumLock;
  return bits;
}

// SDL button numbers (1 left, 2 middle, 3 right, 4, 5 extra) to 0 left, 1 right, 2 middle, 3, 4.
int ButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// Decodes one UTF-8 sequence at s (length n bytes left); returns the code point and
// sets `used` to the bytes taken; malformed input gives -1 with one byte used.
int DecodeUtf8(const unsigned char* s, size_t n, size_t& used) {
  used = 1;
  const unsigned char c = s[0];
  if (c < 0x80) return c;
  int len = 0;
  int cp = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return -1;
  }
  if ((size_t)len > n) return -1;
  for (int i = 1; i < len; i++) {
    if ((s[i] & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are refused.
  static const int minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  used = (size_t)len;
  return cp;
}

}  // namespace

int zpSdlWindow::KeyToVirtualKey(SDL_Keycode sym, SDL_Scancode scancode, bool numLock) {
  if (sym >= SDLK_a && sym <= SDLK_z) return zpKey_A + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return zpKey_0 + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return zpKey_F1 + (sym - SDLK_F1);
  if (sym >= SDLK_F13 && sym <= SDLK_F24) return zpKey_F1 + 12 + (sym - SDLK_F13);
  switch (sym) {
    case SDLK_BACKSPACE: return zpKey_Back;
    case SDLK_TAB: return zpKey_Tab;
    case SDLK_CLEAR: return zpKey_Clear;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return zpKey_Return;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return zpKey_Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return zpKey_Control;
    case SDLK_LALT:
    case SDLK_RALT: return zpKey_Menu;
    case SDLK_PAUSE: return zpKey_Pause;
    case SDLK_CAPSLOCK: return zpKey_Capital;
    case SDLK_ESCAPE: return zpKey_Escape;
    case SDLK_SPACE: return zpKey_Space;
    case SDLK_PAGEUP: return zpKey_Prior;
    case SDLK_PAGEDOWN: return zpKey_Next;
    case SDLK_END: return zpKey_End;
    case SDLK_HOME: return zpKey_Home;
    case SDLK_LEFT: return zpKey_Left;
    case SDLK_UP: return zpKey_Up;
    case SDLK_RIGHT: return zpKey_Right;
    case SDLK_DOWN: return zpKey_Down;
    case SDLK_SELECT: return zpKey_Select;
    case SDLK_EXECUTE: return zpKey_Execute;
    case SDLK_PRINTSCREEN: return zpKey_Snapshot;
    case SDLK_INSERT: return zpKey_Insert;
    case SDLK_DELETE: return zpKey_Delete;
    case SDLK_HELP: return zpKey_Help;
    case SDLK_LGUI: return zpKey_LWin;
    case SDLK_RGUI: return zpKey_RWin;
    case SDLK_APPLICATION: return zpKey_Apps;
    case SDLK_KP_MULTIPLY: return zpKey_Multiply;
    case SDLK_KP_PLUS: return zpKey_Add;
    case SDLK_KP_COMMA: return zpKey_Separator;
    case SDLK_KP_MINUS: return zpKey_Subtract;
    case SDLK_KP_DIVIDE: return zpKey_Divide;
    case SDLK_NUMLOCKCLEAR: return zpKey_NumLock;
    case SDLK_SCROLLLOCK: return zpKey_Scroll;
    case SDLK_SEMICOLON: return zpKey_Semicolon;
    case SDLK_EQUALS: return zpKey_Equals;
    case SDLK_COMMA: return zpKey_Comma;
    case SDLK_MINUS: return zpKey_Minus;
    case SDLK_PERIOD: return zpKey_Period;
    case SDLK_SLASH: return zpKey_Slash;
    case SDLK_BACKQUOTE: return zpKey_Grave;
    case SDLK_LEFTBRACKET: return zpKey_LeftBracket;
    case SDLK_BACKSLASH: return zpKey_Backslash;
    case SDLK_RIGHTBRACKET: return zpKey_RightBracket;
    case SDLK_QUOTE: return zpKey_Apostrophe;
    default: break;
  }
  // The numeric pad gives digits with Num Lock on and moves the cursor with it off.
  static const struct {
    SDL_Keycode sym;
    int on;
    int off;
  } pad[] = {
      {SDLK_KP_0, zpKey_Numpad0 + 0, zpKey_Insert}, {SDLK_KP_1, zpKey_Numpad0 + 1, zpKey_End},
      {SDLK_KP_2, zpKey_Numpad0 + 2, zpKey_Down},   {SDLK_KP_3, zpKey_Numpad0 + 3, zpKey_Next},
      {SDLK_KP_4, zpKey_Numpad0 + 4, zpKey_Left},   {SDLK_KP_5, zpKey_Numpad0 + 5, zpKey_Clear},
      {SDLK_KP_6, zpKey_Numpad0 + 6, zpKey_Right},  {SDLK_KP_7, zpKey_Numpad0 + 7, zpKey_Home},
      {SDLK_KP_8, zpKey_Numpad0 + 8, zpKey_Up},     {SDLK_KP_9, zpKey_Numpad0 + 9, zpKey_Prior},
      {SDLK_KP_PERIOD, zpKey_Decimal, zpKey_Delete},
  };
  for (const auto& p : pad) {
    if (p.sym == sym) return numLock ? p.on : p.off;
  }
  // A symbol of another script (a Cyrillic letter, a German umlaut): the key's US position decides.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return zpKey_A + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return zpKey_0 + 1 + (scancode - SDL_SCANCODE_1);
  switch (scancode) {
    case SDL_SCANCODE_0: return zpKey_0;
    case SDL_SCANCODE_MINUS: return zpKey_Minus;
    case SDL_SCANCODE_EQUALS: return zpKey_Equals;
    case SDL_SCANCODE_LEFTBRACKET: return zpKey_LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return zpKey_RightBracket;
    case SDL_SCANCODE_BACKSLASH: return zpKey_Backslash;
    case SDL_SCANCODE_SEMICOLON: return zpKey_Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return zpKey_Apostrophe;
    case SDL_SCANCODE_GRAVE: return zpKey_Grave;
    case SDL_SCANCODE_COMMA: return zpKey_Comma;
    case SDL_SCANCODE_PERIOD: return zpKey_Period;
    case SDL_SCANCODE_SLASH: return zpKey_Slash;
    default: return zpKey_None;
  }
}

bool zpSdlWindow::Usable() {
  if (!this->window || this->windowGone) return false;
  if (!this->x11Window || !zpX11Destroyed(this->window)) return true;
  this->WindowGone();
  return false;
}

void zpSdlWindow::WindowGone() {
  if (this->windowGone || !this->window) return;
  this->windowGone = true;
  zpX11MarkDestroyed(this->window);  // the graphics device draws no more into it
  this->minimizePending = false;
  this->framePending = false;
  z_printf("zpSdlWindow: the window was destroyed by another program, closing\n");
  // The program ends as when the user closes the window.
  this->closeOwed = true;
}

void zpSdlWindow::TakeXErrors(bool logThem) {
  std::vector<zpX11Error> errors;
  zpX11TakeErrors(this->x11Display, errors);
  bool ours = false;
  for (const zpX11Error& e : errors) ours = ours || e.display == this->x11Display;
  // Is the window still there? One question to the X server, only after errors of its connection.
  if (logThem && ours && this->Usable() && zpX11GetMapState(this->window) == zpX11Gone) this->WindowGone();
  if (!logThem) return;
  for (const zpX11Error& e : errors) {
    // What was still asked of a destroyed window fails as a matter of course.
    if (this->windowGone && e.resource == this->x11Window) continue;
    const long kind = (long(e.code) << 16) | (long(e.request) << 8) | long(e.minor & 0xff);
    if (std::find(this->loggedXErrors.begin(), this->loggedXErrors.end(), kind) != this->loggedXErrors.end()) continue;
    this->loggedXErrors.push_back(kind);
    z_printf("zpSdlWindow: X error %d (%s) of request %d.%d on 0x%lx, going on (said once for this error and request)\n",
             e.code, e.text.empty() ? "no text" : e.text.c_str(), e.request, e.minor, e.resource);
  }
}

void zpSdlWindow::TranslateEvent(const SDL_Event& e, std::vector<zpWindowEvent>& out) {
  const Uint32 myId = this->GetId();
  // Events that name another window are not ours; 0 names none.
  auto other = [myId](Uint32 windowId) { return windowId != 0 && windowId != myId; };
  zpWindowEvent ev;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (other(e.key.windowID)) return;
      ev.type = (e.type == SDL_KEYDOWN) ? zpEvent_KeyDown : zpEvent_KeyUp;
      ev.mods = ModBits(e.key.keysym.mod);
      ev.key = KeyToVirtualKey(e.key.keysym.sym, e.key.keysym.scancode, (e.key.keysym.mod & KMOD_NUM) != 0);
      ev.repeat = e.key.repeat != 0;
      out.push_back(ev);
      return;
    }
    case SDL_TEXTINPUT: {
      if (other(e.text.windowID)) return;
      const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
      size_t n = SDL_strlen(e.text.text);
      while (n > 0) {
        size_t used = 1;
        const int cp = DecodeUtf8(s, n, used);
        if (cp >= 32) {
          zpWindowEvent c;
          c.type = zpEvent_Char;
          c.code = cp;
          out.push_back(c);
        }
        s += used;
        n -= used;
      }
      return;
    }
    case SDL_MOUSEMOTION:
      if (other(e.motion.windowID)) return;
      ev.type = zpEvent_MouseMove;
      ev.x = e.motion.x;
      ev.y = e.motion.y;
      ev.dx = e.motion.xrel;
      ev.dy = e.motion.yrel;
      out.push_back(ev);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (other(e.button.windowID)) return;
      const int b = ButtonIndex(e.button.button);
      if (b < 0) return;
      // Like a window class without double clicks, a double click is two button downs.
      ev.type = (e.type == SDL_MOUSEBUTTONDOWN) ? zpEvent_ButtonDown : zpEvent_ButtonUp;
      ev.button = b;
      ev.x = e.button.x;
      ev.y = e.button.y;
      out.push_back(ev);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (other(e.wheel.windowID)) return;
      const int sign = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ? -1 : 1;
      if (e.wheel.x == 0 && e.wheel.y == 0) return;
      ev.type = zpEvent_Wheel;
      ev.dx = sign * e.wheel.x;
      ev.dy = sign * e.wheel.y;
      out.push_back(ev);
      return;
    }
    case SDL_WINDOWEVENT: {
      if (e.window.windowID != myId || myId == 0) return;
      const Uint32 flags = this->window ? SDL_GetWindowFlags(this->window) : 0;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          this->focusLossDeadline = 0;
          ev.type = zpEvent_FocusGained;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A fullscreen window is minimized when the loss lasts (FollowFocusLoss).
          if (ExclusiveFullscreen(flags)) this->focusLossDeadline = SDL_GetTicks64() + kFocusLossMs;
          ev.type = zpEvent_FocusLost;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          // Stale when the window was restored again before the pump got here.
          if (!(flags & SDL_WINDOW_MINIMIZED)) return;
          ev.type = zpEvent_Minimized;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (flags & SDL_WINDOW_MINIMIZED) return;
          ev.type = zpEvent_Restored;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          ev.type = zpEvent_Resized;
          ev.x = e.window.data1;
          ev.y = e.window.data2;
          break;
        case SDL_WINDOWEVENT_EXPOSED: ev.type = zpEvent_Exposed; break;
        case SDL_WINDOWEVENT_ENTER: ev.type = zpEvent_MouseEnter; break;
        case SDL_WINDOWEVENT_CLOSE: ev.type = zpEvent_Close; break;
        default: return;
      }
      out.push_back(ev);
      return;
    }
    case SDL_JOYAXISMOTION:
      ev.type = zpEvent_JoyAxis;
      ev.device = e.jaxis.which;
      ev.index = e.jaxis.axis;
      ev.value = e.jaxis.value;
      out.push_back(ev);
      return;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      ev.type = (e.type == SDL_JOYBUTTONDOWN) ? zpEvent_JoyButtonDown : zpEvent_JoyButtonUp;
      ev.device = e.jbutton.which;
      ev.index = e.jbutton.button;
      out.push_back(ev);
      return;
    case SDL_JOYHATMOTION:
      ev.type = zpEvent_JoyHat;
      ev.device = e.jhat.which;
      ev.index = e.jhat.hat;
      ev.value = e.jhat.value;
      out.push_back(ev);
      return;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
      ev.type = (e.type == SDL_JOYDEVICEADDED) ? zpEvent_JoyAdded : zpEvent_JoyRemoved;
      ev.device = e.jdevice.which;
      out.push_back(ev);
      return;
    case SDL_SYSWMEVENT:
      // The X server reports the window destroyed (by another program: this one destroys it only in Close).
      if (zpX11IsDestroyed(e.syswm.msg, this->x11Window)) this->WindowGone();
      // Or its size, which SDL may not take (see TellXSize).
      if (zpX11IsResize(e.syswm.msg, this->x11Window, this->xW, this->xH)) this->xSizeKnown = true;
      // Or another program's grab of the keyboard or the pointer beginning or ending (see WarpCursor).
      this->grabbedAway = zpX11FollowGrab(e.syswm.msg, this->x11Window, this->grabbedAway);
      return;
    default:
      // SDL_QUIT among them: closing is reported by the window's close event.
      return;
  }
}

void zpSdlWindow::Pump(std::vector<zpWindowEvent>& events) {
  if (!this->videoStarted) return;
  // X errors since the last pump: a window another program destroyed shows as errors of what was asked of it.
  if (this->holdingXErrors && zpX11ErrorsCaught()) this->TakeXErrors(true);
  const bool usable = this->Usable();
  if (usable && this->minimizePending) {
    this->minimizePending = false;
    SDL_MinimizeWindow(this->window);
  }
  if (usable && this->framePending) this->ApplyStyle();
  if (usable && this->showUnanswered && zpX11GetMapState(this->window) != zpX11Unmapped) {
    this->showUnanswered = false;  // the window manager answered at last
  }
  // One pump, then only what is queued at this moment: the loop cannot be kept busy. A second one when SDL is told
  // the window's size.
  for (int pumps = 0; pumps < 2; pumps++) {
    SDL_PumpEvents();
    SDL_Event batch[64];
    for (;;) {
      const int n = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
      if (n <= 0) break;
      for (int i = 0; i < n; i++) this->TranslateEvent(batch[i], events);
      if (n < 64) break;
    }
    if (pumps > 0 || !this->TellXSize()) break;
  }
  if (usable) this->FollowFocusLoss();
  if (this->closeOwed) {
    this->closeOwed = false;
    zpWindowEvent close;
    close.type = zpEvent_Close;
    events.push_back(close);
  }
}

void zpSdlWindow::FollowFocusLoss() {
  if (this->focusLossDeadline == 0 || SDL_GetTicks64() < this->focusLossDeadline) return;
  this->focusLossDeadline = 0;
  const Uint32 flags = SDL_GetWindowFlags(this->window);
  if (!ExclusiveFullscreen(flags) || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) return;
  // The X server's focus now, not the last focus event SDL read: a focus given back may not have been read yet.
  if (this->HasKeyboardFocus()) return;
  // As an exclusive fullscreen display is: SDL leaves fullscreen (giving back the desktop's mode) and iconifies the
  // window; activated again, SDL makes it fullscreen again.
  SDL_MinimizeWindow(this->window);
}

bool zpSdlWindow::TellXSize() {
  // SDL takes the size it asked for when the window manager does not answer within 100 ms, and hears of a size only
  // when it differs from the one reported before: a change the window manager refused or made later leaves SDL with a
  // size the window does not have, the picture drawn into a corner of it and the mouse held inside that size.
  // Called every frame: the sizes are compared before anything is asked of the X connection.
  if (!this->xSizeKnown || !this->window) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(this->window, &w, &h);
  if ((w == this->xW && h == this->xH) || !this->Usable()) return false;
  zpX11TellSize(this->window, this->xW, this->xH);
  return true;
}

SDL_Scancode zpSdlWindow::VirtualKeyToScancode(int key) {
  if (key <= zpKey_None) return SDL_SCANCODE_UNKNOWN;
  for (int sc = SDL_SCANCODE_A; sc < SDL_NUM_SCANCODES; sc++) {
    const SDL_Scancode scancode = SDL_Scancode(sc);
    const SDL_Keycode sym = SDL_GetKeyFromScancode(scancode);
    if (sym != SDLK_UNKNOWN && KeyToVirtualKey(sym, scancode, false) == key) return scancode;
  }
  return SDL_SCANCODE_UNKNOWN;
}

bool zpSdlWindow::PostEvent(const zpWindowEvent& e) {
  if (!this->window || !this->videoStarted) return false;
  SDL_Event ev;
  SDL_zero(ev);
  const Uint32 id = SDL_GetWindowID(this->window);
  switch (e.type) {
    case zpEvent_KeyDown:
    case zpEvent_KeyUp: {
      const SDL_Scancode scancode = VirtualKeyToScancode(e.key);
      if (SDL_SCANCODE_UNKNOWN == scancode) return false;
      ev.type = (e.type == zpEvent_KeyDown) ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.windowID = id;
      ev.key.state = (e.type == zpEvent_KeyDown) ? SDL_PRESSED : SDL_RELEASED;
      ev.key.repeat = e.repeat ? 1 : 0;
      ev.key.keysym.scancode = scancode;
      ev.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
      Uint16 mod = KMOD_NONE;
      if (e.mods & zpMod_Shift) mod |= KMOD_LSHIFT;
      if (e.mods & zpMod_Ctrl) mod |= KMOD_LCTRL;
      if (e.mods & zpMod_Alt) mod |= KMOD_LALT;
      if (e.mods & zpMod_Gui) mod |= KMOD_LGUI;
      if (e.mods & zpMod_NumLock) mod |= KMOD_NUM;
      ev.key.keysym.mod = mod;
      break;
    }
    case zpEvent_Char: {
      // One character as UTF-8 text.
      const int c = e.code;
      if (c < 32 || c > 0x10ffff) return false;
      char* t = ev.text.text;
      if (c < 0x80) {
        t[0] = char(c);
      } else if (c < 0x800) {
        t[0] = char(0xc0 | (c >> 6)), t[1] = char(0x80 | (c & 0x3f));
      } else if (c < 0x10000) {
        t[0] = char(0xe0 | (c >> 12)), t[1] = char(0x80 | ((c >> 6) & 0x3f)), t[2] = char(0x80 | (c & 0x3f));
      } else {
        t[0] = char(0xf0 | (c >> 18)), t[1] = char(0x80 | ((c >> 12) & 0x3f));
        t[2] = char(0x80 | ((c >> 6) & 0x3f)), t[3] = char(0x80 | (c & 0x3f));
      }
      ev.type = SDL_TEXTINPUT;
      ev.text.windowID = id;
      break;
    }
    case zpEvent_MouseMove:
      ev.type = SDL_MOUSEMOTION;
      ev.motion.windowID = id;
      ev.motion.x = e.x;
      ev.motion.y = e.y;
      ev.motion.xrel = e.dx;
      ev.motion.yrel = e.dy;
      break;
    case zpEvent_ButtonDown:
    case zpEvent_ButtonUp: {
      static const Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                       SDL_BUTTON_X2};
      if (e.button < 0 || e.button > 4) return false;
      ev.type = (e.type == zpEvent_ButtonDown) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      ev.button.windowID = id;
      ev.button.button = kButtons[e.button];
      ev.button.state = (e.type == zpEvent_ButtonDown) ? SDL_PRESSED : SDL_RELEASED;
      ev.button.clicks = 1;
      ev.button.x = e.x;
      ev.button.y = e.y;
      break;
    }
    case zpEvent_Wheel:
      ev.type = SDL_MOUSEWHEEL;
      ev.wheel.windowID = id;
      ev.wheel.x = e.dx;
      ev.wheel.y = e.dy;
      ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
      break;
    default:
      return false;
  }
  return SDL_PushEvent(&ev) == 1;
}

void zpSdlWindow::SetCursorMode(CursorMode mode) {
  this->cursorMode = mode;
  if (!this->Usable()) return;
  // A hidden cursor is the game's look mode: SDL's relative mouse mode reports the mouse's own motion wherever
  // the pointer would have gone (out of the window, past the screen's edge) and makes warps silent. Drivers
  // without it (offscreen) refuse quietly.
  const SDL_bool relative = mode == CursorHidden ? SDL_TRUE : SDL_FALSE;
  if (SDL_GetRelativeMouseMode() != relative && SDL_SetRelativeMouseMode(relative) != 0) SDL_ClearError();
  switch (mode) {
    case CursorHidden:
      SDL_ShowCursor(SDL_DISABLE);
      break;
    case CursorCustom:
      SDL_SetCursor(this->customCursor ? this->customCursor : SDL_GetDefaultCursor());
      SDL_ShowCursor(SDL_ENABLE);
      break;
    case CursorSystem:
    default:
      SDL_SetCursor(SDL_GetDefaultCursor());
      SDL_ShowCursor(SDL_ENABLE);
      break;
  }
}

bool zpSdlWindow::SetCustomCursor(const unsigned char* rgba, int w, int h, int hotX, int hotY) {
  // Cursor images come from texture files: refuse what no cursor can be.
  if (!this->window || !rgba || w <= 0 || h <= 0 || w > 1024 || h > 1024) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba), w, h, 32, w * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, std::clamp(hotX, 0, w - 1), std::clamp(hotY, 0, h - 1));
  SDL_FreeSurface(surface);
  if (!cursor) return false;
  SDL_Cursor* old = this->customCursor;
  this->customCursor = cursor;
  if (this->cursorMode == CursorCustom) SDL_SetCursor(cursor);
  if (old) {
    if (SDL_GetCursor() == old) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(old);
  }
  return true;
}

bool zpSdlWindow::HasKeyboardFocus() {
  if (!this->x11Window) return true;  // no desktop pointer of a user to keep (offscreen)
  switch (zpX11GetFocus(this->window)) {
    case zpX11FocusHere: return true;
    case zpX11FocusElsewhere: return false;
    default:
      // The focus follows the pointer (no window manager): SDL's word, from the last focus event.
      return SDL_GetKeyboardFocus() == this->window;
  }
}

void zpSdlWindow::WarpCursor(int x, int y) {
  // The desktop's pointer is the user's while another program has the keyboard focus: it is moved only while
  // this window has it, as the X server has the focus now (SDL learns of a change some time later).
  if (!this->Usable() || !this->HasKeyboardFocus()) return;
  // Nor while another program holds a grab of the keyboard or the pointer: the window keeps the focus, but the window
  // manager's keyboard resize, say, sizes the window after the pointer, and a move would size it to the held
  // position. SDL's relative mouse mode (the game's look) makes SDL's warp silent: nothing of the desktop moves then.
  if (this->x11Window && !SDL_GetRelativeMouseMode()) {
    zpX11WarpPointer(this->window, x, y, this->grabbedAway);
    return;
  }
  SDL_WarpMouseInWindow(this->window, x, y);
}

bool zpSdlWindow::GetCursorPos(int& x, int& y) {
  x = y = 0;
  if (!this->window) return false;
  if (SDL_GetMouseFocus() == this->window) {
    SDL_GetMouseState(&x, &y);
    return true;
  }
  int gx = 0;
  int gy = 0;
  int wx = 0;
  int wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(this->window, &wx, &wy);
  x = gx - wx;
  y = gy - wy;
  return true;
}

bool zpSdlWindow::SetGammaRamp(const unsigned short* red, const unsigned short* green, const unsigned short* blue) {
  if (!this->window || !red || !green || !blue) return false;
  return SDL_SetWindowGammaRamp(this->window, red, green, blue) == 0;
}

void zpSdlWindow::SetGLConfig(const GLConfig& config) {
  this->glConfig = config;
}

void* zpSdlWindow::CreateGLContext() {
  if (!this->window) return nullptr;
  SDL_GLContext ctx = SDL_GL_CreateContext(this->window);
  if (!ctx) z_printf("zpSdlWindow::CreateGLContext(): %s\n", SDL_GetError());
  return ctx;
}

void zpSdlWindow::DeleteGLContext(void* context) {
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool zpSdlWindow::MakeGLCurrent(void* context) {
  if (!this->window || (context && !this->Usable())) return false;
  return SDL_GL_MakeCurrent(this->window, static_cast<SDL_GLContext>(context)) == 0;
}

void zpSdlWindow::SwapGLBuffers() {
  if (this->Usable()) SDL_GL_SwapWindow(this->window);
}

bool zpSdlWindow::SetSwapInterval(int interval) {
  return SDL_GL_SetSwapInterval(interval) == 0;
}

void* zpSdlWindow::GetGLProcAddress(const char* name) {
  if (!this->videoStarted || !name) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

void zpSdlWindow::GetDrawableSize(int& w, int& h) {
  w = h = 0;
  if (this->window) SDL_GL_GetDrawableSize(this->window, &w, &h);
}

void* zpSdlWindow::GetNativeHandle() {
  return this->window;
}
