// zGuiColorAdjustWindow: a colour adjust widget in a fixed-size window.
#include "gui/zguicolor.h"
#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguitoolwindow.h"
#include "gui/zguitoolwindows.h"

// Hosts one colour adjust widget in a window that cannot be resized, and passes the widget's
// changes on as the window's own. OnShow builds the widget in the form layout with small margins
// on all four sides, keeps it in refColorAdjust and sizes the window. OnHide releases it. SetColor
// and GetColor forward to that widget, so they only work while the window is shown. OnEvent
// re-posts the widget's SliderChanged from the window, so listeners see the window as the sender.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiColorAdjustWindow, zguicoloradjustwindow, "zguiclientwindow")

zGuiColorAdjustWindow::zGuiColorAdjustWindow() {}

zGuiColorAdjustWindow::~zGuiColorAdjustWindow() {}

void zGuiColorAdjustWindow::OnShow() {
  this->SetResizable(false);
  zGuiClientWindow::OnShow();
  this->SetTitle("Color Adjustment");
  const vector2 display = zGuiServer::Instance()->GetDisplaySize();
  // sx and sy turn sizes measured on a 640x480 screen into display fractions. On a 1280x960
  // display sx is 0.5, so the margin d of 0.005 becomes 0.0025 of the width, which is still 3.2
  // pixels.
  const float sx = 640.0f / display.x;
  const float sy = 480.0f / display.y;
  const float d = 0.005f;
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    zGuiColorAdjust* adjust = b.New<zGuiColorAdjust>("zguicoloradjust", "ColorAdjust");
    layout->AttachForm(adjust, zGuiFormLayout::Top, d * sy);
    layout->AttachForm(adjust, zGuiFormLayout::Bottom, d * sy);
    layout->AttachForm(adjust, zGuiFormLayout::Left, d * sx);
    layout->AttachForm(adjust, zGuiFormLayout::Right, d * sx);
    adjust->OnShow();
    this->refColorAdjust.set(adjust);
  }
  // The window starts at the origin and is 0.4 by 0.65 of a 640x480 screen, that is 256 by 312
  // pixels at any resolution.
  this->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.4f * sx, 0.65f * sy)));
  this->UpdateLayout(this->rect);
}

void zGuiColorAdjustWindow::OnHide() {
  zGuiReleaseChild(this->refColorAdjust);
  zGuiClientWindow::OnHide();
}

void zGuiColorAdjustWindow::SetColor(const vector4& c) { this->refColorAdjust.get()->SetColor(c); }

const vector4& zGuiColorAdjustWindow::GetColor() const { return this->refColorAdjust.get()->GetColor(); }

void zGuiColorAdjustWindow::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  // PutEvent can run listeners that destroy this window, so self is checked before any member is
  // touched again.
  zRef<zGuiWidget> self(this);
  if (w && event.GetType() == zGuiEvent::SliderChanged && w == this->refColorAdjust.getunsafe()) {
    this->PutEvent(zGuiEvent::SliderChanged);
    if (!self.isvalid()) return;
  }
  zGuiClientWindow::OnEvent(event);
}
