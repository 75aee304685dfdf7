/*
  zGuiFileDialog (script class "zguifiledialog", superclass
  "zguiclientwindow"): chooses a file in one directory. Load mode lists the
  directory's files with "Ok" and "Cancel"; save mode adds an entry for the
  name and a delete button, and asks (message boxes) before overwriting and
  before deleting. The dialog does no loading or saving itself: OK calls
  the virtual OnOk, which a subclass overrides and which reads GetFileName.

      auto* d = (zGuiFileDialog*)gui->NewWindow("zguifiledialog", false);
      d->SetDirectory("home:levels");
      d->SetExtension("txt");
      d->SetSaveMode(true);
      d->Show();

  Only a plain file name (no "/", "\" or ":", not "." or "..") with its
  extension is taken: anything else is logged and ignored, so nothing
  outside the directory is checked, overwritten or deleted.

  It has no script commands: its owner sets it up, and once it has closed
  GetResult says how ("ok", "cancel", or "" while open) and GetPath names
  the file accepted ("user:Jovar/saves/<name>").
*/
#pragma once

#include "gui/zguiclientwindow.h"
#include "gui/zguimessagebox.h"
#include "gui/zguitextentry.h"
#include "gui/zguitextview.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"

class zGuiFileDialog : public zGuiClientWindow {
 public:
  // Indices of the texts.
  enum TextId : int {
    OkText = 0,
    CancelText,
    DeleteText,
    DeleteMessageText,
    DeleteOkText,
    DeleteCancelText,
    OverwriteMessageText,
    OverwriteOkText,
    OverwriteCancelText,
    NumTextIds,
  };
  // Directory "home:", no extension, load mode, pattern "*", select-first off, the default texts.
  zGuiFileDialog();
  ~zGuiFileDialog() override;
  // Builds buttons, entry (save mode) and list (fatal assertion "skin" without a skin).
  void OnShow() override;
  // Releases the children and the overwrite box, then the client window behaviour.
  void OnHide() override;
  // Buttons, list selections and the confirmations' answers.
  void OnEvent(const zGuiEvent& event) override;
  // Runs for the chosen file; false keeps the dialog open.
  virtual bool OnOk() { return true; }
  // Runs on "Cancel"; false keeps the dialog open.
  virtual bool OnCancel() { return true; }

  void SetDirectory(const char* d) { this->directory = d ? d : ""; }
  const char* GetDirectory() const { return this->directory.Get(); }
  // The extension appended with a dot (no dot here).
  void SetExtension(const char* e) { this->extension = e ? e : ""; }
  const char* GetExtension() const { return this->extension.Get(); }
  // The name put into the entry at showing (save mode; a plain name only).
  void SetFileName(const char* n) { this->initialFileName = n ? n : ""; }
  void SetSaveMode(bool b) { this->saveMode = b; }
  bool GetSaveMode() const { return this->saveMode; }
  void SetPattern(const char* p) { this->pattern = p ? p : "*"; }
  const char* GetPattern() const { return this->pattern.Get(); }
  void SetStripExtension(bool b) { this->stripExtension = b; }
  bool GetStripExtension() const { return this->stripExtension; }
  void SetSelectFirst(bool b) { this->selectFirst = b; }
  bool GetSelectFirst() const { return this->selectFirst; }
  // Text by index (fatal assertion "(id >= 0) && (id < NumTextIds)").
  void SetText(int id, const char* text);
  const char* GetText(int id) const;
  // The last taken name with its extension, null when empty.
  const char* GetFileName() const { return this->fileName.IsEmpty() ? nullptr : this->fileName.Get(); }
  // The directory, "/" and the taken name; empty without a name.
  zString GetPath() const;
  // "ok" once a file was accepted and the dialog closes, "cancel" once Cancel closed it, else "".
  const char* GetResult() const { return this->result.Get(); }
  // True for a name that stays in its directory: not empty, no "/", "\" or ":", not "." or "..".
  static bool IsPlainName(const char* name);
  // The children and boxes while they exist, else null.
  zGuiDirLister* GetDirLister() const { return this->refDirLister.getunsafe(); }
  zGuiTextEntry* GetTextEntry() const { return this->refTextEntry.getunsafe(); }
  zGuiTextButton* GetOkButton() const { return this->refOkButton.getunsafe(); }
  zGuiTextButton* GetCancelButton() const { return this->refCancelButton.getunsafe(); }
  zGuiTextButton* GetDeleteButton() const { return this->refDeleteButton.getunsafe(); }
  zGuiMessageBox* GetOverwriteBox() const { return this->refOverwriteBox.getunsafe(); }
  zGuiMessageBox* GetDeleteBox() const { return this->refDeleteBox.getunsafe(); }

 private:
  // Takes the name from the entry or the list with the extension; empty when there is none or it is not plain.
  void TakeFileName();
  // The directory joined with the file name.
  zString FullPath() const;
  // OK: checks for overwriting in save mode, else OnOk and close.
  void OkPressed();
  // Delete: asks for confirmation.
  void DeletePressed();
  // A hidden, modal, title-less confirmation box with three texts.
  zGuiMessageBox* NewConfirmation(int messageId, const char* brush);
  // OnOk, and Close when it accepts.
  void Accept();

  zRef<zGuiDirLister> refDirLister;
  zRef<zGuiTextEntry> refTextEntry;
  zRef<zGuiTextButton> refOkButton;
  zRef<zGuiTextButton> refCancelButton;
  zRef<zGuiMessageBox> refOverwriteBox;
  zRef<zGuiMessageBox> refDeleteBox;
  zRef<zGuiTextButton> refDeleteButton;
  vector4 listerTextColor;
  vector4 entryTextColor;
  zString directory;
  zString extension;
  zString initialFileName;
  bool saveMode;
  zString texts[NumTextIds];
  zString fileName;
  bool selectFirst;
  bool stripExtension;
  zString pattern;
  zString result;
};

// Class-init of "zguifiledialog".
bool zguifiledialog_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguifiledialog".
void* zguifiledialog_new();
