// zMesh2: counts, groups, usage flags, the choice of a file reader, the
// loading of a file into the device class's buffers and the group bounding boxes.
#include "gfx2/zmesh2.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesharray.h"
#include "gfx2/zmeshloader.h"
#include "gfx2/zz3d2loader.h"
#include "gfx2/zzvx2loader.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceloader.h"

Z_IMPLEMENT_CLASS_NOCMDS(zMesh2, zmesh2, "zresource")

namespace {
// Floats of each vertex component, by bit.
const int kComponentWidths[zMesh2::NumVertexComponents] = {3, 3, 2, 2, 2, 2, 4, 3, 3, 4, 4, 4};
// Usage flags with a text form, in table order.
struct UsageName {
  int flag;
  const char* name;
};
const UsageName kUsageNames[] = {
    {zMesh2::WriteOnce, "WriteOnce"},     {zMesh2::ReadOnly, "ReadOnly"},
    {zMesh2::WriteOnly, "WriteOnly"},     {zMesh2::NPatch, "NPatch"},
    {zMesh2::RTPatch, "RTPatch"},         {zMesh2::PointSprite, "PointSprite"},
    {zMesh2::NeedsVertexShader, "NeedsVertexShader"},
};
}  // namespace

zMesh2::zMesh2()
    : vertexUsage(WriteOnce),
      indexUsage(WriteOnce),
      vertexComponentMask(0),
      vertexWidth(0),
      numVertices(0),
      numEdges(0),
      numIndices(0),
      numGroups(0),
      groups(nullptr),
      vertexBufferByteSize(0),
      indexBufferByteSize(0),
      edgeBufferByteSize(0),
      privEdgeBuffer(nullptr),
      blockOffset(0),
      blockLength(0),
      blockLoadFile(nullptr) {}

zMesh2::~zMesh2() {
  if (this->IsLoaded()) this->Unload();
  delete[] this->groups;
  delete[] reinterpret_cast<char*>(this->privEdgeBuffer);
}

void zMesh2::SetUsage(int useFlags) {
  this->vertexUsage = useFlags;
  this->indexUsage = useFlags;
}

void zMesh2::SetIndexUsage(int useFlags) { this->indexUsage = useFlags; }

int zMesh2::GetVertexWidthFromMask(int compMask) {
  int width = 0;
  for (int bit = 0; bit < NumVertexComponents; bit++) {
    if (compMask & (1 << bit)) width += kComponentWidths[bit];
  }
  return width;
}

void zMesh2::SetVertexComponents(int compMask) {
  this->vertexComponentMask = compMask & AllComponents;
  this->vertexWidth = GetVertexWidthFromMask(this->vertexComponentMask);
}

void zMesh2::SetNumGroups(int num) {
  z_assert(num > 0);
  z_assert(0 == this->groups);
  this->numGroups = num;
  this->groups = new zMeshGroup[num];
}

void zMesh2::SetVertexBufferByteSize(int s) {
  z_assert(s > 0);
  this->vertexBufferByteSize = s;
}

void zMesh2::SetIndexBufferByteSize(int s) {
  z_assert(s > 0);
  this->indexBufferByteSize = s;
}

void zMesh2::SetEdgeBufferByteSize(int s) {
  z_assert(s > 0);
  this->edgeBufferByteSize = s;
}

zString zMesh2::ConvertUsageFlagsToString(int usageFlags) {
  zString str;
  for (const UsageName& u : kUsageNames) {
    if (usageFlags & u.flag) {
      str.Append(u.name);
      str.Append("|");
    }
  }
  return str;
}

int zMesh2::ConvertUsageStringToFlags(const char* usageFlagsString) {
  z_assert(usageFlagsString);
  int flags = 0;
  if (0 == *usageFlagsString) return 0;
  zString lower(usageFlagsString);
  lower.ToLower();
  zArray<zString> pieces;
  lower.Tokenize("|", pieces);
  for (int i = 0; i < pieces.Size(); i++) {
    const zString& piece = pieces[i];
    if (piece.IsEmpty()) continue;
    bool found = false;
    for (const UsageName& u : kUsageNames) {
      zString name(u.name);
      name.ToLower();
      if (piece == name) {
        flags |= u.flag;
        found = true;
        break;
      }
    }
    if (!found) z_input_error("zMesh2::ConvertUsageStringToFlags: Invalid flag string '%s' in ", piece.Get());
  }
  return flags;
}

float* zMesh2::LockVertices() { return nullptr; }

void zMesh2::UnlockVertices() {}

unsigned short* zMesh2::LockIndices() { return nullptr; }

void zMesh2::UnlockIndices() {}

float* zMesh2::LockVertexRange(int first, int count) {
  if (first < 0 || count <= 0 || first > this->numVertices - count) return nullptr;
  float* v = this->LockVertices();
  return v ? v + size_t(first) * size_t(this->vertexWidth) : nullptr;
}

unsigned short* zMesh2::LockIndexRange(int first, int count) {
  if (first < 0 || count <= 0 || first > this->numIndices - count) return nullptr;
  unsigned short* i = this->LockIndices();
  return i ? i + first : nullptr;
}

zMesh2::Edge* zMesh2::LockEdges() {
  z_assert(this->privEdgeBuffer);
  return this->privEdgeBuffer;
}

void zMesh2::UnlockEdges() {}

void zMesh2::CreateVertexBuffer() { z_error("zMesh2: pure virtual function CreateVertexBuffer() called!\n"); }

void zMesh2::CreateIndexBuffer() { z_error("zMesh2: pure virtual function CreateIndexBuffer() called!\n"); }

void zMesh2::CreateEdgeBuffer() {
  z_assert(0 == this->privEdgeBuffer);
  z_assert(this->edgeBufferByteSize > 0);
  this->privEdgeBuffer = reinterpret_cast<Edge*>(new (std::nothrow) char[size_t(this->edgeBufferByteSize)]);
  z_assert(this->privEdgeBuffer);
}

void zMesh2::DestroyBuffers() {}

bool zMesh2::MustDropShaderComponents() { return false; }

int zMesh2::GetByteSize() {
  if (this->IsValid()) return this->numEdges * 8;
  return 0;
}

bool zMesh2::CreateEmpty() {
  if (this->numVertices > 0) {
    this->SetVertexBufferByteSize(this->numVertices * this->vertexWidth * int(sizeof(float)));
    this->CreateVertexBuffer();
  }
  if (this->numIndices > 0) {
    this->SetIndexBufferByteSize(this->numIndices * int(sizeof(unsigned short)));
    this->CreateIndexBuffer();
  }
  if (this->numEdges > 0) {
    this->SetEdgeBufferByteSize(this->numEdges * int(sizeof(Edge)));
    this->CreateEdgeBuffer();
  }
  this->SetState(Empty);
  return true;
}

bool zMesh2::Load(zFile* file, int offset, int length) {
  z_assert(file);
  if (!this->IsUnloaded()) return true;
  this->LockMutex();
  bool success = false;
  if (!file->IsOpen() || offset < 0 || length <= 0 || (long long)offset + length > (long long)file->GetSize()) {
    z_printf("zMesh2: block at %d, %d bytes, lies outside the file of '%s'!\n", offset, length, this->GetName());
  } else {
    // The block is remembered under the current file name; LoadResource reads it from `file` now
    // and from that file opened again on a later reload.
    this->blockFilename = this->filename;
    this->blockOffset = offset;
    this->blockLength = length;
    this->blockLoadFile = file;
    success = this->LoadResource();
    this->blockLoadFile = nullptr;
    if (!success) this->blockLength = 0;
  }
  this->UnlockMutex();
  return success;
}

namespace {
// The format of mesh data by its first bytes: "zvx2" for the zvx2 magic, "z3d2" for the z3d2 text's
// leading "type" (after white space), null for neither.
const char* FormatOfData(const unsigned char* head, int headLen) {
  int i = 0;
  while (i < headLen && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) i++;
  const int magic =
      int(unsigned(head[0]) | (unsigned(head[1]) << 8) | (unsigned(head[2]) << 16) | (unsigned(head[3]) << 24));
  if (headLen >= 4 && magic == zZvx2Loader::Magic) return "zvx2";
  if (headLen - i >= 4 && 0 == memcmp(head + i, "type", 4)) return "z3d2";
  return nullptr;
}
}  // namespace

zMeshLoader* zMesh2::NewLoader(const char* format) {
  zMeshLoader* meshLoader = nullptr;
  if (format && 0 == strcmp(format, "zvx2")) {
    meshLoader = new zZvx2Loader;
  } else if (format && 0 == strcmp(format, "z3d2")) {
    meshLoader = new zZ3d2Loader;
  } else {
    return nullptr;
  }
  if (0 == (this->vertexUsage & NeedsVertexShader) && this->MustDropShaderComponents()) {
    meshLoader->SetValidVertexComponents(Coord | Normal | Uv0 | Uv1 | Uv2 | Uv3 | Color | Weights | JIndices);
  }
  return meshLoader;
}

bool zMesh2::LoadBlock(zFile* openFile) {
  zFile* file = openFile;
  if (!file) {
    zFileServer2* fs = zFileServer2::Instance();
    z_assert(fs);
    file = fs->NewFileObject();
    if (!file->Open(this->blockFilename.Get(), "rb")) {
      z_printf("zMesh2: could not open file '%s' to read the data of '%s' again!\n", this->blockFilename.Get(),
               this->GetName());
      file->Release();
      return false;
    }
  }
  // The block's first bytes tell the format.
  unsigned char head[8];
  memset(head, 0, sizeof(head));
  const int headLen = this->blockLength < int(sizeof(head)) ? this->blockLength : int(sizeof(head));
  bool ok = (long long)this->blockOffset + this->blockLength <= (long long)file->GetSize() &&
            file->Seek(this->blockOffset, zFile::START) && file->Read(head, headLen) == headLen;
  zMeshLoader* meshLoader = nullptr;
  if (ok) {
    meshLoader = this->NewLoader(FormatOfData(head, headLen));
    if (!meshLoader) z_printf("zMesh2: the data of '%s' is neither a zvx2 nor a z3d2 mesh!\n", this->GetName());
  } else {
    z_printf("zMesh2: could not read the data of '%s' from '%s'!\n", this->GetName(), this->blockFilename.Get());
  }
  bool success = false;
  if (meshLoader) {
    meshLoader->SetBlock(file, this->blockOffset, this->blockLength);
    success = this->LoadFile(meshLoader);
    delete meshLoader;
  }
  if (!openFile) {
    file->Close();
    file->Release();
  }
  return success;
}

bool zMesh2::LoadResource() {
  z_assert(Unloaded == this->GetState());

  // A mesh loaded from a block reads it again as long as its file name is still the block's file.
  if (this->blockLength > 0 && this->filename == this->blockFilename) {
    const bool success = this->LoadBlock(this->blockLoadFile);
    if (success) this->SetState(Valid);
    return success;
  }

  if (this->filename.IsEmpty()) return this->CreateEmpty();

  bool success = false;
  if (this->refResourceLoader.getname()) {
    zResourceLoader* loader = this->refResourceLoader.check();
    if (!loader) {
      z_printf("zMesh2: resource loader '%s' of '%s' does not exist!\n", this->refResourceLoader.getname(),
               this->filename.Get());
      return false;
    }
    success = loader->Load(this->filename.Get(), this);
  } else {
    zMeshLoader* meshLoader = this->NewLoader(this->filename.GetExtension());
    if (!meshLoader) {
      // A file name comes from data: refuse it instead of ending the program.
      z_printf("zMesh2::LoadResource: filetype not supported!\n");
      return false;
    }
    success = this->LoadFile(meshLoader);
    delete meshLoader;
  }
  if (success) this->SetState(Valid);
  return success;
}

namespace {

// The vertices a group's indices name, marked once however many triangles share them, and the box they
// span. 16-bit indices name at most 65536 vertices.
class NamedVertices {
 public:
  NamedVertices() : marks(65536, 0), bits(4 * kWords, 0) {}

  // Marks the vertices `n` indices name. Indices near one another (as a mesh made for drawing has them)
  // mark bytes; scattered ones set bits in four sets (a quarter of the indices each, so that no update
  // waits on the one before), which stay in the first-level cache where the bytes would not.
  void Mark(const unsigned short* p, int n) {
    int spread = 0;
    const int probe = n < 33 ? n - 1 : 32;
    for (int i = 0; i < probe; i++) spread += p[i + 1] > p[i] ? p[i + 1] - p[i] : p[i] - p[i + 1];
    int i = 0;
    if (probe > 0 && spread >= 64 * probe) {
      uint64_t* b0 = this->bits.data();
      uint64_t* b1 = b0 + kWords;
      uint64_t* b2 = b1 + kWords;
      uint64_t* b3 = b2 + kWords;
      for (; i + 4 <= n; i += 4) {
        b0[p[i] >> 6] |= uint64_t(1) << (p[i] & 63);
        b1[p[i + 1] >> 6] |= uint64_t(1) << (p[i + 1] & 63);
        b2[p[i + 2] >> 6] |= uint64_t(1) << (p[i + 2] & 63);
        b3[p[i + 3] >> 6] |= uint64_t(1) << (p[i + 3] & 63);
      }
      for (int k = 0; k < kWords; k++) b0[k] |= b1[k] | b2[k] | b3[k];
      std::fill(b1, b0 + 4 * kWords, 0);
    } else {
      // Four stores an iteration: the loop costs little more than the loads of the indices.
      uint8_t* m = this->marks.data();
      for (; i + 4 <= n; i += 4) {
        m[p[i]] = 1;
        m[p[i + 1]] = 1;
        m[p[i + 2]] = 1;
        m[p[i + 3]] = 1;
      }
    }
    for (; i < n; i++) this->marks[p[i]] = 1;
  }

  // The box of the marked ones among the first `numMarks` vertices (`width` floats each, the position
  // first); clears the marks.
  bbox3 TakeBox(const float* vertices, int width, int numMarks) {
    bbox3 box;
    box.BeginExtend();
    const uint8_t* m = this->marks.data();
    const uint64_t* b = this->bits.data();
    for (int v = 0; v < numMarks; v++) {
      if (!m[v] && !(b[v >> 6] >> (v & 63) & 1)) continue;
      const float* pos = vertices + size_t(v) * size_t(width);
      box.Extend(pos[0], pos[1], pos[2]);
    }
    std::fill(this->marks.begin(), this->marks.end(), 0);
    std::fill(this->bits.begin(), this->bits.begin() + kWords, 0);
    return box;
  }

 private:
  static constexpr int kWords = 65536 / 64;
  std::vector<uint8_t> marks;
  std::vector<uint64_t> bits;  // four sets of 65536 bits; the first holds them all after a Mark
};

// The group boxes made while a reader reads the indices, a piece at a time in order (see
// zMeshLoader::SetIndexObserver): a group's vertices are marked from the pieces while those are in the
// caches, and its box is taken as soon as its last index has gone by. Serves groups whose index ranges
// lie one after another without overlapping; UpdateGroupBoundingBoxes makes the boxes otherwise, and
// when the indices did not all go by in order.
class GroupBoxStream {
 public:
  // `vertices`: the mesh's, already read.
  GroupBoxStream(zMeshGroup* groups, int numGroups, int numIndices, int numVertices, int vertexWidth,
                 const float* vertices)
      : groups(groups), numIndices(numIndices), vertexWidth(vertexWidth),
        numMarks(numVertices < 65536 ? numVertices : 65536), vertices(vertices) {
    this->usable = vertexWidth >= 3 && vertices;
    for (int g = 0; g < numGroups && this->usable; g++) {
      const int first = groups[g].GetFirstIndex(), num = groups[g].GetNumIndices();
      if (num <= 0) {
        // No indices: the inverted box.
        bbox3 box;
        box.BeginExtend();
        groups[g].SetBoundingBox(box);
        continue;
      }
      this->usable = first >= 0 && num <= numIndices - first;
      this->order.push_back(g);
    }
    std::sort(this->order.begin(), this->order.end(),
              [groups](int a, int b) { return groups[a].GetFirstIndex() < groups[b].GetFirstIndex(); });
    for (size_t k = 1; k < this->order.size() && this->usable; k++) {
      const zMeshGroup& before = groups[this->order[k - 1]];
      this->usable = before.GetFirstIndex() + before.GetNumIndices() <= groups[this->order[k]].GetFirstIndex();
    }
  }

  // The reader's observer.
  static void Piece(void* self, const unsigned short* indices, int first, int count) {
    static_cast<GroupBoxStream*>(self)->Take(indices, first, count);
  }

  // True when every index went by in order and every group has its box.
  bool Complete() const { return this->usable && this->seen == this->numIndices && this->next == this->order.size(); }

 private:
  // Marks the vertices a piece names for the groups it covers; a group whose last index is in it gets its box.
  void Take(const unsigned short* indices, int first, int count) {
    if (!this->usable || first != this->seen) {
      this->usable = false;
      return;
    }
    this->seen += count;
    const int end = first + count;
    int at = first;
    while (at < end && this->next < this->order.size()) {
      zMeshGroup& g = this->groups[this->order[this->next]];
      const int gFirst = g.GetFirstIndex(), gEnd = gFirst + g.GetNumIndices();
      if (at < gFirst) at = gFirst;
      if (at >= end) break;
      const int stop = gEnd < end ? gEnd : end;
      this->named.Mark(indices + (at - first), stop - at);
      at = stop;
      if (at < gEnd) break;
      g.SetBoundingBox(this->named.TakeBox(this->vertices, this->vertexWidth, this->numMarks));
      this->next++;
    }
  }

  zMeshGroup* groups;
  int numIndices;
  int vertexWidth;
  int numMarks;
  const float* vertices;
  bool usable = false;
  std::vector<int> order;  // the groups with indices, by first index
  size_t next = 0;         // the place in `order` of the group being marked
  int seen = 0;            // indices gone by
  NamedVertices named;
};

}  // namespace

bool zMesh2::LoadFile(zMeshLoader* meshLoader) {
  z_assert(meshLoader);
  z_assert(this->IsUnloaded());

  meshLoader->SetFilename(this->filename.Get());
  meshLoader->SetIndexType(zMeshLoader::Index16);
  if (!meshLoader->Open(zFileServer2::Instance())) {
    z_printf("zMesh2: could not open file '%s'!\n", this->filename.Get());
    return false;
  }
  // A mesh needs at least one group, one vertex and one triangle to have buffers at all.
  if (meshLoader->GetNumGroups() <= 0 || meshLoader->GetNumVertices() <= 0 || meshLoader->GetNumIndices() <= 0) {
    z_printf("zMesh2: '%s' has no groups, vertices or triangles!\n", this->filename.Get());
    meshLoader->Close();
    return false;
  }

  this->SetNumGroups(meshLoader->GetNumGroups());
  this->SetNumVertices(meshLoader->GetNumVertices());
  this->SetVertexComponents(meshLoader->GetVertexComponents());
  this->SetNumIndices(meshLoader->GetNumIndices());
  this->SetNumEdges(meshLoader->GetNumEdges());
  for (int i = 0; i < this->numGroups; i++) this->groups[i] = meshLoader->GetGroupAt(i);

  z_assert(this->GetVertexWidth() == meshLoader->GetVertexWidth());

  const int vbSize = this->numVertices * this->vertexWidth * int(sizeof(float));
  const int ibSize = this->numIndices * int(sizeof(unsigned short));
  this->SetVertexBufferByteSize(vbSize);
  this->SetIndexBufferByteSize(ibSize);
  this->CreateVertexBuffer();
  this->CreateIndexBuffer();
  // The reader writes every byte: the device class may hand out its storage as it is.
  this->fillingBuffers = true;
  float* vertices = this->LockVertices();
  unsigned short* indices = this->LockIndices();
  this->fillingBuffers = false;
  bool ok = vertices && indices && meshLoader->ReadVertices(vertices, vbSize);
  if (ok) {
    // The group boxes are made while the indices go by when the reader hands them on in pieces.
    GroupBoxStream boxes(this->groups, this->numGroups, this->numIndices, this->numVertices, this->vertexWidth,
                         vertices);
    meshLoader->SetIndexObserver(&GroupBoxStream::Piece, &boxes);
    ok = meshLoader->ReadIndices(indices, ibSize);
    meshLoader->SetIndexObserver(nullptr, nullptr);
    // The reader checked every index against the vertex count and every group range.
    if (ok && !boxes.Complete()) this->UpdateGroupBoundingBoxes(vertices, indices);
  }
  if (indices) this->UnlockIndices();
  if (vertices) this->UnlockVertices();

  if (ok && this->numEdges > 0) {
    this->SetEdgeBufferByteSize(this->numEdges * int(sizeof(Edge)));
    this->CreateEdgeBuffer();
    Edge* edges = this->LockEdges();
    ok = meshLoader->ReadEdges(edges, this->edgeBufferByteSize);
    this->UnlockEdges();
  }
  meshLoader->Close();
  if (!ok) {
    z_printf("zMesh2: could not read file '%s'!\n", this->filename.Get());
    this->FreeLoadData();
  }
  return ok;
}

void zMesh2::FreeLoadData() {
  this->DestroyBuffers();
  delete[] this->groups;
  this->groups = nullptr;
  this->numGroups = 0;
  delete[] reinterpret_cast<char*>(this->privEdgeBuffer);
  this->privEdgeBuffer = nullptr;
  this->vertexBufferByteSize = 0;
  this->indexBufferByteSize = 0;
  this->edgeBufferByteSize = 0;
}

void zMesh2::UpdateGroupBoundingBoxes(const float* vertices, const unsigned short* indices) {
  // A vertex extends a group's box once, however many triangles share it. The loader has checked every index.
  const int numMarks = this->numVertices < 65536 ? this->numVertices : 65536;
  NamedVertices named;
  for (int g = 0; g < this->numGroups; g++) {
    zMeshGroup& group = this->groups[g];
    const int first = group.GetFirstIndex();
    // Without three floats a vertex there is no position to take (nor memory to read it from).
    const int num = (this->vertexWidth >= 3 && first >= 0) ? group.GetNumIndices() : 0;
    const int end = (num > 0 && num <= this->numIndices - first) ? first + num
                    : (num > 0 && first < this->numIndices) ? this->numIndices
                                                            : first;
    if (end > first) named.Mark(indices + first, end - first);
    // Nothing marked: the inverted box.
    group.SetBoundingBox(named.TakeBox(vertices, this->vertexWidth, end > first ? numMarks : 0));
  }
}

void zMesh2::UnloadResource() {
  z_assert(Unloaded != this->GetState());
  // The server must not keep drawing from buffers that go away: drop this mesh, and an
  // array streaming it, from the server's current state. Other meshes stay bound (and a
  // mesh in memory alone can unload while the server has no device to unbind anything on).
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (gfx) {
    if (gfx->GetVertexMesh() == this || gfx->GetIndexMesh() == this) gfx->SetMesh(nullptr, nullptr);
    zMeshArray* arr = gfx->GetMeshArray();
    if (arr) {
      for (int i = 0; i < zMeshArray::MaxStreams; i++) {
        if (arr->GetMeshAt(i) == this) {
          gfx->SetMeshArray(nullptr);
          break;
        }
      }
    }
  }
  delete[] this->groups;
  this->groups = nullptr;
  this->numGroups = 0;
  this->vertexBufferByteSize = 0;
  this->indexBufferByteSize = 0;
  this->edgeBufferByteSize = 0;
  delete[] reinterpret_cast<char*>(this->privEdgeBuffer);
  this->privEdgeBuffer = nullptr;
  this->SetState(Unloaded);
}
