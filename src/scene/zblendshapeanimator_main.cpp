// zBlendShapeAnimator: the animation resource, sampling its curves into blend shape weights, saving.
#include "scene/zblendshapeanimator.h"

#include "anim2/zanimation.h"
#include "anim2/zanimationserver.h"
#include "kernel/zpersistserver.h"
#include "scene/zanimchannel.h"
#include "scene/zblendshapenode.h"

// Registers zBlendShapeAnimator with zanimator as its parent class.
Z_IMPLEMENT_CLASS(zBlendShapeAnimator, zblendshapeanimator, "zanimator")

zBlendShapeAnimator::zBlendShapeAnimator()
    : animationGroup(0), animation(nullptr), loggedLoad(false), loggedGroup(false) {}

// Releases the animation if one is held.
zBlendShapeAnimator::~zBlendShapeAnimator() { this->UnloadAnimation(); }

int zBlendShapeAnimator::GetAnimatorType() const { return BlendShape; }

void zBlendShapeAnimator::SetAnimation(const char* name) {
  z_assert(name);
  // The old animation is released and both log flags cleared, so the new name is loaded at the
  // next LoadResources and its problems are logged afresh.
  this->UnloadAnimation();
  this->animationName = name;
  this->loggedLoad = false;
  this->loggedGroup = false;
}

bool zBlendShapeAnimator::LoadAnimation() {
  // Counts as success when an animation is already held or no name is set.
  if (this->animation || this->animationName.IsEmpty()) return true;
  zAnimationServer* as = zAnimationServer::Instance();
  // Without an animation server, loading is treated as a failure.
  zAnimation* anim = as ? as->LoadMemoryAnimation(this->animationName.Get()) : nullptr;
  if (!anim) {
    // Retried at every frame: the message is written once per name.
    if (!this->loggedLoad) z_printf("zBlendShapeAnimator: Error loading animation '%s'\n", this->animationName.Get());
    this->loggedLoad = true;
    return false;
  }
  this->animation = anim;
  return true;
}

void zBlendShapeAnimator::UnloadAnimation() {
  if (this->animation) {
    this->animation->Release();
    this->animation = nullptr;
  }
}

bool zBlendShapeAnimator::LoadResources() {
  if (!this->LoadAnimation()) return false;
  // resourcesValid is set only on success, so Animate tries to load again at the next frame.
  this->resourcesValid = true;
  return true;
}

void zBlendShapeAnimator::UnloadResources() {
  this->resourcesValid = false;
  this->UnloadAnimation();
}

void zBlendShapeAnimator::Animate(zSceneNode* sceneNode, zRenderContext* renderContext) {
  zBlendShapeNode* node = dynamic_cast<zBlendShapeNode*>(sceneNode);
  if (!node || !renderContext) return;
  // Resources load lazily at the first Animate after SetAnimation or UnloadResources.
  if (!this->resourcesValid) this->LoadResources();
  zAnimation* anim = this->animation;
  if (!anim || !anim->IsValid()) return;
  float t = 0.0f;
  // Nothing is written when the channel gives no time value.
  if (!zAnimChannelFloat(renderContext, this->channelVarHandle, t)) return;
  // Files are outside input: a group beyond the file gives nothing; the count of group 0
  // is cut to what the selected group has and to the node's seven weights.
  const int group = this->animationGroup;
  if (group < 0 || group >= anim->GetNumGroups()) {
    if (!this->loggedGroup) {
      z_printf("zBlendShapeAnimator '%s': group %d outside the %d groups of '%s', skipped\n", this->GetName(), group,
               anim->GetNumGroups(), this->animationName.Get());
      this->loggedGroup = true;
    }
    return;
  }
  // Worked case: group 0 has 5 curves and the chosen group has 3, so 3 weights are set; if both
  // have more than MaxCurves, the count stops at MaxCurves.
  int num = anim->GetGroupAt(0).GetNumCurves();
  if (num > anim->GetGroupAt(group).GetNumCurves()) num = anim->GetGroupAt(group).GetNumCurves();
  if (num > MaxCurves) num = MaxCurves;
  if (num <= 0) return;
  vector4 keys[MaxCurves];
  // Samples the first num curves of the group at time t; the x of each key becomes the weight of
  // the same slot.
  anim->SampleCurves(t, group, 0, num, keys);
  for (int i = 0; i < num; i++) node->SetWeightAt(i, keys[i].x);
}

bool zBlendShapeAnimator::SaveCmds(zPersistServer* ps) {
  if (!zAnimator::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'N', 'I'));
  // The name is always saved, even when it is empty.
  cmd->In()->SetS(this->GetAnimation());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'N', 'G'));
  cmd->In()->SetI(this->animationGroup);
  ps->PutCmd(cmd);
  return true;
}
