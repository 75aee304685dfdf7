// The sandbox of the fuzz targets that run engine commands; see fuzz/common/sandbox.h.
#include "common/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fuzzenv.h"

namespace {

std::string Errno(const char* what) { return std::string(what) + ": " + strerror(errno); }

// The full path of an existing folder, or empty.
std::string RealFolder(const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return std::string();
  struct stat st;
  if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  return buf;
}

// The folder part of a path prefix ("out/crash-" gives "out", "out/" gives "out").
std::string FolderOfPrefix(const std::string& prefix) {
  const size_t slash = prefix.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : prefix.substr(0, slash);
}

// The folders libFuzzer may write: the first folder named as a corpus (new
// inputs go there; the others, seeds and regression inputs, are only read),
// and the folders of the artifact prefix and exact artifact path.
std::vector<std::string> LibFuzzerFolders(int argc, char** argv) {
  std::vector<std::string> out;
  bool corpus = false;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    std::string folder;
    if (arg.rfind("-artifact_prefix=", 0) == 0) {
      folder = FolderOfPrefix(arg.substr(strlen("-artifact_prefix=")));
    } else if (arg.rfind("-exact_artifact_path=", 0) == 0) {
      folder = FolderOfPrefix(arg.substr(strlen("-exact_artifact_path=")));
    } else if (!corpus && !arg.empty() && arg[0] != '-' && !RealFolder(arg).empty()) {
      folder = arg;  // the output corpus (a file to replay is no folder and is left out)
      corpus = true;
    }
    if (folder.empty()) continue;
    const std::string real = RealFolder(folder);
    if (!real.empty()) out.push_back(real);
  }
  return out;
}

bool WriteText(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return ok;
}

// Enters new mount and network namespaces; as another user than root inside a
// user namespace of its own first, mapped to the same user and group.
bool Unshare(std::string* why) {
  if (unshare(CLONE_NEWNS | CLONE_NEWNET) == 0) return true;
  const int rootErrno = errno;
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
    *why = "no mount and network namespace (" + std::string(strerror(rootErrno)) + "), no user namespace (" +
           strerror(errno) + ")";
    return false;
  }
  if (!WriteText("/proc/self/setgroups", "deny") ||
      !WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
      !WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
    *why = Errno("mapping the user namespace");
    return false;
  }
  return true;
}

bool SetReadOnly(const char* path, bool readOnly, bool recursive, std::string* why) {
  struct mount_attr attr;
  memset(&attr, 0, sizeof(attr));
  if (readOnly) {
    attr.attr_set = MOUNT_ATTR_RDONLY;
  } else {
    attr.attr_clr = MOUNT_ATTR_RDONLY;
  }
  if (mount_setattr(AT_FDCWD, path, recursive ? AT_RECURSIVE : 0, &attr, sizeof(attr)) != 0) {
    *why = Errno((std::string("making ") + path + (readOnly ? " read-only" : " writable")).c_str());
    return false;
  }
  return true;
}

// Puts a tmpfs over /dev holding only the harmless devices (bound from the
// real ones, reached through descriptors opened before) and a shm folder.
bool PrivateDev(std::string* why) {
  const char* const devices[] = {"null", "zero", "random", "urandom"};
  int fds[4];
  for (int i = 0; i < 4; i++) {
    fds[i] = open((std::string("/dev/") + devices[i]).c_str(), O_PATH | O_CLOEXEC);
    if (fds[i] < 0) {
      *why = Errno((std::string("opening /dev/") + devices[i]).c_str());
      return false;
    }
  }
  if (mount("zfuzz-dev", "/dev", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755,size=1m") != 0) {
    *why = Errno("mounting /dev");
    return false;
  }
  for (int i = 0; i < 4; i++) {
    const std::string node = std::string("/dev/") + devices[i];
    const std::string from = "/proc/self/fd/" + std::to_string(fds[i]);
    const int made = open(node.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (made < 0 || mount(from.c_str(), node.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      *why = Errno(("binding " + node).c_str());
      return false;
    }
    close(made);
    close(fds[i]);
  }
  if (symlink("/proc/self/fd", "/dev/fd") != 0 || mkdir("/dev/shm", 01777) != 0 ||
      mount("zfuzz-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=1777,size=256m") != 0) {
    *why = Errno("making /dev/fd and /dev/shm");
    return false;
  }
  return true;
}

// Brings the namespace's loopback interface up (it starts down).
bool LoopbackUp(std::string* why) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *why = Errno("socket");
    return false;
  }
  struct ifreq ifr;
  memset(&ifr, 0, sizeof(ifr));
  strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  if (ok) {
    ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
    ok = ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  }
  if (!ok) *why = Errno("bringing the loopback interface up");
  close(fd);
  return ok;
}

// Leaves a process outside the sandbox that removes the temporary folder once
// this process has ended (inside, the folder's parent is read-only).
bool RemoveTempFolderAtEnd(const std::string& temp, std::string* why) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *why = Errno("pipe");
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *why = Errno("fork");
    return false;
  }
  if (pid == 0) {
    close(fds[1]);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++) dup2(null, fd);
    char byte;
    while (read(fds[0], &byte, 1) < 0 && errno == EINTR) {
    }
    execlp("rm", "rm", "-rf", "--", temp.c_str(), static_cast<char*>(nullptr));
    _exit(1);
  }
  close(fds[0]);
  // The write end stays open (and unused) until this process ends.
  setenv("ZOLVAN_KEEP_TEST_DIRS", "1", 1);
  return true;
}

// The number of threads of the process.
int ThreadCount() {
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') n++;
  }
  closedir(d);
  return n;
}

}  // namespace

namespace zfuzz {

bool EnterSandbox(int argc, char** argv, std::string* why) {
  if (ThreadCount() != 1) {
    *why = "the process already runs threads";
    return false;
  }
  std::vector<std::string> writable = LibFuzzerFolders(argc, argv);
  const std::string temp = RealFolder(TempDir());
  if (temp.empty()) {
    *why = "no temporary folder";
    return false;
  }
  writable.push_back(temp);

  if (!RemoveTempFolderAtEnd(temp, why)) return false;
  if (!Unshare(why)) return false;
  // Nothing done in here reaches the machine's mounts, and nothing of theirs comes in.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *why = Errno("making the mounts private");
    return false;
  }
  if (!SetReadOnly("/", true, true, why)) return false;
  if (!PrivateDev(why)) return false;
  for (const std::string& folder : writable) {
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      *why = Errno(("binding " + folder).c_str());
      return false;
    }
    if (!SetReadOnly(folder.c_str(), false, false, why)) return false;
  }
  if (!LoopbackUp(why)) return false;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0) {
    *why = Errno("connecting standard input and output to /dev/null");
    return false;
  }
  close(null);
  return true;
}

}  // namespace zfuzz
