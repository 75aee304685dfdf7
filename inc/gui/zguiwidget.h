/*
  zGuiWidget: the base of every GUI element (script class "zguiwidget",
  superclass "zroot").

  Widgets are named kernel objects that form a tree below a window
  (zGuiWindow). The GUI server hands every input event to the root window;
  each widget decides which of its children see it:

    - mouse moves, button releases, right presses, keys and characters go
      to every enabled child;
    - a left press is offered to the children from the last to the first
      (the last child is drawn on top) until one takes it (returns true);
    - Render draws the children first to last; OnFrame reaches every child,
      enabled or not; a hidden widget and its subtree get nothing.

  Geometry: the rectangle is in screen units ((0, 0) top left, (1, 1)
  bottom right of the display) and relative to the parent widget: its
  corners are offsets from the parent's top-left corner. GetScreenSpaceRect
  adds the top-left corners of every widget ancestor.

  A widget has five script command texts run by the GUI server with the
  widget as current object (action, show, hide, frame, button-down), a
  tooltip text requested from the server while the mouse rests inside (a
  click inside dismisses it until the mouse has left the widget),
  blinking, four named brushes (default, pressed, highlight, disabled) that
  resolve against the current skin when first drawn, and it posts GUI events
  (zGuiEvent) to the server's listeners.

  Writing a widget class:

      class zGuiMyWidget : public zGuiWidget {
       public:
        bool Render() override {                 // draw, then the base draws children
          if (!this->IsShown()) return false;
          zGuiServer::Instance()->DrawBrush(this->GetScreenSpaceRect(), this->defaultBrush);
          return zGuiWidget::Render();
        }
        bool OnButtonDown(const vector2& p) override;   // call the base to keep events and commands
      };
      Z_IMPLEMENT_CLASS(zGuiMyWidget, zguimywidget, "zguiwidget")

  Show and Hide call OnShow/OnHide before changing the flag, so during OnShow
  the widget still reads as hidden. Composite widgets build their children
  in OnShow (with themselves as the kernel's current object) and release
  them in OnHide. The script commands and SaveCmds of this class serve every
  widget class. Main thread only.

  Commands are scripts and may release anything, the widget itself included
  (a close button deleting its window). The base walks children through
  references; code that touches `this` after RunCommand, PutEvent, OnAction
  or a child's handler holds a reference first:

      zRef<zGuiWidget> self(this);
      this->OnAction();
      if (!self.isvalid()) return true;
*/
#pragma once

#include "gui/zguibrush.h"
#include "kernel/zroot.h"
#include "mathlib/rectangle.h"
#include "mathlib/vector2.h"
#include "util/zstring.h"

class zGuiEvent;
class zGuiWindow;
class zPersistServer;

class zGuiWidget : public zRoot {
 public:
  // Shown, enabled, rectangle (0, 0)-(1, 1), no texts, no brushes.
  zGuiWidget();
  // Nothing beyond the members.
  ~zGuiWidget() override;
  // Writes hide, disable, the command texts, tooltip, blinking, brushes and rectangle.
  bool SaveCmds(zPersistServer* ps) override;

  // ---- virtual operations, in slot order ----

  // The enabled flag.
  virtual bool IsEnabled() const;
  // Draws the children (the base draws nothing itself); false when hidden.
  virtual bool Render();
  // Forwards to every enabled child; false when hidden.
  virtual bool OnMouseMoved(const vector2& mousePos);
  // Offers the click to the children last to first; posts ButtonDown and runs the button-down command when inside; true when a child took it.
  virtual bool OnButtonDown(const vector2& mousePos);
  // Posts ButtonUp and forwards to every enabled child; false.
  virtual bool OnButtonUp(const vector2& mousePos);
  // Posts RButtonDown and forwards to every enabled child; the or of their results.
  virtual bool OnRButtonDown(const vector2& mousePos);
  // Posts RButtonUp and forwards to every enabled child; false.
  virtual bool OnRButtonUp(const vector2& mousePos);
  // Posts DoubleClick (not forwarded).
  virtual void OnDoubleClick(const vector2& mousePos);
  // Posts Char and forwards to every enabled child.
  virtual void OnChar(unsigned char charCode);
  // Posts KeyDown and forwards to every enabled child; the or of their results.
  virtual bool OnKeyDown(int key);
  // Posts KeyUp and forwards to every enabled child.
  virtual void OnKeyUp(int key);
  // Runs the show command, posts Show, then OnShow of every shown child.
  virtual void OnShow();
  // Runs the hide command, then OnHide of every shown child (no event).
  virtual void OnHide();
  // Tooltip timing, blink time-out, frame command, then OnFrame of every child; nothing when hidden.
  virtual void OnFrame();
  // Runs the command, then posts Action.
  virtual void OnAction();
  // Posts Enabled.
  virtual void OnEnable();
  // Posts Disabled.
  virtual void OnDisable();
  // Stores the rectangle (layouts recompute their children here).
  virtual void SetRect(const rectangle& r);
  // Called for every GUI event while the widget is a registered listener; nothing here.
  virtual void OnEvent(const zGuiEvent& event);
  // Sets the focus flag, then OnObtainFocus of every child.
  virtual void OnObtainFocus();
  // Clears the focus flag, then OnLoseFocus of every child.
  virtual void OnLoseFocus();
  // True when shown and the position lies in the screen-space rectangle (edges included).
  virtual bool Inside(const vector2& mousePos);
  // The rectangle `r` (relative to this widget) in screen space.
  virtual rectangle ToScreenSpace(const rectangle& r);
  // The widget's rectangle in screen space.
  virtual rectangle GetScreenSpaceRect();

  // ---- non-virtual operations ----

  // OnShow, then sets the shown flag (no state check).
  void Show();
  // OnHide, then clears the shown flag (no state check).
  void Hide();
  // The shown flag.
  bool IsShown() const { return this->shown; }
  // Sets enabled, then OnEnable.
  void Enable();
  // Clears enabled, then OnDisable.
  void Disable();
  // True while the widget has the focus.
  bool HasFocus() const { return this->focus; }

  // Sets the action command (null: empty).
  void SetCommand(const char* cmd) { this->command = cmd ? cmd : ""; }
  // The action command.
  const char* GetCommand() const { return this->command.Get(); }
  // Sets the show command (null: empty).
  void SetShowCommand(const char* cmd) { this->showCommand = cmd ? cmd : ""; }
  // The show command.
  const char* GetShowCommand() const { return this->showCommand.Get(); }
  // Sets the hide command (null: empty).
  void SetHideCommand(const char* cmd) { this->hideCommand = cmd ? cmd : ""; }
  // The hide command.
  const char* GetHideCommand() const { return this->hideCommand.Get(); }
  // Sets the frame command (null: empty).
  void SetFrameCommand(const char* cmd) { this->frameCommand = cmd ? cmd : ""; }
  // The frame command.
  const char* GetFrameCommand() const { return this->frameCommand.Get(); }
  // Sets the button-down command (asserts a text).
  void SetButtonDownCommand(const char* cmd);
  // The button-down command.
  const char* GetButtonDownCommand() const { return this->buttonDownCommand.Get(); }
  // Sets the tooltip text (asserts a text).
  void SetTooltip(const char* text);
  // The tooltip text.
  const char* GetTooltip() const { return this->tooltip.Get(); }

  // Switches blinking, restarting its clock at the current GUI time; duration 0 blinks until switched off.
  void SetBlinking(bool b, double duration);
  // Sets the period of one blink cycle in seconds.
  void SetBlinkRate(double seconds) { this->blinkRate = seconds; }
  // The blink period in seconds.
  double GetBlinkRate() const { return this->blinkRate; }
  // True while blinking.
  bool GetBlinking() const { return this->blinking; }
  // The blink duration (0: until switched off).
  double GetBlinkDuration() const { return this->blinkDuration; }

  // Sets the default brush name (null or empty: none).
  void SetDefaultBrush(const char* name) { this->defaultBrush.SetName(name); }
  // The default brush name, null when none.
  const char* GetDefaultBrush() const { return this->defaultBrush.GetNameOrNull(); }
  // Sets the pressed brush name.
  void SetPressedBrush(const char* name) { this->pressedBrush.SetName(name); }
  // The pressed brush name, null when none.
  const char* GetPressedBrush() const { return this->pressedBrush.GetNameOrNull(); }
  // Sets the highlight brush name.
  void SetHighlightBrush(const char* name) { this->highlightBrush.SetName(name); }
  // The highlight brush name, null when none.
  const char* GetHighlightBrush() const { return this->highlightBrush.GetNameOrNull(); }
  // Sets the disabled brush name.
  void SetDisabledBrush(const char* name) { this->disabledBrush.SetName(name); }
  // The disabled brush name, null when none.
  const char* GetDisabledBrush() const { return this->disabledBrush.GetNameOrNull(); }

  // The rectangle relative to the parent widget.
  const rectangle& GetRect() const { return this->rect; }
  // Sets the minimum size (form layouts, client windows).
  void SetMinSize(const vector2& s) { this->minSize = s; }
  // The minimum size.
  const vector2& GetMinSize() const { return this->minSize; }
  // Sets the maximum size.
  void SetMaxSize(const vector2& s) { this->maxSize = s; }
  // The maximum size.
  const vector2& GetMaxSize() const { return this->maxSize; }
  // Buttons keep their pressed state while the mouse is outside them when set.
  void SetKeepPressed(bool b) { this->keepPressed = b; }
  // The keep-pressed flag.
  bool GetKeepPressed() const { return this->keepPressed; }
  // The widget itself when it is a "zguiwindow", else its nearest window ancestor, else null.
  zGuiWindow* GetOwnerWindow();

  // Posts an event of `type` about this widget to the GUI server's listeners.
  void PutEvent(int type);
  // Runs a command text through the GUI server with this widget as current object; false for an empty text.
  bool RunCommand(const zString& cmd);

 protected:
  // The parent when it is a widget, else null.
  zGuiWidget* GetParentWidget() const;
  // True when the blink clock is in the second half of the blink period.
  bool BlinkPhaseHigh() const;

  zString command;
  zString showCommand;
  zString hideCommand;
  zString frameCommand;
  zString buttonDownCommand;
  zString tooltip;
  double lastButtonDownTime;
  double tooltipRestStart;
  bool shown;
  bool enabled;
  bool keepPressed;
  bool focus;
  bool tooltipTimerRunning;
  bool tooltipDismissed;  // clicked: no tooltip until the mouse leaves the widget
  rectangle rect;
  vector2 minSize;
  vector2 maxSize;
  bool blinking;
  double blinkStart;
  double blinkDuration;
  double blinkRate;
  zGuiBrush defaultBrush;
  zGuiBrush pressedBrush;
  zGuiBrush highlightBrush;
  zGuiBrush disabledBrush;
};

// Class-init of "zguiwidget".
bool zguiwidget_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguiwidget".
void* zguiwidget_new();
