// zGuiFileDialog: list, name entry, OK, cancel, delete and the confirmations.
#include "gui/zguifiledialog.h"

#include <cstring>

#include "gui/zguibutton.h"
#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguimessagebox.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguitextentry.h"
#include "gui/zguitextview.h"
#include "gui/zguitoolwindow.h"
#include "kernel/zfileserver2.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiFileDialog, zguifiledialog, "zguiclientwindow")

zGuiFileDialog::zGuiFileDialog()
    : listerTextColor(0.0f, 0.0f, 0.0f, 1.0f),
      entryTextColor(0.0f, 0.0f, 0.0f, 1.0f),
      directory("home:"),
      saveMode(false),
      selectFirst(false),
      stripExtension(false),
      pattern("*") {
  // Only these texts get defaults; the others, such as the delete texts, stay empty until a script
  // sets them.
  this->texts[OkText] = "Ok";
  this->texts[CancelText] = "Cancel";
  this->texts[OverwriteMessageText] = "Overwrite existing file?";
  this->texts[OverwriteOkText] = "Ok";
  this->texts[OverwriteCancelText] = "Cancel";
}

zGuiFileDialog::~zGuiFileDialog() {}

void zGuiFileDialog::SetText(int id, const char* text) {
  z_assert((id >= 0) && (id < NumTextIds));
  // A null text is stored as an empty string, so GetText never returns null for a valid index.
  this->texts[id] = text ? text : "";
}

const char* zGuiFileDialog::GetText(int id) const {
  z_assert((id >= 0) && (id < NumTextIds));
  return this->texts[id].Get();
}

// Accepts only a single name, for example "save1.txt". It rejects null or empty names, anything
// with '/', '\\' or ':', and "." or "..", so the joined path cannot leave the directory.
bool zGuiFileDialog::IsPlainName(const char* name) {
  if (!name || !name[0]) return false;
  if (std::strpbrk(name, "/\\:")) return false;
  return 0 != std::strcmp(name, ".") && 0 != std::strcmp(name, "..");
}

void zGuiFileDialog::OnShow() {
  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  z_assert(skin);
  zGuiClientWindow::OnShow();
  // A title set before showing is kept; otherwise the title follows the mode.
  if (this->title.IsEmpty()) this->SetTitle(this->saveMode ? "Save File" : "Load File");

  // The entry's height is fixed to the text-entry brush height, while its width may span the form.
  const float h = gui->ComputeScreenSpaceBrushSize("textentry_n").y;
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    const vector4& textColor = skin->GetButtonTextColor();
    zGuiTextButton* cancel = b.NewTextButton("CancelButton", this->texts[CancelText].Get(), "GuiSmall", textColor);
    layout->AttachForm(cancel, zGuiFormLayout::Right, 0.005f);
    layout->AttachForm(cancel, zGuiFormLayout::Bottom, 0.005f);
    cancel->OnShow();
    this->refCancelButton.set(cancel);

    zGuiTextButton* ok = b.NewTextButton("OkButton", this->texts[OkText].Get(), "GuiSmall", textColor);
    layout->AttachForm(ok, zGuiFormLayout::Left, 0.005f);
    layout->AttachForm(ok, zGuiFormLayout::Bottom, 0.005f);
    ok->OnShow();
    this->refOkButton.set(ok);

    zGuiTextEntry* entry = nullptr;
    // The delete button and the name entry exist only in save mode. Load mode takes the name from
    // the lister's selection.
    if (this->saveMode) {
      zGuiTextButton* del = b.NewTextButton("deletebutton", this->texts[DeleteText].Get(), "GuiSmall", textColor);
      layout->AttachPos(del, zGuiFormLayout::HCenter, 0.5f);
      layout->AttachForm(del, zGuiFormLayout::Bottom, 0.005f);
      del->OnShow();
      this->refDeleteButton.set(del);

      entry = b.New<zGuiTextEntry>("zguitextentry", "TextEntry");
      entry->SetFont("GuiSmall");
      entry->SetAlignment(zGuiTextLabel::Left);
      entry->SetDefaultBrush("textentry_n");
      entry->SetPressedBrush("textentry_p");
      entry->SetHighlightBrush("textentry_h");
      entry->SetCursorBrush("textcursor");
      entry->SetColor(this->entryTextColor);
      entry->SetMinSize(vector2(0.0f, h));
      entry->SetMaxSize(vector2(1.0f, h));
      entry->SetFileMode(true);
      if (!this->initialFileName.IsEmpty()) {
        // Only a plain name goes in: the entry's text is joined to the directory later.
        if (IsPlainName(this->initialFileName.Get())) {
          entry->SetText(this->initialFileName.Get());
        } else {
          z_printf("zGuiFileDialog: initial file name '%s' is not a plain name, ignored\n",
                   this->initialFileName.Get());
        }
      }
      layout->AttachForm(entry, zGuiFormLayout::Left, 0.005f);
      layout->AttachForm(entry, zGuiFormLayout::Right, 0.005f);
      layout->AttachWidget(entry, zGuiFormLayout::Bottom, ok, 0.005f);
      entry->OnShow();
      this->refTextEntry.set(entry);
    }

    // The lister shows only files, because subdirectories are skipped. It sits above the entry in
    // save mode and above the OK button otherwise.
    zGuiDirLister* lister = b.New<zGuiDirLister>("zguidirlister", "DirLister");
    lister->SetDefaultBrush("list_background");
    lister->SetHighlightBrush("list_selection");
    lister->SetFont("GuiSmall");
    lister->SetDirectory(this->directory.Get());
    lister->SetIgnoreSubDirs(true);
    lister->SetIgnoreFiles(false);
    lister->SetSelectionEnabled(true);
    lister->SetTextColor(this->listerTextColor);
    lister->SetPattern(this->pattern.Get());
    lister->SetStripExtension(this->stripExtension);
    layout->AttachForm(lister, zGuiFormLayout::Top, 0.005f);
    layout->AttachForm(lister, zGuiFormLayout::Left, 0.005f);
    layout->AttachForm(lister, zGuiFormLayout::Right, 0.005f);
    layout->AttachWidget(lister, zGuiFormLayout::Bottom, entry ? static_cast<zGuiWidget*>(entry) : ok, 0.005f);
    // -1 means no selection, and 0 selects the first listed file.
    lister->SetSelectionIndex(this->selectFirst ? 0 : -1);
    lister->OnShow();
    this->refDirLister.set(lister);
  }
  // In save mode the entry is cleared whenever the lister starts with a selection, which replaces
  // any initial file name.
  if (this->saveMode && this->refDirLister->GetSelection() && this->refTextEntry.isvalid()) {
    this->refTextEntry->SetText("");
  }
  // The children exist only now, so the layout is solved again over the current rectangle to place
  // them.
  this->UpdateLayout(this->rect);
}

void zGuiFileDialog::OnHide() {
  zGuiReleaseChild(this->refDirLister);
  zGuiReleaseChild(this->refTextEntry);
  zGuiReleaseChild(this->refOkButton);
  zGuiReleaseChild(this->refCancelButton);
  zGuiReleaseChild(this->refDeleteButton);
  zGuiReleaseChild(this->refOverwriteBox);
  zGuiClientWindow::OnHide();
}

void zGuiFileDialog::TakeFileName() {
  zString name;
  // The entry wins whenever it exists, which is only in save mode. Otherwise the lister's
  // selection is used, and no selection leaves the name empty.
  if (zGuiTextEntry* entry = this->refTextEntry.getunsafe()) {
    name = entry->GetText();
  } else if (zGuiDirLister* lister = this->refDirLister.getunsafe()) {
    if (const char* sel = lister->GetSelection()) name = sel;
  }
  // For example, "level1" with extension "n2" becomes "level1.n2". The plain-name check runs after
  // this append.
  if (!name.IsEmpty() && !this->extension.IsEmpty()) {
    name.Append(".");
    name.Append(this->extension.Get());
  }
  if (!name.IsEmpty() && !IsPlainName(name.Get())) {
    z_printf("zGuiFileDialog: '%s' is not a plain file name, ignored\n", name.Get());
    name = "";
  }
  this->fileName = name;
}

// For example, directory "home:" and name "a.txt" give "home:/a.txt". This does not check that the
// name is non-empty; GetPath does.
zString zGuiFileDialog::FullPath() const {
  zString path = this->directory;
  path.Append("/");
  path.Append(this->fileName.Get());
  return path;
}

zString zGuiFileDialog::GetPath() const { return this->fileName.IsEmpty() ? zString() : this->FullPath(); }

void zGuiFileDialog::Accept() {
  zRef<zGuiWidget> self(this);
  // OnOk may keep the dialog open by returning false, or it may destroy the dialog. The reference
  // catches the second case before any member is touched.
  const bool close = this->OnOk();
  if (!self.isvalid() || !close) return;
  this->result = "ok";
  this->Close();
}

void zGuiFileDialog::OkPressed() {
  this->TakeFileName();
  if (this->fileName.IsEmpty()) return;
  // In save mode an existing file first needs confirmation. The dialog is accepted later, when the
  // overwrite box sends DialogOk.
  if (this->saveMode && zFileServer2::Instance()->FileExists(this->FullPath())) {
    zGuiMessageBox* box = this->NewConfirmation(OverwriteMessageText, nullptr);
    if (box) {
      this->refOverwriteBox.set(box);
      box->Show();
    }
    return;
  }
  this->Accept();
}

zGuiMessageBox* zGuiFileDialog::NewConfirmation(int messageId, const char* brush) {
  // The box is created without being shown. The caller shows it after storing the reference that
  // OnEvent matches against.
  zGuiMessageBox* box = dynamic_cast<zGuiMessageBox*>(zGuiServer::Instance()->NewWindow("zguimessagebox", false));
  if (!box) return nullptr;
  box->SetText(this->texts[messageId].Get());
  // Expects the texts in groups of three: message, OK label, cancel label. That is why messageId +
  // 1 and + 2 are used.
  box->SetOkText(this->texts[messageId + 1].Get());
  box->SetCancelText(this->texts[messageId + 2].Get());
  box->SetType(zGuiMessageBox::OkCancel);
  box->SetTitleBar(false);
  box->SetModal(true);
  if (brush) box->SetDefaultBrush(brush);
  return box;
}

void zGuiFileDialog::DeletePressed() {
  this->TakeFileName();
  if (this->fileName.IsEmpty()) return;
  // The file is deleted only after the box's DialogOk arrives in OnEvent.
  zGuiMessageBox* box = this->NewConfirmation(DeleteMessageText, "bg300x150");
  if (box) {
    this->refDeleteBox.set(box);
    box->Show();
  }
}

void zGuiFileDialog::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  zRef<zGuiWidget> self(this);
  const int type = event.GetType();
  if (w) {
    if (type == zGuiEvent::DialogOk && w == this->refDeleteBox.getunsafe()) {
      // The name was checked when it was taken: it names a file in the directory.
      if (!this->fileName.IsEmpty() && zFileServer2::Instance()->DeleteFile(this->FullPath())) {
        if (zGuiDirLister* lister = this->refDirLister.getunsafe()) lister->Rebuild();
      }
      if (zGuiTextEntry* entry = this->refTextEntry.getunsafe()) {
        // After a delete, the entry shows the lister's selection, or becomes empty if the rebuilt
        // list has none.
        const char* sel = this->refDirLister.isvalid() ? this->refDirLister->GetSelection() : nullptr;
        entry->SetText(sel ? sel : "");
      }
    } else if (type == zGuiEvent::DialogOk && w == this->refOverwriteBox.getunsafe()) {
      this->Accept();
    } else if (type == zGuiEvent::SelectionChanged && w == this->refDirLister.getunsafe() &&
               this->refTextEntry.isvalid()) {
      if (const char* sel = this->refDirLister->GetSelection()) this->refTextEntry->SetText(sel);
    } else if (type == zGuiEvent::ButtonUp && w == this->refOkButton.getunsafe()) {
      this->OkPressed();
    } else if (type == zGuiEvent::ButtonUp && w == this->refCancelButton.getunsafe()) {
      const bool close = this->OnCancel();
      if (self.isvalid() && close) {
        this->result = "cancel";
        this->Close();
      }
    } else if (type == zGuiEvent::ButtonUp && w == this->refDeleteButton.getunsafe()) {
      this->DeletePressed();
    } else if (type == zGuiEvent::SelectionDblClicked && w == this->refDirLister.getunsafe()) {
      // In save mode a double-click is ignored while an overwrite box is open, so a second
      // confirmation cannot stack on it.
      if (!this->saveMode || !this->refOverwriteBox.isvalid()) this->OkPressed();
    }
  }
  // Any branch may have closed or destroyed the dialog, so the base handler runs only if it still
  // exists.
  if (!self.isvalid()) return;
  zGuiClientWindow::OnEvent(event);
}
