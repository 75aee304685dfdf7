// The tool-window tests' fixture.
#include "gui_toolwindow_fixture.h"

#include "kernel/zkernelserver.h"

// Defines the init and new functions that SetUp hands to AddModule for each test class; neither
// class gets script commands.
Z_IMPLEMENT_CLASS_NOCMDS(guitest::DialogListener, zguitestdialoglistener, "zguiwidget")
Z_IMPLEMENT_CLASS_NOCMDS(guitest::RecordingFileDialog, zguitestfiledialog, "zguifiledialog")

namespace guitest {

void ToolWindowTest::SetUp() {
  GuiTest::SetUp();
  ASSERT_FALSE(HasFatalFailure());
  // Both modules must be added before NewChild below can create the listener, and before any test
  // makes a RecordingFileDialog.
  ks->AddModule("zguitestdialoglistener", zguitestdialoglistener_init, zguitestdialoglistener_new);
  ks->AddModule("zguitestfiledialog", zguitestfiledialog_init, zguitestfiledialog_new);
  root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
  gui->SetRootWindow("Root");
  // The listener hangs under Root but is hidden; registering it is what feeds every GUI event into
  // its seen list for Count.
  listener = static_cast<DialogListener*>(NewChild(root, "zguitestdialoglistener", "listener"));
  listener->Hide();
  gui->RegisterEventListener(listener);
}

vector2 ToolWindowTest::Centre(zGuiWidget* w) {
  const rectangle r = w->GetScreenSpaceRect();
  // A rect from (0.2, 0.4) to (0.6, 0.8) gives (0.4, 0.6).
  return vector2(0.5f * (r.corner0.x + r.corner1.x), 0.5f * (r.corner0.y + r.corner1.y));
}

void ToolWindowTest::ClickCentre(zGuiWidget* w) {
  const vector2 p = Centre(w);
  Move(p.x, p.y);
  Click(p.x, p.y);
}

std::vector<zGuiWindow*> ToolWindowTest::WindowsOf(zRoot* parent, const char* cls) {
  std::vector<zGuiWindow*> out;
  // Only direct children are walked, in list order; non-windows, other classes and hidden windows
  // are skipped.
  for (zRoot* c = parent->GetHead(); c; c = c->GetSucc()) {
    auto* w = dynamic_cast<zGuiWindow*>(c);
    if (w && w->IsA(cls) && w->IsShown()) out.push_back(w);
  }
  return out;
}

}  // namespace guitest
