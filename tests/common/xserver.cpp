/*
 * Runs a private Xvfb server for tests, optionally with a window manager on it, and lets a test
 * inspect and drive X windows, above all those SDL makes. Start spawns Xvfb and reads its display
 * number from a pipe. It then opens two connections: an Xlib one for queries and faked input, and
 * an xcb one that Answers uses to probe the server without blocking. Use points this process's
 * DISPLAY and SDL_VIDEODRIVER at the server. Stop restores them, ends the window manager and the
 * server, closes both connections, and is also run by the destructor. Queries that may name a
 * vanished window run under CatchXErrors, and many methods take either an SDL_Window, turned into
 * its X id by XWindow, or a raw X id.
 */
#include "common/xserver.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "common/testenv.h"
#include "common/waitfor.h"

// Spawn builds each child's environment from this, with DISPLAY swapped for the server's own.
extern char** environ;

namespace {

::Display* Conn(void* connection) {
  // The Xlib connection is kept untyped in the object; this casts it back for Xlib calls.
  return static_cast<::Display*>(connection);
}

// Puts back a variable saved by Use: its old value if it was set, otherwise removes it, so an
// unset DISPLAY stays unset rather than becoming empty.
void SetOrUnset(const char* name, bool had, const std::string& value) {
  if (had) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// X errors while it lives are counted, not fatal (Xlib's default handler ends the process): a window of another
// program may go at any moment.
class CatchXErrors {
 public:
  // Syncing first sends earlier errors to the previous handler, not to this count. The count is
  // reset on every construction, so a guard made while another lives also resets the outer one's
  // count.
  explicit CatchXErrors(::Display* d) : display(d) {
    XSync(d, False);
    caught = 0;
    // The lambda captures nothing so it converts to the plain function pointer Xlib takes, which
    // is why the counter is static.
    this->previous = XSetErrorHandler([](::Display*, XErrorEvent*) {
      caught++;
      return 0;
    });
  }
  // Syncing before restoring the handler makes errors from requests sent in this scope arrive
  // while they are still counted.
  ~CatchXErrors() {
    XSync(this->display, False);
    XSetErrorHandler(this->previous);
  }
  // Errors since the handler was set, those of the requests sent so far included.
  int Caught() {
    XSync(this->display, False);
    return caught;
  }

 private:
  // One counter is shared by every instance, because the handler cannot reach an object.
  static inline int caught = 0;
  ::Display* display;
  XErrorHandler previous;
};

// The items of a property of 32-bit format and that type on the window (at most `most`), as Xlib hands them out
// (longs); empty when the window has no such property.
std::vector<long> Property32(::Display* d, Window window, Atom name, Atom type, long most) {
  // `most` counts 32-bit items for XGetWindowProperty. A wrong format, a failed call or missing
  // data all leave the result empty.
  Atom gotType = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(d, window, name, 0, most, False, type, &gotType, &format, &n, &after, &data) == Success &&
      data && format == 32) {
    // For format 32, Xlib hands out an array of long (8 bytes each on 64-bit hosts), not of 32-bit
    // integers, so the items are read as long.
    const long* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + n);
  }
  // Freed whether or not the items were taken, since a call that failed the format check may still
  // have allocated data.
  if (data) XFree(data);
  return items;
}

// What the window manager says of the window's frame (_NET_FRAME_EXTENTS): left, right, top, bottom; empty when it
// says nothing.
std::vector<long> SaidFrame(::Display* d, Window window) {
  // Asks for four items; callers treat any other count as no frame information.
  return Property32(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 4);
}

}  // namespace

// Stopping restores the environment and ends the child processes even when a test never calls
// Stop.
zTestXServer::~zTestXServer() {
  this->Stop();
}

long zTestXServer::Spawn(const std::vector<std::string>& args, const std::string& log, int keepFd) {
  // Everything the child needs is made before the fork: only async-signal-safe calls after it.
  std::vector<std::string> argStrings = args;
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  // DISPLAY is dropped and then added back only once a server is known. Xvfb itself is started
  // with an empty display (Start calls Stop first), so it runs without DISPLAY, while a window
  // manager gets this server's.
  for (char** e = environ; *e; e++) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) envStrings.push_back(*e);
  }
  if (!this->display.empty()) envStrings.push_back("DISPLAY=" + this->display);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Taken before the fork so the child can compare it with its parent afterwards.
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // The child ends with the test process, also when that one dies before it could end the child.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test process died between fork and prctl, the death signal would never come. A parent
    // other than the one recorded shows that, and the child exits with 126 instead of running on.
    if (getppid() != parent) _exit(126);
    // Both output streams of the child go to a fresh log. If the log cannot be opened, the child
    // keeps the test's own output.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    // Clears close-on-exec on just this descriptor. Start's pipe is made with O_CLOEXEC, so only
    // the child given its write end keeps it across exec.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only when exec failed; Start and StartWindowManager read exit code 127 as a program
    // that is not installed.
    _exit(127);
  }
  // Returns -1 when fork failed; the child's id otherwise.
  return child < 0 ? -1 : long(child);
}

// Ids of 0 or below are ignored, so kill is never sent to a process group or to all processes, and
// a second call after the reset to -1 does nothing.
void zTestXServer::EndProcess(long& child) {
  if (child <= 0) return;
  const pid_t p = pid_t(child);
  kill(p, SIGTERM);
  int status = 0;
  // Polls every 5 ms for the child to exit after SIGTERM. Only after kWaitSeconds without an exit
  // is it killed and reaped with a blocking wait.
  if (!ztest::WaitFor([&] { return waitpid(p, &status, WNOHANG) == p; }, ztest::kWaitSeconds, 5)) {
    kill(p, SIGKILL);
    waitpid(p, &status, 0);
  }
  child = -1;
}

bool zTestXServer::Start(int w, int h) {
  // Ends any earlier server and clears `display`, so a second Start replaces the first, and Spawn
  // gives the new Xvfb no DISPLAY.
  this->Stop();
  this->error.clear();
  this->screenW = w;
  this->screenH = h;
  // Xvfb writes its display number, once it takes clients, to the pipe's write end, which only it inherits.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    this->error = "no pipe";
    return false;
  }
  // A non-blocking read end lets the poll below drain whatever has arrived without stalling.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  const std::string log = ztest::MakeTempDir("xvfb") + "/xvfb.log";
  // Xvfb picks a free display number itself (-displayfd) and writes it to the given descriptor,
  // with TCP listening off and one screen of w×h at depth 24.
  const pid_t child = pid_t(this->Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen",
                                         "0", std::to_string(w) + "x" + std::to_string(h) + "x24"},
                                        log, fds[1]));
  // The parent drops its copy of the write end, so only Xvfb holds it.
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    this->error = "no process for Xvfb";
    return false;
  }
  this->pid = long(child);

  std::string number;
  bool exited = false;
  int status = 0;
  // Each poll reads all available bytes and is done once a newline has come. Until then it checks
  // whether Xvfb exited, so a failed start ends the wait early rather than after the full
  // deadline.
  const bool reported = ztest::WaitFor(
      [&] {
        char buf[32];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof(buf))) > 0) number.append(buf, size_t(n));
        if (number.find('\n') != std::string::npos) return true;
        exited = waitpid(child, &status, WNOHANG) == child;
        return exited;
      },
      ztest::kWaitSeconds, 5);
  close(fds[0]);
  if (exited) {
    this->pid = -1;
    // 127 is Spawn's exit code for a failed exec, so this separates a missing program from one
    // that ran and failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      this->error = "Xvfb could not be run (the package xvfb of scripts/packages.txt is not installed?)";
      return false;
    }
  }
  // Covers a timeout, an early exit, and output without a full line. The log's contents go into
  // the error, and Stop ends a still-running Xvfb.
  if (!reported || exited || number.find('\n') == std::string::npos) {
    this->error = "Xvfb did not report a display: " + ztest::ReadFile(log);
    this->Stop();
    return false;
  }
  // The text before the newline becomes the display name, e.g. "99\n" gives ":99".
  this->display = ":" + number.substr(0, number.find('\n'));
  this->connection = XOpenDisplay(this->display.c_str());
  // Made now: a connection made while a client holds the server would wait for it.
  xcb_connection_t* other = xcb_connect(this->display.c_str(), nullptr);
  // Stored before the check so that Stop disconnects it on the failure path too; xcb_connect hands
  // back a connection object even when it failed.
  this->bystander = other;
  if (!this->connection || xcb_connection_has_error(other)) {
    this->error = "no connection to Xvfb on " + this->display;
    this->Stop();
    return false;
  }
  return true;
}

// Safe to call repeatedly. The environment is restored only if Use changed it, and per-server
// state (frames, focus watching, recorded size requests) is reset. Then the window manager, both
// connections and finally the server are ended.
void zTestXServer::Stop() {
  if (this->used) {
    SetOrUnset("DISPLAY", this->hadDisplay, this->savedDisplay);
    SetOrUnset("SDL_VIDEODRIVER", this->hadDriver, this->savedDriver);
    this->used = false;
  }
  EndProcess(this->wmPid);
  this->framesWindows = false;
  this->watched = 0;
  this->grabbedAway = false;
  this->asked.clear();
  if (this->connection) {
    XCloseDisplay(Conn(this->connection));
    this->connection = nullptr;
  }
  if (this->bystander) {
    xcb_disconnect(static_cast<xcb_connection_t*>(this->bystander));
    this->bystander = nullptr;
  }
  EndProcess(this->pid);
  this->display.clear();
}

bool zTestXServer::StartWindowManager(const std::string& name) {
  if (!this->connection) {
    this->error = "no X server";
    return false;
  }
  ::Display* d = Conn(this->connection);
  // The property a window manager that names itself sets on the root window, pointing at its check
  // window.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const std::string dir = ztest::MakeTempDir(name.c_str());
  const std::string log = dir + "/" + name + ".log";
  std::vector<std::string> args;
  // Whether the window manager names a check window on the root window once it has taken the screen (twm says
  // nothing of itself: it has taken the screen once it holds the redirection of the root window's children).
  bool namesItself = true;
  if (name == "openbox") {
    // Debian's settings, but for the animation of iconifying and restoring a window: a click during it may land on
    // the window manager instead of the window, and a test clicks as soon as the window is back.
    std::string rc = ztest::ReadFile("/etc/xdg/openbox/rc.xml");
    const std::string anim = "<animateIconify>yes</animateIconify>";
    if (rc.find(anim) != std::string::npos) rc.replace(rc.find(anim), anim.size(), "<animateIconify>no</animateIconify>");
    ztest::WriteFile(dir + "/rc.xml", rc);
    // No session manager: the test process is the session.
    args = {"openbox", "--sm-disable", "--config-file", dir + "/rc.xml"};
  } else if (name == "metacity") {
    args = {"metacity", "--sm-disable"};
  } else if (name == "twm") {
    // Debian's default settings.
    args = {"twm"};
    namesItself = false;
  } else {
    this->error = "no such window manager in the tests: " + name;
    return false;
  }
  // Spawn gives the window manager DISPLAY set to this server, because `display` is already known
  // here.
  this->wmPid = this->Spawn(args, log);
  if (this->wmPid < 0) {
    this->error = "no process for " + name;
    return false;
  }
  int status = 0;
  bool exited = false;
  // Polled every 5 ms. An exit ends the wait at once. Otherwise the manager is up once the root's
  // combined event masks include substructure redirection (twm), or once the root holds one window
  // in the check property.
  const bool up = ztest::WaitFor(
      [&] {
        exited = waitpid(pid_t(this->wmPid), &status, WNOHANG) == pid_t(this->wmPid);
        if (exited) return true;
        if (!namesItself) {
          XWindowAttributes attr = {};
          return XGetWindowAttributes(d, DefaultRootWindow(d), &attr) &&
                 (attr.all_event_masks & SubstructureRedirectMask) != 0;
        }
        return Property32(d, DefaultRootWindow(d), check, XA_WINDOW, 1).size() == 1;
      },
      ztest::kWaitSeconds, 5);
  if (exited) {
    this->wmPid = -1;
    // Exit code 127 means the program could not be executed; any other exit gets the manager's log
    // attached to the error.
    this->error = (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                      ? name + " could not be run (the package " + name +
                            " of scripts/packages.txt is not installed?)"
                      : name + " ended: " + ztest::ReadFile(log);
    return false;
  }
  if (!up) {
    this->error = name + " did not take the screen: " + ztest::ReadFile(log);
    // A manager that never took the screen is ended so it cannot take it later in the test.
    EndProcess(this->wmPid);
    return false;
  }
  // FramedScreenPos checks frames only under these two; twm's windows are not checked against
  // frame extents.
  this->framesWindows = name == "openbox" || name == "metacity";
  return true;
}

// Returns the short names of the window's _NET_WM_STATE atoms, joined by spaces, plus "ICONIC"
// when WM_STATE says so. For example, FULLSCREEN and MAXIMIZED_VERT give "FULLSCREEN VERT", the
// part after each last underscore. At most 64 atoms are read, and the result is empty without a
// connection, for window 0, or for a window with neither property.
std::string zTestXServer::ManagerState(unsigned long xwindow) {
  if (!this->connection || !xwindow) return "";
  ::Display* d = Conn(this->connection);
  CatchXErrors errors(d);
  std::string state;
  for (const long atom : Property32(d, Window(xwindow), XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 64)) {
    char* atomName = XGetAtomName(d, Atom(atom));
    if (atomName) {
      // _NET_WM_STATE_FULLSCREEN as FULLSCREEN.
      const std::string full = atomName;
      state += (state.empty() ? "" : " ") + full.substr(full.rfind('_') + 1);
      XFree(atomName);
    }
  }
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  // WM_STATE's property type is WM_STATE itself; its first item is the ICCCM state.
  const std::vector<long> wm = Property32(d, Window(xwindow), wmState, wmState, 2);
  if (!wm.empty() && wm[0] == IconicState) state += (state.empty() ? "" : " ") + std::string("ICONIC");
  return state;
}

bool zTestXServer::HoldMapRequests() {
  if (!this->connection) return false;
  ::Display* d = Conn(this->connection);
  // The redirection of the root window's children is what makes a window manager; only one client may hold it.
  CatchXErrors errors(d);
  // Fails with an error (counted, hence false) when another client, such as a running window
  // manager, already holds it. On success, map and configure requests for top-level windows come
  // to this connection as events instead of taking effect; AskedSize reads them.
  XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
  return errors.Caught() == 0;
}

bool zTestXServer::HoldFrameMidChange(SDL_Window* window, int w, int h, int frameW, int frameH, int left, int top) {
  const Window xw = this->XWindow(window);
  // Needs an X11 window and the root's redirection, so that this connection stands in for a window
  // manager.
  if (!xw || !this->HoldMapRequests()) return false;
  ::Display* d = Conn(this->connection);
  CatchXErrors errors(d);
  const int screen = DefaultScreen(d);
  // A window manager's frame: what its child asks of its size and place comes to the window manager.
  const Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, unsigned(frameW), unsigned(frameH), 0,
                                           BlackPixel(d, screen), BlackPixel(d, screen));
  // Redirection on the frame turns the window's own later resize requests into ConfigureRequest
  // events for this connection, so they stay unanswered until AskedSize reads them.
  XSelectInput(d, frame, SubstructureRedirectMask);
  XReparentWindow(d, xw, frame, left, top);
  XResizeWindow(d, xw, unsigned(w), unsigned(h));
  XMapWindow(d, frame);
  // Zero extents in four items, so FrameExtents and SaidFrame find a complete property on the
  // window.
  const long nothing[4] = {0, 0, 0, 0};
  XChangeProperty(d, xw, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(nothing), 4);
  return errors.Caught() == 0;
}

bool zTestXServer::AskedSize(unsigned long xwindow, int& w, int& h) {
  w = h = 0;
  if (!this->connection) return false;
  ::Display* d = Conn(this->connection);
  // The sync brings every queued event from the server. Only ConfigureRequest events are taken off
  // the queue; other events stay.
  XSync(d, False);
  XEvent e;
  while (XCheckTypedEvent(d, ConfigureRequest, &e)) {
    const XConfigureRequestEvent& r = e.xconfigurerequest;
    // Only requests that change width or height are kept. The list lives until Stop, so a request
    // read in an earlier call is still found.
    if (r.value_mask & (CWWidth | CWHeight)) this->asked.push_back({(unsigned long)r.window, r.width, r.height});
  }
  // Searched from the newest, so the size reported is the last one asked for this window.
  for (auto a = this->asked.rbegin(); a != this->asked.rend(); ++a) {
    if (a->window != xwindow) continue;
    w = a->w;
    h = a->h;
    return true;
  }
  return false;
}

bool zTestXServer::FrameExtents(unsigned long xwindow, int& left, int& right, int& top, int& bottom) {
  left = right = top = bottom = 0;
  if (!this->connection || !xwindow) return false;
  ::Display* d = Conn(this->connection);
  CatchXErrors errors(d);
  const std::vector<long> extents = SaidFrame(d, Window(xwindow));
  if (extents.size() != 4) return false;
  left = int(extents[0]);
  right = int(extents[1]);
  top = int(extents[2]);
  bottom = int(extents[3]);
  return true;
}

bool zTestXServer::Viewable(SDL_Window* window) {
  return this->Viewable(this->XWindow(window));
}

// Tells whether the server answers a request within `seconds`. A client that grabbed the server
// holds every other client's requests, and Xlib would block on them.
bool zTestXServer::Answers(double seconds) {
  xcb_connection_t* c = static_cast<xcb_connection_t*>(this->bystander);
  if (!c || xcb_connection_has_error(c)) return false;
  // Xlib would wait for the answer without a bound: xcb reads it without waiting, until the deadline.
  const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
  xcb_flush(c);
  void* reply = nullptr;
  xcb_generic_error_t* failure = nullptr;
  const bool answered =
      ztest::WaitFor([&] { return xcb_poll_for_reply(c, cookie.sequence, &reply, &failure) != 0; }, seconds);
  // A reply that arrives later is dropped on arrival instead of staying queued on this connection.
  if (!answered) xcb_discard_reply(c, cookie.sequence);  // it comes once the server is let go
  std::free(reply);
  std::free(failure);
  // An error reply also counts as no answer.
  return answered && reply != nullptr;
}

bool zTestXServer::Viewable(unsigned long xwindow) {
  if (!this->connection || !xwindow) return false;
  CatchXErrors errors(Conn(this->connection));
  XWindowAttributes attr = {};
  // IsViewable means the window and all its ancestors are mapped. A vanished window makes
  // XGetWindowAttributes fail under the guard, giving false.
  return XGetWindowAttributes(Conn(this->connection), Window(xwindow), &attr) && attr.map_state == IsViewable;
}

unsigned long zTestXServer::FindWindow(const std::string& title) {
  if (!this->connection) return 0;
  ::Display* d = Conn(this->connection);
  CatchXErrors errors(d);
  // Top-level windows are the root's children, or under a window manager the children of its frames.
  std::vector<Window> look = {DefaultRootWindow(d)};
  // Breadth-first over three levels: the root's children, their children (windows inside a
  // manager's frame) and one level below. The first match in that order wins.
  for (int depth = 0; depth < 3 && !look.empty(); depth++) {
    std::vector<Window> next;
    for (Window w : look) {
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(d, w, &root, &parent, &children, &n)) continue;
      for (unsigned int i = 0; i < n; i++) {
        // The title as the window system has it, in whatever encoding (SDL writes UTF-8): its bytes.
        XTextProperty name = {};
        // An exact byte comparison including length. A title stored in another format, or
        // differing in any byte, is not matched.
        const bool match = XGetWMName(d, children[i], &name) && name.value && name.format == 8 &&
                           title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
        if (name.value) XFree(name.value);
        if (match) {
          const Window found = children[i];
          // The child list is freed before returning the match, since the early return skips the
          // free at the loop's end.
          XFree(children);
          return found;
        }
        next.push_back(children[i]);
      }
      if (children) XFree(children);
    }
    look.swap(next);
  }
  return 0;
}

bool zTestXServer::ScreenPos(SDL_Window* window, int& x, int& y) {
  return this->ScreenPos(this->XWindow(window), x, y);
}

bool zTestXServer::ScreenPos(unsigned long xwindow, int& x, int& y) {
  x = y = 0;
  if (!this->connection || !xwindow) return false;
  ::Display* d = Conn(this->connection);
  CatchXErrors errors(d);
  Window child = 0;
  // Translating the window's own origin gives the root-relative position of its inside top-left
  // corner, border excluded.
  return XTranslateCoordinates(d, Window(xwindow), DefaultRootWindow(d), 0, 0, &x, &y, &child);
}

// Gives the window's own position, like ScreenPos. Under a framing manager it also requires the
// frame to enclose the window with at least the advertised extents around it.
bool zTestXServer::FramedScreenPos(unsigned long xwindow, int& x, int& y) {
  if (!this->ScreenPos(xwindow, x, y)) return false;
  if (!this->framesWindows) return true;
  ::Display* d = Conn(this->connection);
  CatchXErrors errors(d);
  // The frame: the window's ancestor that is a child of the root window. A window that is its own (metacity shows
  // a fullscreen window without a frame, and leaves the extents it had) is not framed, and nothing moves it in one.
  Window frame = Window(xwindow);
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, frame, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    // Stops at the ancestor whose parent is the root, which is taken as the frame.
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  // A window directly under the root is accepted with its position as it is, as long as no X error
  // came.
  if (frame == Window(xwindow)) return errors.Caught() == 0;
  // _NET_FRAME_EXTENTS: left, right, top, bottom, the frame's border included.
  const std::vector<long> extents = SaidFrame(d, Window(xwindow));
  if (extents.size() != 4) return false;
  const long left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
  XWindowAttributes attr = {};
  XWindowAttributes own = {};
  if (!XGetWindowAttributes(d, frame, &attr) || !XGetWindowAttributes(d, Window(xwindow), &own)) return false;
  // The frame holds the window with at least the extents around it (metacity's frame has invisible borders
  // beyond them). x, y of the frame: the outer corner of its border.
  const long offX = x - attr.x;
  const long offY = y - attr.y;
  const long frameW = attr.width + 2L * attr.border_width;
  const long frameH = attr.height + 2L * attr.border_width;
  // Example: frame at 100,50, border 0, 420×330; window at 105,80, 400×300; extents 5,15,30,0.
  // offX=5≥5, offY=30≥30, 420≥5+400+15, 330≥30+300+0, so it is accepted. A frame one pixel
  // narrower fails.
  return offX >= left && offY >= top && frameW >= offX + own.width + right && frameH >= offY + own.height + bottom &&
         errors.Caught() == 0;
}

bool zTestXServer::SettledScreenPos(SDL_Window* window, int& x, int& y, const std::function<void()>& between) {
  return this->SettledScreenPos(this->XWindow(window), x, y, between);
}

// Polls every 20 ms, calling `between` first each time (to pump a program's events, say). The
// position counts as settled when two reads in a row agree. A failed read starts the comparison
// over, and x, y stay 0 when it never settles.
bool zTestXServer::SettledScreenPos(unsigned long xwindow, int& x, int& y, const std::function<void()>& between) {
  x = y = 0;
  bool seen = false;
  int lastX = 0, lastY = 0;
  return ztest::WaitFor(
      [&] {
        if (between) between();
        int cx = 0, cy = 0;
        if (!this->FramedScreenPos(xwindow, cx, cy)) {
          seen = false;
          return false;
        }
        const bool same = seen && cx == lastX && cy == lastY;
        seen = true;
        lastX = cx;
        lastY = cy;
        if (same) {
          x = cx;
          y = cy;
        }
        return same;
      },
      ztest::kWaitSeconds, 20);
}

void zTestXServer::MovePointer(int x, int y) {
  if (!this->connection) return;
  ::Display* d = Conn(this->connection);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  // The sync makes sure the server has moved the pointer before the call returns, so PointerPos
  // reads the new place.
  XSync(d, False);
}

bool zTestXServer::PointerPos(int& x, int& y) {
  x = y = 0;
  if (!this->connection) return false;
  ::Display* d = Conn(this->connection);
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
}

bool zTestXServer::PointerAt(int x, int y) {
  int px = 0, py = 0;
  return this->PointerPos(px, py) && px == x && py == y;
}

unsigned long zTestXServer::FocusWindow() {
  if (!this->connection) return 0;
  Window focus = 0;
  int revert = 0;
  // Can also be Xlib's None or PointerRoot rather than a real window.
  XGetInputFocus(Conn(this->connection), &focus, &revert);
  return (unsigned long)focus;
}

bool zTestXServer::GrabInput(bool keyboard, bool pointer) {
  if (!this->connection) return false;
  ::Display* d = Conn(this->connection);
  const Window root = DefaultRootWindow(d);
  bool granted = true;
  // Grabs on the root window with the current time. The pointer is tried only when the keyboard
  // grab, if asked for, was granted.
  if (keyboard) granted = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  if (pointer && granted) {
    granted = XGrabPointer(d, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  }
  XSync(d, False);
  return granted;
}

void zTestXServer::UngrabInput() {
  if (!this->connection) return;
  ::Display* d = Conn(this->connection);
  // Both are released whether or not they are held.
  XUngrabPointer(d, CurrentTime);
  XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
}

void zTestXServer::WatchFocus(unsigned long xwindow) {
  if (!this->connection || !xwindow) return;
  ::Display* d = Conn(this->connection);
  CatchXErrors errors(d);
  // Replaces this connection's earlier event selection on that window. The flag is cleared so a
  // new watch starts ungrabbed.
  XSelectInput(d, Window(xwindow), FocusChangeMask);
  this->watched = xwindow;
  this->grabbedAway = false;
}

bool zTestXServer::KeyboardGrabbedAway() {
  if (!this->connection || !this->watched) return false;
  ::Display* d = Conn(this->connection);
  XSync(d, False);
  XEvent e;
  // Drains only this window's focus events. The flag is set by a FocusOut caused by a grab and
  // cleared by a FocusIn not delivered during one, and it is kept between calls.
  while (XCheckWindowEvent(d, Window(this->watched), FocusChangeMask, &e)) {
    if (e.type == FocusOut && e.xfocus.mode == NotifyGrab) this->grabbedAway = true;
    if (e.type == FocusIn && e.xfocus.mode != NotifyWhileGrabbed) this->grabbedAway = false;
  }
  return this->grabbedAway;
}

double zTestXServer::LendFocus(unsigned long to, unsigned long back, double seconds) {
  if (!this->connection || !to || !back) return -1.0;
  ::Display* d = Conn(this->connection);
  // Either window may be gone or unmapped by then (the program minimized its own).
  CatchXErrors errors(d);
  // Blocks the caller for `seconds` between the two focus changes. Returns the total time taken,
  // or -1 without a connection or with a zero window.
  const auto start = std::chrono::steady_clock::now();
  XSetInputFocus(d, Window(to), RevertToParent, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  XSetInputFocus(d, Window(back), RevertToParent, CurrentTime);
  XSync(d, False);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

unsigned long zTestXServer::OpenOtherWindow(const std::string& title, int x, int y, int w, int h) {
  if (!this->connection) return 0;
  ::Display* d = Conn(this->connection);
  const int screen = DefaultScreen(d);
  // The window belongs to this connection, so it lasts until DestroyWindow or Stop closes the
  // connection.
  const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, (unsigned)w, (unsigned)h, 0,
                                         BlackPixel(d, screen), WhitePixel(d, screen));
  if (!win) return 0;
  XStoreName(d, win, title.c_str());
  // Placed where it asks to be, as a program that names its position does.
  XSizeHints hints = {};
  // User-given position and size, which window managers place as asked rather than by their own
  // policy.
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(d, win, &hints);
  XMapRaised(d, win);
  XSync(d, False);
  return (unsigned long)win;
}

void zTestXServer::DestroyWindow(unsigned long xwindow) {
  if (!this->connection || !xwindow) return;
  ::Display* d = Conn(this->connection);
  CatchXErrors errors(d);
  XDestroyWindow(d, Window(xwindow));
}

unsigned long zTestXServer::WindowId(SDL_Window* window) {
  return this->XWindow(window);
}

void zTestXServer::SendFailingRequest(SDL_Window* window, bool pixmap) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Sent on SDL's own connection, so the resulting X error reaches whatever error handler the
  // program under test installed. The flush sends without waiting, so the error arrives
  // asynchronously.
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* d = info.info.x11.display;
  // An id of no client the server has: no window or pixmap can have it.
  const XID nothing = 0x1ffffff0;
  if (pixmap) {
    XFreePixmap(d, nothing);
  } else {
    XMapWindow(d, nothing);
  }
  XFlush(d);
}

zTestXServer::Geometry zTestXServer::GeometryAsLibrariesAsk(SDL_Window* window, unsigned long xwindow) {
  Geometry g;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return g;
  using GetGeometry = decltype(&XGetGeometry);
  // Looked up through the process's global symbol search, so the call reaches the same definition
  // of XGetGeometry that libraries in the process would bind to. It is made on SDL's display.
  const GetGeometry ask = reinterpret_cast<GetGeometry>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
  // A non-X11 window or a missing symbol returns the Geometry as default-constructed.
  if (!ask) return g;
  ::Window root = g.root;
  g.status = ask(info.info.x11.display, xwindow, &root, &g.x, &g.y, &g.w, &g.h, &g.border, &g.depth);
  g.root = root;
  return g;
}

void zTestXServer::PressKeys(std::initializer_list<const char*> keys) {
  if (!this->connection) return;
  ::Display* d = Conn(this->connection);
  std::vector<KeyCode> codes;
  // All keys are pressed in the order given and released in reverse, like a chord: {"Control_L",
  // "q"} presses Control, presses q, releases q, then releases Control.
  for (const char* k : keys) codes.push_back(XKeysymToKeycode(d, XStringToKeysym(k)));
  for (KeyCode c : codes) XTestFakeKeyEvent(d, c, True, CurrentTime);
  for (auto c = codes.rbegin(); c != codes.rend(); ++c) XTestFakeKeyEvent(d, *c, False, CurrentTime);
  XFlush(d);
}

void zTestXServer::Click(int x, int y) {
  if (!this->connection) return;
  ::Display* d = Conn(this->connection);
  // Moves to root coordinates, then presses and releases button 1 there. The flush sends without
  // waiting for the server to act.
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

// Sends a 32-bit client message about `window` to the root with both substructure masks, the way
// EWMH and ICCCM requests reach a window manager. The connection is not checked here; its callers
// check it.
void zTestXServer::SendToRoot(unsigned long window, const char* type, long l0, long l1) {
  ::Display* d = Conn(this->connection);
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = Window(window);
  e.xclient.message_type = XInternAtom(d, type, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

void zTestXServer::AskMinimize(SDL_Window* window) {
  const Window xw = this->XWindow(window);
  // The ICCCM request to iconify the window; only a running window manager acts on it.
  if (this->connection && xw) this->SendToRoot(xw, "WM_CHANGE_STATE", IconicState, 0);
}

void zTestXServer::AskActivate(SDL_Window* window) {
  this->AskActivate(this->XWindow(window));
}

void zTestXServer::AskActivate(unsigned long xwindow) {
  // Source 2: a pager or task bar, acting for the user.
  if (this->connection && xwindow) this->SendToRoot(xwindow, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

void zTestXServer::Use() {
  // Saves the old values only on the first call. A second call does nothing until Stop has
  // restored them, so the saved values are never overwritten with the test's own.
  if (this->display.empty() || this->used) return;
  const char* d = std::getenv("DISPLAY");
  const char* v = std::getenv("SDL_VIDEODRIVER");
  this->hadDisplay = d != nullptr;
  this->savedDisplay = d ? d : "";
  this->hadDriver = v != nullptr;
  this->savedDriver = v ? v : "";
  setenv("DISPLAY", this->display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  this->used = true;
}

unsigned long zTestXServer::XWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // 0 for a null window, when SDL cannot describe it, or when it is not an X11 window.
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return (unsigned long)info.info.x11.window;
}

// True when the size hints set both a minimum and a maximum and they are equal, i.e. the window
// cannot be resized. `text` receives e.g. "min 640x480 max 640x480" or "no size hints".
bool zTestXServer::SizePinned(SDL_Window* window, std::string* text) {
  XSizeHints hints = {};
  long supplied = 0;
  const Window xw = this->XWindow(window);
  if (!this->connection || !xw || !XGetWMNormalHints(Conn(this->connection), xw, &hints, &supplied)) {
    if (text) *text = "no size hints";
    return false;
  }
  const bool hasMin = (hints.flags & PMinSize) != 0;
  const bool hasMax = (hints.flags & PMaxSize) != 0;
  if (text) {
    *text = "";
    if (hasMin) *text += "min " + std::to_string(hints.min_width) + "x" + std::to_string(hints.min_height) + " ";
    if (hasMax) *text += "max " + std::to_string(hints.max_width) + "x" + std::to_string(hints.max_height);
  }
  return hasMin && hasMax && hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

bool zTestXServer::GetSize(SDL_Window* window, int& w, int& h) {
  return this->GetSize(this->XWindow(window), w, h);
}

bool zTestXServer::GetSize(unsigned long xwindow, int& w, int& h) {
  w = h = 0;
  if (!this->connection || !xwindow) return false;
  CatchXErrors errors(Conn(this->connection));
  XWindowAttributes attr = {};
  // The inside size, border excluded. Failure, such as a vanished window, leaves w and h at 0.
  if (!XGetWindowAttributes(Conn(this->connection), Window(xwindow), &attr)) return false;
  w = attr.width;
  h = attr.height;
  return true;
}

void zTestXServer::Resize(SDL_Window* window, int w, int h) {
  this->Resize(this->XWindow(window), w, h);
}

void zTestXServer::Resize(unsigned long xwindow, int w, int h) {
  const Window xw = Window(xwindow);
  if (!this->connection || !xw) return;
  // Acts as an outside client. Flushed rather than synced, so the resize may not have happened yet
  // when the call returns.
  XResizeWindow(Conn(this->connection), xw, (unsigned)w, (unsigned)h);
  XFlush(Conn(this->connection));
}

// Imitates a window manager: replaces _NET_WM_STATE (an empty list clears it), unmaps for
// minimized or maps otherwise, and for maximized-only fills the screen size given to Start.
void zTestXServer::SetManagerState(SDL_Window* window, bool maximized, bool minimized) {
  const Window xw = this->XWindow(window);
  if (!this->connection || !xw) return;
  ::Display* d = Conn(this->connection);
  std::vector<Atom> atoms;
  if (maximized) {
    atoms.push_back(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    atoms.push_back(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  }
  if (minimized) atoms.push_back(XInternAtom(d, "_NET_WM_STATE_HIDDEN", False));
  XChangeProperty(d, xw, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
  // An iconified window is unmapped until it is restored.
  if (minimized) {
    XUnmapWindow(d, xw);
  } else {
    XMapWindow(d, xw);
  }
  if (maximized && !minimized) XMoveResizeWindow(d, xw, 0, 0, (unsigned)this->screenW, (unsigned)this->screenH);
  XFlush(d);
}

void zTestXServer::KeepGlDriversLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        // RTLD_NOLOAD opens only libraries already loaded, adding a reference that is never
        // dropped, so these stay loaded even if the GL stack closes them. Returning 0 continues
        // the walk over every loaded object.
        if (name && std::strstr(name, "_dri.so")) dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        return 0;
      },
      nullptr);
}
