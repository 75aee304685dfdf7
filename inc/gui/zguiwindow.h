/*
  zGuiWindow: a widget that holds child windows (script class "zguiwindow",
  superclass "zguiwidget").

  Child windows are kept in z-order: the last child is drawn last and asked
  first. The top-most shown child window (GetTopMostWindow) gets the focus
  and the keys; a click goes to the top-most window under the mouse, which
  is brought to the front; a modal top-most window swallows clicks meant for
  the others. A window fades in when shown and out when closed; when the
  fade-out ends it declares itself dismissed and runs its close command, and
  the GUI server hides and releases it at its next Trigger.

      zGuiWindow* w = gui->NewWindow("zguiwindow", true);   // "window<n>" in the root window
      w->SetFadeOutTime(0.2);
      w->Close();                                            // fades out, then is released

  Windows start hidden, unlike other widgets. Unclaimed Escape key presses
  run the escape command. zGuiClientWindow adds the decorations.
*/
#pragma once

#include "gui/zguiwidget.h"
#include "mathlib/vector4.h"

class zGuiWindow : public zGuiWidget {
 public:
  // Hidden, not modal, no fades (asserts the "zguiwindow" class).
  zGuiWindow();
  // Nothing beyond the members.
  ~zGuiWindow() override;

  // ---- virtual operations added after zGuiWidget's ----

  // Moves a child window to the end of the children and gives it the focus (asserts a child window).
  virtual void BringToFront(zGuiWindow* window);
  // The last shown child that is a window, or null.
  virtual zGuiWindow* GetTopMostWindow();
  // Computes the drawing colour (skin window colours, focus, fade alpha).
  virtual void UpdateColor();

  // ---- overrides ----

  // UpdateColor, then the window's default brush and its children with the window's colour as global colour.
  bool Render() override;
  // False when hidden, else the widget behaviour.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Routes the click to the top-most window under the mouse (modal windows block); true when inside.
  bool OnButtonDown(const vector2& mousePos) override;
  // To the top-most window, else the widget behaviour; true.
  bool OnButtonUp(const vector2& mousePos) override;
  // Inside only: to the top-most window, else the widget behaviour; true.
  bool OnRButtonDown(const vector2& mousePos) override;
  // To the top-most window, else the widget behaviour; true.
  bool OnRButtonUp(const vector2& mousePos) override;
  // To the top-most window, else the widget behaviour.
  void OnChar(unsigned char charCode) override;
  // To the top-most window, else the widget behaviour; an unclaimed Escape runs the escape command.
  bool OnKeyDown(int key) override;
  // To the top-most window, else the widget behaviour.
  void OnKeyUp(int key) override;
  // The widget behaviour, then marks the window just shown (the fade-in starts with its first drawn frame).
  void OnShow() override;
  // Focus to the top-most window, fade-out end and close command, then the widget behaviour.
  void OnFrame() override;

  // ---- non-virtual operations ----

  // Starts fading out (once); the window is dismissed when the fade-out ends.
  void Close();
  // True after Close.
  bool IsClosing() const { return this->closing; }
  // Sets modal.
  void SetModal(bool b) { this->modal = b; }
  // The modal flag.
  bool IsModal() const { return this->modal; }
  // Sets dismissed (the GUI server releases a dismissed child of the root window).
  void SetDismissed(bool b) { this->dismissed = b; }
  // The dismissed flag.
  bool IsDismissed() const { return this->dismissed; }
  // Sets the fade-in time in seconds.
  void SetFadeInTime(double t) { this->fadeInTime = t; }
  // The fade-in time.
  double GetFadeInTime() const { return this->fadeInTime; }
  // Sets the fade-out time in seconds.
  void SetFadeOutTime(double t) { this->fadeOutTime = t; }
  // The fade-out time.
  double GetFadeOutTime() const { return this->fadeOutTime; }
  // Sets the command run when the fade-out has ended (null: empty).
  void SetCloseCommand(const char* cmd) { this->closeCommand = cmd ? cmd : ""; }
  // The close command.
  const char* GetCloseCommand() const { return this->closeCommand.Get(); }
  // Sets the command run on an unclaimed Escape (null: empty).
  void SetEscapeCommand(const char* cmd) { this->escapeCommand = cmd ? cmd : ""; }
  // The escape command.
  const char* GetEscapeCommand() const { return this->escapeCommand.Get(); }
  // The drawing colour of the last UpdateColor.
  const vector4& GetColor() const { return this->windowColor; }

 protected:
  zString closeCommand;
  zString escapeCommand;
  zClass* windowClass;
  bool modal;
  bool dismissed;
  bool closing;
  bool justShown;
  double fadeInTime;
  double fadeOutTime;
  double fadeInStart;
  double fadeOutStart;
  vector4 windowColor;
};

// Class-init of "zguiwindow".
bool zguiwindow_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguiwindow".
void* zguiwindow_new();
