// Blinking as it is drawn: a label's highlight brush and its blink text
// colour by the blink rate, a push button by the blink rate and a check
// button by a fixed one-second period. Which brush was drawn in a frame is
// read from the skin: the entries nobody drew are unloaded at its end.
#include "gui/zguibutton.h"
#include "gui/zguicheckbutton.h"
#include "gui/zguiresource.h"
#include "gui/zguitextlabel.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

class GuiBlinkTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
  }
  // Draws one frame at GUI time t; true when the brush's entry was drawn (or measured) in it.
  bool DrawnAt(double t, const char* brush) {
    SetTime(t);
    RenderFrame();
    return gui->GetSkin()->FindBrush(brush)->IsValid();
  }
  // Sets the four brushes of a widget to distinct skin brushes.
  static void Brushes(zGuiWidget* w) {
    w->SetDefaultBrush("tabbutton_n");
    w->SetPressedBrush("tabbutton_p");
    w->SetHighlightBrush("tabbutton_h");
    w->SetDisabledBrush("menu_n");
  }
  zGuiWindow* root = nullptr;
};

TEST_F(GuiBlinkTest, ALabelBlinksItsBrushAtHalfAndItsTextAtAThirdOfTheRate) {
  zGuiTextLabel* l = static_cast<zGuiTextLabel*>(NewChild(root, "zguitextlabel", "label"));
  Brushes(l);
  l->SetText("Blink");
  l->SetBlinkRate(0.9);
  SetTime(9.0);
  l->SetBlinking(true, 0.0);
  // 9.2: 0.2 into the period: default brush, normal text colour.
  EXPECT_FALSE(DrawnAt(9.2, "tabbutton_h"));
  EXPECT_EQ(l->GetColor(), l->GetTextDrawColor(false));
  // 9.4: 0.4 into it: blink text colour, still the default brush.
  EXPECT_FALSE(DrawnAt(9.4, "tabbutton_h"));
  EXPECT_TRUE(gui->GetSkin()->FindBrush("tabbutton_n")->IsValid());
  EXPECT_EQ(vector4(0.9f, 0.9f, 0.9f, 1.0f), l->GetTextDrawColor(false));
  EXPECT_EQ(l->GetColor(), l->GetTextDrawColor(true));  // pressed text never blinks
  // 9.5: 0.5 into it: the highlight brush.
  EXPECT_TRUE(DrawnAt(9.5, "tabbutton_h"));
  EXPECT_FALSE(gui->GetSkin()->FindBrush("tabbutton_n")->IsValid());
  // Disabled: the disabled brush whatever the phase.
  l->Disable();
  EXPECT_TRUE(DrawnAt(9.5, "menu_n"));
  EXPECT_FALSE(gui->GetSkin()->FindBrush("tabbutton_h")->IsValid());
}

TEST_F(GuiBlinkTest, PushButtonsUseTheBlinkRateCheckButtonsAFixedSecond) {
  zGuiButton* push = static_cast<zGuiButton*>(NewChild(root, "zguibutton", "push"));
  Brushes(push);
  push->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.1f, 0.1f)));
  push->SetBlinkRate(4.0);
  SetTime(40.0);
  push->SetBlinking(true, 0.0);
  EXPECT_FALSE(DrawnAt(41.0, "tabbutton_h"));  // 1.0 of a 4 s period
  EXPECT_TRUE(DrawnAt(42.5, "tabbutton_h"));   // 2.5 of it
  push->Hide();

  zGuiCheckButton* check = static_cast<zGuiCheckButton*>(NewChild(root, "zguicheckbutton", "check"));
  Brushes(check);
  check->SetBlinkRate(4.0);  // ignored by check buttons
  check->SetBlinking(true, 0.0);
  EXPECT_FALSE(DrawnAt(43.25, "tabbutton_h"));
  EXPECT_TRUE(DrawnAt(43.75, "tabbutton_h"));
  EXPECT_FALSE(DrawnAt(44.25, "tabbutton_h"));
  check->SetState(true);  // on: the pressed brush
  EXPECT_TRUE(DrawnAt(44.75, "tabbutton_p"));
  EXPECT_FALSE(gui->GetSkin()->FindBrush("tabbutton_h")->IsValid());
}

using GuiFatalDeathTest = GuiBlinkTest;

TEST_F(GuiFatalDeathTest, UnknownBrushesWindowsSkinsAndFontsAreFatal) {
  zGuiWidget* w = static_cast<zGuiWidget*>(NewChild(root, "zguilabel", "label"));
  w->SetDefaultBrush("nosuchbrush");
  EXPECT_DEATH(RenderFrame(), "zGuiBrush: could not resolve brush 'nosuchbrush'!");
  EXPECT_DEATH(gui->SetRootWindow("nowhere"), "zGuiServer: window 'nowhere' not found!");
  EXPECT_DEATH(gui->NewSkin("default"), "zGuiServer::NewSkin\\(\\): skin 'default' already exists!");
  zGuiTextLabel* l = static_cast<zGuiTextLabel*>(NewChild(root, "zguitextlabel", "text"));
  l->SetFont("NoFont");
  EXPECT_DEATH(l->GetTextExtent(), "zGuiTextLabel text: Unknown font 'NoFont'!");
}

}  // namespace
}  // namespace guitest
