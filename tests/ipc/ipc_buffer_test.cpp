// Framing of zIpcBuffer: messages back to back, each with its NUL.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <string>

#include "ipc/ipc_util.h"
#include "kernel/zipcbuffer.h"

namespace {

// A message is complete only with its NUL, so trailing bytes without one are dropped, and
// IsValidString holds only when at least one whole message is present. Strings joins every message
// found with '|', so an empty message shows as a bare '|'.
TEST(IpcBuffer, FramingTable) {
  struct Case {
    std::string bytes;
    const char* strings;  // the strings found, each followed by '|'
  } cases[] = {
      {std::string("one\0two\0three\0", 14), "one|two|three|"},
      {std::string("solo\0", 5), "solo|"},
      {std::string("\0", 1), "|"},                   // one empty message
      {std::string("a\0\0b\0", 5), "a||b|"},         // an empty one in the middle
      {std::string("one\0tw", 6), ""},               // no trailing NUL: nothing
      {std::string("abc", 3), ""},
      {std::string(), ""},                           // empty buffer
  };
  for (const Case& c : cases) {
    // 64 bytes hold every case without clamping.
    zIpcBuffer buf(64);
    buf.Set(c.bytes.data(), (int)c.bytes.size());
    EXPECT_EQ((int)c.bytes.size(), buf.GetSize());
    EXPECT_EQ(*c.strings != 0, buf.IsValidString());
    EXPECT_EQ(c.strings, ipctest::Strings(buf)) << "bytes of size " << c.bytes.size();
  }
}

// The NUL counts in the size, so "hello" takes 6 bytes; a longer string is cut to capacity - 1
// characters plus the NUL, here "much to" in 8 bytes.
TEST(IpcBuffer, SetStringCarriesItsNulAndTruncates) {
  zIpcBuffer buf(8);
  buf.SetString("hello");
  EXPECT_EQ(6, buf.GetSize());
  EXPECT_STREQ("hello", buf.GetFirstString());
  EXPECT_EQ(nullptr, buf.GetNextString());

  buf.SetString("much too long");
  EXPECT_EQ(8, buf.GetSize());
  EXPECT_STREQ("much to", buf.GetPtr());  // capacity - 1 characters and the NUL

  buf.SetString("");
  EXPECT_EQ(1, buf.GetSize());
  EXPECT_STREQ("", buf.GetFirstString());
}

// From a C string, capacity and size are its length plus the NUL; from bytes, both equal the given
// count, and "xy\0z" is no valid string because the final z has no NUL.
TEST(IpcBuffer, ConstructorsAndSet) {
  zIpcBuffer text("abc");
  EXPECT_EQ(4, text.GetBufferSize());
  EXPECT_EQ(4, text.GetSize());
  EXPECT_STREQ("abc", text.GetFirstString());

  zIpcBuffer bytes("xy\0z", 4);
  EXPECT_EQ(4, bytes.GetBufferSize());
  EXPECT_EQ(4, bytes.GetSize());
  EXPECT_FALSE(bytes.IsValidString());

  zIpcBuffer small(4);
  EXPECT_EQ(0, small.GetSize());
  small.Set("123456", 6);  // clamped to the capacity
  EXPECT_EQ(4, small.GetSize());
  small.SetSize(3);
  EXPECT_EQ(3, small.GetSize());
}

// SetSize accepts only 0 to capacity - 1, so 16 on a 16-byte buffer dies; GetNextString before
// GetFirstString has no current string and asserts.
TEST(IpcBufferDeathTest, SizeOutOfRangeAndMissingStrings) {
  zIpcBuffer buf(16);
  EXPECT_DEATH(buf.SetSize(16), "\\(s >= 0\\) && \\(s < this->bufferSize\\)");
  EXPECT_DEATH(buf.SetSize(-1), ZTEST_ASSERT_BANNER);
  EXPECT_DEATH(buf.GetNextString(), "this->curStringPointer");
  EXPECT_DEATH(buf.SetString(nullptr), "str");
}

}  // namespace
