// zGuiTextLabel: text drawn with a named font over the label's brush.
#include "gui/zguitextlabel.h"

#include <cmath>
#include <cstdlib>

#include "gfx2/zfont2.h"
#include "gfx2/zgfxserver2.h"
#include "gui/zguiserver.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"

Z_IMPLEMENT_CLASS(zGuiTextLabel, zguitextlabel, "zguilabel")

zGuiTextLabel::zGuiTextLabel()
    : fontName("GuiDefault"),
      color(1.0f, 1.0f, 1.0f, 1.0f),
      blinkColor(0.9f, 0.9f, 0.9f, 1.0f),
      pressedOffset(0.0015f, 0.0015f),
      alignment(Center),
      border(DefaultBorder, 0.0f),
      clipping(true),
      wordBreak(false),
      vCenter(true) {}

// The reference is invalidated before Release, so the label never holds a font the release may
// free. FindFont took exactly one reference, and this gives it back.
zGuiTextLabel::~zGuiTextLabel() {
  if (zFont2* font = this->refFont.getunsafe()) {
    this->refFont.invalidate();
    font->Release();
  }
}

void zGuiTextLabel::SetText(const char* t) {
  // Non-null is a precondition. SetInt relies on it by passing its own formatted buffer.
  z_assert(t);
  this->text = t;
}

const char* zGuiTextLabel::GetText() const { return this->text.Get(); }

void zGuiTextLabel::SetFont(const char* name) {
  z_assert(name);
  this->fontName = name;
}

void zGuiTextLabel::SetColor(const vector4& c) { this->color = c; }

// 42 becomes the text "42" and -7 becomes "-7", replacing whatever text the label had.
void zGuiTextLabel::SetInt(int i) {
  zString s;
  s.Format("%d", i);
  this->SetText(s.Get());
}

int zGuiTextLabel::GetInt() const {
  // The text as the class keeps it (a text entry's is its line). A number out of the int range is clamped
  // instead of overflowing.
  const char* t = this->GetText();
  // Null text parses as "". strtol reads base 10 up to the first non-digit: "12px" gives 12 and
  // "abc" gives 0.
  const long v = std::strtol(t ? t : "", nullptr, 10);
  // Where long is 64 bits wide, "99999999999" parses to a value above the int range and comes back
  // as 2147483647. Very negative text clamps the same way at the lower bound.
  if (v > 2147483647L) return 2147483647;
  if (v < -2147483647L - 1) return -2147483647 - 1;
  return int(v);
}

zFont2* zGuiTextLabel::FindFont() {
  // The font is looked up once and cached in refFont with one added reference, which the
  // destructor releases. A missing resource server or font returns null without caching, so the
  // next call tries again.
  if (!this->refFont.isvalid()) {
    zResourceServer* rs = dynamic_cast<zResourceServer*>(zKernelServer::Instance()->Lookup("/sys/servers/resource"));
    zFont2* font = rs ? dynamic_cast<zFont2*>(rs->FindResource(this->fontName.Get(), zResource::Font)) : nullptr;
    if (!font) return nullptr;
    font->AddRef();
    this->refFont.set(font);
  }
  return this->refFont.getunsafe();
}

zFont2* zGuiTextLabel::ValidateFont() {
  zFont2* font = this->FindFont();
  // This is the reporting variant of FindFont. It is used wherever text must actually be drawn or
  // measured.
  if (!font) z_input_error("zGuiTextLabel %s: Unknown font '%s'!", this->GetName(), this->fontName.Get());
  return font;
}

// Exactly one horizontal flag is chosen, and any alignment other than Left or Right gives Center.
// The clip, word-break and vertical-centering flags are then OR-ed on top.
int zGuiTextLabel::GetTextFlags() const {
  int flags;
  if (this->alignment == Left) {
    flags = zGfxServer2::Left;
  } else if (this->alignment == Right) {
    flags = zGfxServer2::Right;
  } else {
    flags = zGfxServer2::Center;
  }
  if (!this->clipping) flags |= zGfxServer2::NoClip;
  if (this->wordBreak) flags |= zGfxServer2::WordBreak;
  if (this->vCenter) flags |= zGfxServer2::VCenter;
  return flags;
}

void zGuiTextLabel::RenderText(bool pressed) {
  // Empty text returns before any font lookup, so an unknown font goes unreported while the label
  // is empty.
  if (this->text.IsEmpty()) return;
  zFont2* font = this->ValidateFont();
  zGfxServer2::Instance()->SetFont(font);
  const int flags = this->GetTextFlags();
  // The border shrinks the rectangle on both sides. For example, (0.1,0.2)-(0.5,0.3) with border
  // (0.004,0) becomes (0.104,0.2)-(0.496,0.3).
  rectangle r = this->GetScreenSpaceRect();
  r.corner0 += this->border;
  r.corner1 -= this->border;
  zGuiServer* gui = zGuiServer::Instance();
  // Pressed text uses the base color and shifts both corners by pressedOffset (0.0015 each way by
  // default). Blinking does not apply to it.
  if (pressed) {
    gui->DrawText(this->text.Get(), this->color,
                  rectangle(r.corner0 + this->pressedOffset, r.corner1 + this->pressedOffset), flags);
  } else {
    gui->DrawText(this->text.Get(), this->GetTextDrawColor(false), r, flags);
  }
}

const vector4& zGuiTextLabel::GetTextDrawColor(bool pressed) const {
  // Blinking needs a positive rate. With blinkRate 1.5, time 2.8 gives fmod 1.3 > 0.5 and so
  // blinkColor, while time 3.2 gives 0.2 and so color. The blink color therefore shows for the
  // last two thirds of each period.
  if (!pressed && this->blinking && this->blinkRate > 0.0 &&
      std::fmod(zGuiServer::Instance()->GetTime(), this->blinkRate) > this->blinkRate / 3.0) {
    return this->blinkColor;
  }
  return this->color;
}

bool zGuiTextLabel::Render() {
  if (!this->shown) return false;
  // The base label draws first, so the text lies over its brush.
  zGuiLabel::Render();
  this->RenderText(false);
  return true;
}

float zGuiTextLabel::WidthFor(const char* fontName, const char* text) {
  zGuiServer* gui = zGuiServer::Instance();
  const float displayWidth = gui->GetDisplaySize().x;
  // This is one pixel in normalized units: about 0.00098 on a display 1024 wide. A zero display
  // width adds nothing.
  const float pixel = displayWidth > 0.0f ? 1.0f / displayWidth : 0.0f;
  // The result is measured by font name through the GUI server, so no label instance or cached
  // font is needed.
  return gui->GetTextExtent(fontName, text).x + 2.0f * DefaultBorder + pixel;
}

vector2 zGuiTextLabel::GetTextExtent() {
  zFont2* font = this->ValidateFont();
  zGfxServer2* gfx = zGfxServer2::Instance();
  // The graphics server's current font is saved and restored, so measuring does not change the
  // font later drawing uses.
  zFont2* saved = gfx->GetFont();
  gfx->SetFont(font);
  const char* t = this->GetText();
  const vector2 extent = gfx->GetTextExtent(t ? t : "");
  gfx->SetFont(saved);
  return extent;
}
