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
};
