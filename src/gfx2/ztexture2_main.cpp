// zTexture2: the abstract texture's fields, format table and base operations.
#include "gfx2/ztexture2.h"

#include <cstring>

#include "kernel/zfile.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zTexture2, ztexture2, "zresource")

namespace {
// Format names in enumeration order.
const char* const kFormatNames[] = {
    "NOFORMAT", "X8R8G8B8", "A8R8G8B8", "R5G6B5", "A1R5G5B5", "A4R4G4B4", "P8",  "G16R16", "DXT1",  "DXT2",
    "DXT3",     "DXT4",     "DXT5",     "R16F",   "G16R16F",  "A16B16G16R16F", "R32F", "G32R32F", "A32B32G32R32F", "A8",
};
// The count is taken from the array, so adding a name also widens the range checks below.
const int kNumFormats = int(sizeof(kFormatNames) / sizeof(kFormatNames[0]));
}  // namespace

zTexture2::zTexture2()
    : type(TEXTURE_NOTYPE),
      format(NOFORMAT),
      usage(0),
      width(0),
      height(0),
      depth(0),
      numMipLevels(0),
      compoundFile(nullptr),
      compoundFileDataOffset(0),
      compoundFileDataSize(0) {}

zTexture2::~zTexture2() {
  // Unloads if still loaded, then releases the reference held on the compound file.
  if (this->IsLoaded()) this->Unload();
  if (this->compoundFile) {
    this->compoundFile->Release();
    this->compoundFile = nullptr;
  }
}

// Only uncompressed formats have a per-pixel size, for example A8R8G8B8 is 4 and A16B16G16R16F is
// 8. The DXT block formats and unknown values raise z_error.
int zTexture2::GetBytesPerPixel() const {
  switch (this->format) {
    case X8R8G8B8:
    case A8R8G8B8:
    case G16R16:
    case G16R16F:
    case R32F: return 4;
    case R5G6B5:
    case A1R5G5B5:
    case A4R4G4B4:
    case R16F: return 2;
    case P8:
    case A8: return 1;
    case A16B16G16R16F:
    case G32R32F: return 8;
    case A32B32G32R32F: return 16;
    case DXT1:
    case DXT2:
    case DXT3:
    case DXT4:
    case DXT5: z_error("zTexture2::GetBytesPerPixel(): compressed pixel format!");
    default: z_error("zTexture2::GetBytesPerPixel(): invalid pixel format!");
  }
}

zTexture2::Format zTexture2::StringToFormat(const char* str) {
  z_assert(str);
  // Exact, case-sensitive match, returning the position as a Format; for example "DXT1" gives 8.
  // An unknown name raises z_input_error.
  for (int i = 0; i < kNumFormats; i++) {
    if (0 == strcmp(str, kFormatNames[i])) return Format(i);
  }
  z_input_error("zTexture2::StringToFormat(): invalid string '%s'", str);
}

const char* zTexture2::FormatToString(Format f) {
  // An out-of-range value maps to the first entry, "NOFORMAT", instead of reading past the table.
  if (int(f) < 0 || int(f) >= kNumFormats) return kFormatNames[0];
  return kFormatNames[int(f)];
}

void zTexture2::SetCompoundFile(zFile* file, int offset, int size) {
  // The new file is AddRef'd before the old one is released, so passing the file already held
  // never drops its count to zero in between. A null file clears the setting.
  if (file) file->AddRef();
  if (this->compoundFile) this->compoundFile->Release();
  this->compoundFile = file;
  this->compoundFileDataOffset = offset;
  this->compoundFileDataSize = size;
}

// Base versions: locking fails by returning false, and the other operations do nothing.
bool zTexture2::Lock(LockType, int, LockInfo&) { return false; }

void zTexture2::Unlock(int) {}

bool zTexture2::LockCubeFace(LockType, int, int, LockInfo&) { return false; }

void zTexture2::UnlockCubeFace(int, int) {}

void zTexture2::GetSurfaceLevel(const char*, int, zSurface**) {}

void zTexture2::GenerateMipMaps() {}
