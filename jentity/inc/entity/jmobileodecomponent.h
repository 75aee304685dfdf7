/*
  jMobileODEComponent: a walking, jumping character body (script class
  "jmobileodecomponent", a jODEComponent). On attach it hangs four ray
  sensors under the body: a hover sensor (a spring when
  "movementResistVert".x is not 0) that carries the character above the
  ground and three passive standing sensors. Each physics step it publishes
  the body's motion ("physVelocity", "physSpeed", "isStanding", ...) and,
  while "isAlive" is present, applies ground resistance, drives the body
  toward "movementVec" up to its speed limit (a roll's or an attack's
  "movementSpeedOverride" and "movementMaxSpeedOverride" are used as they
  are, unless the entity has "movementOverrideScale": then they are scaled
  by it and held to the body's own "movementMaxSpeed"), runs jumps and
  turns the
  collision records of geoms named "Weapon" and "Vision" into entity
  messages ("OurWeaponHasHit", "EntityEnteredView", "EntityLeftView"; the
  other entity in arg1, the contact position in arg2, the other geom in
  extra, all pointer-sized).

      em->NewComponent("jmobileodecomponent", "walker");   // template as for jodecomponent
      entity->SetF4(em->GetVarHandleByName("movementResistVert"), float4{20, 5, 1, 2});
      entity->AddComponent("walker");
      entity->SetF4(em->GetVarHandleByName("movementVec"), float4{0, 0, -1, 0});

  Everything it reads and writes lives in entity variables; it has no
  script commands of its own.
*/
#pragma once

#include "entity/jodecomponent.h"

class jMobileODEComponent : public jODEComponent {
 public:
  jMobileODEComponent();
  void Init() override;
  bool AttachToEntity(jEntity* entity) override;
  void DetachFromEntity(jEntity* entity) override;
  bool HandleMsg(jEntityMsg* msg) override;
  void Process(float dt, int pass) override;
  // Ground resistance while standing.
  virtual void ApplyResistance(float dt, vector3 movement);
  // Drive toward the movement vector and jumps.
  virtual void ApplyMovement(float dt, vector3 movement);
  // Publishes velocity, speed, distance travelled and standing.
  virtual void UpdateMotionState(float dt);
  // Entity messages from the records of "Weapon" and "Vision" geoms.
  virtual void SendContactMessages();

  // The direction of standing sensor n (1 to 3).
  static vector3 StandingDirection(int n);
  // The target's drive per step and speed limit: "movementSpeed" and "movementMaxSpeed", or the overrides of a
  // roll or an attack while present; with "movementOverrideScale" these are scaled by it and never exceed the
  // body's own "movementMaxSpeed" (when it has one), without it they are used as they are.
  void GetDrive(float& drive, float& limit) const;

 protected:
  // Removes the four sensors from `entity` (targeting it meanwhile).
  void RemoveSensors(jEntity* entity);

  int resistHorizH, resistVertH, hoverH, standing1H, standing2H, standing3H, vecH, speedH, speedOverrideH, maxSpeedH,
      maxSpeedOverrideH, aftertouchH, jumpH, jumpTimerH, jumpTimerLengthH, jumpCurForceH, velocityH, velocityLocalH,
      speedOutH, horizSpeedH, movementAmtH, isStandingH, isAliveH, weDiedH, weaponHitH, enteredViewH, leftViewH,
      weaponH, visionH, overrideScaleH;
};
