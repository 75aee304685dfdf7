// zGuiToolTip: placement below the mouse and the fade-in.
#include "gui/zguitooltip.h"

#include "gfx2/zfont2.h"
#include "gfx2/zgfxserver2.h"
#include "gui/zguiserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"

// Binds zGuiToolTip to zguitooltip, derived from zguitextlabel.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiToolTip, zguitooltip, "zguitextlabel")

namespace {

double TimeServerTime() {
  zTimeServer* ts = zKernelServer::Instance()->GetTimeServer<zTimeServer>();
  return ts ? ts->GetTime() : 0.0;
}

}  // namespace

// sizeDirty starts true, so the first placement that finds a font measures the text.
zGuiToolTip::zGuiToolTip()
    : justShown(false), fading(false), fadeStart(0.0), fadeColor(1.0f, 1.0f, 1.0f, 1.0f), size(0.0f, 0.0f),
      sizeDirty(true) {}

zGuiToolTip::~zGuiToolTip() {}

void zGuiToolTip::UpdatePlacement() {
  // Placed as its text or font changes: a font that is not loaded yet leaves the size as it is until one is (drawing
  // the tip still needs it), so setting a font ahead of loading it is not an error.
  zFont2* font = this->FindFont();
  zGfxServer2* gfx = zGfxServer2::Instance();
  if (this->sizeDirty && font) {
    gfx->SetFont(font);
    // The size is the text extent plus the border on each side, with a further 0.0025 added to the
    // width.
    this->size = gfx->GetTextExtent(this->text.Get()) + this->border * 2.0f;
    this->size.x += 0.0025f;
    this->sizeDirty = false;
  }
  const float displayHeight = float(gfx->GetDisplayMode().GetHeight());
  // The offset is 32 pixels converted to screen units; on a display 768 pixels high that is about
  // 0.042 below the mouse.
  const vector2 offset(0.0f, 32.0f / displayHeight);
  const vector2 mouse = zGuiServer::Instance()->GetMousePos();
  rectangle r(mouse + offset, mouse + offset + this->size);
  // Clamping keeps the whole tip on screen when the mouse is near the bottom or right edge.
  zGuiServer::ClampRectToScreen(r);
  this->SetRect(r);
}

void zGuiToolTip::SetText(const char* t) {
  // The base setter runs first, so the measurement uses the new text.
  zGuiTextLabel::SetText(t);
  this->sizeDirty = true;
  this->UpdatePlacement();
}

void zGuiToolTip::SetFont(const char* name) {
  zGuiTextLabel::SetFont(name);
  this->sizeDirty = true;
  this->UpdatePlacement();
}

// Re-placed on every mouse move, so the tip follows the pointer.
bool zGuiToolTip::OnMouseMoved(const vector2& mousePos) {
  this->UpdatePlacement();
  return zGuiTextLabel::OnMouseMoved(mousePos);
}

// Placed before showing; the two flags make the first Render draw at alpha 0 and start the fade
// clock.
void zGuiToolTip::OnShow() {
  this->UpdatePlacement();
  this->justShown = true;
  this->fading = true;
  zGuiWidget::OnShow();
}

// Sets fadeColor's alpha for this frame. On the frame right after showing it is 0, provided a fade
// time is set. After that alpha is (t - fadeStart) / f, clamped to 0..1: with f = 0.5 s and 0.2 s
// elapsed it is 0.4. Once the fade time has passed, or f is 0.01 s or less, fading ends and alpha
// stays at 1.
void zGuiToolTip::Fade() {
  this->fadeColor = vector4(1.0f, 1.0f, 1.0f, 1.0f);
  const double t = TimeServerTime();
  const double f = zGuiServer::Instance()->GetToolTipFadeInTime();
  if (this->justShown && f > 0.0) {
    this->fadeColor.w = 0.0f;
  } else if (this->fading) {
    if (f > 0.01 && this->fadeStart + f > t) {
      double s = (t - this->fadeStart) / f;
      s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
      this->fadeColor.w *= float(s);
    } else {
      this->fading = false;
    }
  }
}

bool zGuiToolTip::Render() {
  if (!this->shown) return false;
  zGuiServer* gui = zGuiServer::Instance();
  this->Fade();
  // The global colour tints everything drawn in between, so the saved colour is put back after the
  // label draws.
  const vector4 saved = gui->GetGlobalColor();
  gui->SetGlobalColor(this->fadeColor);
  // fadeStart is taken after Fade has run, so the fade is timed from the first frame actually
  // drawn.
  if (this->justShown) {
    this->fadeStart = TimeServerTime();
    this->justShown = false;
  }
  zGuiTextLabel::Render();
  gui->SetGlobalColor(saved);
  return true;
}
