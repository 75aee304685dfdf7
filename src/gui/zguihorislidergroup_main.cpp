// zGuiHoriSliderGroup: a horizontal slider between two value labels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguislider2.h"
#include "kernel/zkernelserver.h"

// A form layout that, when shown, builds a horizontal zGuiSlider2 child between two text labels.
// The slider's left and right edges are placed with attach rules at leftWidth and at 1 -
// rightWidth of the group's width. The value is kept in the slider as its visible range start,
// offset by minValue. OnFrame and OnEvent read it back from there. OnFrame also rewrites both
// labels through FormatValue, which uses leftText and rightText as printf formats. SetLeftWidth
// and SetRightWidth move the existing rules through the indexes stored in OnShow. OnHide clears
// the rules, sets those indexes to -1 and releases the children.
Z_IMPLEMENT_CLASS(zGuiHoriSliderGroup, zguihorislidergroup, "zguiformlayout")

namespace {

// The type a conversion character takes, or 0 when it is not a numeric conversion.
enum ArgKind { NoArg = 0, IntArg, UIntArg, DoubleArg };

// The c != 0 test is needed because strchr also matches the terminating '\0'. With it, a format
// ending in '%' gives NoArg.
ArgKind KindOf(char c) {
  if (c == 'd' || c == 'i') return IntArg;
  if (c == 'u' || c == 'x' || c == 'X' || c == 'o') return UIntArg;
  if (std::strchr("fFeEgGaA", c) && c != 0) return DoubleArg;
  return NoArg;
}

// The kind of the single numeric conversion of `format` (flags, width and precision allowed, "%%" literal);
// NoArg when there is none, more than one, or any other conversion.
ArgKind SingleConversion(const char* format) {
  ArgKind found = NoArg;
  int count = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    // Steps past the '%'. If the string ends here, KindOf('\0') gives NoArg and the loop is left
    // before it can read past the end.
    ++p;
    // "%%" is skipped here, and the loop's ++p moves past its second '%'.
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    const ArgKind k = KindOf(*p);
    if (k == NoArg) return NoArg;  // %s, %n, %*d, length modifiers, a trailing '%'...
    found = k;
    // Example: "%5.1f kg" passes width 5 and precision 1, gives DoubleArg and counts one. "%d/%d"
    // reaches a count of 2 and gives NoArg.
    if (++count > 1) return NoArg;
  }
  return count == 1 ? found : NoArg;
}

// `v` truncated to an int, clamped to the int range (NaN gives 0).
int TruncToInt(double v) {
  // NaN is the only value that compares unequal to itself.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  // Values inside the range are truncated toward zero: -2.7 gives -2, and 3e9 was clamped above to
  // 2147483647.
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

}  // namespace

std::string zGuiHoriSliderGroup::FormatValue(const char* format, float value, int displayFormat) {
  if (!format) return std::string();
  const ArgKind kind = SingleConversion(format);
  // A text without exactly one numeric conversion is shown as it stands, for example "Speed" or
  // "%s".
  if (kind == NoArg) return format;
  // Int display truncates before formatting, so with "%.2f" the value 3.7 shows as "3.00".
  const double v = displayFormat == Int ? double(TruncToInt(value)) : double(value);
  // snprintf cuts longer output at 1023 characters and always terminates the buffer.
  char buf[1024];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  // The format was checked above: exactly one conversion, of the type passed.
  if (kind == IntArg) {
    std::snprintf(buf, sizeof(buf), format, TruncToInt(v));
  } else if (kind == UIntArg) {
    // A negative value wraps in the unsigned cast: -1 with "%u" shows 4294967295.
    std::snprintf(buf, sizeof(buf), format, static_cast<unsigned int>(TruncToInt(v)));
  } else {
    std::snprintf(buf, sizeof(buf), format, v);
  }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  return buf;
}

// Defaults: range 0 to 10, integer display, the left label taking 20% and the right label 10% of
// the width.
zGuiHoriSliderGroup::zGuiHoriSliderGroup()
    : labelFont("GuiSmall"),
      displayFormat(Int),
      leftWidth(0.2f),
      rightWidth(0.1f),
      minValue(0.0f),
      maxValue(10.0f),
      value(0.0f),
      knobSize(1.0f),
      increment(1.0f),
      leftAlign(zGuiTextLabel::Right),
      rightAlign(zGuiTextLabel::Left) {}

zGuiHoriSliderGroup::~zGuiHoriSliderGroup() {}

void zGuiHoriSliderGroup::SetLabelFont(const char* name) {
  z_assert(name);
  this->labelFont = name;
}

// The knob start is measured from minValue: with a minimum of 2, the value 5 puts the knob at 3.
void zGuiHoriSliderGroup::SetValue(float v) {
  this->value = v;
  if (zGuiSlider2* s = this->refSlider.getunsafe()) {
    s->SetVisibleRangeStart(v - this->minValue);
    s->SetVisibleRangeSize(this->knobSize);
  }
}

// The rule indexes are 0 or more only while the group is shown. Before that, only the field
// changes, and OnShow uses it later.
void zGuiHoriSliderGroup::SetLeftWidth(float w) {
  this->leftWidth = w;
  if (this->sliderLeftRule >= 0) this->SetAttachPos(this->sliderLeftRule, w);
  if (this->leftLabelRule >= 0) this->SetAttachPos(this->leftLabelRule, w);
}

void zGuiHoriSliderGroup::SetRightWidth(float w) {
  this->rightWidth = w;
  // Attach positions are measured from the left edge, so a right width of 0.1 puts both rules at
  // 0.9.
  if (this->sliderRightRule >= 0) this->SetAttachPos(this->sliderRightRule, 1.0f - w);
  if (this->rightLabelRule >= 0) this->SetAttachPos(this->rightLabelRule, 1.0f - w);
}

// Returns the widest text of the left label (x) and of the right label (y), measured at minValue
// and at maxValue. This sees the widest text when the longest one appears at an end of the range.
vector2 zGuiHoriSliderGroup::GetTextWidths() const {
  vector2 widths(0.0f, 0.0f);
  for (float v : {this->minValue, this->maxValue}) {
    const std::string left = FormatValue(this->leftText.c_str(), v, this->displayFormat);
    const std::string right = FormatValue(this->rightText.c_str(), v, this->displayFormat);
    widths.x = std::max(widths.x, zGuiTextLabel::WidthFor(this->labelFont.c_str(), left.c_str()));
    widths.y = std::max(widths.y, zGuiTextLabel::WidthFor(this->labelFont.c_str(), right.c_str()));
  }
  return widths;
}

void zGuiHoriSliderGroup::OnShow() {
  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  z_assert(skin);
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnShow();
  if (!self.isvalid()) return;
  zKernelServer* ks = zKernelServer::Instance();
  // Makes this group the current directory, so ks->New creates the children under it. PopCwd
  // restores the previous one after the last child.
  ks->PushCwd(this);

  zGuiSlider2* slider = dynamic_cast<zGuiSlider2*>(ks->New("zguislider2", "Slider"));
  z_assert2(slider, "a child of the slider group exists with another class");
  // Adds knobSize to the range so the knob start can run from 0 to max - min. Example: a range of
  // 0 to 10 with a knob size of 1 gives a range size of 11.
  slider->SetRangeSize(this->maxValue - this->minValue + this->knobSize);
  slider->SetVisibleRangeStart(this->value - this->minValue);
  slider->SetVisibleRangeSize(this->knobSize);
  slider->SetIncrement(this->increment);
  slider->SetHorizontal(true);
  this->AttachForm(slider, Top, 0.0f);
  // Keeps the rule indexes so SetLeftWidth and SetRightWidth can move these edges later.
  this->sliderLeftRule = this->AttachPos(slider, Left, this->leftWidth);
  this->sliderRightRule = this->AttachPos(slider, Right, 1.0f - this->rightWidth);
  slider->OnShow();
  this->refSlider.set(slider);
  const vector2 sliderMin = slider->GetMinSize();
  const vector2 sliderMax = slider->GetMaxSize();

  zGuiTextLabel* left = dynamic_cast<zGuiTextLabel*>(ks->New("zguitextlabel", "LeftLabel"));
  z_assert2(left, "a child of the slider group exists with another class");
  left->SetText(this->leftText.c_str());
  left->SetFont(this->labelFont.c_str());
  left->SetAlignment(this->leftAlign);
  left->SetColor(skin->GetLabelTextColor());
  // The labels take the slider's minimum and maximum heights, so all three children share one row
  // height.
  left->SetMinSize(vector2(0.0f, sliderMin.y));
  left->SetMaxSize(vector2(1.0f, sliderMax.y));
  this->AttachForm(left, Top, 0.0f);
  this->AttachForm(left, Left, 0.0f);
  this->leftLabelRule = this->AttachPos(left, Right, this->leftWidth);
  left->OnShow();
  this->refLeftLabel.set(left);

  zGuiTextLabel* right = dynamic_cast<zGuiTextLabel*>(ks->New("zguitextlabel", "RightLabel"));
  z_assert2(right, "a child of the slider group exists with another class");
  right->SetText(this->rightText.c_str());
  right->SetFont(this->labelFont.c_str());
  right->SetAlignment(this->rightAlign);
  right->SetColor(skin->GetLabelTextColor());
  right->SetMinSize(vector2(0.0f, sliderMin.y));
  right->SetMaxSize(vector2(1.0f, sliderMax.y));
  this->AttachForm(right, Top, 0.0f);
  this->AttachForm(right, Right, 0.0f);
  this->rightLabelRule = this->AttachPos(right, Left, 1.0f - this->rightWidth);
  right->OnShow();
  this->refRightLabel.set(right);

  ks->PopCwd();
  // Only the group's height is bounded by the slider; its width limits stay as they were.
  this->SetMinSize(vector2(this->minSize.x, sliderMin.y));
  this->SetMaxSize(vector2(this->maxSize.x, sliderMax.y));
  this->UpdateLayout(this->rect);
  gui->RegisterEventListener(this);
}

void zGuiHoriSliderGroup::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  this->ClearAttachRules();
  // -1 marks that there is no rule, so later width setters only store the value.
  this->sliderLeftRule = this->sliderRightRule = this->leftLabelRule = this->rightLabelRule = -1;
  // Hides the child if it is shown. It then releases the child only if the ref still points to it,
  // because hiding may already have released it. The asserts after each call check that the ref
  // ended up cleared.
  auto release = [](auto& ref) {
    if (auto* w = ref.getunsafe()) {
      if (w->IsShown()) w->OnHide();
      if (ref.isvalid()) ref.getunsafe()->Release();
    }
  };
  release(this->refSlider);
  z_assert(!this->refSlider.isvalid());
  release(this->refLeftLabel);
  z_assert(!this->refLeftLabel.isvalid());
  release(this->refRightLabel);
  z_assert(!this->refRightLabel.isvalid());
  zGuiWidget::OnHide();
}

void zGuiHoriSliderGroup::OnFrame() {
  if (zGuiSlider2* s = this->refSlider.getunsafe()) {
    // The knob may have been moved since the last frame, so the value is read back before the
    // labels are formatted.
    this->value = s->GetVisibleRangeStart() + this->minValue;
    if (zGuiTextLabel* l = this->refLeftLabel.getunsafe()) {
      l->SetText(FormatValue(this->leftText.c_str(), this->value, this->displayFormat).c_str());
    }
    if (zGuiTextLabel* r = this->refRightLabel.getunsafe()) {
      r->SetText(FormatValue(this->rightText.c_str(), this->value, this->displayFormat).c_str());
    }
  }
  zGuiWidget::OnFrame();
}

void zGuiHoriSliderGroup::OnEvent(const zGuiEvent& event) {
  if (event.GetType() == zGuiEvent::SliderChanged && event.GetWidget() &&
      event.GetWidget() == this->refSlider.getunsafe()) {
    // Listeners read the value the knob has now, not the one of the last frame.
    this->value = this->refSlider->GetVisibleRangeStart() + this->minValue;
    zRef<zGuiWidget> self(this);
    // Re-posts the change as an event of this group. The self reference stops the base handler
    // from running if a listener destroyed the group.
    this->PutEvent(zGuiEvent::SliderChanged);
    if (!self.isvalid()) return;
  }
  zGuiFormLayout::OnEvent(event);
}
