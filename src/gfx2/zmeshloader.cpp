// zMeshLoader: the header checks every mesh file reader shares, and the
// checks of the vertex numbers and edges the readers deliver.
#include "gfx2/zmeshloader.h"

#include <climits>
#include <cstring>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"

// validVertexComponents starts non-zero, as Open asserts. Open intersects it with the file's
// component mask to choose what is read, and the other counts stay zero until a reader fills in
// the header.
zMeshLoader::zMeshLoader()
    : fileServer(nullptr),
      file(nullptr),
      indexType(Index16),
      numGroups(0),
      numVertices(0),
      vertexWidth(0),
      fileVertexWidth(0),
      numTriangles(0),
      numIndices(0),
      numEdges(0),
      vertexComponents(0),
      fileVertexComponents(0),
      validVertexComponents(0xFFFF),
      blockFile(nullptr),
      blockOffset(0),
      blockLength(0) {}

// A reader must hand the file back through ReleaseFile before the loader is destroyed; the
// destructor never closes or releases it.
zMeshLoader::~zMeshLoader() { z_assert(0 == this->file); }

void zMeshLoader::SetFilename(const char* name) {
  z_assert(name);
  this->filename = name;
}

// With a block file set, OpenSource, SourceSize, ReadSource and ReadSourceLine work only inside
// [offset, offset + length) of that file, and filename is not opened. The file stays owned by the
// caller.
void zMeshLoader::SetBlock(zFile* file, int offset, int length) {
  this->blockFile = file;
  this->blockOffset = offset;
  this->blockLength = length;
}

// A zero mask would leave Open no component to read, so it is refused here.
void zMeshLoader::SetValidVertexComponents(int components) {
  z_assert(components);
  this->validVertexComponents = components;
}

// Checks the header fields a reader has filled in before any buffer is sized from them. On success
// it also derives numIndices.
bool zMeshLoader::CheckCounts() {
  const char* name = this->filename.Get();

  if (this->numGroups < 0 || this->numVertices < 0 || this->numTriangles < 0 || this->numEdges < 0 ||
      this->fileVertexWidth < 0) {
    z_printf("zMeshLoader: '%s' has negative counts (groups %d, vertices %d, width %d, triangles %d, edges %d)!\n",
             name, this->numGroups, this->numVertices, this->fileVertexWidth, this->numTriangles, this->numEdges);
    return false;
  }
  // The mask must be non-zero and hold only bits of zMesh2::AllComponents.
  if (0 == this->fileVertexComponents || 0 != (this->fileVertexComponents & ~int(zMesh2::AllComponents))) {
    z_printf("zMeshLoader: '%s' has an invalid vertex component mask 0x%x!\n", name,
             unsigned(this->fileVertexComponents));
    return false;
  }
  // The declared float count per vertex must agree with the mask, so the width used to step
  // through file vertices matches the components.
  if (this->fileVertexWidth != zMesh2::GetVertexWidthFromMask(this->fileVertexComponents)) {
    z_printf("zMeshLoader: '%s' has vertex width %d, its components 0x%x take %d floats!\n", name,
             this->fileVertexWidth, unsigned(this->fileVertexComponents),
             zMesh2::GetVertexWidthFromMask(this->fileVertexComponents));
    return false;
  }
  // Every buffer a caller sizes from the header must fit a 32-bit signed byte count.
  const long long vertexBytes = (long long)this->numVertices * this->fileVertexWidth * 4;
  // For example, 200,000,000 triangles give 600,000,000 indices, and at 4 bytes each that is
  // 2,400,000,000 bytes, above INT_MAX (2,147,483,647), so the file is refused. Edges count 8
  // bytes each.
  const long long indices = (long long)this->numTriangles * 3;
  if (vertexBytes > INT_MAX || indices * 4 > INT_MAX || (long long)this->numEdges * 8 > INT_MAX) {
    z_printf("zMeshLoader: '%s' is too large (vertices %d, triangles %d, edges %d)!\n", name, this->numVertices,
             this->numTriangles, this->numEdges);
    return false;
  }
  // This cannot overflow, because indices * 4 already fits INT_MAX.
  this->numIndices = int(indices);
  return true;
}

// A reader calls this after parsing the header and fileGroups. fileServer is stored only when
// every check passes, and no file is touched here.
bool zMeshLoader::Open(zFileServer2* fs) {
  z_assert(0 != this->validVertexComponents);
  const char* name = this->filename.Get();
  if (!this->CheckCounts()) return false;
  // The group table must hold exactly as many entries as the header names.
  if ((long long)this->fileGroups.size() != this->numGroups) {
    z_printf("zMeshLoader: '%s' names %d groups but holds %d!\n", name, this->numGroups,
             int(this->fileGroups.size()));
    return false;
  }

  // Group ranges must lie inside the mesh, so that nothing reads past a buffer through them.
  this->groups.Reset();
  // Triangle ranges become index ranges at three indices per triangle. For example, firstTriangle
  // 10 with numTriangles 4 gives first index 30 and 12 indices.
  for (int i = 0; i < this->numGroups; i++) {
    const FileGroup& g = this->fileGroups[size_t(i)];
    const bool ok = g.firstVertex >= 0 && g.numVertices >= 0 && g.firstVertex + g.numVertices <= this->numVertices &&
                    g.firstTriangle >= 0 && g.numTriangles >= 0 &&
                    g.firstTriangle + g.numTriangles <= this->numTriangles && g.firstEdge >= 0 && g.numEdges >= 0 &&
                    g.firstEdge + g.numEdges <= this->numEdges;
    if (!ok) {
      z_printf("zMeshLoader: group %d of '%s' lies outside the mesh!\n", i, name);
      return false;
    }
    zMeshGroup group;
    group.SetFirstVertex(int(g.firstVertex));
    group.SetNumVertices(int(g.numVertices));
    group.SetFirstIndex(int(g.firstTriangle * 3));
    group.SetNumIndices(int(g.numTriangles * 3));
    group.SetFirstEdge(int(g.firstEdge));
    group.SetNumEdges(int(g.numEdges));
    this->groups.Append(group);
  }

  // Only components both wanted and present are read. For example, a file mask of 0x3 with a
  // wanted mask of 0x1 keeps 0x1, and vertexWidth counts just those floats.
  this->vertexComponents = this->validVertexComponents & this->fileVertexComponents;
  this->vertexWidth = zMesh2::GetVertexWidthFromMask(this->vertexComponents);
  if (0 == this->vertexComponents) {
    z_printf("zMeshLoader: '%s' holds none of the wanted vertex components (0x%x)!\n", name,
             unsigned(this->validVertexComponents));
    return false;
  }
  this->fileServer = fs;
  return true;
}

// These base versions stop with z_error, so each concrete reader supplies Close and the three
// reads.
void zMeshLoader::Close() { z_error("zMeshLoader::Close() called!"); }

bool zMeshLoader::ReadVertices(void* /*buffer*/, int /*bufferSize*/) { z_error("zMeshLoader::ReadVertices() called!"); }

bool zMeshLoader::ReadIndices(void* /*buffer*/, int /*bufferSize*/) { z_error("zMeshLoader::ReadIndices() called!"); }

bool zMeshLoader::ReadEdges(void* /*buffer*/, int /*bufferSize*/) { z_error("zMeshLoader::ReadEdges() called!"); }

namespace {

// The largest of `n` values. Blocks of lanes keep the loop free of a carried dependence, so the
// compiler turns it into vector maxima: a large mesh's indices are checked at memory speed.
template <class T>
T Largest(const T* p, int n) {
  constexpr int kLanes = 32;
  T lanes[kLanes] = {};
  int i = 0;
  // For example, with n = 70, two blocks of 32 fill each lane with the maximum of its slots in
  // p[0..63]. The lanes are then folded into m, and p[64..69] is scanned singly. Because the lanes
  // start at 0, n = 0 yields 0.
  for (; i + kLanes <= n; i += kLanes) {
    for (int k = 0; k < kLanes; k++) lanes[k] = p[i + k] > lanes[k] ? p[i + k] : lanes[k];
  }
  T m = 0;
  for (int k = 0; k < kLanes; k++) m = lanes[k] > m ? lanes[k] : m;
  for (; i < n; i++) m = p[i] > m ? p[i] : m;
  return m;
}

}  // namespace

// A count of zero or less gives 0 without touching the pointer.
unsigned zMeshLoader::LargestIndex(const unsigned short* indices, int count) {
  return count > 0 ? Largest(indices, count) : 0u;
}

// The buffer must hold numIndices entries of indexType. Starting at -1 lets an empty index list
// pass. For example, with 100 vertices a largest index of 99 returns at once, while 100 triggers
// the second walk, which reports the first offending index.
bool zMeshLoader::CheckIndices(const void* buffer) {
  // One branch-free pass finds the largest index; only a bad file is walked again for the message.
  long long largest = -1;
  if (this->numIndices > 0) {
    largest = (Index16 == this->indexType)
                  ? (long long)Largest(static_cast<const unsigned short*>(buffer), this->numIndices)
                  : (long long)Largest(static_cast<const unsigned int*>(buffer), this->numIndices);
  }
  if (largest < this->numVertices) return true;
  for (int i = 0; i < this->numIndices; i++) {
    const long long v = (Index16 == this->indexType) ? (long long)static_cast<const unsigned short*>(buffer)[i]
                                                     : (long long)static_cast<const unsigned int*>(buffer)[i];
    if (v >= this->numVertices) {
      z_printf("zMeshLoader: index %d of '%s' names vertex %lld of %d!\n", i, this->filename.Get(), v,
               this->numVertices);
      return false;
    }
  }
  return true;
}

bool zMeshLoader::CheckEdges(const void* buffer) {
  const zMesh2::Edge* edges = static_cast<const zMesh2::Edge*>(buffer);
  for (int i = 0; i < this->numEdges; i++) {
    const zMesh2::Edge& e = edges[i];
    for (int k = 0; k < 2; k++) {
      // A face slot of 0xFFFF is accepted whatever the triangle count; any other value must name
      // an existing triangle. Both vertex slots must lie below numVertices.
      const bool faceOk = 0xFFFF == e.fIndex[k] || int(e.fIndex[k]) < this->numTriangles;
      const bool vertexOk = int(e.vIndex[k]) < this->numVertices;
      if (!faceOk || !vertexOk) {
        z_printf("zMeshLoader: edge %d of '%s' names a face or vertex that does not exist!\n", i,
                 this->filename.Get());
        return false;
      }
    }
  }
  return true;
}

// It asserts that no file is held. In block mode, file points at the caller's file even when a
// check fails, so ReleaseFile must still follow. For example, offset 100 with length 50 needs a
// file of at least 150 bytes.
bool zMeshLoader::OpenSource(zFileServer2* fs, const char* mode) {
  z_assert(!this->file);
  if (this->blockFile) {
    // The caller's block must lie inside its open file; the reads then stay inside the block.
    this->file = this->blockFile;
    return this->blockFile->IsOpen() && this->blockOffset >= 0 && this->blockLength >= 0 &&
           (long long)this->blockOffset + this->blockLength <= (long long)this->blockFile->GetSize() &&
           this->blockFile->Seek(this->blockOffset, zFile::START);
  }
  // If Open fails, the new object stays in file until ReleaseFile releases it.
  this->file = fs->NewFileObject();
  z_assert(this->file);
  return this->file->Open(this->filename.Get(), mode);
}

long long zMeshLoader::SourceSize() {
  // In block mode the size is the block's length, not the whole file's.
  if (this->blockFile) return this->blockLength;
  return this->file->GetSize();
}

int zMeshLoader::ReadSource(void* dst, int bytes) {
  if (bytes <= 0) return 0;
  if (this->blockFile) {
    const long long left = (long long)this->blockOffset + this->blockLength - this->file->Tell();
    if (left <= 0) return 0;
    // For example, with a block at 100 of length 50 and the position at 140, asking for 20 bytes
    // reads 10. At 150 it returns 0.
    if (bytes > left) bytes = int(left);
  }
  return this->file->Read(dst, bytes);
}

// Lines are cut at the block's end. For example, with the end at 150, a line starting at 145 that
// GetS ends at 160 keeps 5 characters, and the file is moved back to 150 so the next call returns
// false with an empty buffer.
bool zMeshLoader::ReadSourceLine(char* buffer, int numChars) {
  if (!this->blockFile) return this->file->GetS(buffer, numChars);
  const long long end = (long long)this->blockOffset + this->blockLength;
  const long long start = this->file->Tell();
  if (start >= end) {
    buffer[0] = 0;
    return false;
  }
  if (!this->file->GetS(buffer, numChars)) return false;
  if (this->file->Tell() > end) {
    // The line runs on past the block: keep the block's part and stop there.
    const size_t keep = size_t(end - start);
    if (strlen(buffer) > keep) buffer[keep] = 0;
    this->file->Seek(int(end), zFile::START);
  }
  return true;
}

// When nothing is held it does nothing, so it may follow a failed OpenSource.
void zMeshLoader::ReleaseFile() {
  if (this->file && this->file == this->blockFile) {
    // The caller's file stays open and theirs.
    this->file = nullptr;
  } else if (this->file) {
    if (this->file->IsOpen()) this->file->Close();
    this->file->Release();
    this->file = nullptr;
  }
}
