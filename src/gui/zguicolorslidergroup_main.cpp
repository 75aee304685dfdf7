// zGuiColorSliderGroup: label, intensity slider, intensity text and swatch.
#include <algorithm>
#include <vector>

#include "gui/zguicolor.h"
#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiColorSliderGroup, zguicolorslidergroup, "zguiformlayout")

namespace {

// Releases a child held by `ref`; a shown child is hidden first so that it drops its own children and listeners.
template <class T>
void ReleaseSliderChild(zRef<T>& ref) {
  if (T* w = ref.getunsafe()) {
    if (w->IsShown()) w->OnHide();
    if (ref.isvalid()) ref.getunsafe()->Release();
  }
}

}  // namespace

zGuiColorSliderGroup::zGuiColorSliderGroup()
    : font("GuiSmall"),
      labelWidth(0.1f),
      valueWidth(0.1f),
      maxIntensity(1.0f),
      increment(0.01f),
      intensity(1.0f),
      normalizedColor(1.0f, 1.0f, 1.0f, 1.0f),
      color(1.0f, 1.0f, 1.0f, 1.0f),
      openingWindow(false),
      colorReported(false) {
  this->SetColor(vector4(1.0f, 1.0f, 1.0f, 1.0f));
}

zGuiColorSliderGroup::~zGuiColorSliderGroup() {}

void zGuiColorSliderGroup::SetColor(const vector4& c) {
  this->TakeColor(c);
  // Whoever set it has not been told yet: the slider's report of its new position tells them.
  this->colorReported = false;
  this->UpdateChildren();
}

void zGuiColorSliderGroup::TakeColor(const vector4& c) {
  this->color = c;
  float m = c.x > c.y ? c.x : c.y;
  if (c.z > m) m = c.z;
  this->intensity = m;
  // Black has no hue to keep: its normalized colour is white (no division by 0).
  if (m != 0.0f) {
    this->normalizedColor = vector4(c.x / m, c.y / m, c.z / m, c.w);
  } else {
    this->normalizedColor = vector4(1.0f, 1.0f, 1.0f, c.w);
  }
}

bool zGuiColorSliderGroup::SliderShowsIntensity() const {
  const zGuiSlider2* s = this->refSlider.getunsafe();
  return s && s->GetVisibleRangeStart() == this->intensity;
}

void zGuiColorSliderGroup::SetLabelWidth(float w) {
  this->labelWidth = w;
  if (this->sliderLeftRule >= 0) this->SetAttachPos(this->sliderLeftRule, w);
  if (this->labelRule >= 0) this->SetAttachPos(this->labelRule, w);
}

void zGuiColorSliderGroup::SetValueWidth(float w) {
  this->valueWidth = w;
  if (this->sliderRightRule >= 0) this->SetAttachPos(this->sliderRightRule, 0.9f - w);
  if (this->valueRule >= 0) this->SetAttachPos(this->valueRule, 0.9f - w);
}

vector2 zGuiColorSliderGroup::GetTextWidths() const {
  // The intensity runs from 0 up to the maximum; its text is widest at one of the two.
  zString low, high;
  low.Format("%.2f", 0.0);
  high.Format("%.2f", double(this->maxIntensity));
  const float value = std::max(zGuiTextLabel::WidthFor(this->font.Get(), low.Get()),
                               zGuiTextLabel::WidthFor(this->font.Get(), high.Get()));
  return vector2(zGuiTextLabel::WidthFor(this->font.Get(), this->labelText.Get()), value);
}

void zGuiColorSliderGroup::UpdateChildren() {
  if (zGuiSlider2* s = this->refSlider.getunsafe()) s->SetVisibleRangeStart(this->intensity);
  if (zGuiColorLabel* l = this->refColorLabel.getunsafe()) l->SetColor(this->color);
  if (zGuiTextLabel* t = this->refIntensityLabel.getunsafe()) {
    zString s;
    s.Format("%.2f", double(this->intensity));
    t->SetText(s.Get());
  }
  // An open window shows the group's colour whatever changed it (the slider, SetColor from the owner); a colour
  // that came from the window is already its own and leaves it as it is.
  if (!this->openingWindow) {
    zGuiColorAdjust* adjust = this->WindowAdjust();
    if (adjust && adjust->GetColor() != this->color) adjust->SetColor(this->color);
  }
}

void zGuiColorSliderGroup::OnShow() {
  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  z_assert(skin);
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnShow();
  if (!self.isvalid()) return;
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);

  zGuiSlider2* slider = dynamic_cast<zGuiSlider2*>(ks->New("zguislider2", "Slider"));
  z_assert(slider);
  slider->SetRangeSize(1.1f * this->maxIntensity);
  slider->SetVisibleRangeStart(this->intensity);
  slider->SetVisibleRangeSize(0.1f * this->maxIntensity);
  slider->SetHorizontal(true);
  slider->SetIncrement(this->increment);
  this->AttachForm(slider, Top, 0.0f);
  this->sliderLeftRule = this->AttachPos(slider, Left, this->labelWidth);
  this->sliderRightRule = this->AttachPos(slider, Right, 0.9f - this->valueWidth);
  slider->OnShow();
  this->refSlider.set(slider);
  const vector2 minSize(0.0f, slider->GetMinSize().y);
  const vector2 maxSize(1.0f, slider->GetMaxSize().y);

  zGuiTextLabel* textLabel = dynamic_cast<zGuiTextLabel*>(ks->New("zguitextlabel", "TextLabel"));
  z_assert(textLabel);
  textLabel->SetText(this->labelText.Get());
  textLabel->SetFont(this->font.Get());
  textLabel->SetAlignment(zGuiTextLabel::Right);
  textLabel->SetColor(skin->GetLabelTextColor());
  textLabel->SetMinSize(minSize);
  textLabel->SetMaxSize(maxSize);
  this->AttachForm(textLabel, Top, 0.0f);
  this->AttachPos(textLabel, Left, 0.0f);
  this->labelRule = this->AttachPos(textLabel, Right, this->labelWidth);
  textLabel->OnShow();
  this->refTextLabel.set(textLabel);

  zGuiTextLabel* intensityLabel = dynamic_cast<zGuiTextLabel*>(ks->New("zguitextlabel", "IntensityLabel"));
  z_assert(intensityLabel);
  intensityLabel->SetText("0.00");
  intensityLabel->SetFont(this->font.Get());
  intensityLabel->SetAlignment(zGuiTextLabel::Left);
  intensityLabel->SetColor(skin->GetLabelTextColor());
  intensityLabel->SetMinSize(minSize);
  intensityLabel->SetMaxSize(maxSize);
  this->AttachForm(intensityLabel, Top, 0.0f);
  this->valueRule = this->AttachPos(intensityLabel, Left, 0.9f - this->valueWidth);
  this->AttachPos(intensityLabel, Right, 0.9f);
  intensityLabel->OnShow();
  this->refIntensityLabel.set(intensityLabel);

  zGuiColorLabel* colorLabel = dynamic_cast<zGuiColorLabel*>(ks->New("zguicolorlabel", "ColorLabel"));
  z_assert(colorLabel);
  colorLabel->SetColor(this->color);
  colorLabel->SetMinSize(minSize);
  colorLabel->SetMaxSize(maxSize);
  this->AttachForm(colorLabel, Top, 0.0f);
  this->AttachPos(colorLabel, Left, 0.9f);
  this->AttachPos(colorLabel, Right, 1.0f);
  colorLabel->OnShow();
  this->refColorLabel.set(colorLabel);

  ks->PopCwd();
  this->SetMinSize(slider->GetMinSize());
  this->SetMaxSize(slider->GetMaxSize());
  this->UpdateLayout(this->rect);
  gui->RegisterEventListener(this);
}

void zGuiColorSliderGroup::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  this->ClearAttachRules();
  this->sliderLeftRule = this->sliderRightRule = this->labelRule = this->valueRule = -1;
  ReleaseSliderChild(this->refTextLabel);
  z_assert(!this->refTextLabel.isvalid());
  ReleaseSliderChild(this->refSlider);
  z_assert(!this->refSlider.isvalid());
  ReleaseSliderChild(this->refColorLabel);
  z_assert(!this->refColorLabel.isvalid());
  ReleaseSliderChild(this->refColorAdjustWindow);
  z_assert(!this->refColorAdjustWindow.isvalid());
  // The intensity text goes too, so that no child outlives the showing.
  ReleaseSliderChild(this->refIntensityLabel);
  z_assert(!this->refIntensityLabel.isvalid());
  zGuiWidget::OnHide();
}

zGuiColorAdjust* zGuiColorSliderGroup::WindowAdjust() const {
  // The window forwards its colour to the colour adjustment widget it hosts; that widget is found below it.
  zRoot* start = this->refColorAdjustWindow.getunsafe();
  if (!start) return nullptr;
  std::vector<zRoot*> stack{start};
  while (!stack.empty()) {
    zRoot* o = stack.back();
    stack.pop_back();
    if (zGuiColorAdjust* a = dynamic_cast<zGuiColorAdjust*>(o)) return a;
    for (zRoot* c = o->GetHead(); c; c = c->GetSucc()) stack.push_back(c);
  }
  return nullptr;
}

void zGuiColorSliderGroup::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  bool changed = false;
  zRef<zGuiWidget> self(this);
  if (w && event.GetType() == zGuiEvent::SliderChanged && w == this->refSlider.getunsafe()) {
    if (this->SliderShowsIntensity()) {
      // The slider reports where the group put it (after SetColor, a layout, a change from the window): the
      // colour stays as it is and is reported only when it has not been yet.
      changed = !this->colorReported;
    } else {
      this->intensity = this->refSlider->GetVisibleRangeStart();
      const vector4& n = this->normalizedColor;
      this->color = vector4(n.x * this->intensity, n.y * this->intensity, n.z * this->intensity, n.w);
      changed = true;
    }
  } else if (w && event.GetType() == zGuiEvent::ButtonDown && w == this->refColorLabel.getunsafe() &&
             !this->refColorAdjustWindow.isvalid()) {
    // A window class that is missing or cannot be made opens nothing.
    zGuiWindow* window = zGuiServer::Instance()->NewWindow("zguicoloradjustwindow", false);
    if (window) {
      this->refColorAdjustWindow.set(window);
      // The window's widgets report their first values while it is built; the group's colour goes in after.
      this->openingWindow = true;
      window->Show();
      if (!self.isvalid()) return;
      this->openingWindow = false;
      if (zGuiColorAdjust* adjust = this->WindowAdjust()) adjust->SetColor(this->color);
    }
  } else if (w && event.GetType() == zGuiEvent::SliderChanged && w == this->refColorAdjustWindow.getunsafe() &&
             !this->openingWindow) {
    // The window shows the group's whole colour (intensity and all) and is given it again whenever it changes
    // here. It also reports its sliders' places after a layout; only a colour other than the group's is a change,
    // which becomes the group's colour, intensity and all.
    zGuiColorAdjust* adjust = this->WindowAdjust();
    if (adjust && adjust->GetColor() != this->color) {
      this->TakeColor(adjust->GetColor());
      changed = true;
    }
  }
  zGuiFormLayout::OnEvent(event);
  if (changed) {
    this->colorReported = true;
    this->PutEvent(zGuiEvent::SliderChanged);
    if (!self.isvalid()) return;
    this->UpdateChildren();
  }
}
