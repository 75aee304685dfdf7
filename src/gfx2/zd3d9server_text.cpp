//------------------------------------------------------------------------------
//  zd3d9server_text.cpp
//  Text of the graphics server: drawn at once (DrawText), measured
//  (GetTextExtent), or queued and drawn at the end of the scene (Text and
//  DrawTextBuffer).
//------------------------------------------------------------------------------
#include "gfx2/zd3d9font.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zfontdesc.h"
#include "kernel/ztypes.h"

namespace {

// A colour as ARGB, each component times 255, truncated.
uint32_t TextPackARGB(const vector4& c) {
  auto comp = [](float f) -> uint32_t {
    float v = f * 255.0f;
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return uint32_t(v);
  };
  return (comp(c.w) << 24) | (comp(c.x) << 16) | (comp(c.y) << 8) | comp(c.z);
}

// The device text format of the server's text flags (word break is done by the server).
unsigned TextFormat(int flags) {
  unsigned format = 0;
  if (flags & zGfxServer2::Bottom) format |= zpTextBottom;
  if (flags & zGfxServer2::Center) format |= zpTextCenter;
  if (flags & zGfxServer2::Right) format |= zpTextRight;
  if (flags & zGfxServer2::VCenter) format |= zpTextVCenter;
  if (flags & zGfxServer2::NoClip) format |= zpTextNoClip;
  if (flags & zGfxServer2::ExpandTabs) format |= zpTextExpandTabs;
  return format;
}

}  // namespace

//------------------------------------------------------------------------------
/**
  The first time only: the font "Default" (Arial, 16 pixels, bold,
  antialiased) is made and, when no font is current, becomes the current
  font. A default font that does not load
  is fatal.
*/
void zD3D9Server::CreateDefaultFont() {
  if (this->drawRes.refDefaultFont.isvalid()) return;
  zFontDesc desc;
  desc.SetHeight(16);
  desc.SetWeight(zFontDesc::Bold);
  desc.SetAntiAliased(true);
  desc.SetTypeFace("Arial");
  zFont2* font = this->NewFont("Default", desc);
  z_assert(font);
  if (!font->IsLoaded() && !font->Load()) z_input_error("zD3D9Server: Failed to load default font!\n");
  this->drawRes.refDefaultFont.set(font);
  // made on first use: a font the caller chose already stays current
  if (!this->refFont.isvalid()) this->SetFont(font);
}

//------------------------------------------------------------------------------
void zD3D9Server::DrawText(const char* text, const vector4& color, const rectangle& rect, int flags) {
  this->profGUIDrawText.StartAccum();
  z_assert(text);
  if (this->d3d9Device) this->CreateDefaultFont();
  zD3D9Font* font = static_cast<zD3D9Font*>(this->refFont.getunsafe());
  // An empty text draws nothing (and has nothing to break into lines).
  if (font && this->d3d9Device && text[0] != 0) {
    if (!font->IsLoaded()) font->Load();
    if (font->IsLoaded()) {
      const float w = float(this->GetDisplayMode().GetWidth());
      const float h = float(this->GetDisplayMode().GetHeight());
      zpRect r;
      r.left = int(w * rect.corner0.x);
      r.top = int(h * rect.corner0.y);
      r.right = int(w * rect.corner1.x);
      r.bottom = int(h * rect.corner1.y);
      const unsigned format = TextFormat(flags);
      zString str(text);
      if (flags & WordBreak) {
        zString broken;
        this->BreakLines(str, rect, broken);
        str = broken;
      }
      font->DrawText(str.Get(), -1, r, format, TextPackARGB(color));
    }
  }
  this->profGUIDrawText.StopAccum();
}

//------------------------------------------------------------------------------
/**
  Measures the text with a dot appended and the dot alone, so that trailing
  spaces count in the width.
*/
vector2 zD3D9Server::GetTextExtent(const char* text) {
  this->profGUIGetTextExtent.StartAccum();
  z_assert(text);
  if (this->d3d9Device) this->CreateDefaultFont();
  const vector2 result = this->MeasureText(static_cast<zD3D9Font*>(this->refFont.getunsafe()), text);
  this->profGUIGetTextExtent.StopAccum();
  return result;
}

//------------------------------------------------------------------------------
vector2 zD3D9Server::GetQueuedTextExtent(const char* text) {
  z_assert(text);
  if (!this->d3d9Device) return vector2(0.0f, 0.0f);
  this->CreateDefaultFont();
  return this->MeasureText(static_cast<zD3D9Font*>(this->drawRes.refDefaultFont.getunsafe()), text);
}

//------------------------------------------------------------------------------
vector2 zD3D9Server::MeasureText(zD3D9Font* font, const char* text) {
  vector2 result(0.0f, 0.0f);
  if (font) {
    if (!font->IsLoaded()) font->Load();
    if (font->IsLoaded()) {
      zString withDot(text);
      withDot.Append(".");
      zpRect dotRect, textRect;
      font->DrawText(".", -1, dotRect, zpTextCalcRect | zpTextNoClip, 0);
      font->DrawText(withDot.Get(), -1, textRect, zpTextCalcRect | zpTextNoClip, 0);
      const float width = float((textRect.right - textRect.left) - (dotRect.right - dotRect.left));
      const float height = float(textRect.bottom - textRect.top);
      const float w = float(this->GetDisplayMode().GetWidth());
      const float h = float(this->GetDisplayMode().GetHeight());
      if (w > 0.0f && h > 0.0f) result.Set(width / w, height / h);
    }
  }
  return result;
}

//------------------------------------------------------------------------------
void zD3D9Server::Text(const char* text, const vector4& color, float x, float y) {
  TextEntry entry;
  entry.text = text ? text : "";
  entry.color = color;
  entry.x = x;
  entry.y = y;
  this->drawRes.textQueue.push_back(entry);
}

//------------------------------------------------------------------------------
void zD3D9Server::DrawTextBuffer() {
  this->profGUIDrawText.StartAccum();
  if (!this->drawRes.textQueue.empty()) {
    z_assert(this->d3d9Device);
    this->SetMesh(nullptr, nullptr);
    this->CreateDefaultFont();
    zD3D9Font* font = static_cast<zD3D9Font*>(this->drawRes.refDefaultFont.get());
    if (!font->IsLoaded()) font->Load();
    const int w = this->GetDisplayMode().GetWidth();
    const int h = this->GetDisplayMode().GetHeight();
    for (const TextEntry& entry : this->drawRes.textQueue) {
      if (!font->IsLoaded()) break;
      const int left = int((entry.x + 1.0f) * 0.5f * float(w));
      const int top = int((entry.y + 1.0f) * 0.5f * float(h));
      const unsigned format = zpTextSingleLine | zpTextNoClip;
      // the shadow: black with the text's alpha, one pixel right and down
      zpRect shadow = {left + 1, top + 1, w, h};
      vector4 black(0.0f, 0.0f, 0.0f, entry.color.w);
      font->DrawText(entry.text.Get(), -1, shadow, format, TextPackARGB(black));
      zpRect r = {left, top, w, h};
      font->DrawText(entry.text.Get(), -1, r, format, TextPackARGB(entry.color));
    }
    this->drawRes.textQueue.clear();
  }
  this->profGUIDrawText.StopAccum();
}
