// zGuiMessageBox: message, icon, OK and cancel.
#include "gui/zguimessagebox.h"

#include "gui/zguibutton.h"
#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguitextlabel.h"
#include "gui/zguitoolwindow.h"

// A fixed-size, movable window that shows a message. On show it builds a word-wrapped, centred
// text label, an optional icon shown by a disabled button, and OK and Cancel text buttons chosen
// by type. It then sizes itself to its default brush, grown to fit the text under autoSize, and
// centres itself on the screen. Releasing OK or Cancel stores the answer, closes the box, calls
// OnOk or OnCancel and posts DialogOk or DialogCancel. OnHide releases every child, so the next
// show rebuilds the box from the current settings.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiMessageBox, zguimessagebox, "zguiclientwindow")

zGuiMessageBox::zGuiMessageBox() : okText("Ok"), cancelText("Cancel"), type(Ok), autoSize(false) {}

zGuiMessageBox::~zGuiMessageBox() {}

void zGuiMessageBox::SetType(int t) {
  z_assert((t >= NoButtons) && (t <= OkCancel));
  this->type = t;
}

void zGuiMessageBox::OnShow() {
  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  z_assert(skin);
  this->SetMovable(true);
  this->SetResizable(false);
  this->SetCloseButton(false);
  // A brush the caller already named is kept; only an unnamed one gets "bgmessagebox".
  if (!this->defaultBrush.HasName()) this->SetDefaultBrush("bgmessagebox");
  zGuiClientWindow::OnShow();

  zGuiTextLabel* label = nullptr;
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    label = b.New<zGuiTextLabel>("zguitextlabel", "TextLabel");
    label->SetText(this->text.Get());
    label->SetFont(skin->GetWindowFont());
    label->SetColor(skin->GetTextColor());
    label->SetClipping(false);
    label->SetAlignment(zGuiTextLabel::Center);
    label->SetWordBreak(true);
    label->SetVCenter(true);
    layout->AttachForm(label, zGuiFormLayout::Top, 0.0f);

    zGuiButton* icon = nullptr;
    // Without an icon, the label starts at the form's left edge. With one, it starts right of the
    // icon, whose size is fixed to its brush's screen size.
    if (this->iconBrush.IsEmpty()) {
      layout->AttachForm(label, zGuiFormLayout::Left, 0.0f);
    } else {
      icon = b.New<zGuiButton>("zguibutton", "iconbutton");
      icon->SetDisabledBrush(this->iconBrush.Get());
      const vector2 s = gui->ComputeScreenSpaceBrushSize(this->iconBrush.Get());
      icon->SetMinSize(s);
      icon->SetMaxSize(s);
      icon->Disable();
      layout->AttachForm(icon, zGuiFormLayout::Left, -0.007f);
      layout->AttachForm(icon, zGuiFormLayout::Top, -0.01f);
      layout->AttachWidget(label, zGuiFormLayout::Left, icon, 0.0f);
      icon->OnShow();
      this->refIconButton.set(icon);
    }

    // Placement of OK: right of the icon when there is one, centred when it is the only button,
    // and at the left edge for OkCancel.
    if (this->type == Ok || this->type == OkCancel) {
      zGuiTextButton* ok = b.NewTextButton("OkButton", this->okText.Get(), skin->GetButtonFont(),
                                           skin->GetButtonTextColor());
      if (icon) {
        layout->AttachWidget(ok, zGuiFormLayout::Left, icon, 0.005f);
      } else if (this->type == Ok) {
        layout->AttachPos(ok, zGuiFormLayout::HCenter, 0.5f);
      } else {
        layout->AttachForm(ok, zGuiFormLayout::Left, 0.005f);
      }
      layout->AttachForm(ok, zGuiFormLayout::Bottom, 0.005f);
      layout->AttachForm(label, zGuiFormLayout::Right, 0.005f);
      // The label ends above OK, which also keeps it above Cancel in the same bottom row.
      layout->AttachWidget(label, zGuiFormLayout::Bottom, ok, 0.005f);
      ok->OnShow();
      this->refOkButton.set(ok);
    }
    if (this->type == OkCancel) {
      zGuiTextButton* cancel = b.NewTextButton("CancelButton", this->cancelText.Get(), skin->GetButtonFont(),
                                               skin->GetButtonTextColor());
      layout->AttachForm(cancel, zGuiFormLayout::Right, 0.005f);
      layout->AttachForm(cancel, zGuiFormLayout::Bottom, 0.005f);
      cancel->OnShow();
      this->refCancelButton.set(cancel);
    }
    // Without buttons, the label fills the window down to its bottom and right edges.
    if (this->type == NoButtons) {
      layout->AttachForm(label, zGuiFormLayout::Right, 0.005f);
      layout->AttachForm(label, zGuiFormLayout::Bottom, 0.005f);
    }
    label->OnShow();
    this->refTextLabel.set(label);
  }

  vector2 s = gui->ComputeScreenSpaceBrushSize(this->GetDefaultBrush());
  if (this->autoSize) {
    // Example: a brush of 0.3 by 0.2 and a text extent of 0.4 by 0.1 scale to 0.48 by 0.12. That
    // gives a size of 0.48 by 0.2 and a rectangle from (0.26, 0.4) to (0.74, 0.6).
    const vector2 e = label->GetTextExtent() * 1.2f;
    if (e.x > s.x) s.x = e.x;
    if (e.y > s.y) s.y = e.y;
  }
  const rectangle r(vector2(0.5f, 0.5f) - s * 0.5f, vector2(0.5f, 0.5f) + s * 0.5f);
  // Equal minimum and maximum sizes keep the layout from resizing the box.
  this->SetMinSize(s);
  this->SetMaxSize(s);
  this->SetRect(r);
  this->UpdateLayout(this->rect);
}

void zGuiMessageBox::OnHide() {
  zGuiReleaseChild(this->refTextLabel);
  zGuiReleaseChild(this->refOkButton);
  zGuiReleaseChild(this->refCancelButton);
  zGuiReleaseChild(this->refIconButton);
  zGuiClientWindow::OnHide();
}

void zGuiMessageBox::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  // Holds a reference to the box, because Close and the OnOk and OnCancel handlers may destroy it.
  // No event is posted after that.
  zRef<zGuiWidget> self(this);
  if (w && event.GetType() == zGuiEvent::ButtonUp) {
    if (w == this->refOkButton.getunsafe()) {
      // The answer is set before closing, so the handlers and any script that reads s_getanswer_v
      // see it.
      this->answer = "ok";
      this->Close();
      this->OnOk();
      if (!self.isvalid()) return;
      this->PutEvent(zGuiEvent::DialogOk);
    } else if (w == this->refCancelButton.getunsafe()) {
      this->answer = "cancel";
      this->Close();
      this->OnCancel();
      if (!self.isvalid()) return;
      this->PutEvent(zGuiEvent::DialogCancel);
    }
  }
  if (!self.isvalid()) return;
  zGuiClientWindow::OnEvent(event);
}
