// zGuiSettingsForm: choice and slider options stored as integer preferences.
#include "gui/zguisettingsform.h"

#include <cstring>
#include <vector>

#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguitoolwindow.h"

// Registers the form class with the kernel. The last argument names the parent class,
// "zguiformlayout".
Z_IMPLEMENT_CLASS_NOCMDS(zGuiSettingsForm, zguisettingsform, "zguiformlayout")

zGuiSettingsForm::zGuiSettingsForm()
    : okText("Ok"), cancelText("Cancel"), optionValuesValid(false), refPrefServer("/sys/servers/pref") {}

zGuiSettingsForm::~zGuiSettingsForm() {}

// Adds a choice option before the form is shown. OnShow builds widgets only from the options
// listed at that moment. The name is the preferences key, and with duplicate names FindChoice
// returns the first.
void zGuiSettingsForm::AddChoiceOption(const char* name, const char* label, const std::vector<std::string>& choices,
                                       int def) {
  z_assert(name && name[0]);
  z_assert(!choices.empty());
  auto po = std::make_unique<ChoiceOption>();
  ChoiceOption& o = *po;
  o.name = name;
  o.label = label ? label : "";
  o.choices = choices;
  // A default outside the choices would select nothing: the first choice stands in.
  o.def = (def >= 0 && def < int(choices.size())) ? def : 0;
  // chosen holds the default until SaveValues reads the widget.
  o.chosen = o.def;
  this->choiceOptions.push_back(std::move(po));
}

// Unlike choices, def is kept as given and is not clamped to minValue..maxValue.
void zGuiSettingsForm::AddSliderOption(const char* name, const char* label, int minValue, int maxValue, int def) {
  z_assert(name && name[0]);
  z_assert(minValue <= maxValue);
  auto po = std::make_unique<SliderOption>();
  SliderOption& o = *po;
  o.name = name;
  o.label = label ? label : "";
  o.minValue = minValue;
  o.maxValue = maxValue;
  o.def = def;
  o.chosen = def;
  this->sliderOptions.push_back(std::move(po));
}

// Each of these getters returns null for an index out of range. It also returns null while the
// widgets do not exist: before OnShow and after OnHide releases them.
zGuiCheckButtonGroup2* zGuiSettingsForm::GetChoiceGroup(int i) const {
  return (i >= 0 && i < int(this->choiceOptions.size())) ? this->choiceOptions[size_t(i)]->refGroup.getunsafe()
                                                         : nullptr;
}

zGuiTextLabel* zGuiSettingsForm::GetChoiceLabel(int i) const {
  return (i >= 0 && i < int(this->choiceOptions.size())) ? this->choiceOptions[size_t(i)]->refLabel.getunsafe()
                                                         : nullptr;
}

zGuiHoriSliderGroup* zGuiSettingsForm::GetSlider(int i) const {
  return (i >= 0 && i < int(this->sliderOptions.size())) ? this->sliderOptions[size_t(i)]->refSlider.getunsafe()
                                                         : nullptr;
}

zGuiTextLabel* zGuiSettingsForm::GetSliderLabel(int i) const {
  return (i >= 0 && i < int(this->sliderOptions.size())) ? this->sliderOptions[size_t(i)]->refLabel.getunsafe()
                                                         : nullptr;
}

// Returns an opened preferences server, or null after logging why not. Every caller that gets one
// closes it again.
zPrefServer* zGuiSettingsForm::OpenPrefs() {
  zPrefServer* pref = this->refPrefServer.check();
  if (!pref) {
    z_printf("zGuiSettingsForm: no preferences server at /sys/servers/pref\n");
    return nullptr;
  }
  // A store that is already open is never taken over or pointed at another company or application.
  // Empty names are refused too.
  if (pref->IsOpen() || this->companyName.IsEmpty() || this->applicationName.IsEmpty()) {
    z_printf("zGuiSettingsForm: the preferences cannot be opened (busy, or no company or application name)\n");
    return nullptr;
  }
  pref->SetCompanyName(this->companyName);
  pref->SetApplicationName(this->applicationName);
  if (!pref->Open()) {
    z_printf("zGuiSettingsForm: the preferences of '%s/%s' do not open\n", this->companyName.Get(),
             this->applicationName.Get());
    return nullptr;
  }
  return pref;
}

// Right-aligned, so the text ends against the split where its control begins. The height is capped
// at one line of text.
zGuiTextLabel* zGuiSettingsForm::NewLabel(const char* name, const char* text) {
  zGuiSkin* skin = zGuiServer::Instance()->GetSkin();
  zGuiTextLabel* l = dynamic_cast<zGuiTextLabel*>(zKernelServer::Instance()->New("zguitextlabel", name));
  z_assert(l);
  l->SetText(text);
  l->SetFont(skin->GetLabelFont());
  l->SetAlignment(zGuiTextLabel::Right);
  l->SetColor(skin->GetLabelTextColor());
  l->SetMinSize(vector2(0.0f, 0.0f));
  l->SetMaxSize(vector2(1.0f, l->GetTextExtent().y));
  return l;
}

// The label spans from the form's left edge to the split fraction. Each row hangs below the
// previous label, separated by gap.
zGuiTextLabel* zGuiSettingsForm::NewRowLabel(const char* name, const char* text, zGuiTextLabel* prevLabel,
                                             float split, float gap) {
  zGuiTextLabel* label = this->NewLabel(name, text);
  this->AttachForm(label, Left, 0.0f);
  this->AttachPos(label, Right, split);
  // Below the previous label; the first row starts at the form's top.
  if (prevLabel) {
    this->AttachWidget(label, Top, prevLabel, gap);
  } else {
    this->AttachForm(label, Top, 0.0f);
  }
  return label;
}

// Builds the form's widgets anew on every show. Choice rows come first, then slider rows in the
// same chain, with the label column up to 40% of the width and a 0.01 gap between rows. Ok and
// Cancel sit in the bottom corners. Values come from the preferences afterwards.
void zGuiSettingsForm::OnShow() {
  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  z_assert(skin);
  // The reference detects whether the base OnShow destroyed the form. If it did, nothing more is
  // built.
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnShow();
  if (!self.isvalid()) return;
  const float p = 0.4f;
  const float d = 0.01f;
  {
    zGuiToolBuilder b(this);
    zGuiTextLabel* prevLabel = nullptr;
    for (size_t i = 0; i < this->choiceOptions.size(); i++) {
      ChoiceOption& o = *this->choiceOptions[i];
      zString name;
      name.Format("ChoiceLabel%d", int(i));
      zGuiTextLabel* label = this->NewRowLabel(name.Get(), o.label.Get(), prevLabel, p, d);
      name.Format("CheckButton%d", int(i));
      zGuiCheckButtonGroup2* group = b.New<zGuiCheckButtonGroup2>("zguicheckbuttongroup2", name.Get());
      for (const std::string& c : o.choices) group->AddOption(c.c_str());
      // Centring the control on its label vertically and starting it at the split puts both on one
      // row.
      this->AttachWidget(group, VCenter, label, 0.0f);
      this->AttachPos(group, Left, p);
      label->OnShow();
      group->OnShow();
      o.refLabel.set(label);
      o.refGroup.set(group);
      prevLabel = label;
    }
    for (size_t i = 0; i < this->sliderOptions.size(); i++) {
      SliderOption& o = *this->sliderOptions[i];
      zString name;
      name.Format("SliderLabel%d", int(i));
      zGuiTextLabel* label = this->NewRowLabel(name.Get(), o.label.Get(), prevLabel, p, d);
      name.Format("Slider%d", int(i));
      zGuiHoriSliderGroup* slider = b.New<zGuiHoriSliderGroup>("zguihorislidergroup", name.Get());
      slider->SetLeftText("");
      slider->SetRightText("%d");
      slider->SetLeftWidth(0.0f);
      // The left width of 0 and right width of 0.1 are the same widths AlignSliders passes when it
      // lines up the columns.
      slider->SetRightWidth(0.1f);
      slider->SetMinValue(float(o.minValue));
      slider->SetMaxValue(float(o.maxValue));
      // A placeholder value; LoadValues sets the real one below.
      slider->SetValue(0.0f);
      // The knob is a tenth of the range, so 0..100 gives 10. A range with min equal to max gives
      // 0.
      slider->SetKnobSize(float(o.maxValue - o.minValue) / 10.0f);
      slider->SetLabelFont(skin->GetLabelFont());
      this->AttachWidget(slider, VCenter, label, 0.0f);
      this->AttachPos(slider, Left, p);
      this->AttachForm(slider, Right, 0.0f);
      label->OnShow();
      slider->OnShow();
      o.refLabel.set(label);
      o.refSlider.set(slider);
      prevLabel = label;
    }
    zGuiTextButton* ok = b.NewTextButton("OkButton", this->okText.Get(), skin->GetButtonFont(),
                                         skin->GetButtonTextColor());
    this->AttachForm(ok, Left, 0.005f);
    this->AttachForm(ok, Bottom, 0.005f);
    ok->OnShow();
    this->refOkButton.set(ok);
    zGuiTextButton* cancel = b.NewTextButton("CancelButton", this->cancelText.Get(), skin->GetButtonFont(),
                                             skin->GetButtonTextColor());
    this->AttachForm(cancel, Right, 0.005f);
    this->AttachForm(cancel, Bottom, 0.005f);
    cancel->OnShow();
    this->refCancelButton.set(cancel);
  }
  gui->RegisterEventListener(this);
  this->LoadValues();
  // Cleared after loading, so the Get*Option calls assert until Ok saves again.
  this->optionValuesValid = false;
  // Still reads as hidden here: the attachments are solved now.
  this->UpdateLayout(this->rect);
  this->AlignSliders();
}

void zGuiSettingsForm::SetRect(const rectangle& r) {
  zGuiFormLayout::SetRect(r);
  // The sliders are re-aligned only while shown; only then do they exist.
  if (this->shown) this->AlignSliders();
}

void zGuiSettingsForm::AlignSliders() {
  std::vector<zGuiWidget*> rows;
  for (const auto& o : this->sliderOptions) rows.push_back(o->refSlider.getunsafe());
  zGuiAlignSliderColumns(rows, 0.0f, 0.1f);
}

// Each widget gets the stored value, or the option's default when the key is absent. If the store
// cannot be opened, the widgets keep what OnShow gave them, which for sliders is 0.
void zGuiSettingsForm::LoadValues() {
  zPrefServer* pref = this->OpenPrefs();
  if (!pref) return;
  for (auto& po : this->choiceOptions) {
    ChoiceOption& o = *po;
    int v = o.def;
    if (pref->KeyExists(o.name)) v = pref->ReadInt(o.name);
    // A stored index outside the choices (edited elsewhere) starts at the default.
    if (v < 0 || v >= int(o.choices.size())) {
      z_printf("zGuiSettingsForm: stored choice %d of '%s' is outside its choices, default used\n", v, o.name.Get());
      v = o.def;
    }
    if (zGuiCheckButtonGroup2* g = o.refGroup.getunsafe()) g->SetOnButtonIndex(v);
  }
  for (auto& po : this->sliderOptions) {
    SliderOption& o = *po;
    // Slider values are taken as stored, without a range check.
    const int v = pref->KeyExists(o.name) ? pref->ReadInt(o.name) : o.def;
    if (zGuiHoriSliderGroup* s = o.refSlider.getunsafe()) s->SetValue(float(v));
  }
  pref->Close();
}

void zGuiSettingsForm::SaveValues() {
  // The values chosen now are kept, so that they can be answered whatever the store does.
  for (auto& po : this->choiceOptions) {
    ChoiceOption& o = *po;
    if (zGuiCheckButtonGroup2* g = o.refGroup.getunsafe()) o.chosen = g->GetOnButtonIndex();
  }
  for (auto& po : this->sliderOptions) {
    SliderOption& o = *po;
    // The slider's float value is truncated: 7.9 becomes 7.
    if (zGuiHoriSliderGroup* s = o.refSlider.getunsafe()) o.chosen = int(s->GetValue());
  }
  zPrefServer* pref = this->OpenPrefs();
  if (pref) {
    this->optionValuesValid = true;
    for (auto& po : this->choiceOptions) {
      const ChoiceOption& o = *po;
      if (!pref->WriteInt(o.name, o.chosen)) z_printf("zGuiSettingsForm: could not write '%s'\n", o.name.Get());
    }
    for (auto& po : this->sliderOptions) {
      const SliderOption& o = *po;
      if (!pref->WriteInt(o.name, o.chosen)) z_printf("zGuiSettingsForm: could not write '%s'\n", o.name.Get());
    }
    pref->Close();
  }
  // Set whether or not the store opened, so the getters can fall back to the chosen values.
  this->optionValuesValid = true;
}

// Removes the listener, the attachments and every child. OnShow creates all of them again, so each
// showing starts with fresh widgets.
void zGuiSettingsForm::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  this->ClearAttachRules();
  for (auto& po : this->choiceOptions) {
    ChoiceOption& o = *po;
    zGuiReleaseChild(o.refLabel);
    zGuiReleaseChild(o.refGroup);
  }
  for (auto& po : this->sliderOptions) {
    SliderOption& o = *po;
    zGuiReleaseChild(o.refLabel);
    zGuiReleaseChild(o.refSlider);
  }
  zGuiReleaseChild(this->refOkButton);
  zGuiReleaseChild(this->refCancelButton);
  zGuiWidget::OnHide();
}

void zGuiSettingsForm::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  zRef<zGuiWidget> self(this);
  if (w && event.GetType() == zGuiEvent::Action) {
    if (w == this->refOkButton.getunsafe()) {
      // Saving comes before DialogOk so that listeners to that event can already call the
      // Get*Option methods.
      this->SaveValues();
      this->PutEvent(zGuiEvent::DialogOk);
    } else if (w == this->refCancelButton.getunsafe()) {
      this->PutEvent(zGuiEvent::DialogCancel);
    }
    // PutEvent may have destroyed the form, and the base handler must not run on a dead object.
    if (!self.isvalid()) return;
  }
  zGuiFormLayout::OnEvent(event);
}

// Linear search by name; the first match wins, and -1 means not found.
int zGuiSettingsForm::FindChoice(const char* name) const {
  for (size_t i = 0; i < this->choiceOptions.size(); i++) {
    if (this->choiceOptions[i]->name == name) return int(i);
  }
  return -1;
}

int zGuiSettingsForm::FindSlider(const char* name) const {
  for (size_t i = 0; i < this->sliderOptions.size(); i++) {
    if (this->sliderOptions[i]->name == name) return int(i);
  }
  return -1;
}

const char* zGuiSettingsForm::GetChoiceOption(const char* name) {
  z_assert2(this->optionValuesValid, "zGuiSettingsForm values only valid after zGuiEvent::DialogOk event!");
  // A null name is looked up as "" and so fails the assertion below.
  const int index = this->FindChoice(name ? name : "");
  z_assert2(index != -1, "zGuiSettingsForm::GetChoiceOption(): invalid option name!");
  const ChoiceOption& o = *this->choiceOptions[size_t(index)];
  int v = o.chosen;
  // The store's value when it has one; the value chosen at "Ok" when it cannot be read.
  if (zPrefServer* pref = this->OpenPrefs()) {
    if (pref->KeyExists(o.name)) v = pref->ReadInt(o.name);
    pref->Close();
  }
  // Out-of-range values fall back to the default: with 3 choices, a stored 5 gives the default
  // choice.
  if (v < 0 || v >= int(o.choices.size())) v = o.def;
  return o.choices[size_t(v)].c_str();
}

// Stored value first, then the value chosen at Ok. No range check is applied.
int zGuiSettingsForm::GetSliderOption(const char* name) {
  z_assert2(this->optionValuesValid, "zGuiSettingsForm values only valid after zGuiEvent::DialogOk event!");
  const int index = this->FindSlider(name ? name : "");
  z_assert2(index != -1, "zGuiSettingsForm::GetSliderOption(): invalid option name!");
  const SliderOption& o = *this->sliderOptions[size_t(index)];
  int v = o.chosen;
  if (zPrefServer* pref = this->OpenPrefs()) {
    if (pref->KeyExists(o.name)) v = pref->ReadInt(o.name);
    pref->Close();
  }
  return v;
}
