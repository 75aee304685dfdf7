// zGuiColorAdjust: picker, swatch and brightness, red, green, blue and alpha sliders.
#include "gui/zguicolor.h"

#include <vector>

#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguitoolwindow.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiColorAdjust, zguicoloradjust, "zguiformlayout")

namespace {

// Guard indices match the slider indices 0 to 3. A set guard means the next SliderChanged from
// that slider is the echo of the adjust's own SetValue, and it is dropped.
enum Guard : int { BrightnessGuard = 0, RedGuard = 1, GreenGuard = 2, BlueGuard = 3 };

// Releases a child held by `ref`; a shown child is hidden first so that it drops its own children and listeners.
template <class T>
void ReleaseChild(zRef<T>& ref) {
  if (T* w = ref.getunsafe()) {
    if (w->IsShown()) w->OnHide();
    // OnHide can release the child itself, so the reference is checked again before Release.
    if (ref.isvalid()) ref.getunsafe()->Release();
  }
}

// Only red, green and blue count; alpha is ignored.
float Largest(const vector4& c) {
  float m = c.x > c.y ? c.x : c.y;
  return c.z > m ? c.z : m;
}

// True when the slider stands where it shows `v`: at `v`, or at its end for a value beyond its range (a colour
// brighter than 1 is shown at 1). Its SliderChanged then reports the adjust's own placing, not a touch.
bool Shows(const zGuiHoriSliderGroup* s, float v) {
  // The value is clamped to the slider's range and then compared exactly. For a 0..1 slider, 1.4
  // counts as shown when the slider stands at 1.
  const float shown = v < s->GetMinValue() ? s->GetMinValue() : (v > s->GetMaxValue() ? s->GetMaxValue() : v);
  return s->GetValue() == shown;
}

}  // namespace

// Starts as opaque white, at brightness 1.
zGuiColorAdjust::zGuiColorAdjust() : guards{false, false, false, false}, brightness(1.0f), color(1.0f, 1.0f, 1.0f, 1.0f) {}

zGuiColorAdjust::~zGuiColorAdjust() {}

// Brightness is derived from the new colour, and all five sliders move to the new values.
void zGuiColorAdjust::SetColor(const vector4& c) {
  this->color = c;
  this->UpdateBrightnessFromColor();
  this->UpdateChildren(AllFlags);
}

void zGuiColorAdjust::UpdateBrightnessFromColor() {
  // Brightness is the largest colour component: (0.2, 0.6, 0.4) gives 0.6. The red, green and blue
  // guards are cleared, because their sliders are not moved by a brightness change.
  this->brightness = Largest(this->color);
  // The brightness slider echoes only a move to a new place; one that already shows the brightness sends no echo,
  // and a guard for it would swallow the next touch of the slider instead.
  const zGuiHoriSliderGroup* s = this->refSliders[0].getunsafe();
  this->guards[BrightnessGuard] = !s || !Shows(s, this->brightness);
  this->guards[RedGuard] = this->guards[GreenGuard] = this->guards[BlueGuard] = false;
}

// Scales red, green and blue so that the largest equals the brightness: (0.2, 0.6, 0.4) at
// brightness 0.3 gives f = 0.5, so (0.1, 0.3, 0.2). From black, a brightness above the threshold
// first sets each to 1/255; at 0.5 that gives f = 127.5, so a grey of 0.5.
void zGuiColorAdjust::UpdateColorFromBrightness() {
  const float m = Largest(this->color);
  float k;
  if (m != 0.0f) {
    k = 1.0f / m;
  } else if (this->brightness > 0.003921569f) {
    this->color.x = this->color.y = this->color.z = 1.0f / 255.0f;
    k = 1.0f / (1.0f / 255.0f);
  } else {
    k = 0.0f;
  }
  const float f = this->brightness * k;
  this->color.x *= f;
  this->color.y *= f;
  this->color.z *= f;
  // The red, green and blue sliders will echo the values set next, so their guards are set. The
  // brightness slider is excluded from that update, so its guard is cleared.
  this->guards[RedGuard] = this->guards[GreenGuard] = this->guards[BlueGuard] = true;
  this->guards[BrightnessGuard] = false;
}

// Bit i of the flags selects slider i, from 0 for brightness to 4 for alpha, to move. The
// right-hand text of every slider is refreshed either way, with two decimals: 0.5 shows "0.50".
void zGuiColorAdjust::UpdateChildren(int flags) {
  // Before the first showing there are no children: only the colour is kept.
  if (zGuiColorPicker* p = this->refColorPicker.getunsafe()) {
    p->SetIntensity(this->brightness);
    p->SetAlpha(this->color.w);
  }
  if (zGuiColorLabel* l = this->refActiveColor.getunsafe()) l->SetColor(this->color);
  const float values[5] = {this->brightness, this->color.x, this->color.y, this->color.z, this->color.w};
  for (int i = 0; i < 5; i++) {
    zGuiHoriSliderGroup* s = this->refSliders[i].getunsafe();
    if (!s) continue;
    if (flags & (1 << i)) s->SetValue(values[i]);
    zString text;
    text.Format("%.2f", double(values[i]));
    s->SetRightText(text.Get());
  }
}

// The base OnShow may release this adjust, which is checked through self. PushCwd makes every new
// widget a named child of this adjust.
void zGuiColorAdjust::OnShow() {
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnShow();
  if (!self.isvalid()) return;
  zGuiServer* gui = zGuiServer::Instance();
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);
  const vector2 display = gui->GetDisplaySize();
  // Scale factors are relative to 640×480. At 1280×960, sx and sy are 0.5 and c is 1.25: margins
  // halve in screen units, and the slider text columns grow by c.
  const float sx = 640.0f / display.x, sy = 480.0f / display.y;
  const float c = (display.x / 640.0f - 1.0f) / 4.0f + 1.0f;
  const float dx = 0.01f * sx, dy = 0.01f * sy;
  // Computed once for the program run, as the swatch's size.
  static const vector2 activeColorSize(0.06f * sx, 0.292f * sy);

  zGuiColorPicker* picker = dynamic_cast<zGuiColorPicker*>(ks->New("zguicolorpicker", "ColorPicker"));
  z_assert(picker);
  picker->SetIntensity(this->brightness);
  this->AttachForm(picker, Top, 2.0f * dy);
  this->AttachForm(picker, Right, 2.85f * dx);
  picker->OnShow();
  this->refColorPicker.set(picker);

  // Every slider spans 0 to 1 in steps of 0.01, starts at 1 and is attached to the left and right
  // edges; the caller attaches its top.
  auto newSlider = [&](const char* name, const char* text) {
    zGuiHoriSliderGroup* s = dynamic_cast<zGuiHoriSliderGroup*>(ks->New("zguihorislidergroup", name));
    z_assert(s);
    s->SetLeftText(text);
    s->SetRightText("%d");
    s->SetMinValue(0.0f);
    s->SetMaxValue(1.0f);
    s->SetValue(1.0f);
    s->SetKnobSize(0.1f);
    s->SetIncrement(0.01f);
    s->SetLeftWidth(0.25f * c);
    s->SetRightWidth(0.12f * c);
    s->SetDisplayFormat(zGuiHoriSliderGroup::Float);
    this->AttachForm(s, Left, dx);
    this->AttachForm(s, Right, dx);
    return s;
  };

  zGuiHoriSliderGroup* brightnessSlider = newSlider("BrignessSlider", "Brightness");
  this->AttachWidget(brightnessSlider, Top, picker, 3.0f * dy);
  brightnessSlider->OnShow();
  this->refSliders[0].set(brightnessSlider);

  zGuiColorLabel* active = dynamic_cast<zGuiColorLabel*>(ks->New("zguicolorlabel", "ActiveColor"));
  z_assert(active);
  active->SetColor(this->color);
  active->SetMinSize(activeColorSize);
  active->SetMaxSize(activeColorSize);
  active->SetRect(rectangle(vector2(0.0f, 0.0f), activeColorSize));
  // The swatch sits left of the picker, between it and the left margin.
  this->AttachWidget(active, Right, picker, 0.5f * dx);
  this->AttachForm(active, Left, dx);
  this->AttachForm(active, Top, 2.75f * dy);
  active->OnShow();
  this->refActiveColor.set(active);

  static const char* const names[4][2] = {
      {"RedSlider", "Red"}, {"GreenSlider", "Green"}, {"BlueSlider", "Blue"}, {"AlphaSlider", "Alpha"}};
  zGuiHoriSliderGroup* prev = brightnessSlider;
  // Red, green, blue and alpha are stacked, each below the one before, as slider indices 1 to 4.
  // This is the order of the values array in UpdateChildren.
  for (int i = 0; i < 4; i++) {
    zGuiHoriSliderGroup* s = newSlider(names[i][0], names[i][1]);
    this->AttachWidget(s, Top, prev, i == 0 ? 2.55f * dy : 1.5f * dy);
    s->OnShow();
    this->refSliders[i + 1].set(s);
    prev = s;
  }
  ks->PopCwd();
  // Laid out only once every child exists; only then are events listened to.
  this->UpdateLayout(this->rect);
  gui->RegisterEventListener(this);
}

// After the base class places the children, the text columns of all five sliders are aligned,
// using the same c as OnShow.
void zGuiColorAdjust::SetRect(const rectangle& r) {
  zGuiFormLayout::SetRect(r);
  if (!this->shown) return;
  const float c = (zGuiServer::Instance()->GetDisplaySize().x / 640.0f - 1.0f) / 4.0f + 1.0f;
  std::vector<zGuiWidget*> rows;
  for (const auto& ref : this->refSliders) rows.push_back(ref.getunsafe());
  zGuiAlignSliderColumns(rows, 0.25f * c, 0.12f * c);
}

void zGuiColorAdjust::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  // Every child is released, and the asserts check that no reference survives. ClearAttachRules
  // removes the attachments, so the next OnShow can add them again.
  for (int i : {4, 3, 0}) ReleaseChild(this->refSliders[i]);
  ReleaseChild(this->refActiveColor);
  ReleaseChild(this->refSliders[2]);
  ReleaseChild(this->refSliders[1]);
  ReleaseChild(this->refColorPicker);
  for (const auto& ref : this->refSliders) z_assert(!ref.isvalid());
  z_assert(!this->refActiveColor.isvalid());
  z_assert(!this->refColorPicker.isvalid());
  this->ClearAttachRules();
  zGuiWidget::OnHide();
}

void zGuiColorAdjust::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  bool changed = false;
  // Only SliderChanged events from the adjust's own children change the colour; every event still
  // goes on to the base class.
  if (w && event.GetType() == zGuiEvent::SliderChanged) {
    if (w == this->refColorPicker.getunsafe()) {
      // The picker supplies a whole colour, and all five sliders move to it.
      this->color = this->refColorPicker->GetColor();
      this->UpdateChildren(AllFlags);
      changed = true;
    } else if (w == this->refSliders[0].getunsafe()) {
      // A guarded echo clears its guard and is dropped, and a value that is already shown is
      // ignored. Only a real move changes the brightness and rescales the colour.
      if (this->guards[BrightnessGuard]) {
        this->guards[BrightnessGuard] = false;
      } else if (!Shows(this->refSliders[0].getunsafe(), this->brightness)) {
        this->brightness = this->refSliders[0]->GetValue();
        this->UpdateColorFromBrightness();
        this->UpdateChildren(AllFlags & ~BrightnessFlag);
        changed = true;
      }
    } else if (w == this->refSliders[4].getunsafe()) {
      // Alpha has no guard. A value that differs from the one shown is taken, and a change is
      // reported in every case.
      if (!Shows(this->refSliders[4].getunsafe(), this->color.w)) this->color.w = this->refSliders[4]->GetValue();
      this->UpdateChildren(AllFlags & ~AlphaFlag);
      changed = true;
    } else {
      for (int i = 1; i <= 3; i++) {
        if (w != this->refSliders[i].getunsafe()) continue;
        // Slider indices 1 to 3 map to the colour's x, y and z.
        float& component = i == 1 ? this->color.x : (i == 2 ? this->color.y : this->color.z);
        if (this->guards[i]) {
          this->guards[i] = false;
        } else if (!Shows(this->refSliders[i].getunsafe(), component)) {
          component = this->refSliders[i]->GetValue();
          this->UpdateBrightnessFromColor();
          this->UpdateChildren(AllFlags & ~(1 << i));
          changed = true;
        }
        break;
      }
    }
  }
  // The base handler may release this adjust. A change is re-posted as the adjust's own
  // SliderChanged only if the adjust is still alive.
  zRef<zGuiWidget> self(this);
  zGuiFormLayout::OnEvent(event);
  if (changed && self.isvalid()) this->PutEvent(zGuiEvent::SliderChanged);
}
