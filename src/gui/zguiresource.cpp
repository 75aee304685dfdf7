// zGuiResource: one brush entry of a skin and its texture.
#include "gui/zguiresource.h"

#include "gfx2/zgfxserver2.h"
#include "gfx2/ztexture2.h"
#include "gui/zguiserver.h"
#include "kernel/ztypes.h"

// Starts with a white colour as a static resource with no texture. The texture is loaded on first
// use.
zGuiResource::zGuiResource() : color(1.0f, 1.0f, 1.0f, 1.0f), dynamic(false), touched(false) {}

// Unload covers only a loaded texture. A texture object that exists but never loaded is released
// separately, so it is not kept.
zGuiResource::~zGuiResource() {
  if (this->IsValid()) this->Unload();
  // A texture that never finished loading is given back too.
  if (zTexture2* tex = this->refTexture.getunsafe()) {
    this->refTexture.invalidate();
    tex->Release();
  }
}

// Unloads the current texture, so the next GetTexture loads the new name. A null name is stored as
// empty.
void zGuiResource::SetTextureName(const char* n) {
  if (this->IsValid()) this->Unload();
  this->texName = n ? n : "";
}

// Valid means a texture object exists and it is loaded; an object that failed to load does not
// count.
bool zGuiResource::IsValid() const {
  const zTexture2* tex = this->refTexture.getunsafe();
  return tex && tex->IsLoaded();
}

void zGuiResource::Load() {
  z_assert(!this->IsValid());
  zGfxServer2* gfx = zGfxServer2::Instance();
  if (this->dynamic) {
    const int w = int(this->absRect.Width());
    // The render target's size is truncated from the resource's rectangle: a width of 128.7 gives
    // 128.
    const int h = int(this->absRect.Height());
    zTexture2* rt = gfx->NewRenderTarget(nullptr, w, h, 1, 75);
    if (!rt) z_input_error("zGuiResource: could not load texture %s!", this->name.Get());
    this->refTexture.set(rt);
    return;
  }
  z_assert(!this->texName.IsEmpty());
  // Reuses a texture object left by an earlier failed load, and creates one only when there is
  // none.
  if (!this->refTexture.isvalid()) this->refTexture.set(gfx->NewTexture(this->texName.Get()));
  zTexture2* tex = this->refTexture.getunsafe();
  if (!tex) z_input_error("zGuiResource: could not load texture %s!", this->texName.Get());
  if (tex->IsLoaded()) return;
  tex->SetFilename(this->texName);
  if (!tex->Load()) {
    const zString why = tex->GetLoadError();
    // The reason for the failure is appended in parentheses only when the texture reports one.
    z_input_error("zGuiResource: could not load texture %s!%s%s%s\n", this->texName.Get(), why.IsEmpty() ? "" : " (",
                  why.Get(), why.IsEmpty() ? "" : ")");
  }
}

void zGuiResource::Unload() {
  z_assert(this->IsValid());
  zTexture2* tex = this->refTexture.get();
  // The ref is cleared before the release, so the resource never points to a texture it has given
  // back.
  this->refTexture.invalidate();
  tex->Release();
}

// Loads the texture on first use, and again after Unload or after SetTextureName.
zTexture2* zGuiResource::GetTexture() {
  if (!this->IsValid()) this->Load();
  return this->refTexture.get();
}

int zGuiResource::GetTextureWidth() { return this->GetTexture()->GetWidth(); }

int zGuiResource::GetTextureHeight() { return this->GetTexture()->GetHeight(); }

// Converts the pixel rectangle into texture coordinates and flips v, so pixel row 0 maps to v = 1.
// Half a texel is added on the left and top edges. Example: a 256 by 256 texture at a ratio of 1,
// with a rectangle at (0, 0) of size 64 by 32, gives u from 0.002 to 0.25 and v from 0.875 to
// 0.998. The result is recomputed on each call and kept in uvRect.
const rectangle& zGuiResource::GetUvRect() {
  const float ratio = zGuiServer::Instance()->GetTexelMappingRatio();
  const float texW = float(this->GetTextureWidth()) * ratio;
  const float texH = float(this->GetTextureHeight()) * ratio;
  const float x = this->absRect.corner0.x;
  const float y = this->absRect.corner0.y;
  const float w = this->absRect.Width();
  const float h = this->absRect.Height();
  this->uvRect.corner0.x = (x + 0.5f) / texW;
  this->uvRect.corner0.y = 1.0f - (y + h) / texH;
  this->uvRect.corner1.x = (x + w) / texW;
  this->uvRect.corner1.y = 1.0f - (y + 0.5f) / texH;
  return this->uvRect;
}
