/*
  jCharacterComponent: the rules of a fighting character (script class
  "jcharactercomponent", superclass "jaicomponent", type flag 8).

  It keeps everything in the entity's variables: the stats
  ("BaseStrengthStat", "BaseAgilityStat"), the health of five body parts
  ("HeadHealth" ... "LegsHealth", each at most m = strength x 1.5 + 100) and
  the remaining health "curRelativeHP" (1 whole, 0 dead, dead once the parts
  have lost m in sum). Weapon contacts reported by the physics layer
  ("OurWeaponHasHit") become "WeaponDamage" messages to the victim, whose
  component applies them by body part, or parries them when its guard
  ("isBlocking") faces the attacker ("AttackWasParried" back, both sides
  "isRebounding"). Blows push dead bodies (500 times the damage); a
  fighter that carries "movementOverrideScale" (a world whose fighters are
  of another size than the blows are made for) has each body part pushed
  by at most its own top speed ("movementMaxSpeed") a blow. Calm living
  characters heal two points a second. At death the entity loses "isAlive",
  its animation mixer switches to its "ragdoll" timeline (when it has one),
  the body goes limp (it is tipped away from the last blow, or backwards,
  so that a fighter dying where it stands does not stay standing) and the
  entity gets "WeDied".

      $fighter.setf BaseStrengthStat 20            ;# stats before the attach
      $fighter.addcomponent anim; $fighter.addcomponent phys
      $fighter.addcomponent fighter                ;# refused without the two above

  The entity needs the character animation component ("jodeskincomponent")
  and the skinned physics component ("jskinnedodecomponent"). Messages from
  scripts are checked: a missing victim, sender, geom link or contact
  position is logged and ignored.
*/
#pragma once

#include "entity/jaicomponent.h"
#include "mathlib/vector3.h"

class jSkinnedODEComponent;

class jCharacterComponent : public jAIComponent {
 public:
  // The variable, class and message names, in handle order.
  enum Var {
    BaseStrengthStat, BaseAgilityStat, BaseSpiritStat, CurRelativeHP, AttackSpeedMod, MovementSpeedMod,
    CorpseFriction, PainIsPlaying, PainDirection, IsAlive, IsAttacking, IsPained, IsStunned, IsRebounding,
    IsBlocking, CurAttackModifier, PhysSpeed, SkinClass, SkinnedODEClass, Weapon, Head, HeadHealth, Torso,
    TorsoHealth, LeftArm, LeftArmHealth, RightArm, RightArmHealth, Legs, LegsHealth, OurWeaponHasHit,
    WeaponDamage, AttackWasParried, WeDied, MovementMaxSpeed, MovementOverrideScale, NumVars
  };
  static const char* const VarNames[NumVars];

  jCharacterComponent();
  // 8 (AI).
  int GetType() override;
  // The AI base, the group variable "aiCharacterCurGroup" and the handles.
  void Init() override;
  // False (logged) without the character animation or the skinned physics component.
  bool CheckDependencies(jEntity* entity) override;
  // The base attach, then "CorpseFriction", full part healths and "attackSpeedMod".
  bool AttachToEntity(jEntity* entity) override;
  // Removes "CorpseFriction", then the base detach.
  void DetachFromEntity(jEntity* entity) override;
  // Weapon contacts, weapon damage and parries; never takes a message (false).
  bool HandleMsg(jEntityMsg* msg) override;
  // Script states, the health check and healing for the target entity.
  void Process(float dt, int pass) override;
  // Lowers the target's health variable `h` by `damage`, marks the pain from `dir`, checks the health.
  virtual void ApplyDamage(int h, float damage, const vector3& dir);
  // "curRelativeHP" from the part healths; dies when they have lost m in sum.
  virtual void UpdateHealth();
  // Removes "isAlive", switches to the ragdoll when the mixer has one (and tips it over), sends "WeDied".
  virtual void Die();
  // Speed (units a second) that tipping a new ragdoll gives its main body, and the height above the entity's
  // position at which it pushes.
  static constexpr float ToppleSpeed = 1.5f;
  static constexpr float ToppleHeight = 0.6f;

  // The target's "CorpseFriction"; untargeted the default (refused, logged, while attached).
  void SetCorpseFriction(float f);
  float GetCorpseFriction();
  // The handle of one of the names.
  int H(Var v) const { return this->handles[v]; }
  // The most a body part can hold for this strength.
  static float MaxPartHealth(float strength) { return strength * 1.5f + 100.0f; }

 private:
  // The attacker's side of a weapon contact.
  void OnWeaponHit(jEntityMsg* msg);
  // The victim's side: damage or parry.
  void OnWeaponDamage(jEntityMsg* msg);
  // Tips the new ragdoll of `e` over, away from its last blow (backwards without one).
  void Topple(jSkinnedODEComponent* phys, jEntity* e);
  // The top speed that holds the pushes of blows on `e`: its "movementMaxSpeed" when it also has
  // "movementOverrideScale" (a world that scales its fighters), else 0 (no limit).
  float TopSpeed(jEntity* e) const;

  int handles[NumVars];
  float corpseFriction;
};
