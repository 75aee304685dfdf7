// The merged-mesh skinned component: the checks, the mesh name and the fragments from the registry.
#include "entity/jjmmskinnedmeshcomponent.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "jresource/jjmmserver.h"
#include "kernel/zkernelserver.h"
#include "scene/zskinshapenode2.h"

namespace {

// The blank-separated pieces of a mesh name.
std::vector<std::string> Pieces(const char* name) {
  // For example, "jmm  12\t7" gives {"jmm","12","7"}. A null or all-blank name gives an empty
  // list.
  std::vector<std::string> out;
  if (!name) return out;
  const char* p = name;
  while (*p) {
    const size_t skip = strspn(p, " \r\n\t");
    p += skip;
    const size_t len = strcspn(p, " \r\n\t");
    if (len > 0) out.emplace_back(p, len);
    p += len;
  }
  return out;
}

// The id a piece names: decimal digits only, within int; false otherwise.
bool ParseId(const std::string& piece, int& id) {
  // At most nine digits, so any accepted value fits an int (999999999 < INT_MAX). Signs and other
  // characters are rejected, while leading zeros pass: "007" gives 7.
  if (piece.empty() || piece.size() > 9 || piece.find_first_not_of("0123456789") != std::string::npos) return false;
  id = std::atoi(piece.c_str());
  return true;
}

}  // namespace

// The class name must be exactly zskinshapenode2, so a node of a derived class is refused here.
zSkinShapeNode2* jJmmSkinnedMeshComponent::GetShape0() {
  zSceneNode* tree = this->GetShape();
  zRoot* shape0 = tree ? tree->Find("shape0") : nullptr;
  if (!shape0 || 0 != strcmp(shape0->GetClass()->GetName(), "zskinshapenode2")) return nullptr;
  return dynamic_cast<zSkinShapeNode2*>(shape0);
}

// Attaching needs a loaded shape and a shape0 that has a mesh name and at least one fragment.
// Every failure detaches again, so no entity stays attached to a half-built component.
bool jJmmSkinnedMeshComponent::AttachToEntity(jEntity* entity) {
  if (!jSkinnedMeshComponent::AttachToEntity(entity)) return false;
  if (!this->GetShape()) {
    z_printf("jComponent::AttachToEntity() - '%s' - Attach failed, no .loadmesh was called on this component.\n",
             this->GetFullName().Get());
    this->DetachFromEntity(entity);
    return false;
  }
  zSkinShapeNode2* shape0 = this->GetShape0();
  if (shape0 && shape0->GetMesh() && shape0->GetFragments().GetNumFragments() > 0) return true;
  z_printf("jComponent::AttachToEntity() - '%s' - Attach failed, no valid jmm mesh was specified (or no fragments were generated, or the .loadshape that was called didn't have an zSkinShapeNode2 named 'shape0' in it).\n",
           this->GetFullName().Get());
  this->DetachFromEntity(entity);
  return false;
}

// Editing is allowed only while no entity is attached. Each failing check logs and returns null,
// so callers just stop.
zSkinShapeNode2* jJmmSkinnedMeshComponent::EditableShape0(const char* who) {
  const std::string path = this->GetFullName().Get();
  if (0 != this->GetAttachCount()) {
    z_printf("jJmmSkinnedMeshComponent::%s() - '%s' - Error: You can not make modifications to the base component when entities are still attached to the component.\n",
             who, path.c_str());
    return nullptr;
  }
  if (!this->GetShape()) {
    z_printf("jJmmSkinnedMeshComponent::%s() - '%s' - Error: no .loadmesh has been called yet, and a valid mesh is required before it can be filled with jmm data.\n",
             who, path.c_str());
    return nullptr;
  }
  zSkinShapeNode2* shape0 = this->GetShape0();
  if (!shape0) {
    z_printf("jJmmSkinnedMeshComponent::%s() - '%s' - Error: .loadmesh was apparently called, but it is required that there be a node in it called 'shape0' which is assumed to be an zSkinShapeNode2.  This was not the case.\n",
             who, path.c_str());
  }
  return shape0;
}

// Existing pieces are re-joined with single spaces and the id is appended: "jmm  3" plus 5 gives
// "jmm 3 5". With no name the result is "jmm 5". Fragments are not rebuilt here; GenerateFragments
// must follow before an attach can pass.
void jJmmSkinnedMeshComponent::AddMeshByID(int id) {
  zSkinShapeNode2* shape0 = this->EditableShape0("AddMeshByID");
  if (!shape0) return;
  const char* name = shape0->GetMesh();
  std::string mesh;
  if (!name) {
    mesh = "jmm " + std::to_string(id);
  } else {
    for (const std::string& piece : Pieces(name)) mesh += piece + " ";
    mesh += std::to_string(id);
  }
  shape0->SetMesh(mesh.c_str());
}

// Drops the loaded resources, replaces the whole name with a single id, and rebuilds the fragments
// from it.
void jJmmSkinnedMeshComponent::ClearToMeshID(int id) {
  zSkinShapeNode2* shape0 = this->EditableShape0("ClearToMeshID");
  if (!shape0) return;
  shape0->UnloadResources();
  shape0->SetMesh(("jmm " + std::to_string(id)).c_str());
  this->GenerateFragments();
}

void jJmmSkinnedMeshComponent::GenerateFragments() {
  zSkinShapeNode2* shape0 = this->EditableShape0("GenerateFragments");
  if (!shape0) return;
  const std::string path = this->GetFullName().Get();
  // Every id is checked before anything changes: the name must hold ids after "jmm", each
  // registered, each palette within what one fragment draws.
  const std::vector<std::string> pieces = Pieces(shape0->GetMesh());
  // Piece 0 is skipped as the prefix, so a name of one piece holds no ids.
  if (pieces.size() < 2) {
    z_printf("jJmmSkinnedMeshComponent::GenerateFragments() - '%s' - Error: the mesh name '%s' holds no mesh ids, call failed.\n",
             path.c_str(), shape0->GetMesh() ? shape0->GetMesh() : "");
    return;
  }
  jJmmServer* jmm = jJmmServer::Instance();
  std::vector<const jJmmServer::MeshInfo*> records;
  for (size_t i = 1; i < pieces.size(); i++) {
    int id = 0;
    const jJmmServer::MeshInfo* info = nullptr;
    if (ParseId(pieces[i], id) && jmm) info = jmm->GetMesh(id);
    if (!info) {
      z_printf("jJmmSkinnedMeshComponent::GenerateFragments() - '%s' - Error: '%s' is no registered mesh id, call failed.\n",
               path.c_str(), pieces[i].c_str());
      return;
    }
    // The palette list must cover the count rounded up to a multiple of eight, because the copy
    // below reads whole groups of eight. For example, 10 joints need at least 16 entries.
    if (info->numPaletteJoints < 0 || info->numPaletteJoints > zCharSkinRenderer::maxJointPaletteSize ||
        int(info->palette.size()) < (info->numPaletteJoints + 7) / 8 * 8) {
      z_printf("jJmmSkinnedMeshComponent::GenerateFragments() - '%s' - Error: the palette of mesh id %d has %d joints, more than a fragment draws, call failed.\n",
               path.c_str(), id, info->numPaletteJoints);
      return;
    }
    records.push_back(info);
  }
  const int n = int(records.size());
  zSkinFragments& fragments = shape0->GetFragments();
  // One fragment per id, in the order of the name, with fragment i using group index i.
  fragments.BeginFragments(n);
  for (int i = 0; i < n; i++) {
    const jJmmServer::MeshInfo* info = records[size_t(i)];
    fragments.SetFragGroupIndex(i, i);
    fragments.BeginJointPalette(i, info->numPaletteJoints);
    // Every group of eight up to the palette's count (the node keeps the slots its palette has).
    for (int p = 0; p < info->numPaletteJoints; p += 8) {
      int joints[8];
      for (int k = 0; k < 8; k++) joints[k] = info->palette[size_t(p + k)];
      fragments.SetJointIndices(i, p, joints);
    }
  }
}
