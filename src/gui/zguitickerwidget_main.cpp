// zGuiTickerWidget: a text scrolling from right to left.
#include "gfx2/zgfxserver2.h"
#include "gui/zguiserver.h"
#include "gui/zguitickerwidget.h"
#include "kernel/zkernelserver.h"

// Binds zGuiTickerWidget to the script class name zguitickerwidget, derived from zguitextlabel.
Z_IMPLEMENT_CLASS(zGuiTickerWidget, zguitickerwidget, "zguitextlabel")

namespace {
// Left aligned, vertically centred.
constexpr int kTickerFlags = zGfxServer2::Left | zGfxServer2::VCenter;
}  // namespace

// finished starts true, so Render draws nothing until Restart clears it.
zGuiTickerWidget::zGuiTickerWidget()
    : scrollSpeed(3.0f),
      refTimeServer("/sys/servers/time"),
      startPending(true),
      startTime(0.0),
      textExtentDirty(true),
      finished(true) {}

zGuiTickerWidget::~zGuiTickerWidget() {}

// A new text has a new width, so the cached extent is measured again at the next Render.
void zGuiTickerWidget::SetText(const char* t) {
  this->textExtentDirty = true;
  zGuiTextLabel::SetText(t);
}

// Scripts reach this only through v_setscrollspeed_f, which refuses values not above 0 before the
// assert could fire.
void zGuiTickerWidget::SetScrollSpeed(float speed) {
  z_assert(speed > 0.0f);
  this->scrollSpeed = speed;
}

// Restarts the run from the widget's right edge at the current time.
void zGuiTickerWidget::Restart() {
  this->finished = false;
  this->startPending = false;
  this->startTime = this->refTimeServer->GetTime();
}

bool zGuiTickerWidget::Render() {
  if (!this->IsShown()) return false;
  if (this->text.IsEmpty() || this->finished) return true;
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->SetFont(this->ValidateFont());
  const double now = this->refTimeServer->GetTime();
  if (this->startPending) {
    this->startTime = now;
    this->startPending = false;
  }
  if (this->textExtentDirty) {
    this->textExtent = gfx->GetTextExtent(this->text.Get());
    this->textExtentDirty = false;
  }
  // x is the text's left edge, starting at the widget's right edge and moving left: with a right
  // edge of 0.9, speed 3 and 0.1 s elapsed, x = 0.9 - 0.3 = 0.6. On the first frame elapsed is 0,
  // so nothing is drawn.
  const float elapsed = float(now - this->startTime);
  if (elapsed > 0.0f && this->scrollSpeed > 0.0f) {
    rectangle r = this->GetScreenSpaceRect();
    const float x = r.corner1.x - this->scrollSpeed * elapsed;
    // A text 0.2 wide ends its run once x falls below -0.2, which is when its right end has passed
    // screen x 0.
    if (x < -this->textExtent.x) {
      this->finished = true;
    } else {
      const float right = x + this->textExtent.x;
      r.corner0.x = x;
      // The right edge is pulled in to the text's end while that end lies inside the widget. With
      // x = 0.6 and an extent of 0.2, right = 0.8, so the rect spans 0.6 to 0.8.
      if (right < r.corner1.x) r.corner1.x = right;
      zGuiServer::Instance()->DrawText(this->text.Get(), this->color, r, kTickerFlags);
    }
  }
  return true;
}

// Binds zGuiFadeOutTextLabel to zguifadeouttextlabel, derived from zguitextlabel.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiFadeOutTextLabel, zguifadeouttextlabel, "zguitextlabel")

zGuiFadeOutTextLabel::zGuiFadeOutTextLabel() : baseColor(1.0f, 1.0f, 1.0f, 1.0f), fadeOutTime(10.0), textTime(0.0) {}

zGuiFadeOutTextLabel::~zGuiFadeOutTextLabel() {}

// Each new text restarts the fade clock.
void zGuiFadeOutTextLabel::SetText(const char* t) {
  this->textTime = zTimeServer::Instance()->GetTime();
  zGuiTextLabel::SetText(t);
}

// Only the base colour is stored, because RenderText overwrites the drawn colour on every call.
void zGuiFadeOutTextLabel::SetColor(const vector4& c) { this->baseColor = c; }

// Alpha falls linearly from the base alpha to 0 over fadeOutTime seconds, and after that the text
// is not drawn at all. For example, with a fade time of 10 s, 2.5 s elapsed and a base alpha of 1,
// alpha is 0.75. A fade time of 0 skips the division and draws at full alpha only while now has
// not passed textTime.
void zGuiFadeOutTextLabel::RenderText(bool pressed) {
  const double now = zTimeServer::Instance()->GetTime();
  if (now > this->textTime + this->fadeOutTime) return;
  this->color = this->baseColor;
  if (this->fadeOutTime > 0.0) {
    this->color.w = float(1.0 - (now - this->textTime) / this->fadeOutTime) * this->baseColor.w;
  }
  zGuiTextLabel::RenderText(pressed);
}
