/*
  Check buttons and exclusive groups.

  zGuiCheckButton (script class "zguicheckbutton", superclass
  "zguitextlabel") toggles its state and fires its action when the mouse
  button goes down over it; its pressed brush shows the on state.

  zGuiCheckButtonGroup (script class "zguicheckbuttongroup", superclass
  "zguiwidget") makes its check-button children exclusive: a click switches
  the hovered child on and the others off, then fires the group's action.

  zGuiCheckButtonGroup2 (script class "zguicheckbuttongroup2", superclass
  "zguiformlayout") builds a row of check buttons "Button0", "Button1", ...
  from a list of option texts in OnShow and keeps exactly the selected one
  on; it posts Action when the selection is clicked.

      group2->AddOption("Low"); group2->AddOption("High");
      group2->SetOnButtonIndex(1);
      group2->Show();
*/
#pragma once

#include <memory>
#include <vector>

#include "gui/zguiformlayout.h"
#include "gui/zguitextlabel.h"
#include "kernel/zref.h"

class zGuiCheckButton : public zGuiTextLabel {
 public:
  // Off, mouse not over.
  zGuiCheckButton();
  // Nothing beyond the members.
  ~zGuiCheckButton() override;
  // Draws disabled, on (pressed), highlight or default brush, then the caption; false when hidden.
  bool Render() override;
  // Tracks hover (unless frozen; modal windows block), then forwards.
  bool OnMouseMoved(const vector2& mousePos) override;
  // When hovered: toggles, fires the action, plays "ButtonClick"; true then.
  bool OnButtonDown(const vector2& mousePos) override;

  // Sets the state (no action, no event, no sound).
  void SetState(bool b) { this->state = b; }
  // The state.
  bool GetState() const { return this->state; }
  // Sets hover.
  void SetMouseOver(bool b) { this->mouseOver = b; }
  // The hover flag.
  bool GetMouseOver() const { return this->mouseOver; }
  // Freezes hover against mouse moves.
  void SetMouseOverFrozen(bool b) { this->mouseOverFrozen = b; }

 private:
  bool mouseOver;
  bool state;
  bool mouseOverFrozen;
};

class zGuiCheckButtonGroup : public zGuiWidget {
 public:
  zGuiCheckButtonGroup();
  ~zGuiCheckButtonGroup() override;
  // Draws every child; false when hidden.
  bool Render() override;
  // Forwards to every child; true when any returned true.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Switches the hovered child on and the others off, then the group's action; false when none is hovered.
  bool OnButtonDown(const vector2& mousePos) override;
  // True when shown and any child is inside.
  bool Inside(const vector2& mousePos) override;
  // Switches the child at `index` on and the others off (fatal error for a bad index).
  void SetOnButtonIndex(int index);
  // The index of the first child that is on, -1 when none.
  int GetOnButtonIndex();
};

class zGuiCheckButtonGroup2 : public zGuiFormLayout {
 public:
  // No options, selection 0, spacing 0.005, font "GuiSmall".
  zGuiCheckButtonGroup2();
  // Drops the button references.
  ~zGuiCheckButtonGroup2() override;

  // Hover goes to the button under the mouse only; then forwards; true.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Builds (or reuses) one check button per option in a row, selects, registers as listener.
  void OnShow() override;
  // Unregisters, clears the rules, then the widget behaviour (the buttons stay).
  void OnHide() override;
  // An Action of one of its buttons selects it and posts the group's Action.
  void OnEvent(const zGuiEvent& event) override;
  // Sets the caption font of the buttons made by the next OnShow (asserts a name).
  virtual void SetFont(const char* fontName);

  // Appends an option.
  void AddOption(const char* text);
  // The number of options.
  int GetNumOptions() const { return int(this->options.size()); }
  // Selects the option and updates the buttons.
  void SetOnButtonIndex(int index);
  // The selected index.
  int GetOnButtonIndex() const { return this->selectedIndex; }
  // Sets the tooltips of the buttons (empty: none; else one per option).
  void SetTooltips(const std::vector<zString>& t) { this->tooltips = t; }
  // Sets the spacing between buttons.
  void SetSpacing(float s) { this->spacing = s; }
  // The button at `index` of the last OnShow, or null.
  zGuiCheckButton* GetButtonAt(int index) const;

 private:
  // Freezes hover, switches all off, then the selected one on.
  void UpdateButtons();

  int selectedIndex;
  std::vector<zString> options;
  std::vector<zString> tooltips;
  std::vector<std::unique_ptr<zRef<zGuiCheckButton>>> buttons;
  float spacing;
  zString fontName;
  std::vector<zString> defaultBrushes;
  std::vector<zString> pressedBrushes;
  std::vector<zString> highlightBrushes;
};

// Class-init of "zguicheckbutton".
bool zguicheckbutton_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguicheckbutton".
void* zguicheckbutton_new();
// Class-init of "zguicheckbuttongroup".
bool zguicheckbuttongroup_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguicheckbuttongroup".
void* zguicheckbuttongroup_new();
// Class-init of "zguicheckbuttongroup2".
bool zguicheckbuttongroup2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguicheckbuttongroup2".
void* zguicheckbuttongroup2_new();
