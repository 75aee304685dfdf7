// The mixer handling shared by the skin and character animation components.
#include "entity/jskinmixerlink.h"

#include <cstring>

#include "entity/jentity.h"
#include "entity/jodecomponent.h"
#include "kernel/zkernelserver.h"

// The mixer name defaults to "animmixer", and there is no file until SetMixerFile gives one; the
// physics class handle is looked up on first use in BindAndBlend.
jSkinMixerLink::jSkinMixerLink(const char* className) : className(className), mixerName("animmixer"), hasFile(false), odeClassHandle(-1) {}

bool jSkinMixerLink::SetMixerName(const char* name, int attachCount) {
  // Refused while any entity is attached: ReleaseMixer finds each entity's mixer by the current
  // name, so a rename would make detaching miss it.
  if (attachCount > 0) {
    z_printf("%s::SetMixerName() - Error: This component already has attached-to entities out in the world.  Please detach this component from all affected entities before changing the mixer name.\n",
             this->className);
    return false;
  }
  // The name becomes a child object's name: it must be one plain path element.
  if (!name || !*name || strchr(name, '/')) {
    z_printf("%s::SetMixerName() - Error: '%s' is not a usable object name.  Call failed.\n", this->className,
             name ? name : "");
    return false;
  }
  this->mixerName = name;
  return true;
}

bool jSkinMixerLink::SetMixerFile(const char* path, int attachCount) {
  if (attachCount > 0) {
    z_printf("%s::SetMixerFile() - Error: This component already has attached-to entities out in the world.  Please detach this component from all affected entities before changing the mixer def file.\n",
             this->className);
    return false;
  }
  // A null path clears hasFile and stores an empty string, and CanAttach refuses in both cases.
  this->hasFile = nullptr != path;
  this->mixerFile = path ? path : "";
  return true;
}

zAnimTimeline* jSkinMixerLink::GetTimeline(const char* name) const {
  zAnimMixer* mixer = this->GetTargetMixer();
  if (!mixer) {
    z_printf("%s::GetTimeline() - Error: %s had no valid targetted entity.  This function requires a target to operate.  Call failed.\n",
             this->className, this->className);
    return nullptr;
  }
  // When no timeline has that name, the result is null and a line is logged.
  zAnimTimeline* tl = mixer->FindTimeline(name);
  if (!tl) {
    z_printf("%s::GetTimeline() - Error: '%s' timeline was not found.  Call failed.\n", this->className,
             name ? name : "");
  }
  return tl;
}

void jSkinMixerLink::LinkRagdollTimeline(const char* name) {
  z_assert(name);
  // New names go to the front, so BindAndBlend visits them newest first; a name linked twice is
  // stored twice.
  this->ragdollTimelines.insert(this->ragdollTimelines.begin(), std::string(name));
}

bool jSkinMixerLink::Target(jEntity* entity) {
  // A null entity only drops the mixer and counts as success; the skin component's SetTargetEntity
  // relies on this to reset itself.
  if (!entity) {
    this->targetMixer.invalidate();
    return true;
  }
  zAnimMixer* mixer = dynamic_cast<zAnimMixer*>(entity->Find(this->mixerName.Get()));
  if (!mixer) {
    this->targetMixer.invalidate();
    z_printf("%s::SetTargetEntity() - Error: mixer '%s' was not found on entity.  Targetting failed.\n",
             this->className, this->mixerName.Get());
    return false;
  }
  this->targetMixer.set(mixer);
  return true;
}

bool jSkinMixerLink::CanAttach(jEntity* entity) const {
  if (!this->hasFile || this->mixerFile.IsEmpty()) {
    z_printf("%s::AttachToEntity() - Error: no mixer def file has been specified.  Attach can not be done without the knowledge of what mixer to create.  Attach failed.\n",
             this->className);
    return false;
  }
  // Any existing child with the mixer name refuses the attach, whatever its class.
  if (entity->Find(this->mixerName.Get())) {
    z_printf("%s::AttachToEntity() - Error: the specified mixer name '%s' appears to already be present on this entity.  An entity can not have two attached components exposing zSkinMixer's of the same name.  Attach failed.\n",
             this->className, this->mixerName.Get());
    return false;
  }
  return true;
}

bool jSkinMixerLink::CreateMixer(jEntity* entity) {
  zKernelServer* ks = zKernelServer::Instance();
  // The entity is the working object during the load, so the file's object is made as the entity's
  // child under the mixer name.
  ks->PushCwd(entity);
  zRoot* obj = ks->LoadAs(this->mixerFile.Get(), this->mixerName.Get());
  ks->PopCwd();
  zAnimMixer* mixer = dynamic_cast<zAnimMixer*>(obj);
  // The loaded object must be a zAnimMixer placed directly under the entity.
  if (!mixer || mixer->GetParent() != entity) {
    z_printf("%s::AttachToEntity() - Error: mixer def file '%s' did not give a zanimmixer.  Attach failed.\n",
             this->className, this->mixerFile.Get());
    if (obj) obj->Release();
    // Whatever the file left under the mixer name goes too.
    if (zRoot* left = entity->Find(this->mixerName.Get())) left->Release();
    return false;
  }
  // The mixer works on the entity's render context and is published in the entity variable named
  // after it; the ragdoll component, for example, reads "animmixer" that way.
  mixer->SetExternalContext(&entity->GetRenderContext());
  entity->SetObj(entity->GetVarHandleByName(this->mixerName.Get()), mixer);
  return true;
}

void jSkinMixerLink::ReleaseMixer(jEntity* entity) {
  if (zRoot* mixer = entity->Find(this->mixerName.Get())) {
    mixer->Release();
  } else {
    z_printf("%s::DetachFromEntity() - Error: for some reason, mixer '%s' wasn't found on the component for release.  I bet YOU know something about this, don't you, you sculdugerous dog!\n",
             this->className, this->mixerName.Get());
  }
  // The variable is removed even when no child was found.
  entity->RemVariable(entity->GetVarHandleByName(this->mixerName.Get()));
}

void jSkinMixerLink::BindAndBlend(jEntity* entity, jComponent* self) {
  zAnimMixer* mixer = this->GetTargetMixer();
  if (!mixer) return;
  jODEComponent* phys = nullptr;
  zRef<jEntity> oldTarget;
  int oldLimb = 0;
  if (!this->ragdollTimelines.empty()) {
    if (this->odeClassHandle < 0) this->odeClassHandle = entity->GetVarHandleByName("jodecomponent");
    // The entity's physics component is pointed at this entity for the mixer step, and afterwards
    // its previous target and limb are restored.
    phys = dynamic_cast<jODEComponent*>(entity->GetComponentByClass(this->odeClassHandle, 1));
    if (phys) {
      oldTarget.set(phys->GetTargetEntity());
      oldLimb = phys->GetTargetLimb();
      phys->SetTargetEntity(entity, true);
    }
    // The full paths are taken once and given to every linked timeline found in the mixer as a
    // jRagdollTimelineBinding; names without such a child are skipped.
    const zString selfPath = self->GetFullName();
    const zString physPath = phys ? phys->GetFullName() : zString();
    for (const std::string& name : this->ragdollTimelines) {
      auto* binding = dynamic_cast<jRagdollTimelineBinding*>(mixer->Find(name.c_str()));
      if (!binding) continue;
      binding->SetSkinComponent(selfPath.Get());
      // Without a physics component the timeline keeps the physics path it had.
      if (phys) binding->SetODEComponent(physPath.Get());
    }
  }
  // The mixer is processed whether or not any ragdoll timelines are linked.
  mixer->Process();
  if (phys) {
    phys->SetTargetEntity(oldTarget.getunsafe(), true);
    phys->SetTargetLimb(oldLimb);
  }
}
