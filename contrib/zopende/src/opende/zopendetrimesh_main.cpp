// A collision triangle mesh: its arrays, the ODE data built from them and
// the loading of one group of a mesh file, taken only when it is whole.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx2/zmesh2.h"
#include "gfx2/zz3d2loader.h"
#include "gfx2/zzvx2loader.h"
#include "kernel/ztypes.h"
#include "opende/zopendetrimesh.h"

zOpendeTriMesh::zOpendeTriMesh(const char* id) : zHashNode(id) {}

zOpendeTriMesh::~zOpendeTriMesh() {
  // The ODE data refers to the vertex and face arrays, so it is destroyed before they are freed.
  if (this->data) zOpendeLayer::GeomTriMeshDataDestroy(this->data);
  this->data = nullptr;
  delete[] this->vertexData;
  delete[] this->faceData;
  this->vertexData = nullptr;
  this->faceData = nullptr;
  // Before deletion, every user must have released the mesh, or DropUsers must have zeroed the
  // count.
  z_assert(0 == this->refCount);
}

// Returns the count after the decrement. The caller deletes the mesh when this reaches 0.
int zOpendeTriMesh::Release() {
  z_assert(this->refCount > 0);
  return --this->refCount;
}

void zOpendeTriMesh::RemoveUser(zOpendeTriMeshGeom* g) {
  // Erase-remove drops every entry equal to g, duplicates included, and leaves the list unchanged
  // if g is absent.
  this->users.erase(std::remove(this->users.begin(), this->users.end(), g), this->users.end());
}

void zOpendeTriMesh::DropUsers() {
  // Each geom forgets the mesh and leaves collision before the data goes.
  std::vector<zOpendeTriMeshGeom*> geoms;
  // Swapping empties users before any callback runs, so a callback that touches the list cannot
  // disturb this loop.
  geoms.swap(this->users);
  for (zOpendeTriMeshGeom* g : geoms) g->MeshDestroyed(this);
  // The count is zeroed to match the now empty user list, which is what the destructor asserts.
  this->refCount = 0;
}

// Begin may run only once per mesh and needs both counts positive. The arrays start zero-filled.
void zOpendeTriMesh::Begin(int nv, int nf) {
  z_assert(!this->isLoaded);
  z_assert(!this->vertexData);
  z_assert(!this->faceData);
  z_assert(nv > 0 && nf > 0);
  this->numVertices = nv;
  this->numFaces = nf;
  // Three floats per vertex, laid out x, y, z. The size_t cast keeps the product from overflowing
  // int.
  this->vertexData = new float[(size_t)nv * 3]();
  this->faceData = new int[(size_t)nf * 3]();
}

void zOpendeTriMesh::SetVertex(int index, const vector3& v) {
  z_assert(this->vertexData);
  z_assert((index >= 0) && (index < this->numVertices));
  float* p = this->vertexData + (size_t)index * 3;
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

void zOpendeTriMesh::SetTriangle(int index, int p0, int p1, int p2) {
  z_assert(this->faceData);
  z_assert((index >= 0) && (index < this->numFaces));
  // Every corner must name an existing vertex, which is what lets End assert that the build
  // succeeds.
  z_assert((p0 >= 0) && (p0 < this->numVertices));
  z_assert((p1 >= 0) && (p1 < this->numVertices));
  z_assert((p2 >= 0) && (p2 < this->numVertices));
  int* p = this->faceData + (size_t)index * 3;
  p[0] = p0;
  p[1] = p1;
  p[2] = p2;
}

void zOpendeTriMesh::End() {
  z_assert((this->numVertices > 0) && (this->numFaces > 0));
  z_assert(this->faceData && this->vertexData);
  z_assert(!this->data);
  z_assert(!this->isLoaded);
  this->data = zOpendeLayer::GeomTriMeshDataCreate();
  // With 4-byte floats and ints, both strides are 12 bytes, and there are three indices per face,
  // so 10 faces give 30 indices. The int array is passed as unsigned because SetTriangle keeps
  // every index non-negative.
  const bool built = zOpendeLayer::GeomTriMeshDataBuildSingle(
      this->data, this->vertexData, 3 * (int)sizeof(float), this->numVertices,
      reinterpret_cast<const unsigned int*>(this->faceData), this->numFaces * 3, 3 * (int)sizeof(int));
  // SetTriangle keeps every index inside the vertices, so the layer accepts what End hands it.
  z_assert(built);
  this->isLoaded = true;
}

// Returns the reason the group cannot be used, or null when it can. The first failing check gives
// the reason.
const char* zOpendeTriMesh::CheckGroup(const GroupRange& r) {
  if (r.group < 0 || r.group >= r.numGroups) return "group < loader.GetNumGroups()";
  if (!(r.components & zMesh2::Coord)) return "Coord vertex component must be present!";
  // A width of 3 means each vertex is exactly three floats, so only the coordinate component fits.
  if (r.vertexWidth != 3) return "Only the Coord vertex component must be present!";
  // Sums are taken in long long so a large first index plus a count cannot overflow. For example,
  // firstVertex 90 and numVertices 20 against 100 file vertices fail because 110 > 100.
  if (r.firstVertex < 0 || r.numVertices <= 0 || r.firstIndex < 0 || r.numIndices <= 0 ||
      (long long)r.firstVertex + r.numVertices > r.fileVertices ||
      (long long)r.firstIndex + r.numIndices > r.fileIndices)
    return "the group's vertices or indices lie outside the file's";
  // Every three indices make one triangle, so a leftover index would leave a face incomplete.
  if (r.numIndices % 3 != 0) return "the group's index count is not a multiple of 3";
  return nullptr;
}

namespace {

// Reads the file's vertex and index blocks whole into `vertices` and `indices`.
bool ReadBlocks(zMeshLoader& loader, std::vector<float>& vertices, std::vector<unsigned int>& indices) {
  // The whole file is read, not just the group. The vertex buffer size assumes the width of 3 that
  // CheckGroup required.
  vertices.resize((size_t)loader.GetNumVertices() * 3);
  indices.resize((size_t)loader.GetNumIndices());
  return loader.ReadVertices(vertices.data(), (int)(vertices.size() * sizeof(float))) &&
         loader.ReadIndices(indices.data(), (int)(indices.size() * sizeof(unsigned int)));
}

}  // namespace

// The mesh changes only after every check has passed. On refusal it stays empty and can still be
// loaded.
bool zOpendeTriMesh::Load(zFileServer2* fs, const char* filename, int group) {
  z_assert(!this->isLoaded);
  z_assert(fs && filename);
  zZ3d2Loader z3d2;
  zZvx2Loader zvx2;
  zMeshLoader* loader = nullptr;
  // The format is chosen by finding the extension anywhere in the name.
  if (std::strstr(filename, ".z3d2")) loader = &z3d2;
  else if (std::strstr(filename, ".zvx2")) loader = &zvx2;
  if (!loader) {
    z_printf("zOpendeTriMesh: Unknown file format '%s'\n", filename);
    return false;
  }
  loader->SetFilename(filename);
  // 32-bit indices match the unsigned int buffer that ReadBlocks fills.
  loader->SetIndexType(zMeshLoader::Index32);
  if (!loader->Open(fs)) return false;
  GroupRange r;
  r.numGroups = loader->GetNumGroups();
  r.group = group;
  r.fileVertices = loader->GetNumVertices();
  r.fileIndices = loader->GetNumIndices();
  r.components = loader->GetFileVertexComponents();
  r.vertexWidth = loader->GetFileVertexWidth();
  // The group's range is read only for a valid group number. Otherwise CheckGroup rejects the
  // number before looking at the range.
  if (group >= 0 && group < r.numGroups) {
    const zMeshGroup& g = loader->GetGroupAt(group);
    r.firstVertex = g.GetFirstVertex();
    r.numVertices = g.GetNumVertices();
    r.firstIndex = g.GetFirstIndex();
    r.numIndices = g.GetNumIndices();
  }
  const char* why = CheckGroup(r);
  std::vector<float> vertices;
  std::vector<unsigned int> indices;
  // Reading is skipped once a check has already failed.
  if (!why && !ReadBlocks(*loader, vertices, indices)) why = "the vertices or indices cannot be read";
  if (!why) {
    // Indices number the file's vertices: each must lie inside the group's own block.
    for (int i = 0; i < r.numIndices && !why; i++) {
      const unsigned int v = indices[(size_t)r.firstIndex + i];
      // The comparison is unsigned. With firstVertex 100 and numVertices 50, index 99 fails the
      // first test, 150 fails the second because 150 - 100 = 50, and 149 passes.
      if (v < (unsigned int)r.firstVertex || v - (unsigned int)r.firstVertex >= (unsigned int)r.numVertices)
        why = "an index lies outside the group's vertices";
    }
    // Only the group's own coordinates are checked for NaN or infinity.
    for (int i = 0; i < r.numVertices * 3 && !why; i++)
      if (!std::isfinite(vertices[(size_t)r.firstVertex * 3 + i])) why = "a coordinate is not finite";
  }
  // The loader is closed on every path past Open, before any refusal returns.
  loader->Close();
  if (why) {
    z_printf("zOpendeTriMesh: '%s' group %d refused: %s\n", filename, group, why);
    return false;
  }
  // The group is whole: only now the mesh takes its arrays, indices rebased to the group's first vertex.
  this->Begin(r.numVertices, r.numIndices / 3);
  std::memcpy(this->vertexData, vertices.data() + (size_t)r.firstVertex * 3, (size_t)r.numVertices * 3 * sizeof(float));
  for (int i = 0; i < r.numIndices; i++)
    this->faceData[i] = (int)(indices[(size_t)r.firstIndex + i] - (unsigned int)r.firstVertex);
  this->End();
  return true;
}
