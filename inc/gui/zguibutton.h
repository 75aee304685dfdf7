/*
  Push buttons: zGuiButton (script class "zguibutton", superclass
  "zguiwidget"), drawn with a brush only, and zGuiTextButton (script class
  "zguitextbutton", superclass "zguitextlabel"), which adds a caption.

  A push button goes pressed when clicked inside while its owner window has
  the focus (playing the skin sound "ButtonClick"), and fires its action
  (command, then the Action event) when the mouse button is released while
  it is still pressed. Leaving the button clears pressed unless the widget's
  keep-pressed flag is set (title bars and size buttons of client windows);
  a modal window other than the button's own clears hover and pressed. The
  brush is disabled, pressed, highlight (hover or blinking) or default.
*/
#pragma once

#include "gui/zguitextlabel.h"
#include "gui/zguiwidget.h"

class zGuiButton : public zGuiWidget {
 public:
  // Not pressed, mouse not over.
  zGuiButton();
  // Nothing beyond the members.
  ~zGuiButton() override;
  // Draws the brush of the current state; false when hidden.
  bool Render() override;
  // Presses when inside and the owner window has the focus; true then.
  bool OnButtonDown(const vector2& mousePos) override;
  // Fires the action when pressed; true.
  bool OnButtonUp(const vector2& mousePos) override;
  // Updates hover and pressed from the mouse position and modal windows, then the widget behaviour.
  void OnFrame() override;
  // True while pressed.
  bool IsPressed() const { return this->pressed; }
  // True while the mouse is over the button.
  bool GetMouseOver() const { return this->mouseOver; }

 private:
  bool mouseOver;
  bool pressed;
};

class zGuiTextButton : public zGuiTextLabel {
 public:
  // Not pressed, mouse not over.
  zGuiTextButton();
  // Nothing beyond the members.
  ~zGuiTextButton() override;
  // Draws the brush of the current state and the caption; false when hidden.
  bool Render() override;
  // Presses when inside and the owner window has the focus; true then.
  bool OnButtonDown(const vector2& mousePos) override;
  // Fires the action when pressed; true.
  bool OnButtonUp(const vector2& mousePos) override;
  // Updates hover and pressed from the mouse position and modal windows, then the widget behaviour.
  void OnFrame() override;
  // True while pressed.
  bool IsPressed() const { return this->pressed; }
  // True while the mouse is over the button.
  bool GetMouseOver() const { return this->mouseOver; }

 private:
  bool mouseOver;
  bool pressed;
};

// True when a modal top-most window of the root window other than the widget's own window blocks it.
bool zGuiModalWindowBlocks(zGuiWidget* widget);

// Class-init of "zguibutton".
bool zguibutton_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguibutton".
void* zguibutton_new();
// Class-init of "zguitextbutton".
bool zguitextbutton_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitextbutton".
void* zguitextbutton_new();
