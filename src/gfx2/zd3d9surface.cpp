// zD3D9Surface: a texture level as a hierarchy object; loading converts pixel formats.
#include "gfx2/zd3d9surface.h"

#include <cstring>

#include "gfx2/zd3d9texture.h"
#include "kernel/zkernelserver.h"

// Gives one mip level of a zD3D9Texture a place in the object hierarchy. SetBaseSurface holds a
// reference on the texture and remembers that level's surface, and SurfaceAlive checks that the
// texture still has that surface before any access. LoadFromMemory locks the level and then does
// one of two things. When format and size match, it copies rows. Otherwise it point-samples the
// source through a 32-bit ARGB value, read with ReadPixel and written with WritePixel, for the six
// convertible formats.
Z_IMPLEMENT_CLASS_NOCMDS(zD3D9Surface, zd3d9surface, "zsurface")

namespace {

// Formats LoadFromMemory converts between.
bool Convertible(zTexture2::Format f) {
  switch (f) {
    case zTexture2::X8R8G8B8:
    case zTexture2::A8R8G8B8:
    case zTexture2::R5G6B5:
    case zTexture2::A1R5G5B5:
    case zTexture2::A4R4G4B4:
    case zTexture2::A8: return true;
    default: return false;
  }
}

// Expands `bits` wide value to 8 bits.
uint32_t Expand(uint32_t v, int bits) { return bits == 0 ? 0xff : (v * 255u + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }

// One pixel as ARGB.
uint32_t ReadPixel(zTexture2::Format f, const uint8_t* p) {
  // 16-bit pixels are stored low byte first.
  uint32_t v16 = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
  switch (f) {
    // In memory the bytes run blue, green, red and then alpha, so p[0] becomes the lowest byte of
    // the ARGB value.
    case zTexture2::X8R8G8B8: return 0xff000000u | uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    case zTexture2::A8R8G8B8: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    case zTexture2::R5G6B5:
      // Example: 0xF800 holds red 31 and nothing else, which gives 0xFFFF0000.
      return 0xff000000u | (Expand((v16 >> 11) & 31, 5) << 16) | (Expand((v16 >> 5) & 63, 6) << 8) | Expand(v16 & 31, 5);
    case zTexture2::A1R5G5B5:
      return ((v16 & 0x8000) ? 0xff000000u : 0u) | (Expand((v16 >> 10) & 31, 5) << 16) |
             (Expand((v16 >> 5) & 31, 5) << 8) | Expand(v16 & 31, 5);
    case zTexture2::A4R4G4B4:
      return (Expand((v16 >> 12) & 15, 4) << 24) | (Expand((v16 >> 8) & 15, 4) << 16) | (Expand((v16 >> 4) & 15, 4) << 8) |
             Expand(v16 & 15, 4);
    case zTexture2::A8: return uint32_t(p[0]) << 24;
    default: return 0;
  }
}

// Writes one ARGB pixel.
void WritePixel(zTexture2::Format f, uint8_t* p, uint32_t c) {
  const uint32_t a = c >> 24, r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
  uint32_t v = 0;
  switch (f) {
    case zTexture2::X8R8G8B8:
    case zTexture2::A8R8G8B8:
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      p[3] = f == zTexture2::X8R8G8B8 ? 0xff : uint8_t(a);
      return;
    case zTexture2::A8: p[0] = uint8_t(a); return;
    // Narrowing keeps the high bits: 8-bit red 255 becomes 31 and 200 becomes 25.
    case zTexture2::R5G6B5: v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); break;
    // Alpha becomes a single bit, set for values from 128 up.
    case zTexture2::A1R5G5B5: v = ((a >= 128) ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); break;
    case zTexture2::A4R4G4B4: v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4); break;
    default: return;
  }
  p[0] = uint8_t(v & 0xff);
  p[1] = uint8_t(v >> 8);
}

// The texture format of a device format (NOFORMAT when there is none).
zTexture2::Format FormatOf(zpFormat f) {
  // Reverse lookup over the enum values 1 to A8 through ToDeviceFormat; the first match is
  // returned.
  for (int i = 1; i <= int(zTexture2::A8); i++) {
    if (zD3D9Texture::ToDeviceFormat(zTexture2::Format(i)) == f) return zTexture2::Format(i);
  }
  return zTexture2::NOFORMAT;
}

}  // namespace

zD3D9Surface::zD3D9Surface() : baseSurface(nullptr), texture(nullptr), level(0), locked(false) {}

zD3D9Surface::~zD3D9Surface() {
  // Unlocks only while the texture still owns the surface that was locked.
  if (this->locked && this->SurfaceAlive()) this->Unlock();
  if (this->texture) this->texture->Release();
}

void zD3D9Surface::SetBaseSurface(zD3D9Texture* tex, int lvl) {
  z_assert(tex && tex->GetTexture2D());
  // AddRef comes before Release, so handing in the texture already held does not drop its count to
  // zero in between.
  tex->AddRef();
  if (this->texture) this->texture->Release();
  this->texture = tex;
  this->level = lvl;
  this->baseSurface = tex->GetTexture2D()->GetSurfaceLevel(lvl);
}

bool zD3D9Surface::SurfaceAlive() {
  return this->baseSurface && this->texture && this->texture->IsLoaded() && this->texture->GetTexture2D() &&
         this->texture->GetTexture2D()->GetSurfaceLevel(this->level) == this->baseSurface;
}

void zD3D9Surface::LoadFromMemory(const void* srcPixels, zTexture2::Format srcFormat, int srcWidth, int srcHeight,
                                  int srcPitch) {
  z_assert(this->baseSurface != NULL);
  z_assert(this->SurfaceAlive());
  const zTexture2::Format dstFormat = FormatOf(this->baseSurface->GetFormat());
  // A direct copy needs identical formats that the device knows, and identical dimensions.
  const bool same = srcFormat == dstFormat && zD3D9Texture::ToDeviceFormat(srcFormat) != zpFormat::Unknown &&
                    srcWidth == this->baseSurface->GetWidth() && srcHeight == this->baseSurface->GetHeight();
  const bool convert = Convertible(srcFormat) && Convertible(dstFormat);
  if (!srcPixels || srcWidth <= 0 || srcHeight <= 0 || (!same && !convert)) {
    z_printf("zD3D9Surface::LoadFromMemory: D3DXLoadSurfaceFromMemory failed.\n");
    z_assert2(false, "SUCCEEDED(hr)");
  }
  int pitch = 0;
  void* bits = nullptr;
  this->Lock(pitch, bits);
  const int dw = this->baseSurface->GetWidth(), dh = this->baseSurface->GetHeight();
  const uint8_t* src = static_cast<const uint8_t*>(srcPixels);
  uint8_t* dst = static_cast<uint8_t*>(bits);
  if (same) {
    const zpTexture* tex = this->texture->GetTexture2D();
    const int rowBytes = tex->GetLevelPitch(this->level);
    // The row count is the level's byte size divided by its pitch.
    const int rows = tex->GetLevelSize(this->level) / rowBytes;
    for (int y = 0; y < rows; y++) std::memcpy(dst + size_t(y) * size_t(pitch), src + size_t(y) * size_t(srcPitch), size_t(rowBytes));
  } else {
    // Point sampling from the source rectangle onto the whole surface.
    const int sbpp = zTexture2::A8 == srcFormat ? 1 : (srcFormat <= zTexture2::A8R8G8B8 ? 4 : 2);
    const int dbpp = zTexture2::A8 == dstFormat ? 1 : (dstFormat <= zTexture2::A8R8G8B8 ? 4 : 2);
    for (int y = 0; y < dh; y++) {
      const int sy = int(int64_t(y) * srcHeight / dh);
      for (int x = 0; x < dw; x++) {
        // Example: a 4-pixel source row on a 2-pixel surface reads source columns 0 and 2; the
        // 64-bit products keep large sizes from overflowing.
        const int sx = int(int64_t(x) * srcWidth / dw);
        const uint32_t c = ReadPixel(srcFormat, src + size_t(sy) * size_t(srcPitch) + size_t(sx) * size_t(sbpp));
        WritePixel(dstFormat, dst + size_t(y) * size_t(pitch) + size_t(x) * size_t(dbpp), c);
      }
    }
  }
  this->Unlock();
}

void zD3D9Surface::Lock(int& pitch, void*& pointer) {
  z_assert(this->baseSurface);
  z_assert(this->SurfaceAlive());
  const bool ok = this->texture->GetTexture2D()->Lock(this->level, 0, 0, pointer, pitch);
  z_assert2(ok, "SUCCEEDED(hr)");
  // The surface stays locked until Unlock, and the destructor unlocks it if it is still alive.
  this->locked = true;
}

void zD3D9Surface::Unlock() {
  z_assert(this->baseSurface);
  z_assert(this->SurfaceAlive());
  z_assert2(this->locked, "SUCCEEDED(hr)");
  this->texture->GetTexture2D()->Unlock(this->level, 0);
  this->locked = false;
}
