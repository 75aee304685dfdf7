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

// A text cut into lines of 79 characters comes back whole, newest first; texts ended by newlines stay apart.
TEST(zLineBuffer, WholeLinesJoinWhatWasCut) {
  std::string words;
  for (int i = 0; words.size() < 170; i++) words += "word" + std::to_string(i) + " ";
  const std::string x79(79, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> puts;
    std::vector<std::string> whole;  // newest first
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"200 characters", {std::string(200, 'y')}, {std::string(200, 'y')}},
      {"words over three lines, then a short line", {words + "\n", "next\n"}, {"next", words}},
      {"exactly 79 characters and a newline", {x79 + "\n", "abc"}, {"abc", x79}},
      {"79 characters without a newline, then more", {x79, "z\n"}, {x79 + "z"}},
      // The carriage return empties only the line it is in.
      {"a carriage return in the continued part", {x79 + "ab\rcd\n"}, {x79 + "cd"}},
      {"empty lines are skipped", {"one\n\n\n", std::string(100, 'q') + "\n\n"}, {std::string(100, 'q'), "one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zLineBuffer b;
    for (const std::string& p : c.puts) b.Put(p.c_str());
    std::vector<std::string> whole;
    EXPECT_EQ(int(c.whole.size()), b.GetWholeLines(whole, 100));
    EXPECT_EQ(c.whole, whole);
  }

  // A count below the number of texts keeps the newest.
  zLineBuffer b;
  for (int i = 0; i < 5; i++) b.Put((std::to_string(i) + std::string(150, '-') + "\n").c_str());
  std::vector<std::string> whole;
  ASSERT_EQ(2, b.GetWholeLines(whole, 2));
  EXPECT_EQ("4" + std::string(150, '-'), whole[0]);
  EXPECT_EQ("3" + std::string(150, '-'), whole[1]);

  // After the ring dropped the start of the oldest text, the newer ones are still whole.
  zLineBuffer ring;
  for (int i = 0; i < 200; i++) ring.Put((std::to_string(i) + ":" + std::string(120, 'r') + "\n").c_str());
  ASSERT_GT(ring.GetWholeLines(whole, 1000), 100);
  EXPECT_EQ("199:" + std::string(120, 'r'), whole[0]);
  EXPECT_EQ("100:" + std::string(120, 'r'), whole[99]);
  EXPECT_TRUE(ring.IsCut(ring.GetPrevLine(ring.GetPrevLine(ring.GetTailLine()))));
  EXPECT_FALSE(ring.IsCut(ring.GetPrevLine(ring.GetTailLine())));
}
