/*
  zpRuntimeDir: a private runtime folder for the window system's libraries
  when the session gives none. SDL looks for a Wayland display while it
  chooses its video driver, and the Wayland client library writes "error:
  XDG_RUNTIME_DIR is invalid or not set in the environment." on standard
  error when the variable is missing, not an absolute path, or names no
  folder (a bare root shell, a container, a service). Then a folder of its
  own is made and named in XDG_RUNTIME_DIR, as scripts/run.sh does:

      zpRuntimeDir runtime("jovar");   // one thread still, before the first window
      ...                              // the whole run
                                       // the destructor removes the folder again

  The folder ("<name>-runtime-" and six random characters) is made by
  mkdtemp below TMPDIR (else /tmp), with mode 0700, so no other user can
  have put it there or reach into it; its contents are removed with it
  (symbolic links are removed, never followed). A runtime folder the environment names already is left alone.
  Constructing changes the environment: do it while the program has one
  thread. The variable keeps naming the folder after it is removed (other
  threads, a driver's among them, may still read the environment; nothing
  uses the folder any more).

  The folder goes however the process ends while the object lives, not only
  through the destructor:
    - a fatal error (z_error, a failed assertion, z_input_error, which end
      the process without unwinding) removes it through a fatal-end hook
      (kernel/ztypes.h);
    - exit() called from anywhere removes it through an atexit handler;
    - a signal whose end is the process's (SIGSEGV, SIGABRT, SIGQUIT,
      SIGUSR1, SIGALRM, ...) removes it in a handler installed for every
      such signal that is not ignored; the handler then hands the signal on
      to the handler it replaced or, where there was none, lets the
      system's default end the process with that signal as before. A
      handler installed later (the program's own for SIGTERM, SIGINT and
      SIGHUP) takes its signal over.
  Only SIGKILL (and a power cut) leave it behind. The removal in these paths
  uses plain system calls only (no allocation, no lock), runs at most once,
  and only in the process that made the folder (not in a forked child).
  The destructor takes the hooks and the handlers that are still its own
  out again.
*/
#pragma once

#include <string>

class zpRuntimeDir {
 public:
  // Makes and names a private folder when XDG_RUNTIME_DIR names no usable one.
  explicit zpRuntimeDir(const char* name);
  // Removes the folder it made.
  ~zpRuntimeDir();
  zpRuntimeDir(const zpRuntimeDir&) = delete;
  zpRuntimeDir& operator=(const zpRuntimeDir&) = delete;
  // The folder made here; empty when the environment's was kept (or none could be made).
  const std::string& Made() const { return this->made; }

 private:
  std::string made;
  bool armed = false;  // this object's folder is the one the exit paths remove
};
