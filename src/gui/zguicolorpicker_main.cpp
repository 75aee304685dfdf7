// zGuiColorPicker: a colour from the hexagonal colour wheel.
#include <cmath>

#include "gui/zguicolor.h"
#include "gui/zguievent.h"
#include "gui/zguiresource.h"
#include "gui/zguiserver.h"
#include "kernel/zkernelserver.h"

// Picks a colour from a hexagonal wheel. Render draws the "colorhex" brush, greyed by intensity
// and alpha. The mouse handlers map the pointer into 0..1 wheel coordinates with ToWheel and test
// it against the hexagon with Inside. PickColor then reads red, green and blue from the same ramp,
// Channel, at the point rotated by 0, 120 and 240 degrees. The resulting colour is scaled by
// intensity. The dragging flag is set on button down and cleared on button up, and while it is set
// each move inside the wheel picks again and posts SliderChanged.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiColorPicker, zguicolorpicker, "zguiwidget")

namespace {
// 120 degrees.
constexpr float kAngle = 2.0943951f;
}  // namespace

zGuiColorPicker::zGuiColorPicker()
    : color(1.0f, 1.0f, 1.0f, 1.0f), intensity(1.0f), alpha(1.0f), dragging(false), aspect(0.8294117f) {}

zGuiColorPicker::~zGuiColorPicker() {}

void zGuiColorPicker::OnShow() {
  const vector2 size = zGuiServer::Instance()->ComputeScreenSpaceBrushSize("colorhex");
  this->SetDefaultBrush("colorhex");
  // Setting both min and max to the brush size fixes the widget's size.
  this->SetMaxSize(size);
  this->SetMinSize(size);
}

bool zGuiColorPicker::Render() {
  if (!this->IsShown() || !this->defaultBrush.HasName()) return false;
  zGuiResource* guiResource = this->defaultBrush.GetGuiResource();
  z_assert(guiResource);
  if (!guiResource->IsValid()) guiResource->Load();
  const float i = this->intensity;
  zGuiServer::Instance()->DrawTexture(this->GetScreenSpaceRect(), guiResource->GetUvRect(),
                                      vector4(i, i, i, this->alpha), guiResource->GetTexture());
  return true;
}

// Gives the position relative to the rect's top-left corner divided by its size, and 0 on a
// zero-sized axis. For a rect spanning x 100..300, p.x 150 gives 0.25.
vector2 zGuiColorPicker::ToWheel(const vector2& p) {
  const rectangle r = this->GetScreenSpaceRect();
  const float w = r.Width(), h = r.Height();
  return vector2(w != 0.0f ? (p.x - r.corner0.x) / w : 0.0f, h != 0.0f ? (p.y - r.corner0.y) / h : 0.0f);
}

bool zGuiColorPicker::InsideHexagon(const vector2& uv) const {
  // The four slanted hexagon edges are lines of slope ±F about height 0.5. F is tan(120°)/aspect,
  // about -1.732/aspect. The straight sides come from the rect test in Inside.
  const float F = std::tan(kAngle) / this->aspect;
  const float u = uv.x, v = uv.y;
  return v > F * u + 0.5f && v < -F * u + 0.5f && v > -F * u + 0.5f + F && v < F * u + 0.5f - F;
}

bool zGuiColorPicker::Inside(const vector2& mousePos) {
  if (!this->IsShown() || !this->GetScreenSpaceRect().Contains(mousePos)) return false;
  return this->InsideHexagon(this->ToWheel(mousePos));
}

// Clamps the point to the unit square and shifts x left by half its vertical distance from the
// middle. The result then ramps from 0 to 1 over 0..0.5. For example, (0.6, 0.9) gives xs = 0.6 -
// 0.2 = 0.4, so the channel is 0.8.
float zGuiColorPicker::Channel(const vector2& p) {
  const float x = p.x < 0.0f ? 0.0f : (p.x > 1.0f ? 1.0f : p.x);
  const float y = p.y < 0.0f ? 0.0f : (p.y > 1.0f ? 1.0f : p.y);
  const float xs = x - 0.5f * std::fabs(y - 0.5f);
  if (xs < 0.0f) return 0.0f;
  if (xs > 0.5f) return 1.0f;
  return 2.0f * xs;
}

vector2 zGuiColorPicker::Rotate(const vector2& p) const {
  // y is scaled by aspect so the rotation about the centre (0.5, 0.5) happens in an unstretched
  // frame. The scale is undone afterwards.
  vector2 d(p.x - 0.5f, (p.y - 0.5f) * this->aspect);
  const float c = std::cos(kAngle), s = std::sin(kAngle);
  d = vector2(c * d.x - s * d.y, s * d.x + c * d.y);
  d.y = d.y / this->aspect;
  return vector2(d.x + 0.5f, d.y + 0.5f);
}

vector4 zGuiColorPicker::WheelColor(const vector2& p) const {
  const float red = Channel(p);
  const vector2 p1 = this->Rotate(p);
  const float green = Channel(p1);
  const vector2 p2 = this->Rotate(p1);
  const float blue = Channel(p2);
  // The strongest channel becomes 1. Red 0.8, green 0.4 and blue 0 give (1, 0.5, 0).
  float m = red > green ? red : green;
  if (blue > m) m = blue;
  // Outside the hexagon all three can be 0; the wheel is black there.
  if (!(m > 0.0f)) return vector4(0.0f, 0.0f, 0.0f, 1.0f);
  return vector4(red / m, green / m, blue / m, 1.0f);
}

void zGuiColorPicker::PickColor(const vector2& mousePos) {
  const vector2 uv = this->ToWheel(mousePos);
  // The wheel coordinates are widened by 10% about the centre: uv 0 maps to -0.05, 0.5 stays 0.5,
  // and 1 maps to 1.05.
  const vector4 w = this->WheelColor(vector2(1.1f * uv.x - 0.05f, 1.1f * uv.y - 0.05f));
  this->color = vector4(w.x * this->intensity, w.y * this->intensity, w.z * this->intensity, this->alpha);
}

bool zGuiColorPicker::OnButtonDown(const vector2& mousePos) {
  if (!this->Inside(mousePos)) return false;
  zRef<zGuiWidget> self(this);
  // Only the first press of a drag picks and posts. Later presses go straight to the base handler.
  if (!this->dragging) {
    this->dragging = true;
    this->PickColor(mousePos);
    this->PutEvent(zGuiEvent::SliderChanged);
    // A SliderChanged listener may destroy the picker, so it returns before touching members.
    if (!self.isvalid()) return true;
  }
  zGuiWidget::OnButtonDown(mousePos);
  return true;
}

bool zGuiColorPicker::OnMouseMoved(const vector2& mousePos) {
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnMouseMoved(mousePos);
  if (!self.isvalid()) return true;
  if (this->dragging && this->Inside(mousePos)) {
    this->PickColor(mousePos);
    this->PutEvent(zGuiEvent::SliderChanged);
  }
  return true;
}

bool zGuiColorPicker::OnButtonUp(const vector2& mousePos) {
  // The flag is cleared before the inside test, so a release outside the wheel still ends the
  // drag. A release inside picks once more but posts no event.
  this->dragging = false;
  if (!this->Inside(mousePos)) return false;
  this->PickColor(mousePos);
  zGuiWidget::OnButtonUp(mousePos);
  return true;
}
