// z_write_fd and z_read_fd: whole buffers through read(2) and write(2).
#include "kernel/zfdio.h"

#include <cerrno>
#include <unistd.h>

// Interrupted writes are retried. Any other error stops the loop with errno set, and a write of
// zero bytes counts as EIO. A result below size means failure.
size_t z_write_fd(int fd, const void* data, size_t size) {
  const char* from = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, from + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) {
      errno = EIO;
      break;
    }
    done += size_t(n);
  }
  return done;
}

// A read of 0 marks end of file, so a short count means end of file or an error. Only an error
// sets errno.
size_t z_read_fd(int fd, void* buffer, size_t size) {
  char* into = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, into + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}
