/*
  Sliders.

  zGuiSlider2 (script class "zguislider2", superclass "zguiformlayout") is a
  scroll bar over a range: two arrow buttons ("NegButton", "PosButton"), a
  track ("BackgroundLabel", when the skin has "slidertrack"), a knob ("Knob")
  whose length is the visible share of the range, and two invisible click
  areas ("NegArea", "PosArea") beside the knob. The children live from
  OnShow to OnHide and are placed by the slider's own attachment rules.
  Arrows step by the increment (on release), the areas by the visible size
  (on press), the knob is dragged (a right press cancels the drag). Every
  knob update posts SliderChanged for the slider. A new slider is vertical.

      zGuiSlider2* s = (zGuiSlider2*)ks->New("zguislider2", "Slider");
      s->SetHorizontal(true);
      s->SetRangeSize(100.0f);
      s->SetVisibleRangeSize(10.0f);

  zGuiHoriSliderGroup (script class "zguihorislidergroup", superclass
  "zguiformlayout") puts a horizontal slider between two text labels whose
  texts are printf formats of the value. A format with exactly one numeric
  conversion gets the value (as an integer under display format 0, else as
  a double); any other format is shown as it stands. The group takes its
  value from the slider every frame and also right before it passes a
  SliderChanged of its slider on, so a listener reads the knob's value.
  The labels take shares of the group's width (SetLeftWidth,
  SetRightWidth; a shown group moves them at its next layout);
  GetTextWidths tells how wide the texts are over the whole range, which
  windows use to line rows up (zGuiAlignSliderColumns, gui/zguitoolwindow.h).
*/
#pragma once

#include <string>

#include "gui/zguibutton.h"
#include "gui/zguiformlayout.h"
#include "gui/zguilabel.h"
#include "gui/zguitextlabel.h"
#include "kernel/zref.h"
#include "mathlib/vector2.h"

class zGuiSlider2 : public zGuiFormLayout {
 public:
  // Range 10, start 0, visible size 1, increment 1, vertical.
  zGuiSlider2();
  ~zGuiSlider2() override;

  // The background brush, then the children; false when hidden.
  bool Render() override;
  // Moves the knob while dragging, then the widget behaviour.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Builds and places the children, registers as event listener.
  void OnShow() override;
  // Unregisters and releases the children.
  void OnHide() override;
  // Deferred knob update when the layout is dirty, then the widget behaviour.
  void OnFrame() override;
  // Knob update for the new rectangle when shown, then the form layout.
  void SetRect(const rectangle& r) override;
  // Arrow, area and knob events of its own children.
  void OnEvent(const zGuiEvent& event) override;

  // Sets the range size (marks the layout dirty when it changes).
  void SetRangeSize(float s);
  // The range size.
  float GetRangeSize() const { return this->rangeSize; }
  // Sets the visible range start (marks the layout dirty when it changes).
  void SetVisibleRangeStart(float s);
  // The visible range start.
  float GetVisibleRangeStart() const { return this->visibleRangeStart; }
  // Sets the visible range size (marks the layout dirty when it changes).
  void SetVisibleRangeSize(float s);
  // The visible range size.
  float GetVisibleRangeSize() const { return this->visibleRangeSize; }
  // Sets the arrow step.
  void SetIncrement(float i) { this->increment = i; }
  // The arrow step.
  float GetIncrement() const { return this->increment; }
  // Horizontal or vertical (takes effect at the next OnShow).
  void SetHorizontal(bool b) { this->horizontal = b; }
  // True when horizontal.
  bool IsHorizontal() const { return this->horizontal; }
  // True while the knob is dragged.
  bool IsDragging() const { return this->dragging; }

  // Places the knob for the rectangle `r` and posts SliderChanged (asserts shown).
  void UpdateKnob(const rectangle& r);
  // Start + v, not beyond range size - visible size; knob update and solve (asserts v >= 0).
  void Increment(float v);
  // Start - v, not below 0; knob update and solve (asserts v >= 0).
  void Decrement(float v);

  // The children while shown (null otherwise).
  zGuiButton* GetNegButton() const { return this->refNegButton.getunsafe(); }
  zGuiButton* GetPosButton() const { return this->refPosButton.getunsafe(); }
  zGuiButton* GetNegArea() const { return this->refNegArea.getunsafe(); }
  zGuiButton* GetPosArea() const { return this->refPosArea.getunsafe(); }
  zGuiButton* GetKnob() const { return this->refKnob.getunsafe(); }
  zGuiLabel* GetBackgroundLabel() const { return this->refBgLabel.getunsafe(); }

 private:
  // Knob update for the own rectangle and a solve of the attachments.
  void UpdateKnobAndLayout();

  float rangeSize;
  float visibleRangeStart;
  float visibleRangeSize;
  float increment;
  bool layoutDirty;
  zRef<zGuiButton> refNegButton;
  zRef<zGuiButton> refPosButton;
  zRef<zGuiButton> refNegArea;
  zRef<zGuiButton> refPosArea;
  zRef<zGuiButton> refKnob;
  zRef<zGuiLabel> refBgLabel;
  vector2 arrowSize;
  int knobStartRule;
  int knobEndRule;
  int negAreaEndRule;
  int posAreaStartRule;
  bool dragging;
  bool horizontal;
  vector2 dragStartMousePos;
  float dragStartValue;
};

class zGuiHoriSliderGroup : public zGuiFormLayout {
 public:
  // Display formats.
  enum DisplayFormat : int {
    Int = 0,
    Float = 1,
  };

  // Range 0..10, value 0, knob size 1, labels 0.2 and 0.1 of the width.
  zGuiHoriSliderGroup();
  ~zGuiHoriSliderGroup() override;

  // Builds the slider and the labels, registers as event listener (asserts a skin).
  void OnShow() override;
  // Unregisters and releases the children.
  void OnHide() override;
  // Takes the value from the slider and formats the labels.
  void OnFrame() override;
  // Passes its slider's SliderChanged on as its own, with the value taken from the slider first.
  void OnEvent(const zGuiEvent& event) override;

  // ---- virtual operations added after the form layout's ----

  // Alignment of the left label (text label codes).
  virtual void SetLeftAlignment(int a) { this->leftAlign = a; }
  // Alignment of the right label.
  virtual void SetRightAlignment(int a) { this->rightAlign = a; }

  void SetLeftText(const char* t) { this->leftText = t ? t : ""; }
  const char* GetLeftText() const { return this->leftText.c_str(); }
  void SetRightText(const char* t) { this->rightText = t ? t : ""; }
  const char* GetRightText() const { return this->rightText.c_str(); }
  void SetMinValue(float v) { this->minValue = v; }
  float GetMinValue() const { return this->minValue; }
  void SetMaxValue(float v) { this->maxValue = v; }
  float GetMaxValue() const { return this->maxValue; }
  // Sets the value; a shown slider moves its start to value - minimum and its visible size to the knob size.
  void SetValue(float v);
  float GetValue() const { return this->value; }
  // Sets the left label's share of the width; a shown group moves its columns at its next layout.
  void SetLeftWidth(float w);
  float GetLeftWidth() const { return this->leftWidth; }
  // Sets the right label's share of the width; a shown group moves its columns at its next layout.
  void SetRightWidth(float w);
  float GetRightWidth() const { return this->rightWidth; }
  // The widths (screen units) the left and the right label need to show their texts whole for every value
  // from the minimum to the maximum (x left, y right).
  vector2 GetTextWidths() const;
  // Sets the label font (asserts a name).
  void SetLabelFont(const char* name);
  const char* GetLabelFont() const { return this->labelFont.c_str(); }
  void SetKnobSize(float s) { this->knobSize = s; }
  float GetKnobSize() const { return this->knobSize; }
  void SetIncrement(float i) { this->increment = i; }
  void SetDisplayFormat(int f) { this->displayFormat = f; }
  int GetDisplayFormat() const { return this->displayFormat; }

  zGuiSlider2* GetSlider() const { return this->refSlider.getunsafe(); }
  zGuiTextLabel* GetLeftLabel() const { return this->refLeftLabel.getunsafe(); }
  zGuiTextLabel* GetRightLabel() const { return this->refRightLabel.getunsafe(); }

  // `format` printed with `value`: one numeric conversion gets the value (truncated to an int under
  // display format Int), any other format comes back as it stands.
  static std::string FormatValue(const char* format, float value, int displayFormat);

 private:
  std::string labelFont;
  std::string leftText;
  std::string rightText;
  int displayFormat;
  float leftWidth;
  float rightWidth;
  float minValue;
  float maxValue;
  float value;
  float knobSize;
  float increment;
  int leftAlign;
  int rightAlign;
  // The attachment rules of the column edges while shown: the slider's left and right, the left label's
  // right, the right label's left (-1 when hidden).
  int sliderLeftRule = -1;
  int sliderRightRule = -1;
  int leftLabelRule = -1;
  int rightLabelRule = -1;
  zRef<zGuiTextLabel> refLeftLabel;
  zRef<zGuiTextLabel> refRightLabel;
  zRef<zGuiSlider2> refSlider;
};

// Class-init of "zguislider2".
bool zguislider2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguislider2".
void* zguislider2_new();
// Class-init of "zguihorislidergroup".
bool zguihorislidergroup_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguihorislidergroup".
void* zguihorislidergroup_new();
