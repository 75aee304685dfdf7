// zpRuntimeDir: a private XDG_RUNTIME_DIR for a run without one, removed
// however the run ends.
#include "platform/zpruntimedir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/ztypes.h"

// The sanitizers' hook for their own ends (a report that ends the process exits without unwinding, atexit or
// signals); present only in a build with a sanitizer.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

// True when `dir` is an absolute path of a folder.
bool UsableFolder(const char* dir) {
  struct stat st;
  return dir && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// How deep below the folder its contents are removed (a runtime folder holds sockets and a few small folders).
constexpr int MaxDepth = 8;

// Removes what the open folder `dir` holds, folders down to `depth` more levels; symbolic links are removed, not
// followed. Plain system calls only, nothing allocated: a signal handler runs it.
void RemoveContents(int dir, int depth) {
  alignas(8) char buf[1024];
  // Entries removed while the folder is read may hide others from the same read: read it again until a pass
  // finds nothing or removes nothing more.
  for (int pass = 0; pass < 64; pass++) {
    if (lseek(dir, 0, SEEK_SET) < 0) return;
    bool found = false;
    bool removed = false;
    for (;;) {
      const ssize_t n = getdents64(dir, buf, sizeof(buf));
      if (n <= 0) break;
      for (ssize_t off = 0; off < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buf + off);
        off += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        found = true;
        if (unlinkat(dir, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR && errno != EPERM) continue;
        if (depth > 0) {
          const int sub = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (sub >= 0) {
            RemoveContents(sub, depth - 1);
            close(sub);
          }
        }
        if (unlinkat(dir, name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
    if (!found || !removed) return;
  }
}

// Removes the folder at `path` with its contents.
void RemoveFolder(const char* path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    RemoveContents(fd, MaxDepth);
    close(fd);
  }
  rmdir(path);
}

// The folder the exit paths remove: its path, the process that made it, and whether it is still to be removed.
enum FolderState : int { NoFolder = 0, Armed = 1, Taken = 2 };
std::atomic<int> folderState{NoFolder};
char armedPath[4096];
pid_t ownerPid = 0;

// Removes the armed folder once, in the process that made it; every exit path calls it.
void RemoveArmedFolder() {
  if (getpid() != ownerPid) return;
  int expected = Armed;
  if (!folderState.compare_exchange_strong(expected, Taken)) return;
  const int savedErrno = errno;
  RemoveFolder(armedPath);
  errno = savedErrno;
}

// The signals whose default ends the process.
const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// Which signals carry the handler below (the real-time ones among them).
bool handlerInstalled[NSIG];

// A signal that ends the process by its default: the folder goes, then the default acts (the handler is reset on
// entry; the signal, blocked while the handler runs, comes again as it returns).
void OnEndingSignal(int signal, siginfo_t*, void*) {
  RemoveArmedFolder();
  raise(signal);
}

template <class F>
void ForEachEndingSignal(F f) {
  for (int s : kEndingSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX && s < NSIG; s++) f(s);
}

// Gives every ending signal the system still handles by default the handler above.
void InstallHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sa_sigaction = OnEndingSignal;
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigfillset(&sa.sa_mask);
  ForEachEndingSignal([&sa](int s) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;  // ignored, or someone's own handler
    handlerInstalled[s] = sigaction(s, &sa, nullptr) == 0;
  });
}

// Gives the signals whose handler is still the one above their default back.
void RemoveHandlers() {
  ForEachEndingSignal([](int s) {
    if (!handlerInstalled[s]) return;
    handlerInstalled[s] = false;
    struct sigaction now;
    if (sigaction(s, nullptr, &now) != 0) return;
    if (!(now.sa_flags & SA_SIGINFO) || now.sa_sigaction != OnEndingSignal) return;  // taken over since
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(s, &dfl, nullptr);
  });
}

// Makes the exit paths remove `path`; false when another folder is armed already (or the path is too long).
bool Arm(const std::string& path) {
  if (path.size() >= sizeof(armedPath) || folderState.load() != NoFolder) return false;
  std::memcpy(armedPath, path.c_str(), path.size() + 1);
  ownerPid = getpid();
  folderState.store(Armed);
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(RemoveArmedFolder);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(RemoveArmedFolder);
  }
  z_add_fatal_end_hook(RemoveArmedFolder);
  InstallHandlers();
  return true;
}

}  // namespace

zpRuntimeDir::zpRuntimeDir(const char* name) {
  if (UsableFolder(std::getenv("XDG_RUNTIME_DIR"))) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(UsableFolder(tmp) ? tmp : "/tmp") + "/" + name + "-runtime-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (!mkdtemp(path.data())) {
    std::fprintf(stderr, "%s: no private runtime folder in %s: %s\n", name, pattern.c_str(), std::strerror(errno));
    return;
  }
  this->made = path.data();
  setenv("XDG_RUNTIME_DIR", this->made.c_str(), 1);
  this->armed = Arm(this->made);
}

zpRuntimeDir::~zpRuntimeDir() {
  if (this->made.empty()) return;
  if (this->armed) {
    RemoveArmedFolder();
    RemoveHandlers();
    z_remove_fatal_end_hook(RemoveArmedFolder);
    folderState.store(NoFolder);
  } else {
    RemoveFolder(this->made.c_str());
  }
}
