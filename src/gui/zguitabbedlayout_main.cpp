// zGuiTabbedLayout: tab buttons above one child form layout per tab.
#include "gui/zguicheckbutton.h"
#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguitabbedlayout.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zGuiTabbedLayout, zguitabbedlayout, "zguiformlayout")

zGuiTabbedLayout::zGuiTabbedLayout() : activeTab(0) {}

zGuiTabbedLayout::~zGuiTabbedLayout() {}

namespace {

// Releases a child held by `ref`; a shown child is hidden first so that it drops its own children and listeners.
template <class T>
void ReleaseChild(zRef<T>& ref, bool parentShown) {
  // A missing child is skipped, so tabs whose references are already empty cost nothing.
  T* w = ref.getunsafe();
  if (!w) return;
  if (parentShown && w->IsShown()) w->OnHide();
  // The reference is checked again because OnHide may already have released the child, and
  // releasing it a second time must not happen.
  if (ref.isvalid()) ref.getunsafe()->Release();
}

}  // namespace

// Every existing button and child layout is released before new ones are created. The asserts
// check that each one is really gone, so that the names TabButtonN and ChildFormN are free for the
// new children.
void zGuiTabbedLayout::SetNumTabs(int numTabs) {
  z_assert(numTabs > 0);
  const bool shown = this->IsShown();
  for (int i = 0; i < this->tabs.Size(); i++) {
    Tab& tab = this->tabs[i];
    ReleaseChild(tab.refTabButton, shown);
    z_assert(!tab.refTabButton.isvalid());
    ReleaseChild(tab.refChildLayout, shown);
    z_assert(!tab.refChildLayout.isvalid());
  }
  zKernelServer* ks = zKernelServer::Instance();
  // Making this layout the kernel's current object puts the new children under it. PopCwd must
  // follow, or later New calls elsewhere would create objects here.
  ks->PushCwd(this);
  this->tabs.SetSize(numTabs);
  for (int i = 0; i < numTabs; i++) {
    zString name;
    name.Format("TabButton%d", i);
    zGuiCheckButton* button = dynamic_cast<zGuiCheckButton*>(ks->New("zguicheckbutton", name.Get()));
    z_assert2(button, "a child of the tabbed layout exists with another class");
    this->tabs[i].refTabButton.set(button);
    name.Format("ChildForm%d", i);
    zGuiFormLayout* layout = dynamic_cast<zGuiFormLayout*>(ks->New("zguiformlayout", name.Get()));
    z_assert2(layout, "a child of the tabbed layout exists with another class");
    this->tabs[i].refChildLayout.set(layout);
  }
  ks->PopCwd();
}

void zGuiTabbedLayout::SetActiveTab(int index) {
  // The index is not checked here. The script command checks it, and C++ callers must pass 0 to
  // GetNumTabs() - 1.
  this->activeTab = index;
  this->UpdateTabs();
}

zGuiCheckButton* zGuiTabbedLayout::GetTabButtonAt(int index) const {
  return this->tabs[index].refTabButton.getunsafe();
}

zGuiFormLayout* zGuiTabbedLayout::GetChildLayoutAt(int index) const {
  return this->tabs[index].refChildLayout.getunsafe();
}

void zGuiTabbedLayout::UpdateTabs() {
  // Hiding a layout or changing a button's state can run code that releases this layout. The held
  // reference shows whether that happened, and the loop stops at once if it did.
  zRef<zGuiWidget> self(this);
  for (int i = 0; i < this->tabs.Size(); i++) {
    if (zGuiCheckButton* b = this->tabs[i].refTabButton.getunsafe()) b->SetState(false);
    if (zGuiFormLayout* l = this->tabs[i].refChildLayout.getunsafe()) l->Hide();
    if (!self.isvalid()) return;
  }
  // Every tab has been unchecked and hidden, so only the active tab is checked and shown.
  Tab& active = this->tabs[this->activeTab];
  if (zGuiCheckButton* b = active.refTabButton.getunsafe()) b->SetState(true);
  if (zGuiFormLayout* l = active.refChildLayout.getunsafe()) l->Show();
  if (!self.isvalid()) return;
  this->UpdateLayout(this->rect);
}

void zGuiTabbedLayout::OnShow() {
  z_assert(this->GetNumTabs() > 0);
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnShow();
  if (!self.isvalid()) return;
  zGuiServer* gui = zGuiServer::Instance();
  const vector2 buttonSize = gui->ComputeScreenSpaceBrushSize("tabbutton_n");
  // A child must be at least as wide as the whole row of buttons. For example, 4 tabs with buttons
  // 0.05 wide give a minimum width of 0.2.
  const vector2 childMinSize(float(this->GetNumTabs()) * buttonSize.x, buttonSize.y);
  zGuiCheckButton* prev = nullptr;
  for (int i = 0; i < this->GetNumTabs(); i++) {
    zGuiCheckButton* b = this->tabs[i].refTabButton.getunsafe();
    zGuiFormLayout* l = this->tabs[i].refChildLayout.getunsafe();
    if (b) {
      b->SetDefaultBrush("tabbutton_n");
      b->SetHighlightBrush("tabbutton_h");
      b->SetPressedBrush("tabbutton_p");
      b->SetMinSize(buttonSize);
      b->SetMaxSize(buttonSize);
      this->AttachForm(b, Top, 0.0f);
      if (prev) {
        // Buttons are chained left to right, each attached to the previous one. The first is
        // attached to the form's left edge.
        this->AttachWidget(b, Left, prev, 0.0f);
      } else {
        this->AttachForm(b, Left, 0.0f);
      }
    }
    if (l) {
      l->SetMinSize(childMinSize);
      this->AttachForm(l, Left, 0.0f);
      this->AttachForm(l, Right, 0.0f);
      this->AttachForm(l, Bottom, 0.0f);
      // The child fills the form below the button row, and all buttons share the same top.
      if (b) this->AttachWidget(l, Top, b, 0.0f);
    }
    prev = b;
  }
  this->UpdateTabs();
  if (!self.isvalid()) return;
  // OnHide unregisters the listener and clears the attach rules, so every OnShow attaches the
  // children afresh.
  gui->RegisterEventListener(this);
  this->UpdateLayout(this->rect);
}

void zGuiTabbedLayout::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  this->ClearAttachRules();
  zGuiWidget::OnHide();
}

void zGuiTabbedLayout::OnEvent(const zGuiEvent& event) {
  if (event.GetType() == zGuiEvent::Action && event.GetWidget()) {
    for (int i = 0; i < this->GetNumTabs(); i++) {
      // Only an Action event from one of this layout's own tab buttons switches tabs. Every event
      // is also passed on to the base class.
      if (event.GetWidget() == this->tabs[i].refTabButton.getunsafe()) {
        zRef<zGuiWidget> self(this);
        this->SetActiveTab(i);
        // Switching tabs can release this layout, and in that case the event goes no further.
        if (!self.isvalid()) return;
        this->UpdateTabs();
        if (!self.isvalid()) return;
        break;
      }
    }
  }
  zGuiFormLayout::OnEvent(event);
}
