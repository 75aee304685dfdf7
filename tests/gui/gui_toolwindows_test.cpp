// The watcher, text, console and colour adjustment windows: the watcher's
// lines by type, pattern and length; the text window's file, missing file
// and missing name; a command typed into the console; the colour
// adjustment window's size, its picker's changes and a colour slider
// group's swatch opening it.
#include <string>
#include <vector>

#include "common/testenv.h"
#include "gui/zguicolor.h"
#include "gui/zguitoolwindows.h"
#include "gui_toolwindow_fixture.h"
#include "input/zinputkeys.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"

namespace guitest {
namespace {

// Copies the view's lines in order; a view with no lines gives an empty vector.
std::vector<std::string> Lines(zGuiTextView* v) {
  std::vector<std::string> out;
  for (int i = 0; i < v->GetNumLines(); i++) out.push_back(v->GetLine(i));
  return out;
}

class GuiWatcherTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // Only the test's own variables under /sys/var.
    zRoot* vars = ks->Lookup("/sys/var");
    ASSERT_NE(nullptr, vars);
    while (zRoot* c = vars->GetHead()) c->Release();
  }
  // Creates a zenv object under /sys/var; leaving its value unset is what makes the watcher print
  // the unknown data type line.
  zEnv* Var(const char* name) { return static_cast<zEnv*>(ks->New("zenv", (std::string("/sys/var/") + name).c_str())); }
  zGuiWatcherWindow* NewWatcher() {
    auto* w = dynamic_cast<zGuiWatcherWindow*>(gui->NewWindow("zguiwatcherwindow", true));
    // EXPECT rather than ASSERT because this helper returns a value; callers assert on the result.
    EXPECT_NE(nullptr, w);
    return w;
  }
};

TEST_F(GuiWatcherTest, EveryVariableByTypeUnderTheStarPattern) {
  Var("count")->SetI(42);
  Var("ratio")->SetF(0.5f);
  Var("name")->SetS("hero");
  Var("flag")->SetB(true);
  Var("off")->SetB(false);
  Var("tint")->SetF4(float4{1.0f, 0.5f, 0.25f, 0.0f});
  Var("unset");
  zGuiWatcherWindow* w = NewWatcher();
  ASSERT_NE(nullptr, w);
  EXPECT_STREQ("Debug Watcher", w->GetTitle());
  EXPECT_STREQ("*", w->GetEntry()->GetText());
  EXPECT_STREQ("Pattern:", w->GetLabel()->GetText());
  Idle();
  // Lines follow creation order; scalar values come after a tab with no newline, while the float4
  // and the unset variable use a space and keep a trailing newline.
  const std::vector<std::string> want = {"count:\t42",
                                         "ratio:\t0.500000",
                                         "name:\thero",
                                         "flag:\ttrue",
                                         "off:\tfalse",
                                         "tint: 1.000000 0.500000 0.250000 0.000000\n",
                                         "unset: <unknown data type>\n"};
  EXPECT_EQ(want, Lines(w->GetTextView()));
}

TEST_F(GuiWatcherTest, PatternsNoMatchesAnEmptyFolderAndLongLines) {
  zGuiWatcherWindow* w = NewWatcher();
  ASSERT_NE(nullptr, w);
  // With /sys/var emptied by SetUp, the star pattern matches nothing.
  Idle();
  EXPECT_EQ(std::vector<std::string>{"no matches"}, Lines(w->GetTextView()));
  Var("alpha")->SetI(1);
  Var("beta")->SetI(2);
  Var("long")->SetS(std::string(600, 'x').c_str());
  // A question mark stands for exactly one character, so only beta matches; the bracket class
  // further down picks alpha and beta but not long.
  w->GetEntry()->SetText("?eta");
  Idle();
  EXPECT_EQ(std::vector<std::string>{"beta:\t2"}, Lines(w->GetTextView()));
  w->GetEntry()->SetText("[a-b]*");
  Idle();
  EXPECT_EQ((std::vector<std::string>{"alpha:\t1", "beta:\t2"}), Lines(w->GetTextView()));
  w->GetEntry()->SetText("gamma");
  Idle();
  EXPECT_EQ(std::vector<std::string>{"no matches"}, Lines(w->GetTextView()));
  w->GetEntry()->SetText("long");
  Idle();
  const std::vector<std::string> lines = Lines(w->GetTextView());
  ASSERT_EQ(1u, lines.size());
  // The 600-character value is cut: the 511 characters are the six of name, colon and tab plus 505
  // x's.
  EXPECT_EQ(511u, lines[0].size());
  EXPECT_EQ("long:\txxx", lines[0].substr(0, 9));
  // Without /sys/var at all.
  ks->Lookup("/sys/var")->Release();
  Idle();
  EXPECT_EQ(std::vector<std::string>{"no matches"}, Lines(w->GetTextView()));
  w->Hide();
  // Once hidden, the window no longer holds a text view.
  EXPECT_EQ(nullptr, w->GetTextView());
}

class GuiTextWindowTest : public ToolWindowTest {
 protected:
  zGuiTextWindow* NewTextWindow(const char* file) {
    // Created hidden so SetFileName comes before Show; with a null name the window shows the No
    // filename line instead.
    auto* w = dynamic_cast<zGuiTextWindow*>(gui->NewWindow("zguitextwindow", false));
    EXPECT_NE(nullptr, w);
    if (!w) return nullptr;
    if (file) w->SetFileName(file);
    w->Show();
    return w;
  }
};

TEST_F(GuiTextWindowTest, NoNameAMissingFileOrTheFilesLines) {
  zGuiTextWindow* none = NewTextWindow(nullptr);
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(std::vector<std::string>{"No filename!"}, Lines(none->GetTextView()));
  EXPECT_STREQ("NoTitle", none->GetTitle());
  const rectangle r = none->GetRect();
  // The default rect starts at x 0.15 and ends at y 0.85.
  EXPECT_NEAR(0.15f, r.corner0.x, 1e-6f);
  EXPECT_NEAR(0.85f, r.corner1.y, 1e-6f);

  const std::string dir = ztest::MakeTempDir("textwindow");
  const std::string missing = dir + "/nothing.txt";
  zGuiTextWindow* gone = NewTextWindow(missing.c_str());
  ASSERT_NE(nullptr, gone);
  EXPECT_EQ(std::vector<std::string>{"Could not open text file '" + missing + "'!"}, Lines(gone->GetTextView()));

  // The empty third line is kept as an empty string, while the final newline adds no line.
  ASSERT_TRUE(ztest::WriteFile(dir + "/notes.txt", "first line\nsecond line\n\nfourth\n"));
  zGuiTextWindow* notes = NewTextWindow((dir + "/notes.txt").c_str());
  ASSERT_NE(nullptr, notes);
  EXPECT_EQ((std::vector<std::string>{"first line", "second line", "", "fourth"}), Lines(notes->GetTextView()));

  // The close button closes it.
  Idle();
  // ClickCentre moves to the close button's centre before pressing and releasing there.
  ClickCentre(notes->GetCloseButton());
  EXPECT_TRUE(notes->IsClosing());
}

TEST_F(ToolWindowTest, ACommandTypedIntoTheConsoleWindowRunsOnReturn) {
  auto* w = dynamic_cast<zGuiConsoleWindow*>(gui->NewWindow("zguiconsolewindow", true));
  ASSERT_NE(nullptr, w);
  EXPECT_STREQ("Shell", w->GetTitle());
  zGuiCmdEntry* entry = w->GetCmdEntry();
  ASSERT_NE(nullptr, entry);
  EXPECT_STREQ("CmdEntry", entry->GetName());
  Idle();
  // Typing only fills the entry; the info exists check shows nothing runs until Return.
  for (const char* p = "set ::fromconsole 42"; *p; ++p) entry->OnChar(static_cast<unsigned char>(*p));
  EXPECT_EQ("0", Tcl("info exists ::fromconsole"));
  KeyDown(Z_KEY_RETURN);
  EXPECT_EQ("42", Tcl("set ::fromconsole"));
  w->Hide();
  // Hiding the console drops its command entry.
  EXPECT_EQ(nullptr, w->GetCmdEntry());
}

TEST_F(ToolWindowTest, TheConsoleWindowWorksInTheObjectThatWasCurrentWhenItOpened) {
  zRoot* sys = ks->Lookup("/sys");
  ASSERT_NE(nullptr, sys);
  // The entry keeps the object that was current while the window was built; pushing /sys first and
  // popping afterwards shows it stays in /sys, not in the window's layout.
  ks->PushCwd(sys);
  auto* w = dynamic_cast<zGuiConsoleWindow*>(gui->NewWindow("zguiconsolewindow", true));
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(sys, ks->GetCwd()) << "building the window restores the current object";
  ks->PopCwd();
  zGuiCmdEntry* entry = w->GetCmdEntry();
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(sys, entry->GetCurrentObject()) << "not the window's layout";
  Idle();
  ASSERT_GT(entry->GetNumLines(), 0);
  // The last line is the prompt: the object's path, a greater-than sign and the cursor bar.
  EXPECT_EQ("/sys> |", std::string(entry->GetLine(entry->GetNumLines() - 1)));
  // A relative name runs in that object.
  for (const char* p = "set ::consolename [servers.getname]"; *p; ++p) entry->OnChar(static_cast<unsigned char>(*p));
  // servers.getname resolves relative to /sys, so the stored name is servers.
  KeyDown(Z_KEY_RETURN);
  EXPECT_EQ("servers", Tcl("set ::consolename"));
}

class GuiColorAdjustWindowTest : public ToolWindowTest {
 protected:
  zGuiColorAdjustWindow* NewAdjustWindow() {
    auto* w = dynamic_cast<zGuiColorAdjustWindow*>(gui->NewWindow("zguicoloradjustwindow", true));
    EXPECT_NE(nullptr, w);
    return w;
  }
};

TEST_F(GuiColorAdjustWindowTest, OnA1024x768DisplayItIsAQuarterByFortyPercent) {
  // At 1024 x 768 the window is 0.25 x 0.40625 of the screen, 256 x 312 pixels; at 640 x 480
  // below, 0.4 x 0.65 is again 256 x 312, so its pixel size is kept.
  gui->SetDisplaySize(vector2(1024.0f, 768.0f));
  zGuiColorAdjustWindow* w = NewAdjustWindow();
  ASSERT_NE(nullptr, w);
  EXPECT_STREQ("Color Adjustment", w->GetTitle());
  EXPECT_FALSE(w->IsResizable());
  EXPECT_NEAR(0.25f, w->GetRect().Width(), 1e-6f);
  EXPECT_NEAR(0.40625f, w->GetRect().Height(), 1e-6f);
  ASSERT_NE(nullptr, w->GetColorAdjust());
  EXPECT_STREQ("ColorAdjust", w->GetColorAdjust()->GetName());
  // The window's colour reaches its ColorAdjust child: both read back green 0.5.
  w->SetColor(vector4(0.25f, 0.5f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(0.5f, w->GetColor().y);
  EXPECT_FLOAT_EQ(0.5f, w->GetColorAdjust()->GetColor().y);
  gui->SetDisplaySize(vector2(640.0f, 480.0f));
  // Hiding and showing again is what brings the rect to the 640 x 480 values checked next.
  w->Hide();
  w->Show();
  EXPECT_NEAR(0.4f, w->GetRect().Width(), 1e-6f);
  EXPECT_NEAR(0.65f, w->GetRect().Height(), 1e-6f);
}

TEST_F(GuiColorAdjustWindowTest, APickerClickReachesListenersAsTheWindowsSliderChanged) {
  zGuiColorAdjustWindow* w = NewAdjustWindow();
  ASSERT_NE(nullptr, w);
  Idle();
  zGuiColorPicker* picker = w->GetColorAdjust()->GetPicker();
  ASSERT_NE(nullptr, picker);
  const rectangle r = picker->GetScreenSpaceRect();
  // Near the red corner of the wheel.
  const vector2 p(r.corner0.x + 0.85f * r.Width(), r.corner0.y + 0.5f * r.Height());
  // A full press and release at that point; afterwards the window's colour must have more red than
  // blue.
  Move(p.x, p.y);
  Press(0, p.x, p.y);
  Release(0, p.x, p.y);
  // Every SliderChanged from the ColorAdjust child must be matched by one from the window itself,
  // so listeners see each change through the window.
  EXPECT_GE(listener->Count(zGuiEvent::SliderChanged, w->GetColorAdjust()), 1);
  EXPECT_EQ(listener->Count(zGuiEvent::SliderChanged, w->GetColorAdjust()),
            listener->Count(zGuiEvent::SliderChanged, w));
  EXPECT_GT(w->GetColor().x, w->GetColor().z);
}

}  // namespace
}  // namespace guitest
