// Tool windows drawn for real: OpenGL offscreen, the default skin made by
// the build. A texture browser showing a texture of four coloured quadrants
// (each quadrant's colour in its corner of the view, top-left at top-left),
// and a display adjustment window whose knobs sit where the variables' values
// put them. The pictures are kept as "gui_texture_browser.png" and
// "gui_display_adjustment.png" in the test program's temporary folder.
#include <algorithm>
#include <string>
#include <vector>

#include "common/stbwrite.h"
#include "common/testenv.h"
#include "gfx2/ztexture2.h"
#include "gui/zguibrowserwindows.h"
#include "gui/zguisystemwindows.h"
#include "gui_pixels_fixture.h"
#include "variable/zvariableserver.h"

namespace guitest {
namespace {

void Append(void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append((const char*)data, size_t(size)); }

class GuiToolPixelsTest : public GuiPixelsTestBase {
 protected:
  void SetUp() override {
    GuiPixelsTestBase::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    vs = static_cast<zVariableServer*>(ks->New("zvariableserver", "/sys/servers/variable"));
    ASSERT_NE(nullptr, vs);
  }
  // Lets the window fade in and draws the frame.
  zpImage Settled() {
    Idle();
    Frame();
    SetTime(5.0);
    Idle();
    return Frame();
  }
  zVariableServer* vs = nullptr;
};

TEST_F(GuiToolPixelsTest, TheTextureBrowserShowsAFourQuadrantTextureTheRightWayUp) {
  // 64 x 64: red top-left, green top-right, blue bottom-left, yellow bottom-right.
  const int n = 64;
  std::vector<unsigned char> px(size_t(n * n * 4));
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      unsigned char* p = &px[size_t((y * n + x) * 4)];
      const bool right = x >= n / 2, bottom = y >= n / 2;
      p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
      p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
      p[2] = (bottom && !right) ? 255 : 0;
      p[3] = 255;
    }
  }
  std::string png;
  ASSERT_NE(0, stbi_write_png_to_func(Append, &png, n, n, 4, px.data(), n * 4));
  const std::string file = ztest::MakeTempDir("quads") + "/quadrants.png";
  ASSERT_TRUE(ztest::WriteFile(file, png));
  zTexture2* tex = gfx->NewTexture("quadrants");
  ASSERT_NE(nullptr, tex);
  tex->SetFilename(file.c_str());
  ASSERT_TRUE(tex->Load()) << log.text;

  auto* w = dynamic_cast<zGuiTexBrowserWindow*>(gui->NewWindow("zguitexbrowserwindow", true));
  ASSERT_NE(nullptr, w);
  for (int i = 0; i < 16 && w->GetCurrentTexture() != tex; i++) w->Step(true);
  ASSERT_EQ(tex, w->GetCurrentTexture());
  // The file name, wrapped into the value column of the lines below where it is wider than the window.
  zGuiTextView* info = w->GetInfoField();
  std::string shown = info->GetLine(0);
  for (int i = 1; i < info->GetNumLines() && info->GetLine(i)[0] == '\t'; i++) shown += info->GetLine(i) + 1;
  EXPECT_EQ("Filename:\t" + file, shown);
  const zpImage img = Settled();
  KeepPicture(img, "gui_texture_browser.png");

  const rectangle view = w->GetTextureView()->GetScreenSpaceRect();
  // The square texture keeps its proportions, centred in the view.
  const float side = std::min(view.Width() * kPixelsWidth, view.Height() * kPixelsHeight);
  const vector2 half(0.5f * side / kPixelsWidth, 0.5f * side / kPixelsHeight);
  const rectangle r(view.Midpoint() - half, view.Midpoint() + half);
  ASSERT_GT(r.Width() * kPixelsWidth, 40.0f);
  ASSERT_GT(r.Height() * kPixelsHeight, 40.0f);
  auto at = [&](float fx, float fy) { return vector2(r.corner0.x + fx * r.Width(), r.corner0.y + fy * r.Height()); };
  ExpectPixel(img, at(0.2f, 0.2f), {255, 0, 0}, "top-left quadrant");
  ExpectPixel(img, at(0.8f, 0.2f), {0, 255, 0}, "top-right quadrant");
  ExpectPixel(img, at(0.2f, 0.8f), {0, 0, 255}, "bottom-left quadrant");
  ExpectPixel(img, at(0.8f, 0.8f), {255, 255, 0}, "bottom-right quadrant");
  tex->Release();
}

TEST_F(GuiToolPixelsTest, TheDisplayAdjustmentKnobsSitWhereTheValuesPutThem) {
  auto set = [&](const char* name, float v) { vs->SetFloatVariable(vs->GetVariableHandleByName(name), v); };
  set("Saturation", 2.5f);
  set("HdrBloomScale", 7.0f);
  set("HdrBrightPassThreshold", 1.0f);
  set("HdrBrightPassOffset", 4.0f);
  vs->SetVectorVariable(vs->GetVariableHandleByName("FogDistances"), vector4(250, 750, 0, 0));
  vs->SetVectorVariable(vs->GetVariableHandleByName("CameraFocus"), vector4(50, 500, 0, 0));
  set("NoiseIntensity", 0.5f);
  set("NoiseScale", 50.0f);
  set("NoiseFrequency", 90.0f);
  using W = zGuiAdjustDisplayWindow;
  auto* w = dynamic_cast<W*>(gui->NewWindow("zguiadjustdisplaywindow", true));
  ASSERT_NE(nullptr, w);
  const zpImage img = Settled();
  KeepPicture(img, "gui_display_adjustment.png");
  ASSERT_LE(w->GetScreenSpaceRect().corner1.y, 1.0f);

  const float a = gui->GetSkin()->GetActiveWindowColor().w;
  const Rgb window = Over(Fill("window"), {0, 0, 0}, a);
  const Rgb trackFill = Over(Fill("slidertrack"), Over(Fill("sliderhori_bg"), window, a), a);
  const Rgb knobFill = Over(Fill("sliderknobhori_n"), trackFill, a);
  const float arrow = gui->ComputeScreenSpaceBrushSize("arrowleft_n").x;
  struct Knob {
    int widget;
    float value, minValue, maxValue, knob;
  };
  const Knob knobs[] = {
      {W::Saturate, 2.5f, 0, 5, 0.5f},           {W::HdrBloomIntensity, 7, 0, 10, 1},
      {W::HdrBrightPassThreshold, 1, 0, 5, 1},   {W::HdrBrightPassOffset, 4, 0, 5, 1},
      {W::FogNear, 250, 0.1f, 1000, 100},        {W::FogFar, 750, 0.1f, 1000, 100},
      {W::FocusDist, 50, 0, 100, 10},            {W::FocusLength, 500, 0.01f, 1000, 100},
      {W::NoiseIntensity, 0.5f, 0, 1, 0.1f},     {W::NoiseScale, 50, 1, 100, 10},
      {W::NoiseFreq, 90, 0, 100, 10},
  };
  for (const Knob& k : knobs) {
    zGuiHoriSliderGroup* g = w->GetSlider(k.widget);
    ASSERT_NE(nullptr, g);
    const rectangle sr = g->GetSlider()->GetScreenSpaceRect();
    const float range = k.maxValue - k.minValue + k.knob;
    const float share = arrow / sr.Width(), track = 1.0f - 2.0f * share;
    const float p0 = sr.corner0.x + sr.Width() * (share + track * (k.value - k.minValue) / range);
    const float p1 = sr.corner0.x + sr.Width() * (share + track * (k.value - k.minValue + k.knob) / range);
    const float midY = sr.Midpoint().y;
    ExpectPixel(img, vector2(0.5f * (p0 + p1), midY), knobFill, g->GetName());
    // The track beside the knob, where there is room for it.
    const float left = sr.corner0.x + arrow;
    if (p0 - left > 0.01f) ExpectPixel(img, vector2(0.5f * (left + p0), midY), trackFill, g->GetName());
  }
}

}  // namespace
}  // namespace guitest
