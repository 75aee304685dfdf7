/*
  zGuiLabel: a widget that draws one of its brushes over its rectangle and
  tracks whether the mouse is over it (script class "zguilabel", superclass
  "zguiwidget"). The brush is the disabled brush when disabled, the
  highlight brush in the high half of a blink period, else the default
  brush. A label does not draw its children.
*/
#pragma once

#include "gui/zguiwidget.h"

class zGuiLabel : public zGuiWidget {
 public:
  // Mouse not over.
  zGuiLabel();
  // Nothing beyond the members.
  ~zGuiLabel() override;
  // Draws the label's brush; false when hidden.
  bool Render() override;
  // Tracks mouse-over, then forwards to the enabled children.
  bool OnMouseMoved(const vector2& mousePos) override;
  // True while the last mouse position seen was inside.
  bool GetMouseOver() const { return this->mouseOver; }

 protected:
  // The brush Render draws: disabled, highlight while blinking high, else default.
  zGuiBrush& CurrentBrush();

  bool mouseOver;
};

// Class-init of "zguilabel".
bool zguilabel_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguilabel".
void* zguilabel_new();
