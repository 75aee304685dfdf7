/*
  jMobileAIComponent: the fighting behaviour of a computer-controlled
  character (script class "jmobileaicomponent", an AI component run after the
  states of the group in "aiMobileCurGroup"). It presses the character's keys
  by writing the same input variables the player's keys write ("MoveForward",
  "MoveLeft", "MoveRight", "MoveGuard", "MovePrimaryAction",
  "ModeToggleCombat"), and turns the character's input variables into the
  world movement vector "movementVec" for the physics.

  Its rules: an entity that comes into view (alive, other than "pirate" and
  "red ninja") or hits the character becomes its target in "aiCurrentTarget", and
  the character switches into combat mode; it turns to the target and runs at
  it; closer than 20 (or the character's own "aiCloseRange", for worlds of
  another scale) it strafes, pauses or attacks in combos of up to three
  every quarter second, and raises its guard after a short random delay while
  the target's weapon is live; it gives the target up when the target dies,
  no longer exists, or has been out of sight for 5 seconds. Random numbers
  are the engine's generator (z_rand; z_srand makes a fight repeatable).

      set ai [$em.newcomponent jmobileaicomponent fighter]
      $enemy.addcomponent fighter
*/
#pragma once

#include <initializer_list>

#include "entity/jaicomponent.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector3.h"

class jEntity;

class jMobileAIComponent : public jAIComponent {
 public:
  // Seconds a target out of sight is kept.
  static constexpr float AngerTime = 5.0f;
  // Squared distance from which the character runs at its target (20 units), unless the character sets its
  // own distance in "aiCloseRange" (a Float above 0).
  static constexpr float ChaseDistanceSq = 400.0f;
  // Time between two close-range decisions.
  static constexpr float DecisionTime = 0.25f;

  jMobileAIComponent();
  // The AI Init, the group variable "aiMobileCurGroup" and the handles.
  void Init() override;
  // Target choice and the reactions to hits, parries and view changes; false unless the base handled it.
  bool HandleMsg(jEntityMsg* msg) override;
  // The states, the movement vector and the fight.
  void Process(float dt, int pass) override;

  // The rotation that turns unit vector a onto unit vector b by the shortest arc.
  static quaternion ShortestArc(const vector3& a, const vector3& b);
  // The entity's target when it still exists, else null.
  jEntity* LiveTarget(jEntity* e) const;

 private:
  // Makes `t` the target of `e`.
  void SetTarget(jEntity* e, jEntity* t);
  // Switches `e` into combat mode unless it is there already.
  void BecomeAngry(jEntity* e);
  // Gives up a dead or vanished target.
  void DropDeadTarget(jEntity* e);
  // Removes the variables of those handles.
  static void Rem(jEntity* e, std::initializer_list<int> handles);
  // The world movement of this frame from the input variables; false when the frame has nothing to do.
  bool Movement(jEntity* e, vector3& v) const;
  // The squared distance from which `e` runs at its target.
  float ChaseDistanceSqOf(jEntity* e) const;
  // Chase and close combat against `t` at squared distance `s`.
  void Fight(jEntity* e, jEntity* t, float s, float dt);

  int movementInputH, movementVecH, movementVecLocalH, attackSpeedModH, isAliveH, isAttackingH, isControllableH;
  int primaryH, secondaryH, guardH, forwardH, backwardH, leftH, rightH, jumpH, toggleCombatH;
  int targetH, angerTimerH, sinceAttackH, comboH, parryDelayH, angryModeH;
  int weaponDamageMsg, weDiedMsg, enteredViewMsg, leftViewMsg, parriedMsg;
  // The target's uid beside its pointer ("aiCurrentTargetUID"), so a deleted target is known.
  int targetUIDH;
  // The character's own close-combat distance ("aiCloseRange").
  int closeRangeH;
};
