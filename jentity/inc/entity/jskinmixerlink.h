/*
  jSkinMixerLink: the mixer handling that the skin component and the
  character animation component share. It keeps the mixer name and
  definition file, the ragdoll timeline names and the mixer of the target
  entity, and does the per-entity work: loading the mixer as a child of the
  entity at attach, releasing it at detach, targeting, and binding the
  ragdoll timelines around the blend.

      jSkinMixerLink link("jSkinComponent");      // the class named in messages
      link.SetMixerFile("anims:fighter.n2", 0);
      if (link.CanAttach(e) && jComponent::AttachToEntity(e)) link.CreateMixer(e, handle);
      link.Target(e);
      link.BindAndBlend(e, component);

  Every refusal prints its message through the kernel's print and changes
  nothing. A mixer definition file that does not load, or that holds
  something other than a "zanimmixer", leaves nothing on the entity.
*/
#pragma once

#include <string>
#include <vector>

#include "animmixer/zanimmixer.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class jComponent;
class jEntity;

// What a ragdoll timeline takes from the components that drive it. A timeline
// class implementing this (the ragdoll timeline, "joderagdollanimtimeline") is
// handed the full paths of the skin component and of the entity's physics
// component at every blend of its mixer.
class jRagdollTimelineBinding {
 public:
  virtual ~jRagdollTimelineBinding() = default;
  // The full path of the skin component (never null).
  virtual void SetSkinComponent(const char* path) = 0;
  // The full path of the physics component (never null).
  virtual void SetODEComponent(const char* path) = 0;
};

class jSkinMixerLink {
 public:
  // `className` is the class named in the messages ("jSkinComponent", "jODESkinComponent").
  explicit jSkinMixerLink(const char* className);

  // Replaces the mixer name; refused (logged) while `attachCount` > 0, or for an empty name or one with '/'.
  bool SetMixerName(const char* name, int attachCount);
  const char* GetMixerName() const { return this->mixerName.Get(); }
  // Replaces the mixer definition file; refused (logged) while `attachCount` > 0.
  bool SetMixerFile(const char* path, int attachCount);
  // The mixer definition file, or null when unset.
  const char* GetMixerFile() const { return this->hasFile ? this->mixerFile.Get() : nullptr; }
  // The target mixer's child timeline of that name; null (logged) without a target or such a timeline.
  zAnimTimeline* GetTimeline(const char* name) const;
  // Adds a name to the front of the ragdoll timeline names.
  void LinkRagdollTimeline(const char* name);
  // The ragdoll timeline names, front (most recent) first.
  const std::vector<std::string>& GetRagdollTimelines() const { return this->ragdollTimelines; }

  // Targets the entity's mixer (null clears); false (logged) when the entity has none.
  bool Target(jEntity* entity);
  // The target entity's mixer, or null.
  zAnimMixer* GetTargetMixer() const { return this->targetMixer.isvalid() ? this->targetMixer.getunsafe() : nullptr; }
  // Attach checks before counting the entity: a mixer file is set and the entity has no mixer of this name.
  bool CanAttach(jEntity* entity) const;
  // Loads the mixer as the entity's child, ties it to the entity's variables and publishes it; false (logged) when the file gives no mixer.
  bool CreateMixer(jEntity* entity);
  // Releases the entity's mixer and removes its variable (logged when there is none).
  void ReleaseMixer(jEntity* entity);
  // Binds the ragdoll timelines to `self` and the entity's physics component, blends the mixer once, restores the physics component's target.
  void BindAndBlend(jEntity* entity, jComponent* self);

 private:
  const char* className;
  zString mixerName;
  zString mixerFile;
  bool hasFile;
  std::vector<std::string> ragdollTimelines;
  zRef<zAnimMixer> targetMixer;
  // The class handle of "jodecomponent", resolved on the first ragdoll binding.
  int odeClassHandle;
};
