// zStaticShadowCaster2: the shadow mesh read once from a file.
#include "shadow2/zstaticshadowcaster2.h"

#include <vector>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zz3d2loader.h"
#include "gfx2/zzvx2loader.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "shadow2/zshadowserver2.h"

Z_IMPLEMENT_CLASS_NOCMDS(zStaticShadowCaster2, zstaticshadowcaster2, "zshadowcaster2")

zStaticShadowCaster2::zStaticShadowCaster2() {}

zStaticShadowCaster2::~zStaticShadowCaster2() {
  if (this->IsLoaded()) this->Unload();
}

// Builds the doubled shadow mesh from an open reader. Every source vertex becomes two Coord4
// copies, w 0 then w 1. Every index and edge vertex index is doubled so it points at the first
// copy.
bool zStaticShadowCaster2::BuildShadowMesh(zMesh2* mesh, zMeshLoader* reader, int usage) {
  const char* file = reader->GetFilename();
  const int numSrc = reader->GetNumVertices();
  // Files with no groups, vertices or indices are refused before any buffer is made.
  if (reader->GetNumGroups() <= 0 || numSrc <= 0 || reader->GetNumIndices() <= 0) {
    z_printf("Error loading shadow mesh data!\n'%s' has no groups, vertices or triangles\n", file);
    return false;
  }
  if (numSrc > zShadowCaster2::MaxSourceVertices) {
    z_printf("'%s' has %d vertices, more than %d: doubled 16-bit indices would wrap, refused as a shadow caster\n",
             file, numSrc, zShadowCaster2::MaxSourceVertices);
    return false;
  }
  mesh->SetUsage(usage);
  mesh->SetIndexUsage(zMesh2::ReadOnly);
  mesh->SetVertexComponents(zMesh2::Coord4);
  mesh->SetNumVertices(2 * numSrc);
  mesh->SetNumIndices(reader->GetNumIndices());
  mesh->SetNumEdges(reader->GetNumEdges());
  mesh->SetNumGroups(reader->GetNumGroups());
  for (int i = 0; i < reader->GetNumGroups(); i++) {
    // Group starts and counts are doubled, as the vertices are.
    zMeshGroup g = reader->GetGroupAt(i);
    g.SetFirstVertex(2 * g.GetFirstVertex());
    g.SetNumVertices(2 * g.GetNumVertices());
    mesh->GetGroupAt(i) = g;
  }
  if (!mesh->Load()) {
    z_printf("Error loading shadow mesh data!\ncould not create the shadow mesh of '%s'\n", file);
    return false;
  }

  // The whole vertex, at the reader's width, is read, but only its first three floats are used.
  const int width = reader->GetVertexWidth();
  std::vector<float> src((size_t)numSrc * (size_t)width);
  // The size is given in bytes: numSrc times width floats, times sizeof(float).
  bool ok = reader->ReadVertices(src.data(), (int)(src.size() * sizeof(float)));
  if (ok) {
    float* dst = mesh->LockVertices();
    ok = nullptr != dst;
    if (dst) {
      for (int v = 0; v < numSrc; v++) {
        const float* p = &src[(size_t)v * (size_t)width];
        float* d = dst + (size_t)v * 8;
        d[0] = p[0]; d[1] = p[1]; d[2] = p[2]; d[3] = 0.0f;
        d[4] = p[0]; d[5] = p[1]; d[6] = p[2]; d[7] = 1.0f;
      }
      mesh->UnlockVertices();
    }
  }
  if (ok) {
    unsigned short* idx = mesh->LockIndices();
    // Indices are read straight into the locked buffer and doubled in place, so 7 becomes 14.
    ok = idx && reader->ReadIndices(idx, mesh->GetNumIndices() * (int)sizeof(unsigned short));
    if (ok) {
      for (int i = 0; i < mesh->GetNumIndices(); i++) idx[i] = (unsigned short)(idx[i] * 2);
    }
    if (idx) mesh->UnlockIndices();
  }
  if (ok && mesh->GetNumEdges() > 0) {
    zMesh2::Edge* edges = mesh->LockEdges();
    ok = edges && reader->ReadEdges(edges, mesh->GetNumEdges() * (int)sizeof(zMesh2::Edge));
    if (ok) {
      for (int e = 0; e < mesh->GetNumEdges(); e++) {
        edges[e].vIndex[0] = (unsigned short)(edges[e].vIndex[0] * 2);
        edges[e].vIndex[1] = (unsigned short)(edges[e].vIndex[1] * 2);
      }
    }
    if (edges) mesh->UnlockEdges();
  }
  if (!ok) {
    z_printf("Error loading shadow mesh data!\ncould not read '%s'\n", file);
    // On failure the mesh is unloaded; the caller releases it.
    mesh->Unload();
  }
  return ok;
}

bool zStaticShadowCaster2::LoadResource() {
  z_assert(!this->IsLoaded());
  z_assert(!this->refIndexBuffer.isvalid());
  z_assert(!this->refMesh.isvalid());
  const zString file = this->GetFilename();
  zMesh2* mesh = zGfxServer2::Instance()->NewMesh(file.Get());
  if (!mesh) {
    z_printf("Error loading shadow mesh data!\nno mesh for '%s'\n", file.Get());
    return false;
  }
  bool ok = true;
  // A mesh already loaded under this name is used as it is, without reading the file.
  if (!mesh->IsLoaded()) {
    zMeshLoader* reader = nullptr;
    // Names ending in zvx2 get the zvx2 reader; any other name gets the z3d2 reader.
    if (file.CheckExtension("zvx2")) {
      reader = new zZvx2Loader;
    } else {
      reader = new zZ3d2Loader;
    }
    reader->SetFilename(file.Get());
    reader->SetIndexType(zMeshLoader::Index16);
    reader->SetValidVertexComponents(zMesh2::Coord);
    if (!reader->Open(zFileServer2::Instance())) {
      // The file comes from data: refused with the error text, the program goes on.
      z_printf("Error loading shadow mesh data!\n'%s'\n", file.Get());
      ok = false;
    } else {
      ok = BuildShadowMesh(mesh, reader, zMesh2::WriteOnce | zMesh2::NeedsVertexShader);
      reader->Close();
    }
    delete reader;
  }
  if (ok) {
    this->refMesh.set(mesh);
    ok = this->InitShadowData(mesh);
    // The reference is emptied before the release below, so it does not point at a freed mesh.
    if (!ok) this->refMesh.invalidate();
  }
  if (!ok) {
    mesh->Release();
    return false;
  }
  this->SetState(Valid);
  return true;
}

void zStaticShadowCaster2::UnloadResource() {
  z_assert(Unloaded != this->GetState());
  if (this->refIndexBuffer.isvalid()) this->ReleaseShadowData();
  if (zMesh2* mesh = this->refMesh.getunsafe()) {
    this->refMesh.invalidate();
    mesh->Release();
  }
  this->SetState(Unloaded);
}

// The face lit flags are recomputed only when the light changed, but the index list is written
// again on every call.
void zStaticShadowCaster2::SetupShadowVolume(const zLight& light, const matrix44& lightMatrix) {
  zMesh2* mesh = this->refMesh.getunsafe();
  if (!mesh || !this->refIndexBuffer.isvalid()) return;
  if (this->LightChanged(light, lightMatrix)) this->UpdateFaceLitFlags(light, lightMatrix);
  this->BeginWriteIndices(mesh);
  this->WriteSideIndices();
  if (zShadowServer2::HasInstance() && zShadowServer2::Instance()->GetUseZFail()) {
    this->WriteCapIndices(true);
    this->WriteCapIndices(false);
  }
  this->EndWriteIndices();
  this->BindVolume(mesh);
}

// Nothing is drawn for an empty volume.
void zStaticShadowCaster2::RenderShadowVolume() {
  if (this->drawNumIndices > 0) zGfxServer2::Instance()->DrawIndexedNS(zGfxServer2::TriangleList);
}
