// zGuiConsoleWindow: the "Shell" window around a command entry.
#include "gui/zguicmdentry.h"
#include "gui/zguiformlayout.h"
#include "gui/zguitoolwindow.h"
#include "gui/zguitoolwindows.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiConsoleWindow, zguiconsolewindow, "zguiclientwindow")

zGuiConsoleWindow::zGuiConsoleWindow() {}

zGuiConsoleWindow::~zGuiConsoleWindow() {}

void zGuiConsoleWindow::OnShow() {
  zGuiClientWindow::OnShow();
  this->SetTitle("Shell");
  zGuiCmdEntry* entry = nullptr;
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    entry = b.New<zGuiCmdEntry>("zguicmdentry", "CmdEntry");
    layout->AttachForm(entry, zGuiFormLayout::Left, 0.0f);
    layout->AttachForm(entry, zGuiFormLayout::Right, 0.0f);
    layout->AttachForm(entry, zGuiFormLayout::Top, 0.0f);
    layout->AttachForm(entry, zGuiFormLayout::Bottom, 0.005f);
    this->refCmdEntry.set(entry);
  }
  // Shown once the current object is restored: the entry takes the object that was current when the window
  // opened as its own (its commands run there and its prompt names it), not the window's layout.
  entry->OnShow();
  this->UpdateLayout(this->rect);
}

void zGuiConsoleWindow::OnHide() {
  zGuiReleaseChild(this->refCmdEntry);
  zGuiClientWindow::OnHide();
}
