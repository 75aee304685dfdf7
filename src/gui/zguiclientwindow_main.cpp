// zGuiClientWindow: decorations, moving, resizing and the content layout.
#include "gui/zguiclientwindow.h"

#include "gui/zguibutton.h"
#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zGuiClientWindow, zguiclientwindow, "zguiwindow")

zGuiClientWindow::zGuiClientWindow()
    : title("NoTitle"),
      flags(Movable | Resizable | CloseButton | TitleBar),
      moving(false),
      resizing(false),
      startMousePos(0.0f, 0.0f),
      titleBarHeight(0.0f) {
  // The default rectangle runs from corner (0.1, 0.1) to corner (0.6, 0.6), in the same units the
  // resize code caps at 1.0.
  this->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.6f, 0.6f)));
  this->fadeInTime = double(0.2f);
  this->fadeOutTime = double(0.2f);
}

zGuiClientWindow::~zGuiClientWindow() {}

// A null title is stored as an empty one. The title bar exists only between OnShow and OnHide, so
// at other times only the string changes and the next OnShow uses it.
void zGuiClientWindow::SetTitle(const char* t) {
  this->title = t ? t : "";
  if (zGuiTextButton* bar = this->refTitleBar.getunsafe()) bar->SetText(this->title.Get());
}

vector4 zGuiClientWindow::GetWindowBorder() const {
  zGuiSkin* skin = zGuiServer::Instance()->GetSkin();
  z_assert(skin);
  return skin->GetWindowBorder();
}

zGuiFormLayout* zGuiClientWindow::GetFormLayout() const { return this->refFormLayout.getunsafe(); }

// OnShow and OnHide must alternate: the asserts require that no decoration child from an earlier
// showing is still alive. PushCwd(this) makes the new children named children of this window.
void zGuiClientWindow::OnShow() {
  z_assert(!this->refCloseButton.isvalid());
  z_assert(!this->refSizeButton.isvalid());
  z_assert(!this->refTitleBar.isvalid());
  z_assert(!this->refFormLayout.isvalid());
  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  z_assert(skin);

  if (!this->defaultBrush.HasName()) this->SetDefaultBrush("window");
  // The title bar's height is the screen-space size of the skin brush, and the minimum size is
  // derived from it. For example, a bar 0.04 tall gives a minimum of 0.2 wide by 0.08 tall.
  this->titleBarHeight = gui->ComputeScreenSpaceBrushSize("titlebar").y;
  this->SetMinSize(vector2(5.0f * this->titleBarHeight, 2.0f * this->titleBarHeight));

  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this);
  if (this->HasTitleBar()) {
    zGuiTextButton* bar = dynamic_cast<zGuiTextButton*>(ks->New("zguitextbutton", "TitleBar"));
    z_assert(bar);
    bar->SetDefaultBrush("titlebar");
    bar->SetPressedBrush("titlebar");
    bar->SetHighlightBrush("titlebar");
    bar->SetText(this->title.Get());
    bar->SetColor(skin->GetTitleTextColor());
    bar->SetPressedOffset(vector2(0.0f, 0.0f));
    // The bar keeps its pressed state only when the window is movable, which matches OnEvent: it
    // starts a drag from the bar only in that case.
    bar->SetKeepPressed(this->IsMovable());
    bar->OnShow();
    this->refTitleBar.set(bar);
  }
  if (this->HasCloseButton()) {
    zGuiButton* btn = dynamic_cast<zGuiButton*>(ks->New("zguibutton", "CloseButton"));
    z_assert(btn);
    btn->SetDefaultBrush("close_n");
    btn->SetPressedBrush("close_p");
    btn->SetHighlightBrush("close_h");
    btn->OnShow();
    this->refCloseButton.set(btn);
  }
  if (this->IsResizable()) {
    zGuiButton* btn = dynamic_cast<zGuiButton*>(ks->New("zguibutton", "SizeButton"));
    z_assert(btn);
    btn->SetDefaultBrush("size_n");
    btn->SetPressedBrush("size_p");
    btn->SetHighlightBrush("size_h");
    btn->SetKeepPressed(true);
    btn->OnShow();
    this->refSizeButton.set(btn);
  }
  // The layout is created whatever the flags are, because UpdateLayout reaches it through get()
  // and not getunsafe().
  zGuiFormLayout* layout = dynamic_cast<zGuiFormLayout*>(ks->New("zguiformlayout", "Layout"));
  z_assert(layout);
  this->refFormLayout.set(layout);
  ks->PopCwd();

  // Still reads as hidden here (Show sets the flag afterwards): stores the rectangle only.
  this->SetRect(this->rect);
  // Registration lets OnEvent see the button events of the children just created.
  gui->RegisterEventListener(this);
  zGuiWindow::OnShow();
}

// Unregisters before releasing the children, so no event arrives for a released button. Each
// assert checks that Release cleared the matching reference. A drag still in progress is dropped,
// so the next showing starts idle.
void zGuiClientWindow::OnHide() {
  zGuiServer::Instance()->UnregisterEventListener(this);
  if (zGuiButton* b = this->refCloseButton.getunsafe()) b->Release();
  z_assert(!this->refCloseButton.isvalid());
  if (zGuiButton* b = this->refSizeButton.getunsafe()) b->Release();
  z_assert(!this->refSizeButton.isvalid());
  if (zGuiTextButton* b = this->refTitleBar.getunsafe()) b->Release();
  z_assert(!this->refTitleBar.isvalid());
  if (zGuiFormLayout* l = this->refFormLayout.getunsafe()) l->Release();
  z_assert(!this->refFormLayout.isvalid());
  this->moving = false;
  this->resizing = false;
  zGuiWindow::OnHide();
}

// Children are placed from the new rectangle before the base class stores it. A hidden window has
// no children, so then only the rectangle is stored.
void zGuiClientWindow::SetRect(const rectangle& r) {
  if (this->shown) this->UpdateLayout(r);
  zGuiWindow::SetRect(r);
}

// Children's rectangles are relative to this window: the title bar runs from (0, 0) to (W,
// titleBarHeight).
void zGuiClientWindow::UpdateLayout(const rectangle& r) {
  zGuiServer* gui = zGuiServer::Instance();
  z_assert(gui->GetSkin());
  const float W = r.Width();
  const float H = r.Height();
  if (zGuiButton* close = this->refCloseButton.getunsafe()) {
    const vector2 s = gui->ComputeScreenSpaceBrushSize("close_n");
    rectangle cr;
    // The close button sits 0.005 in from the right edge and is centred vertically in the bar. For
    // example, a 0.04 bar and a 0.02 button give y from 0.01 to 0.03.
    cr.corner0.x = W - (s.x + 0.005f);
    cr.corner0.y = (this->titleBarHeight - s.y) * 0.5f;
    cr.corner1.x = W - 0.005f;
    cr.corner1.y = cr.corner0.y + s.y;
    close->SetRect(cr);
  }
  zGuiButton* size = this->refSizeButton.getunsafe();
  if (size) {
    const vector2 s = gui->ComputeScreenSpaceBrushSize("size_n");
    // The size button fills the bottom-right corner, at its brush size.
    size->SetRect(rectangle(vector2(W - s.x, H - s.y), vector2(W, H)));
  }
  float titleHeight = 0.0f;
  if (zGuiTextButton* bar = this->refTitleBar.getunsafe()) {
    bar->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(W, this->titleBarHeight)));
    // The height is read back from the bar instead of using titleBarHeight. Without a bar, the
    // content starts right at the top border.
    titleHeight = bar->GetRect().Height();
  }
  const vector4 border = this->GetWindowBorder();
  zGuiFormLayout* layout = this->refFormLayout.get();
  rectangle lr;
  lr.corner0.x = border.x;
  lr.corner0.y = titleHeight + border.y;
  lr.corner1.x = W - border.z;
  // The border components are x left, y top, z right and w bottom. With a size button, the content
  // stops above it. For example, H 0.5, a button 0.03 tall and w 0.01 give a bottom of 0.46.
  lr.corner1.y = size ? size->GetRect().corner0.y - border.w : H - border.w;
  layout->SetRect(lr);
}

void zGuiClientWindow::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  if (!w) return;
  zGuiServer* gui = zGuiServer::Instance();
  // A press on the bar of a window that is not movable matches none of the branches and is
  // ignored.
  if (w == this->refTitleBar.getunsafe() && this->IsMovable()) {
    if (event.GetType() == zGuiEvent::ButtonDown) {
      z_assert(this->IsMovable());
      this->moving = true;
      this->startMousePos = gui->GetMousePos();
      // The press position and rectangle are kept, so each mouse move is measured from the start
      // and not added up step by step.
      this->startRect = this->rect;
    } else if (event.GetType() == zGuiEvent::ButtonUp) {
      this->moving = false;
    }
  } else if (w == this->refCloseButton.getunsafe()) {
    // Closes on the release only, not on the press.
    if (event.GetType() == zGuiEvent::ButtonUp) this->Close();
  } else if (w == this->refSizeButton.getunsafe()) {
    if (event.GetType() == zGuiEvent::ButtonDown) {
      z_assert(this->IsResizable());
      this->resizing = true;
      this->startMousePos = gui->GetMousePos();
      this->startRect = this->rect;
    } else if (event.GetType() == zGuiEvent::ButtonUp) {
      this->resizing = false;
    }
  }
}

// Moving offsets the whole start rectangle. For example, (0.1,0.1)-(0.6,0.6) moved by (0.05,-0.02)
// becomes (0.15,0.08)-(0.65,0.58), which is then clamped to the screen.
bool zGuiClientWindow::OnMouseMoved(const vector2& mousePos) {
  if (this->moving) {
    const vector2 d = mousePos - this->startMousePos;
    rectangle r(this->startRect.corner0 + d, this->startRect.corner1 + d);
    zGuiServer::ClampRectToScreen(r);
    this->SetRect(r);
  } else if (this->resizing) {
    const vector2 d = mousePos - this->startMousePos;
    // Resizing moves only the bottom-right corner. The minimum size is applied first and the 1.0
    // cap after it, so at the screen edge the cap wins over the minimum.
    rectangle r(this->startRect.corner0, this->startRect.corner1 + d);
    if (r.Width() < this->minSize.x) r.corner1.x = r.corner0.x + this->minSize.x;
    if (r.Height() < this->minSize.y) r.corner1.y = r.corner0.y + this->minSize.y;
    if (r.corner1.x > 1.0f) r.corner1.x = 1.0f;
    if (r.corner1.y > 1.0f) r.corner1.y = 1.0f;
    this->SetRect(r);
  }
  // The base handler runs on every mouse move, dragging or not.
  return zGuiWindow::OnMouseMoved(mousePos);
}
