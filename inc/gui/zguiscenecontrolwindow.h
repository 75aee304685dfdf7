/*
  zGuiSceneControlWindow ("zguiscenecontrolwindow", title "Scene Control"):
  a tool window of the system GUI (zGuiClientWindow subclass without script
  commands, opened from the dock or with newwindow) that turns and colours
  the standard light of the viewed scene: "Light Hori" and "Light Vert" set
  the euler angles of the transform node "/usr/scene/default/stdlight"
  (always with a z angle of 0), "Diffuse", "Specular" and "Ambient" the
  LightDiffuse, LightSpecular and LightAmbient parameters of its light node
  "l". Without those nodes the sliders show 0 and white and change nothing.

  When the scene holds a skin animator (the first object of class
  "zskinanimator" found from "/usr/scene", siblings before children, without
  recursion), the window lists its states in "AnimStates": selecting one
  sets the global "chnCharState" and shows one weight slider per distinct
  weight channel of the state's clips, each writing its channel (value / 100)
  and reset to 1 when built. A slider is named after its channel, or
  "WeightSlider<index>" when that name is taken in the window or holds a
  "/". A script setting "chnCharState" moves the selection on the next
  frame. When the animator goes away, the window replaces itself with a
  fresh one.
*/
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/zguiclientwindow.h"
#include "gui/zguicolor.h"
#include "gui/zguislider2.h"
#include "gui/zguitextlabel.h"
#include "gui/zguitextview.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "mathlib/vector3.h"
#include "mathlib/vector4.h"
#include "scene/zabstractshadernode.h"
#include "scene/zskinanimator.h"
#include "scene/ztransformnode.h"
#include "variable/zvariable.h"

class zGuiSceneControlWindow : public zGuiClientWindow {
 public:
  // White colours, zero angles.
  zGuiSceneControlWindow();
  ~zGuiSceneControlWindow() override;
  // Reads the light, builds the sliders, sizes and lays out the window.
  void OnShow() override;
  // Releases the children, then the client window behaviour.
  void OnHide() override;
  // Refreshes the state list and follows "chnCharState"; replaces the window when its animator is gone.
  void OnFrame() override;
  // Slider changes turn and colour the light and write clip weights; a state selection rebuilds the weights.
  void OnEvent(const zGuiEvent& event) override;
  // Lays out the window, then lines up the light rows' and the weight sliders' columns to their texts.
  void UpdateLayout(const rectangle& r) override;

  // The first object of class "zskinanimator" from `start`: the object, then its following siblings'
  // searches, then its first child's (iterative; null when none).
  static zRoot* FindSkinAnimator(zRoot* start);
  // The weight text of a slider value: value / 100 with two decimals ("1.00", "0.50").
  static std::string WeightText(float value);

  // The children while shown, else null.
  zGuiHoriSliderGroup* GetLightHori() const { return this->refLightHori.getunsafe(); }
  zGuiHoriSliderGroup* GetLightVert() const { return this->refLightVert.getunsafe(); }
  zGuiColorSliderGroup* GetDiffuse() const { return this->refDiffuse.getunsafe(); }
  zGuiColorSliderGroup* GetSpecular() const { return this->refSpecular.getunsafe(); }
  zGuiColorSliderGroup* GetAmbient() const { return this->refAmbient.getunsafe(); }
  // The window's light angles (radians; x vertical, y horizontal) and colours.
  const vector3& GetLightAngles() const { return this->lightAngles; }
  const vector4& GetDiffuseColor() const { return this->diffuse; }
  // The animator part: the animator, the states view and the weight sliders with their channels.
  zSkinAnimator* GetSkinAnimator() const { return this->refSkinAnimator.getunsafe(); }
  zGuiTextView* GetAnimStates() const { return this->refAnimStates.getunsafe(); }
  zGuiTextLabel* GetStatesLabel() const { return this->refStatesLabel.getunsafe(); }
  zGuiTextLabel* GetChnLabel() const { return this->refChnLabel.getunsafe(); }
  int GetNumWeightSliders() const { return int(this->weightSliders.size()); }
  zGuiHoriSliderGroup* GetWeightSlider(int i) const;
  zVariable::Handle GetChannelHandle(int i) const { return this->chnHandles[size_t(i)]; }
  int GetNumAnimStates() const { return this->numAnimStates; }

 private:
  // True when all five light slider references are valid.
  bool LightSlidersValid() const;
  // A colour slider group row below `above`.
  zGuiColorSliderGroup* NewColorRow(const char* name, const vector4& color, zGuiWidget* above);
  // The states label, the states view and the channel label below `above`.
  void BuildAnimSection(zGuiWidget* above);
  // Releases the weight sliders and builds one per distinct channel of the selected state.
  void BuildWeightSliders();
  // Releases the weight sliders.
  void ReleaseWeightSliders();
  // Writes a clip weight into its global channel.
  static void WriteWeight(zVariable::Handle h, float weight);
  // Writes the global "chnCharState".
  void WriteState(int index);
  // The global "chnCharState" handle (the name registered on first use), or -1 without a variable server.
  zVariable::Handle StateChannel();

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
  zRef<zSkinAnimator> refSkinAnimator;
  std::vector<std::unique_ptr<zRef<zGuiHoriSliderGroup>>> weightSliders;
  std::vector<zVariable::Handle> chnHandles;
  zRef<zGuiTextLabel> refStatesLabel;
  zRef<zGuiTextLabel> refChnLabel;
  zRef<zGuiTextView> refAnimStates;
  int numAnimStates;
  zVariable::Handle stateChannel;
  bool animSection;
};

// Class-init and factory.
bool zguiscenecontrolwindow_init(zClass* cl, zKernelServer* kernelServer);
void* zguiscenecontrolwindow_new();
