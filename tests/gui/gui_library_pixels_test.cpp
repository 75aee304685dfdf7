// The library widgets drawn for real: OpenGL offscreen, the default skin the
// build makes, one client window holding a tabbed layout (second tab
// active), a colour picker, a red colour label, a fill bar at one half and a
// diagram canvas. Known pixels are compared with the skin table's colours
// and the picture is kept as "gui_library_widgets.png" in the test program's
// temporary folder for a person to look at.
#include <algorithm>
#include <string>

#include "gui/zguibar.h"
#include "gui/zguicanvas.h"
#include "gui/zguicheckbutton.h"
#include "gui/zguicolor.h"
#include "gui/zguitabbedlayout.h"
#include "gui_pixels_fixture.h"

namespace guitest {
namespace {

class GuiLibraryPixelsTest : public GuiPixelsTestBase {
 protected:
  // A child of the window's layout at `r` (layout units), hidden, for the caller to configure and show.
  template <class T>
  T* Child(const char* cls, const char* name, const rectangle& r) {
    ks->PushCwd(layout);
    T* w = dynamic_cast<T*>(ks->New(cls, name));
    ks->PopCwd();
    EXPECT_NE(nullptr, w) << cls;
    w->Hide();
    w->SetRect(r);
    return w;
  }
  // The darkest of the pixels within `radius` pixels of screen point p, as the sum of its channels.
  static int Darkest(const zpImage& img, const vector2& p, int radius) {
    const int x0 = int(p.x * float(kPixelsWidth)), y0 = int(p.y * float(kPixelsHeight));
    int best = 3 * 255;
    for (int y = y0 - radius; y <= y0 + radius; y++) {
      for (int x = x0 - radius; x <= x0 + radius; x++) {
        const uint32_t argb = img.GetARGB(x, y);
        best = std::min(best, int((argb >> 16) & 0xff) + int((argb >> 8) & 0xff) + int(argb & 0xff));
      }
    }
    return best;
  }
  zGuiFormLayout* layout = nullptr;
};

TEST_F(GuiLibraryPixelsTest, TabsPickerSwatchBarAndDiagramInTheDefaultSkin) {
  auto* w = static_cast<zGuiClientWindow*>(gui->NewWindow("zguiclientwindow", true));
  w->SetTitle("Library widgets");
  w->SetRect(rectangle(vector2(0.05f, 0.05f), vector2(0.95f, 0.95f)));
  layout = w->GetFormLayout();
  ASSERT_NE(nullptr, layout);

  auto* tabs = Child<zGuiTabbedLayout>("zguitabbedlayout", "Tabs", rectangle(vector2(0.02f, 0.02f), vector2(0.45f, 0.3f)));
  tabs->SetNumTabs(3);
  tabs->Show();
  tabs->SetActiveTab(1);

  auto* picker = Child<zGuiColorPicker>("zguicolorpicker", "Picker", rectangle());
  picker->Show();
  const vector2 ps = picker->GetMinSize();
  picker->SetRect(rectangle(vector2(0.5f, 0.02f), vector2(0.5f + ps.x, 0.02f + ps.y)));

  auto* swatch = Child<zGuiColorLabel>("zguicolorlabel", "Swatch", rectangle(vector2(0.02f, 0.35f), vector2(0.2f, 0.45f)));
  swatch->SetColor(vector4(1, 0, 0, 1));
  swatch->Show();

  auto* bar = Child<zGuiBar>("zguibar", "Bar", rectangle(vector2(0.25f, 0.35f), vector2(0.65f, 0.45f)));
  bar->SetDisabledBrush("list_background");
  bar->SetDefaultBrush("list_selection");
  bar->SetFillState(0.5f);
  bar->Show();

  auto* diagram =
      Child<zGuiDiagramCanvas>("zguidiagramcanvas", "Diagram", rectangle(vector2(0.02f, 0.5f), vector2(0.6f, 0.78f)));
  diagram->SetShowYValues(true);
  diagram->SetYRange(0, 10);
  diagram->Show();

  Idle();
  Frame();  // the window starts fading in
  SetTime(5.0);
  const zpImage img = Frame();
  KeepPicture(img, "gui_library_widgets.png");

  const float a = gui->GetSkin()->GetActiveWindowColor().w;
  const Rgb window = Over(Fill("window"), {0, 0, 0}, a);
  // The active tab shows its pressed brush, the others their normal one.
  ExpectPixel(img, tabs->GetTabButtonAt(1)->GetScreenSpaceRect().Midpoint(), Over(Fill("tabbutton_p"), window, a),
              "active tab");
  ExpectPixel(img, tabs->GetTabButtonAt(2)->GetScreenSpaceRect().Midpoint(), Over(Fill("tabbutton_n"), window, a),
              "other tab");
  // The picker: white in the middle, red near its right corner.
  const rectangle pr = picker->GetScreenSpaceRect();
  ExpectPixel(img, pr.Midpoint(), Over({255, 255, 255}, window, a), "picker centre");
  // Near the right corner the wheel is red with a trace of green and blue (the wheel formula, as the skin drew it).
  const vector4 wheel = picker->WheelColor(vector2(1.1f * 0.93f - 0.05f, 0.5f));
  EXPECT_GT(wheel.x, 0.99f);
  EXPECT_LT(wheel.y, 0.1f);
  ExpectPixel(img, vector2(pr.corner0.x + 0.93f * pr.Width(), pr.Midpoint().y),
              Over({255.0f * wheel.x, 255.0f * wheel.y, 255.0f * wheel.z}, window, a), "picker right corner");
  // The red swatch.
  ExpectPixel(img, swatch->GetScreenSpaceRect().Midpoint(), Over({255, 0, 0}, window, a), "swatch");
  // The bar: fill on the left half, background on the right.
  const rectangle br = bar->GetScreenSpaceRect();
  ExpectPixel(img, vector2(br.corner0.x + 0.25f * br.Width(), br.Midpoint().y), Over(Fill("list_selection"), window, a),
              "bar fill");
  ExpectPixel(img, vector2(br.corner0.x + 0.75f * br.Width(), br.Midpoint().y),
              Over(Fill("list_background"), window, a), "bar background");
  // The diagram's axes are black lines over the window.
  const rectangle cr = diagram->GetCanvas()->GetScreenSpaceRect();
  const vector2 yAxis(cr.corner0.x + 0.01f * cr.Width(), cr.corner0.y + 0.5f * cr.Height());
  const vector2 xAxis(cr.corner0.x + 0.5f * cr.Width(), cr.corner0.y + 0.99f * cr.Height());
  EXPECT_LT(Darkest(img, yAxis, 1), 40) << "y axis";
  EXPECT_LT(Darkest(img, xAxis, 1), 40) << "x axis";
  // Between the axes there is only the window.
  ExpectPixel(img, vector2(cr.corner0.x + 0.5f * cr.Width(), cr.corner0.y + 0.5f * cr.Height()), window,
              "inside the diagram");
}

}  // namespace
}  // namespace guitest
