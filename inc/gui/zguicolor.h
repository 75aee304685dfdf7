/*
  Colour widgets. None has script commands; changes are reported with the
  GUI event SliderChanged posted by the widget itself.

  zGuiColorPicker (script class "zguicolorpicker", superclass "zguiwidget")
  picks a colour from the hexagonal colour wheel of the skin brush
  "colorhex" by clicking or dragging inside the hexagon; the picked red,
  green and blue are scaled by its intensity. WheelColor and Inside are the
  wheel's geometry (u, v in 0..1 over the widget's rectangle).

  zGuiColorLabel (script class "zguicolorlabel", superclass "zguiwidget")
  shows a solid colour (the skin's "white" texture tinted); it loads the
  texture when shown.

  zGuiColorSliderGroup (script class "zguicolorslidergroup", superclass
  "zguiformlayout") edits a colour on one line: label, intensity slider,
  intensity text and a colour swatch. Clicking the swatch opens a
  "zguicoloradjustwindow" (by class name) on the whole colour; while it is
  open it shows the group's colour whenever that changes (the group's own
  slider, SetColor), and a change made in it becomes the group's colour,
  intensity and all, and is posted once. Opening and closing the window
  changes nothing.

      group->SetLabelText("Fog");
      group->SetColor(vector4(0.5f, 0.25f, 0.0f, 1.0f));   // intensity 0.5
      group->Show();

  zGuiColorAdjust (script class "zguicoloradjust", superclass
  "zguiformlayout") combines a picker, a colour swatch and five slider
  groups (brightness, red, green, blue, alpha). Its children exist only
  while it is shown; SetColor before that only stores the colour. The
  sliders run from 0 to 1: a value beyond shows at the end and stays until
  its slider is touched.
*/
#pragma once

#include "gfx2/ztexture2.h"
#include "gui/zguiformlayout.h"
#include "gui/zguislider2.h"
#include "gui/zguitextlabel.h"
#include "gui/zguiwindow.h"
#include "kernel/zref.h"
#include "mathlib/vector2.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"

class zGuiColorPicker : public zGuiWidget {
 public:
  // White, intensity 1, alpha 1, aspect 141/170.
  zGuiColorPicker();
  ~zGuiColorPicker() override;
  // The wheel at (intensity, intensity, intensity, alpha); false when hidden or without a brush.
  bool Render() override;
  // Picks and follows the drag inside the hexagon; true.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Starts a drag inside the hexagon (picks, posts SliderChanged); false outside.
  bool OnButtonDown(const vector2& mousePos) override;
  // Ends the drag; picks once more without an event when inside.
  bool OnButtonUp(const vector2& mousePos) override;
  // Takes the brush "colorhex" and its size (no show command, no event).
  void OnShow() override;
  // True when shown and strictly inside the hexagon.
  bool Inside(const vector2& mousePos) override;

  // Scales the picked red, green and blue and the wheel's drawing.
  void SetIntensity(float i) { this->intensity = i; }
  // The intensity.
  float GetIntensity() const { return this->intensity; }
  // Alpha of the picked colour and of the drawing.
  void SetAlpha(float a) { this->alpha = a; }
  // The last picked colour.
  const vector4& GetColor() const { return this->color; }
  // True while the left button that went down inside is not up yet.
  bool IsDragging() const { return this->dragging; }
  // The wheel's colour at (u, v), largest component 1 (red at the right corner, white at the centre).
  vector4 WheelColor(const vector2& uv) const;
  // True when (u, v) lies strictly inside the hexagon.
  bool InsideHexagon(const vector2& uv) const;

 private:
  // (u, v) of a screen position over the screen-space rectangle.
  vector2 ToWheel(const vector2& mousePos);
  // Sets the colour from the wheel at a screen position.
  void PickColor(const vector2& mousePos);
  // One channel of the wheel at a point.
  static float Channel(const vector2& p);
  // The point turned by 120 degrees about the wheel's centre.
  vector2 Rotate(const vector2& p) const;

  vector4 color;
  float intensity;
  float alpha;
  bool dragging;
  float aspect;
};

class zGuiColorLabel : public zGuiWidget {
 public:
  // White, no texture.
  zGuiColorLabel();
  // Gives the texture back.
  ~zGuiColorLabel() override;
  // The colour over the rectangle (asserts the texture of OnShow); false when hidden.
  bool Render() override;
  // The widget behaviour, then finds or loads the skin's "white" texture (fatal error when it cannot load).
  void OnShow() override;
  // Gives the texture back, then the widget behaviour.
  void OnHide() override;
  // Sets the colour.
  void SetColor(const vector4& c) { this->color = c; }
  // The colour.
  const vector4& GetColor() const { return this->color; }

 private:
  zRef<zTexture2> refTexture;
  vector4 color;
};

class zGuiColorAdjust;

class zGuiColorSliderGroup : public zGuiFormLayout {
 public:
  // Font "GuiSmall", widths 0.1, maximum intensity 1, increment 0.01, white.
  zGuiColorSliderGroup();
  ~zGuiColorSliderGroup() override;
  // Creates the slider, the two labels and the swatch, registers as listener (asserts a skin).
  void OnShow() override;
  // Unregisters and releases the children and an open colour adjustment window.
  void OnHide() override;
  // The slider, the swatch click and the colour adjustment window's changes.
  void OnEvent(const zGuiEvent& event) override;

  // The label's text.
  void SetLabelText(const char* t) { this->labelText = t ? t : ""; }
  // The share of the width the label takes; a shown group moves its columns at its next layout.
  void SetLabelWidth(float w);
  // The share of the width the intensity text takes (left of the swatch, which keeps the last tenth).
  void SetValueWidth(float w);
  // The widths (screen units) the label and the intensity text need to show their texts whole for every
  // intensity up to the maximum (x label, y intensity).
  vector2 GetTextWidths() const;
  // The upper end of the slider.
  void SetIntensity(float maxIntensity) { this->maxIntensity = maxIntensity; }
  // Sets the colour: intensity = largest of red, green, blue; the normalized colour divides by it.
  void SetColor(const vector4& c);
  // The colour.
  const vector4& GetColor() const { return this->color; }
  // The intensity (largest of red, green and blue).
  float GetCurrentIntensity() const { return this->intensity; }
  // The colour with red, green and blue divided by the intensity ((1, 1, 1, alpha) at intensity 0).
  const vector4& GetNormalizedColor() const { return this->normalizedColor; }
  // The children while shown, else null.
  zGuiSlider2* GetSlider() const { return this->refSlider.getunsafe(); }
  zGuiTextLabel* GetIntensityLabel() const { return this->refIntensityLabel.getunsafe(); }
  zGuiColorLabel* GetColorLabel() const { return this->refColorLabel.getunsafe(); }
  // The colour adjustment window it opened, or null.
  zGuiWindow* GetColorAdjustWindow() const { return this->refColorAdjustWindow.getunsafe(); }

 private:
  // The slider's start, the swatch's colour, the intensity text and an open window's colour from the colour.
  void UpdateChildren();
  // Colour, intensity and normalized colour from a whole colour (no children, no event).
  void TakeColor(const vector4& c);
  // True when the slider stands at the intensity: its SliderChanged then reports the group's own placing.
  bool SliderShowsIntensity() const;
  // The colour adjustment widget of the open window, or null.
  zGuiColorAdjust* WindowAdjust() const;

  zString font;
  zString labelText;
  float labelWidth;
  float valueWidth;
  float maxIntensity;
  float increment;
  float intensity;
  vector4 normalizedColor;
  vector4 color;
  zRef<zGuiTextLabel> refTextLabel;
  zRef<zGuiSlider2> refSlider;
  zRef<zGuiTextLabel> refIntensityLabel;
  zRef<zGuiColorLabel> refColorLabel;
  zRef<zGuiWindow> refColorAdjustWindow;
  // True while the colour adjustment window is being shown (its changes then are not the user's).
  bool openingWindow;
  // True once the colour has been posted with SliderChanged; SetColor clears it.
  bool colorReported;
  // The attachment rules of the column edges while shown: the slider's left and right, the label's right,
  // the intensity text's left (-1 when hidden).
  int sliderLeftRule = -1;
  int sliderRightRule = -1;
  int labelRule = -1;
  int valueRule = -1;
};

class zGuiColorAdjust : public zGuiFormLayout {
 public:
  // Child flags of UpdateChildren.
  enum : int {
    BrightnessFlag = 1,
    RedFlag = 2,
    GreenFlag = 4,
    BlueFlag = 8,
    AlphaFlag = 16,
    AllFlags = 31,
  };
  // Brightness 1, white.
  zGuiColorAdjust();
  ~zGuiColorAdjust() override;
  // Creates the picker, the swatch and the five slider groups, registers as listener.
  void OnShow() override;
  // Unregisters and releases the children.
  void OnHide() override;
  // SliderChanged of the picker and the sliders.
  void OnEvent(const zGuiEvent& event) override;
  // Lays out the children, then lines up the five sliders' columns to their texts (when shown).
  void SetRect(const rectangle& r) override;

  // Sets the colour; brightness = its largest component; every child follows.
  void SetColor(const vector4& c);
  // The colour.
  const vector4& GetColor() const { return this->color; }
  // The brightness.
  float GetBrightness() const { return this->brightness; }
  // The children while shown, else null.
  zGuiColorPicker* GetPicker() const { return this->refColorPicker.getunsafe(); }
  zGuiColorLabel* GetActiveColorLabel() const { return this->refActiveColor.getunsafe(); }
  zGuiHoriSliderGroup* GetBrightnessSlider() const { return this->refSliders[0].getunsafe(); }
  zGuiHoriSliderGroup* GetRedSlider() const { return this->refSliders[1].getunsafe(); }
  zGuiHoriSliderGroup* GetGreenSlider() const { return this->refSliders[2].getunsafe(); }
  zGuiHoriSliderGroup* GetBlueSlider() const { return this->refSliders[3].getunsafe(); }
  zGuiHoriSliderGroup* GetAlphaSlider() const { return this->refSliders[4].getunsafe(); }

 private:
  // Brightness = largest of red, green and blue; guards the brightness slider's echo when it has to move.
  void UpdateBrightnessFromColor();
  // Scales red, green and blue to the brightness (a grey from black); guards the colour sliders' echoes.
  void UpdateColorFromBrightness();
  // The picker, the swatch, and the sliders named by `flags` (every slider's text).
  void UpdateChildren(int flags);

  // Echo guards: brightness, red, green, blue.
  bool guards[4];
  float brightness;
  vector4 color;
  // Brightness, red, green, blue, alpha.
  zRef<zGuiHoriSliderGroup> refSliders[5];
  zRef<zGuiColorLabel> refActiveColor;
  zRef<zGuiColorPicker> refColorPicker;
};

// Class-inits and factories.
bool zguicolorpicker_init(zClass* cl, zKernelServer* kernelServer);
void* zguicolorpicker_new();
bool zguicolorlabel_init(zClass* cl, zKernelServer* kernelServer);
void* zguicolorlabel_new();
bool zguicolorslidergroup_init(zClass* cl, zKernelServer* kernelServer);
void* zguicolorslidergroup_new();
bool zguicoloradjust_init(zClass* cl, zKernelServer* kernelServer);
void* zguicoloradjust_new();
