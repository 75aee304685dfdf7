// The skin component: one mixer per entity, driven in the AI pass.
#include "entity/jskincomponent.h"

#include "entity/jentity.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(jSkinComponent, jskincomponent, "jaicomponent")

jSkinComponent::jSkinComponent() : link("jSkinComponent") {}

// Returns 8 alone, without the base type bits that the other components OR into their result.
int jSkinComponent::GetType() { return 8; }

bool jSkinComponent::SetTargetEntity(jEntity* entity, bool force) {
  if (!jAIComponent::SetTargetEntity(entity, force)) return false;
  // If the mixer cannot be found, the target is reset to null through this same method, which
  // clears the mixer link, and the call fails.
  if (!this->link.Target(entity)) {
    this->SetTargetEntity(nullptr, false);
    return false;
  }
  return true;
}

void jSkinComponent::Init() {
  jAIComponent::Init();
  this->SetGroupVar("aiSkinCurGroup");
}

bool jSkinComponent::AttachToEntity(jEntity* entity) {
  // The check comes before the base attach, so a refused attach leaves nothing to undo; a failed
  // mixer creation undoes the base attach.
  if (!this->link.CanAttach(entity)) return false;
  if (!jAIComponent::AttachToEntity(entity)) return false;
  if (!this->link.CreateMixer(entity)) {
    jAIComponent::DetachFromEntity(entity);
    return false;
  }
  return true;
}

void jSkinComponent::DetachFromEntity(jEntity* entity) {
  jAIComponent::DetachFromEntity(entity);
  // The mixer is released only after the base detach has run.
  this->link.ReleaseMixer(entity);
}

void jSkinComponent::Process(float dt, int pass) {
  zAnimMixer* mixer = this->link.GetTargetMixer();
  jEntity* entity = this->GetTargetEntity();
  if (!mixer || !entity) return;
  // The mixer's time is updated before the script states run.
  mixer->UpdateTime();
  // Held while the script states run: a state may detach the component or delete the entity.
  zRef<jEntity> held;
  held.set(entity);
  jAIComponent::Process(dt, pass);
  // Blending happens only if the held entity still lives, is still the target, and the mixer link
  // is still valid.
  if (!held.isvalid() || this->GetTargetEntity() != entity || !this->link.GetTargetMixer()) return;
  this->link.BindAndBlend(entity, this);
}
