// zpSoundLibraries: the sound libraries' messages into the log instead of onto standard error.
#include "platform/zpsoundlibs.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kernel/ztypes.h"

namespace {

// libasound's error handler and its setter (alsa/error.h), declared here: the
// library is looked up at run time and its headers are not needed.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);
using AlsaStrError = const char* (*)(int err);

struct State {
  std::mutex mutex;
  std::vector<std::string> pending;  // lines not yet logged
  std::set<std::string> logged;      // every line logged so far
  std::string partial;               // the start of a line of the OpenAL Soft file not yet ended
  AlsaStrError alsaStrError = nullptr;
  int openalLog = -1;                // the in-memory file OpenAL Soft writes to
  off_t openalRead = 0;              // how much of it was read
  bool setOpenalVariable = false;    // ALSOFT_LOGFILE was set here
};

State& TheState() {
  static State* s = new State;  // never destroyed: a library may report while the program ends
  return *s;
}

extern "C" void CollectAlsaLine(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  State& s = TheState();
  char text[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof(text), fmt ? fmt : "", args);
  va_end(args);
  std::string out = std::string("ALSA lib ") + (file ? file : "?") + ":" + std::to_string(line) + ":(" +
                    (function ? function : "?") + ") " + text;
  if (err != 0) out += std::string(": ") + (s.alsaStrError ? s.alsaStrError(err) : std::to_string(err).c_str());
  std::lock_guard<std::mutex> lock(s.mutex);
  s.pending.push_back(out);
}

void InstallAlsaHandler(State& s) {
  // Kept loaded for good: the handler lives in this copy of the library, which the
  // sound libraries' own dlopen of the same name finds.
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;
  auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(lib, "snd_lib_error_set_handler"));
  s.alsaStrError = reinterpret_cast<AlsaStrError>(dlsym(lib, "snd_strerror"));
  if (set) set(CollectAlsaLine);
}

void RedirectOpenalLog(State& s) {
  if (std::getenv("ALSOFT_LOGFILE") || std::getenv("ALSOFT_LOGLEVEL")) return;  // the user's own choice
  const int fd = memfd_create("openal-log", MFD_CLOEXEC);
  if (fd < 0) return;
  // By the process id, not "self": a program started from this one that inherits the variable
  // reaches this file (or none), never a descriptor of its own.
  const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
  if (setenv("ALSOFT_LOGFILE", path.c_str(), 1) != 0) {
    close(fd);
    return;
  }
  s.openalLog = fd;
  s.setOpenalVariable = true;
}

// Moves the whole lines OpenAL Soft wrote since the last read to the pending lines.
void ReadOpenalLog(State& s) {
  if (s.openalLog < 0) return;
  // OpenAL Soft writes through a stdio stream of its own, fully buffered for a file: every output
  // stream of the process gives up what it holds.
  std::fflush(nullptr);
  char buf[4096];
  for (;;) {
    const ssize_t n = pread(s.openalLog, buf, sizeof(buf), s.openalRead);
    if (n <= 0) break;
    s.openalRead += n;
    s.partial.append(buf, size_t(n));
  }
  size_t start = 0;
  for (size_t nl = s.partial.find('\n'); nl != std::string::npos; nl = s.partial.find('\n', start)) {
    if (nl > start) s.pending.push_back(s.partial.substr(start, nl - start));
    start = nl + 1;
  }
  s.partial.erase(0, start);
}

std::once_flag installed;

}  // namespace

void zpQuietSoundLibraries() {
  std::call_once(installed, [] {
    State& s = TheState();
    InstallAlsaHandler(s);
    RedirectOpenalLog(s);
  });
}

void zpSoundLibrariesConfigured() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.setOpenalVariable) return;
  unsetenv("ALSOFT_LOGFILE");
  s.setOpenalVariable = false;
}

void zpLogSoundLibraryLines() {
  State& s = TheState();
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    ReadOpenalLog(s);
    for (std::string& line : s.pending) {
      if (s.logged.insert(line).second) lines.push_back(std::move(line));
    }
    s.pending.clear();
  }
  for (const std::string& line : lines) z_printf("%s\n", line.c_str());
}
