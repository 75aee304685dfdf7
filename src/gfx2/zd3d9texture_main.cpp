// zD3D9Texture: textures and render targets on the graphics server's device.
#include "gfx2/zd3d9texture.h"

#include <cstring>
#include <string>

#include "gfx2/zd3d9server.h"
#include "gfx2/zd3d9surface.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "platform/zpimagefile.h"

// Creates and owns the device texture behind an engine texture. LoadResource chooses the route
// from usage: a render target (a colour texture, a D24X8 depth surface or both), raw pixels or an
// image block read from a compound file, an empty texture, or an image file decoded and uploaded
// by CreateFromImage. baseTexture owns the device object, while texture2D or textureCube point to
// the same one, so only baseTexture is deleted on unload. After creation,
// QueryD3DTextureAttributes copies size, mip count and format back from the device object. On
// device loss, only render targets and Dynamic textures are released and rebuilt.
Z_IMPLEMENT_CLASS_NOCMDS(zD3D9Texture, zd3d9texture, "ztexture2")

namespace {

// Texture formats in enumeration order, as device formats.
const zpFormat kDeviceFormats[] = {
    zpFormat::Unknown,  zpFormat::X8R8G8B8, zpFormat::A8R8G8B8,      zpFormat::R5G6B5, zpFormat::A1R5G5B5,
    zpFormat::A4R4G4B4, zpFormat::Unknown,  zpFormat::G16R16,        zpFormat::DXT1,   zpFormat::DXT2,
    zpFormat::DXT3,     zpFormat::DXT4,     zpFormat::DXT5,          zpFormat::R16F,   zpFormat::G16R16F,
    zpFormat::A16B16G16R16F, zpFormat::R32F, zpFormat::G32R32F, zpFormat::A32B32G32R32F, zpFormat::A8,
};

// Reads a whole file through the file server; false (logged, `why` set) when it cannot.
bool ReadWholeFile(const zString& name, std::string& bytes, zString& why) {
  // A file that cannot be opened is logged apart from other failures, and a successful read of
  // zero bytes also counts as failure.
  const zFileServer2::ReadResult r = zFileServer2::Instance()->ReadWholeFile(name, bytes);
  if (r == zFileServer2::ReadNotOpened) {
    z_printf("zD3D9Texture::LoadD3DXFile(): Failed to open texture file '%s'!\n", name.Get());
    why = "the file could not be opened";
    return false;
  }
  if (r != zFileServer2::ReadOk || bytes.empty()) {
    z_printf("zD3D9Texture::LoadD3DXFile(): Failed to read texture file '%s'!\n", name.Get());
    why = bytes.empty() && r == zFileServer2::ReadOk ? "the file is empty" : "the file could not be read";
    return false;
  }
  return true;
}

// The extension of a file name (text after the last '.'), or "".
std::string Extension(const char* name) {
  // Takes the text after the last dot anywhere in the name, so "rock.DDS" gives "DDS", which the
  // caller's comparison with "dds" does not match.
  const char* dot = strrchr(name, '.');
  return dot ? std::string(dot + 1) : std::string();
}

}  // namespace

zD3D9Texture::zD3D9Texture()
    : refGfxServer("/sys/servers/gfx"),
      baseTexture(nullptr),
      texture2D(nullptr),
      textureCube(nullptr),
      renderTargetSurface(nullptr),
      depthStencilSurface(nullptr) {}

zD3D9Texture::~zD3D9Texture() {
  if (this->IsLoaded()) this->Unload();
}

bool zD3D9Texture::CanLoadAsync() const { return false; }

zpFormat zD3D9Texture::ToDeviceFormat(Format f) {
  // Enum values index the table directly, and values outside it map to Unknown; A8 is the last
  // entry.
  if (int(f) < 0 || int(f) >= int(sizeof(kDeviceFormats) / sizeof(kDeviceFormats[0]))) return zpFormat::Unknown;
  return kDeviceFormats[int(f)];
}

zpDevice* zD3D9Texture::Device() {
  zpDevice* dev = this->refGfxServer->GetDevice();
  z_assert(dev);
  return dev;
}

// Only the Dynamic flag reaches the device; every other texture is created with no usage flags.
unsigned zD3D9Texture::DeviceUsage() const { return (this->usage & Dynamic) ? unsigned(zpUsageDynamic) : 0u; }

bool zD3D9Texture::LoadResource() {
  z_assert(!this->IsLoaded());
  bool ok;
  // Order matters: a render target wins over any load flag, and CreateEmpty ends in Empty rather
  // than Valid.
  if (this->IsRenderTarget()) {
    ok = this->CreateRenderTarget();
  } else if (this->usage & CreateFromRawCompoundFile) {
    ok = this->LoadFromRawCompoundFile();
  } else if (this->usage & CreateFromDDSCompoundFile) {
    ok = this->LoadFromDDSCompoundFile();
  } else if (this->usage & CreateEmpty) {
    ok = this->CreateEmptyTexture();
    if (ok) this->SetState(Empty);
    return ok;
  } else {
    const zString name = this->GetFilename();
    // Mipmaps are requested for every extension except exactly "dds"; CreateFromImage still
    // generates them only for single-level uncompressed images.
    ok = this->LoadD3DXFile(Extension(name.Get()) != "dds");
  }
  if (ok) this->SetState(Valid);
  return ok;
}

bool zD3D9Texture::CanCreateRenderTarget(zD3D9Server* gfx, Format format, int usage) {
  zpCapsProvider* caps = gfx ? gfx->GetCapsProvider() : nullptr;
  if (!caps) return false;
  // The format checks run against the display format, starting from the back buffer's format
  // before the adapter query.
  zpFormat displayFormat = gfx->GetPresentParams().backBufferFormat;
  caps->GetAdapterDisplayFormat(displayFormat);
  // With colour requested, only the listed uncompressed formats qualify, and the device must also
  // accept the chosen one as a render target.
  if (usage & RenderTargetColor) {
    switch (format) {
      case X8R8G8B8: case A8R8G8B8: case R5G6B5: case A1R5G5B5: case A4R4G4B4: case G16R16: case R16F:
      case G16R16F: case A16B16G16R16F: case R32F: case G32R32F: case A32B32G32R32F:
        break;
      default:
        return false;
    }
    if (!caps->CheckDeviceFormat(displayFormat, zpUsageRenderTarget, zpResourceType::Surface, ToDeviceFormat(format))) {
      return false;
    }
  }
  if (usage & RenderTargetDepth) {
    // Depth is always D24X8, whatever the colour format.
    if (!caps->CheckDeviceFormat(displayFormat, zpUsageDepthStencil, zpResourceType::Surface, zpFormat::D24X8)) {
      return false;
    }
  }
  return true;
}

bool zD3D9Texture::CreateRenderTarget() {
  z_assert(this->width > 0);
  z_assert(this->height > 0);
  z_assert(0 == this->texture2D);
  z_assert(0 == this->depthStencilSurface);
  z_assert(this->IsRenderTarget());
  zD3D9Server* gfx = this->refGfxServer.get();
  zpCapsProvider* caps = gfx->GetCapsProvider();
  z_assert(caps);
  zpDevice* dev = this->Device();
  zpFormat displayFormat = gfx->GetPresentParams().backBufferFormat;
  if (!caps->GetAdapterDisplayFormat(displayFormat)) z_printf("GetDisplayMode() failed\n");

  if (this->usage & RenderTargetColor) {
    zpFormat fmt = zpFormat::Unknown;
    switch (this->format) {
      case X8R8G8B8: case A8R8G8B8: case R5G6B5: case A1R5G5B5: case A4R4G4B4: case G16R16: case R16F:
      case G16R16F: case A16B16G16R16F: case R32F: case G32R32F: case A32B32G32R32F:
        fmt = ToDeviceFormat(this->format);
        break;
      default: z_input_error("zD3D9Texture: invalid render target pixel format!\n");
    }
    if (!caps->CheckDeviceFormat(displayFormat, zpUsageRenderTarget, zpResourceType::Surface, fmt)) {
      z_input_error("zD3D9Texture: Could not create render target surface!\n");
    }
    this->texture2D = dev->CreateTexture(zpTextureType::Texture2D, this->width, this->height, 1, fmt,
                                         zpUsageRenderTarget);
    if (!this->texture2D) {
      z_printf("CreateTexture() failed in zD3D9Texture::CreateRenderTarget()\n");
      return false;
    }
    this->baseTexture = this->texture2D;
    this->renderTargetSurface = this->texture2D->GetSurfaceLevel(0);
    if (!this->renderTargetSurface) z_printf("GetSurfaceLevel() failed\n");
  }
  if (this->usage & RenderTargetDepth) {
    if (!caps->CheckDeviceFormat(displayFormat, zpUsageDepthStencil, zpResourceType::Surface, zpFormat::D24X8)) {
      z_input_error("zD3D9Texture: Could not create render target surface!\n");
    }
    this->depthStencilSurface = dev->CreateDepthStencilSurface(this->width, this->height, zpFormat::D24X8);
    if (!this->depthStencilSurface) {
      z_printf("CreateDepthStencilSurface() failed\n");
      // A failed depth surface also frees the colour texture, so no half-built render target
      // remains.
      delete this->texture2D;
      this->texture2D = nullptr;
      this->baseTexture = nullptr;
      this->renderTargetSurface = nullptr;
      return false;
    }
  }
  // A colour render target has a single level.
  if (this->usage & RenderTargetColor) this->numMipLevels = 1;
  return true;
}

bool zD3D9Texture::CreateEmptyTexture() {
  z_assert(this->GetWidth() > 0);
  z_assert(this->GetHeight() > 0);
  z_assert(this->GetType() != TEXTURE_NOTYPE);
  z_assert(this->GetFormat() != NOFORMAT);
  z_assert(0 == this->texture2D);
  z_assert(0 == this->textureCube);
  zpDevice* dev = this->Device();
  const zpFormat fmt = ToDeviceFormat(this->format);
  if (this->type == TEXTURE_2D) {
    // Empty textures get one level, and a cube uses the width for every side.
    this->texture2D = dev->CreateTexture(zpTextureType::Texture2D, this->width, this->height, 1, fmt, this->DeviceUsage());
    if (!this->texture2D) z_input_error("zD3D9Texture::CreateEmptyTexture(): Failed to create 2D texture!\n");
    this->baseTexture = this->texture2D;
  } else if (this->type == TEXTURE_CUBE) {
    z_assert(this->GetWidth() == this->GetHeight());
    this->textureCube = dev->CreateTexture(zpTextureType::Cube, this->width, this->width, 1, fmt, this->DeviceUsage());
    if (!this->textureCube) z_input_error("zD3D9Texture::CreateEmptyTexture(): Failed to create cube texture!\n");
    this->baseTexture = this->textureCube;
  } else {
    z_error("zD3D9Texture::CreateEmptyTexture(): Unsupported texture type (cube texture?!\n");
  }
  this->QueryD3DTextureAttributes();
  return true;
}

bool zD3D9Texture::LoadFromRawCompoundFile() {
  if (!this->CreateEmptyTexture()) return false;
  LockInfo lockInfo;
  if (!this->Lock(WriteOnly, 0, lockInfo)) return false;
  // The block must be tightly packed, with the pitch equal to width times pixel size: 64 x 64 at 4
  // bytes reads 16384 bytes in one go.
  const int bytesToRead = this->GetWidth() * this->GetHeight() * this->GetBytesPerPixel();
  z_assert(lockInfo.surfPitch == (this->GetWidth() * this->GetBytesPerPixel()));
  z_assert(this->compoundFile);
  bool ok = this->compoundFile->Seek(this->compoundFileDataOffset, zFile::START);
  ok = ok && this->compoundFile->Read(lockInfo.surfPointer, bytesToRead) == bytesToRead;
  this->Unlock(0);
  if (!ok) {
    // A compound file cut short is a damaged data file, not a programming error.
    z_printf("zD3D9Texture::LoadFromRawCompoundFile(): short read in '%s'\n", this->GetFilename().Get());
    // The texture created above is released, so a short read leaves nothing half-filled behind.
    this->UnloadResource();
  }
  return ok;
}

bool zD3D9Texture::LoadFromDDSCompoundFile() {
  z_assert(this->compoundFile);
  this->Device();
  std::vector<uint8_t> buffer;
  // An empty region fails without reading.
  bool ok = this->compoundFileDataSize > 0;
  if (ok) {
    buffer.resize(size_t(this->compoundFileDataSize));
    ok = this->compoundFile->Seek(this->compoundFileDataOffset, zFile::START) &&
         this->compoundFile->Read(buffer.data(), this->compoundFileDataSize) == this->compoundFileDataSize;
  }
  zpImageData img;
  std::string err;
  // A DDS region brings its own mip levels; other image files (PNG, JPEG, ...) get a full chain.
  const bool dds = ok && buffer.size() >= 4 && 0 == memcmp(buffer.data(), "DDS ", 4);
  if (ok && dds && !zpDecodeDDS(buffer.data(), buffer.size(), img, &err)) ok = false;
  if (ok && !dds && !zpDecodeImage(buffer.data(), buffer.size(), img, &err)) ok = false;
  // Cube and volume images are rejected here, because this path builds only 2D textures.
  if (ok && img.type != zpTextureType::Texture2D) {
    err = "not a 2D texture";
    ok = false;
  }
  if (!ok) {
    z_printf("zD3D9Texture::LoadFromDDSCompoundFile(): Failed to load 2D texture! %s\n", err.c_str());
    return false;
  }
  return this->CreateFromImage(img, !dds, "compound file");
}

bool zD3D9Texture::Load(zFile* file, int offset, int length) {
  z_assert(file);
  if (!this->IsUnloaded()) return true;
  // Computed in long long so that offset + length cannot overflow int; offset 100 with length 50
  // in a 120-byte file fails.
  if (!file->IsOpen() || offset < 0 || length <= 0 || (long long)offset + length > (long long)file->GetSize()) {
    z_printf("zD3D9Texture: block at %d, %d bytes, lies outside the file of '%s'!\n", offset, length,
             this->GetName());
    return false;
  }
  // The block goes through the compound file path; the texture's own usage comes back afterwards.
  this->LockMutex();
  // During the load only the Dynamic bit of the old usage survives, so LoadResource takes the DDS
  // compound path; the mutex covers the whole swap.
  const unsigned short oldUsage = this->usage;
  this->SetUsage(static_cast<unsigned short>((oldUsage & Dynamic) | CreateFromDDSCompoundFile));
  this->SetCompoundFile(file, offset, length);
  const bool ok = this->LoadResource();
  // The compound file is detached again, so the texture keeps no pointer to the caller's file.
  this->SetCompoundFile(nullptr, 0, 0);
  this->SetUsage(oldUsage);
  this->UnlockMutex();
  return ok;
}

bool zD3D9Texture::LoadD3DXFile(bool genMipMaps) {
  z_assert(0 == this->baseTexture);
  z_assert(0 == this->texture2D);
  z_assert(0 == this->textureCube);
  this->Device();
  const zString name = this->GetFilename();
  std::string bytes;
  zString why;
  if (!ReadWholeFile(name, bytes, why)) {
    this->SetLoadError(why);
    return false;
  }
  zpImageData img;
  std::string err;
  if (!zpDecodeImage(bytes.data(), bytes.size(), img, &err)) {
    // A volume image is reported separately; any other decode failure passes the decoder's text on
    // as the load error.
    if (img.volume) {
      z_printf("zD3D9Texture::LoadD3DXFile(): Unsupported texture type (cube texture?) in file '%s'!\n", name.Get());
      this->SetLoadError("a volume texture, which is not supported");
    } else {
      z_printf("zD3D9Texture::LoadD3DXFile(): Failed to obtain image info for file '%s'! (%s)\n", name.Get(),
               err.c_str());
      this->SetLoadError(err.c_str());
    }
    return false;
  }
  return this->CreateFromImage(img, genMipMaps, name.Get());
}

bool zD3D9Texture::CreateFromImage(const zpImageData& img, bool genMipMaps, const char* what) {
  zpDevice* dev = this->Device();
  const bool cube = img.type == zpTextureType::Cube;
  // A chain is generated for single-level 2D images of uncompressed formats; cube maps keep their own levels.
  const bool generate = genMipMaps && !cube && img.numLevels == 1 && !zpFormatIsCompressed(img.format) &&
                        (img.width > 1 || img.height > 1);
  int levels = img.numLevels;
  if (generate) {
    levels = 1;
    // Example: an 8 x 4 image counts 8x4, 4x2, 2x1 and 1x1, which is 4 levels.
    for (int w = img.width, h = img.height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) levels++;
  }
  zpTexture* tex = dev->CreateTexture(img.type, img.width, img.height, levels, img.format, this->DeviceUsage());
  if (!tex) {
    z_printf("zD3D9Texture: Failed to load %s texture '%s'! (the device refused %s, %d x %d)\n", cube ? "cube" : "2D",
             what, zpFormatName(img.format), img.width, img.height);
    zString why;
    why.Format("the device refused a %s texture of %s, %d x %d", cube ? "cube" : "2D", zpFormatName(img.format),
               img.width, img.height);
    this->SetLoadError(why);
    return false;
  }
  // Only the decoded levels are copied. A level whose lock fails, or whose size differs from the
  // device's, is left as created, and generated levels are filled by GenerateMipMaps afterwards.
  for (int f = 0; f < img.NumFaces(); f++) {
    for (int l = 0; l < img.numLevels; l++) {
      void* bits = nullptr;
      int pitch = 0;
      if (!tex->Lock(l, f, 0, bits, pitch)) continue;
      const std::vector<uint8_t>& src = img.Level(l, f);
      if (size_t(tex->GetLevelSize(l)) == src.size()) std::memcpy(bits, src.data(), src.size());
      tex->Unlock(l, f);
    }
  }
  if (generate) tex->GenerateMipMaps();
  this->baseTexture = tex;
  // The type follows the image and overrides any type set before loading.
  if (cube) {
    this->textureCube = tex;
    this->type = TEXTURE_CUBE;
  } else {
    this->texture2D = tex;
    this->type = TEXTURE_2D;
  }
  this->QueryD3DTextureAttributes();
  return true;
}

void zD3D9Texture::QueryD3DTextureAttributes() {
  z_assert(this->GetType() != TEXTURE_NOTYPE);
  if (this->type == TEXTURE_3D) z_input_error("3D textures not implemented yet.\n");
  zpTexture* tex = this->baseTexture;
  if (!tex) {
    z_printf(this->type == TEXTURE_2D ? "QueryD3DTextureAttributes() failed\n" : "GetLevelDesc() failed\n");
    return;
  }
  // Size and mip count are narrowed to unsigned short.
  this->width = (unsigned short)tex->GetWidth();
  this->height = (unsigned short)tex->GetHeight();
  this->depth = 1;
  this->numMipLevels = (unsigned short)tex->GetNumLevels();
  switch (tex->GetFormat()) {
    // R8G8B8 is recorded as X8R8G8B8 and X1R5G5B5 as R5G6B5; device formats not listed leave the
    // format unchanged.
    case zpFormat::R8G8B8:
    case zpFormat::X8R8G8B8: this->format = X8R8G8B8; break;
    case zpFormat::A8R8G8B8: this->format = A8R8G8B8; break;
    case zpFormat::R5G6B5:
    case zpFormat::X1R5G5B5: this->format = R5G6B5; break;
    case zpFormat::A1R5G5B5: this->format = A1R5G5B5; break;
    case zpFormat::A4R4G4B4: this->format = A4R4G4B4; break;
    case zpFormat::DXT1: this->format = DXT1; break;
    case zpFormat::DXT2: this->format = DXT2; break;
    case zpFormat::DXT3: this->format = DXT3; break;
    case zpFormat::DXT4: this->format = DXT4; break;
    case zpFormat::DXT5: this->format = DXT5; break;
    case zpFormat::R16F: this->format = R16F; break;
    case zpFormat::G16R16F: this->format = G16R16F; break;
    case zpFormat::A16B16G16R16F: this->format = A16B16G16R16F; break;
    case zpFormat::R32F: this->format = R32F; break;
    case zpFormat::G32R32F: this->format = G32R32F; break;
    case zpFormat::A32B32G32R32F: this->format = A32B32G32R32F; break;
    // The device holds these exactly; the texture says so for 2D textures too.
    case zpFormat::G16R16: this->format = G16R16; break;
    case zpFormat::A8: this->format = A8; break;
    default: break;
  }
}

void zD3D9Texture::UnloadResource() {
  z_assert(this->IsLoaded());
  zD3D9Server* gfx = this->refGfxServer.get();
  z_assert(gfx->GetDevice());
  if (this->IsRenderTarget()) {
    // The server's render-target slots are cleared first so that none keeps pointing at this
    // texture.
    for (int i = 0; i < zGfxServer2::MaxRenderTargets; i++) {
      if (gfx->GetRenderTarget(i) == this) gfx->SetRenderTarget(i, nullptr);
    }
  }
  if (this->depthStencilSurface) {
    delete this->depthStencilSurface;
    this->depthStencilSurface = nullptr;
  }
  this->renderTargetSurface = nullptr;
  // baseTexture owns the device object; texture2D and textureCube alias it and are only reset.
  if (this->baseTexture) delete this->baseTexture;
  this->baseTexture = nullptr;
  this->texture2D = nullptr;
  this->textureCube = nullptr;
  this->SetState(Unloaded);
}

void zD3D9Texture::OnLost() {
  // Other textures survive a device loss and keep their state.
  if (this->IsRenderTarget() || (this->usage & Dynamic)) {
    if (this->IsLoaded()) this->UnloadResource();
    this->SetState(Lost);
  }
}

void zD3D9Texture::OnRestored() {
  if (this->IsRenderTarget() || (this->usage & Dynamic)) {
    // Rebuilt from scratch through LoadResource, ending Empty for CreateEmpty textures and Valid
    // for all others.
    this->SetState(Unloaded);
    this->LoadResource();
    this->SetState((this->usage & CreateEmpty) ? Empty : Valid);
  }
}

int zD3D9Texture::GetByteSize() {
  if (!this->IsLoaded()) return 0;
  int size = this->width * this->height;
  if (this->type == TEXTURE_3D) size *= this->depth;
  if (this->type == TEXTURE_CUBE) size *= 6;
  // Mips add a third of the top level, or a seventh for 3D: 256 x 256 gives 65536 + 21845 = 87381
  // texels, which DXT1 halves to 43690 bytes.
  if (this->numMipLevels > 1) size += (this->type == TEXTURE_3D) ? size / 7 : size / 3;
  switch (this->format) {
    case NOFORMAT: return 0;
    case P8:
    case A8: return size;
    case DXT1: return size / 2;
    case DXT2:
    case DXT3:
    case DXT4:
    // DXT2 to DXT5 count one byte per texel.
    case DXT5: return size;
    default: return size * this->GetBytesPerPixel();
  }
}

bool zD3D9Texture::Lock(LockType lockType, int level, LockInfo& lockInfo) {
  // The mutex guards only the lock call itself, not the time until Unlock.
  this->LockMutex();
  z_assert(this->GetType() == TEXTURE_2D);
  z_assert(this->texture2D);
  // WriteOnly locks pass the no-dirty-update flag; any other non-read-only lock passes none.
  const unsigned flags = lockType == ReadOnly ? zpLockReadOnly : (lockType == WriteOnly ? zpLockNoDirtyUpdate : 0u);
  void* bits = nullptr;
  int pitch = 0;
  const bool ok = this->texture2D->Lock(level, 0, flags, bits, pitch);
  if (ok) {
    lockInfo.surfPointer = bits;
    lockInfo.surfPitch = pitch;
  }
  this->UnlockMutex();
  return ok;
}

void zD3D9Texture::Unlock(int level) {
  this->LockMutex();
  z_assert(this->GetType() == TEXTURE_2D);
  z_assert(this->texture2D);
  this->texture2D->Unlock(level, 0);
  this->UnlockMutex();
}

bool zD3D9Texture::LockCubeFace(LockType lockType, int face, int level, LockInfo& lockInfo) {
  this->LockMutex();
  z_assert(this->GetType() == TEXTURE_CUBE);
  z_assert(this->textureCube);
  // Cube faces take no write-only flag.
  const unsigned flags = lockType == ReadOnly ? zpLockReadOnly : 0u;
  void* bits = nullptr;
  int pitch = 0;
  const bool ok = this->textureCube->Lock(level, face, flags, bits, pitch);
  if (ok) {
    lockInfo.surfPointer = bits;
    lockInfo.surfPitch = pitch;
  }
  this->UnlockMutex();
  return ok;
}

void zD3D9Texture::UnlockCubeFace(int face, int level) {
  this->LockMutex();
  z_assert(this->GetType() == TEXTURE_CUBE);
  z_assert(this->textureCube);
  this->textureCube->Unlock(level, face);
  this->UnlockMutex();
}

void zD3D9Texture::GetSurfaceLevel(const char* objName, int level, zSurface** surface) {
  z_assert(this->texture2D);
  *surface = static_cast<zSurface*>(kernelServer->New("zd3d9surface", objName));
  z_assert(*surface != NULL);
  z_assert2(level >= 0 && level < this->texture2D->GetNumLevels(), "SUCCEEDED(hr)");
  static_cast<zD3D9Surface*>(*surface)->SetBaseSurface(this, level);
}

void zD3D9Texture::GenerateMipMaps() {
  z_assert(this->texture2D);
  this->texture2D->GenerateMipMaps();
}

zpTexture* zD3D9Texture::GetBaseTexture() {
  z_assert(this->IsLoaded());
  return this->baseTexture;
}

zpTexture* zD3D9Texture::GetTexture2D() {
  z_assert(this->IsLoaded());
  return this->texture2D;
}

zpSurface* zD3D9Texture::GetRenderTargetSurface() {
  z_assert(this->IsLoaded());
  return this->renderTargetSurface;
}

zpSurface* zD3D9Texture::GetDepthStencilSurface() {
  z_assert(this->IsLoaded());
  return this->depthStencilSurface;
}

bool zD3D9Texture::ReadRGBA(std::vector<unsigned char>& rgba, int& w, int& h) {
  if (!this->IsLoaded() || !this->texture2D) return false;
  void* bits = nullptr;
  int pitch = 0;
  // Only the top level is read: it is locked read-only and converted to RGBA, and w and h report
  // its size.
  if (!this->texture2D->Lock(0, 0, zpLockReadOnly, bits, pitch)) return false;
  w = this->texture2D->GetWidth();
  h = this->texture2D->GetHeight();
  const bool ok = zpConvertToRGBA(this->texture2D->GetFormat(), w, h, static_cast<const uint8_t*>(bits), pitch, rgba);
  this->texture2D->Unlock(0, 0);
  return ok;
}
