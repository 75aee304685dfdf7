// The GUI drawn for real: OpenGL offscreen, the default skin made by the
// build, a client window holding a button and a label. The pixels are read
// back and compared with the brushes' colours from the skin table, and the
// picture is kept as "gui_client_window.png" in the test program's temporary folder for
// a person to look at. A render path whose GUI pass draws the GUI is checked
// the same way.
#include <cstdlib>

#include "gui/zguibutton.h"
#include "gui/zguiformlayout.h"
#include "gui/zguilabel.h"
#include "gui_pixels_fixture.h"
#include "kernel/zfileserver2.h"
#include "renderpath/zrenderpath2.h"
#include "renderpath/zrpsection.h"
#include "renderpath/zrppass.h"
#include "common/testenv.h"

namespace guitest {
namespace {

class GuiPixelsTest : public GuiPixelsTestBase {
 protected:
  // A client window at (0.1, 0.1)-(0.7, 0.7) with a text button and a pink label in its layout.
  zGuiClientWindow* BuildWindow() {
    zGuiClientWindow* w = static_cast<zGuiClientWindow*>(gui->NewWindow("zguiclientwindow", true));
    w->SetTitle("Offscreen");
    w->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.7f, 0.7f)));
    zGuiFormLayout* layout = w->GetFormLayout();
    ks->PushCwd(layout);
    button = static_cast<zGuiTextButton*>(ks->New("zguitextbutton", "Button"));
    button->SetDefaultBrush("button_n");
    button->SetPressedBrush("button_p");
    button->SetHighlightBrush("button_h");
    button->SetText("Press");
    button->SetFont("GuiSmall");
    button->SetColor(gui->GetSkin()->GetButtonTextColor());
    const vector2 size = gui->ComputeScreenSpaceBrushSize("button_n");
    button->SetMinSize(size);
    button->SetMaxSize(size);
    label = static_cast<zGuiLabel*>(ks->New("zguilabel", "Swatch"));
    label->SetDefaultBrush("pink");
    ks->PopCwd();
    layout->AttachForm(button, zGuiFormLayout::Left, 0.02f);
    layout->AttachForm(button, zGuiFormLayout::Bottom, 0.02f);
    layout->AttachForm(label, zGuiFormLayout::Top, 0.02f);
    layout->AttachForm(label, zGuiFormLayout::Right, 0.02f);
    layout->AttachPos(label, zGuiFormLayout::Left, 0.6f);
    layout->AttachPos(label, zGuiFormLayout::Bottom, 0.4f);
    w->UpdateLayout(w->GetRect());
    return w;
  }
  zGuiTextButton* button = nullptr;
  zGuiLabel* label = nullptr;
};

TEST_F(GuiPixelsTest, AClientWindowWithAButtonAndALabelInTheDefaultSkin) {
  zGuiClientWindow* w = BuildWindow();
  Idle();
  // The first drawn frame starts the fade-in at alpha 0: nothing shows yet.
  zpImage first = Frame([&] { gui->Render(); });
  ExpectPixel(first, vector2(0.4f, 0.4f), {0, 0, 0}, "faded-in window, first frame");
  SetTime(2.0);
  zpImage img = Frame([&] { gui->Render(); });
  KeepPicture(img, "gui_client_window.png");

  const float a = gui->GetSkin()->GetActiveWindowColor().w;
  const Rgb black{0, 0, 0};
  const Rgb window = Over(Fill("window"), black, a);
  const rectangle wr = w->GetScreenSpaceRect();
  const rectangle title =
      static_cast<zGuiWidget*>(ks->Lookup((std::string(w->GetFullName().Get()) + "/TitleBar").c_str()))
          ->GetScreenSpaceRect();
  const rectangle br = button->GetScreenSpaceRect();
  const rectangle lr = label->GetScreenSpaceRect();
  // The window body between its widgets.
  ExpectPixel(img, vector2(wr.corner0.x + 0.05f, wr.Midpoint().y), window, "window");
  // The title bar left of its centred caption.
  ExpectPixel(img, vector2(title.corner0.x + 0.02f, title.Midpoint().y), Over(Fill("titlebar"), window, a),
              "title bar");
  // The button's corner area, clear of its caption.
  ExpectPixel(img, vector2(br.corner0.x + 0.01f, br.corner0.y + 0.01f), Over(Fill("button_n"), window, a), "button");
  // The label's middle.
  ExpectPixel(img, lr.Midpoint(), Over(Fill("pink"), window, a), "label");
  // Outside the window the clear colour is untouched.
  ExpectPixel(img, vector2(0.9f, 0.9f), black, "background");
  // Its close button is there (reddish, top right of the title bar).
  const rectangle cr =
      static_cast<zGuiWidget*>(ks->Lookup((std::string(w->GetFullName().Get()) + "/CloseButton").c_str()))
          ->GetScreenSpaceRect();
  ExpectPixel(img, vector2(cr.corner0.x + 0.003f, cr.corner0.y + 0.006f), Over(Fill("close_n"), Over(Fill("titlebar"), window, a), a),
              "close button");
}

// The default skin's windows are opaque: where a window lies over another one (and over the other one's pink
// label), only the front window's own brush shows, and the back window hides the cleared background; only the
// fade-in lets anything through.
TEST_F(GuiPixelsTest, AnOpenWindowHidesWhatLiesBehindIt) {
  zGuiClientWindow* back = BuildWindow();
  zGuiClientWindow* front = static_cast<zGuiClientWindow*>(gui->NewWindow("zguiclientwindow", true));
  front->SetTitle("Front");
  // Over the back window's pink label and part of its body, with a corner outside it.
  const rectangle lr = label->GetScreenSpaceRect();
  front->SetRect(rectangle(vector2(lr.corner0.x - 0.1f, lr.Midpoint().y), vector2(0.9f, 0.9f)));
  front->UpdateLayout(front->GetRect());
  Idle();
  Frame();
  SetTime(2.0);
  Idle();
  zpImage img = Frame();
  KeepPicture(img, "gui_opaque_windows.png");

  const Rgb windowFill = Fill("window");
  const vector4 active = gui->GetSkin()->GetActiveWindowColor();
  const vector4 inactive = gui->GetSkin()->GetInactiveWindowColor();
  EXPECT_FLOAT_EQ(1.0f, active.w);
  EXPECT_FLOAT_EQ(1.0f, inactive.w);
  const Rgb frontBody{windowFill.r * active.x, windowFill.g * active.y, windowFill.b * active.z};
  const Rgb backBody{windowFill.r * inactive.x, windowFill.g * inactive.y, windowFill.b * inactive.z};
  const rectangle fr = front->GetScreenSpaceRect(), br = back->GetScreenSpaceRect();
  const float titleBottom =
      static_cast<zGuiWidget*>(ks->Lookup((std::string(front->GetFullName().Get()) + "/TitleBar").c_str()))
          ->GetScreenSpaceRect()
          .corner1.y;
  ASSERT_LT(titleBottom + 0.01f, lr.corner1.y) << "the front window's body covers the label";
  struct Case {
    vector2 at;
    Rgb want;
    const char* what;
  };
  const Case cases[] = {
      // The front window over the back window's label: the label does not show through.
      {vector2(lr.Midpoint().x, 0.5f * (titleBottom + lr.corner1.y)), frontBody, "front over the label"},
      // The front window over the back window's body.
      {vector2(fr.corner0.x + 0.02f, br.corner1.y - 0.03f), frontBody, "front over the back body"},
      // The front window over nothing but the cleared background.
      {vector2(0.5f * (br.corner1.x + fr.corner1.x), fr.corner1.y - 0.02f), frontBody, "front over the background"},
      // The back window where nothing covers it.
      {vector2(br.corner0.x + 0.05f, br.Midpoint().y), backBody, "back window"},
  };
  for (const Case& c : cases) ExpectPixel(img, c.at, c.want, c.what);
}

TEST_F(GuiPixelsTest, ARenderPathGuiPassDrawsTheGui) {
  zGuiClientWindow* w = BuildWindow();
  Idle();
  const std::string dir = ztest::MakeTempDir("rp");
  ASSERT_TRUE(ztest::WriteFile(dir + "/gui.xml", R"(<RenderPath name="gui" shaderPath="shaders:">
  <Shader name="gui" file="shaders:gui.fx"/>
  <Section name="default">
    <Pass name="gui" shader="gui" clearColor="0 0 0 1" drawGui="true"/>
  </Section>
</RenderPath>)"));
  ks->New("zvariableserver", "/sys/servers/variable");
  zRenderPath2 rp;
  rp.SetFilename((dir + "/gui.xml").c_str());
  ASSERT_TRUE(rp.OpenXml());
  ASSERT_TRUE(rp.Open());
  rp.CloseXml();
  auto walk = [&] {
    zRpSection& sec = rp.GetSection(rp.FindSectionIndex("default"));
    sec.Begin();
    zRpPass& pass = sec.GetPass(0);
    pass.Begin();
    pass.End();
    sec.End();
  };
  Frame(walk, false);
  SetTime(2.0);
  zpImage img = Frame(walk, false);
  const float a = gui->GetSkin()->GetActiveWindowColor().w;
  ExpectPixel(img, vector2(w->GetScreenSpaceRect().corner0.x + 0.05f, w->GetScreenSpaceRect().Midpoint().y),
              Over(Fill("window"), {0, 0, 0}, a), "window through the render path");
  rp.Close();
}

}  // namespace
}  // namespace guitest
