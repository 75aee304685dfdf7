/*
  zGuiSceneControlWindow ("zguiscenecontrolwindow", title "Scene Control"):
  a tool window of the system GUI (zGuiClientWindow subclass without script
  commands, opened from the dock or with newwindow) that turns and colours
  the standard light of the viewed scene: "Light Hori" and "Light Vert" set
  the euler angles of the transform node "/usr/scene/default/stdlight"
  (always with a z angle of 0), "Diffuse", "Specular" and "Ambient" the
  LightDiffuse, LightSpecular and LightAmbient parameters of its light node
  "l". Without those nodes the sliders show 0 and white and change nothing.
*/
#pragma once

#include "gui/zguiclientwindow.h"
#include "gui/zguicolor.h"
#include "gui/zguislider2.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "mathlib/vector3.h"
#include "mathlib/vector4.h"
#include "scene/zabstractshadernode.h"
#include "scene/ztransformnode.h"

class zGuiSceneControlWindow : public zGuiClientWindow {
 public:
  // White colours, zero angles.
  zGuiSceneControlWindow();
  ~zGuiSceneControlWindow() override;
  // Reads the light, builds the sliders, sizes and lays out the window.
  void OnShow() override;
  // Releases the children, then the client window behaviour.
  void OnHide() override;
  // Slider changes turn and colour the light.
  void OnEvent(const zGuiEvent& event) override;

  // The children while shown, else null.
  zGuiHoriSliderGroup* GetLightHori() const { return this->refLightHori.getunsafe(); }
  zGuiHoriSliderGroup* GetLightVert() const { return this->refLightVert.getunsafe(); }
  zGuiColorSliderGroup* GetDiffuse() const { return this->refDiffuse.getunsafe(); }
  zGuiColorSliderGroup* GetSpecular() const { return this->refSpecular.getunsafe(); }
  zGuiColorSliderGroup* GetAmbient() const { return this->refAmbient.getunsafe(); }
  // The window's light angles (radians; x vertical, y horizontal) and colours.
  const vector3& GetLightAngles() const { return this->lightAngles; }
  const vector4& GetDiffuseColor() const { return this->diffuse; }

 private:
  // True when all five light slider references are valid.
  bool LightSlidersValid() const;
  // A colour slider group row below `above`.
  zGuiColorSliderGroup* NewColorRow(const char* name, const vector4& color, zGuiWidget* above);

  zRef<zGuiHoriSliderGroup> refLightHori;
  zRef<zGuiHoriSliderGroup> refLightVert;
  zRef<zGuiColorSliderGroup> refDiffuse;
  zRef<zGuiColorSliderGroup> refSpecular;
  zRef<zGuiColorSliderGroup> refAmbient;
  zDynAutoRef<zTransformNode> refLightTransform;
  zDynAutoRef<zAbstractShaderNode> refLight;
  vector4 diffuse;
  vector4 specular;
  vector4 ambient;
  vector3 lightAngles;
};

// Class-init and factory.
bool zguiscenecontrolwindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguiscenecontrolwindow_new();
