// Sliders: arrows, click areas, dragging and its cancel, the start
// correction, the default orientation; the slider group's labels and its
// value formats, and its script commands.
#include <string>

#include "gui/zguibutton.h"
#include "gui/zguislider2.h"
#include "gui_fixture.h"
#include "kernel/zcmdproto.h"

namespace guitest {
namespace {

// Each test gets a root window "Root", a full-screen window under it and a hidden listener widget
// registered with the server, which records each event's type and sender.
class GuiSliderTest : public GuiTest {
 protected:
  // The base set-up runs first. The root must be made the root window before NewWindow, because
  // NewWindow parents the new window under the root window.
  void SetUp() override {
    GuiTest::SetUp();
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    // The first window NewWindow makes is named "window0" by the server's counter. The script
    // paths "/gui/Root/window0/..." used in the group tests depend on that name.
    window = gui->NewWindow("zguiwindow", true);
    // The window covers the whole screen (0,0)-(1,1). A child rect given in window space therefore
    // equals its screen-space rect, which the position checks compare against.
    window->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
    listener = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "listener"));
    // It is hidden and takes part only through the event listener registration, collecting the
    // events and senders that the tests count.
    listener->Hide();
    gui->RegisterEventListener(listener);
  }
  // A horizontal slider over (0.1, 0.2)-(0.7, 0.2 + arrow height), shown and laid out.
  zGuiSlider2* NewSlider(float range, float visible) {
    // The slider is built hidden so that its orientation, range and rect are all set before Show
    // lays out its children. The vertical-slider test shows the children exist only while the
    // slider is shown.
    zGuiSlider2* s = static_cast<zGuiSlider2*>(NewChild(window, "zguislider2", "slider"));
    s->Hide();
    s->SetHorizontal(true);
    // The largest start is range minus visible size. For example, range 10 with visible size 1
    // allows starts 0 to 9, and range 100 with visible size 10 allows 0 to 90.
    s->SetRangeSize(range);
    s->SetVisibleRangeSize(visible);
    // The rect is exactly one left-arrow brush tall, so the arrows, areas and knob fill its
    // height.
    const vector2 a = gui->ComputeScreenSpaceBrushSize("arrowleft_n");
    s->SetRect(rectangle(vector2(0.1f, 0.2f), vector2(0.7f, 0.2f + a.y)));
    s->Show();
    // Idle runs the slider's first update. The events that showing and this update put out are
    // then cleared, so each test counts from zero.
    Idle();
    listener->events.clear();
    listener->senders.clear();
    return s;
  }
  // The midpoint of the widget's screen-space rect. For example, (0.1, 0.2)-(0.3, 0.4) gives (0.2,
  // 0.3).
  static vector2 Centre(zGuiWidget* w) {
    const rectangle r = w->GetScreenSpaceRect();
    return vector2((r.corner0.x + r.corner1.x) * 0.5f, (r.corner0.y + r.corner1.y) * 0.5f);
  }
  // The move comes first so the mouse is over the target before the left press and release at the
  // same spot.
  void ClickAt(const vector2& p) {
    Move(p.x, p.y);
    Press(0, p.x, p.y);
    Release(0, p.x, p.y);
  }
  zGuiWindow* root = nullptr;
  zGuiWindow* window = nullptr;
  TestWidget* listener = nullptr;
};

// The start changes only on the release, never on the press: with range 10 and visible size 1 the
// positive arrow steps it from 0 to 1, and it sends exactly one SliderChanged at that release.
TEST_F(GuiSliderTest, AnArrowMovesTheStartByTheIncrementOnItsRelease) {
  zGuiSlider2* s = NewSlider(10.0f, 1.0f);
  ASSERT_NE(nullptr, s->GetPosButton());
  const vector2 p = Centre(s->GetPosButton());
  Move(p.x, p.y);
  Press(0, p.x, p.y);
  EXPECT_FLOAT_EQ(0.0f, s->GetVisibleRangeStart());
  EXPECT_EQ(0, listener->CountEvents(zGuiEvent::SliderChanged, s));
  Release(0, p.x, p.y);
  EXPECT_FLOAT_EQ(1.0f, s->GetVisibleRangeStart());
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SliderChanged, s));
  // The negative arrow steps back, not below 0.
  ClickAt(Centre(s->GetNegButton()));
  // The second click on the negative arrow, made at start 0, leaves the start at 0 rather than -1.
  ClickAt(Centre(s->GetNegButton()));
  EXPECT_FLOAT_EQ(0.0f, s->GetVisibleRangeStart());
  // The knob moved with the start: at start 0 it begins right after the negative arrow.
  const float a = gui->ComputeScreenSpaceBrushSize("arrowleft_n").x;
  // At start 0 the knob's left edge is the slider's left edge 0.1 plus one arrow width.
  EXPECT_NEAR(0.1f + a, s->GetKnob()->GetScreenSpaceRect().corner0.x, 1e-5f);
}

TEST_F(GuiSliderTest, AStartBeyondTheRangeIsCorrectedByTheNextKnobUpdate) {
  zGuiSlider2* s = NewSlider(10.0f, 1.0f);
  // 9.5 lies past the largest start 9 (10 - 1). The start is corrected at the next Idle, and that
  // correction sends one SliderChanged.
  s->SetVisibleRangeStart(9.5f);
  Idle();
  EXPECT_FLOAT_EQ(9.0f, s->GetVisibleRangeStart());
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SliderChanged, s));
  // The knob then ends at the positive arrow.
  const float a = gui->ComputeScreenSpaceBrushSize("arrowleft_n").x;
  // At the largest start the knob ends one arrow width before the slider's right edge 0.7.
  EXPECT_NEAR(0.7f - a, s->GetKnob()->GetScreenSpaceRect().corner1.x, 1e-5f);
}

// A click on an area steps the start by the visible size of 10. From 85 the step to 95 stops at
// 90, and from 5 the step back to -5 stops at 0.
TEST_F(GuiSliderTest, TheAreasStepByTheVisibleSizeAndStopAtTheEnds) {
  zGuiSlider2* s = NewSlider(100.0f, 10.0f);
  ClickAt(Centre(s->GetPosArea()));
  EXPECT_FLOAT_EQ(10.0f, s->GetVisibleRangeStart());
  s->SetVisibleRangeStart(85.0f);
  Idle();
  ClickAt(Centre(s->GetPosArea()));
  EXPECT_FLOAT_EQ(90.0f, s->GetVisibleRangeStart());
  ClickAt(Centre(s->GetNegArea()));
  EXPECT_FLOAT_EQ(80.0f, s->GetVisibleRangeStart());
  s->SetVisibleRangeStart(5.0f);
  Idle();
  ClickAt(Centre(s->GetNegArea()));
  EXPECT_FLOAT_EQ(0.0f, s->GetVisibleRangeStart());
}

TEST_F(GuiSliderTest, DraggingHalfTheTrackAddsHalfTheRangeAndARightClickRestores) {
  zGuiSlider2* s = NewSlider(100.0f, 10.0f);
  s->SetVisibleRangeStart(20.0f);
  Idle();
  const float a = gui->ComputeScreenSpaceBrushSize("arrowleft_n").x;
  // The knob travels over the slider's width 0.6 minus the two arrows.
  const float track = 0.6f - 2.0f * a;
  const vector2 p = Centre(s->GetKnob());
  Move(p.x, p.y);
  Press(0, p.x, p.y);
  EXPECT_TRUE(s->IsDragging());
  // A quarter of the track adds a quarter of the range 100: 20 + 25 = 45.
  Move(p.x + track * 0.25f, p.y);
  EXPECT_NEAR(45.0f, s->GetVisibleRangeStart(), 1e-3f);
  // Past the end it stops at range - visible size.
  Move(p.x + track, p.y);
  EXPECT_NEAR(90.0f, s->GetVisibleRangeStart(), 1e-3f);
  Move(p.x + track * 0.5f, p.y);
  EXPECT_NEAR(70.0f, s->GetVisibleRangeStart(), 1e-3f);
  // A right press cancels the drag and restores the start.
  Press(1, p.x + track * 0.5f, p.y);
  EXPECT_FALSE(s->IsDragging());
  EXPECT_FLOAT_EQ(20.0f, s->GetVisibleRangeStart());
  Release(1, p.x + track * 0.5f, p.y);
  Release(0, p.x + track * 0.5f, p.y);
  // A release ends a drag and keeps the start.
  Move(Centre(s->GetKnob()).x, p.y);
  Press(0, Centre(s->GetKnob()).x, p.y);
  Move(Centre(s->GetKnob()).x + track * 0.1f, p.y);
  // The release happens back at the knob's old x, yet the start stays at 30 (20 plus a tenth of
  // the range). The release does not apply the mouse position again.
  Release(0, Centre(s->GetKnob()).x, p.y);
  EXPECT_FALSE(s->IsDragging());
  EXPECT_NEAR(30.0f, s->GetVisibleRangeStart(), 1e-3f);
}

// Without SetHorizontal a slider is vertical. Its minimum size is one up-arrow wide and two arrows
// tall, and its maximum height is 1.
TEST_F(GuiSliderTest, ANewSliderIsVerticalAndItsChildrenLiveWhileItIsShown) {
  zGuiSlider2* s = static_cast<zGuiSlider2*>(NewChild(window, "zguislider2", "slider"));
  EXPECT_FALSE(s->IsHorizontal());
  s->Hide();
  s->SetRect(rectangle(vector2(0.5f, 0.1f), vector2(0.6f, 0.9f)));
  s->Show();
  EXPECT_STREQ("slidervert_bg", s->GetDefaultBrush());
  const vector2 a = gui->ComputeScreenSpaceBrushSize("arrowup_n");
  EXPECT_EQ(vector2(a.x, 2.0f * a.y), s->GetMinSize());
  EXPECT_EQ(vector2(a.x, 1.0f), s->GetMaxSize());
  ASSERT_NE(nullptr, s->GetBackgroundLabel());  // the default skin has "slidertrack"
  EXPECT_STREQ("arrowdown_n", s->GetPosButton()->GetDefaultBrush());
  EXPECT_STREQ("sliderknobvert_n", s->GetKnob()->GetDefaultBrush());
  Idle();
  // The positive arrow sits at the bottom.
  EXPECT_NEAR(0.9f, s->GetPosButton()->GetScreenSpaceRect().corner1.y, 1e-5f);
  zRef<zGuiButton> knob(s->GetKnob());
  s->Hide();
  // Hiding the slider releases its knob, so the reference goes invalid and the knob's path is
  // gone.
  EXPECT_FALSE(knob.isvalid());
  EXPECT_EQ(nullptr, ks->Lookup("/gui/Root/window0/slider/Knob"));
}

// ---- slider group ----

TEST_F(GuiSliderTest, TheGroupShowsTheTruncatedValueAndPassesSliderChangedOn) {
  // Every group setting is given while the group is hidden, then applied when Show builds the
  // slider.
  zGuiHoriSliderGroup* g = static_cast<zGuiHoriSliderGroup*>(NewChild(window, "zguihorislidergroup", "group"));
  g->Hide();
  Tcl("/gui/Root/window0/group.setminvalue 0");
  Tcl("/gui/Root/window0/group.setmaxvalue 255");
  Tcl("/gui/Root/window0/group.setknobsize 1");
  // The left text "%d" is used as a format for the value. The right text "of 255" has no
  // conversion, so it is shown as it stands.
  Tcl("/gui/Root/window0/group.setlefttext %d");
  Tcl("/gui/Root/window0/group.setrighttext {of 255}");
  g->SetRect(rectangle(vector2(0.1f, 0.5f), vector2(0.9f, 0.55f)));
  g->Show();
  zGuiSlider2* s = g->GetSlider();
  ASSERT_NE(nullptr, s);
  EXPECT_TRUE(s->IsHorizontal());
  // With min 0, max 255 and knob size 1, the slider's range is 256, one more than the span from
  // min to max.
  EXPECT_FLOAT_EQ(256.0f, s->GetRangeSize());
  Idle();
  listener->events.clear();
  listener->senders.clear();
  // The value 127.8 is kept as given but shown truncated as "127". Both the slider and the group
  // send one SliderChanged for it.
  s->SetVisibleRangeStart(127.8f);
  Idle();
  EXPECT_STREQ("127", g->GetLeftLabel()->GetText());
  EXPECT_STREQ("of 255", g->GetRightLabel()->GetText());
  EXPECT_FLOAT_EQ(127.8f, g->GetValue());
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SliderChanged, s));
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SliderChanged, g));
  // The slider sits between the labels' shares of the width.
  const rectangle sr = s->GetScreenSpaceRect();
  // The slider runs from 0.1 + 0.8 * 0.2 = 0.26 to 0.1 + 0.8 * 0.9 = 0.82 of the screen, with the
  // labels taking the rest of the group's width.
  EXPECT_NEAR(0.1f + 0.8f * 0.2f, sr.corner0.x, 1e-5f);
  EXPECT_NEAR(0.1f + 0.8f * 0.9f, sr.corner1.x, 1e-5f);
  // A listener of the group's SliderChanged reads the value the knob has then, also in the middle of a drag.
  std::vector<float> valuesAtEvent;
  // This records the group's value at the moment the group sends SliderChanged. Comparing it with
  // the slider's start shows the value is updated before the event goes out, even while dragging.
  listener->onEvent = [&](const zGuiEvent& e) {
    if (e.GetType() == zGuiEvent::SliderChanged && e.GetWidget() == g) valuesAtEvent.push_back(g->GetValue());
  };
  const rectangle kr = s->GetKnob()->GetScreenSpaceRect();
  const vector2 k((kr.corner0.x + kr.corner1.x) * 0.5f, (kr.corner0.y + kr.corner1.y) * 0.5f);
  Move(k.x, k.y);
  Press(0, k.x, k.y);
  Move(k.x + 0.1f, k.y);
  ASSERT_FALSE(valuesAtEvent.empty());
  // A 0.1 move moves the start by more than one unit, so the event's value is not simply the old
  // 127.8.
  EXPECT_GT(s->GetVisibleRangeStart(), 127.8f + 1.0f);
  EXPECT_FLOAT_EQ(s->GetVisibleRangeStart(), valuesAtEvent.back());
  Release(0, k.x + 0.1f, k.y);
  listener->onEvent = nullptr;
  // setvalue moves the slider.
  Tcl("/gui/Root/window0/group.setvalue 10");
  Idle();
  EXPECT_FLOAT_EQ(10.0f, s->GetVisibleRangeStart());
  // "getvalue" gives the value back as text with one decimal: 10 becomes "10.0".
  EXPECT_EQ("10.0", Tcl("/gui/Root/window0/group.getvalue"));
  EXPECT_STREQ("10", g->GetLeftLabel()->GetText());
}

// In display format 0 the value is truncated to an integer before formatting, which is why "%.2f"
// gives "127.00". Format 1 keeps the fraction, yet "%d" still gives "127". Other cases fall back
// to the literal format text: "%s", "%n", two conversions, a length modifier, "*" or a lone "%".
// Formatted output stops at 1023 characters, and a value beyond the int range gives 2147483647.
TEST_F(GuiSliderTest, FormatsGiveTheValueOrTheLiteralText) {
  // A 2000-character text with no conversion comes back whole. The same text after "%d" is cut to
  // 1023 characters.
  const std::string longText(2000, 'x');
  const std::string longFormat = "%d" + longText;
  const struct {
    const char* format;
    int displayFormat;
    float value;
    std::string expected;
  } cases[] = {
      {"%d", 0, 127.8f, "127"},
      {"%d", 1, 127.8f, "127"},  // a double meets "%d": passed as an int
      {"%.2f", 1, 127.8f, "127.80"},
      {"%.2f", 0, 127.8f, "127.00"},  // display format 0 truncates
      {"%5.1f%%", 1, 12.3f, " 12.3%"},
      {"%-4d|", 0, 7.0f, "7   |"},
      {"%x", 0, 255.0f, "ff"},
      {"%s", 0, 1.0f, "%s"},
      {"%n", 0, 1.0f, "%n"},
      {"%d %d", 0, 1.0f, "%d %d"},
      {"%ld", 0, 1.0f, "%ld"},
      {"%*d", 0, 1.0f, "%*d"},
      {"100%", 0, 1.0f, "100%"},
      {"no value", 0, 1.0f, "no value"},
      {longText.c_str(), 0, 1.0f, longText},
      {longFormat.c_str(), 0, 5.0f, ("5" + longText).substr(0, 1023)},
      {"%d", 0, 3e10f, "2147483647"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, zGuiHoriSliderGroup::FormatValue(c.format, c.value, c.displayFormat))
        << c.format << " / " << c.displayFormat;
  }
  // The same through a shown group's label.
  zGuiHoriSliderGroup* g = static_cast<zGuiHoriSliderGroup*>(NewChild(window, "zguihorislidergroup", "group"));
  g->Hide();
  g->SetMaxValue(255.0f);
  g->SetDisplayFormat(1);
  g->SetRect(rectangle(vector2(0.1f, 0.5f), vector2(0.9f, 0.55f)));
  g->Show();
  // Through a shown group's left label, "%s" and "%n" appear literally, while "%d" turns 42.5 into
  // "42" even at display format 1.
  for (const char* f : {"%s", "%n", "%d"}) {
    g->SetLeftText(f);
    g->SetValue(42.5f);
    Idle();
    EXPECT_STREQ(std::string(f) == "%d" ? "42" : f, g->GetLeftLabel()->GetText());
  }
}

// Each script command is checked against the matching getter, and "getvalue" gives 7.5 back as
// "7.5".
TEST_F(GuiSliderTest, EveryGroupCommandReachesItsObject) {
  zGuiHoriSliderGroup* g = static_cast<zGuiHoriSliderGroup*>(NewChild(window, "zguihorislidergroup", "group"));
  const std::string p = "/gui/Root/window0/group.";
  Tcl(p + "setlefttext {L %d}");
  EXPECT_STREQ("L %d", g->GetLeftText());
  Tcl(p + "setrighttext {R %d}");
  EXPECT_STREQ("R %d", g->GetRightText());
  Tcl(p + "setminvalue -5");
  EXPECT_FLOAT_EQ(-5.0f, g->GetMinValue());
  Tcl(p + "setmaxvalue 50");
  EXPECT_FLOAT_EQ(50.0f, g->GetMaxValue());
  Tcl(p + "setvalue 7.5");
  EXPECT_FLOAT_EQ(7.5f, g->GetValue());
  EXPECT_EQ("7.5", Tcl(p + "getvalue"));
  Tcl(p + "setleftwidth 0.3");
  EXPECT_FLOAT_EQ(0.3f, g->GetLeftWidth());
  Tcl(p + "setrightwidth 0.25");
  EXPECT_FLOAT_EQ(0.25f, g->GetRightWidth());
  Tcl(p + "setlabelfont GuiDefault");
  EXPECT_STREQ("GuiDefault", g->GetLabelFont());
  Tcl(p + "setknobsize 2");
  EXPECT_FLOAT_EQ(2.0f, g->GetKnobSize());
}

}  // namespace
}  // namespace guitest
