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

  Windows that show a list of values or paths (debug watcher, system
  information) open wide enough for the lines they show: zGuiWidenToText.

  Windows with rows of slider groups and colour slider groups (display
  adjustments, scene control, colour adjustment) line their columns up with
  zGuiAlignSliderColumns whenever they are laid out: the labels' and the
  values' columns are as wide as their widest text needs (never narrower
  than the window's own shares), so no text is cut on a small display.

      void zGuiMyWindow::UpdateLayout(const rectangle& r) {
        zGuiClientWindow::UpdateLayout(r);               // the rows get their width
        zGuiAlignSliderColumns(this->rows, 0.3f, 0.1f);  // their columns, laid out again
      }
*/
#pragma once

#include <vector>

#include "gui/zguibutton.h"
#include "gui/zguiclientwindow.h"
#include "gui/zguiformlayout.h"
#include "gui/zguitextview.h"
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

// Lines up the columns of `rows` (zGuiHoriSliderGroup and zGuiColorSliderGroup objects of one width, laid out
// already; others and null are skipped) and lays them out again: every row's label column ends at the same
// share, at least `leftShare` and enough for the widest label; every value column starts at the same share
// from the right, at least `rightShare` and enough for the widest value. A colour row's intensity text stands
// in that value column and its swatch keeps the last tenth. Each slider keeps room for its two arrows; the
// columns give way to that first.
void zGuiAlignSliderColumns(const std::vector<zGuiWidget*>& rows, float leftShare, float rightShare);

// Widens `window` (never narrows it) so that the lines `view` (its text view, laid out) shows now fit whole;
// a window that would leave the screen moves left, and none grows wider than the screen.
void zGuiWidenToText(zGuiClientWindow* window, zGuiTextView* view);

// Releases the child `ref` holds, hiding it first when shown (its own children and listeners go too).
template <class T>
void zGuiReleaseChild(zRef<T>& ref) {
  if (T* w = ref.getunsafe()) {
    if (w->IsShown()) w->OnHide();
    if (ref.isvalid()) ref.getunsafe()->Release();
  }
  ref.invalidate();
}
