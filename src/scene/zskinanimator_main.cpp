// zSkinAnimator: characters per render context, posing and handing over skeletons.
#include "scene/zskinanimator.h"

#include <limits>

#include "anim2/zanimationserver.h"
#include "kernel/zkernelserver.h"
#include "scene/zanimchannel.h"
#include "scene/zrendercontext.h"
#include "scene/zshadowskinshapenode.h"
#include "scene/zskinshapenode.h"
#include "variable/zvariableserver.h"

Z_IMPLEMENT_CLASS(zSkinAnimator, zskinanimator, "zanimator")

zSkinAnimator::zSkinAnimator()
    : characterVarIndex(0),
      stateChannel(zVariable::InvalidHandle),
      restartChannel(zVariable::InvalidHandle),
      charPointerHandle(zVariable::InvalidHandle),
      skinShapeNodeClass(nullptr),
      shadowSkinShapeNodeClass(nullptr),
      animEnabled(true),
      loggedNoCharacter(false),
      loggedNoTime(false),
      loggedBadNode(false) {
  // The node classes register after this one, so they are looked up here rather than at class init.
  zKernelServer* ks = zKernelServer::Instance();
  this->skinShapeNodeClass = ks->FindClass("zskinshapenode");
  this->shadowSkinShapeNodeClass = ks->FindClass("zshadowskinshapenode");
  // A missing class leaves its pointer null. Animate then cannot hand skeletons to that kind of
  // node and logs an invalid node class once.
  if (!this->skinShapeNodeClass || !this->shadowSkinShapeNodeClass) {
    z_printf("zSkinAnimator: the classes zskinshapenode and zshadowskinshapenode are not both registered\n");
  }
  // The destructor detaches each character from this animator's states array before releasing it.
  this->character.SetAnimStateArray(&this->states);
  this->FindHandles();
}

void zSkinAnimator::FindHandles() {
  // Without a variable server (a kernel that only lists classes) the handles wait for the first render context.
  if (zVariable::InvalidHandle != this->charPointerHandle || !zVariableServer::HasInstance()) return;
  zVariableServer* vs = zVariableServer::Instance();
  this->restartChannel = vs->GetVariableHandleByName("chnRestartAnim");
  this->charPointerHandle = vs->GetVariableHandleByName("charPointer");
}

zSkinAnimator::~zSkinAnimator() {
  // Characters whose render contexts were never destroyed through this tree.
  for (zCharacter2* c : this->characters) {
    // The state array belongs to this animator, so each character is detached from it before being
    // released.
    c->SetAnimStateArray(nullptr);
    c->Release();
  }
  this->characters.clear();
  this->UnloadAnim();
}

void zSkinAnimator::SetAnim(const char* name) {
  this->UnloadAnim();
  this->animName = name ? name : "";
}

bool zSkinAnimator::LoadAnim() {
  // Returns true without doing anything when an animation is held or no name is set.
  if (this->refAnim.isvalid() || this->animName.IsEmpty()) return true;
  zAnimationServer* as = zAnimationServer::Instance();
  // Without an animation server the load fails the same way a missing file does.
  zAnimation* anim = as ? as->LoadMemoryAnimation(this->animName.Get()) : nullptr;
  if (!anim) {
    z_printf("zSkinAnimator: Error loading anim file '%s'\n", this->animName.Get());
    return false;
  }
  this->refAnim.set(anim);
  this->character.SetAnimation(anim);
  this->character.SetAnimStateArray(&this->states);
  // Characters made before the animation was loaded get it too.
  for (zCharacter2* c : this->characters) c->SetAnimation(anim);
  return true;
}

void zSkinAnimator::UnloadAnim() {
  if (zAnimation* anim = this->refAnim.getunsafe()) {
    this->refAnim.invalidate();
    anim->Release();
  }
}

bool zSkinAnimator::LoadResources() {
  zAnimator::LoadResources();
  this->LoadAnim();
  return true;
}

void zSkinAnimator::UnloadResources() {
  zAnimator::UnloadResources();
  this->UnloadAnim();
}

// Each render context gets its own copy of the prototype character, stored in the context as a
// local variable under charPointer. characterVarIndex keeps the index that AddLocalVar returned,
// and GetCharacter checks that slot's handle, type and set membership before using it.
void zSkinAnimator::RenderContextCreated(zRenderContext* renderContext) {
  z_assert(renderContext);
  zAnimator::RenderContextCreated(renderContext);
  this->FindHandles();
  // Resources are loaded before the copy, so the copy is made from a prototype that already has
  // its animation, if one loads.
  if (!this->GetResourcesValid()) this->LoadResources();
  zCharacter2* c = new zCharacter2(this->character);
  // A fresh character has never been evaluated, whatever frame id the render context starts with.
  c->SetFrameId(std::numeric_limits<int>::min());
  this->characters.insert(c);
  // If charPointerHandle is still invalid, GetCharacter returns null for every context and Animate
  // logs once.
  this->characterVarIndex = renderContext->AddLocalVar(zVariable(this->charPointerHandle, static_cast<void*>(c)));
}

zCharacter2* zSkinAnimator::GetCharacter(zRenderContext* renderContext) {
  // Returns null on any mismatch: an invalid handle, an index outside the context's local
  // variables, another handle or type in that slot, or a pointer not in characters.
  if (zVariable::InvalidHandle == this->charPointerHandle) return nullptr;
  const int i = this->characterVarIndex;
  if (i < 0 || i >= renderContext->GetNumLocalVars()) return nullptr;
  zVariable& var = renderContext->GetLocalVar(i);
  if (var.GetHandle() != this->charPointerHandle || zVariable::Object != var.GetType()) return nullptr;
  zCharacter2* c = static_cast<zCharacter2*>(var.GetObj());
  // Only characters this animator made (and has not released) are used.
  return this->characters.count(c) ? c : nullptr;
}

void zSkinAnimator::RenderContextDestroyed(zRenderContext* renderContext) {
  z_assert(renderContext);
  if (zCharacter2* c = this->GetCharacter(renderContext)) {
    this->characters.erase(c);
    // The slot is cleared before the release. The context then no longer points at the released
    // character, and a second destroy finds nothing because a null pointer is never in characters.
    renderContext->GetLocalVar(this->characterVarIndex).SetObj(nullptr);
    c->Release();
  }
  zAnimator::RenderContextDestroyed(renderContext);
}

// Evaluates the skeleton at most once per frame id for each character, so several nodes sharing
// this animator in one context pose it once; every node still gets the skeleton pointer.
void zSkinAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  z_assert(sceneNode);
  z_assert(renderContext);
  zCharacter2* c = this->GetCharacter(renderContext);
  if (!c) {
    if (!this->loggedNoCharacter) {
      z_printf("zSkinAnimator '%s': the render context has no character of this animator, not animated\n",
               this->GetName());
      this->loggedNoCharacter = true;
    }
    return;
  }
  // A new character starts at the lowest int frame id, so its first Animate always evaluates it.
  if (c->GetFrameId() != renderContext->GetFrameId()) {
    c->SetFrameId(renderContext->GetFrameId());
    float time = 0.0f;
    if (!zAnimChannelFloat(renderContext, this->channelVarHandle, time)) {
      // A missing time skips the frame: the skeleton keeps its last pose.
      if (!this->loggedNoTime) {
        z_printf("zSkinAnimator::Animate: TimeChannel Variable '%s' not found in the RenderContext!\n",
                 this->GetChannel() ? this->GetChannel() : "");
        this->loggedNoTime = true;
      }
    } else {
      // Missing or mistyped offset, state and restart channels read as 0.
      float offset = 0.0f;
      int state = 0, restart = 0;
      zAnimChannelFloat(renderContext, this->channelOffsetVarHandle, offset);
      zAnimChannelInt(renderContext, this->stateChannel, state);
      zAnimChannelInt(renderContext, this->restartChannel, restart);
      // A state change, or any nonzero restart, switches the state at the current time and offset;
      // indices the character rejects are ignored. For example, with state 2 active, channel value
      // 2 and restart 1, state 2 starts again.
      if ((state != c->GetActiveState() || 0 != restart) && c->IsValidStateIndex(state)) {
        c->SetActiveState(state, time, offset);
      }
      c->EvaluateSkeleton(time, renderContext);
    }
  }
  if (this->skinShapeNodeClass && sceneNode->IsA(this->skinShapeNodeClass)) {
    // The pointer goes into the character. It stays good until the character is released in
    // RenderContextDestroyed or in the destructor.
    static_cast<zSkinShapeNode*>(sceneNode)->SetCharSkeleton(&c->GetSkeleton());
  } else if (this->shadowSkinShapeNodeClass && sceneNode->IsA(this->shadowSkinShapeNodeClass)) {
    static_cast<zShadowSkinShapeNode*>(sceneNode)->SetCharSkeleton(&c->GetSkeleton());
  } else if (!this->loggedBadNode) {
    z_printf("zSkinAnimator::Animate(): invalid scene node class\n");
    this->loggedBadNode = true;
  }
}
