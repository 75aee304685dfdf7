// zShapeNode: the shared mesh, its group and drawing.
#include "scene/zshapenode.h"

#include <cstdio>
#include <string>
#include <typeinfo>

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "resource/zresourceloader.h"

Z_IMPLEMENT_CLASS(zShapeNode, zshapenode, "zmaterialnode")

zShapeNode::zShapeNode() : groupIndex(0), meshUsage(zMesh2::WriteOnce) {}

zShapeNode::~zShapeNode() { this->UnloadMesh(); }

bool zShapeNode::HasGeometry() const { return true; }

int zShapeNode::GetMeshUsage() const { return this->meshUsage; }

// The old mesh reference is dropped first so that the next LoadMesh opens the new name. The name
// must not be null, which is why n_setmesh turns a null argument into an empty string; an empty
// name means the node has no mesh.
void zShapeNode::SetMesh(const char* name) {
  z_assert(name);
  this->UnloadMesh();
  this->meshName = name;
}

// An empty name is returned as null rather than as an empty string.
const char* zShapeNode::GetMesh() const { return this->meshName.IsEmpty() ? nullptr : this->meshName.Get(); }

void zShapeNode::SetMeshResourceLoader(const char* path) { this->refMeshResourceLoader.set(path); }

// Returns null when the loader path names no live object, and SaveCmds then writes no loader
// command.
const char* zShapeNode::GetMeshResourceLoader() {
  return this->refMeshResourceLoader.isvalid() ? this->refMeshResourceLoader.getname() : nullptr;
}

// Returns true without doing anything when a mesh is already held or no name is set. On any
// failure it returns false and holds no mesh.
bool zShapeNode::LoadMesh() {
  if (this->refMesh.isvalid() || this->meshName.IsEmpty()) return true;
  // The usage value is part of the resource name. The same file asked for with different usages
  // therefore gives separate meshes, while nodes with equal name and usage share one: file "a"
  // with usage value 3 becomes resource "a_3".
  const std::string rsrcName = std::string(this->meshName.Get()) + "_" + std::to_string(this->GetMeshUsage());
  zMesh2* mesh = zGfxServer2::Instance()->NewMesh(rsrcName.c_str());
  if (!mesh) {
    z_printf("zMeshNode: Error loading mesh '%s'\n", this->meshName.Get());
    return false;
  }
  // A mesh that another node has already loaded under the same resource name is used as it is.
  // Filename, usage and loader are set only on the first load.
  if (!mesh->IsLoaded()) {
    mesh->SetFilename(this->meshName);
    mesh->SetUsage(this->GetMeshUsage());
    // The loader path comes from scripts: it must name a resource loader.
    if (zRoot* loader = this->refMeshResourceLoader.check()) {
      if (dynamic_cast<zResourceLoader*>(loader)) {
        mesh->SetResourceLoader(this->refMeshResourceLoader.getname());
      } else {
        z_printf("zShapeNode '%s': '%s' is no resource loader, ignored\n", this->GetName(),
                 this->refMeshResourceLoader.getname());
      }
    }
    // On a failed load, the reference that NewMesh handed out is given back before returning.
    if (!mesh->Load()) {
      z_printf("zMeshNode: Error loading mesh '%s'\n", this->meshName.Get());
      mesh->Release();
      return false;
    }
  }
  // The group index comes from scripts and files: one the mesh lacks leaves the node without a mesh.
  if (this->groupIndex < 0 || this->groupIndex >= mesh->GetNumGroups()) {
    z_printf("zShapeNode '%s': mesh '%s' has no group %d\n", this->GetName(), this->meshName.Get(), this->groupIndex);
    mesh->Release();
    return false;
  }
  this->refMesh.set(mesh);
  // The local box comes from the chosen group only, not from the whole mesh.
  this->SetLocalBox(mesh->GetGroupAt(this->groupIndex).GetBoundingBox());
  return true;
}

void zShapeNode::UnloadMesh() {
  if (zMesh2* mesh = this->refMesh.getunsafe()) {
    // The reference is cleared before the release, so refMesh never points at a mesh whose count
    // it no longer holds.
    this->refMesh.invalidate();
    mesh->Release();
  }
}

bool zShapeNode::LoadResources() {
  if (!zMaterialNode::LoadResources()) return false;
  // A failed LoadMesh does not fail the node. The node stays without a mesh, and the draw methods
  // below then return false or -1.
  this->LoadMesh();
  return true;
}

void zShapeNode::UnloadResources() {
  zMaterialNode::UnloadResources();
  this->UnloadMesh();
}

int zShapeNode::GetShaderBucketIndex() {
  const int bucket = zMaterialNode::GetShaderBucketIndex();
  zMesh2* mesh = this->refMesh.getunsafe();
  // Without a valid mesh the node reports bucket -1, whatever its material says.
  if (!mesh || !mesh->IsValid()) return -1;
  return bucket;
}

bool zShapeNode::GetPlainDraw(PlainDraw& draw) const {
  // Subclasses draw their own ways; shader animators change the parameters at every draw.
  if (typeid(*this) != typeid(zShapeNode) || this->hasAnimators) return false;
  zShader2* shd = this->refShader.getunsafe();
  zMesh2* mesh = this->refMesh.getunsafe();
  if (!shd || !mesh || !mesh->IsValid() || this->groupIndex < 0 || this->groupIndex >= mesh->GetNumGroups()) {
    return false;
  }
  draw.shader = shd;
  draw.mesh = mesh;
  // params points into the node itself, so the draw record is good only while the node lives.
  draw.params = &this->shaderParams;
  draw.meshGroup = this->groupIndex;
  return true;
}

bool zShapeNode::ApplyGeometry(zSceneServer*) {
  zMesh2* mesh = this->refMesh.getunsafe();
  if (!mesh || !mesh->IsValid() || this->groupIndex < 0 || this->groupIndex >= mesh->GetNumGroups()) return false;
  zGfxServer2* gfx = zGfxServer2::Instance();
  // The mesh is passed as both arguments. The vertex and index ranges are then narrowed to the
  // group, and RenderGeometry draws with them.
  gfx->SetMesh(mesh, mesh);
  const zMeshGroup& group = mesh->GetGroupAt(this->groupIndex);
  gfx->SetVertexRange(group.GetFirstVertex(), group.GetNumVertices());
  gfx->SetIndexRange(group.GetFirstIndex(), group.GetNumIndices());
  return true;
}

bool zShapeNode::RenderGeometry(zSceneServer*, zRenderContext*) {
  zMesh2* mesh = this->refMesh.getunsafe();
  if (!mesh || !mesh->IsValid()) return false;
  // Draws with whatever mesh and ranges were last set on the graphics server, which ApplyGeometry
  // sets for this node. The group is not checked again here.
  zGfxServer2::Instance()->DrawIndexedNS(zGfxServer2::TriangleList);
  return true;
}

// Writes the same four-character codes that zshapenode_initcmds registers, so a saved node replays
// through n_setmesh, n_setgroupindex, n_setmeshresourceloader and n_setvertexshaderneed. The group
// index and the vertex shader flag are always written; the mesh name and the loader are written
// only when set.
bool zShapeNode::SaveCmds(zPersistServer* ps) {
  if (!zMaterialNode::SaveCmds(ps)) return false;
  zCmd* cmd;
  if (!this->meshName.IsEmpty()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'M', 'S', 'H'));
    cmd->In()->SetS(this->meshName.Get());
    ps->PutCmd(cmd);
  }
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'G', 'R', 'I'));
  cmd->In()->SetI(this->groupIndex);
  ps->PutCmd(cmd);
  if (const char* loader = this->GetMeshResourceLoader()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'M', 'R', 'L'));
    cmd->In()->SetS(loader);
    ps->PutCmd(cmd);
  }
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'V', 'S', 'N'));
  cmd->In()->SetB(0 != (this->GetMeshUsage() & zMesh2::NeedsVertexShader));
  ps->PutCmd(cmd);
  return true;
}
