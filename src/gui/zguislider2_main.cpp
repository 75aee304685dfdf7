// zGuiSlider2: the scroll bar assembled from arrow buttons, track, knob and click areas.
#include "gui/zguislider2.h"

#include "gui/zguibutton.h"
#include "gui/zguievent.h"
#include "gui/zguilabel.h"
#include "gui/zguiserver.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiSlider2, zguislider2, "zguiformlayout")

namespace {

// A child of the current object: created by the kernel, or the existing object of that name when it has the class.
template <class T>
T* NewChildWidget(const char* cls, const char* name) {
  // The kernel creates the object under its current working object. OnShow therefore calls this
  // only between PushCwd(this) and PopCwd, which makes the widgets children of the slider.
  zRoot* obj = zKernelServer::Instance()->New(cls, name);
  T* w = dynamic_cast<T*>(obj);
  z_assert2(w, "a child of the slider exists with another class");
  return w;
}

// If the child is still shown, it is hidden first. It is released only if the reference is still
// valid after OnHide, because that call may already have released it. OnHide then asserts that the
// reference is cleared.
template <class T>
void ReleaseSlider2Child(zRef<T>& ref) {
  if (T* w = ref.getunsafe()) {
    if (w->IsShown()) w->OnHide();
    if (ref.isvalid()) ref.getunsafe()->Release();
  }
}

float Slider2Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// The rule handles stay -1 until OnShow creates the attach rules that UpdateKnob moves.
// layoutDirty starts true so that the first frame while shown places the knob.
zGuiSlider2::zGuiSlider2()
    : rangeSize(10.0f),
      visibleRangeStart(0.0f),
      visibleRangeSize(1.0f),
      increment(1.0f),
      layoutDirty(true),
      knobStartRule(-1),
      knobEndRule(-1),
      negAreaEndRule(-1),
      posAreaStartRule(-1),
      dragging(false),
      horizontal(false),
      dragStartValue(0.0f) {}

zGuiSlider2::~zGuiSlider2() {}

// Each range setter marks the layout dirty only when the value changes. The knob moves on the next
// OnFrame, not at once.
void zGuiSlider2::SetRangeSize(float s) {
  if (s != this->rangeSize) this->layoutDirty = true;
  this->rangeSize = s;
}

void zGuiSlider2::SetVisibleRangeStart(float s) {
  if (s != this->visibleRangeStart) this->layoutDirty = true;
  this->visibleRangeStart = s;
}

void zGuiSlider2::SetVisibleRangeSize(float s) {
  if (s != this->visibleRangeSize) this->layoutDirty = true;
  this->visibleRangeSize = s;
}

// The background brush is picked by orientation before the base OnShow. The self reference detects
// whether the base call released the slider, and if so nothing more is built. The arrow buttons
// are created before the track and the click areas, because those attach to the arrows.
void zGuiSlider2::OnShow() {
  const bool h = this->horizontal;
  this->SetDefaultBrush(h ? "sliderhori_bg" : "slidervert_bg");
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnShow();
  if (!self.isvalid()) return;
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);

  zGuiServer* gui = zGuiServer::Instance();
  // The arrow size is kept for UpdateKnob and OnMouseMoved, which both subtract two arrows from
  // the slider's length.
  const vector2 a = gui->ComputeScreenSpaceBrushSize(h ? "arrowleft_n" : "arrowup_n");
  this->arrowSize = a;
  if (h) {
    // Along its axis the slider needs room for both arrows: arrows of 0.02 x 0.03 give a
    // horizontal minimum of 0.04 x 0.03. The maximum along the axis is 1.0.
    this->SetMinSize(vector2(2.0f * a.x, a.y));
    this->SetMaxSize(vector2(1.0f, a.y));
  } else {
    this->SetMinSize(vector2(a.x, 2.0f * a.y));
    this->SetMaxSize(vector2(a.x, 1.0f));
  }
  const vector2 knobMin = h ? vector2(0.0f, a.y) : vector2(a.x, 0.0f);
  const vector2 knobMax = h ? vector2(1.0f, a.y) : vector2(a.x, 1.0f);

  zGuiButton* neg = NewChildWidget<zGuiButton>("zguibutton", "NegButton");
  neg->SetDefaultBrush(h ? "arrowleft_n" : "arrowup_n");
  neg->SetPressedBrush(h ? "arrowleft_p" : "arrowup_p");
  neg->SetHighlightBrush(h ? "arrowleft_h" : "arrowup_h");
  neg->SetMinSize(a);
  neg->SetMaxSize(a);
  this->AttachForm(neg, Top, 0.0f);
  this->AttachForm(neg, Left, 0.0f);
  neg->OnShow();
  this->refNegButton.set(neg);

  zGuiButton* pos = NewChildWidget<zGuiButton>("zguibutton", "PosButton");
  pos->SetDefaultBrush(h ? "arrowright_n" : "arrowdown_n");
  pos->SetPressedBrush(h ? "arrowright_p" : "arrowdown_p");
  pos->SetHighlightBrush(h ? "arrowright_h" : "arrowdown_h");
  pos->SetMinSize(a);
  pos->SetMaxSize(a);
  if (h) {
    this->AttachForm(pos, Top, 0.0f);
    this->AttachForm(pos, Right, 0.0f);
  } else {
    this->AttachForm(pos, Bottom, 0.0f);
    this->AttachForm(pos, Left, 0.0f);
  }
  pos->OnShow();
  this->refPosButton.set(pos);

  // The track label is optional and is only made when the skin has a "slidertrack" brush. It fills
  // the space between the two arrow buttons.
  if (gui->BrushExists("slidertrack")) {
    zGuiLabel* bg = NewChildWidget<zGuiLabel>("zguilabel", "BackgroundLabel");
    bg->SetDefaultBrush("slidertrack");
    if (h) {
      bg->SetMinSize(vector2(0.0f, a.y));
      bg->SetMaxSize(vector2(1.0f - 2.0f * a.x, a.y));
      this->AttachForm(bg, Top, 0.0f);
      this->AttachWidget(bg, Left, neg, 0.0f);
      this->AttachWidget(bg, Right, pos, 0.0f);
    } else {
      bg->SetMinSize(vector2(a.x, 0.0f));
      bg->SetMaxSize(vector2(a.x, 1.0f - 2.0f * a.y));
      this->AttachForm(bg, Left, 0.0f);
      this->AttachWidget(bg, Top, neg, 0.0f);
      this->AttachWidget(bg, Bottom, pos, 0.0f);
    }
    bg->OnShow();
    this->refBgLabel.set(bg);
  }

  const int startEdge = h ? Left : Top;
  const int endEdge = h ? Right : Bottom;
  const int side0 = h ? Top : Left;
  const int side1 = h ? Bottom : Right;

  zGuiButton* knob = NewChildWidget<zGuiButton>("zguibutton", "Knob");
  knob->SetDefaultBrush(h ? "sliderknobhori_n" : "sliderknobvert_n");
  knob->SetPressedBrush(h ? "sliderknobhori_p" : "sliderknobvert_p");
  knob->SetHighlightBrush(h ? "sliderknobhori_h" : "sliderknobvert_h");
  knob->SetMinSize(knobMin);
  knob->SetMaxSize(knobMax);
  // The knob's two edges are position rules, whose handles are kept so UpdateKnob can move them.
  // They start at 0 and 1, so the knob spans the whole slider until the first update.
  this->knobStartRule = this->AttachPos(knob, startEdge, 0.0f);
  this->knobEndRule = this->AttachPos(knob, endEdge, 1.0f);
  this->AttachForm(knob, side0, 0.0f);
  this->AttachForm(knob, side1, 0.0f);
  knob->OnShow();
  this->refKnob.set(knob);

  // NegArea runs from the negative arrow to the knob's start edge, and PosArea from the knob's end
  // edge to the positive arrow. OnEvent pages by one visible range when either is pressed.
  zGuiButton* negArea = NewChildWidget<zGuiButton>("zguibutton", "NegArea");
  negArea->SetMinSize(knobMin);
  negArea->SetMaxSize(knobMax);
  this->AttachWidget(negArea, startEdge, neg, 0.0f);
  this->negAreaEndRule = this->AttachPos(negArea, endEdge, 0.0f);
  this->AttachForm(negArea, side0, 0.0f);
  this->AttachForm(negArea, side1, 0.0f);
  negArea->OnShow();
  this->refNegArea.set(negArea);

  zGuiButton* posArea = NewChildWidget<zGuiButton>("zguibutton", "PosArea");
  posArea->SetMinSize(knobMin);
  posArea->SetMaxSize(knobMax);
  this->posAreaStartRule = this->AttachPos(posArea, startEdge, 1.0f);
  this->AttachWidget(posArea, endEdge, pos, 0.0f);
  this->AttachForm(posArea, side0, 0.0f);
  this->AttachForm(posArea, side1, 0.0f);
  posArea->OnShow();
  this->refPosArea.set(posArea);

  // The working object is restored before laying out. The slider registers as an event listener
  // last, once all the children its OnEvent compares against exist.
  ks->PopCwd();
  this->UpdateLayout(this->rect);
  gui->RegisterEventListener(this);
}

// Listening stops first, so no event reaches a child that is being released. The attach rules are
// cleared before the children they name are released, and dragging is cancelled.
void zGuiSlider2::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  this->ClearAttachRules();
  this->dragging = false;
  ReleaseSlider2Child(this->refBgLabel);
  z_assert(!this->refBgLabel.isvalid());
  ReleaseSlider2Child(this->refNegButton);
  z_assert(!this->refNegButton.isvalid());
  ReleaseSlider2Child(this->refPosButton);
  z_assert(!this->refPosButton.isvalid());
  ReleaseSlider2Child(this->refKnob);
  z_assert(!this->refKnob.isvalid());
  ReleaseSlider2Child(this->refNegArea);
  z_assert(!this->refNegArea.isvalid());
  ReleaseSlider2Child(this->refPosArea);
  z_assert(!this->refPosArea.isvalid());
  zGuiWidget::OnHide();
}

// k is the visible share of the range and s is the start share, both clamped to [0, 1]. If the
// knob would run past the end, the start is pulled back and written into visibleRangeStart. For
// range 10, start 9 and size 2: s+k = 1.1, so s becomes 0.8 and the start becomes 8. A range of 0
// or less gives a knob spanning the whole track.
void zGuiSlider2::UpdateKnob(const rectangle& r) {
  z_assert(this->shown);
  float k = 1.0f, s = 0.0f;
  if (this->rangeSize > 0.0f) {
    k = Slider2Clamp01(this->visibleRangeSize / this->rangeSize);
    s = Slider2Clamp01(this->visibleRangeStart / this->rangeSize);
    if (s + k > 1.0f) {
      s = 1.0f - k;
      this->visibleRangeStart = s * this->rangeSize;
    }
    if (s < 0.0f) {
      s = 0.0f;
      this->visibleRangeStart = 0.0f;
    }
  }
  // The knob is placed as fractions of the slider's extent between the arrows. With extent 1.0,
  // arrow 0.05, s 0.3 and k 0.2: a = 0.05, track = 0.9, p0 = 0.32 and p1 = 0.50. The click areas
  // share the knob's edges.
  const float extent = this->horizontal ? r.Width() : r.Height();
  const float arrow = this->horizontal ? this->arrowSize.x : this->arrowSize.y;
  // A rectangle of no extent leaves the arrows no share to compute.
  const float a = extent > 0.0f ? arrow / extent : 0.0f;
  const float track = 1.0f - 2.0f * a;
  const float p0 = a + track * s;
  const float p1 = a + track * (s + k);
  this->SetAttachPos(this->knobStartRule, p0);
  this->SetAttachPos(this->knobEndRule, p1);
  this->SetAttachPos(this->negAreaEndRule, p0);
  this->SetAttachPos(this->posAreaStartRule, p1);
  // SliderChanged is sent on every update, including a plain resize through SetRect. A listener
  // may release the slider in response, which is why callers check a self reference afterwards.
  this->PutEvent(zGuiEvent::SliderChanged);
}

void zGuiSlider2::UpdateKnobAndLayout() {
  zRef<zGuiWidget> self(this);
  this->UpdateKnob(this->rect);
  // A listener may have released the slider.
  if (self.isvalid()) this->UpdateLayout(this->rect);
}

// The dirty flag is cleared before updating, so a listener that changes the range during the
// update marks the layout for the next frame.
void zGuiSlider2::OnFrame() {
  if (this->shown && this->layoutDirty) {
    this->layoutDirty = false;
    zRef<zGuiWidget> self(this);
    this->UpdateKnobAndLayout();
    if (!self.isvalid()) return;
  }
  zGuiWidget::OnFrame();
}

// The knob rules are recomputed against the incoming rectangle r before the base class applies it,
// since the rule positions depend on the new extent.
void zGuiSlider2::SetRect(const rectangle& r) {
  if (this->shown) {
    zRef<zGuiWidget> self(this);
    this->UpdateKnob(r);
    if (!self.isvalid()) return;
  }
  zGuiFormLayout::SetRect(r);
}

bool zGuiSlider2::Render() {
  if (!this->shown) return false;
  zGuiServer::Instance()->DrawBrush(this->GetScreenSpaceRect(), this->defaultBrush);
  return zGuiWidget::Render();
}

// The start may not pass rangeSize - visibleRangeSize. For range 10, size 2 and start 7, an
// increment of 3 gives 10, which is clamped to 8.
void zGuiSlider2::Increment(float v) {
  z_assert(v >= 0.0f);
  this->visibleRangeStart += v;
  if (this->visibleRangeStart + this->visibleRangeSize >= this->rangeSize) {
    this->visibleRangeStart = this->rangeSize - this->visibleRangeSize;
  }
  this->UpdateKnobAndLayout();
}

// The start is clamped to 0 at the low end. UpdateKnob handles any further clamping at the high
// end.
void zGuiSlider2::Decrement(float v) {
  z_assert(v >= 0.0f);
  this->visibleRangeStart -= v;
  if (this->visibleRangeStart < 0.0f) this->visibleRangeStart = 0.0f;
  this->UpdateKnobAndLayout();
}

// Pressing the knob starts a drag and records the mouse position and the start value. Pressing a
// click area pages by one visible range. The arrow buttons step by increment on release. Any
// button release ends a drag, and a right click during a drag restores the start value. Every
// event also goes on to the base class.
void zGuiSlider2::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  const int type = event.GetType();
  if (w) {
    if (type == zGuiEvent::ButtonDown) {
      if (w == this->refKnob.getunsafe()) {
        this->dragging = true;
        this->dragStartMousePos = zGuiServer::Instance()->GetMousePos();
        this->dragStartValue = this->visibleRangeStart;
      } else if (w == this->refNegArea.getunsafe()) {
        this->Decrement(this->visibleRangeSize);
      } else if (w == this->refPosArea.getunsafe()) {
        this->Increment(this->visibleRangeSize);
      }
    } else if (type == zGuiEvent::ButtonUp) {
      if (w == this->refPosButton.getunsafe()) {
        this->Increment(this->increment);
      } else if (w == this->refNegButton.getunsafe()) {
        this->Decrement(this->increment);
      }
    }
  }
  if (type == zGuiEvent::ButtonUp && this->dragging) {
    this->dragging = false;
  } else if (type == zGuiEvent::RButtonDown && this->dragging) {
    this->dragging = false;
    this->visibleRangeStart = this->dragStartValue;
    this->UpdateKnobAndLayout();
  }
  zGuiFormLayout::OnEvent(event);
}

// The mouse delta becomes a range offset in proportion to the track length. With range 10 and
// track length 0.9 (height 1.0, arrows of 0.05), a delta of 0.09 adds 1.0 to the drag start value.
// The result is clamped to [0, rangeSize - visibleRangeSize]. A track of zero length ignores the
// move.
bool zGuiSlider2::OnMouseMoved(const vector2& mousePos) {
  if (this->shown && this->dragging) {
    float delta, length;
    if (this->horizontal) {
      delta = mousePos.x - this->dragStartMousePos.x;
      length = this->rect.Width() - 2.0f * this->arrowSize.x;
    } else {
      delta = mousePos.y - this->dragStartMousePos.y;
      length = this->rect.Height() - 2.0f * this->arrowSize.y;
    }
    length = Slider2Clamp01(length);
    if (length > 0.0f) {
      float start = delta / length * this->rangeSize + this->dragStartValue;
      float top = this->rangeSize - this->visibleRangeSize;
      if (top < 0.0f) top = 0.0f;
      if (start < 0.0f) start = 0.0f;
      if (start > top) start = top;
      this->visibleRangeStart = start;
      zRef<zGuiWidget> self(this);
      this->UpdateKnobAndLayout();
      if (!self.isvalid()) return false;
    }
  }
  return zGuiWidget::OnMouseMoved(mousePos);
}
