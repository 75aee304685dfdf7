// The kernel's C-string routines, wildcard match, string hash and
// four-character code conversions.
#include "util/zstrfuncs.h"

#include <cstdlib>
#include <cstring>

// Returns a malloc block that the caller releases with free; null if allocation fails.
char* z_strdup(const char* from) {
  z_assert(from);
  size_t len = strlen(from) + 1;
  char* to = static_cast<char*>(malloc(len));
  if (to) memcpy(to, from, len);
  return to;
}

// Unlike plain strncpy the result is always NUL-terminated, keeping at most size - 1 characters.
char* z_strncpy(char* dest, const char* src, size_t size) {
  z_assert(dest && src);
  z_assert(size > 0);
  strncpy(dest, src, size);
  dest[size - 1] = 0;
  return dest;
}

char* z_strcat(char* dest, const char* src, size_t dest_size) {
  z_assert(dest && src);
  // Asserts that the joined text and its terminating NUL fit in dest_size before appending.
  size_t l = strlen(dest) + strlen(src) + 1;
  z_assert(l < dest_size);
  strcat(dest, src);
  return dest;
}

namespace {

enum MatchResult {
  NoMatch,
  Match,
  // the string ran out while the pattern still wanted characters: no later
  // start position of an enclosing '*' can succeed either
  Abort,
};

// Matches s against p from the current positions: '*' any run, '?' any one character, '[...]' a
// set of characters or ranges, backslash the next pattern character literally.
MatchResult MatchHere(const unsigned char* s, const unsigned char* p) {
  for (;;) {
    unsigned char pc = *p;
    if (0 == pc) return (0 == *s) ? Match : NoMatch;
    if ((0 == *s) && ('*' != pc)) return Abort;

    switch (pc) {
      case '*': {
        if (0 == p[1]) return Match;
        for (;;) {
          // Tries the rest of the pattern at each position of s, and an Abort from a deeper call
          // ends the search; e.g. "abc" with "a*c": "bc" fails against "c", then "c" matches.
          MatchResult r = MatchHere(s, p + 1);
          if (NoMatch != r) return r;
          if (0 == *s) return Abort;
          s++;
        }
      }

      case '?':
        break;

      case '[': {
        p++;
        for (;;) {
          unsigned char c = *p;
          if ((']' == c) || (0 == c)) return NoMatch;
          if (c == *s) break;
          if ('-' == p[1]) {
            unsigned char hi = p[2];
            if (0 == hi) return NoMatch;
            // A range may be written in either order, so "a-z" and "z-a" both accept 'm'.
            if (((c <= *s) && (*s <= hi)) || ((hi <= *s) && (*s <= c))) break;
            p += 3;
          } else {
            p++;
          }
        }
        // skip the rest of the set; an unterminated set ends the pattern
        while (*p && (']' != *p)) p++;
        if (0 == *p) {
          s++;
          continue;
        }
        break;
      }

      case '\\':
        p++;
        if (0 == *p) return NoMatch;
        if (*p != *s) return NoMatch;
        break;

      default:
        if (pc != *s) return NoMatch;
        break;
    }
    p++;
    s++;
  }
}

}  // namespace

// The whole of str must match the whole pattern; Abort counts as no match.
bool z_strmatch(const char* str, const char* pattern) {
  z_assert(str && pattern);
  return Match == MatchHere(reinterpret_cast<const unsigned char*>(str),
                            reinterpret_cast<const unsigned char*>(pattern));
}

int z_hash_string(const char* str, int size) {
  z_assert(str);
  z_assert(size > 0);
  // unsigned 32-bit sum: wraps instead of overflowing, never negative
  uint32_t sum = 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(str);
  // The same weighted sum as the map hash: "ab" gives 293, so a size of 64 returns 37.
  for (uint32_t i = 0; s[i]; i++) sum += (i + 1) * uint32_t(s[i]);
  return int(sum % uint32_t(size));
}

const char* z_fourcc_to_str(zFourCC code) {
  // The returned text lives in a per-thread buffer that the next call in the same thread
  // overwrites.
  static thread_local char buf[5];
  buf[0] = char(code & 0xff);
  buf[1] = char((code >> 8) & 0xff);
  buf[2] = char((code >> 16) & 0xff);
  buf[3] = char((code >> 24) & 0xff);
  buf[4] = 0;
  return buf;
}

zFourCC z_str_to_fourcc(const char* str) {
  z_assert(str);
  z_assert(strlen(str) == 4);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(str);
  // The first character becomes the lowest byte: "ABCD" gives 0x44434241.
  return zFourCC(s[0]) | (zFourCC(s[1]) << 8) | (zFourCC(s[2]) << 16) | (zFourCC(s[3]) << 24);
}
