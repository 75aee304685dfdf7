// The drag box, the tooltip's placement, text labels (flags, alignment,
// numbers, blinking) and the widget base's geometry, double clicks,
// blinking time-out, events and persistence.
#include "common/scriptcmd.h"
#include "common/testenv.h"
#include "gfx2/zfont2.h"
#include "gui/zguidragbox.h"
#include "gui/zguitextlabel.h"
#include "gui/zguitooltip.h"
#include "gui_fixture.h"
#include "kernel/zpersistserver.h"

namespace guitest {
namespace {

class GuiWidgetsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    listener = static_cast<TestWidget*>(NewChild(ks->Lookup("/gui"), "zguitestwidget", "listener"));
    gui->RegisterEventListener(listener);
  }
  std::vector<int> DragEvents() const {
    std::vector<int> out;
    for (int t : listener->events) {
      if (t >= zGuiEvent::DragBoxStarted) out.push_back(t);
    }
    return out;
  }
  zGuiWindow* root = nullptr;
  TestWidget* listener = nullptr;
};

TEST_F(GuiWidgetsTest, TheDragBoxStartsBeyondItsThresholdUpdatesFinishesAndCancels) {
  zGuiDragBox* box = static_cast<zGuiDragBox*>(NewChild(ks->Lookup("/gui"), "zguidragbox", "Box"));
  Tcl("/sys/servers/gui.setdragbox /gui/Box");
  EXPECT_EQ(box, gui->GetDragBox());
  EXPECT_FLOAT_EQ(30.0f / 1024.0f, box->GetDragThreshold());
  Move(0.5f, 0.5f);
  Press(0, 0.5f, 0.5f);
  EXPECT_TRUE(box->IsDragging());
  Move(0.6f, 0.52f);  // dy within the threshold
  EXPECT_FALSE(box->IsBoxActive());
  EXPECT_TRUE(DragEvents().empty());
  Move(0.6f, 0.55f);
  EXPECT_TRUE(box->IsBoxActive());
  EXPECT_EQ(std::vector<int>({zGuiEvent::DragBoxStarted, zGuiEvent::DragBoxUpdated}), DragEvents());
  EXPECT_EQ(rectangle(vector2(0.5f, 0.5f), vector2(0.6f, 0.55f)), box->GetRect());
  Move(0.4f, 0.45f);  // up and left of the start
  EXPECT_EQ(rectangle(vector2(0.4f, 0.45f), vector2(0.5f, 0.5f)), box->GetRect());
  Move(1.3f, -0.2f);  // outside the window: clamped
  EXPECT_EQ(rectangle(vector2(0.5f, 0.0f), vector2(1.0f, 0.5f)), box->GetRect());
  Release(0, 1.3f, -0.2f);
  EXPECT_EQ(std::vector<int>({zGuiEvent::DragBoxStarted, zGuiEvent::DragBoxUpdated, zGuiEvent::DragBoxUpdated,
                              zGuiEvent::DragBoxUpdated, zGuiEvent::DragBoxFinished}),
            DragEvents());

  // A purely horizontal drag never becomes a box; its release posts nothing.
  listener->events.clear();
  Press(0, 0.2f, 0.2f);
  Move(0.9f, 0.2f);
  Release(0, 0.9f, 0.2f);
  EXPECT_TRUE(DragEvents().empty());

  // A right press cancels, even before the box is active; the later release posts nothing.
  Press(0, 0.2f, 0.2f);
  Press(1, 0.21f, 0.21f);
  Release(0, 0.21f, 0.21f);
  EXPECT_EQ(std::vector<int>({zGuiEvent::DragBoxCancelled}), DragEvents());

  // No drag starts over a shown window of the root window.
  zGuiWindow* w = gui->NewWindow("zguiwindow", true);
  w->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.3f, 0.3f)));
  Move(0.1f, 0.1f);
  Press(0, 0.1f, 0.1f);
  EXPECT_FALSE(box->IsDragging());
  Release(0, 0.1f, 0.1f);
  // The threshold must be above 0: the script command refuses the rest.
  Tcl("/gui/Box.setdragthreshold 0");
  EXPECT_FLOAT_EQ(30.0f / 1024.0f, box->GetDragThreshold());
  Tcl("/gui/Box.setdragthreshold 0.1");
  EXPECT_EQ("0.1", Tcl("/gui/Box.getdragthreshold"));
  gui->SetDragBox(nullptr);
}

// A font named before it is loaded is taken (it ended the program): the tip is placed as before.
TEST_F(GuiWidgetsTest, TheTooltipTakesAFontThatIsNotLoadedYet) {
  zGuiToolTip* tip = static_cast<zGuiToolTip*>(ks->Lookup("/gui/Tooltip"));
  ASSERT_NE(nullptr, tip);
  tip->SetText("A tooltip");
  const vector2 size = tip->GetSize();
  ASSERT_GT(size.x, 0.0f);
  tip->SetFont("NoSuchFontYet");
  EXPECT_STREQ("NoSuchFontYet", tip->GetFont());
  tip->SetText("A longer tooltip text");
  EXPECT_GE(tip->GetSize().x, size.x);
}

TEST_F(GuiWidgetsTest, TheTooltipFollowsTheMouseAndStaysOnTheScreen) {
  zGuiToolTip* tip = static_cast<zGuiToolTip*>(ks->Lookup("/gui/Tooltip"));
  ASSERT_NE(nullptr, tip);
  gui->ShowToolTip("x", vector4(0, 0, 0, 1));  // finds it
  Move(0.95f, 0.5f);
  tip->SetText("A rather long tooltip text");
  const vector2 size = tip->GetSize();
  ASSERT_GT(size.x, 0.1f);
  tip->OnMouseMoved(vector2(0.95f, 0.5f));
  const rectangle& r = tip->GetRect();
  EXPECT_FLOAT_EQ(1.0f, r.corner1.x);
  EXPECT_NEAR(1.0f - size.x, r.corner0.x, 1e-5f);
  EXPECT_NEAR(0.5f + 32.0f / 480.0f, r.corner0.y, 1e-5f);
  // Shown, its first frame is drawn with alpha 0 and it is opaque 0.15 s later.
  SetTime(3.0);
  gui->ShowToolTip("A rather long tooltip text", vector4(0, 0, 0, 1));
  EXPECT_TRUE(tip->IsShown());
  tip->Render();
  EXPECT_FLOAT_EQ(0.0f, tip->GetFadeColor().w);
  SetTime(3.075);
  tip->Render();
  EXPECT_NEAR(0.5f, tip->GetFadeColor().w, 0.01f);
  SetTime(3.15);
  tip->Render();
  EXPECT_FLOAT_EQ(1.0f, tip->GetFadeColor().w);
  // The same text again sets neither text nor colour; a new text sets both.
  gui->ShowToolTip("A rather long tooltip text", vector4(1, 0, 0, 1));
  EXPECT_EQ(vector4(1, 1, 1, 1), tip->GetColor());  // still the colour it had
  gui->ShowToolTip("Other", vector4(1, 0, 0, 1));
  EXPECT_EQ(vector4(1, 0, 0, 1), tip->GetColor());
  EXPECT_STREQ("Other", tip->GetText());
}

TEST_F(GuiWidgetsTest, TextLabelFlagsAlignmentNumbersAndBlinking) {
  zGuiTextLabel* l = static_cast<zGuiTextLabel*>(NewChild(root, "zguitextlabel", "label"));
  EXPECT_EQ(zGfxServer2::Center | zGfxServer2::VCenter, l->GetTextFlags());
  Tcl("/gui/Root/label.setalignment right");
  Tcl("/gui/Root/label.setclipping false");
  EXPECT_EQ(0x70, l->GetTextFlags());
  EXPECT_EQ("right", Tcl("/gui/Root/label.getalignment"));
  Tcl("/gui/Root/label.setalignment center");
  EXPECT_EQ("center", Tcl("/gui/Root/label.getalignment"));
  l->SetWordBreak(true);
  EXPECT_EQ(zGfxServer2::Center | zGfxServer2::NoClip | zGfxServer2::VCenter | zGfxServer2::WordBreak,
            l->GetTextFlags());
  Tcl("/gui/Root/label.setint -5");
  EXPECT_EQ("-5", Tcl("/gui/Root/label.gettext"));
  l->SetText("12abc");
  EXPECT_EQ(12, l->GetInt());
  l->SetText("abc");
  EXPECT_EQ("0", Tcl("/gui/Root/label.getint"));
  l->SetText("99999999999999");
  EXPECT_EQ(2147483647, l->GetInt());
  // The extent of a text with the label's font.
  l->SetText("Width");
  zFont2* before = gfx->GetFont();
  const vector2 e = l->GetTextExtent();
  EXPECT_GT(e.x, 0.0f);
  EXPECT_GT(e.y, 0.0f);
  EXPECT_EQ(before, gfx->GetFont());  // the current font is given back

  // Blinking: the widget switches it off once its duration is over.
  SetTime(20.0);
  l->SetBlinking(true, 2.0);
  SetTime(21.9);
  Idle();
  EXPECT_TRUE(l->GetBlinking());
  SetTime(22.0);
  Idle();
  EXPECT_FALSE(l->GetBlinking());
  l->SetBlinking(true, 0.0);
  SetTime(100.0);
  Idle();
  EXPECT_TRUE(l->GetBlinking());
}

using GuiWidgetsDeathTest = GuiWidgetsTest;

TEST_F(GuiWidgetsDeathTest, AnAlignmentWithACapitalIsFatal) {
  NewChild(root, "zguitextlabel", "label");
  zString result;
  EXPECT_DEATH(tcl->Run("/gui/Root/label.setalignment Center", result), "Invalid align string 'Center'");
}

TEST_F(GuiWidgetsTest, GeometryDoubleClicksAndShowEvents) {
  zGuiWidget* parent = static_cast<zGuiWidget*>(NewChild(root, "zguiwidget", "p"));
  parent->SetRect(rectangle(vector2(0.5f, 0.5f), vector2(0.9f, 0.9f)));
  zGuiWidget* child = static_cast<zGuiWidget*>(NewChild(parent, "zguiwidget", "c"));
  Tcl("/gui/Root/p/c.setrect 0.1 0.2 0.1 0.2");
  EXPECT_EQ("0.1 0.2 0.1 0.2", Tcl("/gui/Root/p/c.getrect"));
  EXPECT_EQ(rectangle(vector2(0.6f, 0.6f), vector2(0.7f, 0.7f)), child->GetScreenSpaceRect());
  EXPECT_TRUE(child->Inside(vector2(0.7f, 0.7f)));
  EXPECT_FALSE(child->Inside(vector2(0.71f, 0.7f)));

  // Two presses 0.1 s apart make a double click; 0.2 s apart or at the same time do not.
  SetTime(30.0);
  Press(0, 0.65f, 0.65f);
  SetTime(30.1);
  Press(0, 0.65f, 0.65f);
  SetTime(30.5);
  Press(0, 0.65f, 0.65f);
  Press(0, 0.65f, 0.65f);
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::DoubleClick, child));
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::DoubleClick, parent));

  // A press on a plain widget returns false even when it was hit.
  EXPECT_FALSE(child->OnButtonDown(vector2(0.65f, 0.65f)));

  // Hiding posts nothing; showing posts Show for the widget and its shown children.
  listener->events.clear();
  parent->Hide();
  EXPECT_TRUE(listener->events.empty());
  parent->Show();
  EXPECT_EQ(std::vector<int>({zGuiEvent::Show, zGuiEvent::Show}), listener->events);
  // A hidden widget gets no input; a disabled child still gets OnFrame.
  TestWidget* t = static_cast<TestWidget*>(NewChild(parent, "zguitestwidget", "t"));
  parent->Hide();
  Move(0.6f, 0.6f);
  EXPECT_EQ(0, t->Count("OnMouseMoved"));
  parent->Show();
  t->Disable();
  Move(0.6f, 0.6f);
  EXPECT_EQ(0, t->Count("OnMouseMoved"));
}

TEST_F(GuiWidgetsTest, SavingAWidgetWritesItsCommandsInOrder) {
  zGuiWidget* w = static_cast<zGuiWidget*>(NewChild(root, "zguiwidget", "saved"));
  w->SetRect(rectangle(vector2(0.1f, 0.2f), vector2(0.3f, 0.4f)));
  w->SetCommand("puts hi");
  w->SetDefaultBrush("window");
  w->Hide();
  const std::string dir = ztest::MakeTempDir("gui");
  ASSERT_TRUE(w->SaveAs((dir + "/saved.tcl").c_str()));
  const std::string text = ztest::ReadFile(dir + "/saved.tcl");
  const size_t hide = text.find(".hide");
  const size_t cmd = text.find(".setcommand");
  const size_t tip = text.find(".settooltip");
  const size_t brush = text.find(".setdefaultbrush");
  const size_t rect = text.find(".setrect");
  ASSERT_NE(std::string::npos, hide) << text;
  ASSERT_NE(std::string::npos, rect) << text;
  EXPECT_LT(hide, cmd);
  EXPECT_LT(cmd, tip);
  EXPECT_LT(tip, brush);
  EXPECT_LT(brush, rect);
  EXPECT_EQ(std::string::npos, text.find(".setblinking"));
}

}  // namespace
}  // namespace guitest
