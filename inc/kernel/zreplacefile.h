// Writing a whole file so that nobody ever finds it half-written.
//
// The new contents go to a temporary file in the same folder (so the rename
// cannot cross file systems), reach the disk, and only then replace the
// target by a rename. When anything fails (a full disk, a missing folder, no
// permission) the temporary file is removed, the target keeps what it held
// before, and the caller gets false with the reason:
//
//   std::string why;
//   if (!z_replace_file(path, bytes.data(), bytes.size(), 0644, &why))
//     z_printf("could not save '%s': %s\n", path, why.c_str());
//
// Part of zbase: the platform layers and the kernel both use it.
#pragma once

#include <cstddef>
#include <string>

// Replaces the file at the native path `path` by `size` bytes of `data`. A new
// file gets `mode` (less the process's umask). False, with the system's reason
// in *error when error is not null, when the file could not be replaced.
bool z_replace_file(const char* path, const void* data, size_t size, unsigned mode, std::string* error);
