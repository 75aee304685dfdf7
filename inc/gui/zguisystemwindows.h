/*
  Two system tool windows (zGuiClientWindow subclasses without script
  commands, opened from the dock or with newwindow):

  zGuiSystemInfoWindow ("zguisysteminfowindow", title "System Information")
  rebuilds fourteen lines every frame: the resolved paths of "home:",
  "user:", "proj:", "textures:", "meshes:" and "shaders:", the time server's
  time, and per resource type the number of loaded resources and their
  memory in MBytes of 2^20 bytes. Its text view lines up the values in one
  column (aligned columns, gui/zguitextview.h).

  zGuiAdjustDisplayWindow ("zguiadjustdisplaywindow", title "Display
  Adjustments") shows eleven global variables of the variable server
  (saturation, colour balance, HDR bloom, fog, camera focus, noise) as
  sliders and colour slider groups. Every slider change writes all eleven;
  "Reset" writes back the values the window opened with (was shown, or last
  reset): those it found, and the table's defaults for variables that did
  not exist. Those show the defaults and are created by the first write,
  which happens when the window is laid out. A Fog Color changed here is
  held against the sky, which otherwise sets "FogColor" every frame, until
  "Reset" gives the fog colour back to it (zVariableServer::SetGlobalHeld).
*/
#pragma once

#include "gui/zguibutton.h"
#include "gui/zguiclientwindow.h"
#include "gui/zguicolor.h"
#include "gui/zguislider2.h"
#include "gui/zguitextview.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"
#include "resource/zresourceserver.h"
#include "variable/zvariable.h"

class zGuiSystemInfoWindow : public zGuiClientWindow {
 public:
  // The number of lines shown.
  static constexpr int NumLines = 14;
  zGuiSystemInfoWindow();
  ~zGuiSystemInfoWindow() override;
  // The text view "TextView".
  void OnShow() override;
  // Releases it, then the client window behaviour.
  void OnHide() override;
  // Refills the lines, then the window behaviour.
  void OnFrame() override;
  // Fills a text view with the fourteen lines.
  void Fill(zGuiTextView* view);
  // The text view while shown, else null.
  zGuiTextView* GetTextView() const { return this->refTextView.getunsafe(); }

 private:
  zAutoRef<zResourceServer> refResourceServer;
  zRef<zGuiTextView> refTextView;
};

class zGuiAdjustDisplayWindow : public zGuiClientWindow {
 public:
  // The widgets, in the table's order (thirteen sliders, then "Reset").
  enum Widget {
    Saturate,
    Balance,
    HdrBloomIntensity,
    HdrBrightPassThreshold,
    HdrBrightPassOffset,
    FogColor,
    FogNear,
    FogFar,
    FocusDist,
    FocusLength,
    NoiseIntensity,
    NoiseScale,
    NoiseFreq,
    ResetButton,
    NumWidgets
  };
  // The variables, in the table's order.
  enum Var {
    VarSaturation,
    VarBalance,
    VarHdrBloomScale,
    VarHdrBrightPassThreshold,
    VarHdrBrightPassOffset,
    VarFogDistances,
    VarFogColor,
    VarCameraFocus,
    VarNoiseIntensity,
    VarNoiseScale,
    VarNoiseFrequency,
    NumVars
  };
  // Handles -1; reset values zero except the noise values (0, 100, 100).
  zGuiAdjustDisplayWindow();
  ~zGuiAdjustDisplayWindow() override;
  // Fetches the handles, builds the rows and "Reset", reads the values, sizes and lays out the window.
  void OnShow() override;
  // Releases the fourteen widgets, then the client window behaviour.
  void OnHide() override;
  // Slider changes write all eleven variables; "Reset" restores and reads them again.
  void OnEvent(const zGuiEvent& event) override;
  // Lays out the window, then lines up the rows' columns so that every label and value shows whole.
  void UpdateLayout(const rectangle& r) override;
  // The name of a variable.
  static const char* VarName(int v);
  // A widget while shown, else null (the sliders are zGuiHoriSliderGroup, the colour rows zGuiColorSliderGroup).
  zGuiWidget* GetWidget(int i) const;
  zGuiHoriSliderGroup* GetSlider(int i) const { return dynamic_cast<zGuiHoriSliderGroup*>(this->GetWidget(i)); }
  zGuiColorSliderGroup* GetColorGroup(int i) const { return dynamic_cast<zGuiColorSliderGroup*>(this->GetWidget(i)); }
  // The reset value of a variable (a float in x).
  const vector4& GetResetValue(int v) const { return this->resetValues[v]; }
  // The handle of a variable (-1 until shown).
  zVariable::Handle GetHandle(int v) const { return this->handles[v]; }

 private:
  // Reads the variables (or the defaults) into the widgets and captures what it shows as the reset values.
  void ReadValues();
  // Writes all eleven variables from the widgets.
  void WriteValues();
  // Lets the fog colour go and writes the reset values.
  void WriteResetValues();
  // True when all thirteen slider references are valid.
  bool SlidersValid() const;

  zRef<zGuiWidget> refWidgets[NumWidgets];
  zVariable::Handle handles[NumVars];
  vector4 resetValues[NumVars];
  // The fog colour the window read last; a written colour other than it is a person's choice.
  vector4 readFogColor;
};

// Class-inits and factories.
bool zguisysteminfowindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguisysteminfowindow_new();
bool zguiadjustdisplaywindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguiadjustdisplaywindow_new();
