/*
 * Runs a private Xvfb as a child process, learns its display number through a pipe, and keeps an
 * Xlib connection to it that plays the window manager's part. Start must come first. Use then
 * points DISPLAY and SDL_VIDEODRIVER at the server so that SDL's next windows open there. Stop,
 * also run by the destructor, puts those variables back, closes the connection and ends the child,
 * with SIGKILL if SIGTERM does not end it in time. The window helpers find an SDL window's X
 * window id through SDL's window-manager info and act on it through the shared connection,
 * flushing so the requests reach the server at once.
 */
#include "window_xserver.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "common/testenv.h"
#include "common/waitfor.h"

namespace {

::Display* Conn(void* connection) {
  // The connection is held untyped in the class and gets its Display* type back here.
  return static_cast<::Display*>(connection);
}

// Restores a variable to what Use found: its old value when it had one, otherwise removed, so an
// unset variable does not come back as an empty string.
void SetOrUnset(const char* name, bool had, const std::string& value) {
  if (had) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

zTestXServer::~zTestXServer() {
  this->Stop();
}

bool zTestXServer::Start(int w, int h) {
  // A second Start first ends the previous server and puts the environment back, before the fields
  // are reused.
  this->Stop();
  this->error.clear();
  this->screenW = w;
  this->screenH = h;
  // Xvfb writes its display number, once it takes clients, to the pipe's write end, which only it inherits.
  int fds[2];
  // Both ends are close-on-exec so that neither is inherited by an exec; the child clears the flag
  // on the write end alone.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    this->error = "no pipe";
    return false;
  }
  // The read end is non-blocking, so the polling loop's read returns at once when Xvfb has not
  // written yet.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  const std::string log = ztest::MakeTempDir("xvfb") + "/xvfb.log";
  std::vector<std::string> args = {"Xvfb",   "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                   "-screen", "0",         std::to_string(w) + "x" + std::to_string(h) + "x24"};
  std::vector<char*> argv;
  // The pointers point into the strings of args, which must stay alive until execvp.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The parent's pid is taken before fork so that the child can tell whether the parent died
  // before prctl took effect.
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // The server ends with the test process, also when that one dies before it could end the server.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent is already gone, the death signal will never come, so the child exits instead
    // of starting a server nobody ends.
    if (getppid() != parent) _exit(126);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      // Xvfb's output goes to the log, which Start quotes in its error when no display is
      // reported.
      dup2(out, 1);
      dup2(out, 2);
    }
    // Clears close-on-exec on the write end only, so it survives execvp under the number passed to
    // -displayfd.
    fcntl(fds[1], F_SETFD, 0);
    execvp(argv[0], argv.data());
    // Exit status 127 means exec failed; the parent reads it as Xvfb not being installed.
    _exit(127);
  }
  // After this only the child holds the write end.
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
  const bool reported = ztest::WaitFor(
      [&] {
        char buf[32];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof(buf))) > 0) number.append(buf, size_t(n));
        // The number is complete once its newline has arrived, e.g. "1\n".
        if (number.find('\n') != std::string::npos) return true;
        // Reaps the child if it has ended, so that its status says why and no zombie is left.
        exited = waitpid(child, &status, WNOHANG) == child;
        return exited;
      },
      ztest::kWaitSeconds, 5);
  close(fds[0]);
  if (exited) {
    // The child is already reaped, so Stop must not signal that pid again.
    this->pid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      this->error = "Xvfb could not be run (the package xvfb of scripts/packages.txt is not installed?)";
      return false;
    }
  }
  // Covers a timeout, an exit with any status other than 127, and a report without a newline; Stop
  // ends the server if it still runs.
  if (!reported || exited || number.find('\n') == std::string::npos) {
    this->error = "Xvfb did not report a display: " + ztest::ReadFile(log);
    this->Stop();
    return false;
  }
  // Takes the text before the newline, e.g. "99\n" gives ":99".
  this->display = ":" + number.substr(0, number.find('\n'));
  this->connection = XOpenDisplay(this->display.c_str());
  if (!this->connection) {
    this->error = "no connection to Xvfb on " + this->display;
    this->Stop();
    return false;
  }
  return true;
}

void zTestXServer::Stop() {
  // The environment is only put back when Use changed it.
  if (this->used) {
    SetOrUnset("DISPLAY", this->hadDisplay, this->savedDisplay);
    SetOrUnset("SDL_VIDEODRIVER", this->hadDriver, this->savedDriver);
    this->used = false;
  }
  if (this->connection) {
    XCloseDisplay(Conn(this->connection));
    this->connection = nullptr;
  }
  if (this->pid > 0) {
    const pid_t child = pid_t(this->pid);
    // SIGTERM first; if the child has not exited within the wait deadline, SIGKILL and a blocking
    // waitpid reap it.
    kill(child, SIGTERM);
    int status = 0;
    if (!ztest::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, ztest::kWaitSeconds, 5)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    this->pid = -1;
  }
  // With the display cleared, Use does nothing until the next successful Start.
  this->display.clear();
}

void zTestXServer::Use() {
  // A second Use would overwrite the saved values with the server's own, so it returns early.
  if (this->display.empty() || this->used) return;
  const char* d = std::getenv("DISPLAY");
  const char* v = std::getenv("SDL_VIDEODRIVER");
  this->hadDisplay = d != nullptr;
  // The values are copied into strings because setenv may invalidate the pointers getenv returned.
  this->savedDisplay = d ? d : "";
  this->hadDriver = v != nullptr;
  this->savedDriver = v ? v : "";
  setenv("DISPLAY", this->display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  this->used = true;
}

unsigned long zTestXServer::XWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL requires the version field to be filled before SDL_GetWindowWMInfo.
  SDL_VERSION(&info.version);
  // Returns 0 for a null window, a failed query or a window not on X11; callers treat 0 as no
  // window.
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return (unsigned long)info.info.x11.window;
}

bool zTestXServer::SizePinned(SDL_Window* window, std::string* text) {
  XSizeHints hints = {};
  long supplied = 0;
  const Window xw = this->XWindow(window);
  // XGetWMNormalHints returns 0 when the window has no WM_NORMAL_HINTS property.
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
  // Pinned only when both flags are set and the sizes match: min 640x480 max 640x480 gives true,
  // min 640x480 alone gives false.
  return hasMin && hasMax && hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

bool zTestXServer::GetSize(SDL_Window* window, int& w, int& h) {
  w = h = 0;
  XWindowAttributes attr = {};
  const Window xw = this->XWindow(window);
  // w and h were zeroed first, so they read 0 when this fails.
  if (!this->connection || !xw || !XGetWindowAttributes(Conn(this->connection), xw, &attr)) return false;
  w = attr.width;
  h = attr.height;
  return true;
}

void zTestXServer::Resize(SDL_Window* window, int w, int h) {
  const Window xw = this->XWindow(window);
  if (!this->connection || !xw) return;
  // Flushed at once, since nothing else flushes this connection.
  XResizeWindow(Conn(this->connection), xw, (unsigned)w, (unsigned)h);
  XFlush(Conn(this->connection));
}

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
  // PropModeReplace makes the list the whole state; with both flags false the list is empty and
  // the state is cleared.
  XChangeProperty(d, xw, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
  // An iconified window is unmapped until it is restored.
  if (minimized) {
    XUnmapWindow(d, xw);
  } else {
    XMapWindow(d, xw);
  }
  // A visible maximized window is moved to the origin and sized to the screen given to Start, e.g.
  // 1280x1024.
  if (maximized && !minimized) XMoveResizeWindow(d, xw, 0, 0, (unsigned)this->screenW, (unsigned)this->screenH);
  XFlush(d);
}
