/*
  zGuiMessageBox (script class "zguimessagebox", superclass
  "zguiclientwindow"): a centred dialog with a message, an optional icon
  and no, one ("Ok") or two ("Ok", "Cancel") buttons. A button's release
  closes the box, runs OnOk or OnCancel and posts DialogOk or DialogCancel
  with the box as sender, for the window that opened it.

      auto* box = (zGuiMessageBox*)gui->NewWindow("zguimessagebox", false);
      box->SetText("Overwrite existing file?");
      box->SetType(zGuiMessageBox::OkCancel);
      box->SetModal(true);
      box->Show();                       // the owner keeps a zRef and waits for its events

  It has no script commands: its owner sets it up and learns the answer
  from the event's type, or later from GetAnswer ("ok", "cancel", or ""
  while no button was released).

  Setters take effect at the next OnShow. Its size is that of its default
  brush ("bgmessagebox" unless set), grown to 1.2 times the text extent
  with auto-size on.
*/
#pragma once

#include "gui/zguibutton.h"
#include "gui/zguiclientwindow.h"
#include "gui/zguitextlabel.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zGuiMessageBox : public zGuiClientWindow {
 public:
  // Button sets.
  enum Type : int {
    NoButtons = 0,
    Ok = 1,
    OkCancel = 2,
  };
  // Empty message, "Ok", "Cancel", no icon, type Ok, no auto-size.
  zGuiMessageBox();
  ~zGuiMessageBox() override;
  // Builds label, icon and buttons, then sizes and centres the box (fatal assertion "skin" without a skin).
  void OnShow() override;
  // Releases the children, then the client window behaviour.
  void OnHide() override;
  // OK and cancel releases close the box and post the dialog events.
  void OnEvent(const zGuiEvent& event) override;
  // Hook run after the close began and before DialogOk is posted.
  virtual void OnOk() {}
  // Hook run after the close began and before DialogCancel is posted.
  virtual void OnCancel() {}

  // The message (null: empty).
  void SetText(const char* t) { this->text = t ? t : ""; }
  const char* GetText() const { return this->text.Get(); }
  // The OK caption.
  void SetOkText(const char* t) { this->okText = t ? t : ""; }
  const char* GetOkText() const { return this->okText.Get(); }
  // The cancel caption.
  void SetCancelText(const char* t) { this->cancelText = t ? t : ""; }
  const char* GetCancelText() const { return this->cancelText.Get(); }
  // The button set (asserts 0..2).
  void SetType(int t);
  int GetType() const { return this->type; }
  // The icon's brush (null or empty: no icon).
  void SetIconBrush(const char* b) { this->iconBrush = b ? b : ""; }
  const char* GetIconBrush() const { return this->iconBrush.Get(); }
  // Grows the box to fit the text.
  void SetAutoSize(bool b) { this->autoSize = b; }
  bool GetAutoSize() const { return this->autoSize; }
  // "ok" or "cancel" after a button's release, "" before.
  const char* GetAnswer() const { return this->answer.Get(); }
  // The children while shown, else null.
  zGuiTextLabel* GetTextLabel() const { return this->refTextLabel.getunsafe(); }
  zGuiTextButton* GetOkButton() const { return this->refOkButton.getunsafe(); }
  zGuiTextButton* GetCancelButton() const { return this->refCancelButton.getunsafe(); }
  zGuiButton* GetIconButton() const { return this->refIconButton.getunsafe(); }

 private:
  zRef<zGuiTextLabel> refTextLabel;
  zRef<zGuiTextButton> refOkButton;
  zRef<zGuiTextButton> refCancelButton;
  zRef<zGuiButton> refIconButton;
  zString text;
  zString okText;
  zString cancelText;
  zString iconBrush;
  int type;
  bool autoSize;
  zString answer;
};

// Class-init of "zguimessagebox".
bool zguimessagebox_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguimessagebox".
void* zguimessagebox_new();
