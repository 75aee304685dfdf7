// Windows and client windows: decorations, dragging by the title bar,
// resizing by the size button with the screen and minimum limits, closing
// with a fade, dismissal and release, fades, and the escape command chain.
#include "gui/zguibutton.h"
#include "gui/zguiformlayout.h"
#include "gui_fixture.h"
#include "input/zinputevent.h"

namespace guitest {
namespace {

class GuiWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
  }
  // A shown client window at (0.1, 0.1)-(0.6, 0.6), laid out.
  zGuiClientWindow* NewClient() {
    zGuiClientWindow* w = static_cast<zGuiClientWindow*>(gui->NewWindow("zguiclientwindow", true));
    w->SetRect(w->GetRect());
    Idle();  // the frame that gives the focus
    return w;
  }
  static void ExpectRect(const rectangle& expected, const rectangle& r) {
    EXPECT_NEAR(expected.corner0.x, r.corner0.x, 1e-5f);
    EXPECT_NEAR(expected.corner0.y, r.corner0.y, 1e-5f);
    EXPECT_NEAR(expected.corner1.x, r.corner1.x, 1e-5f);
    EXPECT_NEAR(expected.corner1.y, r.corner1.y, 1e-5f);
  }
  // The middle of a child widget in screen space.
  vector2 Middle(const char* path) {
    return static_cast<zGuiWidget*>(ks->Lookup(path))->GetScreenSpaceRect().Midpoint();
  }
  zGuiWindow* root = nullptr;
};

TEST_F(GuiWindowTest, AClientWindowHasItsDecorationsOnlyWhileShown) {
  zGuiClientWindow* w = NewClient();
  const std::string base = w->GetFullName().Get();
  EXPECT_NE(nullptr, ks->Lookup((base + "/TitleBar").c_str()));
  EXPECT_NE(nullptr, ks->Lookup((base + "/CloseButton").c_str()));
  EXPECT_NE(nullptr, ks->Lookup((base + "/SizeButton").c_str()));
  ASSERT_NE(nullptr, w->GetFormLayout());
  EXPECT_STREQ("window", w->GetDefaultBrush());
  // Title bar height from the skin's "titlebar" brush (24 pixels of a 480-pixel display).
  const float th = 23.5f / 480.0f;
  ExpectRect(rectangle(vector2(0, 0), vector2(0.5f, th)),
             static_cast<zGuiWidget*>(ks->Lookup((base + "/TitleBar").c_str()))->GetRect());
  // The layout fills the rest inside the skin's border, above the size button.
  const vector2 s = gui->ComputeScreenSpaceBrushSize("size_n");
  ExpectRect(rectangle(vector2(0.005f, th + 0.005f), vector2(0.5f - 0.005f, 0.5f - s.y - 0.005f)),
             w->GetFormLayout()->GetRect());
  EXPECT_FLOAT_EQ(5.0f * th, w->GetMinSize().x);
  w->Hide();
  EXPECT_EQ(nullptr, ks->Lookup((base + "/TitleBar").c_str()));
  EXPECT_EQ(nullptr, w->GetFormLayout());
  // Without the close-button bit there is no close button at the next show.
  w->SetCloseButton(false);
  w->Show();
  EXPECT_EQ(nullptr, ks->Lookup((base + "/CloseButton").c_str()));
  EXPECT_NE(nullptr, ks->Lookup((base + "/TitleBar").c_str()));
}

TEST_F(GuiWindowTest, DraggingTheTitleBarMovesTheWindowAndKeepsItOnTheScreen) {
  zGuiClientWindow* w = NewClient();
  const vector2 grab = Middle((std::string(w->GetFullName().Get()) + "/TitleBar").c_str());
  Move(grab.x, grab.y);
  Press(0, grab.x, grab.y);
  EXPECT_TRUE(w->IsMoving());
  Move(grab.x - 0.3f, grab.y);
  ExpectRect(rectangle(vector2(0.0f, 0.1f), vector2(0.5f, 0.6f)), w->GetRect());  // clamped at the left edge
  Move(grab.x + 0.05f, grab.y + 0.1f);
  ExpectRect(rectangle(vector2(0.15f, 0.2f), vector2(0.65f, 0.7f)), w->GetRect());
  Release(0, grab.x + 0.05f, grab.y + 0.1f);
  EXPECT_FALSE(w->IsMoving());
  Move(0.9f, 0.9f);
  ExpectRect(rectangle(vector2(0.15f, 0.2f), vector2(0.65f, 0.7f)), w->GetRect());
  // The decorations followed: the title bar spans the new width.
  EXPECT_NEAR(0.5f, static_cast<zGuiWidget*>(ks->Lookup((std::string(w->GetFullName().Get()) + "/TitleBar").c_str()))
                        ->GetRect()
                        .Width(),
              1e-5f);
}

TEST_F(GuiWindowTest, ResizingStopsAtTheMinimumSizeAndTheScreenEdge) {
  zGuiClientWindow* w = NewClient();
  const std::string base = w->GetFullName().Get();
  const vector2 grab = Middle((base + "/SizeButton").c_str());
  Move(grab.x, grab.y);
  Press(0, grab.x, grab.y);
  EXPECT_TRUE(w->IsResizing());
  Move(grab.x - 0.6f, grab.y - 0.6f);
  const vector2 minSize = w->GetMinSize();
  ExpectRect(rectangle(vector2(0.1f, 0.1f), vector2(0.1f + minSize.x, 0.1f + minSize.y)), w->GetRect());
  Move(grab.x + 0.8f, grab.y + 0.8f);
  ExpectRect(rectangle(vector2(0.1f, 0.1f), vector2(1.0f, 1.0f)), w->GetRect());
  // The size button followed the corner.
  ExpectRect(rectangle(vector2(0.9f, 0.9f) - gui->ComputeScreenSpaceBrushSize("size_n"), vector2(0.9f, 0.9f)),
             static_cast<zGuiWidget*>(ks->Lookup((base + "/SizeButton").c_str()))->GetRect());
  Release(0, grab.x + 0.8f, grab.y + 0.8f);
  EXPECT_FALSE(w->IsResizing());
}

TEST_F(GuiWindowTest, TheCloseButtonFadesTheWindowOutThenItIsDismissedAndReleased) {
  zGuiClientWindow* w = NewClient();
  w->SetCloseCommand("/gui/Root.settooltip closed");
  zRef<zGuiWindow> ref(w);
  const vector2 at = Middle((std::string(w->GetFullName().Get()) + "/CloseButton").c_str());
  RenderFrame();  // the first drawn frame starts the fade-in, long over at 10.0
  SetTime(10.0);
  Move(at.x, at.y);
  Click(at.x, at.y);
  EXPECT_TRUE(w->IsClosing());
  SetTime(10.1);
  Idle();
  RenderFrame();
  EXPECT_NEAR(0.5f * gui->GetSkin()->GetActiveWindowColor().w, w->GetColor().w, 0.01f);  // half faded
  EXPECT_FALSE(w->IsDismissed());
  SetTime(10.2);
  Idle();
  EXPECT_FALSE(w->IsDismissed());
  SetTime(10.21);
  Idle();
  EXPECT_TRUE(w->IsDismissed());
  EXPECT_STREQ("closed", root->GetTooltip());
  Idle();  // released at the start of the next trigger
  EXPECT_FALSE(ref.isvalid());
}

TEST_F(GuiWindowTest, AWindowFadesInFromItsFirstDrawnFrame) {
  SetTime(5.0);
  zGuiWindow* w = gui->NewWindow("zguiwindow", true);
  w->SetFadeInTime(0.5);
  w->SetDefaultBrush("window");
  RenderFrame();
  EXPECT_FLOAT_EQ(0.0f, w->GetColor().w);
  SetTime(5.25);
  RenderFrame();
  EXPECT_NEAR(0.5f * gui->GetSkin()->GetActiveWindowColor().w, w->GetColor().w, 0.01f);
  SetTime(5.5);
  RenderFrame();
  EXPECT_FLOAT_EQ(gui->GetSkin()->GetActiveWindowColor().w, w->GetColor().w);
}

TEST_F(GuiWindowTest, EscapeGoesToTheTopMostChildWindowFirst) {
  root->SetEscapeCommand("/gui/Root.settooltip root");
  zGuiWindow* child = gui->NewWindow("zguiwindow", true);
  child->SetEscapeCommand("/gui/Root.settooltip child");
  KeyDown(Z_KEY_ESC);
  EXPECT_STREQ("child", root->GetTooltip());
  // A child without an escape command leaves it to its parent.
  child->SetEscapeCommand("");
  KeyDown(Z_KEY_ESC);
  EXPECT_STREQ("root", root->GetTooltip());
  // Other keys run nothing.
  root->SetTooltip("");
  KeyDown(Z_KEY_SPACE);
  EXPECT_STREQ("", root->GetTooltip());
}

TEST_F(GuiWindowTest, WindowScriptCommands) {
  zGuiClientWindow* w = NewClient();
  const std::string p = w->GetFullName().Get();
  Tcl(p + ".settitle Tools");
  EXPECT_EQ("Tools", Tcl(p + ".gettitle"));
  EXPECT_STREQ("Tools", static_cast<zGuiTextLabel*>(ks->Lookup((p + "/TitleBar").c_str()))->GetText());
  Tcl(p + ".setmodal true");
  EXPECT_EQ("true", Tcl(p + ".ismodal"));
  Tcl(p + ".setmovable false");
  EXPECT_EQ("false", Tcl(p + ".ismovable"));
  Tcl(p + ".setrect 0.1 0.5 0.2 0.6");
  EXPECT_EQ("0.1 0.5 0.2 0.6", Tcl(p + ".getrect"));
}

}  // namespace
}  // namespace guitest
