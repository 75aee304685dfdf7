// zGuiCheckButton, zGuiCheckButtonGroup and zGuiCheckButtonGroup2.
#include "gui/zguicheckbutton.h"

#include <cmath>

#include "gui/zguibutton.h"
#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "kernel/zkernelserver.h"

// zGuiCheckButton flips its state on each press and draws the pressed brush while on.
// zGuiCheckButtonGroup draws its check-button children and handles their presses: hovered buttons
// turn on and the rest turn off. zGuiCheckButtonGroup2 builds one button per added option in
// OnShow and lays them out in a row. It freezes their hover and sets it itself, and keeps exactly
// the button at selectedIndex on. When one of its buttons fires an Action event, it becomes the
// selected one and the group emits its own Action.
Z_IMPLEMENT_CLASS(zGuiCheckButton, zguicheckbutton, "zguitextlabel")
Z_IMPLEMENT_CLASS(zGuiCheckButtonGroup, zguicheckbuttongroup, "zguiwidget")
Z_IMPLEMENT_CLASS_NOCMDS(zGuiCheckButtonGroup2, zguicheckbuttongroup2, "zguiformlayout")

// ---- check button ----

zGuiCheckButton::zGuiCheckButton() : mouseOver(false), state(false), mouseOverFrozen(false) {}

zGuiCheckButton::~zGuiCheckButton() {}

bool zGuiCheckButton::OnMouseMoved(const vector2& mousePos) {
  // While frozen, mouse moves leave the hover flag to whoever set it. zGuiCheckButtonGroup2 sets
  // it.
  if (!this->mouseOverFrozen) this->mouseOver = !zGuiModalWindowBlocks(this) && this->Inside(mousePos);
  return zGuiWidget::OnMouseMoved(mousePos);
}

bool zGuiCheckButton::OnButtonDown(const vector2& mousePos) {
  // Only a press while hovered toggles the button.
  if (!this->mouseOver) return false;
  this->state = !this->state;
  // The action's command may release the button (its window, say).
  zRef<zGuiWidget> self(this);
  this->OnAction();
  zGuiServer::Instance()->PlaySound("ButtonClick");
  // The base handler runs only if the action's command left the button alive.
  if (self.isvalid()) zGuiWidget::OnButtonDown(mousePos);
  return true;
}

bool zGuiCheckButton::Render() {
  if (!this->shown) return false;
  zGuiBrush* brush = &this->defaultBrush;
  // Blinks high during the second half of each second of GUI time.
  const bool blinkHigh = this->blinking && std::fmod(float(zGuiServer::Instance()->GetTime()), 1.0f) > 0.5f;
  if (!this->IsEnabled()) {
    brush = &this->disabledBrush;
  } else if (this->state) {
    brush = &this->pressedBrush;
  } else if (this->mouseOver || blinkHigh) {
    brush = &this->highlightBrush;
  }
  zGuiServer::Instance()->DrawBrush(this->GetScreenSpaceRect(), *brush);
  this->RenderText(this->state);
  return true;
}

// ---- group ----

namespace {

// The check-button children of a widget, in order.
template <class F>
void ForEachCheckButton(zRoot* parent, F f) {
  int index = 0;
  for (zRoot* r = parent->GetHead(); r; r = r->GetSucc()) {
    // Only check buttons are counted, so other children do not shift the indices.
    if (zGuiCheckButton* b = dynamic_cast<zGuiCheckButton*>(r)) f(b, index++);
  }
}

}  // namespace

zGuiCheckButtonGroup::zGuiCheckButtonGroup() {}

zGuiCheckButtonGroup::~zGuiCheckButtonGroup() {}

bool zGuiCheckButtonGroup::Render() {
  if (!this->shown) return false;
  // The group draws its buttons itself.
  ForEachCheckButton(this, [](zGuiCheckButton* b, int) { b->Render(); });
  return true;
}

bool zGuiCheckButtonGroup::OnMouseMoved(const vector2& mousePos) {
  bool any = false;
  ForEachCheckButton(this, [&](zGuiCheckButton* b, int) { any |= b->OnMouseMoved(mousePos); });
  return any;
}

bool zGuiCheckButtonGroup::Inside(const vector2& mousePos) {
  if (!this->shown) return false;
  bool any = false;
  ForEachCheckButton(this, [&](zGuiCheckButton* b, int) { any |= b->Inside(mousePos); });
  return any;
}

bool zGuiCheckButtonGroup::OnButtonDown(const vector2& mousePos) {
  bool any = false;
  ForEachCheckButton(this, [&](zGuiCheckButton* b, int) { any |= b->GetMouseOver(); });
  // With no button hovered, the press is not consumed.
  if (!any) return false;
  // Commands may release buttons or the group: the buttons are held by references.
  std::vector<std::unique_ptr<zRef<zGuiCheckButton>>> kids;
  ForEachCheckButton(this, [&](zGuiCheckButton* b, int) {
    // Each reference sits in its own heap allocation, so its address stays fixed while the vector
    // grows.
    kids.push_back(std::make_unique<zRef<zGuiCheckButton>>(b));
  });
  zRef<zGuiWidget> self(this);
  for (auto& ref : kids) {
    zGuiCheckButton* b = ref->getunsafe();
    if (!b) continue;
    // Every hovered button is turned on and fires its action. All others are turned off.
    if (b->GetMouseOver()) {
      b->SetState(true);
      b->OnAction();
    } else {
      b->SetState(false);
    }
  }
  // The group's action fires after the buttons' actions, and only if the group survived them.
  if (self.isvalid()) this->OnAction();
  return true;
}

void zGuiCheckButtonGroup::SetOnButtonIndex(int index) {
  bool found = false;
  ForEachCheckButton(this, [&](zGuiCheckButton* b, int i) {
    b->SetState(i == index);
    found |= (i == index);
  });
  // An out-of-range index has already turned every button off before the error is raised.
  if (!found) z_input_error("zGuiCheckButtonGroup: invalid check button index %d!", index);
}

int zGuiCheckButtonGroup::GetOnButtonIndex() {
  int result = -1;
  ForEachCheckButton(this, [&](zGuiCheckButton* b, int i) {
    // The first button that is on wins. With none on, the result is -1.
    if (result < 0 && b->GetState()) result = i;
  });
  return result;
}

// ---- group 2 ----

zGuiCheckButtonGroup2::zGuiCheckButtonGroup2() : selectedIndex(0), spacing(0.005f), fontName("GuiSmall") {}

zGuiCheckButtonGroup2::~zGuiCheckButtonGroup2() {}

void zGuiCheckButtonGroup2::SetFont(const char* name) {
  z_assert(name);
  this->fontName = name;
}

// A null text adds an empty option. Options must be added before OnShow.
void zGuiCheckButtonGroup2::AddOption(const char* text) { this->options.push_back(zString(text ? text : "")); }

void zGuiCheckButtonGroup2::SetOnButtonIndex(int index) {
  this->selectedIndex = index;
  this->UpdateButtons();
}

zGuiCheckButton* zGuiCheckButtonGroup2::GetButtonAt(int index) const {
  // Null for an out-of-range index or a released button.
  if (index < 0 || index >= int(this->buttons.size())) return nullptr;
  return this->buttons[size_t(index)]->getunsafe();
}

void zGuiCheckButtonGroup2::UpdateButtons() {
  if (this->buttons.empty()) return;
  for (auto& ref : this->buttons) {
    if (zGuiCheckButton* b = ref->getunsafe()) {
      // Hover is frozen, so only this group's OnMouseMoved changes it.
      b->SetMouseOverFrozen(true);
      b->SetState(false);
    }
  }
  // A selectedIndex with no button leaves every button off.
  if (zGuiCheckButton* b = this->GetButtonAt(this->selectedIndex)) b->SetState(true);
}

void zGuiCheckButtonGroup2::OnShow() {
  z_assert(this->options.size() > 0);
  this->buttons.clear();
  zGuiWidget::OnShow();
  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  z_assert(skin);
  const vector2 size =
      gui->ComputeScreenSpaceBrushSize(this->defaultBrushes.empty() ? "button_n" : this->defaultBrushes[0].Get());
  const int n = int(this->options.size());
  // Three options of width 0.1 with spacing 0.005 give a group width of 0.31.
  const vector2 groupSize(float(n) * size.x + float(n - 1) * this->spacing, size.y);
  this->SetMinSize(groupSize);
  this->SetMaxSize(groupSize);

  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);
  zGuiCheckButton* prev = nullptr;
  for (int i = 0; i < n; i++) {
    zString name;
    name.Format("Button%d", i);
    // Created as children named Button0, Button1 and so on, because the group is the current
    // working object.
    zGuiCheckButton* b = dynamic_cast<zGuiCheckButton*>(ks->New("zguicheckbutton", name.Get()));
    z_assert(b);
    const size_t k = size_t(i);
    // Per-index brushes fall back to the button_n, button_p and button_h brushes.
    b->SetDefaultBrush(k < this->defaultBrushes.size() ? this->defaultBrushes[k].Get() : "button_n");
    b->SetPressedBrush(k < this->pressedBrushes.size() ? this->pressedBrushes[k].Get() : "button_p");
    b->SetHighlightBrush(k < this->highlightBrushes.size() ? this->highlightBrushes[k].Get() : "button_h");
    if (!this->tooltips.empty() && k < this->tooltips.size()) b->SetTooltip(this->tooltips[k].Get());
    b->SetMinSize(size);
    b->SetMaxSize(size);
    b->SetText(this->options[k].Get());
    b->SetFont(this->fontName.Get());
    b->SetAlignment(zGuiTextLabel::Center);
    b->SetColor(skin->GetButtonTextColor());
    if (prev) {
      // Each button sits to the right of the previous one, separated by spacing.
      this->AttachWidget(b, Left, prev, this->spacing);
    } else {
      this->AttachForm(b, Left, 0.0f);
    }
    this->AttachForm(b, Top, 0.0f);
    b->OnShow();
    auto ref = std::make_unique<zRef<zGuiCheckButton>>();
    ref->set(b);
    this->buttons.push_back(std::move(ref));
    prev = b;
  }
  ks->PopCwd();
  // Applies the selection and freezes hover on the new buttons.
  this->UpdateButtons();
  gui->RegisterEventListener(this);
}

void zGuiCheckButtonGroup2::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  this->ClearAttachRules();
  zGuiWidget::OnHide();
}

bool zGuiCheckButtonGroup2::OnMouseMoved(const vector2& mousePos) {
  for (size_t i = 0; i < this->buttons.size(); i++) {
    zGuiCheckButton* b = this->buttons[i]->getunsafe();
    if (!b) continue;
    // The button under the mouse clears hover on all buttons and then sets its own. Buttons not
    // under the mouse clear their own.
    if (b->Inside(mousePos)) {
      for (auto& ref : this->buttons) {
        if (zGuiCheckButton* o = ref->getunsafe()) o->SetMouseOver(false);
      }
      b->SetMouseOver(true);
    } else {
      b->SetMouseOver(false);
    }
  }
  zGuiWidget::OnMouseMoved(mousePos);
  return true;
}

void zGuiCheckButtonGroup2::OnEvent(const zGuiEvent& event) {
  if (event.GetType() == zGuiEvent::Action && event.GetWidget()) {
    bool matched = false;
    for (size_t i = 0; i < this->buttons.size(); i++) {
      // Only Action events from this group's own buttons change the selection.
      if (this->buttons[i]->isvalid() && this->buttons[i]->getunsafe() == event.GetWidget()) {
        this->selectedIndex = int(i);
        matched = true;
        break;
      }
    }
    if (matched) {
      // The clicked button has toggled itself. UpdateButtons restores exactly one button on, at
      // the new index.
      this->UpdateButtons();
      this->PutEvent(zGuiEvent::Action);
    }
  }
  // Every event is still passed on to the form layout.
  zGuiFormLayout::OnEvent(event);
}
