// zGuiAdjustDisplayWindow: the display's post-processing variables as sliders.
#include <cmath>
#include <vector>

#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguisystemwindows.h"
#include "gui/zguitoolwindow.h"
#include "variable/zvariableserver.h"

// Shows the display's global post-processing variables as thirteen rows of sliders and colour
// groups, with a Reset button, and writes the values back whenever a row changes. OnShow looks up
// a handle for each name in kVarNames, builds one widget per kRows entry, then calls ReadValues.
// ReadValues fills the widgets from the globals, or from kDefaults, and keeps what it read as
// resetValues. A SliderChanged event from any row makes WriteValues rebuild every variable from
// all rows and write them all. Reset writes resetValues back and reads again, so the widgets show
// what was restored.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiAdjustDisplayWindow, zguiadjustdisplaywindow, "zguiclientwindow")

namespace {

// Indexed by the Var enum. The order must match the Var values that kRows and kDefaults use,
// because OnShow resolves the handles by these names.
const char* const kVarNames[zGuiAdjustDisplayWindow::NumVars] = {
    "Saturation", "Balance", "HdrBloomScale", "HdrBrightPassThreshold", "HdrBrightPassOffset", "FogDistances",
    "FogColor",   "CameraFocus", "NoiseIntensity", "NoiseScale", "NoiseFrequency",
};

// The defaults of the variables that do not exist (a float in x).
const vector4 kDefaults[zGuiAdjustDisplayWindow::NumVars] = {
    vector4(1, 0, 0, 0), vector4(1, 1, 1, 1), vector4(1, 0, 0, 0), vector4(1, 0, 0, 0),
    vector4(1, 0, 0, 0), vector4(0, 0, 0, 0), vector4(0, 0, 0, 0), vector4(0, 0, 0, 0),
    vector4(0, 0, 0, 0), vector4(100, 0, 0, 0), vector4(100, 0, 0, 0),
};

// Variables held as four floats. The rest hold one float in x. The answer picks both the type
// ReadGlobal accepts and the type WriteGlobal writes.
bool IsVectorVar(int v) {
  return v == zGuiAdjustDisplayWindow::VarBalance || v == zGuiAdjustDisplayWindow::VarFogDistances ||
         v == zGuiAdjustDisplayWindow::VarFogColor || v == zGuiAdjustDisplayWindow::VarCameraFocus;
}

// One row of the window. name is the widget's name and left is its label. For sliders, right is
// the printf format of the value, and min, max, knob and increment configure the slider. For
// colour rows only intensity is used.
struct Row {
  const char* name;
  bool color;
  const char* left;
  const char* right;
  float minValue, maxValue, knob, increment;
  float intensity;  // colour rows
  int var;
  int component;  // 0 x, 1 y of a vector variable; -1 for floats and colours
};

// A row's index is also its widget's index in refWidgets, so Saturate must stay first. Two rows
// can share one vector variable through component. With Fog Near at 50 and Fog Far at 400,
// WriteValues writes FogDistances with x=50 and y=400.
const Row kRows[13] = {
    {"Saturate", false, "Saturate", "%.2f", 0, 5, 0.5f, 0.01f, 0, zGuiAdjustDisplayWindow::VarSaturation, -1},
    {"Balance", true, "Balance", "", 0, 0, 0, 0, 5, zGuiAdjustDisplayWindow::VarBalance, -1},
    {"HdrBloomIntensity", false, "HDR Intensity", "%.1f", 0, 10, 1, 0.1f, 0, zGuiAdjustDisplayWindow::VarHdrBloomScale, -1},
    {"HdrBrightPassThresholdSlider", false, "HDR Threshold", "%.1f", 0, 5, 1, 0.1f, 0,
     zGuiAdjustDisplayWindow::VarHdrBrightPassThreshold, -1},
    {"HdrBrightPassOffsetSlider", false, "HDR Offset", "%.1f", 0, 5, 1, 0.1f, 0,
     zGuiAdjustDisplayWindow::VarHdrBrightPassOffset, -1},
    {"FogColor", true, "Fog Color", "", 0, 0, 0, 0, 1, zGuiAdjustDisplayWindow::VarFogColor, -1},
    {"FogNearSlider", false, "Fog Near", "%.1f", 0.1f, 1000, 100, 0.1f, 0, zGuiAdjustDisplayWindow::VarFogDistances, 0},
    {"FogFarSlider", false, "Fog Far", "%.1f", 0.1f, 1000, 100, 0.1f, 0, zGuiAdjustDisplayWindow::VarFogDistances, 1},
    {"FocusDistSlider", false, "Focus Dist", "%.2f", 0, 100, 10, 0.01f, 0, zGuiAdjustDisplayWindow::VarCameraFocus, 0},
    {"FocusLengthSlider", false, "Focus Length", "%.2f", 0.01f, 1000, 100, 1, 0, zGuiAdjustDisplayWindow::VarCameraFocus, 1},
    {"NoiseIntensitySlider", false, "Noise Intensity", "%.2f", 0, 1, 0.1f, 0.01f, 0,
     zGuiAdjustDisplayWindow::VarNoiseIntensity, -1},
    {"NoiseScaleSlider", false, "Noise Scale", "%.2f", 1, 100, 10, 0.01f, 0, zGuiAdjustDisplayWindow::VarNoiseScale, -1},
    {"NoiseFreqSlider", false, "Noise Freq", "%.2f", 0, 100, 10, 0.01f, 0, zGuiAdjustDisplayWindow::VarNoiseFrequency, -1},
};

// A global variable's value as four floats (a float in x); false when it is missing or of another type.
bool ReadGlobal(zVariableServer* vs, zVariable::Handle h, bool vec, vector4& out) {
  zVariable* var = vs->GetGlobalVariableContext().GetVariable(h);
  if (!var) return false;
  const zVariable::Type t = var->GetType();
  // A vector variable may be either a Vector4 or a Float4. Both are read through the raw four
  // floats.
  if (vec && (t == zVariable::Vector4 || t == zVariable::Float4)) {
    const float4 f = var->GetRawFloat4();
    out = vector4(f.x, f.y, f.z, f.w);
    return true;
  }
  if (!vec && t == zVariable::Float) {
    out = vector4(var->GetFloat(), 0, 0, 0);
    return true;
  }
  // An Int global is widened to a float so that it can still drive a slider.
  if (!vec && t == zVariable::Int) {
    out = vector4(float(var->GetInt()), 0, 0, 0);
    return true;
  }
  // Any other type, such as a Float where four floats are expected, is logged. The caller then
  // shows kDefaults for that variable.
  z_printf("zGuiAdjustDisplayWindow: global '%s' has type %d, the default is shown\n", vs->GetVariableName(h), int(t));
  return false;
}

// Writes a global variable, keeping a four-float variable's type and retyping any other.
void WriteGlobal(zVariableServer* vs, zVariable::Handle h, bool vec, const vector4& v) {
  zVariable* var = vs->GetGlobalVariableContext().GetVariable(h);
  if (vec) {
    // A Float4 variable is written in place and keeps its type. Any other existing variable
    // becomes a Vector4 before SetVectorVariable.
    if (var && var->GetType() == zVariable::Float4) {
      var->SetFloat4(float4{v.x, v.y, v.z, v.w});
      return;
    }
    if (var && var->GetType() != zVariable::Vector4) var->SetType(zVariable::Vector4);
    vs->SetVectorVariable(h, v);
  } else {
    // A variable of another type, an Int for example, is turned into a Float before the write.
    if (var && var->GetType() != zVariable::Float) var->SetType(zVariable::Float);
    vs->SetFloatVariable(h, v.x);
  }
}

}  // namespace

// Handles stay -1 until OnShow looks them up. Reset values are zero except the noise values, which
// start at their defaults.
zGuiAdjustDisplayWindow::zGuiAdjustDisplayWindow() {
  for (int v = 0; v < NumVars; v++) {
    this->handles[v] = -1;
    this->resetValues[v] = vector4(0, 0, 0, 0);
  }
  // The noise values reset to the table's defaults.
  this->resetValues[VarNoiseIntensity] = kDefaults[VarNoiseIntensity];
  this->resetValues[VarNoiseScale] = kDefaults[VarNoiseScale];
  this->resetValues[VarNoiseFrequency] = kDefaults[VarNoiseFrequency];
  this->readFogColor = vector4(0, 0, 0, 0);
}

zGuiAdjustDisplayWindow::~zGuiAdjustDisplayWindow() {}

const char* zGuiAdjustDisplayWindow::VarName(int v) {
  z_assert(v >= 0 && v < NumVars);
  return kVarNames[v];
}

zGuiWidget* zGuiAdjustDisplayWindow::GetWidget(int i) const {
  z_assert(i >= 0 && i < NumWidgets);
  return this->refWidgets[i].getunsafe();
}

// Steps must run in this order: resolve handles, build and attach the rows, add the reset button,
// read values into the widgets, then size the window and lay it out.
void zGuiAdjustDisplayWindow::OnShow() {
  zGuiClientWindow::OnShow();
  if (zVariableServer::HasInstance()) {
    zVariableServer* vs = zVariableServer::Instance();
    // Handles are looked up on every show, so a global created since the previous show is picked
    // up.
    for (int v = 0; v < NumVars; v++) this->handles[v] = vs->GetVariableHandleByName(kVarNames[v]);
  } else {
    z_printf("zGuiAdjustDisplayWindow: no variable server, the sliders change nothing\n");
  }
  this->SetTitle("Display Adjustments");
  // Gap used between rows, and between the rows and the window edges, in layout units.
  const float d = 0.005f;
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    zGuiWidget* prev = nullptr;
    // Each row is attached below the previous row. The first row is attached to the form's top.
    for (int i = 0; i < 13; i++) {
      const Row& r = kRows[i];
      zGuiWidget* w = nullptr;
      if (r.color) {
        zGuiColorSliderGroup* g = b.New<zGuiColorSliderGroup>("zguicolorslidergroup", r.name);
        g->SetLabelText(r.left);
        g->SetLabelWidth(0.3f);
        g->SetIntensity(r.intensity);
        w = g;
      } else {
        zGuiHoriSliderGroup* s = b.New<zGuiHoriSliderGroup>("zguihorislidergroup", r.name);
        s->SetLeftText(r.left);
        s->SetRightText(r.right);
        s->SetMinValue(r.minValue);
        s->SetMaxValue(r.maxValue);
        s->SetKnobSize(r.knob);
        s->SetIncrement(r.increment);
        s->SetLeftWidth(0.3f);
        s->SetRightWidth(0.1f);
        s->SetDisplayFormat(1);
        // Only a starting value: ReadValues below sets the real saturation.
        if (i == Saturate) s->SetValue(0.0f);
        w = s;
      }
      if (prev) layout->AttachWidget(w, zGuiFormLayout::Top, prev, d);
      else layout->AttachForm(w, zGuiFormLayout::Top, d);
      layout->AttachForm(w, zGuiFormLayout::Left, d);
      layout->AttachForm(w, zGuiFormLayout::Right, d);
      w->OnShow();
      this->refWidgets[i].set(w);
      prev = w;
    }
    zGuiSkin* skin = zGuiServer::Instance()->GetSkin();
    const vector4 textColor = skin ? skin->GetButtonTextColor() : vector4(0, 0, 0, 1);
    zGuiTextButton* reset = b.NewTextButton("ResetButton", "Reset", "GuiSmall", textColor);
    // The Reset button goes under the last row and is aligned left only.
    layout->AttachWidget(reset, zGuiFormLayout::Top, prev, d);
    layout->AttachForm(reset, zGuiFormLayout::Left, d);
    reset->OnShow();
    this->refWidgets[ResetButton].set(reset);
  }
  // Must come after the rows exist, because it writes into them through GetSlider and
  // GetColorGroup.
  this->ReadValues();
  const float rowHeight = this->refWidgets[Saturate]->GetMinSize().y;
  const float buttonHeight = zGuiToolBuilder::ButtonSize().y;
  // The height allows thirteen rows plus gaps, two button heights and four more gaps. With a row
  // height of 0.03 and a button height of 0.04, h = 13*0.035 + 0.08 + 0.02 = 0.555.
  const float h = 13.0f * (d + rowHeight) + 2.0f * buttonHeight + 4.0f * d;
  this->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.5f, h)));
  this->UpdateLayout(this->rect);
}

void zGuiAdjustDisplayWindow::UpdateLayout(const rectangle& r) {
  zGuiClientWindow::UpdateLayout(r);
  std::vector<zGuiWidget*> rows;
  for (int i = 0; i < 13; i++) rows.push_back(this->refWidgets[i].getunsafe());
  // The column widths 0.3 and 0.1 match the left and right widths that OnShow gives each row.
  zGuiAlignSliderColumns(rows, 0.3f, 0.1f);
}

void zGuiAdjustDisplayWindow::OnHide() {
  // Releases every child, the Reset button included, before the base class hides the window.
  for (auto& ref : this->refWidgets) zGuiReleaseChild(ref);
  zGuiClientWindow::OnHide();
}

// Checks only the thirteen rows, not the Reset button. WriteValues uses every row without a null
// check, so OnEvent tests this first.
bool zGuiAdjustDisplayWindow::SlidersValid() const {
  for (int i = 0; i < 13; i++) {
    if (!this->refWidgets[i].isvalid()) return false;
  }
  return true;
}

// With no variable server, or a variable that is missing or has the wrong type, the row shows
// kDefaults.
void zGuiAdjustDisplayWindow::ReadValues() {
  zVariableServer* vs = zVariableServer::HasInstance() ? zVariableServer::Instance() : nullptr;
  vector4 values[NumVars];
  for (int v = 0; v < NumVars; v++) {
    // What the window shows is what it opened with, found or the default that its first write creates.
    if (!vs || !ReadGlobal(vs, this->handles[v], IsVectorVar(v), values[v])) values[v] = kDefaults[v];
    // Updated on every read. Reset therefore returns to the values seen when the window opened or
    // at the last Reset.
    this->resetValues[v] = values[v];
  }
  // Kept as the baseline that WriteValues compares the fog colour against.
  this->readFogColor = values[VarFogColor];
  for (int i = 0; i < 13; i++) {
    const Row& r = kRows[i];
    const vector4& val = values[r.var];
    if (r.color) {
      if (zGuiColorSliderGroup* g = this->GetColorGroup(i)) g->SetColor(val);
    } else if (zGuiHoriSliderGroup* s = this->GetSlider(i)) {
      // component 1 reads y. Both 0 and -1 read x.
      s->SetValue(r.component == 1 ? val.y : val.x);
    }
  }
}

// Writes every variable on each call, not just the one whose row changed.
void zGuiAdjustDisplayWindow::WriteValues() {
  if (!zVariableServer::HasInstance()) return;
  zVariableServer* vs = zVariableServer::Instance();
  vector4 values[NumVars];
  for (int i = 0; i < 13; i++) {
    const Row& r = kRows[i];
    if (r.color) {
      // A colour row supplies all four floats of its variable.
      values[r.var] = this->GetColorGroup(i)->GetColor();
    } else if (r.component == 1) {
      // The two rows of a shared vector variable fill x and y separately.
      values[r.var].y = this->GetSlider(i)->GetValue();
    } else {
      values[r.var].x = this->GetSlider(i)->GetValue();
    }
  }
  for (int v = 0; v < NumVars; v++) WriteGlobal(vs, this->handles[v], IsVectorVar(v), values[v]);
  // A fog colour of the person's own stays until Reset; the window's other writes carry the colour it read.
  const vector4 d = values[VarFogColor] - this->readFogColor;
  // Each channel may differ by up to 1/512 (about 0.002) before the colour counts as changed. Red
  // moving from 0.5 to 0.503 sets the hold.
  const float kTolerance = 1.0f / 512.0f;
  if (std::fabs(d.x) > kTolerance || std::fabs(d.y) > kTolerance || std::fabs(d.z) > kTolerance ||
      std::fabs(d.w) > kTolerance) {
    // The hold is only ever set here. Only WriteResetValues clears it.
    vs->SetGlobalHeld(this->handles[VarFogColor], true);
  }
}

// Clears the fog colour's hold first, then writes every reset value.
void zGuiAdjustDisplayWindow::WriteResetValues() {
  if (!zVariableServer::HasInstance()) return;
  zVariableServer* vs = zVariableServer::Instance();
  vs->SetGlobalHeld(this->handles[VarFogColor], false);
  for (int v = 0; v < NumVars; v++) WriteGlobal(vs, this->handles[v], IsVectorVar(v), this->resetValues[v]);
}

void zGuiAdjustDisplayWindow::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  // The event's handling may release this window. The reference shows whether it still exists.
  zRef<zGuiWidget> self(this);
  // Only slider changes from this window's own rows trigger a write.
  if (w && event.GetType() == zGuiEvent::SliderChanged && this->SlidersValid()) {
    for (int i = 0; i < 13; i++) {
      if (w == this->refWidgets[i].getunsafe()) {
        this->WriteValues();
        break;
      }
    }
  } else if (w && event.GetType() == zGuiEvent::ButtonUp && w == this->refWidgets[ResetButton].getunsafe()) {
    // Reading again afterwards moves the widgets to the restored values and refreshes resetValues
    // and readFogColor.
    this->WriteResetValues();
    this->ReadValues();
  }
  // If handling the event released the window, the base class is not called.
  if (!self.isvalid()) return;
  zGuiClientWindow::OnEvent(event);
}
