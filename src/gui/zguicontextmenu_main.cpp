// zGuiContextMenu: entries as text buttons at the mouse.
#include "gui/zguicontextmenu.h"

#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguitoolwindow.h"

// Shows a modal popup with no border controls that lists the added entries as text buttons at the
// mouse. AddEntry collects the strings before showing. OnShow builds one button per entry, stacked
// top to bottom, sizes them all to the widest text and places the window just off the mouse,
// clamped to the screen. A right-button release on an entry stores its index in selectedIndex and
// posts MenuEntrySelected. Any right-button release then closes the menu, and OnHide releases the
// buttons.
Z_IMPLEMENT_CLASS(zGuiContextMenu, zguicontextmenu, "zguiclientwindow")

zGuiContextMenu::zGuiContextMenu() : selectedIndex(-1) {}

zGuiContextMenu::~zGuiContextMenu() {}

void zGuiContextMenu::AddEntry(const char* entry) {
  z_assert(entry);
  this->entries.emplace_back(entry);
}

// Returns null for an index out of range, and also for a button whose ref no longer holds it.
zGuiTextButton* zGuiContextMenu::GetEntryButton(int i) const {
  if (i < 0 || i >= int(this->entryButtons.size())) return nullptr;
  return this->entryButtons[size_t(i)]->getunsafe();
}

void zGuiContextMenu::OnShow() {
  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  z_assert(skin);
  // The index is reset so a menu shown again reports no selection until an entry is chosen.
  this->selectedIndex = -1;
  this->SetTitleBar(false);
  this->SetCloseButton(false);
  this->SetResizable(false);
  this->SetMovable(false);
  this->SetModal(true);
  // With no default brush, the window has no background brush of its own.
  this->SetDefaultBrush(nullptr);
  zGuiClientWindow::OnShow();

  vector2 itemSize = gui->ComputeScreenSpaceBrushSize("menu_n");
  float widest = 0.0f;
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    zGuiTextButton* prev = nullptr;
    for (size_t i = 0; i < this->entries.size(); i++) {
      zString name;
      name.Format("Entry%d", int(i));
      zGuiTextButton* btn = b.New<zGuiTextButton>("zguitextbutton", name.Get());
      btn->SetText(this->entries[i].Get());
      btn->SetColor(skin->GetMenuTextColor());
      btn->SetFont("GuiSmall");
      btn->SetAlignment(zGuiTextLabel::Left);
      btn->SetDefaultBrush("menu_n");
      btn->SetPressedBrush("menu_h");
      btn->SetHighlightBrush("menu_h");
      layout->AttachForm(btn, zGuiFormLayout::Left, 0.0f);
      layout->AttachForm(btn, zGuiFormLayout::Right, 0.0f);
      // Each button hangs from the one before it, and the first is attached to the top of the
      // form.
      if (prev) {
        layout->AttachWidget(btn, zGuiFormLayout::Top, prev, 0.0f);
      } else {
        layout->AttachForm(btn, zGuiFormLayout::Top, 0.0f);
      }
      btn->OnShow();
      // Each zRef sits in its own heap allocation, so its address stays fixed when the vector
      // grows.
      this->entryButtons.push_back(std::make_unique<zRef<zGuiTextButton>>(btn));
      const float w = btn->GetTextExtent().x;
      if (w > widest) widest = w;
      prev = btn;
    }
  }
  // Both borders, and the pixel a rectangle placed on whole pixels may lose, so the widest entry shows whole.
  const vector2& display = gui->GetDisplaySize();
  // On an 800-pixel-wide display the widest text 0.2 gives 0.2 + 2 borders + 0.00125.
  itemSize.x = widest + 2.0f * zGuiTextLabel::DefaultBorder + (display.x > 0.0f ? 1.0f / display.x : 0.0f);
  for (auto& ref : this->entryButtons) {
    if (zGuiTextButton* btn = ref->getunsafe()) {
      btn->SetMinSize(itemSize);
      btn->SetMaxSize(itemSize);
    }
  }
  // The menu opens one pixel right of and below the mouse. Its height is the entry count times the
  // item height, so 3 entries of 0.03 give 0.09.
  const vector2 p = gui->GetMousePos() + vector2(1.0f / display.x, 1.0f / display.y);
  rectangle r(p, p + vector2(itemSize.x, float(this->entries.size()) * itemSize.y));
  zGuiServer::ClampRectToScreen(r);
  this->SetRect(r);
  this->UpdateLayout(this->rect);
}

void zGuiContextMenu::OnHide() {
  // The list is cleared after the releases, because OnShow appends to it and would otherwise keep
  // stale refs.
  for (auto& ref : this->entryButtons) zGuiReleaseChild(*ref);
  this->entryButtons.clear();
  zGuiClientWindow::OnHide();
}

void zGuiContextMenu::OnEvent(const zGuiEvent& event) {
  zRef<zGuiWidget> self(this);
  if (event.GetType() == zGuiEvent::RButtonUp) {
    zGuiWidget* w = event.GetWidget();
    const vector2& mouse = zGuiServer::Instance()->GetMousePos();
    for (size_t i = 0; i < this->entryButtons.size(); i++) {
      zGuiTextButton* btn = this->entryButtons[i]->getunsafe();
      // The entry must both be the event's sender and still lie under the mouse.
      if (btn && w == btn && btn->Inside(mouse)) {
        this->selectedIndex = int(i);
        this->PutEvent(zGuiEvent::MenuEntrySelected);
        break;
      }
    }
    // A MenuEntrySelected listener may have destroyed the menu.
    if (!self.isvalid()) return;
    // The menu closes on any right-button release, whether or not an entry was chosen.
    this->Close();
  }
  zGuiClientWindow::OnEvent(event);
}
