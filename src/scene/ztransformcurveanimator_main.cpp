// zTransformCurveAnimator: the animation resource, sampling its curves into a transform node, saving.
#include "scene/ztransformcurveanimator.h"

#include "anim2/zanimation.h"
#include "anim2/zanimationserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zanimchannel.h"
#include "scene/ztransformnode.h"

Z_IMPLEMENT_CLASS(zTransformCurveAnimator, ztransformcurveanimator, "zanimator")

zTransformCurveAnimator::zTransformCurveAnimator() : animationGroup(0), animation(nullptr), warned(false) {}

// Releases the animation reference, if one is held.
zTransformCurveAnimator::~zTransformCurveAnimator() { this->UnloadAnimation(); }

int zTransformCurveAnimator::GetAnimatorType() const { return Transform; }

// Drops any loaded animation and clears the warning flag, so a new name can log its own group
// warning. The new file is loaded later, by LoadAnimation.
void zTransformCurveAnimator::SetAnimation(const char* name) {
  z_assert(name);
  this->UnloadAnimation();
  this->animationName = name;
  this->warned = false;
}

bool zTransformCurveAnimator::LoadAnimation() {
  // Both an animation that is already loaded and an empty name count as success without doing
  // anything.
  if (this->animation || this->animationName.IsEmpty()) return true;
  zAnimationServer* as = zAnimationServer::Instance();
  // With no animation server, or when the load fails, the error is logged and the animation stays
  // null.
  zAnimation* anim = as ? as->LoadMemoryAnimation(this->animationName.Get()) : nullptr;
  if (!anim) {
    z_printf("zTransformCurveAnimator: Error loading animation '%s'\n", this->animationName.Get());
    return false;
  }
  this->animation = anim;
  return true;
}

void zTransformCurveAnimator::UnloadAnimation() {
  if (this->animation) {
    this->animation->Release();
    this->animation = nullptr;
  }
}

// The result of LoadAnimation is ignored and resources are marked valid anyway, so Animate does
// not retry a failed load on each call.
bool zTransformCurveAnimator::LoadResources() {
  this->LoadAnimation();
  this->resourcesValid = true;
  return true;
}

void zTransformCurveAnimator::UnloadResources() {
  this->resourcesValid = false;
  this->UnloadAnimation();
}

void zTransformCurveAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  zTransformNode* node = dynamic_cast<zTransformNode*>(sceneNode);
  if (!node || !renderContext) return;
  // The animation is loaded lazily, on the first Animate call after the resources were unloaded.
  if (!this->resourcesValid) this->LoadResources();
  float t = 0.0f;
  if (!this->animation || !this->animation->IsValid()) return;
  if (!zAnimChannelFloat(renderContext, this->channelVarHandle, t)) return;
  // Files are outside input: a group beyond the file gives nothing, a short one only what it has.
  zAnimation* anim = this->animation;
  const int group = this->animationGroup;
  // An out-of-range group is logged only once, until SetAnimation resets the flag, and then
  // skipped.
  if (group < 0 || group >= anim->GetNumGroups()) {
    if (!this->warned) {
      z_printf("zTransformCurveAnimator '%s': group %d outside the %d groups of '%s', skipped\n", this->GetName(),
               group, anim->GetNumGroups(), this->animationName.Get());
      this->warned = true;
    }
    return;
  }
  // At most three curves are used: curve 0 gives the position, curve 1 a quaternion rotation and
  // curve 2 the scale. For example, a group with 2 curves sets position and rotation and leaves
  // the scale as it was.
  int num = anim->GetGroupAt(group).GetNumCurves();
  if (num > 3) num = 3;
  vector4 keys[3];
  // SampleCurves fills the first num entries of keys for time t, starting at curve 0.
  if (num > 0) anim->SampleCurves(t, group, 0, num, keys);
  if (num > 0) node->SetPosition(vector3(keys[0].x, keys[0].y, keys[0].z));
  if (num > 1) node->SetQuat(quaternion(keys[1].x, keys[1].y, keys[1].z, keys[1].w));
  if (num > 2) node->SetScale(vector3(keys[2].x, keys[2].y, keys[2].z));
}

bool zTransformCurveAnimator::SaveCmds(zPersistServer* ps) {
  if (!zAnimator::SaveCmds(ps)) return false;
  // The name is written even when it is empty, and the group is always written.
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'N', 'I'));
  cmd->In()->SetS(this->animationName.Get());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'G', 'R'));
  cmd->In()->SetI(this->animationGroup);
  ps->PutCmd(cmd);
  return true;
}
