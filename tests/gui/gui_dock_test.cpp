// The dock that the start-up procedure makes in the system root window: its
// rectangle and buttons, a new window per click, switching back to the user
// GUI, the quit request; every tool window button opening its window.
#include <string>

#include "gui/zguidockwindow.h"
#include "gui/zguitoolwindows.h"
#include "gui_toolwindow_fixture.h"
#include "kernel/zkernelserver.h"

namespace guitest {
namespace {

class GuiDockTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    zGuiWindow* sys = gui->GetSystemRootWindow();
    ASSERT_NE(nullptr, sys);
    for (zRoot* c = sys->GetHead(); c; c = c->GetSucc()) {
      if (auto* d = dynamic_cast<zGuiDockWindow*>(c)) dock = d;
    }
    ASSERT_NE(nullptr, dock) << "OnGuiServerOpen makes the dock";
    // The GUI server hid the system root window after opening, which released the dock's buttons; showing
    // the system GUI builds them again.
    EXPECT_EQ(nullptr, dock->GetButton(0));
    ShowSystemGui();
  }
  // Shows the system GUI.
  void ShowSystemGui() {
    gui->ToggleSystemGui();
    ASSERT_EQ(gui->GetSystemRootWindow(), gui->GetRootWindowPointer());
    Idle();
    ASSERT_NE(nullptr, dock->GetButton(0));
  }
  zGuiDockWindow* dock = nullptr;
};

TEST_F(GuiDockTest, TheDockRestsBottomCentreWithNineButtonsInOrder) {
  const vector2 s = gui->ComputeScreenSpaceBrushSize("console_n");
  const rectangle r = dock->GetRect();
  EXPECT_NEAR(0.5f - 4.5f * s.x, r.corner0.x, 1e-5f);
  EXPECT_NEAR(1.0f - s.y, r.corner0.y, 1e-5f);
  EXPECT_NEAR(0.5f + 4.5f * s.x, r.corner1.x, 1e-5f);
  EXPECT_NEAR(1.0f, r.corner1.y, 1e-5f);
  EXPECT_TRUE(dock->IsShown());
  EXPECT_FALSE(dock->HasTitleBar());
  EXPECT_FALSE(dock->HasCloseButton());
  EXPECT_FALSE(dock->IsResizable());
  EXPECT_FALSE(dock->IsMovable());

  struct Want {
    const char* name;
    const char* brush;
    const char* tooltip;
  };
  const Want want[] = {
      {"ConsoleButton", "console", "Command Console"},
      {"TexBrowserButton", "texbrowser", "Texture Browser"},
      {"GfxBrowserButton", "gfxbrowser", "Graphics Browser"},
      {"SceneControlButton", "contrwindow", "Scene Control"},
      {"WatcherButton", "dbgwindow", "Debug Watchers"},
      {"SysInfoButton", "syswindow", "System Info"},
      {"AdjustDisplayButton", "disp", "Adjust Display"},
      {"HideButton", "hidegui", "Hide System GUI"},
      {"QuitButton", "quit", "Quit Application"},
  };
  // Side by side from the content layout's left edge (inside the skin's window border).
  float nextLeft = r.corner0.x + dock->GetWindowBorder().x;
  for (int i = 0; i < zGuiDockWindow::NumButtons; i++) {
    zGuiButton* b = dock->GetButton(i);
    ASSERT_NE(nullptr, b) << i;
    EXPECT_STREQ(want[i].name, b->GetName());
    EXPECT_STREQ(want[i].tooltip, b->GetTooltip());
    EXPECT_EQ(std::string(want[i].brush) + "_n", b->GetDefaultBrush());
    EXPECT_EQ(std::string(want[i].brush) + "_p", b->GetPressedBrush());
    EXPECT_EQ(std::string(want[i].brush) + "_h", b->GetHighlightBrush());
    // Placed (the script set the rectangle again once the dock was shown): left to right, one icon wide.
    const rectangle br = b->GetScreenSpaceRect();
    EXPECT_NEAR(s.x, br.Width(), 1e-5f) << want[i].name;
    EXPECT_NEAR(nextLeft, br.corner0.x, 1e-5f) << want[i].name;
    nextLeft = br.corner1.x;
  }
}

TEST_F(GuiDockTest, TwoClicksOnTheConsoleButtonOpenTwoConsoles) {
  zGuiWindow* sys = gui->GetSystemRootWindow();
  EXPECT_EQ(0u, WindowsOf(sys, "zguiconsolewindow").size());
  ClickCentre(dock->GetButton(zGuiDockWindow::Console));
  EXPECT_EQ(1u, WindowsOf(sys, "zguiconsolewindow").size());
  // The console took the focus; the second click brings the dock to the front and presses the button again.
  ClickCentre(dock->GetButton(zGuiDockWindow::Console));
  const auto consoles = WindowsOf(sys, "zguiconsolewindow");
  ASSERT_EQ(2u, consoles.size());
  EXPECT_NE(consoles[0], consoles[1]);
  for (zGuiWindow* w : consoles) {
    auto* c = dynamic_cast<zGuiConsoleWindow*>(w);
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("Shell", c->GetTitle());
    EXPECT_NE(nullptr, c->GetCmdEntry());
  }
  // The watcher button opens a watcher the same way.
  ClickCentre(dock->GetButton(zGuiDockWindow::Watcher));
  EXPECT_EQ(1u, WindowsOf(sys, "zguiwatcherwindow").size());
}

TEST_F(GuiDockTest, EachToolWindowButtonOpensItsWindow) {
  zGuiWindow* sys = gui->GetSystemRootWindow();
  for (int i : {zGuiDockWindow::TexBrowser, zGuiDockWindow::GfxBrowser, zGuiDockWindow::SceneControl,
                zGuiDockWindow::SysInfo, zGuiDockWindow::AdjustDisplay}) {
    const char* cls = zGuiDockWindow::ButtonWindowClass(i);
    ASSERT_NE(nullptr, ks->FindClass(cls)) << cls;
    EXPECT_EQ(0u, WindowsOf(sys, cls).size()) << cls;
    ClickCentre(dock->GetButton(i));
    EXPECT_EQ(1u, WindowsOf(sys, cls).size()) << cls;
  }
}

TEST_F(GuiDockTest, HideSystemGuiReturnsToTheUserGuiAndTheDockComesBackUnchanged) {
  EXPECT_EQ(gui->GetSystemSkin(), gui->GetSkin());
  const rectangle before = dock->GetRect();
  zGuiButton* console = dock->GetButton(zGuiDockWindow::Console);
  ClickCentre(dock->GetButton(zGuiDockWindow::HideGui));
  EXPECT_FALSE(gui->IsSystemGuiShown());
  EXPECT_EQ(root, gui->GetRootWindowPointer());
  EXPECT_NE(gui->GetSystemSkin(), gui->GetSkin());
  EXPECT_NE(nullptr, gui->GetSkin());
  EXPECT_TRUE(dock->IsShown());
  gui->ToggleSystemGui();
  EXPECT_EQ(gui->GetSystemRootWindow(), gui->GetRootWindowPointer());
  EXPECT_EQ(console, dock->GetButton(zGuiDockWindow::Console));
  EXPECT_EQ(before.corner0.x, dock->GetRect().corner0.x);
  EXPECT_EQ(before.corner1.y, dock->GetRect().corner1.y);
}

TEST_F(GuiDockTest, QuitApplicationSetsTheScriptServersQuitFlag) {
  EXPECT_FALSE(tcl->GetQuitRequested());
  ClickCentre(dock->GetButton(zGuiDockWindow::Quit));
  EXPECT_TRUE(tcl->GetQuitRequested());
  tcl->SetQuitRequested(false);
}

TEST_F(GuiDockTest, HidingTheDockReleasesItsButtonsAndShowingRebuildsThem) {
  zRef<zGuiButton> first(dock->GetButton(0));
  dock->Hide();
  EXPECT_FALSE(first.isvalid());
  for (int i = 0; i < zGuiDockWindow::NumButtons; i++) EXPECT_EQ(nullptr, dock->GetButton(i));
  dock->Show();
  for (int i = 0; i < zGuiDockWindow::NumButtons; i++) EXPECT_NE(nullptr, dock->GetButton(i));
}

}  // namespace
}  // namespace guitest
