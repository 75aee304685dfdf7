// Drawing: the console's log lines and prompt line, and the watcher's
// /sys/var variables, as the texts queued through the graphics server's
// positioned text interface (the device draws that queue).
#include <cmath>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "kernel/zenv.h"
#include "mathlib/float4.h"

namespace contest {
namespace {

class ConsoleRenderTest : public ConsoleTest {
 public:
  // Replaces the log lines by "line 0" ... "line n-1" (oldest first).
  void FillLog(int n) {
    for (int i = 0; i < n; i++) log.lines.Put(("line " + std::to_string(i) + "\n").c_str());
  }
  void Render() {
    gfx->texts.clear();
    con->Render();
  }
};

TEST_F(ConsoleRenderTest, NothingIsDrawnWhileClosedAndNotWatching) {
  FillLog(3);
  Render();
  EXPECT_TRUE(gfx->texts.empty());
}

TEST_F(ConsoleRenderTest, ConsoleDrawsTheNewestLogLinesAndThePromptLine) {
  // More lines than rows: whatever the set-up printed is scrolled out of view.
  FillLog(100);
  con->Open();
  Type("abc");
  Press(Z_KEY_LEFT);
  Render();

  // 480 / 16 - 4 = 26 rows: lines 26 steps back to the newest, then the prompt line.
  const int rows = 480 / 16 - 4;
  ASSERT_EQ(static_cast<size_t>(rows + 2), gfx->texts.size());
  const float dy = 2.0f / (rows + 4);
  for (size_t i = 0; i < gfx->texts.size(); i++) {
    const QueuedText& t = gfx->texts[i];
    EXPECT_FLOAT_EQ(-1.0f, t.x);
    EXPECT_NEAR(-1.0f + dy * static_cast<float>(i), t.y, 1e-5f) << i;
    EXPECT_FLOAT_EQ(1.0f, t.color.x);
    EXPECT_FLOAT_EQ(0.69f, t.color.y);
    EXPECT_FLOAT_EQ(0.43f, t.color.z);
    EXPECT_FLOAT_EQ(1.0f, t.color.w);
  }
  EXPECT_EQ("line " + std::to_string(99 - rows) + "\n", gfx->texts.front().text);
  EXPECT_EQ("line 99\n", gfx->texts[static_cast<size_t>(rows)].text);
  EXPECT_EQ("/> ab|c", gfx->texts.back().text);
}

// Lines typed as the window types them (through the input server's window
// entry) show their output once: what puts prints, a result, and an error in
// one format only.
TEST_F(ConsoleRenderTest, EachOutputLineOfATypedCommandIsDrawnOnce) {
  con->Open();
  const char* lines[] = {"puts hello", "expr 6*7", "/sys.nosuchcmd", "nosuchword", "error {it broke}"};
  for (const char* line : lines) {
    is->PutText(line);
    is->PutKey("keyb0:return", true);
    is->PutKey("keyb0:return", false);
    is->Trigger(1.0);
    is->FlushEvents();
  }
  Render();
  std::vector<std::string> shown;
  for (const QueuedText& t : gfx->texts) shown.push_back(t.text);
  ASSERT_FALSE(shown.empty());
  shown.pop_back();  // the prompt line
  EXPECT_EQ((std::vector<std::string>{"/> puts hello\n", "hello\n", "/> expr 6*7\n", "42\n", "/> /sys.nosuchcmd\n",
                                      "*** Object '/sys' doesn't accept command 'nosuchcmd'\n", "/> nosuchword\n",
                                      "*** Tcl error 'unknown command 'nosuchword''\n", "/> error {it broke}\n",
                                      "*** Tcl error 'it broke'\n"}),
            shown);
}

TEST_F(ConsoleRenderTest, ScrollingBackStopsAtTheOldestLine) {
  FillLog(40);
  con->Open();
  Down(Z_KEY_CTRL);
  for (int i = 0; i < 100; i++) Press(Z_KEY_UP);
  Up(Z_KEY_CTRL);
  EXPECT_EQ(100, con->GetScrollOffset());
  Render();
  const int rows = 480 / 16 - 4;
  ASSERT_EQ(static_cast<size_t>(rows + 2), gfx->texts.size());
  EXPECT_EQ("line 0\n", gfx->texts.front().text);
  EXPECT_EQ("line " + std::to_string(rows) + "\n", gfx->texts[static_cast<size_t>(rows)].text);
  // The offset is clamped when drawing: one step forward moves the view at once.
  EXPECT_EQ(40 - 1 - rows, con->GetScrollOffset());
  CtrlPress(Z_KEY_DOWN);
  Render();
  EXPECT_EQ("line 1\n", gfx->texts.front().text);
}

TEST_F(ConsoleRenderTest, FewLogLinesAndTinyDisplays) {
  con->Open();
  // A log handler without line buffer: nothing is drawn.
  log.keepLines = false;
  Render();
  EXPECT_TRUE(gfx->texts.empty());

  // Fewer lines than rows: all of them, oldest first, then the prompt.
  log.keepLines = true;
  zLineBuffer& lb = log.lines;
  const char* all[Z_NUM_LINES];
  const int before = lb.GetLines(all, Z_NUM_LINES);
  Render();
  ASSERT_EQ(static_cast<size_t>(before + 1), gfx->texts.size());

  // A display lower than five font heights still shows the newest line and the prompt.
  FillLog(10);
  SetDisplayHeight(40);
  Render();
  ASSERT_EQ(2u, gfx->texts.size());
  EXPECT_EQ("line 9\n", gfx->texts[0].text);
  EXPECT_EQ("/> |", gfx->texts[1].text);
  for (const QueuedText& t : gfx->texts) EXPECT_TRUE(std::isfinite(t.y));
}

// With a font that measures, the rows are the log's lines whole wrapped to the display's width at their
// spaces: a line the line buffer cut at 79 characters in the middle of a word comes back whole, a word wider
// than the display is broken between characters, nothing but the spaces at a break is lost, and a prompt line
// wider than the display takes more rows.
TEST_F(ConsoleRenderTest, RowsWrapTheWholeLogLinesAtSpacesToTheDisplayWidth) {
  log.lines.Put("\n");  // ends what the set-up left in the newest line
  // 40 characters a display width; 39 fit beside the shadow's pixel.
  gfx->charWidth = 1.0f / 40.0f;
  const std::string extensions =
      "GL_ARB_texture_float GL_EXT_texture_sRGB GL_EXT_framebuffer_object GL_ARB_instanced_arrays "
      "GL_EXT_texture_compression_s3tc";
  const std::string word(50, 'w');
  const std::string shortLine = "exactly thirty-nine characters long ok";
  ASSERT_EQ(38u, shortLine.size());
  for (const std::string& l : {extensions, word, shortLine + "!"}) log.lines.Put((l + "\n").c_str());
  con->Open();
  Type("set a [expr {1 + 2 + 3 + 4 + 5 + 6 + 7 + 8}]");
  Render();
  std::vector<std::string> rows;
  for (const QueuedText& t : gfx->texts) rows.push_back(t.text);
  // The log rows end in a line feed; the prompt rows do not.
  std::vector<std::string> logRows, promptRows;
  for (const std::string& r : rows) {
    if (!r.empty() && r.back() == '\n') {
      logRows.push_back(r.substr(0, r.size() - 1));
    } else {
      promptRows.push_back(r);
    }
  }
  // The newest rows: the extensions (cut by the line buffer inside "GL_EXT_framebuffer_object"), the long word,
  // then the line of exactly 39 characters.
  ASSERT_GE(logRows.size(), 8u);
  EXPECT_EQ((std::vector<std::string>{"GL_ARB_texture_float", "GL_EXT_texture_sRGB", "GL_EXT_framebuffer_object",
                                      "GL_ARB_instanced_arrays", "GL_EXT_texture_compression_s3tc",
                                      std::string(39, 'w'), std::string(11, 'w'), shortLine + "!"}),
            std::vector<std::string>(logRows.end() - 8, logRows.end()));
  for (const std::string& r : rows) EXPECT_LE(r.size(), 40u) << r;
  EXPECT_EQ((std::vector<std::string>{"/> set a [expr {1 + 2 + 3 + 4 + 5 + 6 +", "7 + 8}]|"}), promptRows);
  // Scrolling back counts rows: the oldest row reached is the first row of the oldest line.
  Down(Z_KEY_CTRL);
  for (int i = 0; i < 600; i++) Press(Z_KEY_UP);
  Up(Z_KEY_CTRL);
  Render();
  ASSERT_FALSE(gfx->texts.empty());
  std::vector<std::string> whole;
  log.lines.GetWholeLines(whole, zConServer::MaxLogLines);
  ASSERT_FALSE(whole.empty());
  const std::string top = gfx->texts.front().text;
  EXPECT_EQ(0u, whole.back().find(top.substr(0, top.size() - 1))) << top;
}

TEST_F(ConsoleRenderTest, WatcherListsMatchingVariablesOfSysVar) {
  auto env = [this](const char* name) { return static_cast<zEnv*>(ks->New("zenv", (std::string("/sys/var/") + name).c_str())); };
  env("w_int")->SetI(-7);
  env("w_float")->SetF(1.5f);
  env("w_str")->SetS("hello %s");
  env("w_bool")->SetB(true);
  env("w_f4")->SetF4(float4{1.0f, 2.0f, 3.0f, 4.0f});
  env("w_void");
  env("other")->SetI(1);
  ks->New("zroot", "/sys/var/w_notenv");
  const std::string longValue(5000, 'v');
  env("w_long")->SetS(longValue.c_str());

  con->Watch("w_*");
  Render();
  const std::vector<std::string> expected = {
      "w_int: -7\n",         "w_float: 1.500000\n", "w_str: hello %s\n", "w_bool: true\n",
      "w_f4: 1.000000 2.000000 3.000000 4.000000\n", "w_void: <unknown data type>\n",
      "w_long: " + longValue + "\n",
  };
  ASSERT_EQ(expected.size(), gfx->texts.size());
  const float dy = 2.0f / (480 / 16);
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_EQ(expected[i], gfx->texts[i].text);
    EXPECT_FLOAT_EQ(-1.0f, gfx->texts[i].x);
    EXPECT_NEAR(-1.0f + dy * static_cast<float>(i), gfx->texts[i].y, 1e-5f);
    EXPECT_FLOAT_EQ(0.43f, gfx->texts[i].color.x);
    EXPECT_FLOAT_EQ(0.69f, gfx->texts[i].color.y);
    EXPECT_FLOAT_EQ(1.0f, gfx->texts[i].color.z);
  }

  // Bracketed sets and a pattern matching nothing.
  con->Watch("w_[bf]*");
  Render();
  ASSERT_EQ(3u, gfx->texts.size());
  EXPECT_EQ("w_float: 1.500000\n", gfx->texts[0].text);
  EXPECT_EQ("w_bool: true\n", gfx->texts[1].text);
  con->Watch("nothing*");
  Render();
  EXPECT_TRUE(gfx->texts.empty());

  // The open console hides the watcher; unwatch ends it.
  con->Watch("w_*");
  con->Open();
  Render();
  EXPECT_EQ(std::string::npos, gfx->texts.front().text.find("w_int"));
  con->Close();
  con->Unwatch();
  Render();
  EXPECT_TRUE(gfx->texts.empty());
}

}  // namespace
}  // namespace contest
