// zBlendShapeNode: the shape slots, the mesh array over them, the weights and drawing.
#include "scene/zblendshapenode.h"

#include <cmath>
#include <cstring>

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zanimator.h"

// Registers the class under the script name zblendshapenode, with zmaterialnode as its parent
// class.
Z_IMPLEMENT_CLASS(zBlendShapeNode, zblendshapenode, "zmaterialnode")

zBlendShapeNode::zBlendShapeNode() : numShapes(0), groupIndex(0), shapes(MaxShapes), loggedNoShader(false) {}

zBlendShapeNode::~zBlendShapeNode() {
  // The reference is invalidated before Release, so it no longer holds the array when its last
  // reference goes.
  if (zMeshArray* arr = this->refMeshArray.getunsafe()) {
    this->refMeshArray.invalidate();
    arr->Release();
  }
}

bool zBlendShapeNode::HasGeometry() const { return true; }

// Every slot of the mesh array gets these flags in LoadResources.
int zBlendShapeNode::GetMeshUsage() const { return zMesh2::WriteOnce | zMesh2::NeedsVertexShader; }

// A null name counts as empty, so renaming a slot to the name it already has leaves resourcesValid
// alone. numShapes grows to cover the highest named slot: naming slot 3 while numShapes is 1 makes
// it 4. Clearing shrinks it by one only when the cleared slot is the last. Clearing slot 3 of 4
// leaves 3, even when slot 2 is empty too. Clearing slot 1 of 4 leaves an empty slot that still
// counts as a shape.
void zBlendShapeNode::SetMeshAt(int index, const char* name) {
  z_assert((index >= 0) && (index < MaxShapes));
  Shape& shape = this->shapes[index];
  const char* now = shape.meshName.Get() ? shape.meshName.Get() : "";
  const char* want = name ? name : "";
  if (0 == strcmp(now, want)) return;
  // Any real change marks resources stale, so the next LoadResources names the slots again.
  this->resourcesValid = false;
  shape.meshName = want;
  if (name && name[0]) {
    if (this->numShapes < index + 1) this->numShapes = index + 1;
  } else if (index == this->numShapes - 1) {
    this->numShapes--;
  }
}

void zBlendShapeNode::SetGroupIndex(int i) {
  if (i == this->groupIndex) return;
  this->groupIndex = i;
  this->resourcesValid = false;
}

bool zBlendShapeNode::LoadResources() {
  // The base's result is not used directly. It shows through resourcesValid, which the mesh load
  // below is combined with.
  zMaterialNode::LoadResources();
  zMeshArray* arr = this->refMeshArray.getunsafe();
  if (!arr) {
    // The array is made on the first load and again after UnloadResources has released it.
    arr = zGfxServer2::Instance()->NewMeshArray(nullptr);
    if (!arr) return this->resourcesValid = false;
    this->refMeshArray.set(arr);
  }
  // Every slot is named again, so a stream whose shape was cleared gives up its mesh.
  for (int i = 0; i < MaxShapes; i++) {
    arr->SetFilename(i, i < this->numShapes ? this->shapes[i].meshName : zString(""));
    arr->SetUsage(i, this->GetMeshUsage());
  }
  // Both the mesh load and the base load must succeed. A failure in either leaves the node invalid
  // and every shape box unchanged.
  const bool ok = arr->Load() && this->resourcesValid;
  this->resourcesValid = ok;
  if (ok) {
    for (int i = 0; i < this->numShapes; i++) {
      zMesh2* mesh = arr->GetMeshAt(i);
      // The group comes from scripts and files: a mesh that lacks it keeps the shape's box.
      if (mesh && this->groupIndex >= 0 && this->groupIndex < mesh->GetNumGroups()) {
        // Each shape's box comes from the same group index in its own mesh.
        this->shapes[i].localBox = mesh->GetGroupAt(this->groupIndex).GetBoundingBox();
      }
    }
  }
  return this->resourcesValid;
}

void zBlendShapeNode::UnloadResources() {
  zMaterialNode::UnloadResources();
  if (zMeshArray* arr = this->refMeshArray.getunsafe()) {
    arr->Unload();
    this->refMeshArray.invalidate();
    arr->Release();
  }
}

// Drawing needs a valid array and a base mesh in slot 0 with indices. Every stream that holds a
// mesh must also contain the group. The loop runs over all streams rather than numShapes, so one
// mesh lacking the group stops the whole node.
bool zBlendShapeNode::CanDraw() const {
  zMeshArray* arr = this->refMeshArray.getunsafe();
  if (!arr || !arr->IsValid()) return false;
  zMesh2* base = arr->GetMeshAt(0);
  if (!base || base->GetNumIndices() <= 0) return false;
  for (int i = 0; i < zMeshArray::MaxStreams; i++) {
    zMesh2* mesh = arr->GetMeshAt(i);
    if (mesh && (this->groupIndex < 0 || this->groupIndex >= mesh->GetNumGroups())) return false;
  }
  return true;
}

int zBlendShapeNode::GetShaderBucketIndex() {
  // The base call comes first because it loads resources when they are stale. CanDraw then sees
  // the freshly made array, and an undrawable node reports bucket -1.
  const int bucket = zMaterialNode::GetShaderBucketIndex();
  return this->CanDraw() ? bucket : -1;
}

bool zBlendShapeNode::ApplyGeometry(zSceneServer*) {
  if (!this->CanDraw()) return false;
  zMeshArray* arr = this->refMeshArray.getunsafe();
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->SetMeshArray(arr);
  // The vertex and index ranges are taken from the group in slot 0 alone.
  const zMeshGroup& group = arr->GetMeshAt(0)->GetGroupAt(this->groupIndex);
  gfx->SetVertexRange(group.GetFirstVertex(), group.GetNumVertices());
  gfx->SetIndexRange(group.GetFirstIndex(), group.GetNumIndices());
  return true;
}

bool zBlendShapeNode::RenderGeometry(zSceneServer*, zRenderContext* renderContext) {
  if (!this->CanDraw()) return false;
  zGfxServer2* gfx = zGfxServer2::Instance();
  // ApplyGeometry for this node must have bound its array first; if another array is current,
  // nothing is drawn.
  if (gfx->GetMeshArray() != this->refMeshArray.getunsafe()) return false;
  // Blend shape animators run before the weights are read, so the weights they set are used in
  // this draw.
  this->InvokeAnimators(zAnimator::BlendShape, renderContext);
  zShader2* shader = gfx->GetShader();
  if (!shader) {
    if (!this->loggedNoShader) {
      z_printf("zBlendShapeNode '%s': no current shader, not drawn\n", this->GetName());
      this->loggedNoShader = true;
    }
    return false;
  }
  // Weights of shapes at or beyond the count are 0; the second vector only when a fifth shape exists.
  float w[8] = {};
  // For example, three shapes weighted 0.2, 0.5 and 0.3 give a first vector of (0.2, 0.5, 0.3, 0),
  // and the second vector is not set.
  for (int i = 0; i < this->numShapes; i++) w[i] = this->shapes[i].weight;
  shader->SetInt(zShaderState::VertexStreams, this->numShapes);
  if (this->numShapes > 0) shader->SetFloat4(zShaderState::VertexWeights1, float4{w[0], w[1], w[2], w[3]});
  if (this->numShapes >= 5) shader->SetFloat4(zShaderState::VertexWeights2, float4{w[4], w[5], w[6], w[7]});
  // Draws with the vertex and index ranges ApplyGeometry set from the group.
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  return true;
}

// The group index is always written. Then, for each slot below numShapes, the mesh name is written
// (empty for a cleared slot), then the box only when it is not all zero, then the weight. The box
// goes out as centre and extents, the form setlocalbox reads.
bool zBlendShapeNode::SaveCmds(zPersistServer* ps) {
  if (!zMaterialNode::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'G', 'R', 'I'));
  cmd->In()->SetI(this->groupIndex);
  ps->PutCmd(cmd);
  for (int i = 0; i < this->numShapes; i++) {
    const Shape& shape = this->shapes[i];
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'M', 'S', 'A'));
    cmd->In()->SetI(i);
    cmd->In()->SetS(shape.meshName.Get() ? shape.meshName.Get() : "");
    ps->PutCmd(cmd);
    const bbox3& b = shape.localBox;
    const float corners[6] = {b.vmin.x, b.vmin.y, b.vmin.z, b.vmax.x, b.vmax.y, b.vmax.z};
    bool zero = true;
    // A box whose six corner values all lie within 1e-6 of zero counts as unset and is not
    // written.
    for (float c : corners) zero = zero && std::fabs(c) <= 1e-6f;
    if (!zero) {
      const vector3 centre = b.Center();
      const vector3 extents = b.Extents();
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'L', 'B', 'A'));
      cmd->In()->SetI(i);
      cmd->In()->SetF(centre.x);
      cmd->In()->SetF(centre.y);
      cmd->In()->SetF(centre.z);
      cmd->In()->SetF(extents.x);
      cmd->In()->SetF(extents.y);
      cmd->In()->SetF(extents.z);
      ps->PutCmd(cmd);
    }
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'W', 'E', 'A'));
    cmd->In()->SetI(i);
    cmd->In()->SetF(shape.weight);
    ps->PutCmd(cmd);
  }
  return true;
}
