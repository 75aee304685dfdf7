/*
  zGuiClientWindow: a window with decorations (script class
  "zguiclientwindow", superclass "zguiwindow"): a title bar that moves it,
  a close button, a size button that resizes it, and a form layout named
  "Layout" that holds the content.

  The decorations exist only while the window is shown: OnShow builds them
  from the flags (movable 1, resizable 2, close button 4, title bar 8; all
  set by default) and OnHide releases them, with everything inside
  "Layout". Subclasses fill the layout after the base OnShow:

      void zGuiMyToolWindow::OnShow() {
        zGuiClientWindow::OnShow();
        zGuiFormLayout* layout = this->refFormLayout.get();
        ks->PushCwd(layout);
        ... create children, attach them to the layout ...
        ks->PopCwd();
        this->UpdateLayout(this->rect);
      }

  Decoration sizes come from the skin brushes "titlebar", "close_n" and
  "size_n"; the content area is the window minus the title bar, the size
  button's row and the skin's window border.
*/
#pragma once

#include "gui/zguiwindow.h"
#include "kernel/zref.h"

class zGuiButton;
class zGuiFormLayout;
class zGuiTextButton;

class zGuiClientWindow : public zGuiWindow {
 public:
  // The flag bits.
  enum Flags : int {
    Movable = 1,
    Resizable = 2,
    CloseButton = 4,
    TitleBar = 8,
  };

  // Rectangle (0.1, 0.1)-(0.6, 0.6), title "NoTitle", every flag, fades of 0.2 s.
  zGuiClientWindow();
  // Nothing beyond the members.
  ~zGuiClientWindow() override;

  // Lays out the decorations and the content layout for the window rectangle `r`.
  virtual void UpdateLayout(const rectangle& r);

  // Drags (title bar) or resizes (size button), then forwards to the children.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Builds the decorations and the layout, registers as listener, then the window behaviour.
  void OnShow() override;
  // Unregisters, releases the decorations and the layout, then the widget behaviour.
  void OnHide() override;
  // Lays out the decorations when shown, then stores the rectangle.
  void SetRect(const rectangle& r) override;
  // Title bar and size button presses and releases start and stop moving and resizing; the close button closes.
  void OnEvent(const zGuiEvent& event) override;

  // Sets the movable flag (effective at the next OnShow).
  void SetMovable(bool b) { this->SetFlag(Movable, b); }
  // The movable flag.
  bool IsMovable() const { return (this->flags & Movable) != 0; }
  // Sets the resizable flag.
  void SetResizable(bool b) { this->SetFlag(Resizable, b); }
  // The resizable flag.
  bool IsResizable() const { return (this->flags & Resizable) != 0; }
  // Sets the close-button flag.
  void SetCloseButton(bool b) { this->SetFlag(CloseButton, b); }
  // The close-button flag.
  bool HasCloseButton() const { return (this->flags & CloseButton) != 0; }
  // Sets the title-bar flag.
  void SetTitleBar(bool b) { this->SetFlag(TitleBar, b); }
  // The title-bar flag.
  bool HasTitleBar() const { return (this->flags & TitleBar) != 0; }
  // Sets the title (and the title bar's text when it exists; null: empty).
  void SetTitle(const char* title);
  // The title.
  const char* GetTitle() const { return this->title.Get(); }
  // The current skin's window border (fatal assertion "skin" without a skin).
  vector4 GetWindowBorder() const;
  // The content layout while shown, else null.
  zGuiFormLayout* GetFormLayout() const;
  // True while the title bar is dragged.
  bool IsMoving() const { return this->moving; }
  // True while the size button is dragged.
  bool IsResizing() const { return this->resizing; }

 protected:
  // Sets or clears one flag bit.
  void SetFlag(int bit, bool b) { this->flags = b ? (this->flags | bit) : (this->flags & ~bit); }

  zString title;
  int flags;
  zRef<zGuiButton> refCloseButton;
  zRef<zGuiButton> refSizeButton;
  zRef<zGuiTextButton> refTitleBar;
  zRef<zGuiFormLayout> refFormLayout;
  bool moving;
  bool resizing;
  vector2 startMousePos;
  rectangle startRect;
  float titleBarHeight;
};

// Class-init of "zguiclientwindow".
bool zguiclientwindow_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguiclientwindow".
void* zguiclientwindow_new();
