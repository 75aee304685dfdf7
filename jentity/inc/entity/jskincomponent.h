/*
  jSkinComponent: gives every entity it is attached to an animation mixer
  of its own (script class "jskincomponent", superclass "jaicomponent",
  type flag 8).

  The mixer is loaded from a mixer definition file (a persisted
  "zanimmixer" with its timelines) as a child of the entity named after the
  component's mixer name, and published in the entity's Object variable of
  that name. Its timelines take their times from the entity's variables
  (the AI server writes "time" every frame). Each AI pass the component
  moves the timelines to their times, runs the entity's script states
  (group variable "aiSkinCurGroup"), binds the ragdoll timelines and blends
  the mixer once.

      set skin [$em.newcomponent jskincomponent skin]
      $skin.setmixerfile anims:fighter_mixer.n2
      $entity.addcomponent skin
      $skin.settargetentity $entity; [$skin.gettimeline walk].play

  The mixer name and file can change only while no entity is attached.
*/
#pragma once

#include "entity/jaicomponent.h"
#include "entity/jskinmixerlink.h"

class jSkinComponent : public jAIComponent {
 public:
  jSkinComponent();
  // 8 (AI).
  int GetType() override;
  // The base targeting, then the entity's mixer; false (logged) when the entity has none.
  bool SetTargetEntity(jEntity* entity, bool force) override;
  // The AI base, with the group variable "aiSkinCurGroup".
  void Init() override;
  // Loads the entity's mixer; false (logged, nothing left behind) when refused.
  bool AttachToEntity(jEntity* entity) override;
  // Releases the entity's mixer and removes its variable.
  void DetachFromEntity(jEntity* entity) override;
  // Times, script states, ragdoll binding and one blend for the target entity.
  void Process(float dt, int pass) override;

  bool SetMixerName(const char* name) { return this->link.SetMixerName(name, this->GetAttachCount()); }
  const char* GetMixerName() const { return this->link.GetMixerName(); }
  bool SetMixerFile(const char* path) { return this->link.SetMixerFile(path, this->GetAttachCount()); }
  const char* GetMixerFile() const { return this->link.GetMixerFile(); }
  zAnimTimeline* GetTimeline(const char* name) const { return this->link.GetTimeline(name); }
  void LinkRagdollTimeline(const char* name) { this->link.LinkRagdollTimeline(name); }
  // The target entity's mixer, or null.
  zAnimMixer* GetTargetMixer() const { return this->link.GetTargetMixer(); }
  // The shared mixer handling (used by the script commands).
  jSkinMixerLink& GetMixerLink() { return this->link; }

 private:
  jSkinMixerLink link;
};
