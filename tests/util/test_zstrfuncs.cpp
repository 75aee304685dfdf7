// Tests of the kernel's C-string routines, wildcard match, hash and codes.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "util/zstrfuncs.h"

namespace {
using ztest::kAssertBanner;
}

// Each row gives a text, a pattern and the expected result; the rows cover ranges written in
// either order, escapes, empty strings and malformed sets.
TEST(zStrFuncs, WildcardMatch) {
  struct Case {
    const char* str;
    const char* pattern;
    bool match;
  } cases[] = {
      {"startup.tcl", "*.tcl", true},
      {"startup.tcl~", "*.tcl", false},
      {"bx", "[a-c]x", true},
      {"bx", "[c-a]x", true},
      {"dx", "[a-c]x", false},
      {"cx", "[xyc]x", true},
      {"-x", "[a-c]x", false},
      {"a*", "a\\*", true},
      {"ab", "a\\*", false},
      {"a", "a\\", false},
      {"", "*", true},
      {"", "?", false},
      {"", "", true},
      {"a", "", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"gfxFrameTime", "gfx*", true},
      {"GfxFrameTime", "gfx*", false},  // case-sensitive
      {"abcabd", "*ab?", true},
      {"abcabd", "*a*d", true},
      {"abcabd", "**d", true},
      {"abcabd", "*x*", false},
      {"b", "[a-", false},     // a range running into the end of the pattern
      {"b", "[ab", true},      // an unterminated set ends the pattern
      {"bz", "[ab", false},
      {"x]", "[x]]", true},
      {"q", "[]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.match, z_strmatch(c.str, c.pattern)) << "'" << c.str << "' vs '" << c.pattern << "'";
  }
}

// Thirty "a*" pairs against 200 'a's with no final 'b' would make a matcher that retries every
// split of every star run for an enormous time before failing; the two-second bound only catches
// that case.
TEST(zStrFuncs, WildcardMatchManyStarsStaysFast) {
  // a pattern from a script must not take exponential time
  std::string str(200, 'a');
  std::string pattern;
  for (int i = 0; i < 30; i++) pattern += "a*";
  pattern += "b";
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(z_strmatch(str.c_str(), pattern.c_str()));
  EXPECT_TRUE(z_strmatch((str + "b").c_str(), pattern.c_str()));
  auto elapsed = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
}

TEST(zStrFuncs, FourCharacterCodes) {
  struct Case {
    zFourCC code;
    const char* text;
  } cases[] = {
      {Z_FOURCC('S', 'A', 'V', 'E'), "EVAS"},
      {0x53415645u, "EVAS"},
      {Z_FOURCC('G', 'N', 'A', 'M'), "MANG"},
      {Z_FOURCC('a', 'b', 'c', 'd'), "dcba"},
  };
  // Each row is checked both ways, so these texts and codes must convert back and forth exactly;
  // the text lists the macro's characters in reverse order.
  for (const Case& c : cases) {
    EXPECT_STREQ(c.text, z_fourcc_to_str(c.code));
    EXPECT_EQ(c.code, z_str_to_fourcc(c.text));
  }
  // each call overwrites the last result
  const char* first = z_fourcc_to_str(Z_FOURCC('A', 'B', 'C', 'D'));
  // This second call reuses the same result buffer, so first now shows the newer text.
  z_fourcc_to_str(Z_FOURCC('W', 'X', 'Y', 'Z'));
  EXPECT_STREQ("ZYXW", first);
  // Three characters do not make a code, and the conversion asserts.
  EXPECT_DEATH(z_str_to_fourcc("ABC"), kAssertBanner);
}

TEST(zStrFuncs, HashString) {
  // The hash is the sum of each character times its 1-based position, modulo the size: for "ab"
  // that is 1*97 + 2*98 = 293, and 293 mod 64 = 37.
  EXPECT_EQ(37, z_hash_string("ab", 64));
  // The empty string sums to zero, which lands in bucket 0 for any size.
  EXPECT_EQ(0, z_hash_string("", 16));
  EXPECT_EQ((1 * 'z' + 2 * 'r' + 3 * 'o' + 4 * 'o' + 5 * 't') % 16, z_hash_string("zroot", 16));

  // a long text wraps in 32 unsigned bits and still lands in range
  std::string big(100000, '\xff');
  uint64_t sum = 0;
  // The reference sum is kept in 64 bits; cutting it to 32 unsigned bits below gives what the
  // routine must return when it accumulates with 32-bit wrap.
  for (uint64_t i = 0; i < big.size(); i++) sum += (i + 1) * 255u;
  for (int size : {16, 64, 999, 1000}) {
    int h = z_hash_string(big.c_str(), size);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, size);
    EXPECT_EQ(int(uint32_t(sum) % uint32_t(size)), h);
  }
}

TEST(zStrFuncs, CopyAndConcat) {
  char* d = z_strdup("duplicate");
  ASSERT_NE(nullptr, d);
  EXPECT_STREQ("duplicate", d);
  free(d);

  char small[4];
  // z_strncpy returns its destination and, with a 4-byte buffer, keeps three characters plus the
  // terminator.
  EXPECT_EQ(small, z_strncpy(small, "abcdef", sizeof(small)));
  EXPECT_STREQ("abc", small);
  z_strncpy(small, "x", sizeof(small));
  EXPECT_STREQ("x", small);

  char buf[10] = "abcd";
  EXPECT_STREQ("abcdef", z_strcat(buf, "ef", sizeof(buf)));  // l = 7
  char buf2[10] = "abcd";
  // A result that does not fit in the buffer, terminator included, asserts instead of being cut
  // short.
  EXPECT_DEATH(z_strcat(buf2, "abcde", sizeof(buf2)), kAssertBanner);  // l = 10
}
