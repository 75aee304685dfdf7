// The text view (slider visibility, scrolling, selection by click, keys and
// letters, wrapped appends, script commands) and the directory lister on a
// folder written by the test.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "gfx2/zfont2.h"
#include "gui/zguislider2.h"
#include "gui/zguitextview.h"
#include "gui_fixture.h"
#include "input/zinputevent.h"
#include "input/zinputkeys.h"
#include "kernel/zcmdproto.h"

namespace guitest {
namespace {

class GuiTextViewTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    window = gui->NewWindow("zguiwindow", true);
    window->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
    listener = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "listener"));
    listener->Hide();
    gui->RegisterEventListener(listener);
    gfx->SetFont(static_cast<zFont2*>(rs->FindResource("GuiSmall", zResource::Font)));
    lineHeight = gfx->GetTextExtent("X").y;
    ASSERT_GT(lineHeight, 0.0f);
  }
  // A shown view of class `cls` at (0.1, 0.1), `width` wide, fitting `fit` lines (and a half), holding `lines`.
  zGuiTextView* NewView(int fit, const std::vector<std::string>& lines, const char* cls = "zguitextview",
                        float width = 0.4f) {
    zGuiTextView* v = static_cast<zGuiTextView*>(NewChild(window, cls, "view"));
    v->Hide();
    v->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.1f + width, 0.1f + (float(fit) + 0.5f) * lineHeight)));
    v->BeginAppend();
    for (const std::string& l : lines) v->AppendLine(l.c_str());
    v->Show();
    v->EndAppend();
    Idle();
    listener->events.clear();
    listener->senders.clear();
    return v;
  }
  static std::vector<std::string> Lines(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back("line " + std::to_string(i));
    return out;
  }
  static std::vector<std::string> Content(zGuiTextView* v) {
    std::vector<std::string> out;
    for (int i = 0; i < v->GetNumLines(); i++) out.push_back(v->GetLine(i));
    return out;
  }
  // The screen y of the middle of visible row `row`.
  float RowY(zGuiTextView* v, int row) const {
    return v->GetScreenSpaceRect().corner0.y + (float(row) + 0.5f) * lineHeight;
  }

  zGuiWindow* root = nullptr;
  zGuiWindow* window = nullptr;
  TestWidget* listener = nullptr;
  float lineHeight = 0.0f;
};

TEST_F(GuiTextViewTest, TheSliderIsShownOnlyWhenTheLinesDoNotFit) {
  zGuiTextView* v = NewView(4, Lines(10));
  EXPECT_EQ(4, v->GetNumVisibleLines());
  EXPECT_EQ("4", Tcl("/gui/Root/window0/view.getnumvisiblelines"));
  ASSERT_NE(nullptr, v->GetSlider());
  EXPECT_TRUE(v->GetSlider()->IsShown());
  EXPECT_FLOAT_EQ(10.0f, v->GetSlider()->GetRangeSize());
  EXPECT_FLOAT_EQ(4.0f, v->GetSlider()->GetVisibleRangeSize());
  // The slider stands at the view's right edge, as high as the view.
  const rectangle vr = v->GetScreenSpaceRect(), sr = v->GetSlider()->GetScreenSpaceRect();
  EXPECT_NEAR(vr.corner1.x, sr.corner1.x, 1e-5f);
  EXPECT_NEAR(vr.corner0.y, sr.corner0.y, 1e-5f);
  EXPECT_NEAR(vr.corner1.y, sr.corner1.y, 1e-5f);
  v->BeginAppend();
  for (const std::string& l : Lines(3)) v->AppendLine(l.c_str());
  v->EndAppend();
  Idle();
  EXPECT_FALSE(v->GetSlider()->IsShown());
  // Hiding the view releases the slider.
  zRef<zGuiSlider2> slider(v->GetSlider());
  v->Hide();
  EXPECT_FALSE(slider.isvalid());
}

TEST_F(GuiTextViewTest, ScrollingStopsWhereTheLastLineIsAtTheBottom) {
  zGuiTextView* v = NewView(4, Lines(10));
  v->ScrollDown(3);
  EXPECT_EQ(3, v->GetLineOffset());
  v->ScrollDown(100);
  EXPECT_EQ(6, v->GetLineOffset());
  EXPECT_FLOAT_EQ(6.0f, v->GetSlider()->GetVisibleRangeStart());
  v->ScrollUp(2);
  EXPECT_EQ(4, v->GetLineOffset());
  v->ScrollUp(100);
  EXPECT_EQ(0, v->GetLineOffset());
  // The slider moves the view: its positive area scrolls by the visible lines.
  Idle();
  const rectangle pa = v->GetSlider()->GetPosArea()->GetScreenSpaceRect();
  const vector2 p((pa.corner0.x + pa.corner1.x) * 0.5f, (pa.corner0.y + pa.corner1.y) * 0.5f);
  Move(p.x, p.y);
  Press(0, p.x, p.y);
  Release(0, p.x, p.y);
  EXPECT_EQ(4, v->GetLineOffset());

  zGuiTextView* few = NewView(4, Lines(3));
  few->ScrollDown(3);
  EXPECT_EQ(0, few->GetLineOffset());
}

// A list that gets shorter while scrolled down (a watcher's narrower pattern) is scrolled back so that it fills
// the view from its last line, or from the first when all of it fits; so is a view that grows.
TEST_F(GuiTextViewTest, AShorterListOrALargerViewScrollsBackToTheLinesItHas) {
  zGuiTextView* v = NewView(4, Lines(20));
  v->ScrollDown(100);
  ASSERT_EQ(16, v->GetLineOffset());
  struct Case {
    int lines;
    int offset;
  };
  for (const Case& c : {Case{10, 6}, Case{5, 1}, Case{3, 0}, Case{0, 0}}) {
    v->BeginAppend();
    for (const std::string& l : Lines(c.lines)) v->AppendLine(l.c_str());
    v->EndAppend();
    EXPECT_EQ(c.offset, v->GetLineOffset()) << c.lines << " lines";
    EXPECT_FLOAT_EQ(float(c.offset), v->GetSlider()->GetVisibleRangeStart()) << c.lines << " lines";
  }
  v->BeginAppend();
  for (const std::string& l : Lines(20)) v->AppendLine(l.c_str());
  v->EndAppend();
  v->SetLineOffset(16);
  EXPECT_EQ(16, v->GetLineOffset());
  v->SetLineOffset(40);
  EXPECT_EQ(16, v->GetLineOffset()) << "not beyond the last line at the bottom";
  const rectangle r = v->GetRect();
  v->SetRect(rectangle(r.corner0, vector2(r.corner1.x, r.corner0.y + 10.5f * lineHeight)));
  EXPECT_EQ(10, v->GetLineOffset()) << "a taller view shows ten lines, the last at its bottom";
  EXPECT_EQ(20, v->GetNumLines());
  EXPECT_STREQ("line 0", v->GetLine(0));
}

// With aligned columns a tab (or a run of tabs) starts a column where the widest entry of the column before it
// ends, over all lines, so values line up whatever their labels' widths; without, tabs go to tab stops.
TEST_F(GuiTextViewTest, AlignedColumnsStartWhereTheWidestEntryBeforeThemEnds) {
  zGuiTextView* v = NewView(6, {"a:\t1", "a much longer label:\t\t2", "\tleading", "no tab at all", "x\ty\tz"});
  v->SetAlignColumns(true);
  const float widest = gfx->GetTextExtent("a much longer label:").x;
  const float y = gfx->GetTextExtent("y").x;
  EXPECT_FLOAT_EQ(0.0f, v->GetColumnStart(0));
  EXPECT_NEAR(widest + lineHeight, v->GetColumnStart(1), 1e-5f) << "the widest first entry and a gap";
  EXPECT_NEAR(v->GetColumnStart(1) + y + lineHeight, v->GetColumnStart(2), 1e-5f);
  EXPECT_EQ(0.0f, v->GetColumnStart(3)) << "past the last column";
  // A new list measures again.
  v->BeginAppend();
  v->AppendLine("b:\t1");
  v->EndAppend();
  EXPECT_NEAR(gfx->GetTextExtent("b:").x + lineHeight, v->GetColumnStart(1), 1e-5f);
}

TEST_F(GuiTextViewTest, AClickSelectsTheLineUnderTheMouseButNotBelowTheLast) {
  zGuiTextView* v = NewView(4, Lines(3));
  Tcl("/gui/Root/window0/view.setselectionenabled true");
  EXPECT_EQ("1", Tcl("/gui/Root/window0/view.getselectionenabled"));
  Move(0.2f, RowY(v, 1));
  Press(0, 0.2f, RowY(v, 1));
  Release(0, 0.2f, RowY(v, 1));
  EXPECT_EQ(1, v->GetSelectionIndex());
  EXPECT_STREQ("line 1", v->GetSelection());
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SelectionChanged, v));
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::ButtonDown, v));
  // Below the last line: no selection change, no SelectionChanged, still a ButtonDown.
  SetTime(5.0);
  Move(0.2f, RowY(v, 3));
  Press(0, 0.2f, RowY(v, 3));
  Release(0, 0.2f, RowY(v, 3));
  EXPECT_EQ(1, v->GetSelectionIndex());
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SelectionChanged, v));
  EXPECT_EQ(2, listener->CountEvents(zGuiEvent::ButtonDown, v));
  // A double click on the selected line.
  SetTime(10.0);
  Press(0, 0.2f, RowY(v, 1));
  Release(0, 0.2f, RowY(v, 1));
  SetTime(10.1);
  Press(0, 0.2f, RowY(v, 1));
  Release(0, 0.2f, RowY(v, 1));
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SelectionDblClicked, v));
  // Without selection a click selects nothing.
  v->SetSelectionEnabled(false);
  SetTime(20.0);
  Press(0, 0.2f, RowY(v, 0));
  Release(0, 0.2f, RowY(v, 0));
  EXPECT_EQ(1, v->GetSelectionIndex());
  Tcl("/gui/Root/window0/view.setselectionindex 2");
  EXPECT_EQ("2", Tcl("/gui/Root/window0/view.getselectionindex"));
  v->SetSelectionIndex(7);
  EXPECT_EQ(nullptr, v->GetSelection());
}

TEST_F(GuiTextViewTest, UpDownAndLetterNavigationMoveTheSelection) {
  zGuiTextView* v = NewView(2, {"apple", "Berry", "cherry", "", "date"});
  v->SetSelectionEnabled(true);
  v->SetLetterNavigation(true);
  // Keys act only while the mouse is over the view.
  Move(0.9f, 0.9f);
  EXPECT_FALSE(v->OnKeyDown(Z_KEY_C));
  Move(0.2f, RowY(v, 0));
  const struct {
    int key;
    int selection;
    int offset;
    int events;
  } steps[] = {
      {Z_KEY_C, 2, 2, 1},     // the first line from c on: "cherry", two lines further down
      {Z_KEY_A, 0, 0, 2},     // back to "apple"
      {Z_KEY_Z, 0, 0, 2},     // no line from z on: nothing
      {Z_KEY_A, 0, 0, 3},     // the selected line again: no scroll, still an event
      {Z_KEY_1, 0, 0, 4},     // a digit key: the first line
      {Z_KEY_B, 1, 1, 5},     // upper-case first letters compare lower
      {Z_KEY_D, 4, 3, 6},     // the empty line is skipped
      {Z_KEY_DOWN, 4, 3, 6},  // already the last line
      {Z_KEY_UP, 3, 2, 7},
      {Z_KEY_UP, 2, 1, 8},
      {Z_KEY_DOWN, 3, 2, 9},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(v->OnKeyDown(s.key)) << s.key;
    EXPECT_EQ(s.selection, v->GetSelectionIndex()) << s.key;
    EXPECT_EQ(s.offset, v->GetLineOffset()) << s.key;
    EXPECT_EQ(s.events, listener->CountEvents(zGuiEvent::SelectionChanged, v)) << s.key;
  }
  // Without letter navigation letters do nothing, but the key is taken.
  v->SetLetterNavigation(false);
  EXPECT_TRUE(v->OnKeyDown(Z_KEY_A));
  EXPECT_EQ(3, v->GetSelectionIndex());
}

TEST_F(GuiTextViewTest, AppendTextWrapsToTheViewInTheGivenColour) {
  zGuiTextView* v = NewView(4, {}, "zguitextview", 0.15f);
  const vector4 red(1, 0, 0, 1);
  const std::string text = "one two three four five six seven eight nine ten eleven twelve";
  v->BeginAppend();
  v->AppendColoredText(text.c_str(), red);
  const int n = v->GetNumLines();
  EXPECT_GE(n, 2);
  std::string joined;
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(red, v->GetLineColor(i)) << i;
    EXPECT_LE(gfx->GetTextExtent(v->GetLine(i)).x, 0.15f) << v->GetLine(i);
    joined += std::string(i ? " " : "") + v->GetLine(i);
  }
  // Only the breaks differ: the words are all there, in order.
  std::string squeezed;
  for (char c : joined) {
    if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += c;
  }
  EXPECT_EQ(text, squeezed);
  // An empty text is one empty line in the text colour.
  Tcl("/gui/Root/window0/view.settextcolor 0 0 1 1");
  EXPECT_EQ("0.0 0.0 1.0 1.0", Tcl("/gui/Root/window0/view.gettextcolor"));
  v->AppendText("");
  ASSERT_EQ(n + 1, v->GetNumLines());
  EXPECT_STREQ("", v->GetLine(n));
  EXPECT_EQ(vector4(0, 0, 1, 1), v->GetLineColor(n));
}

TEST_F(GuiTextViewTest, EveryTextViewCommandReachesItsObject) {
  zGuiTextView* v = NewView(4, {});
  const std::string p = "/gui/Root/window0/view.";
  Tcl(p + "setfont GuiDefault");
  EXPECT_EQ("GuiDefault", Tcl(p + "getfont"));
  Tcl(p + "setborder 0.01");
  EXPECT_FLOAT_EQ(0.01f, v->GetBorder());
  EXPECT_EQ("0.01", Tcl(p + "getborder"));
  Tcl(p + "beginappend");
  Tcl(p + "appendline first");
  Tcl(p + "appendline second");
  Tcl(p + "endappend");
  EXPECT_EQ(std::vector<std::string>({"first", "second"}), Content(v));
  EXPECT_FLOAT_EQ(2.0f, v->GetSlider()->GetRangeSize());
  Tcl(p + "setselectionenabled false");
  EXPECT_FALSE(v->GetSelectionEnabled());
  // The form-layout commands are not offered.
  EXPECT_EQ(nullptr, v->GetClass()->FindCmdByName("attachform"));
}

// A script may fill a view before the GUI has the view's font (a start-up script building its windows before
// the fonts are added): appending and ending the append need no font; the font is found when the view is
// first shown, drawn or measured, which then places its slider.
TEST_F(GuiTextViewTest, AViewFilledBeforeItsFontExistsNeedsTheFontOnlyWhenShown) {
  const std::string p = "/gui/Root/window0/late.";
  Tcl("set cwd [psel]; sel /gui/Root/window0; new zguitextview late; sel $cwd");
  Tcl(p + "setfont LateFont");
  Tcl(p + "beginappend");
  for (int i = 0; i < 12; i++) Tcl(p + "appendline {line " + std::to_string(i) + "}");
  Tcl(p + "endappend");
  zGuiTextView* v = static_cast<zGuiTextView*>(ks->Lookup("/gui/Root/window0/late"));
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(12, v->GetNumLines());
  EXPECT_EQ(0, v->GetLineOffset());
  EXPECT_STREQ("line 11", v->GetLine(11));
  // Filled again, shorter: still no font needed.
  Tcl(p + "beginappend");
  Tcl(p + "appendline only");
  Tcl(p + "endappend");
  EXPECT_EQ(1, v->GetNumLines());
  EXPECT_EQ(0, v->GetLineOffset());
  for (int i = 0; i < 11; i++) Tcl(p + "appendline {more " + std::to_string(i) + "}");
  Tcl(p + "endappend");

  // The font arrives; showing the view finds it, measures the lines that fit and shows the slider.
  Tcl("/sys/servers/gui.addsystemfont LateFont Arial 14 false false false");
  Tcl(p + "hide");
  v->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.5f, 0.2f)));
  Tcl(p + "show");
  Idle();
  const int visible = std::stoi(Tcl(p + "getnumvisiblelines"));
  EXPECT_GT(visible, 0);
  EXPECT_LT(visible, 12);
  EXPECT_GT(v->GetLineHeight(), 0.0f);
  ASSERT_NE(nullptr, v->GetSlider());
  EXPECT_TRUE(v->GetSlider()->IsShown());
  EXPECT_FLOAT_EQ(12.0f, v->GetSlider()->GetRangeSize());
  v->ScrollDown(100);
  EXPECT_EQ(12 - visible, v->GetLineOffset());
}

TEST_F(GuiTextViewTest, TheScrollStatesScrollThreeLinesWhileTheMouseIsOverTheView) {
  zGuiTextView* v = NewView(4, Lines(10));
  // Keys stand in for the wheel here: the view polls the states, whatever feeds them.
  Tcl("/sys/servers/input.beginmap");
  Tcl("/sys/servers/input.map keyb0:next.pressed ScrollUp");
  Tcl("/sys/servers/input.map keyb0:prior.pressed ScrollDown");
  Tcl("/sys/servers/input.endmap");
  double t = 10.0;
  auto frameWithKey = [&](int key) {
    zInputEvent* e = input->NewEvent();
    e->SetType(Z_INPUT_KEY_DOWN);
    e->SetDeviceId(Z_INPUT_DEV_KEYB);
    e->SetKey(key);
    input->LinkEvent(e);
    input->Trigger(t);
    gui->Trigger();
    input->FlushEvents();
    zInputEvent* up = input->NewEvent();
    up->SetType(Z_INPUT_KEY_UP);
    up->SetDeviceId(Z_INPUT_DEV_KEYB);
    up->SetKey(key);
    input->LinkEvent(up);
    t += 0.1;
    input->Trigger(t);
    input->FlushEvents();
    t += 0.1;
  };
  // Outside the view nothing scrolls.
  Move(0.9f, 0.9f);
  frameWithKey(Z_KEY_NEXT);
  EXPECT_EQ(0, v->GetLineOffset());
  Move(0.2f, RowY(v, 1));
  frameWithKey(Z_KEY_NEXT);
  EXPECT_EQ(3, v->GetLineOffset());
  frameWithKey(Z_KEY_NEXT);
  EXPECT_EQ(6, v->GetLineOffset());
  frameWithKey(Z_KEY_NEXT);
  EXPECT_EQ(6, v->GetLineOffset());
  frameWithKey(Z_KEY_PRIOR);
  EXPECT_EQ(3, v->GetLineOffset());
}

// ---- directory lister ----

class GuiDirListerTest : public GuiTextViewTest {
 protected:
  void SetUp() override {
    GuiTextViewTest::SetUp();
    dir = ztest::MakeTempDir("dirlister");
    for (const char* f : {"wall.tga", "floor.tga", "readme.txt", "noext"}) {
      ASSERT_TRUE(ztest::WriteFile(dir + "/" + f, "x"));
    }
    for (const char* d : {"CVS", "stone.tga", "models"}) ASSERT_TRUE(std::filesystem::create_directory(dir + "/" + d));
  }
  static std::vector<std::string> Sorted(zGuiTextView* v) {
    std::vector<std::string> out = Content(v);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir;
};

TEST_F(GuiDirListerTest, PatternStripExtensionSubdirectoriesAndAMissingFolder) {
  zGuiDirLister* l = static_cast<zGuiDirLister*>(NewChild(window, "zguidirlister", "lister"));
  l->Hide();
  l->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.5f, 0.5f)));
  Tcl("/gui/Root/window0/lister.setdirectory {" + dir + "}");
  Tcl("/gui/Root/window0/lister.setpattern *.tga");
  l->SetStripExtension(true);
  l->Show();
  EXPECT_EQ(std::vector<std::string>({"floor", "stone", "wall"}), Sorted(l));
  // Ignoring subdirectories drops the matching one; a setter rebuilds at the next frame.
  Tcl("/gui/Root/window0/lister.setignoresubdirs true");
  EXPECT_TRUE(l->IsDirty());
  Idle();
  EXPECT_EQ(std::vector<std::string>({"floor", "wall"}), Sorted(l));
  // Everything, with extensions: never ".", ".." or "CVS".
  l->SetStripExtension(false);
  Tcl("/gui/Root/window0/lister.setignoresubdirs false");
  Tcl("/gui/Root/window0/lister.setpattern *");
  Idle();
  EXPECT_EQ(std::vector<std::string>({"floor.tga", "models", "noext", "readme.txt", "stone.tga", "wall.tga"}),
            Sorted(l));
  // Only directories.
  Tcl("/gui/Root/window0/lister.setignorefiles true");
  Idle();
  EXPECT_EQ(std::vector<std::string>({"models", "stone.tga"}), Sorted(l));
  EXPECT_EQ("true", Tcl("/gui/Root/window0/lister.getignorefiles"));
  EXPECT_EQ("false", Tcl("/gui/Root/window0/lister.getignoresubdirs"));
  EXPECT_EQ("*", Tcl("/gui/Root/window0/lister.getpattern"));
  EXPECT_EQ(dir, Tcl("/gui/Root/window0/lister.getdirectory"));
  // A folder that does not exist: an empty list.
  Tcl("/gui/Root/window0/lister.setdirectory {" + dir + "/missing}");
  Idle();
  EXPECT_EQ(0, l->GetNumLines());
  EXPECT_EQ(0, l->GetLineOffset());
}

}  // namespace
}  // namespace guitest
