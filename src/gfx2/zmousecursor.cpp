// zMouseCursor: cursor description with a shared, counted texture.
#include "gfx2/zmousecursor.h"

#include "gfx2/zgfxserver2.h"
#include "resource/zresource.h"

namespace {
// The resource behind a texture (textures are resources through their first base).
zResource* AsResource(zTexture2* tex) { return static_cast<zResource*>(zFwdRefBase(tex)); }
}  // namespace

zMouseCursor::zMouseCursor() : hotspotX(0), hotspotY(0) {}

// The members are set before assigning, so operator= finds no texture held.
zMouseCursor::zMouseCursor(const zMouseCursor& rhs) : hotspotX(0), hotspotY(0) { *this = rhs; }

zMouseCursor::~zMouseCursor() { this->Clear(); }

// The target must hold no texture. The copy takes one more reference to the same texture, and each
// cursor gives its own back in Unload.
zMouseCursor& zMouseCursor::operator=(const zMouseCursor& rhs) {
  if (this == &rhs) return *this;
  z_assert(!this->refTexture.isvalid());
  this->filename = rhs.filename;
  this->hotspotX = rhs.hotspotX;
  this->hotspotY = rhs.hotspotY;
  if (rhs.refTexture.isvalid()) {
    zTexture2* tex = rhs.refTexture.get();
    zFwdRefBase(tex)->AddRef();
    this->refTexture.set(tex);
  }
  return *this;
}

void zMouseCursor::SetFilename(const char* path) {
  z_assert(path);
  this->filename = path;
  if (this->IsLoaded()) this->Unload();
}

const char* zMouseCursor::GetFilename() const { return this->filename.IsEmpty() ? nullptr : this->filename.Get(); }

// The texture comes from the graphics server by file name. A texture already loaded, for example
// shared with a copied cursor, is reused; otherwise it is given the name and loaded.
bool zMouseCursor::Load() {
  z_assert(!this->IsLoaded());
  z_assert(!this->filename.IsEmpty());
  zTexture2* tex = zGfxServer2::Instance()->NewTexture(this->filename.Get());
  if (tex) this->refTexture.set(tex);
  z_assert(this->refTexture.isvalid());
  zResource* res = AsResource(tex);
  if (res->IsLoaded()) return true;
  res->SetFilename(this->filename);
  return res->Load();
}

// The reference is dropped before Release, so the cursor no longer counts as loaded when the
// texture may go away.
void zMouseCursor::Unload() {
  z_assert(this->IsLoaded());
  zReferenced* tex = this->refTexture.getbase();
  this->refTexture.invalidate();
  tex->Release();
}

// The destructor calls this: the file name is cleared and the cursor's texture reference given
// back.
void zMouseCursor::Clear() {
  this->filename.Delete();
  if (this->IsLoaded()) this->Unload();
}
