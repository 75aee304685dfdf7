// zZvx2Loader: the binary zvx2 mesh reader. Every count is checked and every
// block is checked against the file's length before anything is read or sized.
#include "gfx2/zzvx2loader.h"

#include <sys/types.h>  // ushort, uint

#include <climits>
#include <cstring>
#include <vector>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"

namespace {
// Bytes of the fixed header: magic and six 32-bit values.
const long long kHeaderBytes = 28;
// Bytes of one group record.
const long long kGroupBytes = 24;

// Takes `count` records of `size` bytes from the `left` bytes of the file;
// false, leaving `left` alone, when they do not fit. Never overflows.
bool TakeBlock(long long& left, long long count, long long size) {
  if (count < 0 || size < 0 || left < 0) return false;
  if (0 == count || 0 == size) return true;
  if (count > left / size) return false;
  left -= count * size;
  return true;
}
}  // namespace

zZvx2Loader::zZvx2Loader() {}

zZvx2Loader::~zZvx2Loader() {
  if (this->file) this->Close();
}

bool zZvx2Loader::ReadExactly(void* dst, long long bytes, const char* what) {
  if (bytes < 0 || bytes > INT_MAX) return false;
  const int got = this->ReadSource(dst, int(bytes));
  if (got != int(bytes)) {
    z_printf("zZvx2Loader: '%s' ends inside its %s!\n", this->filename.Get(), what);
    return false;
  }
  return true;
}

bool zZvx2Loader::Open(zFileServer2* fs) {
  z_assert(!this->file);
  z_assert(fs);
  this->groups.Reset();
  this->fileGroups.clear();

  if (!this->OpenSource(fs, "rb")) {
    z_printf("zZvx2Loader: could not open file '%s'!\n", this->filename.Get());
    this->Close();
    return false;
  }
  // A block's length stands for the file's size: nothing is read beyond it.
  const long long fileSize = this->SourceSize();

  int header[7];
  if (this->ReadSource(header, int(sizeof(header))) != int(sizeof(header)) || header[0] != Magic) {
    z_printf("zZvx2Loader: '%s' is not a ZVX2 file!\n", this->filename.Get());
    this->Close();
    return false;
  }
  this->numGroups = header[1];
  this->numVertices = header[2];
  this->fileVertexWidth = header[3];
  this->numTriangles = header[4];
  this->numEdges = header[5];
  this->fileVertexComponents = header[6];
  this->numIndices = 0;

  // The whole header is checked before anything is sized from it; then every
  // block must fit in what is left of the file, each product bounded by a
  // division before it is formed.
  if (!this->CheckCounts()) {
    this->Close();
    return false;
  }
  long long left = fileSize - kHeaderBytes;
  const char* tooShort = nullptr;
  if (!TakeBlock(left, this->numGroups, kGroupBytes)) {
    tooShort = "group records";
  } else if (!TakeBlock(left, this->numVertices, (long long)this->fileVertexWidth * 4)) {
    tooShort = "vertices";
  } else if (!TakeBlock(left, this->numTriangles, 6)) {
    tooShort = "triangles";
  } else if (!TakeBlock(left, this->numEdges, 8)) {
    tooShort = "edges";
  }
  if (tooShort) {
    z_printf("zZvx2Loader: '%s' is %lld bytes long, too short for the %s its header names!\n", this->filename.Get(),
             fileSize, tooShort);
    this->Close();
    return false;
  }

  this->fileGroups.resize(size_t(this->numGroups));
  for (int i = 0; i < this->numGroups; i++) {
    int rec[6];
    if (!this->ReadExactly(rec, sizeof(rec), "group records")) {
      this->Close();
      return false;
    }
    FileGroup& g = this->fileGroups[size_t(i)];
    g.firstVertex = rec[0];
    g.numVertices = rec[1];
    g.firstTriangle = rec[2];
    g.numTriangles = rec[3];
    g.firstEdge = rec[4];
    g.numEdges = rec[5];
  }
  if (!zMeshLoader::Open(fs)) {
    this->Close();
    return false;
  }
  return true;
}

void zZvx2Loader::Close() { this->ReleaseFile(); }

bool zZvx2Loader::ReadVertices(void* buffer, int bufferSize) {
  z_assert(buffer);
  z_assert(this->file);
  z_assert((this->numVertices * this->vertexWidth * int(sizeof(float))) == bufferSize);

  if (this->vertexComponents == this->fileVertexComponents) {
    z_assert(this->vertexWidth == this->fileVertexWidth);
    return this->ReadExactly(buffer, bufferSize, "vertices");
  }

  // Read one file vertex at a time and keep the delivered components. Open made sure
  // that the file's width is exactly the width of its components.
  std::vector<float> scratch(size_t(this->fileVertexWidth));
  float* dst = static_cast<float*>(buffer);
  const long long readSize = (long long)this->fileVertexWidth * int(sizeof(float));
  for (int v = 0; v < this->numVertices; v++) {
    if (!this->ReadExactly(scratch.data(), readSize, "vertices")) return false;
    const float* src = scratch.data();
    for (int bit = 0; bit < zMesh2::NumVertexComponents; bit++) {
      const int comp = 1 << bit;
      if (0 == (this->fileVertexComponents & comp)) continue;
      const int width = zMesh2::GetVertexWidthFromMask(comp);
      z_assert(width > 0);
      if (this->vertexComponents & comp) {
        memcpy(dst, src, size_t(width) * sizeof(float));
        dst += width;
      }
      src += width;
    }
  }
  return true;
}

bool zZvx2Loader::ReadIndices(void* buffer, int bufferSize) {
  z_assert(buffer);
  z_assert(this->file);
  if (Index16 == this->indexType) {
    z_assert((this->numIndices * int(sizeof(ushort))) == bufferSize);
    // A piece at a time, each checked (and handed to the observer) while the read has it in the caches.
    constexpr int kPiece = 32768;
    ushort* dst = static_cast<ushort*>(buffer);
    unsigned largest = 0;
    for (int first = 0; first < this->numIndices; first += kPiece) {
      const int count = this->numIndices - first < kPiece ? this->numIndices - first : kPiece;
      if (!this->ReadExactly(dst + first, (long long)count * int(sizeof(ushort)), "indices")) return false;
      const unsigned m = LargestIndex(dst + first, count);
      if (m > largest) largest = m;
      if (this->indexObserver) this->indexObserver(this->indexObserverContext, dst + first, first, count);
    }
    // Only a bad file is walked again, for the message.
    return (long long)largest < this->numVertices || this->CheckIndices(buffer);
  } else {
    z_assert((this->numIndices * int(sizeof(uint))) == bufferSize);
    std::vector<ushort> ptr16(size_t(this->numIndices));
    if (!this->ReadExactly(ptr16.data(), (long long)this->numIndices * int(sizeof(ushort)), "indices")) return false;
    uint* dst = static_cast<uint*>(buffer);
    for (int i = 0; i < this->numIndices; i++) dst[i] = ptr16[size_t(i)];
  }
  return this->CheckIndices(buffer);
}

bool zZvx2Loader::ReadEdges(void* buffer, int bufferSize) {
  z_assert(buffer);
  z_assert(this->file);
  if (this->numEdges <= 0) return false;
  z_assert((this->numEdges * 4 * int(sizeof(ushort))) == bufferSize);
  if (!this->ReadExactly(buffer, bufferSize, "edges")) return false;
  return this->CheckEdges(buffer);
}
