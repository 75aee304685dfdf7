// Tests of zLineBuffer: line cutting, carriage return, ring wrap, GetLines.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <string>
#include <vector>

#include "util/zlinebuffer.h"

namespace {

using ztest::kAssertBanner;

// Every line from the oldest to the newest, empty ones included.
std::vector<std::string> AllLines(const zLineBuffer& b) {
  std::vector<std::string> newestFirst;
  for (int l = b.GetTailLine(); l != -1; l = b.GetPrevLine(l)) newestFirst.push_back(b.GetLine(l));
  return std::vector<std::string>(newestFirst.rbegin(), newestFirst.rend());
}

}  // namespace

TEST(zLineBuffer, LinesAreCutAt79Characters) {
  zLineBuffer b;
  EXPECT_EQ((std::vector<std::string>{""}), AllLines(b));
  b.Put(std::string(200, 'x').c_str());
  EXPECT_EQ((std::vector<std::string>{std::string(79, 'x'), std::string(79, 'x'), std::string(42, 'x')}), AllLines(b));

  // text without newline stays in the newest line; a newline starts a new one
  zLineBuffer c;
  c.Put("abc");
  c.Put("def\nghi\n\nj");
  EXPECT_EQ((std::vector<std::string>{"abcdef", "ghi", "", "j"}), AllLines(c));
}

TEST(zLineBuffer, CarriageReturnEmptiesLine) {
  zLineBuffer b;
  b.Put("abc\rxy");
  EXPECT_EQ((std::vector<std::string>{"xy"}), AllLines(b));
  b.Put("\r");
  EXPECT_EQ((std::vector<std::string>{""}), AllLines(b));
  b.Put(nullptr);
  b.Put("");
  EXPECT_EQ((std::vector<std::string>{""}), AllLines(b));
}

TEST(zLineBuffer, RingKeepsLast255Lines) {
  zLineBuffer b;
  for (int i = 0; i < 300; i++) b.Put(("line " + std::to_string(i) + "\n").c_str());
  std::vector<std::string> lines = AllLines(b);
  ASSERT_EQ(size_t(Z_NUM_LINES), lines.size());
  EXPECT_EQ("line 45", lines.front());
  EXPECT_EQ("line 299", lines[254]);
  EXPECT_EQ("", lines.back());  // the current line
  EXPECT_EQ(b.GetNextLine(b.GetTailLine()), b.GetHeadLine());
  EXPECT_EQ(0, b.GetNextLine(Z_NUM_LINES - 1));

  // GetLines: newest first, never an empty line, at most the count asked for
  const char* out[Z_NUM_LINES + 10];
  int n = b.GetLines(out, Z_NUM_LINES + 10);
  ASSERT_EQ(255, n);
  EXPECT_STREQ("line 299", out[0]);
  EXPECT_STREQ("line 45", out[254]);
  EXPECT_EQ(3, b.GetLines(out, 3));
  EXPECT_STREQ("line 297", out[2]);
}

TEST(zLineBuffer, GetLinesSkipsEmptyLines) {
  zLineBuffer b;
  b.Put("one\n\n\ntwo\n\r\nthree");
  const char* out[16];
  int n = b.GetLines(out, 16);
  ASSERT_EQ(3, n);
  EXPECT_STREQ("three", out[0]);
  EXPECT_STREQ("two", out[1]);
  EXPECT_STREQ("one", out[2]);
  EXPECT_DEATH(b.GetLine(Z_NUM_LINES), kAssertBanner);
  EXPECT_DEATH(b.GetLine(-1), kAssertBanner);
}
