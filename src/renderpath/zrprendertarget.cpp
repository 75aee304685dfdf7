// zRpRenderTarget: the render target's size (explicit or relative to the
// display) and the offscreen texture made for it under its name.
#include "renderpath/zrprendertarget.h"

#include "gfx2/zgfxserver2.h"
#include "kernel/ztypes.h"

// A width and height of 0 with relSize 1 means a target the size of the display; see ComputeSize.
zRpRenderTarget::zRpRenderTarget() : format(zTexture2::X8R8G8B8), relSize(1.0f), width(0), height(0) {}

// The copy shares the original's texture and takes its own reference, so each object releases one
// reference in its destructor.
zRpRenderTarget::zRpRenderTarget(const zRpRenderTarget& rhs)
    : name(rhs.name), format(rhs.format), relSize(rhs.relSize), width(rhs.width), height(rhs.height) {
  if (zTexture2* tex = rhs.GetTexture()) {
    tex->AddRef();
    this->refTexture = tex;
  }
}

zRpRenderTarget::~zRpRenderTarget() { this->ReleaseTexture(); }

zRpRenderTarget& zRpRenderTarget::operator=(const zRpRenderTarget& rhs) {
  if (this != &rhs) {
    // The new texture is referenced before the old one is released, so a texture held by both
    // objects never drops to zero in between.
    zTexture2* tex = rhs.GetTexture();
    if (tex) tex->AddRef();
    this->ReleaseTexture();
    this->refTexture = tex;
    this->name = rhs.name;
    this->format = rhs.format;
    this->relSize = rhs.relSize;
    this->width = rhs.width;
    this->height = rhs.height;
  }
  return *this;
}

void zRpRenderTarget::ReleaseTexture() {
  if (zTexture2* tex = this->refTexture.getunsafe()) {
    this->refTexture.invalidate();
    tex->Release();
  }
}

void zRpRenderTarget::ComputeSize(int& w, int& h) const {
  // The explicit size wins only when both width and height are at least 1. Otherwise the size is
  // the display size times relSize, truncated; e.g. 1280x720 at relSize 0.5 gives 640x360.
  if (this->width >= 1 && this->height >= 1) {
    w = this->width;
    h = this->height;
    return;
  }
  const zDisplayMode2& mode = zGfxServer2::Instance()->GetDisplayMode();
  w = (int)(float(mode.GetWidth()) * this->relSize);
  h = (int)(float(mode.GetHeight()) * this->relSize);
}

bool zRpRenderTarget::Validate() {
  // An existing texture is kept, so validating again creates nothing.
  if (this->refTexture.isvalid()) return true;
  // The negated form also rejects NaN, for which both comparisons are false.
  if (!(this->relSize > 0.0f && this->relSize <= 16.0f)) {
    z_printf("zRpRenderTarget: render target '%s' has an unusable relSize %f!\n", this->name.Get(),
             (double)this->relSize);
    return false;
  }
  int w = 0, h = 0;
  this->ComputeSize(w, h);
  if (w < 1 || h < 1 || w > 16384 || h > 16384) {
    z_printf("zRpRenderTarget: render target '%s' has an unusable size %d x %d!\n", this->name.Get(), w, h);
    return false;
  }
  zTexture2* tex = zGfxServer2::Instance()->NewRenderTarget(this->name.Get(), w, h, this->format,
                                                            zTexture2::RenderTargetColor);
  if (!tex) {
    z_printf("zRpRenderTarget: could not create render target '%s' (%d x %d)!\n", this->name.Get(), w, h);
    return false;
  }
  this->refTexture = tex;
  return true;
}
