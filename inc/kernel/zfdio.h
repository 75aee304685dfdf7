// Reading and writing whole buffers on POSIX file descriptors.
//
// A read or write may be interrupted by a signal or move fewer bytes than
// asked; these go on until the whole buffer is moved, the file ends or an
// error stops them, and say how many bytes were moved:
//
//   if (z_write_fd(fd, text.data(), text.size()) != text.size())
//     z_printf("cannot write: %s\n", strerror(errno));
//
// Part of zbase: the kernel's files, the log file and the whole-file writer
// of kernel/zreplacefile.h use them. For blocking descriptors (a socket that
// would block is no reason to go on).
#pragma once

#include <cstddef>

// Writes the `size` bytes of `data` to `fd`; the number written, less than
// `size` only after an error (errno set; EIO for a write that took nothing).
size_t z_write_fd(int fd, const void* data, size_t size);
// Reads up to `size` bytes from `fd` into `buffer`; the number read, less
// than `size` at the end of the file or after an error (errno set).
size_t z_read_fd(int fd, void* buffer, size_t size);
