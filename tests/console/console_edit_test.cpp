// Line editing of the open console: typing in insert and overwrite mode up
// to the 511-character limit, cursor and word moves, deleting, and walking
// the history of executed lines.
#include <functional>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace contest {
namespace {

// Each test starts on a freshly made console that is already open, so the keys fed by Type and
// Press go to its edit line.
class ConsoleEditTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    con->Open();
  }
};

// Each case runs its steps on a rebuilt fixture, then checks the edit line and the cursor. For
// example, "helo" leaves the cursor at 4, Left moves it to 3, and "l" goes in at 3, giving "hello"
// with the cursor at 4.
TEST_F(ConsoleEditTest, EditingKeysTable) {
  struct Case {
    const char* name;
    std::function<void(ConsoleEditTest&)> steps;
    const char* line;
    int cursor;
  };
  const std::vector<Case> cases = {
      {"typing inserts at the cursor", [](ConsoleEditTest& t) { t.Type("helo"); t.Press(Z_KEY_LEFT); t.Type("l"); },
       "hello", 4},
      {"home then typing inserts in front", [](ConsoleEditTest& t) { t.Type("bc"); t.Press(Z_KEY_HOME); t.Type("a"); },
       "abc", 1},
      {"overwrite replaces under the cursor",
       [](ConsoleEditTest& t) { t.Type("abc"); t.Press(Z_KEY_HOME); t.Press(Z_KEY_INSERT); t.Type("X"); }, "Xbc", 1},
      {"overwrite on the terminator appends",
       [](ConsoleEditTest& t) { t.Type("abc"); t.Press(Z_KEY_INSERT); t.Type("de"); }, "abcde", 5},
      {"insert toggles back", [](ConsoleEditTest& t) {
         // The first Insert turns overwrite on and the second turns it off again. The cursor moves
         // from 2 to 1, so "b" is inserted between "a" and "c" rather than replacing "c".
         t.Type("ac"); t.Press(Z_KEY_INSERT); t.Press(Z_KEY_INSERT); t.Press(Z_KEY_LEFT); t.Type("b"); },
       "abc", 2},
      {"backspace deletes left of the cursor",
       [](ConsoleEditTest& t) { t.Type("abcd"); t.Press(Z_KEY_LEFT); t.Press(Z_KEY_BS); }, "abd", 2},
      {"backspace at 0 does nothing", [](ConsoleEditTest& t) { t.Type("ab"); t.Press(Z_KEY_HOME); t.Press(Z_KEY_BS); },
       "ab", 0},
      {"delete removes under the cursor",
       [](ConsoleEditTest& t) { t.Type("abcd"); t.Press(Z_KEY_HOME); t.Press(Z_KEY_DELETE); }, "bcd", 0},
      {"delete at the end does nothing", [](ConsoleEditTest& t) { t.Type("ab"); t.Press(Z_KEY_DELETE); }, "ab", 2},
      {"left stops at 0", [](ConsoleEditTest& t) { t.Type("ab"); for (int i = 0; i < 5; i++) t.Press(Z_KEY_LEFT); },
       "ab", 0},
      {"right stops at the end", [](ConsoleEditTest& t) {
         // Home puts the cursor at 0. Five Right presses on a two-character line stop at 2, the
         // terminator.
         t.Type("ab"); t.Press(Z_KEY_HOME); for (int i = 0; i < 5; i++) t.Press(Z_KEY_RIGHT); }, "ab", 2},
      {"end goes to the end", [](ConsoleEditTest& t) { t.Type("abc"); t.Press(Z_KEY_HOME); t.Press(Z_KEY_END); },
       "abc", 3},
      {"ctrl+left from the end: start of the last word",
       [](ConsoleEditTest& t) { t.Type("foo bar  baz"); t.CtrlPress(Z_KEY_LEFT); }, "foo bar  baz", 9},
      {"ctrl+left twice: previous word over several spaces",
       [](ConsoleEditTest& t) { t.Type("foo bar  baz"); t.CtrlPress(Z_KEY_LEFT); t.CtrlPress(Z_KEY_LEFT); },
       "foo bar  baz", 4},
      {"ctrl+left inside a word: its first character", [](ConsoleEditTest& t) {
         // Left moves the cursor from 7 to 6, inside "bar". Ctrl+Left then lands on 4, the first
         // character of that word, rather than on the previous word.
         t.Type("foo bar"); t.Press(Z_KEY_LEFT); t.CtrlPress(Z_KEY_LEFT); }, "foo bar", 4},
      {"ctrl+left stops at 0", [](ConsoleEditTest& t) {
         // From 5, the first Ctrl+Left reaches 2, the start of "foo". The leading spaces hold no
         // word, so the next presses go to 0 and stay there.
         t.Type("  foo"); for (int i = 0; i < 4; i++) t.CtrlPress(Z_KEY_LEFT); }, "  foo", 0},
      {"ctrl+right: start of the next word", [](ConsoleEditTest& t) {
         // From 0, Ctrl+Right skips "foo" and one space, stopping on the "b" of "bar" at 4.
         t.Type("foo bar  baz"); t.Press(Z_KEY_HOME); t.CtrlPress(Z_KEY_RIGHT); }, "foo bar  baz", 4},
      {"ctrl+right twice: over several spaces", [](ConsoleEditTest& t) {
         // The second Ctrl+Right skips "bar" and both spaces, reaching 9, the "b" of "baz".
         t.Type("foo bar  baz"); t.Press(Z_KEY_HOME); t.CtrlPress(Z_KEY_RIGHT); t.CtrlPress(Z_KEY_RIGHT); },
       "foo bar  baz", 9},
      {"ctrl+right stops at the end", [](ConsoleEditTest& t) {
         // From 0, "foo" then "bar" are passed, so the cursor sits at 7, the end. The third and
         // fourth presses leave it there.
         t.Type("foo bar"); t.Press(Z_KEY_HOME); for (int i = 0; i < 4; i++) t.CtrlPress(Z_KEY_RIGHT); },
       "foo bar", 7},
      {"ctrl released: left moves one again", [](ConsoleEditTest& t) {
         // CtrlPress releases Ctrl, so the following plain Left moves one character, from 4 to 3.
         t.Type("foo bar"); t.CtrlPress(Z_KEY_LEFT); t.Press(Z_KEY_LEFT); }, "foo bar", 3},
      {"control characters are not typed", [](ConsoleEditTest& t) { t.Type("a"); t.Char(8); t.Char(13); t.Char(27); },
       "a", 1},
  };
  // TearDown then SetUp rebuild the kernel and the console for every case. No text, cursor,
  // overwrite mode or held Ctrl carries into the next case.
  for (const Case& c : cases) {
    this->TearDown();
    this->SetUp();
    c.steps(*this);
    // The case's name marks which row of the table failed.
    EXPECT_STREQ(c.line, con->GetEditLine()) << c.name;
    EXPECT_EQ(c.cursor, con->GetCursorPos()) << c.name;
  }
}

// 511 characters fill the edit line to its limit.
TEST_F(ConsoleEditTest, LineLimitIn511Characters) {
  const std::string full(511, 'a');
  // The 512th character has no room: the line keeps 511 characters, cursor at 511.
  Type(full.c_str());
  // The character is still reported as consumed, even though it is dropped.
  EXPECT_TRUE(Char('b'));
  EXPECT_EQ(full, con->GetEditLine());
  EXPECT_EQ(511, con->GetCursorPos());

  // Inserting in front of a full line pushes the last character out.
  Press(Z_KEY_HOME);
  // "X" goes in at 0 and the last "a" falls off the end, leaving 1 + 510 = 511 characters.
  Type("X");
  EXPECT_EQ("X" + std::string(510, 'a'), con->GetEditLine());
  EXPECT_EQ(1, con->GetCursorPos());

  // Overwriting inside a full line keeps its length.
  Press(Z_KEY_INSERT);
  // In overwrite mode from 1, "Y" and "Z" replace the "a"s at 1 and 2, giving "XYZ" plus 508 "a"s.
  Type("YZ");
  EXPECT_EQ("XYZ" + std::string(508, 'a'), con->GetEditLine());
  EXPECT_EQ(3, con->GetCursorPos());

  // Overwrite at the end of a full line: nothing changes, the cursor stays at 511.
  Press(Z_KEY_END);
  EXPECT_EQ(511, con->GetCursorPos());
  // The cursor is on the terminator of a full line, so "Q" has no room even in overwrite mode.
  Type("Q");
  EXPECT_EQ(511u, std::string(con->GetEditLine()).size());
  EXPECT_EQ('a', con->GetEditLine()[510]);
  EXPECT_EQ(511, con->GetCursorPos());

  // Overwrite reaching the limit from a shorter line.
  Press(Z_KEY_BS);
  // Backspace shortens the line to 510 with the cursor at 510. "R" overwrites the terminator,
  // appending up to 511. "S" then has no room.
  Type("RS");
  EXPECT_EQ(511u, std::string(con->GetEditLine()).size());
  EXPECT_EQ('R', con->GetEditLine()[510]);
  EXPECT_EQ(511, con->GetCursorPos());
}

// Index 0 is the position after the newest line, where the edit line is blank.
TEST_F(ConsoleEditTest, HistoryWalksBetweenNewestAndOldest) {
  // Back on an empty history leaves the edit line empty.
  Press(Z_KEY_UP);
  EXPECT_STREQ("", con->GetEditLine());
  EXPECT_EQ(0, con->GetHistoryIndex());

  Enter("set h1 1");
  Enter("set h2 2");
  // The empty line is not kept, so the history holds three lines.
  Enter("");  // empty lines are not kept
  Enter("set h3 3");

  // Up stops at the oldest line. Down past the newest gives an empty line. The cursor always ends
  // up at the end of the line shown.
  const std::vector<std::pair<int, const char*>> walk = {
      {Z_KEY_UP, "set h3 3"},  {Z_KEY_UP, "set h2 2"},   {Z_KEY_UP, "set h1 1"},
      {Z_KEY_UP, "set h1 1"},  {Z_KEY_UP, "set h1 1"},   {Z_KEY_DOWN, "set h2 2"},
      {Z_KEY_DOWN, "set h3 3"}, {Z_KEY_DOWN, ""},        {Z_KEY_DOWN, ""},
      {Z_KEY_UP, "set h3 3"},
  };
  int step = 0;
  for (const auto& w : walk) {
    Press(w.first);
    EXPECT_STREQ(w.second, con->GetEditLine()) << "step " << step;
    EXPECT_EQ(static_cast<int>(std::string(w.second).size()), con->GetCursorPos()) << "step " << step;
    step++;
  }
  // Executing a recalled line starts the walk from the newest line again.
  Press(Z_KEY_RETURN);
  // Executing the recalled line resets the walk to index 0.
  EXPECT_EQ(0, con->GetHistoryIndex());
  Press(Z_KEY_UP);
  EXPECT_STREQ("set h3 3", con->GetEditLine());
}

// "set long " has 9 characters, so with 90 "x" the line has 99, which is over the 79 the history
// keeps.
TEST_F(ConsoleEditTest, LinesTooLongForTheHistoryRunButAreNotKept) {
  Enter("set short 1");
  const std::string longLine = "set long " + std::string(90, 'x');
  Enter(longLine.c_str());
  EXPECT_EQ(1, log.Count("zConServer: line of 99 characters is too long for the history (at most 79), not kept\n"));
  zString result;
  // The variable holds the long value, which shows the line ran even though it was not kept.
  ASSERT_TRUE(tcl->Run("set long", result));
  EXPECT_EQ(std::string(90, 'x'), result.Get());
  // The history holds the short line only, not pieces of the long one.
  Press(Z_KEY_UP);
  EXPECT_STREQ("set short 1", con->GetEditLine());
  // The short line is the oldest entry, so a second Up stays on it.
  Press(Z_KEY_UP);
  EXPECT_STREQ("set short 1", con->GetEditLine());
}

}  // namespace
}  // namespace contest
