// The kernel's C-string routines: bounded copy and concatenation, heap
// duplication, wildcard matching, the string hash the engine's hash tables
// use, and conversion between four-character codes and text.
//
//   char buf[16];
//   z_strncpy(buf, name, sizeof(buf));
//   if (z_strmatch(file, "*.tcl")) ...
//   int bucket = z_hash_string("zroot", 64);
#pragma once

#include <cstddef>

#include "kernel/ztypes.h"

// Heap copy (malloc) of a text, null when the allocation fails; release with free.
char* z_strdup(const char* from);
// strncpy of at most size bytes, always NUL-terminated at size - 1; returns dest.
char* z_strncpy(char* dest, const char* src, size_t size);
// Appends src to dest; the joined text with its NUL must be smaller than dest_size.
char* z_strcat(char* dest, const char* src, size_t dest_size);
// Case-sensitive wildcard match: '*', '?', '[a-z]' sets, '\' escapes.
bool z_strmatch(const char* str, const char* pattern);
// Bucket index of a text: sum of (position + 1) x unsigned character, mod size.
int z_hash_string(const char* str, int size);
// The code's four bytes, least significant first, in a buffer overwritten by the next call.
const char* z_fourcc_to_str(zFourCC code);
// The code of a four-character text, first character in the least significant byte.
zFourCC z_str_to_fourcc(const char* str);
