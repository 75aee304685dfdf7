/*
  zMesh2: the abstract mesh (script class "zmesh2", superclass "zresource").

  A mesh is a shared, named resource holding triangle geometry: a vertex
  buffer of interleaved float vertices (the present vertex components one
  after another in bit order), a buffer of 16-bit triangle indices, an
  optional buffer of edges for shadow volumes, and groups that split the
  mesh into independently drawable ranges with their bounding boxes.

  A file mesh gets its file name (".zvx2" or ".z3d2", or a resource loader)
  and usage, then loads:

      zMesh2* mesh = gfx->NewMesh("meshes:box.zvx2");
      if (!mesh->IsLoaded()) {
        mesh->SetFilename("meshes:box.zvx2");
        mesh->SetUsage(zMesh2::WriteOnce);
        if (!mesh->Load()) ...           // logged; the mesh stays Unloaded
      }

  An empty mesh gets no file name but usage, vertex components and counts
  (and groups if wanted); loading then only creates the buffers, which the
  owner locks, fills and unlocks itself:

      mesh->SetUsage(zMesh2::WriteOnly);
      mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Uv0);
      mesh->SetNumVertices(4); mesh->SetNumIndices(6);
      mesh->Load();                      // state Empty
      float* v = mesh->LockVertices(); ... mesh->UnlockVertices();

  A mesh can also load from a block of a file someone else keeps open (a
  resource bundle): Load(file, offset, length) reads zvx2 or z3d2 data
  (told apart by the first bytes) from the block alone. The mesh remembers
  the block; when its file name still names the file that holds the block,
  a later reload (after Unload, or a WriteOnly mesh after a device reset)
  opens that file again and re-reads the same block. So the opener sets the
  file name to the file that `file` has open first:

      mesh->SetFilename("data:level.zrb");
      mesh->Load(bundleFile, 4096, 1200);

  The device class (zD3D9Mesh, gfx2/zd3d9mesh.h) places the buffers on the
  device, or in plain memory for ReadOnly usage, which needs no device.
*/
#pragma once

#include "mathlib/bbox3.h"
#include "resource/zresource.h"
#include "util/zstring.h"

class zFile;
class zMeshLoader;

// A drawable range of a mesh; a new group is all zero.
class zMeshGroup {
 public:
  // All fields zero.
  zMeshGroup() {}

  // Sets the first vertex.
  void SetFirstVertex(int i) { this->firstVertex = i; }
  // The first vertex.
  int GetFirstVertex() const { return this->firstVertex; }
  // Sets the number of vertices.
  void SetNumVertices(int i) { this->numVertices = i; }
  // The number of vertices.
  int GetNumVertices() const { return this->numVertices; }
  // Sets the first index.
  void SetFirstIndex(int i) { this->firstIndex = i; }
  // The first index.
  int GetFirstIndex() const { return this->firstIndex; }
  // Sets the number of indices.
  void SetNumIndices(int i) { this->numIndices = i; }
  // The number of indices.
  int GetNumIndices() const { return this->numIndices; }
  // Sets the first edge.
  void SetFirstEdge(int i) { this->firstEdge = i; }
  // The first edge.
  int GetFirstEdge() const { return this->firstEdge; }
  // Sets the number of edges.
  void SetNumEdges(int i) { this->numEdges = i; }
  // The number of edges.
  int GetNumEdges() const { return this->numEdges; }
  // Sets the bounding box.
  void SetBoundingBox(const bbox3& b) { this->boundingBox = b; }
  // The bounding box.
  const bbox3& GetBoundingBox() const { return this->boundingBox; }

 private:
  int firstVertex = 0;
  int numVertices = 0;
  int firstIndex = 0;
  int numIndices = 0;
  int firstEdge = 0;
  int numEdges = 0;
  bbox3 boundingBox;
};

class zMesh2 : public zResource {
 public:
  // Vertex components; each vertex holds the present ones in bit order as floats.
  enum VertexComponent {
    Coord = (1 << 0),      // 3 floats
    Normal = (1 << 1),     // 3 floats
    Uv0 = (1 << 2),        // 2 floats
    Uv1 = (1 << 3),        // 2 floats
    Uv2 = (1 << 4),        // 2 floats
    Uv3 = (1 << 5),        // 2 floats
    Color = (1 << 6),      // 4 floats
    Tangent = (1 << 7),    // 3 floats
    Binormal = (1 << 8),   // 3 floats
    Weights = (1 << 9),    // 4 floats
    JIndices = (1 << 10),  // 4 floats (joint indices stored as floats)
    Coord4 = (1 << 11),    // 4 floats

    NumVertexComponents = 12,
    AllComponents = ((1 << NumVertexComponents) - 1),
  };

  // Usage flags of the vertex buffer and, separately, of the index buffer.
  enum Usage {
    WriteOnce = (1 << 0),          // default: write-only buffer in managed memory
    ReadOnly = (1 << 1),           // system memory only, for the CPU; cannot be drawn
    WriteOnly = (1 << 2),          // dynamic write-only buffer, lost with the device
    SystemDynamic = (1 << 3),      // dynamic buffer in system memory (no text form)
    NPatch = (1 << 4),             // no effect
    RTPatch = (1 << 5),            // RT patches
    PointSprite = (1 << 6),        // point sprites
    NeedsVertexShader = (1 << 7),  // keeps every file component; software processing when emulated
  };

  // An edge record: faces are triangle numbers, 0xFFFF for none.
  struct Edge {
    unsigned short fIndex[2];
    unsigned short vIndex[2];
  };

  // Both usages WriteOnce, no components, no counts, no groups.
  zMesh2();
  // Unloads a loaded mesh.
  ~zMesh2() override;

  // Sets vertex and index usage to the same flags.
  void SetUsage(int useFlags);
  // Sets the index buffer's usage.
  void SetIndexUsage(int useFlags);
  // The vertex buffer's usage.
  int GetUsage() const { return this->vertexUsage; }
  // The index buffer's usage.
  int GetIndexUsage() const { return this->indexUsage; }
  // Stores the mask's low 12 bits and the derived vertex width.
  void SetVertexComponents(int compMask);
  // The vertex component mask.
  int GetVertexComponents() const { return this->vertexComponentMask; }
  // True when the mesh has every component of `compMask`.
  bool HasAllVertexComponents(int compMask) const { return compMask == (this->vertexComponentMask & compMask); }
  // Floats per vertex.
  int GetVertexWidth() const { return this->vertexWidth; }
  // Sets the number of vertices.
  void SetNumVertices(int num) { this->numVertices = num; }
  // The number of vertices.
  int GetNumVertices() const { return this->numVertices; }
  // Sets the number of indices.
  void SetNumIndices(int num) { this->numIndices = num; }
  // The number of indices.
  int GetNumIndices() const { return this->numIndices; }
  // Sets the number of edges.
  void SetNumEdges(int num) { this->numEdges = num; }
  // The number of edges.
  int GetNumEdges() const { return this->numEdges; }
  // Allocates `num` empty groups (asserts num > 0 and no groups yet).
  void SetNumGroups(int num);
  // The number of groups.
  int GetNumGroups() const { return this->numGroups; }
  // Group `i` (asserts a valid index).
  zMeshGroup& GetGroupAt(int i) const {
    z_assert((i >= 0) && (i < this->numGroups));
    return this->groups[i];
  }
  // Sets the vertex buffer's size in bytes (asserts s > 0).
  void SetVertexBufferByteSize(int s);
  // The vertex buffer's size in bytes.
  int GetVertexBufferByteSize() const { return this->vertexBufferByteSize; }
  // Sets the index buffer's size in bytes (asserts s > 0).
  void SetIndexBufferByteSize(int s);
  // The index buffer's size in bytes.
  int GetIndexBufferByteSize() const { return this->indexBufferByteSize; }
  // Sets the edge buffer's size in bytes (asserts s > 0).
  void SetEdgeBufferByteSize(int s);
  // The edge buffer's size in bytes.
  int GetEdgeBufferByteSize() const { return this->edgeBufferByteSize; }
  // Creates the buffers for the set counts; state Empty; true.
  bool CreateEmpty();

  // "WriteOnce|ReadOnly|..." for the set flags (flag 8 has no text); empty for none.
  static zString ConvertUsageFlagsToString(int usageFlags);
  // The flags named by a "|"-separated string in any case (fatal on an unknown name).
  static int ConvertUsageStringToFlags(const char* usageFlagsString);
  // Floats per vertex of a component mask (bits above 11 count nothing).
  static int GetVertexWidthFromMask(int compMask);

  // ---- virtual operations after those of zResource, in slot order ----

  // Locks the vertices; base null.
  virtual float* LockVertices();
  // Unlocks the vertices; base nothing.
  virtual void UnlockVertices();
  // Locks the 16-bit indices; base null.
  virtual unsigned short* LockIndices();
  // Unlocks the indices; base nothing.
  virtual void UnlockIndices();
  // The edge buffer (asserts it exists).
  virtual Edge* LockEdges();
  // Unlocks the edges; base nothing.
  virtual void UnlockEdges();
  // Creates the vertex buffer; base fatal.
  virtual void CreateVertexBuffer();
  // Creates the index buffer; base fatal.
  virtual void CreateIndexBuffer();
  // Allocates the edge buffer of edgeBufferByteSize bytes.
  virtual void CreateEdgeBuffer();
  // Releases the vertex and index buffers after a failed load; base nothing.
  virtual void DestroyBuffers();
  // Locks `count` vertices from vertex `first` (null for a range outside the mesh); UnlockVertices
  // ends the lock and only the range reaches the device. Base: LockVertices, moved to `first`.
  virtual float* LockVertexRange(int first, int count);
  // Locks `count` 16-bit indices from index `first` likewise; UnlockIndices ends the lock.
  virtual unsigned short* LockIndexRange(int first, int count);

  // Valid mesh: edges x 8, else 0.
  int GetByteSize() override;
  // Loads zvx2 or z3d2 data from `length` bytes at `offset` of the open `file` and remembers the block; false (logged) when it fails.
  bool Load(zFile* file, int offset, int length) override;
  using zResource::Load;
  // The offset of the remembered block (meaningful when GetBlockLength is above 0).
  int GetBlockOffset() const { return this->blockOffset; }
  // The length of the remembered block, 0 when the mesh was not loaded from a block.
  int GetBlockLength() const { return this->blockLength; }

 protected:
  // Creates the buffers (empty mesh), hands over to a resource loader, or reads the file.
  bool LoadResource() override;
  // Clears the server's current mesh and array, frees groups and edges; state Unloaded.
  void UnloadResource() override;
  // True when the file readers must drop tangents and binormals (vertex shaders emulated); base false.
  virtual bool MustDropShaderComponents();
  // Reads the file through `meshLoader` into new buffers; false (logged) when the file is bad.
  bool LoadFile(zMeshLoader* meshLoader);
  // Reads the remembered block from `openFile`, or from the block's file opened again when null.
  bool LoadBlock(zFile* openFile);
  // The reader of `format` ("zvx2" or "z3d2", a file extension or what the data's first bytes
  // tell), told which vertex components to keep; null for another format.
  zMeshLoader* NewLoader(const char* format);
  // Frees what a failed load made (groups, edges, buffers, sizes).
  void FreeLoadData();
  // Computes every group's bounding box from the locked vertices and (checked) indices.
  void UpdateGroupBoundingBoxes(const float* vertices, const unsigned short* indices);

  int vertexUsage;
  int indexUsage;
  int vertexComponentMask;
  int vertexWidth;
  int numVertices;
  int numEdges;
  int numIndices;
  int numGroups;
  zMeshGroup* groups;
  int vertexBufferByteSize;
  int indexBufferByteSize;
  int edgeBufferByteSize;
  Edge* privEdgeBuffer;
  zString blockFilename;  // the file name the block was loaded under
  int blockOffset;
  int blockLength;        // 0: no block remembered
  zFile* blockLoadFile;   // the caller's open file during Load(file, offset, length), else null
  bool fillingBuffers = false;  // true while LoadFile locks buffers that the reader fills completely
};

// Class-init of "zmesh2".
bool zmesh2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zmesh2".
void* zmesh2_new();
