//------------------------------------------------------------------------------
//  zdynamicmesh.cpp
//  Geometry streamed through one shared write-only mesh.
//------------------------------------------------------------------------------
#include "gfx2/zdynamicmesh.h"

#include "kernel/ztypes.h"

//------------------------------------------------------------------------------
zDynamicMesh::zDynamicMesh() : indexedRendering(true), primitiveType(zGfxServer2::TriangleList) {}

//------------------------------------------------------------------------------
zDynamicMesh::~zDynamicMesh() {
  // Releases this object's hold on the mesh, and invalidate clears the reference so it is not used
  // afterwards.
  if (this->refMesh.isvalid()) {
    this->refMesh->Release();
    this->refMesh.invalidate();
  }
}

//------------------------------------------------------------------------------
zString zDynamicMesh::MakeSharedName(int vertexComponents, int usageFlags, bool indexedRendering) {
  // Weights, JIndices, NPatch and RTPatch take m, n, o and p: letters used
  // by nothing else in the name, so different configurations never meet.
  static const struct {
    int bit;
    char letter;
  } components[] = {
      {zMesh2::Coord, 'a'},    {zMesh2::Normal, 'b'}, {zMesh2::Tangent, 'c'}, {zMesh2::Binormal, 'd'},
      {zMesh2::Color, 'e'},    {zMesh2::Uv0, 'f'},    {zMesh2::Uv1, 'g'},     {zMesh2::Uv2, 'h'},
      {zMesh2::Uv3, 'i'},      {zMesh2::Weights, 'm'}, {zMesh2::JIndices, 'n'},
  };
  static const struct {
    int bit;
    char letter;
  } usages[] = {{zMesh2::NPatch, 'o'}, {zMesh2::RTPatch, 'p'}, {zMesh2::PointSprite, 'j'}};
  // Example: Coord, Normal and Uv0 with indexed rendering give "dyn_abfl"; letters follow table
  // order, not bit order.
  zString name("dyn_");
  char buf[2] = {0, 0};
  for (const auto& c : components) {
    if (vertexComponents & c.bit) {
      buf[0] = c.letter;
      name.Append(buf);
    }
  }
  for (const auto& u : usages) {
    if (usageFlags & u.bit) {
      buf[0] = u.letter;
      name.Append(buf);
    }
  }
  // The "l" marks indexed meshes, so an indexed and a non-indexed configuration never get the same
  // name.
  if (indexedRendering) name.Append("l");
  return name;
}

//------------------------------------------------------------------------------
bool zDynamicMesh::Initialize(zGfxServer2::PrimitiveType primType, int vertexComponents, int usageFlags,
                              bool indexed, bool shared) {
  // These two are updated on every call, even when an existing mesh is kept below.
  this->primitiveType = primType;
  this->indexedRendering = indexed;

  // A mesh held from an earlier Initialize is reused as it is; only the first call creates one.
  zMesh2* mesh = this->refMesh.getunsafe();
  if (!mesh) {
    // Shared meshes are requested under the configuration name, so dynamic meshes with equal
    // components, usage and indexing ask the server for the same name; unshared ones pass a null
    // name.
    if (shared) {
      zString name = MakeSharedName(vertexComponents, usageFlags, indexed);
      mesh = zGfxServer2::Instance()->NewMesh(name.Get());
    } else {
      mesh = zGfxServer2::Instance()->NewMesh(nullptr);
    }
    z_assert(mesh);
    this->refMesh = mesh;
  }

  // A mesh that is already loaded keeps its settings, so a later Initialize with other components
  // does not reshape it. Capacity is the fixed NumVertices, plus NumIndices only when indexed, and
  // WriteOnly is always added to the usage.
  if (!mesh->IsLoaded()) {
    mesh->SetUsage(usageFlags | zMesh2::WriteOnly);
    mesh->SetVertexComponents(vertexComponents);
    mesh->SetNumVertices(NumVertices);
    mesh->SetNumIndices(indexed ? int(NumIndices) : 0);
    mesh->Load();
  }
  // Always reports success; failure to create a mesh is only asserted.
  return true;
}

//------------------------------------------------------------------------------
bool zDynamicMesh::IsValid() const {
  zMesh2* mesh = this->refMesh.getunsafe();
  return mesh && mesh->IsLoaded();
}

//------------------------------------------------------------------------------
void zDynamicMesh::BeginIndexed(float*& vertexPointer, unsigned short*& indexPointer, int& maxNumVertices,
                                int& maxNumIndices) {
  z_assert(this->indexedRendering);
  // Begin binds the mesh, locks its buffers and reports their capacity. The caller writes up to
  // that many entries, then calls Swap to draw them and keep writing, or End to finish.
  zMesh2* mesh = this->refMesh.get();
  zGfxServer2::Instance()->SetMesh(mesh, mesh);
  vertexPointer = mesh->LockVertices();
  indexPointer = mesh->LockIndices();
  maxNumVertices = mesh->GetNumVertices();
  maxNumIndices = mesh->GetNumIndices();
}

//------------------------------------------------------------------------------
void zDynamicMesh::SwapIndexed(int numVertices, int numIndices, float*& vertexPointer,
                               unsigned short*& indexPointer) {
  z_assert(this->indexedRendering);
  // Draws the first numVertices vertices and numIndices indices written, then locks again, so the
  // caller restarts writing at the start of the buffers.
  this->CheckCounts(numVertices, numIndices);
  zMesh2* mesh = this->refMesh.get();
  zGfxServer2* gfx = zGfxServer2::Instance();
  mesh->UnlockVertices();
  mesh->UnlockIndices();
  gfx->SetVertexRange(0, numVertices);
  gfx->SetIndexRange(0, numIndices);
  gfx->DrawIndexedNS(this->primitiveType);
  vertexPointer = mesh->LockVertices();
  indexPointer = mesh->LockIndices();
}

//------------------------------------------------------------------------------
void zDynamicMesh::EndIndexed(int numVertices, int numIndices) {
  z_assert(this->indexedRendering);
  this->CheckCounts(numVertices, numIndices);
  zMesh2* mesh = this->refMesh.get();
  zGfxServer2* gfx = zGfxServer2::Instance();
  mesh->UnlockVertices();
  mesh->UnlockIndices();
  gfx->SetVertexRange(0, numVertices);
  gfx->SetIndexRange(0, numIndices);
  gfx->DrawIndexedNS(this->primitiveType);
  // Unbinding the mesh ends the sequence; another Begin is needed before writing again.
  gfx->SetMesh(nullptr, nullptr);
}

//------------------------------------------------------------------------------
void zDynamicMesh::BeginNonIndexed(float*& vertexPointer, int& maxNumVertices) {
  z_assert(!this->indexedRendering);
  zMesh2* mesh = this->refMesh.get();
  // Non-indexed drawing passes null as the second mesh argument instead of the mesh itself.
  zGfxServer2::Instance()->SetMesh(mesh, nullptr);
  vertexPointer = mesh->LockVertices();
  maxNumVertices = mesh->GetNumVertices();
}

//------------------------------------------------------------------------------
void zDynamicMesh::SwapNonIndexed(int numVertices, float*& vertexPointer) {
  z_assert(!this->indexedRendering);
  this->CheckCounts(numVertices, 0);
  zMesh2* mesh = this->refMesh.get();
  zGfxServer2* gfx = zGfxServer2::Instance();
  mesh->UnlockVertices();
  gfx->SetVertexRange(0, numVertices);
  gfx->DrawNS(this->primitiveType);
  vertexPointer = mesh->LockVertices();
}

//------------------------------------------------------------------------------
void zDynamicMesh::EndNonIndexed(int numVertices) {
  z_assert(!this->indexedRendering);
  this->CheckCounts(numVertices, 0);
  zMesh2* mesh = this->refMesh.get();
  zGfxServer2* gfx = zGfxServer2::Instance();
  mesh->UnlockVertices();
  // A non-indexed End with zero vertices draws nothing but still unbinds; the indexed End draws
  // even with zero counts.
  if (numVertices > 0) {
    gfx->SetVertexRange(0, numVertices);
    gfx->DrawNS(this->primitiveType);
  }
  gfx->SetMesh(nullptr, nullptr);
}

//------------------------------------------------------------------------------
/**
  The counts a caller hands to Swap and End must lie within the mesh: more
  than it holds means the caller already wrote past the locked buffers.
*/
void zDynamicMesh::CheckCounts(int numVertices, int numIndices) const {
  const zMesh2* mesh = this->refMesh.get();
  // Zero is allowed; the upper bound is the mesh capacity, for example numIndices must be 0 when
  // the mesh was loaded without indices.
  z_assert((numVertices >= 0) && (numVertices <= mesh->GetNumVertices()));
  z_assert((numIndices >= 0) && (numIndices <= mesh->GetNumIndices()));
}
