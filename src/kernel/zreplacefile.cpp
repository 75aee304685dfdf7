// z_replace_file: a temporary file beside the target, written, synced and
// renamed over it.
#include "kernel/zreplacefile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "kernel/zfdio.h"

namespace {

// Tells the temporary files of one process apart.
std::atomic<unsigned> tempCounter{0};

}  // namespace

bool z_replace_file(const char* path, const void* data, size_t size, unsigned mode, std::string* error) {
  if (!path || !*path) {
    if (error) *error = "no file name";
    return false;
  }
  // "<path>.<pid>.<n>.tmp", created exclusively: never someone else's file.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), ".%ld.%u.tmp", long(::getpid()), tempCounter.fetch_add(1));
    tmp = std::string(path) + suffix;
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 07777);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (error) *error = std::string("cannot create a file beside it: ") + std::strerror(errno);
    return false;
  }
  int err = 0;
  if (z_write_fd(fd, data, size) != size || ::fsync(fd) != 0) err = errno ? errno : EIO;
  if (::close(fd) != 0 && err == 0) err = errno ? errno : EIO;
  if (err == 0 && ::rename(tmp.c_str(), path) != 0) err = errno ? errno : EIO;
  if (err != 0) {
    ::unlink(tmp.c_str());
    if (error) *error = std::strerror(err);
    return false;
  }
  return true;
}
