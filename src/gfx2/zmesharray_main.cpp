// zMeshArray: the stream entries and the loading of their meshes through the
// graphics server; an array whose meshes did not all load stays Unloaded.
#include "gfx2/zmesharray.h"

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zMeshArray, zmesharray, "zresource")

zMeshArray::zMeshArray() : elements(MaxStreams) {}

zMeshArray::~zMeshArray() {
  if (this->IsLoaded()) this->Unload();
  this->ReleaseMeshes();
}

void zMeshArray::SetFilename(int index, const zString& name) {
  this->elements[index].filename = name;
  this->SetState(Unloaded);
}

void zMeshArray::SetUsage(int index, int usage) { this->elements[index].usage = usage; }

int zMeshArray::GetUsage(int index) const { return this->elements[index].usage; }

const zString& zMeshArray::GetFilename(int index) const { return this->elements[index].filename; }

zMesh2* zMeshArray::GetMeshAt(int index) const { return this->elements[index].mesh.getunsafe(); }

void zMeshArray::ReleaseMeshes() {
  for (int i = 0; i < this->elements.Size(); i++) {
    zMesh2* mesh = this->elements[i].mesh.getunsafe();
    if (mesh) {
      this->elements[i].mesh.invalidate();
      mesh->Release();
    }
  }
}

bool zMeshArray::LoadResource() {
  zGfxServer2* gfxServer = zGfxServer2::Singleton;
  bool success = true;
  for (int i = 0; success && i < MaxStreams; i++) {
    Element& e = this->elements[i];
    if (e.filename.IsEmpty()) {
      // A stream whose name was cleared gives up the mesh of its earlier load.
      if (zMesh2* old = e.mesh.getunsafe()) {
        e.mesh.invalidate();
        old->Release();
      }
      continue;
    }

    zMesh2* mesh = e.mesh.getunsafe();
    if (mesh && (mesh->GetFilename() != e.filename || mesh->GetUsage() != e.usage)) {
      e.mesh.invalidate();
      mesh->Release();
      mesh = nullptr;
    }
    if (!mesh) {
      mesh = gfxServer ? gfxServer->NewMesh(e.filename.Get()) : nullptr;
      if (!mesh) {
        z_printf("zMeshArray: no mesh object for stream %d ('%s')!\n", i, e.filename.Get());
        success = false;
        break;
      }
      e.mesh = mesh;
    }
    mesh->SetFilename(e.filename);
    mesh->SetUsage(e.usage);
    success = mesh->Load();
    if (!success) z_printf("zMeshArray: the mesh of stream %d ('%s') did not load!\n", i, e.filename.Get());
  }
  // Only an array whose every mesh loaded is usable; otherwise it stays Unloaded
  // (the meshes fetched so far stay referenced and are tried again on the next load).
  if (success) this->SetState(Valid);
  return success;
}

void zMeshArray::UnloadResource() {
  zGfxServer2* gfxServer = zGfxServer2::Singleton;
  if (gfxServer && gfxServer->GetMeshArray() == this) gfxServer->SetMeshArray(nullptr);
  this->ReleaseMeshes();
  this->SetState(Unloaded);
}
