// The GUI server without drawing: opening, windows, input routing, events,
// listeners, the tooltip requests, the system GUI switch and dismissed windows.
#include "common/scriptcmd.h"
#include "gui/zguidragbox.h"
#include "gui/zguitooltip.h"
#include "gui_fixture.h"
#include "input/zinputevent.h"

namespace guitest {
namespace {

class GuiServerTest : public GuiTest {
 protected:
  // A shown plain window in the GUI root made the root window.
  zGuiWindow* MakeRoot() {
    zGuiWindow* root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    return root;
  }
};

TEST_F(GuiServerTest, OpenLeavesNoRootWindowAndFindsTheScriptsSkinsAndTooltip) {
  EXPECT_TRUE(gui->IsOpen());
  EXPECT_EQ(nullptr, gui->GetRootWindow());
  ASSERT_NE(nullptr, gui->GetSystemRootWindow());
  EXPECT_FALSE(gui->GetSystemRootWindow()->IsShown());
  ASSERT_NE(nullptr, gui->GetSkin());
  ASSERT_NE(nullptr, gui->GetSystemSkin());
  EXPECT_STREQ("default", gui->GetSkin()->GetName());
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/rsrc/skins/system"));
  EXPECT_NE(nullptr, ks->Lookup("/gui/Tooltip"));
  EXPECT_TRUE(gui->BrushExists("titlebar"));
  EXPECT_FALSE(gui->BrushExists("nosuchbrush"));
  // The fonts the server makes.
  EXPECT_NE(nullptr, rs->FindResource("GuiDefault", zResource::Font));
  EXPECT_NE(nullptr, rs->FindResource("GuiSmall", zResource::Font));
}

TEST_F(GuiServerTest, NewWindowNamesWindowsByACounterWhateverTheirClass) {
  MakeRoot();
  zGuiWindow* a = gui->NewWindow("zguiwindow", true);
  zGuiWindow* b = gui->NewWindow("zguiclientwindow", false);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("window0", a->GetName());
  EXPECT_STREQ("window1", b->GetName());
  EXPECT_EQ(ks->Lookup("/gui/Root"), a->GetParent());
  // The newest is on top and has the focus.
  EXPECT_EQ(b, ks->Lookup("/gui/Root")->GetTail());
  EXPECT_TRUE(b->HasFocus());
  EXPECT_FALSE(a->HasFocus());
  // A class that is no window gives nothing.
  EXPECT_EQ(nullptr, gui->NewWindow("zguiwidget", true));
}

TEST_F(GuiServerTest, MousePositionIsSetBeforeTheHandlersAndTheMiddleButtonIsIgnored) {
  zGuiWindow* root = MakeRoot();
  TestWidget* w = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "w"));
  Move(0.25f, 0.5f);
  ASSERT_EQ(1, w->Count("OnMouseMoved"));
  EXPECT_FLOAT_EQ(0.25f, w->positions[0].x);
  EXPECT_FLOAT_EQ(0.5f, w->positions[0].y);
  Press(0, 0.3f, 0.4f);
  ASSERT_EQ(1, w->Count("OnButtonDown"));
  EXPECT_FLOAT_EQ(0.3f, w->positions[1].x);
  const size_t before = w->calls.size();
  Press(2, 0.7f, 0.7f);
  Release(2, 0.7f, 0.7f);
  EXPECT_EQ(before, w->calls.size());
  // Right buttons and keys reach it too.
  Press(1, 0.5f, 0.5f);
  Release(1, 0.5f, 0.5f);
  KeyDown(Z_KEY_SPACE);
  EXPECT_EQ(1, w->Count("OnRButtonDown"));
  EXPECT_EQ(1, w->Count("OnRButtonUp"));
  EXPECT_EQ(1, w->Count("OnKeyDown"));
}

TEST_F(GuiServerTest, AModalWindowSwallowsClicksOutsideItAndKeepsLeftPressesFromTheDragBox) {
  zGuiWindow* root = MakeRoot();
  zGuiWindow* back = gui->NewWindow("zguiwindow", true);
  back->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.5f, 0.5f)));
  TestWidget* inBack = static_cast<TestWidget*>(NewChild(back, "zguitestwidget", "w"));
  zGuiWindow* modal = gui->NewWindow("zguiwindow", true);
  modal->SetRect(rectangle(vector2(0.6f, 0.6f), vector2(0.9f, 0.9f)));
  modal->SetModal(true);
  zGuiDragBox* box = static_cast<zGuiDragBox*>(NewChild(ks->Lookup("/gui"), "zguidragbox", "DragBox"));
  gui->SetDragBox(box);

  Move(0.2f, 0.2f);
  EXPECT_TRUE(gui->IsMouseOverGui());
  Press(0, 0.2f, 0.2f);
  EXPECT_EQ(0, inBack->Count("OnButtonDown"));
  EXPECT_EQ(modal, root->GetTopMostWindow());
  EXPECT_FALSE(box->IsDragging());
  // Right presses always reach the drag box (it has nothing to cancel here).
  Release(0, 0.2f, 0.2f);

  // Without the modal flag the click brings the window to the front and reaches it.
  modal->SetModal(false);
  Press(0, 0.2f, 0.2f);
  EXPECT_EQ(1, inBack->Count("OnButtonDown"));
  EXPECT_EQ(back, root->GetTopMostWindow());
  Release(0, 0.2f, 0.2f);
  gui->SetDragBox(nullptr);
}

TEST_F(GuiServerTest, ListenersGetEveryEventOnceAndMayUnregisterDuringDelivery) {
  zGuiWindow* root = MakeRoot();
  TestWidget* a = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "a"));
  TestWidget* b = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "b"));
  // The dock unregistered when the system root window was hidden at opening; a Trigger erases its entry.
  Idle();
  ASSERT_EQ(0, gui->GetNumEventListeners());
  gui->RegisterEventListener(a);
  gui->RegisterEventListener(a);
  gui->RegisterEventListener(b);
  EXPECT_EQ(2, gui->GetNumEventListeners());
  a->unregisterOnEvent = true;
  zGuiEvent e1(a, zGuiEvent::Action);
  gui->PutEvent(e1);
  zGuiEvent e2(a, zGuiEvent::Show);
  gui->PutEvent(e2);
  EXPECT_EQ(std::vector<int>({zGuiEvent::Action}), a->events);
  EXPECT_EQ(std::vector<int>({zGuiEvent::Action, zGuiEvent::Show}), b->events);
  // The dropped entry goes at the next Trigger; a dead listener goes too.
  b->Release();
  Idle();
  EXPECT_EQ(0, gui->GetNumEventListeners());

  // The script command: exact names, anything else is type 0.
  TestWidget* c = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "c"));
  gui->RegisterEventListener(c);
  Tcl("/sys/servers/gui.putevent /gui/Root/c DialogOk");
  Tcl("/sys/servers/gui.putevent /gui/Root/c dialogok");
  EXPECT_EQ(std::vector<int>({zGuiEvent::DialogOk, 0}), c->events);
  EXPECT_EQ(24, zGuiEvent::StringToType("DragBoxUpdated"));
  EXPECT_EQ(0, zGuiEvent::StringToType(nullptr));
}

TEST_F(GuiServerTest, TheTooltipShowsOnlyWhileAWidgetRequestsItEveryFrame) {
  zGuiWindow* root = MakeRoot();
  zGuiWidget* w = static_cast<zGuiWidget*>(NewChild(root, "zguiwidget", "w"));
  w->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.3f, 0.3f)));
  w->SetTooltip("Help text");
  Move(0.2f, 0.2f);  // the timer starts; the first request would only find the tooltip
  zGuiToolTip* tip = static_cast<zGuiToolTip*>(ks->Lookup("/gui/Tooltip"));
  ASSERT_NE(nullptr, tip);
  SetTime(1.1);
  Idle();  // 0.1 s of rest: not yet
  EXPECT_FALSE(tip->IsShown());
  SetTime(1.3);
  Idle();  // first request: the tooltip is found and hidden
  EXPECT_EQ(tip, gui->GetToolTip());
  EXPECT_FALSE(tip->IsShown());
  Idle();  // requested again: shown with the text
  EXPECT_TRUE(tip->IsShown());
  EXPECT_STREQ("Help text", tip->GetText());
  RenderFrame();  // requested in this frame: stays
  EXPECT_TRUE(tip->IsShown());
  RenderFrame();  // no request since the last pass: hidden
  EXPECT_FALSE(tip->IsShown());
  // Moving off the widget stops the timer: no more requests.
  Move(0.8f, 0.8f);
  Idle();
  EXPECT_FALSE(tip->IsShown());
}

TEST_F(GuiServerTest, AClickDismissesTheTooltipUntilTheMouseLeavesTheWidget) {
  MakeRoot();
  // A button in a window that has the focus (a button ignores clicks otherwise).
  zGuiWindow* win = gui->NewWindow("zguiwindow", true);
  ASSERT_NE(nullptr, win);
  ASSERT_TRUE(win->HasFocus());
  zGuiWidget* b = static_cast<zGuiWidget*>(NewChild(win, "zguibutton", "b"));
  b->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.3f, 0.3f)));
  b->SetTooltip("Open it");
  zGuiToolTip* tip = static_cast<zGuiToolTip*>(ks->Lookup("/gui/Tooltip"));
  ASSERT_NE(nullptr, tip);
  // Rest on the button until its tooltip shows (the first request only finds the tooltip).
  const auto restUntilShown = [&](double from) {
    SetTime(from);
    Idle();
    for (int i = 1; i <= 3; i++) {
      SetTime(from + 0.3 * i);
      Idle();
      RenderFrame();
    }
  };
  Move(0.2f, 0.2f);
  restUntilShown(1.0);
  ASSERT_TRUE(tip->IsShown());
  // The click: no request any more, so the next pass hides it, however long the mouse rests there.
  Click(0.2f, 0.2f);
  RenderFrame();
  EXPECT_FALSE(tip->IsShown());
  Move(0.21f, 0.21f);
  for (int i = 1; i <= 4; i++) {
    SetTime(2.0 + 0.3 * i);
    Idle();
    RenderFrame();
    EXPECT_FALSE(tip->IsShown()) << i;
  }
  // Out and back in: it shows again after the rest.
  Move(0.8f, 0.8f);
  Idle();
  Move(0.2f, 0.2f);
  restUntilShown(4.0);
  EXPECT_TRUE(tip->IsShown());
  EXPECT_STREQ("Open it", tip->GetText());
}

TEST_F(GuiServerTest, ToggleSystemGuiTwiceRestoresRootWindowSkinAndCursor) {
  zGuiSkin* user = gui->GetSkin();
  gfx->SetCursorVisibility(zGfxServer2::Custom);
  gui->ToggleSystemGui();
  EXPECT_EQ(gui->GetSystemRootWindow(), gui->GetRootWindowPointer());
  EXPECT_TRUE(gui->GetSystemRootWindow()->IsShown());
  EXPECT_EQ(gui->GetSystemSkin(), gui->GetSkin());
  EXPECT_EQ(zGfxServer2::System, gfx->GetCursorVisibility());
  gui->ToggleSystemGui();
  EXPECT_EQ(nullptr, gui->GetRootWindowPointer());
  EXPECT_EQ(user, gui->GetSkin());
  EXPECT_EQ(zGfxServer2::Custom, gfx->GetCursorVisibility());
  // With a user root window it comes back too.
  zGuiWindow* root = MakeRoot();
  Tcl("/sys/servers/gui.togglesystemgui");
  Tcl("/sys/servers/gui.togglesystemgui");
  EXPECT_EQ(root, gui->GetRootWindowPointer());
}

TEST_F(GuiServerTest, DismissedWindowsAreReleasedAtTheNextTriggerEvenWhenHidingReleasesASibling) {
  zGuiWindow* root = MakeRoot();
  zGuiWindow* a = gui->NewWindow("zguiwindow", true);
  zGuiWindow* b = gui->NewWindow("zguiwindow", true);
  zGuiWindow* c = gui->NewWindow("zguiwindow", true);
  // Hiding a releases its sibling b, which is dismissed too.
  a->SetHideCommand("delete /gui/Root/window1");
  a->SetDismissed(true);
  b->SetDismissed(true);
  zRef<zGuiWindow> refA(a), refB(b), refC(c);
  Idle();
  EXPECT_FALSE(refA.isvalid());
  EXPECT_FALSE(refB.isvalid());
  EXPECT_TRUE(refC.isvalid());
  EXPECT_EQ(c, root->GetHead());
  // Through the script command: dismissed at once, no fade.
  Tcl("/gui/Root/window2.setdismissed true");
  Idle();
  EXPECT_FALSE(refC.isvalid());
}

TEST_F(GuiServerTest, RunCommandRunsWithTheWidgetAsCurrentObject) {
  zGuiWindow* root = MakeRoot();
  zGuiWidget* w = static_cast<zGuiWidget*>(NewChild(root, "zguiwidget", "w"));
  NewChild(w, "zguiwidget", "child");
  EXPECT_FALSE(gui->RunCommand(w, ""));
  EXPECT_TRUE(gui->RunCommand(w, "child.settooltip hello"));
  EXPECT_STREQ("hello", static_cast<zGuiWidget*>(ks->Lookup("/gui/Root/w/child"))->GetTooltip());
  ztest::ScriptCmd size(gui, "computescreenspacebrushsize");
  size.S("close_n").Run();
  EXPECT_NEAR(15.5f / 640.0f, size.Out()->GetF(), 1e-6f);
}

TEST_F(GuiServerTest, ClampRectToScreenKeepsTheSize) {
  struct Case {
    rectangle in, out;
  } cases[] = {
      {{{-0.1f, 0.2f}, {0.3f, 0.4f}}, {{0.0f, 0.2f}, {0.4f, 0.4f}}},
      {{{0.8f, 0.9f}, {1.1f, 1.2f}}, {{0.7f, 0.7f}, {1.0f, 1.0f}}},
      {{{0.1f, -0.5f}, {0.2f, -0.4f}}, {{0.1f, 0.0f}, {0.2f, 0.1f}}},
      {{{0.1f, 0.1f}, {0.2f, 0.2f}}, {{0.1f, 0.1f}, {0.2f, 0.2f}}},
  };
  for (const Case& c : cases) {
    rectangle r = c.in;
    zGuiServer::ClampRectToScreen(r);
    EXPECT_NEAR(c.out.corner0.x, r.corner0.x, 1e-6f);
    EXPECT_NEAR(c.out.corner0.y, r.corner0.y, 1e-6f);
    EXPECT_NEAR(c.out.corner1.x, r.corner1.x, 1e-6f);
    EXPECT_NEAR(c.out.corner1.y, r.corner1.y, 1e-6f);
  }
}

}  // namespace
}  // namespace guitest
