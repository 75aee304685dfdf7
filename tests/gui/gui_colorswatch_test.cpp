// A colour row's adjustment window, opened from the real tool windows (the
// display adjustments' Fog Color, the scene control's light colours) drawn for
// real on OpenGL offscreen, worked only by clicks posted on the application
// window's event queue: opening the window from the swatch and closing it with
// its X, three times, leaves the colour where it was (in the variable or light
// that holds it, on the swatch, in the intensity text), also a colour above
// what the window's sliders reach; moving the window by its title bar changes
// nothing either, also after the row's own slider moved; a click in the window
// lands once, and the row shows the window's colour with its intensity. A
// colour the row gets while the window is open (its own slider, Reset) shows
// in the window, and the window's next pick or slider step lands from it.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "common/waitfor.h"
#include "gfx2/zwindowinput.h"
#include "gui/zguicolor.h"
#include "gui/zguiscenecontrolwindow.h"
#include "gui/zguisystemwindows.h"
#include "gui/zguitoolwindows.h"
#include "gui_pixels_fixture.h"
#include "gui_scenetool_fixture.h"
#include "scene/zlightnode.h"
#include "scene/ztransformnode.h"
#include "variable/zvariableserver.h"

namespace guitest {
namespace {

class GuiColorSwatchTest : public GuiPixelsTestBase {
 protected:
  void SetUp() override {
    GuiPixelsTestBase::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Z_ADD_MODULE(ks, zscenenode);
    Z_ADD_MODULE(ks, ztransformnode);
    Z_ADD_MODULE(ks, zabstractshadernode);
    Z_ADD_MODULE(ks, zlightnode);
    vs = static_cast<zVariableServer*>(ks->New("zvariableserver", "/sys/servers/variable"));
    listener = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "listener"));
    listener->Hide();
    gui->RegisterEventListener(listener);
  }
  void TearDown() override {
    if (zRoot* usr = ks->Lookup("/usr")) usr->Release();
    GuiPixelsTestBase::TearDown();
  }
  // One frame a tenth of a second after the last: what was posted on the window's queue, then the picture.
  zpImage Step() {
    now += 0.1;
    SetTime(now);
    PumpWindow();
    return Frame();
  }
  // Four frames, twice a window's fade: windows have faded in, sliders have reported their new places.
  zpImage Settle() {
    for (int i = 0; i < 3; i++) Step();
    return Step();
  }
  // A left click at a point of the picture, through the application window.
  void Click(const vector2& p) {
    ASSERT_TRUE(input->PostMouse(zWindowInputEvent::MouseMove, 0, p.x, p.y));
    ASSERT_TRUE(input->PostMouse(zWindowInputEvent::ButtonDown, 0, p.x, p.y));
    ASSERT_TRUE(input->PostMouse(zWindowInputEvent::ButtonUp, 0, p.x, p.y));
    Step();
  }
  // A left-button drag from one point to another, through the application window.
  void Drag(const vector2& from, const vector2& to) {
    ASSERT_TRUE(input->PostMouse(zWindowInputEvent::MouseMove, 0, from.x, from.y));
    ASSERT_TRUE(input->PostMouse(zWindowInputEvent::ButtonDown, 0, from.x, from.y));
    ASSERT_TRUE(input->PostMouse(zWindowInputEvent::MouseMove, 0, to.x, to.y));
    ASSERT_TRUE(input->PostMouse(zWindowInputEvent::ButtonUp, 0, to.x, to.y));
    Step();
  }
  static vector2 At(zGuiWidget* w, float u, float v) {
    const rectangle r = w->GetScreenSpaceRect();
    return vector2(r.corner0.x + u * r.Width(), r.corner0.y + v * r.Height());
  }
  // The widget named `name` below `w`, found as a script finds it.
  zGuiWidget* Named(zGuiWidget* w, const char* name) {
    const std::string path = Tcl("zguiFindWidget " + std::string(w->GetFullName().Get()) + " " + name);
    return dynamic_cast<zGuiWidget*>(ks->Lookup(path.c_str()));
  }
  // Clicks a row's swatch; the colour adjustment window it opened, faded in (null when none opened).
  zGuiColorAdjustWindow* ClickSwatch(zGuiColorSliderGroup* row, const vector2& swatch) {
    Click(swatch);
    auto* adjust = dynamic_cast<zGuiColorAdjustWindow*>(row->GetColorAdjustWindow());
    if (adjust) Settle();
    return adjust;
  }
  // Clicks the X of a window and waits until the GUI server has released it.
  void CloseWithX(zGuiWindow* w) {
    zRef<zGuiWindow> ref(w);
    zGuiWidget* x = Named(w, "CloseButton");
    ASSERT_NE(nullptr, x);
    Click(At(x, 0.5f, 0.5f));
    ASSERT_TRUE(ztest::WaitFor([&] {
      Step();
      return !ref.isvalid();
    })) << w->GetName();
  }
  static uint32_t Pixel(const zpImage& img, const vector2& p) {
    return img.GetARGB(int(p.x * float(kPixelsWidth)), int(p.y * float(kPixelsHeight))) & 0xffffff;
  }
  static std::string Text(float intensity) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.2f", double(intensity));
    return buf;
  }
  static float Largest(const vector4& c) { return std::max(c.x, std::max(c.y, c.z)); }
  // The light stage the scene control window works on.
  zLightNode* Stage(zShaderState::Param p, const vector4& c) {
    ks->New("ztransformnode", "/usr/scene/default/stdlight");
    auto* light = dynamic_cast<zLightNode*>(ks->New("zlightnode", "/usr/scene/default/stdlight/l"));
    if (light) light->SetVector(p, c);
    return light;
  }
  template <class T>
  T* Open(const char* cls) {
    const std::string path = Tcl(std::string("/sys/servers/gui.newwindow ") + cls + " true");
    return dynamic_cast<T*>(ks->Lookup(path.c_str()));
  }
  // A colour row in its tool window, and where the colour it edits is held: the display adjustments' Fog Color
  // (the variable) or the scene control's row of the light colour `param` (the staged light).
  struct ColorRow {
    bool fog = false;
    zShaderState::Param param = zShaderState::LightDiffuse;
    zGuiClientWindow* tool = nullptr;
    zGuiColorSliderGroup* row = nullptr;
    zLightNode* light = nullptr;
  };
  // Sets the colour's holder to `color` and opens the tool window with its row (row null when it failed).
  ColorRow OpenRow(bool fog, zShaderState::Param param, const vector4& color) {
    ColorRow r;
    r.fog = fog;
    r.param = param;
    if (fog) {
      vs->SetVectorVariable(vs->GetVariableHandleByName("FogColor"), color);
      auto* d = Open<zGuiAdjustDisplayWindow>("zguiadjustdisplaywindow");
      r.tool = d;
      if (d) r.row = d->GetColorGroup(zGuiAdjustDisplayWindow::FogColor);
    } else {
      r.light = Stage(param, color);
      auto* s = Open<zGuiSceneControlWindow>("zguiscenecontrolwindow");
      r.tool = s;
      if (s && r.light) r.row = param == zShaderState::LightDiffuse ? s->GetDiffuse() : s->GetAmbient();
    }
    return r;
  }
  // The colour its holder has now.
  vector4 Held(const ColorRow& r) {
    return r.fog ? vs->GetVectorVariable(vs->GetVariableHandleByName("FogColor"))
                 : r.light->FindArg(r.param)->GetVector4();
  }

  zVariableServer* vs = nullptr;
  TestWidget* listener = nullptr;
  double now = 1.0;
};

TEST_F(GuiColorSwatchTest, OpeningAndClosingTheAdjustmentWindowKeepsTheColourAndAClickInItLandsOnce) {
  // A Fog Color row (no light parameter) or a light colour of the scene control window.
  struct Case {
    const char* what;
    bool fog;
    zShaderState::Param param;
    vector4 color;
  };
  const Case cases[] = {
      {"Fog Color at 0.42", true, zShaderState::LightDiffuse, vector4(0.42f, 0.2f, 0.168f, 1.0f)},
      {"Diffuse at 0.90", false, zShaderState::LightDiffuse, vector4(0.9f, 0.9f, 0.9f, 1.0f)},
      // The window's sliders end at 1: red at 2, green at 1.2 and alpha at 1.5 are beyond them.
      {"Ambient at 2.00", false, zShaderState::LightAmbient, vector4(2.0f, 1.2f, 0.5f, 1.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The colour where the tool window finds it; the colour the owner of the setting holds.
    const ColorRow opened = OpenRow(c.fog, c.param, c.color);
    zGuiClientWindow* tool = opened.tool;
    zGuiColorSliderGroup* row = opened.row;
    const auto owner = [&] { return Held(opened); };
    ASSERT_NE(nullptr, row);
    zpImage img = Settle();
    const vector4 held = owner();
    const vector2 swatch = At(row->GetColorLabel(), 0.5f, 0.5f);
    const uint32_t drawn = Pixel(img, swatch);
    const std::string intensityText = row->GetIntensityLabel()->GetText();
    EXPECT_EQ(held, row->GetColor());
    EXPECT_EQ(Text(Largest(held)), intensityText);

    for (int round = 1; round <= 3; round++) {
      SCOPED_TRACE("open and close " + std::to_string(round));
      auto* adjust = ClickSwatch(row, swatch);
      ASSERT_NE(nullptr, adjust);
      EXPECT_STREQ(intensityText.c_str(), adjust->GetColorAdjust()->GetBrightnessSlider()->GetRightText())
          << "the window opens with the row's intensity";
      ASSERT_NO_FATAL_FAILURE(CloseWithX(adjust));
      img = Settle();
      EXPECT_EQ(held, owner());
      EXPECT_EQ(held, row->GetColor());
      EXPECT_EQ(drawn, Pixel(img, swatch)) << "the swatch";
      EXPECT_EQ(intensityText, row->GetIntensityLabel()->GetText());
    }

    // The window moved aside by its title bar, the row's own slider one step up, the window moved again: the
    // window's sliders report their new places, the row keeps its new intensity.
    auto* adjust = ClickSwatch(row, swatch);
    ASSERT_NE(nullptr, adjust);
    zGuiWidget* title = Named(adjust, "TitleBar");
    ASSERT_NE(nullptr, title);
    Drag(At(title, 0.3f, 0.5f), At(title, 0.3f, 0.5f) + vector2(0.5f, 0.0f));
    Settle();
    EXPECT_EQ(held, owner()) << "the window moved";
    Click(At(Named(row->GetSlider(), "PosButton"), 0.5f, 0.5f));
    Settle();
    const vector4 brighter = owner();
    EXPECT_NEAR(Largest(held) + 0.01f, Largest(brighter), 1e-5f);
    Drag(At(title, 0.3f, 0.5f), At(title, 0.3f, 0.5f) + vector2(0.0f, 0.2f));
    Settle();
    EXPECT_EQ(brighter, owner()) << "the window moved again";
    EXPECT_EQ(brighter, row->GetColor());

    // A click in the window's colour wheel, then one on the red slider's left arrow: each lands once.
    zGuiColorAdjust* a = adjust->GetColorAdjust();
    const std::function<void()> changes[] = {
        [&] { Click(At(a->GetPicker(), 0.7f, 0.35f)); },
        [&] { Click(At(Named(a->GetRedSlider(), "NegButton"), 0.5f, 0.5f)); },
    };
    for (const auto& change : changes) {
      const vector4 before = owner();
      const int posted = listener->CountEvents(zGuiEvent::SliderChanged, row);
      change();
      Settle();
      const vector4 shown = adjust->GetColor();
      EXPECT_NE(before, shown) << "the click changed the window's colour";
      EXPECT_EQ(posted + 1, listener->CountEvents(zGuiEvent::SliderChanged, row));
      EXPECT_EQ(shown, owner());
      EXPECT_EQ(shown, row->GetColor());
      EXPECT_EQ(shown, row->GetColorLabel()->GetColor());
      EXPECT_FLOAT_EQ(Largest(shown), row->GetSlider()->GetVisibleRangeStart());
      EXPECT_EQ(Text(Largest(shown)), row->GetIntensityLabel()->GetText());
    }
    const vector4 chosen = owner();
    ASSERT_NO_FATAL_FAILURE(CloseWithX(adjust));
    Settle();
    EXPECT_EQ(chosen, owner()) << "closed after the changes";
    ASSERT_NO_FATAL_FAILURE(CloseWithX(tool));
    if (zRoot* usr = ks->Lookup("/usr")) usr->Release();
  }
}

// The row's colour changed from outside the open window (the row's own slider, the display adjustments' Reset):
// the window shows the new colour, and its picker and sliders work from it. Picking the point picked before the
// change gives that point's hue at the row's intensity and lands in the row and its owner, once; steps of the
// window's green and brightness sliders land once each too.
TEST_F(GuiColorSwatchTest, AColourTheRowGetsWhileTheWindowIsOpenIsShownThereAndTheNextPickLands) {
  struct Case {
    const char* what;
    bool fog;    // the display adjustments' Fog Color, else the scene control's Diffuse
    bool reset;  // the display adjustments' Reset, else a click in the row's slider beside its knob (a page up)
    vector4 color;
  };
  const Case cases[] = {
      {"Fog Color, its slider", true, false, vector4(0.42f, 0.2f, 0.168f, 1.0f)},
      {"Fog Color, Reset", true, true, vector4(0.42f, 0.2f, 0.168f, 1.0f)},
      {"Diffuse, its slider", false, false, vector4(0.3f, 0.6f, 0.45f, 1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ColorRow opened = OpenRow(c.fog, zShaderState::LightDiffuse, c.color);
    zGuiClientWindow* tool = opened.tool;
    zGuiColorSliderGroup* row = opened.row;
    const auto owner = [&] { return Held(opened); };
    ASSERT_NE(nullptr, row);
    Settle();
    const vector2 swatch = At(row->GetColorLabel(), 0.5f, 0.5f);
    auto* adjust = ClickSwatch(row, swatch);
    ASSERT_NE(nullptr, adjust);
    // The window aside, right of the tool window, so that the row's slider and the Reset button are free to click.
    zGuiWidget* title = Named(adjust, "TitleBar");
    ASSERT_NE(nullptr, title);
    const vector2 grip = At(title, 0.3f, 0.5f);
    const float aside = tool->GetScreenSpaceRect().corner1.x + 0.02f - adjust->GetScreenSpaceRect().corner0.x;
    Drag(grip, grip + vector2(aside, 0.0f));
    Settle();
    ASSERT_GT(adjust->GetScreenSpaceRect().corner0.x, tool->GetScreenSpaceRect().corner1.x) << "the window aside";
    zGuiColorAdjust* a = adjust->GetColorAdjust();
    ASSERT_NE(nullptr, a);
    const vector2 point = At(a->GetPicker(), 0.7f, 0.35f);
    Click(point);
    Settle();
    const vector4 picked = owner();
    ASSERT_NE(c.color, picked) << "the first pick";
    ASSERT_EQ(picked, row->GetColor());

    const int page = listener->CountEvents(zGuiEvent::SliderChanged, row);
    if (c.reset) {
      zGuiWidget* reset = Named(tool, "ResetButton");
      ASSERT_NE(nullptr, reset);
      Click(At(reset, 0.5f, 0.5f));
    } else {
      zGuiWidget* beside = Named(row->GetSlider(), "PosArea");
      ASSERT_NE(nullptr, beside);
      Click(At(beside, 0.5f, 0.5f));
    }
    Settle();
    const vector4 now = row->GetColor();
    EXPECT_EQ(now, owner());
    if (c.reset) {
      EXPECT_EQ(c.color, now) << "Reset brings back the colour found at opening";
    } else {
      EXPECT_NEAR(Largest(picked) + row->GetSlider()->GetVisibleRangeSize(), Largest(now), 1e-5f) << "a page up";
      EXPECT_EQ(page + 1, listener->CountEvents(zGuiEvent::SliderChanged, row));
    }
    // The window shows it: its colour, its swatch, its sliders' texts.
    EXPECT_EQ(now, a->GetColor());
    EXPECT_EQ(now, a->GetActiveColorLabel()->GetColor());
    EXPECT_STREQ(row->GetIntensityLabel()->GetText(), a->GetBrightnessSlider()->GetRightText());
    EXPECT_EQ(Text(now.x), a->GetRedSlider()->GetRightText());
    EXPECT_EQ(Text(now.y), a->GetGreenSlider()->GetRightText());
    EXPECT_EQ(Text(now.z), a->GetBlueSlider()->GetRightText());

    // The point picked before: its hue at the row's intensity, in the window, the row and the owner.
    const int posted = listener->CountEvents(zGuiEvent::SliderChanged, row);
    Click(point);
    Settle();
    const vector4 chosen = a->GetColor();
    EXPECT_FLOAT_EQ(Largest(now), Largest(chosen)) << "picked at the row's intensity";
    EXPECT_NEAR(picked.x / Largest(picked), chosen.x / Largest(chosen), 1e-5f) << "red of the hue";
    EXPECT_NEAR(picked.y / Largest(picked), chosen.y / Largest(chosen), 1e-5f) << "green of the hue";
    EXPECT_NEAR(picked.z / Largest(picked), chosen.z / Largest(chosen), 1e-5f) << "blue of the hue";
    EXPECT_EQ(chosen, row->GetColor());
    EXPECT_EQ(chosen, row->GetColorLabel()->GetColor());
    EXPECT_EQ(chosen, owner());
    if (c.reset) {
      // Reset's colour has another hue: the pick is a change, posted once.
      EXPECT_NE(now, chosen);
      EXPECT_EQ(posted + 1, listener->CountEvents(zGuiEvent::SliderChanged, row));
    } else {
      // The row's slider kept the picked hue: the same point gives the row's colour again.
      EXPECT_LE(listener->CountEvents(zGuiEvent::SliderChanged, row), posted + 1);
    }

    // A step down on the window's green slider (green is not the largest: the brightness stays), then one on its
    // brightness slider: each lands once. The sliders end at 1.
    ASSERT_LT(chosen.y, Largest(chosen));
    struct Step {
      const char* what;
      zGuiHoriSliderGroup* slider;
      float from;
      std::function<float(const vector4&)> read;
    };
    const Step steps[] = {
        {"green", a->GetGreenSlider(), chosen.y, [](const vector4& v) { return v.y; }},
        {"brightness", a->GetBrightnessSlider(), Largest(chosen), [](const vector4& v) { return Largest(v); }},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      zGuiWidget* down = Named(step.slider, "NegButton");
      ASSERT_NE(nullptr, down);
      const int before = listener->CountEvents(zGuiEvent::SliderChanged, row);
      Click(At(down, 0.5f, 0.5f));
      Settle();
      EXPECT_NEAR(std::min(step.from, 1.0f) - 0.01f, step.read(owner()), 1e-5f);
      EXPECT_EQ(before + 1, listener->CountEvents(zGuiEvent::SliderChanged, row));
      EXPECT_EQ(a->GetColor(), owner());
      EXPECT_EQ(a->GetColor(), row->GetColor());
    }

    ASSERT_NO_FATAL_FAILURE(CloseWithX(adjust));
    ASSERT_NO_FATAL_FAILURE(CloseWithX(tool));
    if (zRoot* usr = ks->Lookup("/usr")) usr->Release();
  }
}

}  // namespace
}  // namespace guitest
