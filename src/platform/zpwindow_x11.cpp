// The X server's side of the SDL window backend: a window's mapping, a map with a bounded wait, the keyboard
// focus, and the process's X error handler while video runs.
#include "zpwindow_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// The X connection and window of an SDL window of the X11 driver; false for any other.
bool XHandles(SDL_Window* window, ::Display*& display, ::Window& xwindow) {
  display = nullptr;
  xwindow = 0;
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_ClearError();
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display && xwindow;
}

// Asks `look` every 2 ms until it answers true or `seconds` passed; true once it did. Each look is a round trip to
// the X server as a rule: the events that arrive meanwhile stay queued for SDL's pump.
template <class Look>
bool PollFor(double seconds, Look look) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (look()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Shows `visit` every event the connection has received and not handed out yet, oldest first, and takes none off
// the queue: they stay for SDL's pump. Reads what has arrived without waiting. `visit` runs inside Xlib with the
// connection locked: it makes no X call.
template <class Visit>
void VisitQueued(::Display* display, Visit& visit) {
  XEvent unused;
  XCheckIfEvent(
      display, &unused,
      [](::Display*, XEvent* e, XPointer arg) -> Bool {
        (*reinterpret_cast<Visit*>(arg))(*e);
        return False;
      },
      reinterpret_cast<XPointer>(&visit));
}

zpX11MapState MapStateOf(::Display* display, ::Window xwindow) {
  // A round trip: the events that arrive meanwhile stay queued for SDL's next pump. A window another program
  // destroyed fails the request (its error goes to the handler, the backend's while video runs).
  XWindowAttributes attr;
  if (!XGetWindowAttributes(display, xwindow, &attr)) return zpX11Gone;
  switch (attr.map_state) {
    case IsViewable: return zpX11Viewable;
    case IsUnviewable: return zpX11Unviewable;
    default: return zpX11Unmapped;
  }
}

// What the error handler records. The handler runs inside Xlib, in whichever thread made the failed request, with
// the connection's user lock held: it takes only this record's own lock and makes no X call.
constexpr int kMaxErrors = 64;
struct Caught {
  ::Display* display;
  int code;
  int request;
  int minor;
  unsigned long resource;
};
std::mutex errorLock;
Caught caught[kMaxErrors];
int numCaught = 0;
std::atomic<bool> anyCaught{false};

// Held from the video thread only: the count of holds and the handler the first one replaced.
int holds = 0;
XErrorHandler before = nullptr;

int RecordError(::Display* display, XErrorEvent* e) {
  std::lock_guard<std::mutex> lock(errorLock);
  // More in one frame than the record holds are of kinds among those recorded, as a rule: they are let go.
  if (numCaught < kMaxErrors) {
    caught[numCaught++] = {display, int(e->error_code), int(e->request_code), int(e->minor_code), e->resourceid};
  }
  anyCaught.store(true);
  return 0;
}

}  // namespace

zpX11MapState zpX11GetMapState(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return zpX11NotX11;
  return MapStateOf(display, xwindow);
}

zpX11MapState zpX11MapWindow(SDL_Window* window, double seconds) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return zpX11NotX11;
  // Without a window manager the server maps it at once; with one, the manager is asked (a map request) and
  // maps it when it gets to it, an iconified window included. Mapping a mapped window changes nothing.
  XMapRaised(display, xwindow);
  XFlush(display);
  zpX11MapState state = zpX11Unmapped;
  PollFor(seconds, [&] {
    state = MapStateOf(display, xwindow);
    return state == zpX11Viewable || state == zpX11Gone;
  });
  return state;
}

zpX11Focus zpX11GetFocus(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return zpX11FocusUnknown;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return zpX11FocusUnknown;
  return focus == xwindow ? zpX11FocusHere : zpX11FocusElsewhere;
}

namespace {

// The grab state after one report of the X server's. Focus reports: the focus leaves the window for another client's
// keyboard grab (NotifyGrab), moves while the keyboard is grabbed (NotifyWhileGrabbed), comes back as the grab ends
// (NotifyUngrab) or moves with no grab held (NotifyNormal). A FocusIn of a grab comes of a grab on the window itself:
// the program's own. Crossing reports: the pointer leaves the window for another client's grab; while another client
// holds it the window gets no crossing reports but of the grab's end, so any other, entering or of no grab, says
// that no other client holds it. The end of a pointer grab is reported only where the pointer is over the window
// then; a grab of both (a window manager's keyboard resize, a menu) ends with the keyboard's, which the window that
// has the focus is always told of, and the focus coming back anew says the same.
int FollowGrab(const XEvent& e, ::Window xwindow, int grabs) {
  switch (e.type) {
    case FocusIn:
    case FocusOut: {
      if (e.xfocus.window != xwindow) return grabs;
      const int mode = e.xfocus.mode;
      if (mode == NotifyWhileGrabbed || (mode == NotifyGrab && e.type == FocusOut)) return grabs | zpX11GrabKeyboard;
      if (e.type == FocusIn && (mode == NotifyUngrab || mode == NotifyNormal)) return 0;
      return grabs & ~zpX11GrabKeyboard;
    }
    case EnterNotify:
    case LeaveNotify: {
      if (e.xcrossing.window != xwindow) return grabs;
      const bool away = e.type == LeaveNotify && e.xcrossing.mode == NotifyGrab;
      return away ? (grabs | zpX11GrabPointer) : (grabs & ~zpX11GrabPointer);
    }
    default:
      return grabs;
  }
}

}  // namespace

int zpX11FollowGrab(const SDL_SysWMmsg* msg, unsigned long xwindow, int grabs) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11 || xwindow == 0) return grabs;
  return FollowGrab(msg->msg.x11.event, ::Window(xwindow), grabs);
}

bool zpX11WarpPointer(SDL_Window* window, int x, int y, int grabs) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return false;
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  // False when the pointer is on another screen.
  if (!XQueryPointer(display, xwindow, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return false;
  // The look was a round trip: a grab begun before the answer has its report among the events queued now.
  auto follow = [&](const XEvent& e) { grabs = FollowGrab(e, xwindow, grabs); };
  VisitQueued(display, follow);
  if (grabs != 0) return false;
  // The X server carries the move out only while the pointer is still at the pixel of the look.
  XWarpPointer(display, root, xwindow, rootX, rootY, 1, 1, x, y);
  XFlush(display);
  return true;
}

void* zpX11Display(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  return XHandles(window, display, xwindow) ? display : nullptr;
}

unsigned long zpX11WindowId(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  return XHandles(window, display, xwindow) ? xwindow : 0;
}

namespace {

// The mark a window found destroyed carries, as SDL window data: it goes with the SDL window.
const char* const kDestroyedMark = "zpX11.destroyed";

// True when the X server's report of the window's destroy is among what it has sent so far (read without waiting;
// the events stay queued for SDL's pump); the SDL window is marked then.
bool DestroyReported(SDL_Window* window, ::Display* display, ::Window xwindow) {
  bool seen = false;
  auto note = [&](const XEvent& e) { seen = seen || (e.type == DestroyNotify && e.xdestroywindow.window == xwindow); };
  VisitQueued(display, note);
  if (seen) zpX11MarkDestroyed(window);
  return seen;
}

}  // namespace

bool zpX11Destroyed(SDL_Window* window) {
  if (!window) return false;
  if (SDL_GetWindowData(window, kDestroyedMark)) return true;
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  return XHandles(window, display, xwindow) && DestroyReported(window, display, xwindow);
}

void zpX11MarkDestroyed(SDL_Window* window) {
  if (window) SDL_SetWindowData(window, kDestroyedMark, window);
}

bool zpX11IsDestroyed(const SDL_SysWMmsg* msg, unsigned long xwindow) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11 || xwindow == 0) return false;
  const XEvent& e = msg->msg.x11.event;
  return e.type == DestroyNotify && e.xdestroywindow.window == xwindow;
}

void zpX11EndHideWait(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return;
  // The report SDL waits for, at the head of the connection's queue; where SDL does not wait, it is dropped with
  // the connection, or met by a pump that no longer knows the window.
  XEvent e = {};
  e.xunmap.type = UnmapNotify;
  e.xunmap.display = display;
  e.xunmap.event = xwindow;
  e.xunmap.window = xwindow;
  XPutBackEvent(display, &e);
}

void zpX11Sync(void* display) {
  if (display) XSync(static_cast<::Display*>(display), False);
}

void zpX11HoldErrors() {
  XErrorHandler replaced = XSetErrorHandler(RecordError);
  if (holds++ == 0) before = (replaced == RecordError) ? nullptr : replaced;
}

void zpX11RetakeErrors() {
  if (holds > 0) XSetErrorHandler(RecordError);
}

bool zpX11SettleErrors(bool videoRuns) {
  const char* driver = videoRuns ? SDL_GetCurrentVideoDriver() : nullptr;
  if (driver && SDL_strcmp(driver, "x11") == 0) {
    zpX11RetakeErrors();
    return true;
  }
  zpX11ReleaseErrors();
  return false;
}

void zpX11ReleaseErrors() {
  if (holds <= 0) return;
  if (--holds == 0) {
    // Null puts back Xlib's default.
    XSetErrorHandler(before);
    before = nullptr;
    // What is still recorded came on connections that are closed now.
    std::lock_guard<std::mutex> lock(errorLock);
    numCaught = 0;
    anyCaught.store(false);
  }
}

bool zpX11ErrorsCaught() {
  return anyCaught.load();
}

void zpX11TakeErrors(void* display, std::vector<zpX11Error>& errors) {
  Caught taken[kMaxErrors];
  int n = 0;
  {
    std::lock_guard<std::mutex> lock(errorLock);
    n = numCaught;
    for (int i = 0; i < n; i++) taken[i] = caught[i];
    numCaught = 0;
    anyCaught.store(false);
  }
  // The words are asked for outside the handler (an extension's may need its own calls), and only of the
  // connection named: another may be closed by now.
  for (int i = 0; i < n; i++) {
    zpX11Error e;
    e.display = taken[i].display;
    e.code = taken[i].code;
    e.request = taken[i].request;
    e.minor = taken[i].minor;
    e.resource = taken[i].resource;
    char text[160] = "";
    if (display && taken[i].display == display) {
      XGetErrorText(taken[i].display, taken[i].code, text, int(sizeof(text)));
    }
    e.text = text;
    errors.push_back(std::move(e));
  }
}

namespace {

// True while a client holds the redirection of the root window's children: that is what makes a window manager.
bool ManagerRuns(::Display* display, ::Window root) {
  XWindowAttributes attr;
  return XGetWindowAttributes(display, root, &attr) && (attr.all_event_masks & SubstructureRedirectMask) != 0;
}

// The values of a window's property of 32-bit items (atoms, cardinals), at most `most`; empty when it has none.
std::vector<long> Property32(::Display* display, ::Window xwindow, const char* name, long most) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, xwindow, XInternAtom(display, name, False), 0, most, False, AnyPropertyType, &type,
                         &format, &n, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* v = reinterpret_cast<const long*>(data);
    values.assign(v, v + n);
  }
  if (data) XFree(data);
  return values;
}

// True when the window manager says it does what the atom names (among the root window's _NET_SUPPORTED):
// _NET_WM_STATE_FULLSCREEN (it makes windows fullscreen; one that does not say so is not waited for),
// _NET_REQUEST_FRAME_EXTENTS (it tells a window's frame before it frames it).
bool ManagerSupports(::Display* display, ::Window root, const char* what) {
  const long wanted = long(XInternAtom(display, what, False));
  const std::vector<long> supported = Property32(display, root, "_NET_SUPPORTED", 4096);
  return std::find(supported.begin(), supported.end(), wanted) != supported.end();
}

// Where the window is on the screen: its client area in root coordinates, its root window and its mapping.
struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
  ::Window root = 0;
  bool viewable = false;
};

bool PlacementOf(::Display* display, ::Window xwindow, Placement& p) {
  XWindowAttributes attr;
  if (!XGetWindowAttributes(display, xwindow, &attr)) return false;
  ::Window child = 0;
  if (!XTranslateCoordinates(display, xwindow, attr.root, 0, 0, &p.x, &p.y, &child)) return false;
  p.w = attr.width;
  p.h = attr.height;
  p.root = attr.root;
  p.viewable = attr.map_state == IsViewable;
  return true;
}

}  // namespace

zpX11Cover zpX11CoverArea(SDL_Window* window, int x, int y, int w, int h, double seconds) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow) || w <= 0 || h <= 0) return zpX11CoverNone;
  Placement p;
  auto covers = [&] { return p.x == x && p.y == y && p.w == w && p.h == h; };
  // A window that is not on the screen (the window manager left its map unanswered, or it is gone) is left alone:
  // a window manager that maps it later makes it fullscreen then.
  if (!PlacementOf(display, xwindow, p) || !p.viewable) return zpX11CoverNone;
  if (covers()) return zpX11CoverDone;
  const bool managed = ManagerRuns(display, p.root);
  if (managed && ManagerSupports(display, p.root, "_NET_WM_STATE_FULLSCREEN")) {
    // The window manager answers SDL's request when it gets to it.
    bool gone = false;
    if (PollFor(seconds, [&] { return (gone = !PlacementOf(display, xwindow, p)) || covers(); })) {
      return gone ? zpX11CoverNone : zpX11CoverDone;
    }
  }
  // What a window manager does for a fullscreen window: over the area, without a border, above the others. With no
  // window manager the X server carries it out as it is; with one, the window manager is asked.
  XWindowChanges changes = {};
  changes.x = x;
  changes.y = y;
  changes.width = w;
  changes.height = h;
  changes.border_width = 0;
  changes.stack_mode = Above;
  XConfigureWindow(display, xwindow, CWX | CWY | CWWidth | CWHeight | CWBorderWidth | CWStackMode, &changes);
  XSync(display, False);
  if (!managed) return zpX11CoverPlaced;
  // A window manager that keeps its frame around the window may take the place asked for as the frame's (as twm
  // does): the client area then lies below and right of it by the frame's title and border. Once the window manager
  // has carried the request out, the window is asked again, moved back by that offset, as far as the window manager
  // lets it.
  auto placed = [&] { return PlacementOf(display, xwindow, p) && p.w == w && p.h == h; };
  if (PollFor(seconds, placed) && (p.x != x || p.y != y)) {
    const int dx = p.x - x, dy = p.y - y;
    changes.x = x - dx;
    changes.y = y - dy;
    XConfigureWindow(display, xwindow, CWX | CWY | CWWidth | CWHeight | CWStackMode, &changes);
    XSync(display, False);
    PollFor(seconds, [&] { return !PlacementOf(display, xwindow, p) || covers(); });
  }
  return zpX11CoverPlacedLate;
}

bool zpX11ReadSize(SDL_Window* window, int& w, int& h) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return false;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(display, xwindow, &attr)) return false;
  w = attr.width;
  h = attr.height;
  return true;
}

bool zpX11IsResize(const SDL_SysWMmsg* msg, unsigned long xwindow, int& w, int& h) {
  if (!msg || msg->subsystem != SDL_SYSWM_X11 || xwindow == 0) return false;
  const XEvent& e = msg->msg.x11.event;
  // A report a client sent (a window manager's, or the backend's own for SDL) may be of a size the window no longer
  // has: the X server's own reports follow every change.
  if (e.type != ConfigureNotify || e.xconfigure.send_event || e.xconfigure.window != xwindow) return false;
  w = e.xconfigure.width;
  h = e.xconfigure.height;
  return true;
}

void zpX11TellSize(SDL_Window* window, int w, int h) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return;
  int sdlW = 0, sdlH = 0, sdlX = 0, sdlY = 0;
  SDL_GetWindowSize(window, &sdlW, &sdlH);
  SDL_GetWindowPosition(window, &sdlX, &sdlY);
  // Reports sent by a client hold root coordinates: SDL's own position, so that it hears of no move.
  auto report = [&](int rw, int rh) {
    XEvent e = {};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.send_event = True;
    e.xconfigure.display = display;
    e.xconfigure.event = xwindow;
    e.xconfigure.window = xwindow;
    e.xconfigure.x = sdlX;
    e.xconfigure.y = sdlY;
    e.xconfigure.width = rw;
    e.xconfigure.height = rh;
    XPutBackEvent(display, &e);
  };
  // Each event put back goes in front of the others: SDL reads the one of its own size first (nothing changes for
  // it), then the one of the X server's size, which differs from the report before it.
  report(w, h);
  report(sdlW, sdlH);
}

namespace {

// The window manager's word on the window's frame (_NET_FRAME_EXTENTS: left, right, top, bottom); false when it has
// said nothing.
bool SaidFrame(::Display* display, ::Window xwindow, zpX11Frame& frame) {
  const std::vector<long> v = Property32(display, xwindow, "_NET_FRAME_EXTENTS", 4);
  if (v.size() != 4) return false;
  frame.left = int(v[0]);
  frame.right = int(v[1]);
  frame.top = int(v[2]);
  frame.bottom = int(v[3]);
  return true;
}

// The frame of a window the window manager has put into a window of its own (the root's child that holds it): how
// far that reaches beyond the client area on each side. False when the window is not framed so.
bool FrameOnScreen(::Display* display, ::Window xwindow, zpX11Frame& frame) {
  ::Window root = 0, parent = 0, top = xwindow;
  for (;;) {
    ::Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  if (top == xwindow) return false;
  Placement client, outer;
  if (!PlacementOf(display, xwindow, client) || !PlacementOf(display, top, outer)) return false;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(display, top, &attr)) return false;
  // The frame window's own border lies outside its area.
  const int border = attr.border_width;
  frame.left = client.x - outer.x + border;
  frame.top = client.y - outer.y + border;
  frame.right = std::max(0, (outer.x + outer.w + border) - (client.x + client.w));
  frame.bottom = std::max(0, (outer.y + outer.h + border) - (client.y + client.h));
  return true;
}

bool AnyFrame(const zpX11Frame& f) {
  return f.left > 0 || f.right > 0 || f.top > 0 || f.bottom > 0;
}

// A frame window's reach beyond the client area is a frame around it when its sides are of one width (the title and
// the lower edge may differ). A window manager caught changing the window, its frame window still of the size it had
// for another size of the window (the fullscreen size, out of fullscreen), reaches far beyond one side only.
bool AroundTheWindow(const zpX11Frame& f) {
  return f.left == f.right;
}

}  // namespace

bool zpX11FrameExtents(SDL_Window* window, double seconds, zpX11Frame& frame) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  frame = zpX11Frame();
  if (!XHandles(window, display, xwindow)) return false;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(display, xwindow, &attr) || !ManagerRuns(display, attr.root)) return false;
  // What the window manager says of a window it frames is kept up to date by it, but it may not have caught up with a
  // change of the window's decorations yet (out of fullscreen it still says the fullscreen window's frame of nothing
  // for a while): a frame of nothing is asked again, within the wait. Its frame window is not looked at then: it may
  // still be of the fullscreen size around a window of the windowed size.
  const bool said = SaidFrame(display, xwindow, frame);
  if (said && AnyFrame(frame)) return true;
  // A window manager that says nothing of frames (twm): the frame it has put the window into.
  bool framed = false;
  if (!said) {
    zpX11Frame onScreen;
    framed = FrameOnScreen(display, xwindow, onScreen) && AroundTheWindow(onScreen);
    if (framed && AnyFrame(onScreen)) {
      frame = onScreen;
      return true;
    }
  }
  if (seconds > 0 && ManagerSupports(display, attr.root, "_NET_REQUEST_FRAME_EXTENTS")) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    e.xclient.window = xwindow;
    XSendEvent(display, attr.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
    XFlush(display);
    if (PollFor(seconds, [&] { return SaidFrame(display, xwindow, frame) && AnyFrame(frame); })) return true;
  }
  // A frame of nothing, where the window manager said so or framed the window so.
  return said || framed;
}

// In front of Xlib's own for every library of the process (zpwindow_x11.h): the outputs are zero unless the request
// answers. Xlib's is found the first time, next after the program in the order the libraries are searched.
extern "C" __attribute__((visibility("default"))) Status XGetGeometry(::Display* display, Drawable drawable,
                                                                       ::Window* root, int* x, int* y,
                                                                       unsigned int* w, unsigned int* h,
                                                                       unsigned int* border, unsigned int* depth) {
  using Real = Status (*)(::Display*, Drawable, ::Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                          unsigned int*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XGetGeometry"));
  if (root) *root = 0;
  if (x) *x = 0;
  if (y) *y = 0;
  if (w) *w = 0;
  if (h) *h = 0;
  if (border) *border = 0;
  if (depth) *depth = 0;
  return real ? real(display, drawable, root, x, y, w, h, border, depth) : 0;
}
