// zShadowNode: the node's static shadow caster and the distance rule.
#include "scene/zshadownode.h"

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "shadow2/zshadowcaster2.h"
#include "shadow2/zshadowserver2.h"

Z_IMPLEMENT_CLASS(zShadowNode, zshadownode, "ztransformnode")

namespace {

// Nodes with a smaller box diagonal stop casting beyond kFarDistance.
constexpr float kSmallDiagonal = 3.0f;
// Example: a box diagonal of 2.5 with the viewer 40 units away casts nothing. A diagonal of 5
// casts at any distance.
constexpr float kFarDistance = 30.0f;

}  // namespace

zShadowNode::zShadowNode() : groupIndex(0) {}

zShadowNode::~zShadowNode() {
  // Unloading happens only while a caster is held. The qualified name calls this class's
  // UnloadResources.
  if (this->refShadowCaster.isvalid()) this->zShadowNode::UnloadResources();
}

bool zShadowNode::HasShadow() const { return true; }

bool zShadowNode::LoadResources() {
  if (!zTransformNode::LoadResources()) return false;
  // A caster that is already held, or the absence of a shadow server, counts as success. Repeated
  // loads therefore never create a second caster.
  if (this->refShadowCaster.isvalid() || !zShadowServer2::HasInstance()) return true;
  zShadowCaster2* caster = zShadowServer2::Instance()->NewShadowCaster(zShadowServer2::Static, nullptr);
  if (!caster) return false;
  z_assert(!caster->IsLoaded());
  // The caster is configured before Load, which the assertion requires to come later. Changes to
  // groupIndex or meshName after this point need an unload and a reload.
  caster->SetMeshGroupIndex(this->groupIndex);
  caster->SetFilename(this->meshName);
  // The mesh comes from data: a caster that does not load is logged and the node casts nothing.
  if (!caster->Load()) {
    z_printf("zShadowNode '%s': shadow mesh '%s' cannot cast a shadow\n", this->GetName(), this->GetMesh());
    // The caster that failed to load is released, and refShadowCaster stays invalid, so a later
    // LoadResources tries again.
    caster->Release();
    return false;
  }
  this->refShadowCaster.set(caster);
  return true;
}

void zShadowNode::UnloadResources() {
  if (zShadowCaster2* caster = this->refShadowCaster.getunsafe()) {
    // The reference is invalidated before Release, so it never points at a released caster.
    this->refShadowCaster.invalidate();
    caster->Release();
  }
  zTransformNode::UnloadResources();
}

bool zShadowNode::RenderShadow(zSceneServer*, zRenderContext*, const matrix44& modelMatrix) {
  zShadowCaster2* caster = this->refShadowCaster.getunsafe();
  // Having no caster is not an error; the node simply casts nothing.
  if (!caster) return true;
  const float diagonal = (this->localBox.vmax - this->localBox.vmin).Length();
  if (diagonal < kSmallDiagonal) {
    // The viewer's position is the translation of the inverse view matrix, compared against the
    // node's world position.
    const vector3 viewer = zGfxServer2::Instance()->GetTransform(zGfxServer2::InvView).Position();
    if ((viewer - modelMatrix.Position()).Length() > kFarDistance) return true;
  }
  zShadowServer2::Instance()->RenderShadowCaster(caster, modelMatrix);
  return true;
}

bool zShadowNode::SaveCmds(zPersistServer* ps) {
  if (!zTransformNode::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'H', 'M'));
  cmd->In()->SetS(this->GetMesh());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'M', 'G'));
  cmd->In()->SetI(this->groupIndex);
  ps->PutCmd(cmd);
  return true;
}
