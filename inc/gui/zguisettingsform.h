/*
  zGuiSettingsForm (script class "zguisettingsform", superclass
  "zguiformlayout"): edits integer preferences. Each choice option is a row
  of exclusive check buttons, each slider option an integer slider; "Ok"
  writes them through the preferences server at "/sys/servers/pref" (under
  the option names as keys) and posts DialogOk, "Cancel" posts
  DialogCancel. Values are read when the form is shown.

      form->SetCompanyName("Tallowmere Works");
      form->SetApplicationName("Jovar");
      form->AddChoiceOption("Quality", "Quality:", {"low", "medium", "high"}, 1);
      form->AddSliderOption("Volume", "Volume:", 0, 10, 7);
      form->Show();
      ... on DialogOk from the form:
      const char* q = form->GetChoiceOption("Quality");

  The values chosen at "Ok" are kept: when the preferences cannot be opened
  or written, or a key is missing later, those are the answers. A stored
  choice outside the choices reads as the option's default.
*/
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/zguibutton.h"
#include "gui/zguicheckbutton.h"
#include "gui/zguiformlayout.h"
#include "gui/zguislider2.h"
#include "gui/zguitextlabel.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "misc/zprefserver.h"
#include "util/zstring.h"

class zGuiSettingsForm : public zGuiFormLayout {
 public:
  // No options, "Ok", "Cancel", no names, values not valid.
  zGuiSettingsForm();
  ~zGuiSettingsForm() override;
  // Builds labels, check button groups, sliders and buttons, then loads the stored values.
  void OnShow() override;
  // Unregisters, clears the rules and releases the children.
  void OnHide() override;
  // "Ok" writes and posts DialogOk; "Cancel" posts DialogCancel.
  void OnEvent(const zGuiEvent& event) override;
  // Lays out the children, then widens the sliders' value columns to their values (when shown).
  void SetRect(const rectangle& r) override;

  // Appends a choice option (before showing; asserts a name and at least one choice).
  void AddChoiceOption(const char* name, const char* label, const std::vector<std::string>& choices, int def);
  // Appends a slider option (before showing; asserts a name and min <= max).
  void AddSliderOption(const char* name, const char* label, int minValue, int maxValue, int def);
  // The text of the chosen entry (fatal assertion "this->optionValuesValid" before DialogOk).
  const char* GetChoiceOption(const char* name);
  // The stored integer of a slider option (same assertion).
  int GetSliderOption(const char* name);
  // The preference location.
  void SetCompanyName(const char* n) { this->companyName = n ? n : ""; }
  void SetApplicationName(const char* n) { this->applicationName = n ? n : ""; }
  // Button captions.
  void SetOkText(const char* t) { this->okText = t ? t : ""; }
  void SetCancelText(const char* t) { this->cancelText = t ? t : ""; }
  // The widgets while shown, else null.
  zGuiCheckButtonGroup2* GetChoiceGroup(int i) const;
  zGuiHoriSliderGroup* GetSlider(int i) const;
  zGuiTextLabel* GetChoiceLabel(int i) const;
  zGuiTextLabel* GetSliderLabel(int i) const;
  zGuiTextButton* GetOkButton() const { return this->refOkButton.getunsafe(); }
  zGuiTextButton* GetCancelButton() const { return this->refCancelButton.getunsafe(); }

 private:
  struct ChoiceOption {
    zString name;
    zString label;
    std::vector<std::string> choices;
    int def;
    int chosen;  // the index chosen at the last "Ok"
    zRef<zGuiTextLabel> refLabel;
    zRef<zGuiCheckButtonGroup2> refGroup;
  };
  struct SliderOption {
    zString name;
    zString label;
    int minValue;
    int maxValue;
    int def;
    int chosen;  // the value chosen at the last "Ok"
    zRef<zGuiTextLabel> refLabel;
    zRef<zGuiHoriSliderGroup> refSlider;
  };
  // Sets the names and opens the server; null (logged) when there is none or it does not open.
  zPrefServer* OpenPrefs();
  // A label of the skin's label font and colour, right-aligned, its text height as maximum height.
  zGuiTextLabel* NewLabel(const char* name, const char* text);
  // A row's label left of `split`, below `prevLabel` by `gap` (the first row at the form's top).
  zGuiTextLabel* NewRowLabel(const char* name, const char* text, zGuiTextLabel* prevLabel, float split, float gap);
  // Reads the stored values into the widgets.
  void LoadValues();
  // Widens the sliders' value columns (one column for all) so that every value shows whole.
  void AlignSliders();
  // Keeps the widgets' values and writes them.
  void SaveValues();
  // The index of the option named `name`, -1 when none.
  int FindChoice(const char* name) const;
  int FindSlider(const char* name) const;

  std::vector<std::unique_ptr<ChoiceOption>> choiceOptions;
  std::vector<std::unique_ptr<SliderOption>> sliderOptions;
  zRef<zGuiTextButton> refOkButton;
  zRef<zGuiTextButton> refCancelButton;
  zString companyName;
  zString applicationName;
  zString okText;
  zString cancelText;
  bool optionValuesValid;
  zAutoRef<zPrefServer> refPrefServer;
};

// Class-init of "zguisettingsform".
bool zguisettingsform_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguisettingsform".
void* zguisettingsform_new();
