// zGuiWindow: z-order, focus, modal windows, fades and dismissal.
#include "gui/zguiwindow.h"

#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "input/zinputevent.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"

// zguiwindow is also the class name the constructor looks up as windowClass.
Z_IMPLEMENT_CLASS(zGuiWindow, zguiwindow, "zguiwidget")

namespace {

// With no time server every call gives 0.0, so fades are measured against a clock that never
// moves.
double WindowTime() {
  zTimeServer* ts = zKernelServer::Instance()->GetTimeServer<zTimeServer>();
  return ts ? ts->GetTime() : 0.0;
}

// Clamps to [0, 1]: 1.3 gives 1.0 and -0.2 gives 0.0.
double Saturate(double s) { return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s); }

}  // namespace

zGuiWindow::zGuiWindow()
    : windowClass(nullptr),
      modal(false),
      dismissed(false),
      closing(false),
      justShown(false),
      fadeInTime(0.0),
      fadeOutTime(0.0),
      fadeInStart(0.0),
      fadeOutStart(0.0),
      windowColor(1.0f, 1.0f, 1.0f, 1.0f) {
  // windowClass lets BringToFront assert that its argument is a window.
  this->windowClass = zKernelServer::Instance()->FindClass("zguiwindow");
  z_assert(this->windowClass);
  // A window starts hidden; Render and the input handlers return early until it is shown.
  this->shown = false;
}

zGuiWindow::~zGuiWindow() {}

// Walks the children from the tail backward, so the last shown window child is the top one;
// BringToFront makes a window top by moving it to the tail. Non-window children are skipped, and
// null means no child window is shown.
zGuiWindow* zGuiWindow::GetTopMostWindow() {
  for (zRoot* r = this->GetTail(); r; r = r->GetPred()) {
    zGuiWindow* w = dynamic_cast<zGuiWindow*>(r);
    if (w && w->IsShown()) return w;
  }
  return nullptr;
}

void zGuiWindow::BringToFront(zGuiWindow* window) {
  z_assert(window);
  z_assert(window->IsA(this->windowClass));
  z_assert(this == window->GetParent());
  z_assert(this != window);
  // Focus is taken from the old top before the move, so a window that is already top loses focus
  // and then gets it back.
  zGuiWindow* top = this->GetTopMostWindow();
  if (top && top->HasFocus()) top->OnLoseFocus();
  window->Remove();
  this->AddTail(window);
  window->OnObtainFocus();
}

void zGuiWindow::UpdateColor() {
  zGuiServer* gui = zGuiServer::Instance();
  vector4 active(1.0f, 1.0f, 1.0f, 1.0f);
  vector4 inactive(1.0f, 1.0f, 1.0f, 1.0f);
  if (zGuiSkin* skin = gui->GetSkin()) {
    active = skin->GetActiveWindowColor();
    inactive = skin->GetInactiveWindowColor();
  }
  // The root window is always drawn in the active color, even without focus.
  this->windowColor = (this->HasFocus() || gui->GetRootWindowPointer() == this) ? active : inactive;
  const double t = WindowTime();
  // On the first render after OnShow the alpha is 0, because fadeInStart is not set yet. Later,
  // with fadeInStart 10, fadeInTime 0.5 and t 10.25, s is 0.5 and the alpha is halved.
  if (this->justShown && this->fadeInTime > 0.0) {
    this->windowColor.w = 0.0f;
  } else if (this->closing && this->fadeOutTime > 0.01 && t > this->fadeOutStart) {
    const double s = Saturate((t - this->fadeOutStart) / this->fadeOutTime);
    this->windowColor.w *= float(1.0 - s);
  } else if (this->fadeInTime > 0.01 && this->fadeInStart + this->fadeInTime > t) {
    const double s = Saturate((t - this->fadeInStart) / this->fadeInTime);
    this->windowColor.w *= float(s);
  }
}

bool zGuiWindow::Render() {
  if (!this->shown) return false;
  zGuiServer* gui = zGuiServer::Instance();
  this->UpdateColor();
  // The window color is set as the global color for the children drawn by zGuiWidget::Render, then
  // the saved color is restored so siblings are not tinted.
  const vector4 saved = gui->GetGlobalColor();
  gui->SetGlobalColor(this->windowColor);
  gui->DrawBrush(this->GetScreenSpaceRect(), this->defaultBrush);
  // The fade-in starts at the first render after showing, not at OnShow, so time spent before the
  // first draw does not shorten it.
  if (this->justShown) {
    this->fadeInStart = WindowTime();
    this->justShown = false;
  }
  zGuiWidget::Render();
  gui->SetGlobalColor(saved);
  return true;
}

bool zGuiWindow::OnMouseMoved(const vector2& mousePos) {
  if (!this->shown) return false;
  return zGuiWidget::OnMouseMoved(mousePos);
}

// A click in the top window goes to it. Otherwise, unless the top is modal, the first shown window
// from the tail that holds the point is brought to front and gets the click. A click in no child
// window is swallowed, because the base handler runs only when no child window is shown.
bool zGuiWindow::OnButtonDown(const vector2& mousePos) {
  if (!this->shown || !this->Inside(mousePos)) return false;
  zGuiWindow* top = this->GetTopMostWindow();
  if (!top) return zGuiWidget::OnButtonDown(mousePos);
  if (top->Inside(mousePos)) {
    top->OnButtonDown(mousePos);
  } else if (!top->IsModal()) {
    for (zRoot* r = this->GetTail(); r; r = r->GetPred()) {
      zGuiWindow* w = dynamic_cast<zGuiWindow*>(r);
      if (w && w != top && w->IsShown() && w->Inside(mousePos)) {
        this->BringToFront(w);
        w->OnButtonDown(mousePos);
        break;
      }
    }
  }
  return true;
}

// Releases go to the top window wherever the pointer is, so a drag that ends outside it still
// reaches it.
bool zGuiWindow::OnButtonUp(const vector2& mousePos) {
  if (!this->shown) return false;
  if (zGuiWindow* top = this->GetTopMostWindow()) {
    top->OnButtonUp(mousePos);
  } else {
    zGuiWidget::OnButtonUp(mousePos);
  }
  return true;
}

bool zGuiWindow::OnRButtonDown(const vector2& mousePos) {
  if (!this->shown || !this->Inside(mousePos)) return false;
  if (zGuiWindow* top = this->GetTopMostWindow()) {
    top->OnRButtonDown(mousePos);
  } else {
    zGuiWidget::OnRButtonDown(mousePos);
  }
  return true;
}

bool zGuiWindow::OnRButtonUp(const vector2& mousePos) {
  if (!this->shown) return false;
  if (zGuiWindow* top = this->GetTopMostWindow()) {
    top->OnRButtonUp(mousePos);
  } else {
    zGuiWidget::OnRButtonUp(mousePos);
  }
  return true;
}

void zGuiWindow::OnChar(unsigned char charCode) {
  if (!this->shown) return;
  if (zGuiWindow* top = this->GetTopMostWindow()) {
    top->OnChar(charCode);
  } else {
    zGuiWidget::OnChar(charCode);
  }
}

bool zGuiWindow::OnKeyDown(int key) {
  if (!this->shown) return false;
  bool result;
  if (zGuiWindow* top = this->GetTopMostWindow()) {
    result = top->OnKeyDown(key);
  } else {
    result = zGuiWidget::OnKeyDown(key);
  }
  // The escape command runs only when neither the top window nor the widget handled ESC, so the
  // innermost window gets the first chance.
  if (!result && key == Z_KEY_ESC && !this->escapeCommand.IsEmpty()) {
    this->RunCommand(this->escapeCommand);
    return true;
  }
  return result;
}

void zGuiWindow::OnKeyUp(int key) {
  if (!this->shown) return;
  if (zGuiWindow* top = this->GetTopMostWindow()) {
    top->OnKeyUp(key);
  } else {
    zGuiWidget::OnKeyUp(key);
  }
}

void zGuiWindow::OnShow() {
  zGuiWidget::OnShow();
  this->justShown = true;
}

void zGuiWindow::OnFrame() {
  zGuiWindow* top = this->GetTopMostWindow();
  // Each frame gives focus back to the top window, for example after the former top window was
  // hidden.
  if (top && !top->HasFocus()) top->OnObtainFocus();
  const double t = WindowTime();
  // If the clock went back behind fadeInStart, the start is moved so that the fade-in counts as
  // already finished.
  if (t < this->fadeInStart) this->fadeInStart = t - this->fadeInTime;
  if (this->closing) {
    // A clock that went back restarts the fade-out from now.
    if (t < this->fadeOutStart) this->fadeOutStart = t;
    // With fadeOutTime 0 the window is dismissed on the first frame after fadeOutStart.
    if (t > this->fadeOutStart + this->fadeOutTime) {
      this->dismissed = true;
      // The close command may release the window itself.
      zRef<zGuiWidget> self(this);
      this->RunCommand(this->closeCommand);
      // The base OnFrame is skipped when the close command released this window.
      if (!self.isvalid()) return;
    }
  }
  zGuiWidget::OnFrame();
}

void zGuiWindow::Close() {
  // A second Close during the fade-out does not restart it.
  if (this->closing) return;
  this->closing = true;
  this->fadeOutStart = WindowTime();
}
