// Colour widgets: the picker's wheel, hexagon, clicks and drags; the colour
// label's texture; the colour slider group's intensity, black, its swatch
// with and without a colour adjustment window; the colour adjust's echo
// guards, brightness and black.
#include <cmath>
#include <string>

#include "common/assertbanner.h"
#include "gui/zguicolor.h"
#include "gui/zguitoolwindows.h"
#include "gui_fixture.h"
#include "kernel/zkernelserver.h"

namespace guitest {
namespace {

// Shared fixture for the colour widgets: a window plus an event listener whose SliderChanged
// counts, read through Changed, are how each test checks that a widget reported a change.
class GuiColorTest : public GuiWindowTest {
 protected:
  // Set-up stops before the listener is added if the base window set-up failed.
  void SetUp() override {
    GuiWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    AddListener();
  }
  // A shown picker at (0.1, 0.1) of the brush's size.
  zGuiColorPicker* NewPicker() {
    auto* p = static_cast<zGuiColorPicker*>(NewChild(window, "zguicolorpicker", "Picker"));
    p->Hide();
    p->Show();
    // The rectangle is sized from GetMinSize, read after Show.
    const vector2 s = p->GetMinSize();
    p->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.1f + s.x, 0.1f + s.y)));
    return p;
  }
  // Maps widget-relative (u, v) in 0..1 to screen space. For a rectangle starting at x = 0.1 with
  // width 0.2, u = 0.5 gives x = 0.2.
  static vector2 At(zGuiWidget* w, float u, float v) {
    const rectangle r = w->GetScreenSpaceRect();
    return vector2(r.corner0.x + u * r.Width(), r.corner0.y + v * r.Height());
  }
  // Compares RGBA component by component. A tolerance of 0 demands an exact match, which is used
  // where a colour must not change at all.
  static void ExpectColor(const vector4& want, const vector4& got, const std::string& what, float tol = 1e-4f) {
    EXPECT_NEAR(want.x, got.x, tol) << what;
    EXPECT_NEAR(want.y, got.y, tol) << what;
    EXPECT_NEAR(want.z, got.z, tol) << what;
    EXPECT_NEAR(want.w, got.w, tol) << what;
  }
  // Posts an event of the given type as if w had sent it, driving handlers without real input.
  void Send(zGuiWidget* w, int type) {
    zGuiEvent e(w, type);
    gui->PutEvent(e);
  }
  // Counts SliderChanged events from w that the listener has seen; tests compare this count before
  // and after an action.
  int Changed(zGuiWidget* w) const { return listener->CountEvents(zGuiEvent::SliderChanged, w); }
};

TEST_F(GuiColorTest, TheWheelIsWhiteInTheMiddleRedRightCyanLeftAndHasAHexagonalEdge) {
  zGuiColorPicker* p = NewPicker();
  const vector2 size = gui->ComputeScreenSpaceBrushSize("colorhex");
  EXPECT_NEAR(size.x, p->GetMaxSize().x, 1e-6f);
  EXPECT_STREQ("colorhex", p->GetDefaultBrush());
  // WheelColor takes the same normalized (u, v) as At.
  ExpectColor(vector4(1, 1, 1, 1), p->WheelColor(vector2(0.5f, 0.5f)), "centre");
  ExpectColor(vector4(1, 0, 0, 1), p->WheelColor(vector2(1.0f, 0.5f)), "right corner");
  ExpectColor(vector4(0, 1, 1, 1), p->WheelColor(vector2(0.0f, 0.5f)), "left corner");
  // On the middle row, the exact left and right corners (u 0 and 1) count as outside while u 0.95
  // is inside. The rectangle's corners lie outside, and points near the top and bottom middle lie
  // inside.
  struct Case {
    float u, v;
    bool inside;
  } cases[] = {{0.5f, 0.5f, true},  {0.0f, 0.5f, false}, {1.0f, 0.5f, false}, {0.95f, 0.5f, true},
               {0.05f, 0.05f, false}, {0.95f, 0.95f, false}, {0.5f, 0.02f, true}, {0.5f, 0.98f, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.inside, p->InsideHexagon(vector2(c.u, c.v))) << c.u << "," << c.v;
    // Inside takes a screen position and must agree with InsideHexagon on the matching normalized
    // one.
    EXPECT_EQ(c.inside, p->Inside(At(p, c.u, c.v))) << c.u << "," << c.v;
  }
  // Outside its rectangle and when hidden nothing is inside.
  EXPECT_FALSE(p->Inside(vector2(0.05f, 0.05f)));
}

TEST_F(GuiColorTest, ClicksPickTheWheelColourTimesTheIntensityAndOutsideDoNothing) {
  zGuiColorPicker* p = NewPicker();
  // An intensity of 0.5 halves every picked colour, so the centre's white becomes grey 0.5.
  p->SetIntensity(0.5f);
  struct Case {
    float u, v;
    bool inside;
    vector4 color;
  } cases[] = {
      {0.5f, 0.5f, true, vector4(0.5f, 0.5f, 0.5f, 1.0f)},
      {0.95f, 0.5f, true, vector4(0.5f, 0.0025f, 0.0025f, 1.0f)},
      {1.0f, 0.5f, false, vector4()},
      {0.0f, 0.5f, false, vector4()},
      {0.03f, 0.1f, false, vector4()},
  };
  for (const Case& c : cases) {
    const vector4 before = p->GetColor();
    const int events = Changed(p);
    const vector2 pos = At(p, c.u, c.v);
    // OnButtonDown reports whether the point was taken. On a miss the colour stays exactly as it
    // was, no event is posted and no drag begins.
    EXPECT_EQ(c.inside, p->OnButtonDown(pos)) << c.u;
    p->OnButtonUp(pos);
    if (c.inside) {
      ExpectColor(c.color, p->GetColor(), std::to_string(c.u), 2e-3f);
      EXPECT_EQ(events + 1, Changed(p)) << c.u;
    } else {
      ExpectColor(before, p->GetColor(), std::to_string(c.u), 0.0f);
      EXPECT_EQ(events, Changed(p)) << c.u;
      EXPECT_FALSE(p->IsDragging());
    }
  }
}

TEST_F(GuiColorTest, ADragPostsOneChangePerMoveInsideAndTheReleasePicksWithoutOne) {
  zGuiColorPicker* p = NewPicker();
  const vector2 start = At(p, 0.5f, 0.5f);
  Move(start.x, start.y);
  // A press inside the hexagon starts a drag and itself posts the first change.
  Press(0, start.x, start.y);
  EXPECT_TRUE(p->IsDragging());
  EXPECT_EQ(1, Changed(p));
  for (float u : {0.6f, 0.7f, 0.8f}) {
    const vector2 q = At(p, u, 0.5f);
    Move(q.x, q.y);
  }
  // Each move inside posts one change: 1 from the press plus 3 moves gives 4.
  EXPECT_EQ(4, Changed(p));
  const vector2 out = At(p, 0.02f, 0.05f);
  // A move outside the hexagon during the drag posts nothing.
  Move(out.x, out.y);
  EXPECT_EQ(4, Changed(p));
  const vector2 end = At(p, 0.9f, 0.5f);
  // The release at u 0.9 picks a reddish colour (red 1, green below 0.5) but posts no fifth
  // change.
  Release(0, end.x, end.y);
  EXPECT_FALSE(p->IsDragging());
  EXPECT_EQ(4, Changed(p));
  EXPECT_NEAR(1.0f, p->GetColor().x, 1e-4f);
  EXPECT_LT(p->GetColor().y, 0.5f);
  // Moves after the release pick nothing.
  const vector4 kept = p->GetColor();
  // After the release, moving back to the centre leaves the colour exactly as it was.
  Move(start.x, start.y);
  ExpectColor(kept, p->GetColor(), "after release", 0.0f);
}

TEST_F(GuiColorTest, AColourLabelHoldsTheWhiteTextureWhileShown) {
  auto* l = static_cast<zGuiColorLabel*>(NewChild(window, "zguicolorlabel", "Swatch"));
  // Rendering a label that was never shown trips the assertion on its texture reference.
  EXPECT_DEATH(l->Render(), ZTEST_ASSERT_BANNER ".*this->refTexture.isvalid\\(\\)");
  l->Hide();
  l->Show();
  l->SetColor(vector4(1, 0, 0, 1));
  RenderFrame();
  // While the label is shown and rendered, the white texture resource exists and is loaded.
  zResource* white = rs->FindResource("textures:gui/white.png", zResource::Texture);
  ASSERT_NE(nullptr, white);
  EXPECT_TRUE(white->IsLoaded());
  l->Hide();
  // Once hidden, the label no longer holds the texture, and the resource can no longer be found.
  EXPECT_EQ(nullptr, rs->FindResource("textures:gui/white.png", zResource::Texture));
}

TEST_F(GuiColorTest, TheSliderGroupNormalizesTheColourAndScalesItByTheSlider) {
  auto* g = static_cast<zGuiColorSliderGroup*>(NewChild(window, "zguicolorslidergroup", "Fog"));
  g->Hide();
  g->SetLabelText("Fog");
  g->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.9f, 0.2f)));
  // The intensity is the largest channel, 0.5, and the normalized colour is divided by it: (0.5,
  // 0.25, 0) becomes (1, 0.5, 0).
  g->SetColor(vector4(0.5f, 0.25f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(0.5f, g->GetCurrentIntensity());
  ExpectColor(vector4(1.0f, 0.5f, 0.0f, 1.0f), g->GetNormalizedColor(), "normalized");
  g->Show();
  ASSERT_NE(nullptr, g->GetSlider());
  // The slider exists only after Show and starts at the current intensity.
  EXPECT_FLOAT_EQ(0.5f, g->GetSlider()->GetVisibleRangeStart());
  EXPECT_NEAR(1.1f, g->GetSlider()->GetRangeSize(), 1e-6f);
  ExpectColor(vector4(0.5f, 0.25f, 0.0f, 1.0f), g->GetColorLabel()->GetColor(), "swatch");
  Idle();
  // The count is taken after an Idle, so only the slider move below is measured.
  const int before = Changed(g);
  g->GetSlider()->SetVisibleRangeStart(0.8f);
  Idle();  // the slider posts its change at its next frame
  // A slider value of 0.8 scales the normalized (1, 0.5, 0) to (0.8, 0.4, 0). One change is
  // posted, and the label shows the value to two decimals.
  ExpectColor(vector4(0.8f, 0.4f, 0.0f, 1.0f), g->GetColor(), "slider at 0.8");
  EXPECT_EQ(before + 1, Changed(g));
  EXPECT_STREQ("0.80", g->GetIntensityLabel()->GetText());
  ExpectColor(vector4(0.8f, 0.4f, 0.0f, 1.0f), g->GetColorLabel()->GetColor(), "swatch follows");

  // Black: no division by 0; the slider then makes greys.
  g->SetColor(vector4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(0.0f, g->GetCurrentIntensity());
  // For black the intensity is 0 and the normalized colour falls back to white, so a later slider
  // value of 0.5 gives grey 0.5.
  ExpectColor(vector4(1, 1, 1, 1), g->GetNormalizedColor(), "black normalized");
  Idle();
  g->GetSlider()->SetVisibleRangeStart(0.5f);
  Idle();
  ExpectColor(vector4(0.5f, 0.5f, 0.5f, 1.0f), g->GetColor(), "grey");
  g->SetColor(vector4(0.0f, 0.0f, 0.0f, 0.0f));
  // Alpha is kept apart from normalization: transparent black keeps alpha 0 and produces no NaN.
  EXPECT_FALSE(std::isnan(g->GetNormalizedColor().x));
  EXPECT_FLOAT_EQ(0.0f, g->GetNormalizedColor().w);
}

TEST_F(GuiColorTest, ASwatchClickOpensTheColourAdjustmentWindowWhoseChangesComeBack) {
  auto* g = static_cast<zGuiColorSliderGroup*>(NewChild(window, "zguicolorslidergroup", "Fog"));
  g->Hide();
  g->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.9f, 0.2f)));
  g->SetColor(vector4(0.5f, 0.25f, 0.0f, 1.0f));
  g->Show();
  // A ButtonDown posted as if from the swatch label opens the adjustment window, which starts with
  // the group's colour.
  Send(g->GetColorLabel(), zGuiEvent::ButtonDown);
  auto* w = dynamic_cast<zGuiColorAdjustWindow*>(g->GetColorAdjustWindow());
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(w->IsShown());
  ExpectColor(vector4(0.5f, 0.25f, 0.0f, 1.0f), w->GetColor(), "window given the colour");
  // A second click while the window is open opens no other.
  Send(g->GetColorLabel(), zGuiEvent::ButtonDown);
  EXPECT_EQ(w, g->GetColorAdjustWindow());
  // The window's colour becomes the group's, with its own intensity.
  w->SetColor(vector4(0.0f, 0.8f, 0.2f, 1.0f));
  const int before = Changed(g);
  // A SliderChanged from the window copies the window's colour into the group. (0, 0.8, 0.2) gives
  // intensity 0.8 and normalized (0, 1, 0.25), and the group posts one change.
  Send(w, zGuiEvent::SliderChanged);
  ExpectColor(vector4(0.0f, 0.8f, 0.2f, 1.0f), g->GetColor(), "from the window");
  EXPECT_FLOAT_EQ(0.8f, g->GetCurrentIntensity());
  ExpectColor(vector4(0.0f, 1.0f, 0.25f, 1.0f), g->GetNormalizedColor(), "normalized");
  EXPECT_EQ(before + 1, Changed(g));
  // The window reporting the colour the group already has changes nothing.
  Send(w, zGuiEvent::SliderChanged);
  // A repeat of the same colour posts nothing.
  EXPECT_EQ(before + 1, Changed(g));
  // A change inside the window (its colour adjust reporting) reaches the group through the window.
  w->SetColor(vector4(0.3f, 0.0f, 0.3f, 1.0f));
  // An event from the window's inner colour adjust is taken too and adds the second change.
  Send(w->GetColorAdjust(), zGuiEvent::SliderChanged);
  ExpectColor(vector4(0.3f, 0.0f, 0.3f, 1.0f), g->GetColor(), "through the window's event");
  EXPECT_EQ(before + 2, Changed(g));
  // The zRef observes the window; hiding the group destroys the window and clears the slider and
  // intensity label.
  zRef<zGuiWindow> ref(w);
  g->Hide();
  EXPECT_FALSE(ref.isvalid());
  EXPECT_EQ(nullptr, g->GetSlider());
  EXPECT_EQ(nullptr, g->GetIntensityLabel());
}

class GuiColorAdjustTest : public GuiColorTest {
 protected:
  // The adjust's sliders and picker exist only while it is shown, so they are looked up after
  // NewAdjust returns.
  zGuiColorAdjust* NewAdjust() {
    auto* a = static_cast<zGuiColorAdjust*>(NewChild(window, "zguicoloradjust", "Adjust"));
    a->Hide();
    a->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.5f, 0.6f)));
    a->Show();
    return a;
  }
  // The user moved `slider` to `v`.
  void Slide(zGuiHoriSliderGroup* slider, float v) {
    // The value is set before the event is posted, so the handler that the event drives reads the
    // new value.
    slider->SetValue(v);
    Send(slider, zGuiEvent::SliderChanged);
  }
};

TEST_F(GuiColorAdjustTest, ANewRedSetsTheBrightnessAndTheBrightnessEchoIsIgnoredOnce) {
  zGuiColorAdjust* a = NewAdjust();
  ASSERT_NE(nullptr, a->GetRedSlider());
  EXPECT_STREQ("BrignessSlider", a->GetBrightnessSlider()->GetName());
  a->SetColor(vector4(0.2f, 0.4f, 0.6f, 1.0f));
  // Brightness is the largest channel, 0.6 for (0.2, 0.4, 0.6), and the picker receives it as its
  // intensity.
  EXPECT_FLOAT_EQ(0.6f, a->GetBrightness());
  EXPECT_FLOAT_EQ(0.6f, a->GetPicker()->GetIntensity());
  EXPECT_FLOAT_EQ(0.2f, a->GetRedSlider()->GetValue());
  EXPECT_STREQ("0.40", a->GetGreenSlider()->GetRightText());
  ExpectColor(vector4(0.2f, 0.4f, 0.6f, 1.0f), a->GetActiveColorLabel()->GetColor(), "swatch");
  // SetColor guards the brightness slider: its next change is its own echo.
  Send(a->GetBrightnessSlider(), zGuiEvent::SliderChanged);

  const int before = Changed(a);
  // Red 0.9 exceeds the old brightness of 0.6, so the brightness and its slider become 0.9 and one
  // change is posted.
  Slide(a->GetRedSlider(), 0.9f);
  EXPECT_FLOAT_EQ(0.9f, a->GetBrightness());
  EXPECT_FLOAT_EQ(0.9f, a->GetBrightnessSlider()->GetValue());
  EXPECT_EQ(before + 1, Changed(a));
  // The brightness slider's echo is ignored once, whatever it reads...
  Slide(a->GetBrightnessSlider(), 0.3f);
  EXPECT_FLOAT_EQ(0.9f, a->GetBrightness());
  ExpectColor(vector4(0.9f, 0.4f, 0.6f, 1.0f), a->GetColor(), "echo ignored");
  EXPECT_EQ(before + 1, Changed(a));
  // ...and the next change scales the colour to the new brightness.
  Slide(a->GetBrightnessSlider(), 0.45f);
  EXPECT_FLOAT_EQ(0.45f, a->GetBrightness());
  // Scaling by 0.45 / 0.9 = 0.5 turns (0.9, 0.4, 0.6) into (0.45, 0.2, 0.3).
  ExpectColor(vector4(0.45f, 0.2f, 0.3f, 1.0f), a->GetColor(), "scaled");
  EXPECT_EQ(before + 2, Changed(a));
  // The colour sliders' echoes of that are ignored once each.
  Slide(a->GetGreenSlider(), 0.1f);
  // The first green event after the scaling is taken as an echo, so green stays 0.2; the next one
  // applies.
  EXPECT_FLOAT_EQ(0.2f, a->GetColor().y);
  Slide(a->GetGreenSlider(), 0.1f);
  EXPECT_FLOAT_EQ(0.1f, a->GetColor().y);
  // Alpha goes straight through.
  Slide(a->GetAlphaSlider(), 0.25f);
  EXPECT_FLOAT_EQ(0.25f, a->GetColor().w);
  ExpectColor(a->GetColor(), a->GetActiveColorLabel()->GetColor(), "swatch follows");
}

TEST_F(GuiColorAdjustTest, BrightnessOnBlackMakesAGreyAboveOneStepOf255) {
  zGuiColorAdjust* a = NewAdjust();
  a->SetColor(vector4(0.0f, 0.0f, 0.0f, 1.0f));
  Send(a->GetBrightnessSlider(), zGuiEvent::SliderChanged);  // the echo of SetColor
  // 0.002 is below one step of 1/255, so black stays exactly black; 0.5 then gives an even grey.
  Slide(a->GetBrightnessSlider(), 0.002f);
  ExpectColor(vector4(0.0f, 0.0f, 0.0f, 1.0f), a->GetColor(), "below a step", 0.0f);
  Slide(a->GetBrightnessSlider(), 0.5f);
  ExpectColor(vector4(0.5f, 0.5f, 0.5f, 1.0f), a->GetColor(), "grey", 1e-5f);
}

TEST_F(GuiColorAdjustTest, ThePickersColourTakesOverAndHidingReleasesTheChildren) {
  zGuiColorAdjust* a = NewAdjust();
  zGuiColorPicker* p = a->GetPicker();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(a, p->GetParent());
  p->SetIntensity(0.5f);
  // A centre click at intensity 0.5 picks grey 0.5, which becomes the adjust's colour and its red
  // slider's value.
  ASSERT_TRUE(p->OnButtonDown(At(p, 0.5f, 0.5f)));
  ExpectColor(vector4(0.5f, 0.5f, 0.5f, 1.0f), a->GetColor(), "picked");
  EXPECT_FLOAT_EQ(0.5f, a->GetRedSlider()->GetValue());
  zRef<zGuiColorPicker> picker(p);
  // Hiding destroys the picker and clears the slider pointers.
  a->Hide();
  EXPECT_FALSE(picker.isvalid());
  EXPECT_EQ(nullptr, a->GetAlphaSlider());
  // Without children SetColor only keeps the colour.
  a->SetColor(vector4(1, 0, 0, 1));
  // The brightness still follows the kept colour: 1 for pure red.
  EXPECT_FLOAT_EQ(1.0f, a->GetBrightness());
}

}  // namespace
}  // namespace guitest
