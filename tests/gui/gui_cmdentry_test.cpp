// The command entry: execution in its own current object, the log and the
// input line it shows, the history, tab completion and word jumps; and
// zTabComplete on its own.
#include <string>
#include <vector>

#include "gfx2/zfont2.h"
#include "gui/zguicmdentry.h"
#include "gui_fixture.h"
#include "input/zinputkeys.h"
#include "kernel/zloghandler.h"
#include "util/zlinebuffer.h"
#include "util/ztabcomplete.h"

namespace guitest {
namespace {

class GuiCmdEntryTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The entry shows the log kept by the kernel's default handler.
    savedLog = ks->GetLogHandler();
    ks->SetLogHandler(ks->GetDefaultLogHandler());
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    gfx->SetFont(static_cast<zFont2*>(rs->FindResource("GuiSmall", zResource::Font)));
    lineHeight = gfx->GetTextExtent("X").y;
    entry = static_cast<zGuiCmdEntry*>(NewChild(root, "zguicmdentry", "CmdEntry"));
    entry->Hide();
    entry->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.8f, 5.5f * lineHeight)));
    ks->PushCwd(ks->Lookup("/"));
    entry->Show();
    ks->PopCwd();
  }
  void TearDown() override {
    if (savedLog) ks->SetLogHandler(savedLog);
    GuiTest::TearDown();
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) entry->OnChar(static_cast<unsigned char>(*p));
  }
  void Enter(const char* text) {
    Type(text);
    entry->OnKeyDown(Z_KEY_RETURN);
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (int i = 0; i < entry->GetNumLines(); i++) out.push_back(entry->GetLine(i));
    return out;
  }
  bool LogHas(const std::string& line) {
    zLineBuffer* lb = ks->GetLogHandler()->GetLineBuffer();
    if (!lb) return false;
    const char* lines[64];
    const int n = lb->GetLines(lines, 64);
    for (int i = 0; i < n; i++) {
      if (line == lines[i]) return true;
    }
    return false;
  }

  zGuiWindow* root = nullptr;
  zGuiCmdEntry* entry = nullptr;
  float lineHeight = 0.0f;
  zLogHandler* savedLog = nullptr;
};

TEST_F(GuiCmdEntryTest, ACommandThatSelectsAnotherObjectMovesTheEntryThere) {
  EXPECT_EQ(ks->Lookup("/"), entry->GetCurrentObject());
  zRoot* cwdBefore = ks->GetCwd();
  Enter("sel /sys/servers");
  ASSERT_NE(nullptr, ks->GetLogHandler()->GetLineBuffer());
  EXPECT_TRUE(LogHas("/> sel /sys/servers"));
  EXPECT_TRUE(LogHas("/sys/servers"));  // the result
  EXPECT_EQ(ks->Lookup("/sys/servers"), entry->GetCurrentObject());
  EXPECT_EQ(cwdBefore, ks->GetCwd());  // the kernel's own current object is given back
  EXPECT_STREQ("", entry->GetInputLine().GetContent());
  // The next command runs there and the prompt is computed there.
  Enter("psel");
  EXPECT_TRUE(LogHas("/sys/servers> psel"));
  entry->OnObtainFocus();
  Type("ab");
  entry->OnKeyDown(Z_KEY_LEFT);
  Idle();
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ("/sys/servers> a|b", Shown().back());
}

// Lines typed through the input server's window entry, with the entry
// clicked into focus, show their output once in the entry's log.
TEST_F(GuiCmdEntryTest, EachOutputLineOfATypedCommandIsShownOnce) {
  entry->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.8f, 14.5f * lineHeight)));
  Click(0.4f, 2.0f * lineHeight);
  for (int i = 0; i < 14; i++) z_printf("\n");
  for (const char* line : {"puts hello", "/sys.nosuchcmd", "error {it broke}"}) {
    input->PutText(line);
    input->PutKey("keyb0:return", true);
    input->PutKey("keyb0:return", false);
    gui->Trigger();
    input->FlushEvents();
  }
  Idle();
  std::vector<std::string> shown = Shown();
  ASSERT_FALSE(shown.empty());
  if (shown.back() == "/> |") shown.pop_back();  // the input line, while the entry has the focus
  while (!shown.empty() && shown.front().rfind("/> ", 0) != 0) shown.erase(shown.begin());
  EXPECT_EQ((std::vector<std::string>{"/> puts hello", "hello", "/> /sys.nosuchcmd",
                                      "*** Object '/sys' doesn't accept command 'nosuchcmd'", "/> error {it broke}",
                                      "*** Tcl error 'it broke'"}),
            shown);
}

TEST_F(GuiCmdEntryTest, HistoryWalksAndAnEmptyLineAddsNothing) {
  Enter("set a 1");
  Enter("set b 2");
  Enter("set c 3");
  ASSERT_EQ(3u, entry->GetHistory().size());
  EXPECT_EQ(3, entry->GetHistoryCursor());
  Enter("");
  EXPECT_EQ(3u, entry->GetHistory().size());
  EXPECT_EQ(3, entry->GetHistoryCursor());
  const char* expected[] = {"set c 3", "set b 2", "set c 3", "set c 3"};
  const int keys[] = {Z_KEY_UP, Z_KEY_UP, Z_KEY_DOWN, Z_KEY_DOWN};
  for (int i = 0; i < 4; i++) {
    EXPECT_TRUE(entry->OnKeyDown(keys[i]));
    EXPECT_STREQ(expected[i], entry->GetInputLine().GetContent()) << i;
    EXPECT_EQ(int(std::string(expected[i]).size()), entry->GetInputLine().GetCursorPos());
  }
}

TEST_F(GuiCmdEntryTest, TabCyclesThroughTheChildrenAndCompletesPaths) {
  zRoot* place = ks->New("zroot", "/tabtest");
  ks->New("zroot", "/tabtest/alpha");
  ks->New("zroot", "/tabtest/beta");
  ks->New("zroot", "/tabtest/alps");
  Enter("sel /tabtest");
  EXPECT_EQ(place, entry->GetCurrentObject());
  Type("al");
  const char* cycle[] = {"alpha", "alps", "alpha"};
  for (const char* c : cycle) {
    EXPECT_FALSE(entry->OnKeyDown(Z_KEY_TAB));
    EXPECT_STREQ(c, entry->GetInputLine().GetContent());
  }
  // A path: completed from the children of /sys.
  entry->GetInputLine().SetContent("");
  Type("/sys/ser");
  entry->OnKeyDown(Z_KEY_TAB);
  EXPECT_STREQ("/sys/servers", entry->GetInputLine().GetContent());
  // A path that names nothing gives no candidates: the prefix stays.
  entry->GetInputLine().SetContent("");
  Type("/nothing/here/x");
  entry->OnKeyDown(Z_KEY_TAB);
  EXPECT_STREQ("/nothing/here/x", entry->GetInputLine().GetContent());
}

TEST_F(GuiCmdEntryTest, AViewOfFiveLinesShowsTheFourNewestLogLinesAndTheInputLine) {
  for (int i = 0; i < 6; i++) z_printf("log line %d\n", i);
  entry->OnObtainFocus();
  Type("x");
  Idle();
  const std::vector<std::string> lines = Shown();
  EXPECT_EQ(std::vector<std::string>({"log line 2", "log line 3", "log line 4", "log line 5", "/> x|"}), lines);
  // Without the focus only the log is shown.
  entry->OnLoseFocus();
  Idle();
  EXPECT_EQ(4, entry->GetNumLines());
}

TEST_F(GuiCmdEntryTest, ALogLineWiderThanTheEntryWrapsAtItsSpacesAndTheNewestPiecesFillTheView) {
  // An entry of 200 pixels and five lines; one log line wider than that, and a word wider than it alone.
  entry->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(200.0f / 640.0f, 5.5f * lineHeight)));
  const std::string wide = "zParticleShapeNode 'fountain': no 'wind' vector in the render context";
  z_printf("first line\n");
  z_printf("%s\n", wide.c_str());
  const std::string path = "/a/very/long/folder/name/without/any/space/in/it/at/all";
  z_printf("%s\n", path.c_str());
  entry->OnObtainFocus();
  Idle();
  const std::vector<std::string> lines = Shown();
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("/> |", lines.back());
  // Every shown line fits; the pieces of each log line put together give it back.
  const float room = entry->GetRect().Width() - 2.0f * entry->GetBorder();
  for (const std::string& l : lines) EXPECT_LE(gfx->GetTextExtent(l.c_str()).x, room) << l;
  // The newest line, the path, is broken between its characters into the last log lines; above them the end
  // of the wide line, broken at its spaces; the oldest line gave way.
  std::string joined;
  for (size_t i = 0; i + 1 < lines.size(); i++) joined += lines[i] + "|";
  size_t pathStart = lines.size();
  for (size_t j = 0; j + 1 < lines.size(); j++) {
    std::string tail;
    for (size_t i = j; i + 1 < lines.size(); i++) tail += lines[i];
    if (tail == path) {
      pathStart = j;
      break;
    }
  }
  ASSERT_LT(pathStart, lines.size() - 2) << joined;
  ASSERT_GT(pathStart, 0u) << joined;
  std::string words;
  for (size_t i = 0; i < pathStart; i++) words += (i ? " " : "") + lines[i];
  EXPECT_EQ(std::string::npos, joined.find("first line")) << joined;
  EXPECT_EQ(wide.substr(wide.size() - words.size()), words) << joined;
}

// The log keeps lines of at most 79 characters and cuts a longer one wherever that falls, here inside a word;
// the entry shows the line whole again, broken only at its spaces, at whatever width it has.
TEST_F(GuiCmdEntryTest, ALogLineLongerThanTheLogsLinesKeepsItsWordsWhole) {
  std::string wide = "EXTENSIONS:";
  for (int i = 0; wide.size() < 170; i++) wide += " GL_EXT_extension_number_" + std::to_string(i);
  ASSERT_NE(' ', wide[78]);
  ASSERT_NE(' ', wide[79]) << "the line buffer's cut falls inside a word";
  std::vector<std::string> words;
  for (size_t at = 0; at < wide.size();) {
    const size_t space = wide.find(' ', at);
    words.push_back(wide.substr(at, space == std::string::npos ? std::string::npos : space - at));
    at = space == std::string::npos ? wide.size() : space + 1;
  }
  for (float width : {0.3f, 0.6f, 0.95f}) {
    SCOPED_TRACE(width);
    entry->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(width, 12.5f * lineHeight)));
    z_printf("%s\n", wide.c_str());
    Idle();
    std::vector<std::string> lines = Shown();
    ASSERT_FALSE(lines.empty());
    // The newest log lines, from the one that starts the wide line.
    size_t start = lines.size();
    for (size_t i = 0; i < lines.size(); i++) {
      if (lines[i].rfind("EXTENSIONS:", 0) == 0) start = i;
    }
    ASSERT_LT(start, lines.size());
    std::string joined;
    std::vector<std::string> shownWords;
    for (size_t i = start; i < lines.size(); i++) {
      joined += (i > start ? " " : "") + lines[i];
      for (size_t at = 0; at < lines[i].size();) {
        const size_t space = lines[i].find(' ', at);
        shownWords.push_back(lines[i].substr(at, space == std::string::npos ? std::string::npos : space - at));
        at = space == std::string::npos ? lines[i].size() : space + 1;
      }
    }
    EXPECT_EQ(wide, joined);
    EXPECT_EQ(words, shownWords) << "no word broken";
    EXPECT_GT(lines.size() - start, 1u) << "wrapped";
  }
}

TEST_F(GuiCmdEntryTest, AFailingCommandLeavesFailOnErrorAsItWas) {
  tcl->SetFailOnError(true);
  Enter("no_such_command_here");
  EXPECT_TRUE(tcl->GetFailOnError());
  tcl->SetFailOnError(false);
  Enter("no_such_command_here");
  EXPECT_FALSE(tcl->GetFailOnError());
  EXPECT_EQ(2u, entry->GetHistory().size());
}

TEST_F(GuiCmdEntryTest, EditingKeysAndWordJumps) {
  Type("one  two three");
  const struct {
    int key;
    bool ctrl;
    int cursor;
  } steps[] = {
      {Z_KEY_LEFT, true, 9},  {Z_KEY_LEFT, true, 5},   {Z_KEY_LEFT, true, 0},  {Z_KEY_LEFT, true, 0},
      {Z_KEY_RIGHT, true, 5}, {Z_KEY_RIGHT, true, 9},  {Z_KEY_RIGHT, true, 14}, {Z_KEY_HOME, false, 0},
      {Z_KEY_RIGHT, false, 1}, {Z_KEY_END, false, 14}, {Z_KEY_LEFT, false, 13},
  };
  for (const auto& s : steps) {
    if (s.ctrl) entry->OnKeyDown(Z_KEY_CTRL);
    EXPECT_TRUE(entry->OnKeyDown(s.key));
    if (s.ctrl) entry->OnKeyUp(Z_KEY_CTRL);
    EXPECT_EQ(s.cursor, entry->GetInputLine().GetCursorPos()) << s.key;
  }
  EXPECT_TRUE(entry->OnKeyDown(Z_KEY_BS));
  EXPECT_STREQ("one  two thre", entry->GetInputLine().GetContent());
  EXPECT_TRUE(entry->OnKeyDown(Z_KEY_DELETE));
  EXPECT_STREQ("one  two thr", entry->GetInputLine().GetContent());
  EXPECT_FALSE(entry->OnKeyDown(Z_KEY_F1));
  // Control characters are not typed.
  Type("\t");
  EXPECT_STREQ("one  two thr", entry->GetInputLine().GetContent());
}

TEST(TabComplete, MatchesWrapAroundAndNoMatchGivesThePrefix) {
  zTabComplete tc;
  tc.SetPrefix("al");
  for (const char* c : {"alpha", "beta", "alps", "a"}) tc.AddCandidate(zString(c));
  EXPECT_STREQ("alpha", tc.GetNextMatch());
  EXPECT_STREQ("alps", tc.GetNextMatch());
  EXPECT_STREQ("alpha", tc.GetNextMatch());
  tc.SetPrefix("Al");  // case-sensitive
  EXPECT_STREQ("Al", tc.GetNextMatch());
  tc.SetPrefix("");
  EXPECT_STREQ("alpha", tc.GetNextMatch());
  EXPECT_STREQ("beta", tc.GetNextMatch());
  tc.ClearCandidates();
  EXPECT_STREQ("", tc.GetNextMatch());
}

}  // namespace
}  // namespace guitest
