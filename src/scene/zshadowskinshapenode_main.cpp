// zShadowSkinShapeNode: the node's skinned shadow caster and its animator.
#include "scene/zshadowskinshapenode.h"

#include "animmixer/zanimmixer.h"
#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zskinshapenode2.h"
#include "shadow2/zshadowserver2.h"
#include "shadow2/zskinnedshadowcaster2.h"
#include "variable/zvariableserver.h"

Z_IMPLEMENT_CLASS(zShadowSkinShapeNode, zshadowskinshapenode, "ztransformnode")

namespace {

// The viewer must be nearer than this for the node to animate and cast.
constexpr float kCastDistance = 30.0f;

}  // namespace

zShadowSkinShapeNode::zShadowSkinShapeNode()
    : groupIndex(0), animMixerVarHandle(zVariable::InvalidHandle), loggedNoMixer(false) {}

zShadowSkinShapeNode::~zShadowSkinShapeNode() {
  if (this->refShadowCaster.isvalid()) this->zShadowSkinShapeNode::UnloadResources();
}

bool zShadowSkinShapeNode::HasShadow() const { return true; }

void zShadowSkinShapeNode::SetSkinAnimator(const char* path) {
  z_assert(path);
  // Only the path is stored here. It is looked up at render time, relative to this node.
  this->refSkinAnimator.set(path);
}

void zShadowSkinShapeNode::SetAnimMixerVar(const char* varName) {
  z_assert(varName);
  // The variable handle is resolved once, here. Clearing loggedNoMixer lets a missing mixer for
  // the new variable be logged once again.
  this->animMixerVarHandle = zVariableServer::Instance()->GetVariableHandleByName(varName);
  this->loggedNoMixer = false;
}

const char* zShadowSkinShapeNode::GetAnimMixerVar() const {
  if (zVariable::InvalidHandle == this->animMixerVarHandle) return nullptr;
  return zVariableServer::Instance()->GetVariableName(this->animMixerVarHandle);
}

void zShadowSkinShapeNode::SetCharSkeleton(const zCharSkeleton* charSkeleton) {
  z_assert(charSkeleton);
  // Without a loaded caster the skeleton is dropped, so the call only has an effect after
  // LoadResources succeeds.
  if (zSkinnedShadowCaster2* caster = this->refShadowCaster.getunsafe()) caster->SetCharSkeleton(charSkeleton);
}

bool zShadowSkinShapeNode::LoadResources() {
  if (!zTransformNode::LoadResources()) return false;
  if (this->refShadowCaster.isvalid() || !zShadowServer2::HasInstance()) return true;
  zShadowCaster2* base = zShadowServer2::Instance()->NewShadowCaster(zShadowServer2::Skinned, nullptr);
  // The server returns the base type. A caster that is not skinned is released, and loading fails.
  zSkinnedShadowCaster2* caster = dynamic_cast<zSkinnedShadowCaster2*>(base);
  if (!caster) {
    if (base) base->Release();
    return false;
  }
  z_assert(!caster->IsLoaded());
  caster->SetMeshGroupIndex(this->groupIndex);
  caster->SetFilename(this->meshName);
  // The mesh comes from data: a caster that does not load is logged and the node casts nothing.
  if (!caster->Load()) {
    z_printf("zShadowSkinShapeNode '%s': shadow mesh '%s' cannot cast a shadow\n", this->GetName(), this->GetMesh());
    caster->Release();
    return false;
  }
  this->refShadowCaster.set(caster);
  return true;
}

void zShadowSkinShapeNode::UnloadResources() {
  if (zSkinnedShadowCaster2* caster = this->refShadowCaster.getunsafe()) {
    this->refShadowCaster.invalidate();
    caster->Release();
  }
  zTransformNode::UnloadResources();
}

bool zShadowSkinShapeNode::RenderShadow(zSceneServer* sceneServer, zRenderContext* renderContext,
                                        const matrix44& modelMatrix) {
  const vector3 viewer = zGfxServer2::Instance()->GetTransform(zGfxServer2::InvView).Position();
  // Written as !(d < k), so a viewer at exactly 30 units, or a NaN distance, skips both animation
  // and casting.
  if (!((viewer - modelMatrix.Position()).Length() < kCastDistance)) return true;
  z_assert(sceneServer);
  z_assert(renderContext);
  zSkinnedShadowCaster2* caster = this->refShadowCaster.getunsafe();
  if (!caster) return true;
  // An animator path takes precedence over the mixer variable; when both are set, the mixer is
  // never consulted.
  if (this->refSkinAnimator.getname()) {
    zKernelServer* ks = zKernelServer::Instance();
    // The working object is pushed so that the animator path is looked up from this node, and it
    // is popped afterwards.
    ks->PushCwd(this);
    zAnimator* animator = dynamic_cast<zAnimator*>(this->refSkinAnimator.check());
    // A missing animator, or an object that is not a zAnimator, skips animation, but the caster
    // still renders with the skeleton it already holds.
    if (animator) animator->Animate(this, renderContext);
    ks->PopCwd();
  } else if (zVariable::InvalidHandle != this->animMixerVarHandle) {
    // The caster is shared by every render context of the node: one without a pose of its own casts
    // nothing rather than the previous character's pose.
    const char* why = nullptr;
    zAnimMixer* mixer = zSkinShapeNode2::FindAnimMixer(renderContext, this->animMixerVarHandle, &why);
    if (!mixer) {
      if (!this->loggedNoMixer) {
        z_printf("zShadowSkinShapeNode '%s': no shadow, %s\n", this->GetName(), why);
        // The log appears once per node until SetAnimMixerVar is called again.
        this->loggedNoMixer = true;
      }
      return true;
    }
    // The skeleton is set on every render, so each render context casts its own mixer's pose.
    caster->SetCharSkeleton(&mixer->GetSkeleton());
  }
  zShadowServer2::Instance()->RenderShadowCaster(caster, modelMatrix);
  return true;
}

bool zShadowSkinShapeNode::SaveCmds(zPersistServer* ps) {
  if (!zTransformNode::SaveCmds(ps)) return false;
  // The mesh is always written, even when no caster ever loaded.
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'H', 'M'));
  cmd->In()->SetS(this->GetMesh());
  ps->PutCmd(cmd);
  // A node without an animator path writes none (getskinanimator answers no string).
  if (const char* path = this->GetSkinAnimator()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'K', 'A'));
    cmd->In()->SetS(path);
    ps->PutCmd(cmd);
  }
  // The mixer variable is written only while its handle is valid.
  if (const char* name = this->GetAnimMixerVar()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'M', 'X', 'V'));
    cmd->In()->SetS(name);
    ps->PutCmd(cmd);
  }
  return true;
}
