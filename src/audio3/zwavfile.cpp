// zWavFile: a RIFF WAVE reader over zFile. Every size found in the file is
// checked against the file's length before it is used.
#include "audio3/zwavfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"

namespace {

// Assembles the value from little-endian bytes whatever the host order, so bytes 10 00 00 00 give
// 16.
uint32_t Le32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint16_t Le16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// Reads exactly `n` bytes at `pos`; false when the file has fewer.
bool ReadAt(zFile* file, int64_t pos, void* buf, int n) {
  // Seeks before every read, so the chunk walk never depends on the file's current position.
  if (!file->Seek((int)pos, zFile::START)) return false;
  return file->Read(buf, n) == n;
}

}  // namespace

zWavFile::zWavFile() : m_pwfx(nullptr), file(nullptr), dataOffset(0), dataRemaining(0), dataSize(0) {}

zWavFile::~zWavFile() {
  if (this->IsOpen()) this->Close();
}

// Opens the file, parses the header, then seeks to the sample data. isOpen is set before Reset so
// that Close's IsOpen assertion holds on the failure path.
bool zWavFile::Open(const zString& filename) {
  z_assert(!this->IsOpen());
  if (filename.IsEmpty()) z_assert_failed("filename.IsValid()", __FILE__, __LINE__);

  zFileServer2* fs = zFileServer2::Instance();
  z_assert(fs);
  this->file = fs->NewFileObject();
  if (!this->file->Open(filename.Get(), "rb")) {
    z_printf("zWavFile::Open(): failed to open file '%s'!\n", filename.Get());
    this->file->Release();
    this->file = nullptr;
    return false;
  }
  if (!this->ReadHeader()) {
    z_printf("zWavFile::Open(): not a wav file (%s)!\n", filename.Get());
    if (this->m_pwfx) free(this->m_pwfx);
    this->m_pwfx = nullptr;
    this->file->Close();
    this->file->Release();
    this->file = nullptr;
    return false;
  }
  this->isOpen = true;
  if (!this->Reset()) {
    z_printf("zWavFile::Open(): cannot seek to the data of '%s'!\n", filename.Get());
    this->Close();
    return false;
  }
  return true;
}

// Checks the 12-byte RIFF/WAVE header, then walks chunks made of an 8-byte id and size plus a body
// padded to an even length. Chunks other than "fmt " and "data" are skipped.
bool zWavFile::ReadHeader() {
  z_assert(this->file);
  const int64_t fileSize = this->file->GetSize();
  unsigned char hdr[12];
  if (fileSize < 12 || !ReadAt(this->file, 0, hdr, 12)) return false;
  if (0 != memcmp(hdr, "RIFF", 4) || 0 != memcmp(hdr + 8, "WAVE", 4)) return false;

  bool haveFmt = false;
  bool haveData = false;
  int64_t pos = 12;
  // Chunks are found by name; the walk ends at the file's end or once both are known.
  while (!(haveFmt && haveData) && pos + 8 <= fileSize) {
    unsigned char ck[8];
    if (!ReadAt(this->file, pos, ck, 8)) return false;
    const int64_t size = Le32(ck + 4);
    const int64_t body = pos + 8;
    const int64_t avail = fileSize - body;

    // Only the first fmt chunk is parsed; a later one is skipped like any unknown chunk.
    if (0 == memcmp(ck, "fmt ", 4) && !haveFmt) {
      if (size < 16 || size > avail) return false;
      unsigned char f[16];
      if (!ReadAt(this->file, body, f, 16)) return false;
      const uint16_t tag = Le16(f);
      uint16_t extra = 0;
      // The extra-bytes count is read only for non-PCM formats with at least 18 bytes of fmt body,
      // and it must fit in the remaining size - 18.
      if (tag != Z_WAVE_FORMAT_PCM && size >= 18) {
        unsigned char e[2];
        if (!ReadAt(this->file, body + 16, e, 2)) return false;
        extra = Le16(e);
        if ((int64_t)extra > size - 18) return false;
      }
      // The extra bytes are stored directly after the struct, at m_pwfx + 1.
      this->m_pwfx = static_cast<zWaveFormatEx*>(calloc(1, sizeof(zWaveFormatEx) + extra));
      z_assert(this->m_pwfx);
      this->m_pwfx->wFormatTag = tag;
      this->m_pwfx->nChannels = Le16(f + 2);
      this->m_pwfx->nSamplesPerSec = Le32(f + 4);
      this->m_pwfx->nAvgBytesPerSec = Le32(f + 8);
      this->m_pwfx->nBlockAlign = Le16(f + 12);
      this->m_pwfx->wBitsPerSample = Le16(f + 14);
      this->m_pwfx->cbSize = extra;
      if (extra > 0 && !ReadAt(this->file, body + 18, this->m_pwfx + 1, extra)) return false;
      // A format with zero channels, zero block alignment or zero rate is rejected.
      if (this->m_pwfx->nChannels == 0 || this->m_pwfx->nBlockAlign == 0 || this->m_pwfx->nSamplesPerSec == 0) {
        return false;
      }
      haveFmt = true;
    } else if (0 == memcmp(ck, "data", 4) && !haveData) {
      // A data chunk that claims more than the file holds is a truncated file.
      if (size > avail || size > 0x7fffffff) return false;
      this->dataOffset = (int)body;
      this->dataSize = (int)size;
      haveData = true;
    }
    // Odd-sized bodies have one pad byte. For example, a chunk at 12 with size 16 puts the next at
    // 36; with size 17 it puts the next at 38.
    pos = body + size + (size & 1);
  }
  // Both chunks are required, in either order.
  return haveFmt && haveData;
}

// Frees the format block and zeroes the data positions, so GetSize reports 0 afterwards.
void zWavFile::Close() {
  z_assert(this->IsOpen());
  z_assert(0 != this->file);
  if (this->m_pwfx) free(this->m_pwfx);
  this->m_pwfx = nullptr;
  this->file->Close();
  this->file->Release();
  this->file = nullptr;
  this->dataOffset = this->dataRemaining = this->dataSize = 0;
  zAudioFile::Close();
}

// Clamps each read to dataRemaining, so bytes after the data chunk are never returned. The count
// is decremented by what was actually read.
int zWavFile::Read(void* buffer, int bytesToRead) {
  z_assert(this->IsOpen());
  z_assert(this->file);
  z_assert(buffer);
  z_assert(bytesToRead > 0);
  const int n = bytesToRead < this->dataRemaining ? bytesToRead : this->dataRemaining;
  if (n <= 0) return 0;
  int got = this->file->Read(buffer, n);
  if (got < 0) got = 0;
  this->dataRemaining -= got;
  return got;
}

// Rewinds to the data chunk's body and restores the full byte count.
bool zWavFile::Reset() {
  z_assert(this->file);
  if (!this->file->Seek(this->dataOffset, zFile::START)) return false;
  this->dataRemaining = this->dataSize;
  return true;
}

// Returns the data chunk's length in bytes, not in frames.
int zWavFile::GetSize() {
  z_assert(this->IsOpen());
  return this->dataSize;
}

zWaveFormatEx* zWavFile::GetFormat() {
  z_assert(this->IsOpen());
  return this->m_pwfx;
}
