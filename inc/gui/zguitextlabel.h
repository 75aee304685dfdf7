/*
  zGuiTextLabel: a label with a text (script class "zguitextlabel",
  superclass "zguilabel"): font by name (fonts are registered by the GUI
  server's AddSystemFont/AddCustomFont, e.g. "GuiDefault", "GuiSmall"),
  alignment (0 left, 1 centre, 2 right), colour, a border inside the
  rectangle, clipping, word break, vertical centring and blinking text.
  Buttons, entries and most library widgets derive from it.

      zGuiTextLabel* l = (zGuiTextLabel*)ks->New("zguitextlabel", "Health");
      l->SetText("100");
      l->SetAlignment(zGuiTextLabel::Right);

  The font is looked up on first use; an unknown font name is a fatal error.
  Subclasses that draw their own brush call RenderText (pressed) to draw the
  text, shifted by the pressed offset when pressed.
*/
#pragma once

#include "gui/zguilabel.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"

class zFont2;

class zGuiTextLabel : public zGuiLabel {
 public:
  // Alignments.
  enum Alignment : int {
    Left = 0,
    Center = 1,
    Right = 2,
  };

  // The default border between the rectangle's sides and the text.
  static constexpr float DefaultBorder = 0.005f;

  // Font "GuiDefault", white, centred, border (0.005, 0), clipping, vertical centre.
  zGuiTextLabel();
  // Nothing beyond the members.
  ~zGuiTextLabel() override;

  // ---- virtual operations added after zGuiWidget's ----

  // Sets the text (asserts a text).
  virtual void SetText(const char* text);
  // The text.
  virtual const char* GetText() const;
  // Sets the font name (asserts a name); a label that already found its font keeps it.
  virtual void SetFont(const char* fontName);
  // Sets the text colour.
  virtual void SetColor(const vector4& c);
  // Draws the text (nothing when empty), moved by the pressed offset when pressed.
  virtual void RenderText(bool pressed);

  // The label's brush, then the text; false when hidden.
  bool Render() override;

  // Sets the alignment (0, 1, 2).
  void SetAlignment(int a) { this->alignment = a; }
  // The alignment.
  int GetAlignment() const { return this->alignment; }
  // The font name.
  const char* GetFont() const { return this->fontName.Get(); }
  // The text colour.
  const vector4& GetColor() const { return this->color; }
  // Sets the offset of the pressed text.
  void SetPressedOffset(const vector2& o) { this->pressedOffset = o; }
  // The offset of the pressed text.
  const vector2& GetPressedOffset() const { return this->pressedOffset; }
  // Sets the border between rectangle and text.
  void SetBorder(const vector2& b) { this->border = b; }
  // The border.
  const vector2& GetBorder() const { return this->border; }
  // Sets clipping.
  void SetClipping(bool b) { this->clipping = b; }
  // The clipping flag.
  bool GetClipping() const { return this->clipping; }
  // Sets word break.
  void SetWordBreak(bool b) { this->wordBreak = b; }
  // The word-break flag.
  bool GetWordBreak() const { return this->wordBreak; }
  // Sets vertical centring.
  void SetVCenter(bool b) { this->vCenter = b; }
  // The vertical-centre flag.
  bool GetVCenter() const { return this->vCenter; }
  // Sets the text to the decimal form of `i`.
  void SetInt(int i);
  // The text read as a decimal integer (0 when it does not start with a number).
  int GetInt() const;
  // The size of the text with the label's font, in screen units.
  vector2 GetTextExtent();
  // The width (screen units) a label with the default border needs to show `text` whole in the font
  // `fontName`, the pixel that placing a rectangle on whole pixels may take included.
  static float WidthFor(const char* fontName, const char* text);
  // The DrawText flags of the current settings.
  int GetTextFlags() const;
  // The colour RenderText draws with now: the blink colour in the blinking phase unless pressed, else the colour.
  const vector4& GetTextDrawColor(bool pressed) const;

 protected:
  // Finds the font by name when not found yet (fatal error for an unknown font); the font or null.
  zFont2* ValidateFont();
  // Finds the font by name when not found yet; null while no font of that name is loaded.
  zFont2* FindFont();

  zString fontName;
  zRef<zFont2> refFont;
  zString text;
  vector4 color;
  vector4 blinkColor;
  vector2 pressedOffset;
  int alignment;
  vector2 border;
  bool clipping;
  bool wordBreak;
  bool vCenter;
};

// Class-init of "zguitextlabel".
bool zguitextlabel_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitextlabel".
void* zguitextlabel_new();
