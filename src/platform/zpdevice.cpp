// The backend-free part of the device layer: state defaults and the state
// kept for every backend, buffers with their CPU copies, textures with their
// level copies, program uniform stores and the backend switch.
#include "platform/zpdevice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "kernel/ztypes.h"
#include "platform/zpdevicegl.h"
#include "platform/zpdevicerec.h"



namespace {
// New devices use OpenGL unless SetDefaultBackend chooses the recording backend.
zpBackend g_defaultBackend = zpBackend::GL;
}  // namespace

//------------------------------------------------------------------------------
// Helpers

int zpAttribLocation(zpDeclUsage usage, int usageIndex) {
  // Position 0 is at 0. Positions 1 to 6 are at 5 to 10, the texture-coordinate 1 to 6 slots.
  // Normal 0 is at 1. Normals 1 to 5 are at 11 to 15, and normal 6 takes colour 1's slot 3. All 16
  // locations 0 to 15 are used.
  switch (usage) {
    // Blend shapes bring up to seven positions and normals: the further ones share the
    // locations of texture coordinates 1..7, tangent, binormal, blend weights and indices
    // and colour 1, which a blend-shape mesh does not feed (the first element a
    // declaration gives a location keeps it).
    case zpDeclUsage::Position:
      return (usageIndex >= 0 && usageIndex < 7) ? (0 == usageIndex ? 0 : 4 + usageIndex) : -1;
    case zpDeclUsage::Normal:
      if (0 == usageIndex) return 1;
      if (usageIndex >= 1 && usageIndex <= 5) return 10 + usageIndex;
      return 6 == usageIndex ? 3 : -1;
    case zpDeclUsage::Color:
      return (usageIndex >= 0 && usageIndex < 2) ? 2 + usageIndex : -1;
    case zpDeclUsage::TexCoord:
      return (usageIndex >= 0 && usageIndex < 8) ? 4 + usageIndex : -1;
    case zpDeclUsage::Tangent:
      return usageIndex == 0 ? 12 : -1;
    case zpDeclUsage::Binormal:
      return usageIndex == 0 ? 13 : -1;
    case zpDeclUsage::BlendWeight:
      return usageIndex == 0 ? 14 : -1;
    case zpDeclUsage::BlendIndices:
      return usageIndex == 0 ? 15 : -1;
    default:
      return -1;
  }
}

// Byte sizes of one vertex element. An unlisted type gives 0.
int zpDeclTypeSize(zpDeclType type) {
  switch (type) {
    case zpDeclType::Float1: return 4;
    case zpDeclType::Float2: return 8;
    case zpDeclType::Float3: return 12;
    case zpDeclType::Float4: return 16;
    case zpDeclType::Color: return 4;
    case zpDeclType::UByte4: return 4;
    case zpDeclType::Short2: return 4;
    case zpDeclType::Short4: return 8;
    case zpDeclType::UByte4N: return 4;
    case zpDeclType::Short2N: return 4;
    case zpDeclType::Short4N: return 8;
    case zpDeclType::UShort2N: return 4;
    case zpDeclType::UShort4N: return 8;
    case zpDeclType::Float16_2: return 4;
    case zpDeclType::Float16_4: return 8;
  }
  return 0;
}

//------------------------------------------------------------------------------
// zpDeviceObject

zpDeviceObject::zpDeviceObject(zpDevice* dev) : device(dev) {
  // The device counts live objects. The destructor calls back into the device, so the device must
  // outlive each object.
  z_assert(dev);
  dev->ObjectCreated();
}

zpDeviceObject::~zpDeviceObject() { this->device->ObjectDestroyed(); }

//------------------------------------------------------------------------------
// zpBuffer

zpBuffer::zpBuffer(zpDevice* dev, unsigned bytes, unsigned use, bool shadowed)
    : zpDeviceObject(dev), size(bytes), usage(use), keepShadow(shadowed) {
  // The trailing () zero-fills the CPU shadow copy, so a shadowed buffer reads as zeroes before
  // its first write.
  if (shadowed) this->shadow.reset(new uint8_t[bytes]());
}

// Unbinds this buffer from any stream or index slot that still holds it.
zpBuffer::~zpBuffer() { this->device->ForgetBuffer(this); }

// Destroying the bound declaration or program clears the device binding, so no draw uses a deleted
// object.
zpVertexDeclaration::~zpVertexDeclaration() {
  if (this->device->GetVertexDeclaration() == this) this->device->SetVertexDeclaration(nullptr);
}

zpDepthStencil::~zpDepthStencil() { this->device->ForgetSurface(this); }

zpProgram::~zpProgram() {
  if (this->device->GetProgram() == this) this->device->SetProgram(nullptr);
}

// This Download copies nothing into the staging copy.
void zpBuffer::Download(unsigned, unsigned, uint8_t*) {}

// Returns a pointer into a whole-buffer staging copy, at the locked offset. For example, with a
// total of 100 bytes and a discarding lock of 30 bytes at 20 on a buffer not yet on the device,
// bytes 0 to 19 and 50 to 99 are zeroed and 20 to 49 are left for the caller.
uint8_t* zpBuffer::LockDevice(unsigned offset, unsigned bytes, unsigned flags) {
  // The staging copy spans the whole buffer so that a first, partial lock can make the whole storage.
  const unsigned total = this->GetSize();
  this->staging.reset(new (std::nothrow) uint8_t[total]);
  if (!this->staging) return nullptr;
  uint8_t* s = this->staging.get();
  if (!this->onDevice) {
    // Nothing on the device yet: the buffer reads as zeroes, except where a discarding locker writes.
    if (flags & zpLockDiscard) {
      std::memset(s, 0, offset);
      std::memset(s + offset + bytes, 0, total - offset - bytes);
    } else {
      std::memset(s, 0, total);
    }
  } else if (!(flags & zpLockDiscard)) {
    // Only the locked range is fetched. The rest of staging is not read back, because UnlockDevice
    // sends back only that range.
    this->Download(offset, bytes, s + offset);
  }
  return s + offset;
}

// Read-only locks upload nothing. A discarding lock, or a first upload, sends the whole buffer so
// the device storage is made in full. Otherwise only the locked range goes back. The staging copy
// is always freed.
void zpBuffer::UnlockDevice() {
  if (!(this->lockFlags & zpLockReadOnly)) {
    if ((this->lockFlags & zpLockDiscard) || !this->onDevice) {
      this->Upload(0, this->GetSize(), true);
    } else {
      this->Upload(this->lockOffset, this->lockSize, false);
    }
  }
  this->staging.reset();
}

// One lock at a time, and a second Lock returns null. The pair (0, 0) means the whole buffer. The
// range test uses total - offset so offset + bytes cannot overflow: with 64 bytes, (60, 8) fails
// because 8 > 4. Shadowed buffers hand out the shadow itself.
void* zpBuffer::Lock(unsigned offset, unsigned bytes, unsigned flags) {
  if (this->locked) return nullptr;
  const unsigned total = this->GetSize();
  if (offset == 0 && bytes == 0) bytes = total;
  if (offset > total || bytes > total - offset || bytes == 0) return nullptr;
  uint8_t* p = nullptr;
  if (this->keepShadow) {
    p = this->shadow.get() + offset;
  } else {
    p = this->LockDevice(offset, bytes, flags);
    if (!p) return nullptr;
  }
  this->locked = true;
  this->lockOffset = offset;
  this->lockSize = bytes;
  this->lockFlags = flags;
  return p;
}

// Unlock without a lock does nothing. After any write lock the buffer counts as present on the
// device, which switches later partial unlocks to range uploads.
void zpBuffer::Unlock() {
  if (!this->locked) return;
  this->locked = false;
  if (!this->keepShadow) {
    this->UnlockDevice();
  } else if (this->lockFlags & zpLockReadOnly) {
    return;
  } else if (this->lockFlags & zpLockDiscard) {
    this->Upload(0, this->GetSize(), true);
  } else {
    this->Upload(this->lockOffset, this->lockSize, false);
  }
  if (!(this->lockFlags & zpLockReadOnly)) this->onDevice = true;
}

//------------------------------------------------------------------------------
// zpTexture

zpTexture::zpTexture(zpDevice* dev, zpTextureType t, int w, int h, int levels, zpFormat fmt, unsigned use)
    : zpDeviceObject(dev), type(t), width(w), height(h), numLevels(levels), format(fmt), usage(use) {
  const int faces = (t == zpTextureType::Cube) ? 6 : 1;
  this->cpuLevels.resize(size_t(faces) * size_t(levels));
  this->lockFlags.assign(size_t(faces) * size_t(levels), 0xffffffffu);
  this->stale.assign(size_t(faces) * size_t(levels), 0);
}

// Each surface is unbound from the device before it is deleted, then the texture itself is
// unbound.
zpTexture::~zpTexture() {
  for (zpSurface* s : this->surfaces) {
    this->device->ForgetSurface(s);
    delete s;
  }
  this->device->ForgetTexture(this);
}

void zpTexture::MakeSurfaces() {
  const int faces = (this->type == zpTextureType::Cube) ? 6 : 1;
  this->surfaces.resize(size_t(faces) * size_t(this->numLevels));
  for (int f = 0; f < faces; f++) {
    // Each face and level gets its surface at the same slot index its CPU copy uses.
    for (int l = 0; l < this->numLevels; l++) this->surfaces[size_t(this->Slot(l, f))] = this->NewSurface(l, f);
  }
}

zpSurface* zpTexture::GetSurfaceLevel(int level, int face) {
  const int faces = (this->type == zpTextureType::Cube) ? 6 : 1;
  if (level < 0 || level >= this->numLevels || face < 0 || face >= faces) return nullptr;
  return this->surfaces[size_t(this->Slot(level, face))];
}

// Level sizes halve and stop at 1. A width of 100 is 12 at level 3 and 1 at level 7.
int zpTexture::GetLevelWidth(int level) const { return std::max(1, this->width >> level); }

int zpTexture::GetLevelHeight(int level) const { return std::max(1, this->height >> level); }

// Compressed rows are rows of 4x4 blocks. A width of 10 in DXT1 is 3 blocks × 8 bytes = 24 bytes.
int zpTexture::GetLevelPitch(int level) const {
  const int w = this->GetLevelWidth(level);
  if (zpFormatIsCompressed(this->format)) {
    return std::max(1, (w + 3) / 4) * (this->format == zpFormat::DXT1 ? 8 : 16);
  }
  return w * zpFormatBytesPerPixel(this->format);
}

// Compressed heights are also counted in block rows, so a height of 10 gives 3 rows.
int zpTexture::GetLevelSize(int level) const {
  const int h = this->GetLevelHeight(level);
  const int rows = zpFormatIsCompressed(this->format) ? std::max(1, (h + 3) / 4) : h;
  return this->GetLevelPitch(level) * rows;
}

namespace {

// The source taps of a linear blit from `from` texels to `to`: for each target texel the two
// neighbours around its centre and the weight of the second.
struct Tap {
  int a, b;
  float w;
};

// Target centres are mapped onto the source and clamped at the edges. From 5 to 2 the scale is
// 2.5: texel 0 samples at 0.75, giving taps 0 and 1 with weight 0.75, and texel 1 samples at 3.25,
// giving taps 3 and 4 with weight 0.25.
std::vector<Tap> Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<size_t>(to));
  const float scale = float(from) / float(to);
  for (int i = 0; i < to; i++) {
    const float s = (float(i) + 0.5f) * scale - 0.5f;
    const float f = std::floor(s);
    const int a = int(f);
    taps[size_t(i)] = {std::clamp(a, 0, from - 1), std::clamp(a + 1, 0, from - 1), s - f};
  }
  return taps;
}

}  // namespace

// Builds every lower level from the one above on the CPU, for 8-bit-per-channel formats only. It
// refuses render targets and stale top levels, because their CPU copy may be older than the
// device. Only the CPU copies are filled here: nothing is sent to the device.
bool zpTexture::DownsampleLevels() {
  int bpp = 0;
  switch (this->format) {
    case zpFormat::R8G8B8: bpp = 3; break;
    case zpFormat::X8R8G8B8:
    case zpFormat::A8R8G8B8: bpp = 4; break;
    case zpFormat::A8: bpp = 1; break;
    default: return false;
  }
  if (this->usage & zpUsageRenderTarget) return false;
  const int faces = (this->type == zpTextureType::Cube) ? 6 : 1;
  for (int f = 0; f < faces; f++) {
    if (this->stale[size_t(this->Slot(0, f))]) return false;
  }
  for (int f = 0; f < faces; f++) {
    std::vector<uint8_t>& top = this->cpuLevels[size_t(this->Slot(0, f))];
    if (top.empty()) top.assign(size_t(this->GetLevelSize(0)), 0);  // never written: zeroes, as on the device
    for (int l = 1; l < this->numLevels; l++) {
      const std::vector<uint8_t>& src = this->cpuLevels[size_t(this->Slot(l - 1, f))];
      std::vector<uint8_t>& dst = this->cpuLevels[size_t(this->Slot(l, f))];
      const int sw = this->GetLevelWidth(l - 1), dw = this->GetLevelWidth(l), dh = this->GetLevelHeight(l);
      dst.resize(size_t(this->GetLevelSize(l)));
      const int sh = this->GetLevelHeight(l - 1);
      const size_t srcPitch = size_t(sw) * size_t(bpp);
      uint8_t* out = dst.data();
      // An exact halving averages 2x2 texels. For example, 1, 2, 2 and 2 give (7 + 2) >> 2 = 2.
      // Odd sizes, such as 5 to 2 or a height already at 1, use the bilinear taps instead.
      if (sw == 2 * dw && sh == 2 * dh) {
        // Exact halving: each texel is the mean of four, rounded half up, as the taps below give it.
        for (int y = 0; y < dh; y++) {
          const uint8_t* r0 = src.data() + size_t(2 * y) * srcPitch;
          const uint8_t* r1 = r0 + srcPitch;
          for (int x = 0; x < dw; x++) {
            const size_t a = size_t(2 * x) * size_t(bpp), b = a + size_t(bpp);
            for (int c = 0; c < bpp; c++) {
              *out++ = uint8_t((unsigned(r0[a + size_t(c)]) + r0[b + size_t(c)] + r1[a + size_t(c)] + r1[b + size_t(c)] + 2u) >> 2);
            }
          }
        }
        this->stale[size_t(this->Slot(l, f))] = 0;
        continue;
      }
      // Bilinear filtering: horizontal blends in both source rows, then a vertical blend, rounded
      // to nearest.
      const std::vector<Tap> xs = Taps(sw, dw), ys = Taps(sh, dh);
      for (const Tap& y : ys) {
        const uint8_t* r0 = src.data() + size_t(y.a) * srcPitch;
        const uint8_t* r1 = src.data() + size_t(y.b) * srcPitch;
        for (const Tap& x : xs) {
          const size_t a = size_t(x.a) * size_t(bpp), b = size_t(x.b) * size_t(bpp);
          for (int c = 0; c < bpp; c++) {
            const float top0 = float(r0[a + size_t(c)]) + (float(r0[b + size_t(c)]) - float(r0[a + size_t(c)])) * x.w;
            const float bot0 = float(r1[a + size_t(c)]) + (float(r1[b + size_t(c)]) - float(r1[a + size_t(c)])) * x.w;
            *out++ = uint8_t(std::floor(top0 + (bot0 - top0) * y.w + 0.5f));
          }
        }
      }
      this->stale[size_t(this->Slot(l, f))] = 0;
    }
  }
  return true;
}

// Each face and level can be locked once at a time. The CPU copy is refreshed from the device
// first for render targets and for stale slots, and it is made zeroed if it was never written. The
// pitch returned is the level pitch computed above.
bool zpTexture::Lock(int level, int face, unsigned flags, void*& bits, int& pitch) {
  const int faces = (this->type == zpTextureType::Cube) ? 6 : 1;
  if (level < 0 || level >= this->numLevels || face < 0 || face >= faces) return false;
  const size_t slot = size_t(this->Slot(level, face));
  if (this->lockFlags[slot] != 0xffffffffu) return false;
  std::vector<uint8_t>& copy = this->cpuLevels[slot];
  if (copy.empty()) copy.assign(size_t(this->GetLevelSize(level)), 0);
  // Render targets change on the device; other textures through locks and mip generation.
  if ((this->usage & zpUsageRenderTarget) || this->stale[slot]) {
    this->Download(level, face, copy.data());
    this->stale[slot] = 0;
  }
  this->lockFlags[slot] = flags;
  bits = copy.data();
  pitch = this->GetLevelPitch(level);
  return true;
}

// Unlocking an unlocked slot does nothing. Write locks upload the whole level from the CPU copy.
void zpTexture::Unlock(int level, int face) {
  const int faces = (this->type == zpTextureType::Cube) ? 6 : 1;
  if (level < 0 || level >= this->numLevels || face < 0 || face >= faces) return;
  const size_t slot = size_t(this->Slot(level, face));
  if (this->lockFlags[slot] == 0xffffffffu) return;
  const unsigned flags = this->lockFlags[slot];
  this->lockFlags[slot] = 0xffffffffu;
  if (!(flags & zpLockReadOnly)) this->Upload(level, face, this->cpuLevels[slot].data());
}

//------------------------------------------------------------------------------
// zpProgram

int zpProgram::FindUniform(const char* name) const {
  if (!name) return -1;
  std::string n(name);
  if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
  for (size_t i = 0; i < this->uniforms.size(); i++) {
    if (this->uniforms[i].name == n) return int(i);
  }
  return -1;
}

// Packs every uniform into one word array. A uniform takes its component count times max(1,
// arraySize) words: a Vec3 array of 4 takes 12 words at the running offset. All values restart at
// zero, each store is sent with itself, and the dirty list is emptied.
void zpProgram::LayoutValues() {
  int offset = 0;
  for (Uniform& u : this->uniforms) {
    int w = 1;
    switch (u.type) {
      case Vec2: w = 2; break;
      case Vec3: w = 3; break;
      case Vec4: w = 4; break;
      case Mat4: w = 16; break;
      default: w = 1; break;
    }
    u.offset = offset;
    u.words = w * std::max(1, u.arraySize);
    offset += u.words;
  }
  this->values.assign(size_t(offset), 0);
  this->stores.clear();
  for (const Uniform& u : this->uniforms) {
    const int n = std::max(1, u.arraySize);
    this->stores.push_back({u.location, u.offset, u.words, n, u.words / n, u.type, 0, int(this->stores.size()), 0});
  }
  this->dirty.clear();
  this->dirty.reserve(this->uniforms.size());
}

// A view is another name for part of a Vec4 array store, and element counts in vec4s. For example,
// in an 8-element array (32 words), a Mat4 at element 4 covers words 16 to 31, while element 6
// fails because 24 + 16 > 32. Views of views are refused, because a view's sentWith points at
// another store.
int zpProgram::AddView(const char* name, UniformType type, int array, int element) {
  if (!name || array < 0 || array >= int(this->stores.size()) || element < 0) return -1;
  const Store& a = this->stores[size_t(array)];
  if (a.sentWith != array || a.type != Vec4) return -1;
  int words = 1;
  switch (type) {
    case Float: words = 1; break;
    case Vec2: words = 2; break;
    case Vec3: words = 3; break;
    case Vec4: words = 4; break;
    case Mat4: words = 16; break;
    default: return -1;
  }
  const int from = element * 4;
  if (from + words > a.words) return -1;
  Uniform u;
  u.name = name;
  u.type = type;
  u.arraySize = 1;
  u.location = -1;
  u.offset = a.offset + from;
  u.words = words;
  this->uniforms.push_back(u);
  this->stores.push_back({-1, u.offset, words, 1, words, type, 0, array, from});
  this->dirty.reserve(this->stores.size());
  return int(this->uniforms.size()) - 1;
}

// Points into values, so the pointer lasts only until LayoutValues reassigns the array.
const uint32_t* zpProgram::GetWords(int index) const {
  if (index < 0 || index >= int(this->uniforms.size())) return nullptr;
  return &this->values[size_t(this->uniforms[size_t(index)].offset)];
}

//------------------------------------------------------------------------------
// zpDevice

void zpDevice::SetDefaultBackend(zpBackend backend) { g_defaultBackend = backend; }

zpBackend zpDevice::GetDefaultBackend() { return g_defaultBackend; }

// The backend is chosen from the default at call time. A non-positive size fails before any
// backend is touched.
zpDevice* zpDevice::Create(const zpPresentParams& params, std::string* error) {
  if (params.width <= 0 || params.height <= 0) {
    if (error) *error = "invalid back buffer size";
    return nullptr;
  }
  if (g_defaultBackend == zpBackend::Recording) return zpCreateRecordingDevice(params, error);
  return zpCreateGLDevice(params, error);
}

// The viewport and scissor start at the back-buffer size. Their other fields keep their defaults.
zpDevice::zpDevice(const zpPresentParams& p, const zpCaps& c) : params(p), caps(c) {
  std::memset(this->clipPlanes, 0, sizeof(this->clipPlanes));
  this->DefaultStates();
  this->viewport.width = p.width;
  this->viewport.height = p.height;
  this->scissorRect.right = p.width;
  this->scissorRect.bottom = p.height;
}

// Only a warning: live objects still point at this device after it is gone.
zpDevice::~zpDevice() {
  if (this->numLiveObjects > 0) {
    z_printf("zpDevice: %d device objects still alive at device destruction\n", this->numLiveObjects);
  }
}

// Bumps every state version so backends send their cached state again. All render states are
// zeroed and then the listed defaults are set. The point size is stored as the bit pattern of
// 1.0f.
void zpDevice::DefaultStates() {
  this->fixedStateVersion++;
  this->drawReady = false;
  this->renderStateVersion++;
  this->textureStateVersion++;
  uint32_t* rs = this->renderStates;
  std::fill(rs, rs + int(zpRS::Count), 0u);
  rs[int(zpRS::CullMode)] = uint32_t(zpCull::CW);
  rs[int(zpRS::ZEnable)] = 1;
  rs[int(zpRS::ZWriteEnable)] = 1;
  rs[int(zpRS::ZFunc)] = uint32_t(zpCmp::LessEqual);
  rs[int(zpRS::SrcBlend)] = uint32_t(zpBlend::One);
  rs[int(zpRS::DestBlend)] = uint32_t(zpBlend::Zero);
  rs[int(zpRS::BlendOp)] = uint32_t(zpBlendOp::Add);
  rs[int(zpRS::SrcBlendAlpha)] = uint32_t(zpBlend::One);
  rs[int(zpRS::DestBlendAlpha)] = uint32_t(zpBlend::Zero);
  rs[int(zpRS::BlendOpAlpha)] = uint32_t(zpBlendOp::Add);
  rs[int(zpRS::BlendFactor)] = 0xffffffffu;
  rs[int(zpRS::AlphaFunc)] = uint32_t(zpCmp::Always);
  rs[int(zpRS::StencilFail)] = uint32_t(zpStencilOp::Keep);
  rs[int(zpRS::StencilZFail)] = uint32_t(zpStencilOp::Keep);
  rs[int(zpRS::StencilPass)] = uint32_t(zpStencilOp::Keep);
  rs[int(zpRS::StencilFunc)] = uint32_t(zpCmp::Always);
  rs[int(zpRS::StencilMask)] = 0xffffffffu;
  rs[int(zpRS::StencilWriteMask)] = 0xffffffffu;
  rs[int(zpRS::CCWStencilFail)] = uint32_t(zpStencilOp::Keep);
  rs[int(zpRS::CCWStencilZFail)] = uint32_t(zpStencilOp::Keep);
  rs[int(zpRS::CCWStencilPass)] = uint32_t(zpStencilOp::Keep);
  rs[int(zpRS::CCWStencilFunc)] = uint32_t(zpCmp::Always);
  rs[int(zpRS::ColorWriteEnable)] = 0xf;
  rs[int(zpRS::FillMode)] = uint32_t(zpFill::Solid);
  rs[int(zpRS::Lighting)] = 1;
  rs[int(zpRS::PointSize)] = std::bit_cast<uint32_t>(1.0f);
  for (int s = 0; s < zpMaxTextureStages; s++) {
    uint32_t* ss = this->samplerStates[s];
    ss[int(zpSS::AddressU)] = uint32_t(zpAddress::Wrap);
    ss[int(zpSS::AddressV)] = uint32_t(zpAddress::Wrap);
    ss[int(zpSS::AddressW)] = uint32_t(zpAddress::Wrap);
    ss[int(zpSS::BorderColor)] = 0;
    ss[int(zpSS::MagFilter)] = uint32_t(zpFilter::Point);
    ss[int(zpSS::MinFilter)] = uint32_t(zpFilter::Point);
    ss[int(zpSS::MipFilter)] = uint32_t(zpFilter::None);
    ss[int(zpSS::MipMapLodBias)] = 0;
    ss[int(zpSS::MaxMipLevel)] = 0;
    ss[int(zpSS::MaxAnisotropy)] = 1;
  }
}

// Simulated loss reports Lost for the given number of calls, then NotReset until a Reset succeeds.
zpDeviceState zpDevice::TestCooperativeLevel() {
  if (this->simulatedLostCalls > 0) {
    this->simulatedLostCalls--;
    return zpDeviceState::Lost;
  }
  return this->simulatedNotReset ? zpDeviceState::NotReset : zpDeviceState::Ok;
}

// A negative count acts as 0: there are no Lost answers, but a Reset is still needed.
void zpDevice::SimulateDeviceLoss(int lostCalls) {
  this->simulatedLostCalls = lostCalls > 0 ? lostCalls : 0;
  this->simulatedNotReset = true;
}

bool zpDevice::Reset(const zpPresentParams& p) {
  if (p.width <= 0 || p.height <= 0) return false;
  // The backend is asked to rebuild the back buffer only after loss has run out, and the
  // parameters change only if it succeeds.
  if (this->simulatedLostCalls > 0) return false;  // still lost: a reset cannot succeed yet
  if (!this->ResetBackBuffer(p)) return false;
  this->params = p;
  this->simulatedNotReset = false;
  this->inScene = false;
  this->drawReady = false;
  return true;
}

// Scenes cannot nest. Both BeginScene and EndScene clear drawReady so the next draw prepares
// again.
bool zpDevice::BeginScene() {
  if (this->inScene) return false;
  this->inScene = true;
  this->drawReady = false;
  return true;
}

bool zpDevice::EndScene() {
  if (!this->inScene) return false;
  this->inScene = false;
  this->drawReady = false;
  return true;
}

void zpDevice::SetViewport(const zpViewport& vp) { this->viewport = vp; }

void zpDevice::SetScissorRect(const zpRect& rect) { this->scissorRect = rect; }

// Out-of-range states and unchanged values are ignored, so versions rise only on real changes.
// Alpha-test states also count as fixed state and force draw preparation again.
void zpDevice::SetRenderState(zpRS state, uint32_t value) {
  if (int(state) < 0 || int(state) >= int(zpRS::Count) || this->renderStates[int(state)] == value) return;
  this->renderStateVersion++;
  if (zpRS::AlphaTestEnable == state || zpRS::AlphaRef == state || zpRS::AlphaFunc == state) {
    this->fixedStateVersion++;
    this->drawReady = false;
  }
  this->renderStates[int(state)] = value;
}

void zpDevice::SetClipPlane(int index, const float plane[4]) {
  if (index < 0 || index >= zpMaxClipPlanes || !plane) return;
  std::memcpy(this->clipPlanes[index], plane, sizeof(float) * 4);
  this->fixedStateVersion++;
  this->drawReady = false;
}

// Unbinding a stream also zeroes its offset and stride.
void zpDevice::SetStreamSource(int stream, zpVertexBuffer* vb, unsigned offset, unsigned stride) {
  if (stream < 0 || stream >= zpMaxStreams) return;
  this->streams[stream].vb = vb;
  this->streams[stream].offset = vb ? offset : 0;
  this->streams[stream].stride = vb ? stride : 0;
}

void zpDevice::SetStreamSourceFreq(int stream, unsigned setting) {
  if (stream < 0 || stream >= zpMaxStreams) return;
  this->streams[stream].freq = setting;
}

void zpDevice::SetIndices(zpIndexBuffer* ib) { this->indices = ib; }

void zpDevice::SetVertexDeclaration(zpVertexDeclaration* decl) {
  this->declaration = decl;
  this->drawReady = false;
}

// Slot 0 can never be empty, and depth formats cannot be colour targets. Setting slot 0 resets the
// viewport to the whole surface.
bool zpDevice::SetRenderTarget(int index, zpSurface* surface) {
  if (index < 0 || index >= zpMaxRenderTargets) return false;
  if (index == 0 && !surface) return false;
  if (surface && zpFormatIsDepth(surface->GetFormat())) return false;
  this->renderTargets[index] = surface;
  if (index == 0) {
    zpViewport vp;
    vp.width = surface->GetWidth();
    vp.height = surface->GetHeight();
    this->SetViewport(vp);
  }
  return true;
}

void zpDevice::SetDepthStencil(zpSurface* surface) { this->depthStencil = surface; }

// Versions rise only when the bound texture or the sampler value actually changes.
void zpDevice::SetTexture(int stage, zpTexture* tex) {
  if (stage < 0 || stage >= zpMaxTextureStages) return;
  if (this->textures[stage] != tex) this->textureStateVersion++;
  this->textures[stage] = tex;
}

void zpDevice::SetSamplerState(int stage, zpSS state, uint32_t value) {
  if (stage < 0 || stage >= zpMaxTextureStages || int(state) < 0 || int(state) >= int(zpSS::Count)) return;
  if (this->samplerStates[stage][int(state)] != value) this->textureStateVersion++;
  this->samplerStates[stage][int(state)] = value;
}

void zpDevice::SetProgram(zpProgram* prog) {
  this->program = prog;
  this->drawReady = false;
}

// The size comes from render target 0, or from the back-buffer parameters when no target is bound.
void zpDevice::TargetSize(int& w, int& h) const {
  const zpSurface* rt = this->renderTargets[0];
  w = rt ? rt->GetWidth() : this->params.width;
  h = rt ? rt->GetHeight() : this->params.height;
}

// Unbinds a dying surface everywhere. Slot 0 goes back to the back buffer. If the back buffer
// itself is dying, slot 0 is cleared directly, because SetRenderTarget refuses a null slot 0.
void zpDevice::ForgetSurface(zpSurface* surface) {
  for (int i = 1; i < zpMaxRenderTargets; i++) {
    if (this->renderTargets[i] == surface) this->SetRenderTarget(i, nullptr);
  }
  if (this->renderTargets[0] == surface) {
    zpSurface* bb = this->GetBackBuffer();
    if (bb && bb != surface) this->SetRenderTarget(0, bb);
    else this->renderTargets[0] = nullptr;
  }
  if (this->depthStencil == surface) this->SetDepthStencil(nullptr);
}

void zpDevice::ForgetTexture(zpTexture* tex) {
  for (int i = 0; i < zpMaxTextureStages; i++) {
    if (this->textures[i] == tex) this->SetTexture(i, nullptr);
  }
}

// Unbinds a dying buffer from every stream and from the index slot.
void zpDevice::ForgetBuffer(zpBuffer* buf) {
  for (int i = 0; i < zpMaxStreams; i++) {
    if (this->streams[i].vb == buf) this->SetStreamSource(i, nullptr, 0, 0);
  }
  if (this->indices == buf) this->SetIndices(nullptr);
}
