// zShadowCaster2: faces, lit flags and the volume's index writing.
#include "shadow2/zshadowcaster2.h"

#include <algorithm>
#include <cmath>

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zShadowCaster2, zshadowcaster2, "zresource")

namespace {

// Marks an edge side that has no face; an edge with this value in one slot has a face on the other
// side only.
constexpr unsigned short kNoFace = 0xffff;
constexpr float kLightTolerance = 0.001f;

}  // namespace

zShadowCaster2::zShadowCaster2()
    : meshGroupIndex(0),
      lightType(NoLightType),
      lightVector(0.0f, 0.0f, 0.0f),
      indexBufferStart(nullptr),
      indexBufferCurrent(nullptr),
      writingToMemory(false),
      indexCapacity(0),
      drawNumIndices(0),
      numLitUpdates(0),
      srcMesh(nullptr),
      srcIndices(nullptr),
      srcEdges(nullptr),
      loggedOverflow(false),
      loggedSpot(false),
      loggedBadEdge(false) {}

zShadowCaster2::~zShadowCaster2() {
  // Shadow data is released only while the index buffer is held, so a caster that was never
  // initialised, or that has already been released, is left alone.
  if (this->refIndexBuffer.isvalid()) this->ReleaseShadowData();
}

void zShadowCaster2::SetupShadowVolume(const zLight&, const matrix44&) {}

void zShadowCaster2::RenderShadowVolume() {}

const zShadowCaster2::Face& zShadowCaster2::GetFaceAt(int i) const {
  z_assert(i >= 0 && i < (int)this->faces.size());
  return this->faces[(size_t)i];
}

// Checks a mesh group before any index into it is used. The sums are taken in long long so that a
// large first index plus a count cannot overflow int. For example, a group that starts at index 6
// and has 9 indices, in a mesh of 12 indices, ends at 15 and is rejected. Vertices must hold at
// least x, y and z, because ComputeFaces reads three floats per vertex.
bool zShadowCaster2::CheckShadowMesh(zMesh2* mesh, int groupIndex, const char* who) {
  if (!mesh || !mesh->IsLoaded()) {
    z_printf("%s: no shadow mesh\n", who);
    return false;
  }
  if (groupIndex < 0 || groupIndex >= mesh->GetNumGroups()) {
    z_printf("%s: mesh group %d does not exist (the mesh has %d)\n", who, groupIndex, mesh->GetNumGroups());
    return false;
  }
  if (mesh->GetVertexWidth() < 3 || mesh->GetNumVertices() > 2 * MaxSourceVertices) {
    z_printf("%s: shadow mesh of %d vertices cannot be indexed with 16 bits\n", who, mesh->GetNumVertices());
    return false;
  }
  const zMeshGroup& g = mesh->GetGroupAt(groupIndex);
  const long long endIndex = (long long)g.GetFirstIndex() + g.GetNumIndices();
  const long long endEdge = (long long)g.GetFirstEdge() + g.GetNumEdges();
  const long long endVertex = (long long)g.GetFirstVertex() + g.GetNumVertices();
  // The group must start on a triangle boundary and hold whole triangles, because the faces and
  // WriteCapIndices step through it three indices at a time.
  if (g.GetFirstIndex() < 0 || g.GetNumIndices() <= 0 || endIndex > mesh->GetNumIndices() ||
      0 != g.GetNumIndices() % 3 || g.GetFirstIndex() % 3 != 0) {
    z_printf("%s: mesh group %d has no whole triangles inside the mesh\n", who, groupIndex);
    return false;
  }
  if (g.GetFirstEdge() < 0 || g.GetNumEdges() < 0 || endEdge > mesh->GetNumEdges()) {
    z_printf("%s: the edges of mesh group %d lie outside the mesh\n", who, groupIndex);
    return false;
  }
  if (g.GetFirstVertex() < 0 || g.GetNumVertices() < 0 || endVertex > mesh->GetNumVertices()) {
    z_printf("%s: the vertices of mesh group %d lie outside the mesh\n", who, groupIndex);
    return false;
  }
  return true;
}

// Sizes the face array to one entry per group triangle, resets every face and computes normals
// before the index buffer is made. Each failure path clears the faces, so a false result leaves no
// partial state behind.
bool zShadowCaster2::InitShadowData(zMesh2* mesh) {
  z_assert(mesh);
  z_assert(!this->refIndexBuffer.isvalid());
  const zString file = this->GetFilename();
  if (!CheckShadowMesh(mesh, this->meshGroupIndex, file.Get() ? file.Get() : "zShadowCaster2")) return false;
  const zMeshGroup& group = mesh->GetGroupAt(this->meshGroupIndex);
  const size_t numFaces = (size_t)(group.GetNumIndices() / 3);
  if (this->faces.size() != numFaces) this->faces.resize(numFaces);
  for (Face& f : this->faces) f = Face();
  this->UpdateFaceNormalsAndPoints(mesh);

  zString ibName = file;
  ibName.Append("_ib");
  // NewMesh can return a mesh that is already loaded under this name; in that case its settings
  // and size are kept as they are, and the capacity is taken from it.
  zMesh2* ib = zGfxServer2::Instance()->NewMesh(ibName.Get());
  if (!ib) {
    z_printf("%s: no index buffer\n", file.Get());
    this->faces.clear();
    return false;
  }
  if (!ib->IsLoaded()) {
    ib->SetUsage(zMesh2::WriteOnly | zMesh2::NeedsVertexShader);
    ib->SetIndexUsage(zMesh2::WriteOnly | zMesh2::NeedsVertexShader);
    ib->SetVertexComponents(0);
    ib->SetNumVertices(0);
    // Four indices per source index cover a closed mesh; open edges (a lone triangle needs 21
    // indices for 3) can need more: every edge one quad and every face one cap always fit.
    const long long closed = 4LL * mesh->GetNumIndices();
    // For example, a closed tetrahedron with 12 indices and 6 edges gets 48 from both formulas.
    const long long worst = 6LL * mesh->GetNumEdges() + mesh->GetNumIndices();
    ib->SetNumIndices((int)(closed > worst ? closed : worst));
    ib->SetNumEdges(0);
    if (!ib->Load()) {
      z_printf("%s: could not create the index buffer\n", file.Get());
      ib->Release();
      this->faces.clear();
      return false;
    }
  }
  this->refIndexBuffer.set(ib);
  // Append3 and PutIndices keep their writes inside this capacity.
  this->indexCapacity = ib->GetNumIndices();
  return true;
}

void zShadowCaster2::ReleaseShadowData() {
  z_assert(this->refIndexBuffer.isvalid());
  this->faces.clear();
  // The pointer is taken before the reference is invalidated, so the buffer can still be released
  // afterwards.
  zMesh2* ib = this->refIndexBuffer.getunsafe();
  this->refIndexBuffer.invalidate();
  ib->Release();
  this->indexCapacity = 0;
  this->drawNumIndices = 0;
}

// Vertices and indices are locked separately, and each is unlocked only if its lock succeeded.
// Faces are computed only when both locks succeed; otherwise they keep their previous values.
void zShadowCaster2::UpdateFaceNormalsAndPoints(zMesh2* mesh) {
  z_assert(mesh);
  const float* vertices = mesh->LockVertices();
  const unsigned short* indices = mesh->LockIndices();
  if (vertices && indices) {
    const int firstIndex = mesh->GetGroupAt(this->meshGroupIndex).GetFirstIndex();
    // firstVertex is 0 and the count is the whole mesh, so group indices are checked as absolute
    // vertex numbers.
    this->ComputeFaces(vertices, mesh->GetVertexWidth(), 0, mesh->GetNumVertices(), indices + firstIndex);
  }
  if (indices) mesh->UnlockIndices();
  if (vertices) mesh->UnlockVertices();
}

void zShadowCaster2::ComputeFaces(const float* vertices, int width, int firstVertex, int numVertices,
                                  const unsigned short* groupIndices) {
  const unsigned short* tri = groupIndices;
  for (Face& f : this->faces) {
    // Indices are shifted by firstVertex and then range-checked. A triangle outside the range gets
    // a zero normal and a zero point, so neither lit test can pass for it.
    const int i0 = (int)tri[0] - firstVertex, i1 = (int)tri[1] - firstVertex, i2 = (int)tri[2] - firstVertex;
    tri += 3;
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= numVertices || i1 >= numVertices || i2 >= numVertices) {
      f.normal = vector3(0.0f, 0.0f, 0.0f);
      f.point = vector3(0.0f, 0.0f, 0.0f);
      continue;
    }
    const float* a = vertices + (size_t)i0 * (size_t)width;
    const float* b = vertices + (size_t)i1 * (size_t)width;
    const float* c = vertices + (size_t)i2 * (size_t)width;
    const vector3 p0(a[0], a[1], a[2]);
    const vector3 p1(b[0], b[1], b[2]);
    const vector3 p2(c[0], c[1], c[2]);
    vector3 n = vector3::Cross(p1 - p0, p2 - p0);
    // A degenerate triangle keeps a zero normal (never lit) instead of dividing by zero.
    if (n.Length() > 0.0f) n.Normalize();
    f.normal = n;
    f.point = p0;
  }
}

// A directional light is compared by its Z axis and any other light by its position. The stored
// type and vector change only when this returns true.
bool zShadowCaster2::LightChanged(const zLight& light, const matrix44& lightMatrix) {
  const vector3 v = (zLight::Directional == light.GetType()) ? lightMatrix.ZAxis() : lightMatrix.Position();
  if ((int)light.GetType() == this->lightType && std::fabs(v.x - this->lightVector.x) <= kLightTolerance &&
      std::fabs(v.y - this->lightVector.y) <= kLightTolerance &&
      std::fabs(v.z - this->lightVector.z) <= kLightTolerance) {
    return false;
  }
  this->lightType = (int)light.GetType();
  this->lightVector = v;
  return true;
}

void zShadowCaster2::UpdateFaceLitFlags(const zLight& light, const matrix44& lightMatrix) {
  this->numLitUpdates++;
  if (zLight::Directional == light.GetType()) {
    const vector3 d = lightMatrix.ZAxis();
    // A face is flagged when its normal points partly along the light's Z axis. For example, with
    // normal (0,0,1) and axis (0,0,1), the dot product is 1 and the face is lit.
    for (Face& f : this->faces) f.lit = f.normal.Dot(d) > 0.0f;
    return;
  }
  // A spot light can come from a data file: its volume is cast as from a point light.
  if (zLight::Spot == light.GetType() && !this->loggedSpot) {
    z_printf("zShadowCaster2: spot light shadows are cast as point light shadows\n");
    this->loggedSpot = true;
  }
  const vector3 l = lightMatrix.Position();
  // A face is flagged when its normal points away from the light. For example, with the light at
  // the origin and a face at (0,0,5) with normal (0,0,1), the dot product is 5 and the face is
  // flagged lit.
  for (Face& f : this->faces) f.lit = f.normal.Dot(f.point - l) > 0.0f;
}

void zShadowCaster2::BeginWriteIndices(zMesh2* mesh) {
  z_assert(this->refIndexBuffer.isvalid());
  this->BeginWriteIndices(mesh, nullptr);
}

// With a null target the shared index buffer is locked. Otherwise the caller's memory is written,
// and it must hold indexCapacity indices. drawNumIndices stays 0 until EndWriteIndices, which
// asserts this, so a draw in between sees no indices. A second Begin before End trips the asserts.
void zShadowCaster2::BeginWriteIndices(zMesh2* mesh, unsigned short* target) {
  z_assert(mesh);
  z_assert(!this->srcMesh && !this->srcIndices && !this->srcEdges);
  z_assert(!this->indexBufferStart && !this->indexBufferCurrent);
  this->writingToMemory = nullptr != target;
  this->indexBufferStart = target ? target : this->refIndexBuffer->LockIndices();
  this->indexBufferCurrent = this->indexBufferStart;
  this->drawNumIndices = 0;
  this->srcMesh = mesh;
  this->srcIndices = mesh->LockIndices();
  // Edges are locked only when the mesh has edges; a null srcEdges makes WriteSideIndices do
  // nothing.
  this->srcEdges = mesh->GetNumEdges() > 0 ? mesh->LockEdges() : nullptr;
}

void zShadowCaster2::Append3(unsigned short a, unsigned short b, unsigned short c) {
  // If the lock failed, nothing is written and the triangle is dropped.
  if (!this->indexBufferStart) return;
  // A triangle is written whole or not at all. For example, with a capacity of 21 and 21 indices
  // written, 24 would exceed it, so the triangle is dropped and the first overflow is logged once
  // per caster.
  if (this->indexBufferCurrent + 3 > this->indexBufferStart + this->indexCapacity) {
    if (!this->loggedOverflow) {
      z_printf("zShadowCaster2 '%s': the shadow volume needs more than %d indices, cut off\n",
               this->GetFilename().Get(), this->indexCapacity);
      this->loggedOverflow = true;
    }
    return;
  }
  *this->indexBufferCurrent++ = a;
  *this->indexBufferCurrent++ = b;
  *this->indexBufferCurrent++ = c;
}

// Writes a quad for each edge that lies between a flagged face and an unflagged face, and for each
// edge that has only one face. Face numbers in an edge count triangles across the whole mesh, so
// faceAt subtracts the group's first triangle.
void zShadowCaster2::WriteSideIndices() {
  z_assert(this->srcMesh);
  if (!this->srcEdges) return;
  const zMeshGroup& group = this->srcMesh->GetGroupAt(this->meshGroupIndex);
  const int firstFace = group.GetFirstIndex() / 3;
  const int numFaces = (int)this->faces.size();
  const int numVertices = this->srcMesh->GetNumVertices();
  const int endEdge = group.GetFirstEdge() + group.GetNumEdges();
  // A face number outside the group (from the file) names no face: the edge is skipped.
  auto faceAt = [&](unsigned short fi) -> const Face* {
    const int local = (int)fi - firstFace;
    return (local >= 0 && local < numFaces) ? &this->faces[(size_t)local] : nullptr;
  };
  for (int e = group.GetFirstEdge(); e < endEdge; e++) {
    const zMesh2::Edge& edge = this->srcEdges[e];
    const Face* f = nullptr;
    bool bad = false;
    if (kNoFace != edge.fIndex[0]) {
      f = faceAt(edge.fIndex[0]);
      bad = !f;
      if (f && kNoFace != edge.fIndex[1]) {
        const Face* g = faceAt(edge.fIndex[1]);
        if (!g) {
          bad = true;
        } else if (f->lit == g->lit) {
          continue;
        }
      }
    } else if (kNoFace != edge.fIndex[1]) {
      f = faceAt(edge.fIndex[1]);
      bad = !f;
    } else {
      bad = true;
    }
    const unsigned short v0 = edge.vIndex[0];
    const unsigned short v1 = edge.vIndex[1];
    // Each quad also uses vertex v+1, so both v and v+1 must lie inside the mesh.
    if (!bad && ((int)v0 + 1 >= numVertices || (int)v1 + 1 >= numVertices)) bad = true;
    if (bad) {
      if (!this->loggedBadEdge) {
        z_printf("zShadowCaster2 '%s': edge %d names a face or vertex outside mesh group %d, skipped\n",
                 this->GetFilename().Get(), e, this->meshGroupIndex);
        this->loggedBadEdge = true;
      }
      continue;
    }
    // The winding follows the first valid face's flag. For example, with v0=4, v1=6 and a lit
    // face, the triangles are (4,6,5) and (6,7,5); with an unlit face, 4 and 6 swap.
    const unsigned short a = f->lit ? v0 : v1;
    const unsigned short b = f->lit ? v1 : v0;
    Append3(a, b, (unsigned short)(a + 1));
    Append3(b, (unsigned short)(b + 1), (unsigned short)(a + 1));
  }
}

// With unlitCap, unflagged faces are written through the offset vertices t+1; without it, flagged
// faces are written through the original vertices. Both reverse the source winding to t0, t2, t1.
// A triangle whose offset vertex would fall outside the mesh is skipped, as with the edges.
void zShadowCaster2::WriteCapIndices(bool unlitCap) {
  z_assert(this->srcMesh);
  if (!this->srcIndices) return;
  const zMeshGroup& group = this->srcMesh->GetGroupAt(this->meshGroupIndex);
  const int numVertices = this->srcMesh->GetNumVertices();
  const unsigned short* tri = this->srcIndices + group.GetFirstIndex();
  for (const Face& f : this->faces) {
    const unsigned short t0 = tri[0], t1 = tri[1], t2 = tri[2];
    tri += 3;
    if (t0 + 1 >= numVertices || t1 + 1 >= numVertices || t2 + 1 >= numVertices) continue;
    if (unlitCap && !f.lit) {
      Append3((unsigned short)(t0 + 1), (unsigned short)(t2 + 1), (unsigned short)(t1 + 1));
    } else if (!unlitCap && f.lit) {
      Append3(t0, t2, t1);
    }
  }
}

void zShadowCaster2::EndWriteIndices() {
  z_assert(this->srcMesh);
  z_assert(0 == this->drawNumIndices);
  if (this->srcEdges) this->srcMesh->UnlockEdges();
  if (this->srcIndices) this->srcMesh->UnlockIndices();
  this->srcMesh = nullptr;
  this->srcIndices = nullptr;
  this->srcEdges = nullptr;
  // The count is the number of indices actually written, which can be less than requested after an
  // overflow. When the lock failed, the count is 0.
  const int written = this->indexBufferStart ? (int)(this->indexBufferCurrent - this->indexBufferStart) : 0;
  // Caller memory is never locked, so only the shared buffer is unlocked here.
  if (this->indexBufferStart && !this->writingToMemory) this->refIndexBuffer->UnlockIndices();
  this->drawNumIndices = written;
  this->indexBufferStart = nullptr;
  this->indexBufferCurrent = nullptr;
  this->writingToMemory = false;
}

// Copies a ready index list straight into the shared buffer. drawNumIndices becomes count only
// after a successful copy; it stays 0 on a zero count or a failed lock.
void zShadowCaster2::PutIndices(const unsigned short* indices, int count) {
  z_assert(this->refIndexBuffer.isvalid());
  z_assert(count >= 0 && count <= this->indexCapacity);
  this->drawNumIndices = 0;
  if (count == 0) return;
  unsigned short* dst = this->refIndexBuffer->LockIndices();
  if (!dst) return;
  std::copy(indices, indices + count, dst);
  this->refIndexBuffer->UnlockIndices();
  this->drawNumIndices = count;
}

// The source mesh supplies the vertices and the caster's buffer supplies the indices. Only the
// group's vertex range is bound, and the indices run from 0 to the count the last write left.
void zShadowCaster2::BindVolume(zMesh2* mesh) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  const zMeshGroup& group = mesh->GetGroupAt(this->meshGroupIndex);
  gfx->SetMesh(mesh, this->refIndexBuffer.getunsafe());
  gfx->SetVertexRange(group.GetFirstVertex(), group.GetNumVertices());
  gfx->SetIndexRange(0, this->drawNumIndices);
}
