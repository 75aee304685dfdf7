// zGuiBar: a background and a fill cut to the fill state.
#include "gui/zguibar.h"

#include <cmath>

#include "gfx2/ztexture2.h"
#include "gui/zguiresource.h"
#include "gui/zguiserver.h"
#include "kernel/zkernelserver.h"

// Draws a progress-style bar. disabledBrush is a background over the whole rectangle, and
// defaultBrush is a fill cut to the shown fill fraction from the aligned edge. SetFillState clamps
// the fraction to 0..1. GetShownFill rounds it down to whole segments when the bar is segmented,
// and CutToFill shrinks the screen and UV rectangles by that fraction.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiBar, zguibar, "zguiwidget")

zGuiBar::zGuiBar() : alignment(Left), fillState(0.0f), numSegments(0) {}

zGuiBar::~zGuiBar() {}

void zGuiBar::SetFillState(float f) {
  // Written as !(f > 0) so that NaN and negative values both become 0.
  if (!(f > 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  this->fillState = f;
}

float zGuiBar::GetShownFill() const {
  if (!this->IsFillStateSegmented()) return this->fillState;
  const float v = this->fillState;
  z_assert(0.0f <= v && v <= 1.0f);
  z_assert(this->IsFillStateSegmented());
  const float n = float(this->numSegments);
  // With 4 segments and a fill of 0.6, floor(2.4)/4 shows 0.5.
  return std::floor(v * n) / n;
}

// Shrinks the screen rectangle and its UV rectangle by the same fraction. Right keeps the right
// edge: left 0, right 100 and v 0.25 give left 75. Any alignment not listed falls back to Left.
void zGuiBar::CutToFill(int align, float v, rectangle& r, rectangle& uv) {
  float& left = r.corner0.x;
  float& top = r.corner0.y;
  float& right = r.corner1.x;
  float& bottom = r.corner1.y;
  float& ua = uv.corner0.x;
  float& va = uv.corner0.y;
  float& ub = uv.corner1.x;
  float& vb = uv.corner1.y;
  switch (align) {
    case Right:
      left = right - (right - left) * v;
      ua = ub - v * (ub - ua);
      break;
    case Top:
      bottom = top + v * (bottom - top);
      va = vb - v * (vb - va);
      break;
    case Bottom:
      top = bottom - v * (bottom - top);
      vb = va + v * (vb - va);
      break;
    default:
      right = left + (right - left) * v;
      ub = ua + v * (ub - ua);
      break;
  }
}

bool zGuiBar::Render() {
  if (!this->IsShown()) return false;
  if (!zGuiWidget::Render()) return false;
  zGuiServer* gui = zGuiServer::Instance();
  const rectangle screen = this->GetScreenSpaceRect();
  // A brush without a name (a script may clear one) leaves its part undrawn.
  if (zGuiResource* bg = this->disabledBrush.GetGuiResource()) {
    zTexture2* texture = bg->GetTexture();
    z_assert(texture != 0);
    gui->DrawTexture(screen, bg->GetUvRect(), bg->GetColor(), texture);
  }
  if (zGuiResource* fill = this->defaultBrush.GetGuiResource()) {
    zTexture2* texture = fill->GetTexture();
    z_assert(texture != 0);
    rectangle r = screen;
    rectangle uv = fill->GetUvRect();
    // Only the fill is cut. The background is drawn over the full rectangle.
    CutToFill(this->alignment, this->GetShownFill(), r, uv);
    gui->DrawTexture(r, uv, fill->GetColor(), texture);
  }
  return true;
}
