/*
  The construction every tool window shares (dock, message box, file
  dialog, watcher, text, console and colour adjustment windows, context
  menu). A tool window is a zGuiClientWindow subclass that builds its
  children in OnShow, after the client window's OnShow, inside its content
  layout, and releases them in OnHide:

      void zGuiMyWindow::OnShow() {
        zGuiClientWindow::OnShow();
        this->SetTitle("Mine");
        {
          zGuiToolBuilder b(this->GetFormLayout());   // the layout is the current object
          zGuiTextButton* ok = b.NewTextButton("OkButton", "Ok", "GuiSmall", skin->GetButtonTextColor());
          b.Layout()->AttachForm(ok, zGuiFormLayout::Bottom, 0.005f);
          ok->OnShow();
          this->refOk.set(ok);
        }                                              // the current object is restored
        this->UpdateLayout(this->rect);
      }
      void zGuiMyWindow::OnHide() {
        zGuiReleaseChild(this->refOk);
        zGuiClientWindow::OnHide();
      }

  Children are named by the caller; the builder asserts that the kernel
  made an object of the wanted type. Button sizes are the screen-space size
  of the skin brush "button_n".
*/
#pragma once

#include "gui/zguibutton.h"
#include "gui/zguiformlayout.h"
#include "kernel/zkernelserver.h"
#include "kernel/zref.h"
#include "mathlib/vector2.h"
#include "mathlib/vector4.h"

class zGuiToolBuilder {
 public:
  // Makes `parent` the kernel's current object (asserts it).
  explicit zGuiToolBuilder(zRoot* parent);
  // Restores the kernel's current object.
  ~zGuiToolBuilder();
  zGuiToolBuilder(const zGuiToolBuilder&) = delete;
  zGuiToolBuilder& operator=(const zGuiToolBuilder&) = delete;

  // A new child of class `cls` named `name` (fatal assertion when it is not a T).
  template <class T>
  T* New(const char* cls, const char* name) const {
    T* w = dynamic_cast<T*>(zKernelServer::Instance()->New(cls, name));
    z_assert(w);
    return w;
  }
  // The parent as a form layout (null when it is none).
  zGuiFormLayout* Layout() const { return dynamic_cast<zGuiFormLayout*>(this->parent); }
  // A captioned button: font, centred, "button_n"/"button_p"/"button_h", the button size as minimum and maximum, colour.
  zGuiTextButton* NewTextButton(const char* name, const char* caption, const char* font, const vector4& color) const;
  // The screen-space size of the skin brush "button_n".
  static vector2 ButtonSize();

 private:
  zRoot* parent;
};

// Releases the child `ref` holds, hiding it first when shown (its own children and listeners go too).
template <class T>
void zGuiReleaseChild(zRef<T>& ref) {
  if (T* w = ref.getunsafe()) {
    if (w->IsShown()) w->OnHide();
    if (ref.isvalid()) ref.getunsafe()->Release();
  }
  ref.invalidate();
}
