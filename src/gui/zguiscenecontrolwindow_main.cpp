// zGuiSceneControlWindow: the standard light's direction and colours.
#include "gui/zguiscenecontrolwindow.h"

#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguitoolwindow.h"

// Registers the class under the script name "zguiscenecontrolwindow", with "zguiclientwindow" as
// parent class and no script commands. OnFrame creates its replacement window by this name.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiSceneControlWindow, zguiscenecontrolwindow, "zguiclientwindow")

namespace {

const float kPi = 3.1415927f;
const float kWindowSpacing = 0.005f;

// A four-float shader argument of a node, or `fallback` when it has none.
vector4 ShaderVector(zAbstractShaderNode* node, zShaderState::Param p, const vector4& fallback) {
  const zShaderArg* arg = node->FindArg(p);
  return arg ? arg->GetVector4() : fallback;
}

}  // namespace

// The two paths point at the default scene light: the transform node and its child "l". The white
// colours are fallbacks that OnShow keeps when the light lacks an argument.
zGuiSceneControlWindow::zGuiSceneControlWindow()
    : refLightTransform("/usr/scene/default/stdlight"),
      refLight("/usr/scene/default/stdlight/l"),
      diffuse(1, 1, 1, 1),
      specular(1, 1, 1, 1),
      ambient(1, 1, 1, 1),
      lightAngles(0, 0, 0),
      numAnimStates(0),
      stateChannel(zVariable::InvalidHandle),
      animSection(false) {}

zGuiSceneControlWindow::~zGuiSceneControlWindow() {}

// Adds a colour slider row titled `name`, hung under `above` and spanning the form width. The
// caller stores the returned group in its reference.
zGuiColorSliderGroup* zGuiSceneControlWindow::NewColorRow(const char* name, const vector4& color, zGuiWidget* above) {
  zGuiFormLayout* layout = this->GetFormLayout();
  zGuiColorSliderGroup* g = dynamic_cast<zGuiColorSliderGroup*>(zKernelServer::Instance()->New("zguicolorslidergroup", name));
  // The assert fails when the class made is not a colour slider group.
  z_assert(g);
  g->SetLabelText(name);
  g->SetLabelWidth(0.3f);
  g->SetIntensity(10.0f);
  g->SetColor(color);
  layout->AttachWidget(g, zGuiFormLayout::Top, above, kWindowSpacing);
  layout->AttachForm(g, zGuiFormLayout::Left, kWindowSpacing);
  layout->AttachForm(g, zGuiFormLayout::Right, kWindowSpacing);
  g->OnShow();
  return g;
}

void zGuiSceneControlWindow::OnShow() {
  zGuiClientWindow::OnShow();
  this->SetTitle("Scene Control");
  // Colours and angles are read from the scene before the sliders are made, so the sliders open at
  // the light's current values.
  if (zAbstractShaderNode* light = this->refLight.check()) {
    this->diffuse = ShaderVector(light, zShaderState::LightDiffuse, this->diffuse);
    this->specular = ShaderVector(light, zShaderState::LightSpecular, this->specular);
    this->ambient = ShaderVector(light, zShaderState::LightAmbient, this->ambient);
  }
  if (zTransformNode* tform = this->refLightTransform.check()) this->lightAngles = tform->GetEuler();
  // An animator that is already referenced is kept. Otherwise the first one found under
  // "/usr/scene" is taken, and the animator section is built only if one is found.
  if (!this->refSkinAnimator.isvalid()) {
    zSkinAnimator* found = dynamic_cast<zSkinAnimator*>(FindSkinAnimator(zKernelServer::Instance()->Lookup("/usr/scene")));
    if (found) this->refSkinAnimator.set(found);
  }

  const float d = kWindowSpacing;
  // This is the window size without the animator section. It grows to 0.4 x 0.5 below when that
  // section is built.
  rectangle rect(vector2(0.0f, 0.0f), vector2(0.4f, 0.3f));
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();

    zGuiHoriSliderGroup* hori = b.New<zGuiHoriSliderGroup>("zguihorislidergroup", "LightHori");
    hori->SetLeftText("Light Hori");
    hori->SetRightText("%d");
    hori->SetMinValue(0.0f);
    hori->SetMaxValue(360.0f);
    // Euler y, in radians, maps to the horizontal slider in degrees. For example, y = π/2 gives
    // 90.
    hori->SetValue(this->lightAngles.y * 180.0f / kPi);
    hori->SetKnobSize(36.0f);
    hori->SetIncrement(1.0f);
    hori->SetLeftWidth(0.3f);
    hori->SetRightWidth(0.15f);
    layout->AttachForm(hori, zGuiFormLayout::Top, d);
    layout->AttachForm(hori, zGuiFormLayout::Left, d);
    layout->AttachForm(hori, zGuiFormLayout::Right, d);
    hori->OnShow();
    this->refLightHori.set(hori);

    zGuiHoriSliderGroup* vert = b.New<zGuiHoriSliderGroup>("zguihorislidergroup", "LightVert");
    vert->SetLeftText("Light Vert");
    vert->SetRightText("%d");
    vert->SetMinValue(-90.0f);
    vert->SetMaxValue(90.0f);
    // Euler x maps to the vertical slider, whose range is -90..90.
    vert->SetValue(this->lightAngles.x * 180.0f / kPi);
    vert->SetKnobSize(20.0f);
    vert->SetIncrement(1.0f);
    vert->SetLeftWidth(0.3f);
    vert->SetRightWidth(0.15f);
    layout->AttachWidget(vert, zGuiFormLayout::Top, hori, d);
    layout->AttachForm(vert, zGuiFormLayout::Left, d);
    layout->AttachForm(vert, zGuiFormLayout::Right, d);
    vert->OnShow();
    this->refLightVert.set(vert);

    // The rows chain downward: diffuse under the vertical slider, specular under diffuse, ambient
    // under specular. The animator section then hangs under ambient.
    zGuiColorSliderGroup* dif = this->NewColorRow("Diffuse", this->diffuse, vert);
    this->refDiffuse.set(dif);
    zGuiColorSliderGroup* spec = this->NewColorRow("Specular", this->specular, dif);
    this->refSpecular.set(spec);
    zGuiColorSliderGroup* amb = this->NewColorRow("Ambient", this->ambient, spec);
    this->refAmbient.set(amb);
  }
  if (this->refSkinAnimator.isvalid()) {
    this->animSection = true;
    // The state list must exist before BuildWeightSliders runs, because that method reads its
    // selection.
    this->BuildAnimSection(this->refAmbient.getunsafe());
    this->BuildWeightSliders();
    rect = rectangle(vector2(0.0f, 0.0f), vector2(0.4f, 0.5f));
  }
  this->SetRect(rect);
  this->UpdateLayout(this->rect);
}

// After the base layout, the label and value columns are aligned. Light rows use 0.3 and 0.15, and
// weight sliders use 0.25 and 0.25, the same widths set when each was made.
void zGuiSceneControlWindow::UpdateLayout(const rectangle& r) {
  zGuiClientWindow::UpdateLayout(r);
  zGuiAlignSliderColumns({this->refLightHori.getunsafe(), this->refLightVert.getunsafe(), this->refDiffuse.getunsafe(),
                          this->refSpecular.getunsafe(), this->refAmbient.getunsafe()},
                         0.3f, 0.15f);
  std::vector<zGuiWidget*> weights;
  for (const auto& ref : this->weightSliders) weights.push_back(ref->getunsafe());
  zGuiAlignSliderColumns(weights, 0.25f, 0.25f);
}

// Releases every child the window made. The animator reference is dropped as well, so the next
// OnShow searches the scene again.
void zGuiSceneControlWindow::OnHide() {
  zGuiReleaseChild(this->refLightHori);
  zGuiReleaseChild(this->refLightVert);
  zGuiReleaseChild(this->refDiffuse);
  zGuiReleaseChild(this->refSpecular);
  zGuiReleaseChild(this->refAmbient);
  this->refSkinAnimator.invalidate();
  zGuiReleaseChild(this->refStatesLabel);
  zGuiReleaseChild(this->refChnLabel);
  zGuiReleaseChild(this->refAnimStates);
  this->ReleaseWeightSliders();
  zGuiClientWindow::OnHide();
}

bool zGuiSceneControlWindow::LightSlidersValid() const {
  return this->refLightHori.isvalid() && this->refLightVert.isvalid() && this->refDiffuse.isvalid() &&
         this->refSpecular.isvalid() && this->refAmbient.isvalid();
}

void zGuiSceneControlWindow::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  zRef<zGuiWidget> self(this);
  // Light and colour edits apply only while all five light rows exist, so events arriving after
  // OnHide leave the light alone.
  if (w && event.GetType() == zGuiEvent::SliderChanged && this->LightSlidersValid()) {
    if (w == this->refLightHori.getunsafe() || w == this->refLightVert.getunsafe()) {
      if (zTransformNode* tform = this->refLightTransform.check()) {
        // Degrees are converted back to radians: vertical becomes x, horizontal becomes y, and z
        // is 0. For example, a horizontal value of 180 gives y = π.
        this->lightAngles = vector3(this->refLightVert->GetValue() * kPi / 180.0f,
                                    this->refLightHori->GetValue() * kPi / 180.0f, 0.0f);
        tform->SetEuler(this->lightAngles);
      }
    } else {
      struct ColorRow {
        zGuiColorSliderGroup* group;
        vector4* color;
        zShaderState::Param param;
      };
      // The table pairs each row's widget with its stored colour and shader parameter, so one loop
      // serves all three rows.
      const ColorRow rows[] = {{this->refDiffuse.getunsafe(), &this->diffuse, zShaderState::LightDiffuse},
                               {this->refSpecular.getunsafe(), &this->specular, zShaderState::LightSpecular},
                               {this->refAmbient.getunsafe(), &this->ambient, zShaderState::LightAmbient}};
      for (const ColorRow& r : rows) {
        if (w != r.group) continue;
        *r.color = r.group->GetColor();
        // The stored colour is updated even when the light node is missing. The shader vector is
        // set only when the light exists.
        if (zAbstractShaderNode* light = this->refLight.check()) light->SetVector(r.param, *r.color);
      }
    }
  }
  if (w && event.GetType() == zGuiEvent::SliderChanged && this->refSkinAnimator.isvalid()) {
    for (size_t i = 0; i < this->weightSliders.size(); i++) {
      zGuiHoriSliderGroup* s = this->weightSliders[i]->getunsafe();
      if (!s || w != s) continue;
      const float value = s->GetValue();
      s->SetRightText(WeightText(value).c_str());
      // A slider's index is its channel handle's index. For example, a value of 75 shows "0.75"
      // and writes 0.75.
      WriteWeight(this->chnHandles[i], value / 100.0f);
      break;
    }
  }
  if (w && event.GetType() == zGuiEvent::SelectionChanged && this->refSkinAnimator.isvalid() &&
      w == this->refAnimStates.getunsafe()) {
    // The new state is written first, then the sliders are rebuilt for that state's clips.
    WriteState(this->refAnimStates->GetSelectionIndex());
    this->BuildWeightSliders();
  }
  // If handling the event released the window, the base class is not called.
  if (!self.isvalid()) return;
  zGuiClientWindow::OnEvent(event);
}
