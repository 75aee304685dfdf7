// zGuiTextWindow: a text file in a text view with a close button.
#include <cstdio>
#include <cstring>

#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguitextview.h"
#include "gui/zguitoolwindow.h"
#include "gui/zguitoolwindows.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"

// Binds zGuiTextWindow to the script class name zguitextwindow, with zguiclientwindow as its
// parent class.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiTextWindow, zguitextwindow, "zguiclientwindow")

zGuiTextWindow::zGuiTextWindow() {}

zGuiTextWindow::~zGuiTextWindow() {}

void zGuiTextWindow::OnShow() {
  zGuiSkin* skin = zGuiServer::Instance()->GetSkin();
  z_assert(skin);
  // The rect is set before the base OnShow runs, so the window covers the middle of the screen:
  // 0.15 to 0.85 on both axes, a width and height of 0.7.
  this->SetRect(rectangle(vector2(0.15f, 0.15f), vector2(0.85f, 0.85f)));
  zGuiClientWindow::OnShow();
  {
    // The builder pushes the form layout as the kernel's current object until its destructor pops
    // it, so the braces end that before LoadText and the layout update run.
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    zGuiTextButton* close = b.NewTextButton("CloseButton", "Close", "GuiSmall", skin->GetButtonTextColor());
    layout->AttachForm(close, zGuiFormLayout::Right, 0.005f);
    layout->AttachForm(close, zGuiFormLayout::Bottom, 0.005f);
    close->OnShow();
    this->refCloseButton.set(close);

    zGuiTextView* view = b.New<zGuiTextView>("zguitextview", "TextView");
    view->SetDefaultBrush("list_background");
    view->SetFont("GuiDefault");
    layout->AttachForm(view, zGuiFormLayout::Top, 0.005f);
    layout->AttachForm(view, zGuiFormLayout::Left, 0.005f);
    layout->AttachForm(view, zGuiFormLayout::Right, 0.005f);
    // The view's bottom edge is tied to the close button rather than to the form, so the text
    // stops 0.005 above the button instead of running under it.
    layout->AttachWidget(view, zGuiFormLayout::Bottom, close, 0.005f);
    view->OnShow();
    this->refTextView.set(view);
  }
  // LoadText reads refTextView, so it must come after the view is built; the layout update comes
  // last so it places both new children.
  this->LoadText();
  this->UpdateLayout(this->rect);
}

// Rebuilds the view's lines between BeginAppend and EndAppend, so the view never holds a
// half-written list; an empty file name or a file that cannot be opened yields a one-line message
// in place of the text.
void zGuiTextWindow::LoadText() {
  zGuiTextView* view = this->refTextView.get();
  view->BeginAppend();
  if (this->fileName.IsEmpty()) {
    view->AppendLine("No filename!");
  } else {
    zFile* file = zFileServer2::Instance()->NewFileObject();
    if (file->Open(this->fileName.Get(), "r")) {
      char line[1024];
      while (file->GetS(line, sizeof(line))) {
        // The view shows one line per entry: the line end that GetS keeps is not part of it.
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
        view->AppendLine(line);
      }
      file->Close();
    } else {
      char msg[1024];
      std::snprintf(msg, sizeof(msg), "Could not open text file '%s'!", this->fileName.Get());
      view->AppendLine(msg);
    }
    // The file object is released on both paths, but Close is only called when Open succeeded.
    file->Release();
  }
  view->EndAppend();
}

// Both children are released on hide and rebuilt by OnShow, so every show reloads the file.
void zGuiTextWindow::OnHide() {
  zGuiReleaseChild(this->refTextView);
  zGuiReleaseChild(this->refCloseButton);
  zGuiClientWindow::OnHide();
}

void zGuiTextWindow::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  // Only a button-up on the close button closes the window; the base handler still sees every
  // event, this one included.
  if (w && event.GetType() == zGuiEvent::ButtonUp && w == this->refCloseButton.getunsafe()) this->Close();
  zGuiClientWindow::OnEvent(event);
}
