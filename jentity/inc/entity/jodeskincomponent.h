/*
  jODESkinComponent: the character animation component (script class
  "jodeskincomponent", superclass "jaicomponent", type flag 8).

  It gives each entity a mixer exactly as the skin component does (same
  six commands, messages naming this class) and keeps one hard state per
  entity in the entity's Object variable "curHardState" (see
  jhardstates.h). Each step the state reads the entity's input, movement
  and combat variables, starts, stops and fades the mixer's timelines,
  writes the variables that steer the physics movement and sends action
  messages; it hands over to the next state when it is done.

  Two callers step it: the AI server (pass 8, once per frame) while the
  entity is in movement mode, and the entity's skinned physics component
  (pass 4, every 0.01 s physics step) while it is in combat mode
  ("isAngry"), where each step also adds its time to the entity's "time".
  An invisible entity in movement mode only has its timelines' times
  updated.

      set anim [$em.newcomponent jodeskincomponent anim]
      $anim.setmixerfile anims:fighter_mixer.n2
      $entity.addcomponent anim     ;# mixer + a movement state
*/
#pragma once

#include "entity/jaicomponent.h"
#include "entity/jskinmixerlink.h"

class jHardState;

class jODESkinComponent : public jAIComponent {
 public:
  // The entity variables the states use, in handle order.
  enum Var {
    AttackSpeedMod, IsAlive, IsAttacking, IsAngry, IsPained, IsStunned, IsRebounding, IsBlocking,
    IsControllable, IsStanding, IsRecovering, IsRotatable, MovePrimaryAction, MoveSecondaryAction,
    MoveGuard, MoveForward, MoveBackward, MoveLeft, MoveRight, MoveJump, ModeToggleCombat,
    MovementJumpTimer, MovementVec, MovementVecLocal, PhysHorizSpeed, MovementSpeedOverride,
    MovementMaxSpeedOverride, HeadHealth, TorsoHealth, LeftArmHealth, RightArmHealth, LegsHealth,
    PainIsPlaying, CurComboPrimKey, CurAttackModifier, DodgeInitiated, BlockInitiated, AttackInitiated,
    NumVars
  };
  // The variable names, in handle order.
  static const char* const VarNames[NumVars];

  jODESkinComponent();
  // 8 (AI).
  int GetType() override;
  // The base targeting, then the entity's mixer; false (logged) when the entity has none.
  bool SetTargetEntity(jEntity* entity, bool force) override;
  // The AI base, the group variable "aiSkinCurGroup" and the variable handles.
  void Init() override;
  // Loads the entity's mixer and gives the entity a movement state; false (logged, nothing left behind) when refused.
  bool AttachToEntity(jEntity* entity) override;
  // Releases the mixer, removes its variable and destroys the entity's state.
  void DetachFromEntity(jEntity* entity) override;
  // The pass rules, the timelines' times, one state step and the blend for the target entity.
  void Process(float dt, int pass) override;

  bool SetMixerName(const char* name) { return this->link.SetMixerName(name, this->GetAttachCount()); }
  const char* GetMixerName() const { return this->link.GetMixerName(); }
  bool SetMixerFile(const char* path) { return this->link.SetMixerFile(path, this->GetAttachCount()); }
  const char* GetMixerFile() const { return this->link.GetMixerFile(); }
  // The target mixer's timeline of that name; null (logged) when there is none.
  zAnimTimeline* GetTimeline(const char* name) const { return this->link.GetTimeline(name); }
  void LinkRagdollTimeline(const char* name) { this->link.LinkRagdollTimeline(name); }
  zAnimMixer* GetTargetMixer() const { return this->link.GetTargetMixer(); }
  jSkinMixerLink& GetMixerLink() { return this->link; }
  // The handle of one of the state variables.
  int H(Var v) const { return this->handles[v]; }
  // The entity's current state, or null.
  jHardState* GetHardState(jEntity* entity) const;

 private:
  jSkinMixerLink link;
  int handles[NumVars];
  int timeHandle;
  int curHardStateHandle;
  // The entity whose state is stepping, and whether it was detached meanwhile (by a message handler).
  jEntity* steppingEntity;
  bool detachedWhileStepping;
};
