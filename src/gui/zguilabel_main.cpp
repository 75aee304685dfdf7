// zGuiLabel: a brush over the rectangle and mouse-over tracking.
#include "gui/zguilabel.h"

#include "gui/zguiserver.h"
#include "kernel/zkernelserver.h"

// Draws a brush over the widget's screen rectangle and records on each mouse move whether the
// pointer is inside. The brush is the disabled brush when the widget is disabled, the highlight
// brush while the blink phase is high, and the default brush otherwise.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiLabel, zguilabel, "zguiwidget")

zGuiLabel::zGuiLabel() : mouseOver(false) {}

zGuiLabel::~zGuiLabel() {}

zGuiBrush& zGuiLabel::CurrentBrush() {
  if (!this->IsEnabled()) return this->disabledBrush;
  if (this->BlinkPhaseHigh()) return this->highlightBrush;
  return this->defaultBrush;
}

bool zGuiLabel::Render() {
  // A hidden label draws nothing and reports false.
  if (!this->shown) return false;
  zGuiServer::Instance()->DrawBrush(this->GetScreenSpaceRect(), this->CurrentBrush());
  return true;
}

bool zGuiLabel::OnMouseMoved(const vector2& mousePos) {
  this->mouseOver = this->Inside(mousePos);
  return zGuiWidget::OnMouseMoved(mousePos);
}
