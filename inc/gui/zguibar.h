/*
  zGuiBar: a fill bar (script class "zguibar", superclass "zguiwidget").
  It shows a fill state between 0 and 1: the disabled brush over the whole
  rectangle as background, the default brush over the filled part, growing
  from one side (0 left, 1 right, 2 top, 3 bottom; any other value counts as
  left), continuously or in whole segments. The visible part of the fill
  image stays where it would be for a full bar.

      bar->SetDisabledBrush("bar_background");
      bar->SetDefaultBrush("bar_fill");
      bar->SetAlignment(zGuiBar::Bottom);
      bar->SetNumSegments(4);
      bar->SetFillState(0.7f);        // shows two of four segments

  It has no script commands of its own; code sets alignment, fill state and
  segments.
*/
#pragma once

#include "gui/zguiwidget.h"
#include "mathlib/rectangle.h"

class zGuiBar : public zGuiWidget {
 public:
  // Sides the fill grows from.
  enum Alignment : int {
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
  };

  // Left, empty, continuous.
  zGuiBar();
  ~zGuiBar() override;
  // The children, the background, then the fill; false when hidden.
  bool Render() override;

  // Sets the side the fill grows from.
  void SetAlignment(int a) { this->alignment = a; }
  // The alignment.
  int GetAlignment() const { return this->alignment; }
  // Sets the fill state, clamped to 0..1 (not a number counts as 0).
  void SetFillState(float f);
  // The fill state.
  float GetFillState() const { return this->fillState; }
  // Sets the number of segments (0 or less: continuous).
  void SetNumSegments(int n) { this->numSegments = n > 0 ? n : 0; }
  // The number of segments.
  int GetNumSegments() const { return this->numSegments; }
  // True when the fill is shown in whole segments.
  bool IsFillStateSegmented() const { return this->numSegments > 0; }
  // The share shown: the fill state, or for a segmented bar the completely filled segments.
  float GetShownFill() const;
  // Cuts the rectangle `r` and its uv rectangle `uv` down to the share `v` filled from side `alignment`.
  static void CutToFill(int alignment, float v, rectangle& r, rectangle& uv);

 private:
  int alignment;
  float fillState;
  int numSegments;
};

// Class-init of "zguibar".
bool zguibar_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguibar".
void* zguibar_new();
