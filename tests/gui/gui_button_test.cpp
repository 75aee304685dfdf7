// Push buttons, check buttons and the two exclusive groups.
#include <cstdlib>

#include "gui/zguibutton.h"
#include "gui/zguicheckbutton.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

// Fixture that builds a root window named Root and a half-size window holding one text button. The
// button's command adds one to Root's tooltip, so the tooltip counts how often the button fired. A
// hidden listener widget is registered with the GUI and records the events that Events() filters
// by the button.
class GuiButtonTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Root must exist under /gui before SetRootWindow names it on the next line.
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    window = gui->NewWindow("zguiwindow", true);
    window->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.5f, 0.5f)));
    button = static_cast<zGuiTextButton*>(NewChild(window, "zguitextbutton", "ok"));
    button->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.2f, 0.15f)));
    // The command reads the tooltip, adds 1 and writes it back; starting from "0", one fired
    // action leaves "1".
    button->SetCommand("/gui/Root.settooltip [expr [/gui/Root.gettooltip] + 1]");
    root->SetTooltip("0");
    listener = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "listener"));
    listener->Hide();
    // Registration still delivers events to the listener even though it was hidden on the line
    // before.
    gui->RegisterEventListener(listener);
    // Lets the GUI process the new widgets once before any test input arrives.
    Idle();
  }
  // Parses the tooltip counter; text that is not a number reads as 0.
  int Actions() const { return std::atoi(root->GetTooltip()); }
  // Events of `type` about the button.
  int Events(int type) const { return listener->CountEvents(type, button); }
  zGuiWindow* root = nullptr;
  zGuiWindow* window = nullptr;
  zGuiTextButton* button = nullptr;
  TestWidget* listener = nullptr;
};

TEST_F(GuiButtonTest, APushButtonFiresOnceWhenReleasedInPlace) {
  // The point (0.15, 0.12) lies inside the button's rectangle (0.1–0.2 by 0.1–0.15), which sits in
  // a window placed at the origin.
  Move(0.15f, 0.12f);
  Press(0, 0.15f, 0.12f);
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(1, Events(zGuiEvent::ButtonDown));
  Release(0, 0.15f, 0.12f);
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(1, Actions());
  EXPECT_EQ(1, Events(zGuiEvent::Action));
}

TEST_F(GuiButtonTest, LeavingTheButtonBeforeTheReleaseFiresNothing) {
  Move(0.15f, 0.12f);
  Press(0, 0.15f, 0.12f);
  // The point (0.4, 0.4) is still inside the window (0–0.5) but outside the button, and moving
  // there drops the pressed state.
  Move(0.4f, 0.4f);
  EXPECT_FALSE(button->IsPressed());
  Release(0, 0.4f, 0.4f);
  EXPECT_EQ(0, Actions());
  EXPECT_EQ(0, Events(zGuiEvent::Action));
  // With keep-pressed it fires wherever the mouse is released.
  button->SetKeepPressed(true);
  Move(0.15f, 0.12f);
  Press(0, 0.15f, 0.12f);
  Move(0.4f, 0.4f);
  Release(0, 0.4f, 0.4f);
  EXPECT_EQ(1, Actions());
}

TEST_F(GuiButtonTest, AWindowWithoutFocusAndAModalWindowBlockTheButton) {
  Move(0.15f, 0.12f);
  // Focus is taken away directly, and OnButtonDown returning false shows the press was not
  // handled.
  window->OnLoseFocus();
  EXPECT_FALSE(button->OnButtonDown(vector2(0.15f, 0.12f)));
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(0, Events(zGuiEvent::ButtonDown));
  // A modal window on top: no hover, no press.
  Idle();
  zGuiWindow* modal = gui->NewWindow("zguiwindow", true);
  // The modal window does not cover the button at (0.15, 0.12), so the block comes from modality
  // and not from overlap.
  modal->SetRect(rectangle(vector2(0.6f, 0.6f), vector2(0.9f, 0.9f)));
  modal->SetModal(true);
  Move(0.15f, 0.12f);
  EXPECT_FALSE(button->GetMouseOver());
  Click(0.15f, 0.12f);
  EXPECT_EQ(0, Actions());
}

TEST_F(GuiButtonTest, CommandsMayReleaseTheirOwnWidgetsAndWindows) {
  // A button whose command releases its own window.
  zRef<zGuiWindow> refWindow(window);
  button->SetCommand("delete /gui/Root/window0");
  Move(0.15f, 0.12f);
  Click(0.15f, 0.12f);
  EXPECT_FALSE(refWindow.isvalid());
  // A frame command that releases its widget; the sibling after it still gets its frame.
  zGuiWidget* a = static_cast<zGuiWidget*>(NewChild(root, "zguiwidget", "a"));
  zGuiWidget* b = static_cast<zGuiWidget*>(NewChild(root, "zguiwidget", "b"));
  // a is created before b, so a's frame command releases a before b's command runs in the same
  // frame.
  a->SetFrameCommand("delete /gui/Root/a");
  b->SetFrameCommand("/gui/Root.settooltip framed");
  zRef<zGuiWidget> refA(a);
  Idle();
  EXPECT_FALSE(refA.isvalid());
  EXPECT_STREQ("framed", root->GetTooltip());
  // A check button whose action releases its group's window.
  zGuiWindow* w2 = gui->NewWindow("zguiwindow", true);
  zGuiCheckButtonGroup* group = static_cast<zGuiCheckButtonGroup*>(NewChild(w2, "zguicheckbuttongroup", "g"));
  zGuiCheckButton* c = static_cast<zGuiCheckButton*>(NewChild(group, "zguicheckbutton", "c"));
  c->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.2f, 0.2f)));
  c->SetCommand((std::string("delete ") + w2->GetFullName().Get()).c_str());
  zRef<zGuiWindow> refW2(w2);
  Idle();
  Move(0.15f, 0.15f);
  // A press alone is enough here, since check buttons act on the press.
  Press(0, 0.15f, 0.15f);
  EXPECT_FALSE(refW2.isvalid());
}

TEST_F(GuiButtonTest, CheckButtonsToggleOnPressAndGroupsKeepOneOn) {
  zGuiCheckButtonGroup* group =
      static_cast<zGuiCheckButtonGroup*>(NewChild(window, "zguicheckbuttongroup", "group"));
  std::vector<zGuiCheckButton*> boxes;
  // Boxes span x 0–0.08, 0.1–0.18 and 0.2–0.28 at y 0.3–0.35, so x 0.14 hits b1 and x 0.24 hits
  // b2.
  for (int i = 0; i < 3; i++) {
    zString name;
    name.Format("b%d", i);
    zGuiCheckButton* b = static_cast<zGuiCheckButton*>(NewChild(group, "zguicheckbutton", name.Get()));
    b->SetRect(rectangle(vector2(0.1f * float(i), 0.3f), vector2(0.1f * float(i) + 0.08f, 0.35f)));
    boxes.push_back(b);
  }
  // A group with no button on reports -1.
  EXPECT_EQ(-1, group->GetOnButtonIndex());
  Move(0.14f, 0.32f);
  Press(0, 0.14f, 0.32f);
  EXPECT_EQ(1, group->GetOnButtonIndex());
  Release(0, 0.14f, 0.32f);
  Move(0.24f, 0.32f);
  Press(0, 0.24f, 0.32f);
  EXPECT_EQ(2, group->GetOnButtonIndex());
  // Turning b2 on turned b1 off, so at most one button in the group is on.
  EXPECT_FALSE(boxes[1]->GetState());
  Tcl("/gui/Root/window0/group.setonbuttonindex 0");
  EXPECT_EQ("0", Tcl("/gui/Root/window0/group.getonbuttonindex"));
  // An index with no child is refused by the script command.
  Tcl("/gui/Root/window0/group.setonbuttonindex 3");
  EXPECT_EQ(0, group->GetOnButtonIndex());

  // A lone check button toggles on each press over it.
  zGuiCheckButton* lone = static_cast<zGuiCheckButton*>(NewChild(window, "zguicheckbutton", "lone"));
  lone->SetRect(rectangle(vector2(0.1f, 0.4f), vector2(0.2f, 0.45f)));
  Move(0.15f, 0.42f);
  Press(0, 0.15f, 0.42f);
  EXPECT_TRUE(lone->GetState());
  Release(0, 0.15f, 0.42f);
  Press(0, 0.15f, 0.42f);
  EXPECT_FALSE(lone->GetState());
}

TEST_F(GuiButtonTest, ARowOfOptionsSelectsTheClickedOneAndPostsItsAction) {
  zGuiCheckButtonGroup2* row =
      static_cast<zGuiCheckButtonGroup2*>(NewChild(window, "zguicheckbuttongroup2", "row"));
  row->AddOption("Low");
  row->AddOption("High");
  row->Hide();
  row->Show();
  row->SetRect(rectangle(vector2(0.0f, 0.2f), vector2(0.5f, 0.3f)));
  // ASSERT ends the test before a null button would be dereferenced below.
  ASSERT_NE(nullptr, row->GetButtonAt(1));
  EXPECT_STREQ("Button1", row->GetButtonAt(1)->GetName());
  // The first option starts selected.
  EXPECT_TRUE(row->GetButtonAt(0)->GetState());
  // Pressing at the midpoint of the button's screen rectangle does not depend on how the row lays
  // out its buttons.
  const vector2 at = row->GetButtonAt(1)->GetScreenSpaceRect().Midpoint();
  Move(at.x, at.y);
  Press(0, at.x, at.y);
  EXPECT_EQ(1, row->GetOnButtonIndex());
  EXPECT_FALSE(row->GetButtonAt(0)->GetState());
  EXPECT_TRUE(row->GetButtonAt(1)->GetState());
  Release(0, at.x, at.y);
  // Clicking the selected one keeps it on and still posts the row's Action.
  listener->events.clear();
  Press(0, at.x, at.y);
  EXPECT_TRUE(row->GetButtonAt(1)->GetState());
  int rowActions = 0;
  // Counts Action events from every sender rather than using Events(), which would keep only those
  // about the fixture's button.
  for (int t : listener->events) rowActions += t == zGuiEvent::Action ? 1 : 0;
  EXPECT_EQ(2, rowActions);  // the button's and the row's
}

}  // namespace
}  // namespace guitest
