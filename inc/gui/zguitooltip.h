/*
  zGuiToolTip: the tooltip (script class "zguitooltip", superclass
  "zguitextlabel"). A text label that sizes itself to its text, follows the
  mouse 32 pixels below it, stays on the screen and fades in when shown.
  The start-up scripts create one named "Tooltip" directly under the GUI
  root; the GUI server shows it while some widget requests it each frame
  (zGuiServer::ShowToolTip), passes it mouse moves and draws it after the
  root window.
*/
#pragma once

#include "gui/zguitextlabel.h"

class zGuiToolTip : public zGuiTextLabel {
 public:
  // Not shown yet, size to be measured.
  zGuiToolTip();
  // Nothing beyond the members.
  ~zGuiToolTip() override;

  // Fades, then draws brush and text with its colour as global colour; false when hidden.
  bool Render() override;
  // Places itself at the mouse, then the label behaviour.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Places itself, starts the fade-in, then the widget behaviour.
  void OnShow() override;
  // Sets the text, then measures and places itself.
  void SetText(const char* text) override;
  // Sets the font, then measures and places itself.
  void SetFont(const char* fontName) override;
  // The measured size (text extent plus borders).
  const vector2& GetSize() const { return this->size; }
  // The fade colour of the last Render.
  const vector4& GetFadeColor() const { return this->fadeColor; }

 private:
  // Measures the text when needed and places the rectangle below the mouse, on the screen.
  void UpdatePlacement();
  // Computes the fade colour.
  void Fade();

  bool justShown;
  bool fading;
  double fadeStart;
  vector4 fadeColor;
  vector2 size;
  bool sizeDirty;
};

// Class-init of "zguitooltip".
bool zguitooltip_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitooltip".
void* zguitooltip_new();
