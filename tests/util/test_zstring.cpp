// Tests of zString: local/heap storage, aliasing, path helpers, tokens.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <string>

#include "util/zstring.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime: the size of a live heap block.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
// Defined only under AddressSanitizer, so the checks of exact heap-block sizes are compiled only
// where the runtime can report them.
#define ZTEST_HAVE_ASAN_SIZE 1
#endif

namespace {

// True when the text lives in the string object's own bytes (no allocation).
bool IsLocal(const zString& s) {
  // Compares the text pointer with the address range of the object itself: a pointer inside the
  // sizeof(zString) bytes of `s` means the text is held inline, and any other address means it is
  // in a separate allocation.
  const char* p = s.Get();
  const char* obj = reinterpret_cast<const char*>(&s);
  return (p >= obj) && (p < obj + sizeof(zString));
}

using ztest::kAssertBanner;

}  // namespace

// Thirteen characters still fit inline and fourteen do not, so the inline buffer holds thirteen
// characters plus the terminator.
TEST(zString, LocalHeapBoundary) {
  zString empty;
  // Even a default-constructed string hands out a non-null, NUL-terminated text.
  ASSERT_NE(nullptr, empty.Get());
  EXPECT_STREQ("", empty.Get());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(0, empty.Length());

  zString s13("abcdefghijklm");
  EXPECT_EQ(13, s13.Length());
  EXPECT_TRUE(IsLocal(s13));

  zString s14("abcdefghijklmn");
  EXPECT_EQ(14, s14.Length());
  EXPECT_FALSE(IsLocal(s14));
#ifdef ZTEST_HAVE_ASAN_SIZE
  // Fifteen bytes are the fourteen characters plus the terminator, so the first heap block is
  // sized exactly, with no spare room.
  EXPECT_EQ(15u, __sanitizer_get_allocated_size(s14.Get()));
#endif

  // one character onto a full local text moves it to a 15-byte heap block
  s13.Append("n");
  EXPECT_FALSE(IsLocal(s13));
  EXPECT_EQ(14, s13.Length());
  EXPECT_STREQ("abcdefghijklmn", s13.Get());
#ifdef ZTEST_HAVE_ASAN_SIZE
  EXPECT_EQ(15u, __sanitizer_get_allocated_size(s13.Get()));
#endif

  // setting a short text again goes back to the local buffer
  s13 = "short";
  EXPECT_TRUE(IsLocal(s13));
  EXPECT_EQ(5, s13.Length());
}

// The finished text is 110 characters: ten one-digit numbers give 2 characters each (20), and
// thirty two-digit numbers give 3 each (90).
TEST(zString, AppendAcrossStorage) {
  zString s;
  std::string ref;
  // grows from empty through local into several heap blocks
  for (int i = 0; i < 40; i++) {
    s.AppendInt(i);
    s += ",";
    ref += std::to_string(i) + ",";
    // The check runs after every step, so a fault at the step that crosses from inline to heap, or
    // from one heap block to the next, shows at that exact value of `i`.
    ASSERT_STREQ(ref.c_str(), s.Get());
    ASSERT_EQ(int(ref.size()), s.Length());
  }
  zString r;
  r.AppendRange("abcdef", 3);
  EXPECT_STREQ("abc", r.Get());
  // A count of zero appends nothing and leaves the text unchanged.
  r.AppendRange("xyz", 0);
  EXPECT_STREQ("abc", r.Get());
  // the appended part stops at a NUL, and the length stays exact
  r.AppendRange("de\0gh", 5);
  EXPECT_STREQ("abcde", r.Get());
  EXPECT_EQ(5, r.Length());
}

TEST(zString, SelfAssignmentAndAliasing) {
  // One text fits inline and the other needs the heap, so each aliasing case runs against both
  // kinds of storage.
  for (const char* text : {"local", "a text long enough for the heap"}) {
    zString s(text);
    const zString& alias = s;
    // This is self-assignment through a const reference to the same object.
    s = alias;
    EXPECT_STREQ(text, s.Get());

    // assigning the string's own tail must not read freed memory
    zString t(text);
    // The source points into the string's own buffer, two characters in.
    t = t.Get() + 2;
    EXPECT_STREQ(text + 2, t.Get());

    // appending the string to itself
    zString u(text);
    // The source is the target itself, so the text being read is also the text that grows; the
    // second case below passes it as a raw pointer instead.
    u.Append(u);
    EXPECT_EQ(std::string(text) + text, u.Get());
    zString v(text);
    v.Append(v.Get());
    EXPECT_EQ(std::string(text) + text, v.Get());
  }
}

TEST(zString, CopiesAreDeep) {
  zString a("a text long enough for the heap");
  zString b(a);
  zString c;
  c = a;
  // The text is changed through operator[] after both copies exist; `b` and `c` keep the old text,
  // which shows that each owns its own buffer.
  a[0] = 'X';
  EXPECT_STREQ("a text long enough for the heap", b.Get());
  EXPECT_STREQ("a text long enough for the heap", c.Get());
  EXPECT_TRUE(b == c);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(b == "a text long enough for the heap");
  EXPECT_FALSE(b == "A text long enough for the heap");
  EXPECT_EQ(zString("ab") + zString("cd"), zString("abcd"));
}

TEST(zString, NumbersAndFormat) {
  EXPECT_STREQ("-42", zString(-42).Get());
  // A float is formatted with six decimals, so 1.5f becomes "1.500000".
  EXPECT_STREQ("1.500000", zString(1.5f).Get());
  zString s;
  s.SetInt(123);
  EXPECT_EQ(123, s.AsInt());
  s.SetFloat(0.25f);
  EXPECT_STREQ("0.250000", s.Get());
  EXPECT_FLOAT_EQ(0.25f, s.AsFloat());

  // no length limit
  std::string big(3000, 'q');
  s.Format("<%s|%d>", big.c_str(), 7);
  EXPECT_EQ("<" + big + "|7>", s.Get());
  // The 3004 characters are the 3000 'q's plus '<', '|', '7' and '>'.
  EXPECT_EQ(3000 + 4, s.Length());
  // formatting with the string's own text as argument
  s = "abc";
  // Both arguments point into the buffer that Format overwrites.
  s.Format("%s%s", s.Get(), s.Get());
  EXPECT_STREQ("abcabc", s.Get());
}

TEST(zString, FormatStringHasNoLengthLimit) {
  const std::string big(5000, 'z');
  EXPECT_EQ("[" + big + "] 12 0.50", zFormatString("[%s] %d %.2f", big.c_str(), 12, 0.5));
  // "%c" with 0 writes a NUL byte in the middle, and the result still counts all three characters.
  const std::string withNul = zFormatString("a%cb", 0);
  EXPECT_EQ(3u, withNul.size()) << "the length is what printf counted, NUL bytes included";
  EXPECT_EQ("", zFormatString("%s", ""));
}

TEST(zString, ExtractRangeAndIndexing) {
  zString s("hello world");
  // The arguments are a start index and a character count, and a range that ends exactly at the
  // terminator is allowed.
  EXPECT_STREQ("world", s.ExtractRange(6, 5).Get());
  EXPECT_STREQ("", s.ExtractRange(11, 0).Get());
  EXPECT_EQ(0, s[11]);  // the terminator may be addressed
  EXPECT_EQ(4, s.FindCharIndex('o', 0));
  // The search starts at index 5, so it skips the 'o' at 4 and finds the next one at 7.
  EXPECT_EQ(7, s.FindCharIndex('o', 5));
  EXPECT_EQ(-1, s.FindCharIndex('z', 0));
  EXPECT_EQ(-1, zString().FindCharIndex('a', 5));  // empty: no check

  // the weight text of a slider: "%.6f" cut after its fourth character
  zString w(0.5f);
  // 0.5f formats as "0.500000"; cutting at index 4 leaves "0.50", and the later Append shows that
  // the stored length was updated as well.
  w.TerminateAtIndex(4);
  EXPECT_STREQ("0.50", w.Get());
  EXPECT_EQ(4, w.Length());
  w.Append("x");
  EXPECT_STREQ("0.50x", w.Get());

  zString l("MiXeD Case 123");
  l.ToLower();
  EXPECT_STREQ("mixed case 123", l.Get());
}

TEST(zString, Substitute) {
  struct Case {
    const char* text;
    const char* match;
    const char* subst;
    const char* expect;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},
      {"a.b.c", ".", "/", "a/b/c"},
      {"home:x/home:y", "home:", "", "x/y"},
      {"abc", "zz", "y", "abc"},
      {"abc", "", "y", "abc"},  // an empty pattern matches nowhere
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    // For "aaa" with "aa", matches are taken left to right without overlap, so only the first two
    // letters are replaced and the result is "ba".
    EXPECT_STREQ(c.expect, zString(c.text).Substitute(c.match, c.subst).Get()) << c.text << " " << c.match;
  }
}

TEST(zString, PathHelpers) {
  struct Case {
    const char* path;
    const char* dirName;
    const char* fileName;
    const char* extension;  // null: none
    const char* stripped;
  } cases[] = {
      {"a/b/", "a/", "", nullptr, "a/b/"},
      {"a/b/c", "a/b/", "c", nullptr, "a/b/c"},
      {"a/", "a", "", nullptr, "a/"},
      {"abc", "abc", "abc", nullptr, "abc"},
      {"home:x.tcl", "home:", "x.tcl", "tcl", "home:x"},
      {"c:\\dir\\f.n3d2", "c:\\dir\\", "f.n3d2", "n3d2", "c:\\dir\\f"},
      {"name.", "name.", "name.", nullptr, "name."},
      {"../data/startup", "../data/", "startup", nullptr, "../data/startup"},
      {"dir.v2/file.tar.gz", "dir.v2/", "file.tar.gz", "gz", "dir.v2/file.tar"},
  };
  // The directory part keeps its trailing separator. With no separator at all, both the directory
  // and the file name are the whole path. A trailing dot gives no extension. Only the dot after
  // the last separator counts, so "dir.v2/" is never cut.
  for (const Case& c : cases) {
    zString s(c.path);
    EXPECT_STREQ(c.dirName, s.ExtractDirName().Get()) << c.path;
    EXPECT_STREQ(c.fileName, s.ExtractFileName().Get()) << c.path;
    if (c.extension) {
      EXPECT_STREQ(c.extension, s.GetExtension()) << c.path;
    } else {
      EXPECT_EQ(nullptr, s.GetExtension()) << c.path;
    }
    s.StripExtension();
    EXPECT_STREQ(c.stripped, s.Get()) << c.path;
    // StripExtension must shorten the stored length too, not only write a terminator.
    EXPECT_EQ(int(strlen(c.stripped)), s.Length()) << c.path;
  }
  EXPECT_TRUE(zString("x.tcl").CheckExtension("tcl"));
  // The extension check is case-sensitive.
  EXPECT_FALSE(zString("x.tcl").CheckExtension("TCL"));
  EXPECT_FALSE(zString("x").CheckExtension("tcl"));
  // '/' wins over a later '\'
  EXPECT_STREQ("/b\\c", zString("a/b\\c").GetLastSlash());
}

TEST(zString, Tokens) {
  zArray<zString> tokens;
  tokens.Append(zString("keep"));
  // Tokenize appends to the array and returns only the number of new tokens; runs of delimiters
  // and delimiters at the ends make no empty tokens.
  EXPECT_EQ(3, zString("  one,two  three,").Tokenize(" ,", tokens));
  ASSERT_EQ(4, tokens.Size());
  EXPECT_STREQ("keep", tokens[0].Get());
  EXPECT_STREQ("one", tokens[1].Get());
  EXPECT_STREQ("two", tokens[2].Get());
  EXPECT_STREQ("three", tokens[3].Get());
  // A text made only of delimiters adds nothing and returns 0.
  EXPECT_EQ(0, zString(",,,").Tokenize(",", tokens));

  zString line("set   value  a_rather_long_third_token");
  // GetFirstToken and GetNextToken keep a position inside `line` between calls, and they skip runs
  // of delimiters.
  const char* t = line.GetFirstToken(" ");
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("set", t);
  EXPECT_STREQ("value", line.GetNextToken(" "));
  EXPECT_STREQ("a_rather_long_third_token", line.GetNextToken(" "));
  EXPECT_EQ(nullptr, line.GetNextToken(" "));
  zString none;
  EXPECT_EQ(nullptr, none.GetFirstToken(" "));
}

TEST(zStringDeathTest, Assertions) {
  zString s("abc");
  // These abort with the assert banner: a range running past the length of 3, a start past the
  // terminator, an index past the terminator, and a cut at index 3, which is the length itself,
  // although operator[] does accept the terminator's index.
  EXPECT_DEATH(s.ExtractRange(2, 2), kAssertBanner);
  EXPECT_DEATH(s.ExtractRange(4, 0), kAssertBanner);
  EXPECT_DEATH((void)s[4], kAssertBanner);
  EXPECT_DEATH(s.TerminateAtIndex(3), kAssertBanner);
}
