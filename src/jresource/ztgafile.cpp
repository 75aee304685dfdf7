// The TGA reader and writer (uncompressed 32-bit true colour only).
#include "jresource/ztgafile.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"

namespace {
// The fixed TGA header length. An optional image ID field of h[0] bytes follows it.
constexpr int HeaderSize = 18;
// Reads a little-endian 16-bit field: bytes 0x00, 0x02 give 512.
int U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
}  // namespace

zTgaFile::zTgaFile(zKernelServer* ks) : kernelServer(ks), file(nullptr), width(0), height(0), dataOffset(0), error(0) {}

zTgaFile::~zTgaFile() {
  // The file is closed only if a file object is still held.
  if (this->file) this->Close();
}

// Closes the file if it is open and releases the object. The null pointer marks this zTgaFile as
// closed for the asserts and the destructor.
void zTgaFile::Drop() {
  if (this->file->IsOpen()) this->file->Close();
  this->file->Release();
  this->file = nullptr;
}

bool zTgaFile::Open(const char* path) {
  z_assert(!this->file);
  z_assert(this->kernelServer);
  this->path = path ? path : "";
  this->file = this->kernelServer->GetFileServer<zFileServer2>()->NewFileObject();
  // A null path still creates a file object, which is then dropped.
  if (!path || !this->file->Open(path, "rb")) {
    this->error = ErrOpen;
    z_printf("zTgaFile::Open(): could not open '%s'\n", this->path.Get());
    this->Drop();
    return false;
  }
  unsigned char h[HeaderSize];
  const char* why = nullptr;
  // The checks read the TGA header fields: h[1] is the colour map type, h[2] the image type and
  // h[16] the bits per pixel.
  if (this->file->Read(h, HeaderSize) != HeaderSize) why = "the header is cut short";
  else if (h[1] != 0) why = "colour-mapped images are not read";
  else if (h[2] != 2) why = "only uncompressed true-colour images are read";
  else if (h[16] != 32) why = "only 32-bit pixels are read";
  if (why) {
    this->error = ErrFormat;
    z_printf("zTgaFile::Open(): '%s' refused: %s\n", this->path.Get(), why);
    this->Drop();
    return false;
  }
  this->width = U16(h + 12);
  this->height = U16(h + 14);
  // Pixels start after the header and the ID field, so a 10-byte ID puts them at offset 28.
  this->dataOffset = HeaderSize + h[0];
  this->error = ErrNone;
  return true;
}

void zTgaFile::Close() {
  z_assert(this->file);
  this->Drop();
}

bool zTgaFile::CheckRect(const char* who, int x, int y, int w, int h) {
  // 64-bit sums: x + w cannot overflow.
  if (x < 0 || y < 0 || w < 0 || h < 0 || (int64_t)x + w > this->width || (int64_t)y + h > this->height) {
    this->error = ErrRect;
    z_printf("zTgaFile::%s(): rectangle (%d, %d, %d, %d) lies outside the %d x %d image '%s'\n", who, x, y, w, h,
             this->width, this->height, this->path.Get());
    return false;
  }
  return true;
}

bool zTgaFile::ReadRect(int x, int y, int w, int h, void* buffer, int bufferSize) {
  z_assert(this->file);
  z_assert(buffer);
  // The buffer is checked first, with 64-bit products, at 4 bytes per pixel: 10 x 10 pixels need
  // 400 bytes.
  if (w < 0 || h < 0 || bufferSize < 0 || (int64_t)bufferSize < (int64_t)w * h * 4) {
    this->error = ErrBuffer;
    z_printf("zTgaFile::ReadRect(): buffer of %d bytes too small for %d x %d pixels\n", bufferSize, w, h);
    return false;
  }
  if (!this->CheckRect("ReadRect", x, y, w, h)) return false;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  const int64_t row = (int64_t)this->width * 4;
  // Rows are read one at a time. The buffer packs rows at w * 4 bytes, while file rows are width *
  // 4 bytes apart. Example: width 100, x 10 and y 2 start at dataOffset + 800 + 40.
  for (int i = 0; i < h; i++) {
    const int64_t at = this->dataOffset + (int64_t)(y + i) * row + (int64_t)x * 4;
    // Offsets stay below 2^32 (65535 * 65535 * 4 + 273), but zFile seeks take an int.
    if (at > INT32_MAX || !this->file->Seek((int)at, zFile::START) ||
        this->file->Read(out + (size_t)i * w * 4, w * 4) != w * 4) {
      this->error = ErrShortRead;
      z_printf("zTgaFile::ReadRect(): '%s' ends before its pixels do\n", this->path.Get());
      return false;
    }
  }
  return true;
}

bool zTgaFile::Create(const char* path) {
  z_assert(this->kernelServer);
  z_assert(!this->file);
  // Width and height must be set before Create, because they go into the header.
  z_assert(this->width > 0 && this->height > 0);
  z_assert(path);
  this->path = path;
  this->file = this->kernelServer->GetFileServer<zFileServer2>()->NewFileObject();
  if (!this->file->Open(path, "wb")) {
    this->error = ErrOpen;
    z_printf("zTgaFile::Create(): could not create '%s'\n", path);
    this->Drop();
    return false;
  }
  unsigned char h[HeaderSize] = {};
  h[2] = 2;
  h[12] = (unsigned char)(this->width & 0xff);
  h[13] = (unsigned char)(this->width >> 8);
  h[14] = (unsigned char)(this->height & 0xff);
  h[15] = (unsigned char)(this->height >> 8);
  h[16] = 32;
  // Header byte 17, the image descriptor, is written as 8. The ID field stays empty, so pixels
  // start right after the header.
  h[17] = 8;
  this->dataOffset = HeaderSize;
  bool ok = this->file->Write(h, HeaderSize) == HeaderSize;
  std::vector<unsigned char> row((size_t)this->width * 4);
  // Every pixel gets the same four bytes, written row by row, so the file has its full size before
  // any WriteRect.
  for (int i = 0; i < this->width; i++) memcpy(&row[(size_t)i * 4], "\xff\x00\xff\xff", 4);
  for (int r = 0; ok && r < this->height; r++) ok = this->file->Write(row.data(), (int)row.size()) == (int)row.size();
  if (!ok) {
    this->error = ErrShortRead;
    z_printf("zTgaFile::Create(): could not write '%s'\n", path);
    this->Drop();
    return false;
  }
  this->error = ErrNone;
  return true;
}

bool zTgaFile::WriteRect(int x, int y, int w, int h, const void* buffer) {
  z_assert(this->file);
  z_assert(buffer);
  // No buffer size is taken here. The caller must supply w * h * 4 bytes in the packed row layout
  // that ReadRect produces.
  if (!this->CheckRect("WriteRect", x, y, w, h)) return false;
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  const int64_t row = (int64_t)this->width * 4;
  for (int i = 0; i < h; i++) {
    // Uses the same row offsets as ReadRect.
    const int64_t at = this->dataOffset + (int64_t)(y + i) * row + (int64_t)x * 4;
    if (at > INT32_MAX || !this->file->Seek((int)at, zFile::START) ||
        this->file->Write(in + (size_t)i * w * 4, w * 4) != w * 4) {
      this->error = ErrShortRead;
      z_printf("zTgaFile::WriteRect(): could not write '%s'\n", this->path.Get());
      return false;
    }
  }
  return true;
}
