// zGuiDockWindow: the system GUI's button strip.
#include "gui/zguidockwindow.h"

#include "gui/zguibutton.h"
#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguitoolwindow.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiDockWindow, zguidockwindow, "zguiclientwindow")

namespace {

// Each entry gives the widget name, the brush prefix that gets "_n", "_p" and "_h" appended, the
// tooltip, and the window class the button opens. A null class marks a button that OnEvent handles
// by its index instead.
struct DockButton {
  const char* name;
  const char* brush;
  const char* tooltip;
  const char* windowClass;
};

// Entries must follow the order of the button indices. OnEvent compares the index against HideGui
// and Quit, so moving a row changes what that button does.
const DockButton kDockButtons[zGuiDockWindow::NumButtons] = {
    {"ConsoleButton", "console", "Command Console", "zguiconsolewindow"},
    {"TexBrowserButton", "texbrowser", "Texture Browser", "zguitexbrowserwindow"},
    {"GfxBrowserButton", "gfxbrowser", "Graphics Browser", "zguigraphicsbrowserwindow"},
    {"SceneControlButton", "contrwindow", "Scene Control", "zguiscenecontrolwindow"},
    {"WatcherButton", "dbgwindow", "Debug Watchers", "zguiwatcherwindow"},
    {"SysInfoButton", "syswindow", "System Info", "zguisysteminfowindow"},
    {"AdjustDisplayButton", "disp", "Adjust Display", "zguiadjustdisplaywindow"},
    {"HideButton", "hidegui", "Hide System GUI", nullptr},
    {"QuitButton", "quit", "Quit Application", nullptr},
};

}  // namespace

zGuiDockWindow::zGuiDockWindow() : refScriptServer("/sys/servers/script") {}

zGuiDockWindow::~zGuiDockWindow() {}

// Both lookups assert that the index lies in 0..NumButtons-1 and then read the static table, so
// they need no instance.
const char* zGuiDockWindow::ButtonName(int i) {
  z_assert((i >= 0) && (i < NumButtons));
  return kDockButtons[i].name;
}

const char* zGuiDockWindow::ButtonWindowClass(int i) {
  z_assert((i >= 0) && (i < NumButtons));
  return kDockButtons[i].windowClass;
}

// Returns null while the dock is hidden, because OnHide releases every button.
zGuiButton* zGuiDockWindow::GetButton(int i) const {
  z_assert((i >= 0) && (i < NumButtons));
  return this->refButtons[i].getunsafe();
}

void zGuiDockWindow::OnShow() {
  // The strip is fixed in place with no frame, and these flags are set before the base OnShow
  // runs.
  this->SetMovable(false);
  this->SetResizable(false);
  this->SetCloseButton(false);
  this->SetTitleBar(false);
  zGuiClientWindow::OnShow();

  zGuiServer* gui = zGuiServer::Instance();
  // Every button takes the console brush's screen size as both its min and max size, so all
  // buttons are the same size and cannot stretch.
  const vector2 size = gui->ComputeScreenSpaceBrushSize("console_n");
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    zGuiButton* prev = nullptr;
    // Buttons are chained left to right: the first is pinned to the left edge, each later one to
    // the previous button's right side, and the last also to the right edge. Pass 3 of the form
    // layout follows rule order, so this adding order matters.
    for (int i = 0; i < NumButtons; i++) {
      const DockButton& d = kDockButtons[i];
      zGuiButton* btn = b.New<zGuiButton>("zguibutton", d.name);
      zString brush;
      brush.Format("%s_n", d.brush);
      btn->SetDefaultBrush(brush.Get());
      brush.Format("%s_p", d.brush);
      btn->SetPressedBrush(brush.Get());
      brush.Format("%s_h", d.brush);
      btn->SetHighlightBrush(brush.Get());
      btn->SetTooltip(d.tooltip);
      btn->SetMinSize(size);
      btn->SetMaxSize(size);
      layout->AttachForm(btn, zGuiFormLayout::Top, 0.0f);
      layout->AttachForm(btn, zGuiFormLayout::Bottom, 0.0f);
      if (prev) {
        layout->AttachWidget(btn, zGuiFormLayout::Left, prev, 0.0f);
      } else {
        layout->AttachForm(btn, zGuiFormLayout::Left, 0.0f);
      }
      if (i == NumButtons - 1) layout->AttachForm(btn, zGuiFormLayout::Right, 0.0f);
      btn->OnShow();
      this->refButtons[i].set(btn);
      prev = btn;
    }
  }
  // The strip is exactly as wide as the buttons and is centred at the bottom. For example, w = 0.4
  // and h = 0.05 give x from 0.3 to 0.7 and y from 0.95 to 1.0.
  const float w = float(NumButtons) * size.x;
  const float h = size.y;
  // Still reads as hidden: this stores the rectangle; the buttons are placed when it is set again while shown.
  this->SetRect(rectangle(vector2(0.5f - w / 2.0f, 1.0f - h), vector2(0.5f + w / 2.0f, 1.0f)));
}

void zGuiDockWindow::OnHide() {
  // Releases each button so the next OnShow builds a fresh set.
  for (auto& ref : this->refButtons) zGuiReleaseChild(ref);
  zGuiClientWindow::OnHide();
}

void zGuiDockWindow::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  // Holding a reference lets the code detect whether handling the click destroyed this window, for
  // example through the GUI toggle. It then skips the base handler.
  zRef<zGuiWidget> self(this);
  if (w && event.GetType() == zGuiEvent::ButtonUp) {
    for (int i = 0; i < NumButtons; i++) {
      if (w != this->refButtons[i].getunsafe()) continue;
      zGuiServer* gui = zGuiServer::Instance();
      if (kDockButtons[i].windowClass) {
        // Windows whose classes are not in the program open nothing (NewWindow answers null).
        if (!gui->NewWindow(kDockButtons[i].windowClass, true)) {
          z_printf("zGuiDockWindow: no window of class '%s'\n", kDockButtons[i].windowClass);
        }
      } else if (i == HideGui) {
        gui->ToggleSystemGui();
      } else if (i == Quit) {
        // If the script server is gone, check() yields null and no quit is requested.
        if (zScriptServer* script = this->refScriptServer.check()) script->SetQuitRequested(true);
      }
      // Only one button can match a widget, so the search stops at the first hit.
      break;
    }
  }
  if (!self.isvalid()) return;
  zGuiClientWindow::OnEvent(event);
}
