// zGuiButton and zGuiTextButton: push buttons.
#include "gui/zguibutton.h"

#include <cmath>

#include "gui/zguiserver.h"
#include "gui/zguiwindow.h"
#include "kernel/zkernelserver.h"

// Implements two push-button classes whose behaviour lives in shared templates. PushFrame updates
// hover and pressed state each frame. PushDown starts a press when the mouse is inside and the
// owner window has focus. OnButtonUp fires OnAction after the base handling, as long as the button
// still exists. PushBrush chooses the brush from the state, and the text button also draws its
// text.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiButton, zguibutton, "zguiwidget")
Z_IMPLEMENT_CLASS_NOCMDS(zGuiTextButton, zguitextbutton, "zguitextlabel")

bool zGuiModalWindowBlocks(zGuiWidget* widget) {
  // True only when the topmost window is modal and does not own the widget. With no root window,
  // nothing blocks.
  zGuiWindow* root = zGuiServer::Instance()->GetRootWindowPointer();
  if (!root) return false;
  zGuiWindow* top = root->GetTopMostWindow();
  return top && top->IsModal() && top != widget->GetOwnerWindow();
}

namespace {

// The push-button behaviour shared by both classes.
template <class B>
void PushFrame(B* b, bool& mouseOver, bool& pressed) {
  // A blocking modal window clears both hover and press.
  if (zGuiModalWindowBlocks(b)) {
    mouseOver = false;
    pressed = false;
  } else if (b->Inside(zGuiServer::Instance()->GetMousePos())) {
    mouseOver = true;
  } else if (!b->GetKeepPressed()) {
    mouseOver = false;
    pressed = false;
  }
}

template <class B>
bool PushDown(B* b, const vector2& mousePos, bool& mouseOver, bool& pressed) {
  zGuiWindow* owner = b->GetOwnerWindow();
  // Returns false, so the caller ignores the press, unless the mouse is inside and the owner
  // window exists and has focus.
  if (!b->Inside(mousePos) || !owner || !owner->HasFocus()) return false;
  mouseOver = true;
  pressed = true;
  zGuiServer::Instance()->PlaySound("ButtonClick");
  return true;
}

// The brush of a push button's state.
zGuiBrush& PushBrush(bool enabled, bool pressed, bool highlight, zGuiBrush& disabledBrush, zGuiBrush& pressedBrush,
                     zGuiBrush& highlightBrush, zGuiBrush& defaultBrush) {
  // Priority order: disabled, then pressed, then highlighted, then default.
  if (!enabled) return disabledBrush;
  if (pressed) return pressedBrush;
  if (highlight) return highlightBrush;
  return defaultBrush;
}

}  // namespace

zGuiButton::zGuiButton() : mouseOver(false), pressed(false) {}

zGuiButton::~zGuiButton() {}

void zGuiButton::OnFrame() {
  PushFrame(this, this->mouseOver, this->pressed);
  zGuiWidget::OnFrame();
}

bool zGuiButton::OnButtonDown(const vector2& mousePos) {
  if (!PushDown(this, mousePos, this->mouseOver, this->pressed)) return false;
  zGuiWidget::OnButtonDown(mousePos);
  return true;
}

bool zGuiButton::OnButtonUp(const vector2& mousePos) {
  if (this->pressed) {
    this->pressed = false;
    this->mouseOver = false;
    // The base handler may release the button, so OnAction runs only if the reference is still
    // valid.
    zRef<zGuiWidget> self(this);
    zGuiWidget::OnButtonUp(mousePos);
    if (self.isvalid()) this->OnAction();
  }
  // Reports the release as handled even when no press was active.
  return true;
}

bool zGuiButton::Render() {
  if (!this->shown) return false;
  // Highlighted while hovered or during the high phase of blinking.
  zGuiBrush& brush = PushBrush(this->IsEnabled(), this->pressed, this->mouseOver || this->BlinkPhaseHigh(),
                               this->disabledBrush, this->pressedBrush, this->highlightBrush, this->defaultBrush);
  zGuiServer::Instance()->DrawBrush(this->GetScreenSpaceRect(), brush);
  return true;
}

zGuiTextButton::zGuiTextButton() : mouseOver(false), pressed(false) {}

zGuiTextButton::~zGuiTextButton() {}

void zGuiTextButton::OnFrame() {
  PushFrame(this, this->mouseOver, this->pressed);
  zGuiWidget::OnFrame();
}

bool zGuiTextButton::OnButtonDown(const vector2& mousePos) {
  if (!PushDown(this, mousePos, this->mouseOver, this->pressed)) return false;
  zGuiWidget::OnButtonDown(mousePos);
  return true;
}

bool zGuiTextButton::OnButtonUp(const vector2& mousePos) {
  if (this->pressed) {
    this->pressed = false;
    this->mouseOver = false;
    zRef<zGuiWidget> self(this);
    zGuiWidget::OnButtonUp(mousePos);
    if (self.isvalid()) this->OnAction();
  }
  return true;
}

bool zGuiTextButton::Render() {
  if (!this->shown) return false;
  zGuiBrush& brush = PushBrush(this->IsEnabled(), this->pressed, this->mouseOver || this->BlinkPhaseHigh(),
                               this->disabledBrush, this->pressedBrush, this->highlightBrush, this->defaultBrush);
  zGuiServer::Instance()->DrawBrush(this->GetScreenSpaceRect(), brush);
  // Text is drawn after the brush and is told whether the button is pressed.
  this->RenderText(this->pressed);
  return true;
}
