// The hard state base, the context helpers and the two mode states (movement and combat).
#include <cmath>

#include "entity/jentity.h"
#include "entity/jhardstates.h"
#include "jhardstatewords.h"

using namespace hardwords;
using V = jODESkinComponent::Var;

// Flags work by presence: Set writes 1, Clear removes the variable, and Has asks whether the
// variable is valid instead of reading its value.
bool jHardStateCtx::Has(V v) const { return this->entity->IsVarValid(this->comp->H(v), 0); }
void jHardStateCtx::Set(V v) { this->entity->SetI(this->comp->H(v), 1); }
void jHardStateCtx::Clear(V v) { this->entity->RemVariable(this->comp->H(v)); }
float jHardStateCtx::F(V v) const { return this->entity->GetF(this->comp->H(v)); }
void jHardStateCtx::SetF(V v, float x) { this->entity->SetF(this->comp->H(v), x); }
zAnimTimeline* jHardStateCtx::T(const char* name) const { return this->comp->GetTimeline(name); }

// The message goes synchronously to the entity's HandleMsg and carries the variable's handle.
void jHardStateCtx::Send(V v) {
  jEntityMsg msg(this->entity, this->comp->H(v), 0, 0, 0);
  this->entity->HandleMsg(&msg);
}

// Left wins over right and backward over forward; for example, left and forward together give (-1,
// 0, -1). d is written either way, and the result says whether any axis is nonzero.
bool jHardStateCtx::Direction(float4& d) const {
  const float x = this->F(V::MoveLeft) > 0.0f ? -1.0f : (this->F(V::MoveRight) > 0.0f ? 1.0f : 0.0f);
  const float z = this->F(V::MoveBackward) > 0.0f ? 1.0f : (this->F(V::MoveForward) > 0.0f ? -1.0f : 0.0f);
  d = float4{x, 0.0f, z, 0.0f};
  return x != 0.0f || z != 0.0f;
}

float jHardStateCtx::SpeedMod() const {
  const float m = this->F(V::AttackSpeedMod);
  // A zero, negative, infinite or NaN AttackSpeedMod falls back to 1.
  return (std::isfinite(m) && m > 0.0f) ? m : 1.0f;
}

jHardState::~jHardState() {}

jHardState* jHardState::Update(jEntity*, zAnimMixer*, jODESkinComponent*) { return this; }

// Runs the new state's Update in the same frame, so a chain of transitions settles at once. If the
// new state keeps itself, ownership passes out as the returned raw pointer; if it moved on, to is
// destroyed here and its successor is returned.
jHardState* jHardState::HandOver(std::unique_ptr<jHardState> to, jHardStateCtx& c) {
  jHardState* result = to->Update(c.entity, c.mixer, c.comp);
  if (result == to.get()) return to.release();
  return result;
}

// Uses the same roll setup as GuardRoll, but without the guard variables or DodgeInitiated.
jHardState* jHardState::DodgeRoll(std::unique_ptr<jHardState> next, const float4& dir, jHardStateCtx& c) {
  Restart(c.T("roll"), 4.0f, 4.0f, 2.0f);
  c.SetF(V::MovementSpeedOverride, 10.0f);
  c.SetF(V::MovementMaxSpeedOverride, 45.0f);
  return HandOver(std::make_unique<jRollHardState>(std::move(next), dir), c);
}

namespace {

// In the air: the fall (4-way above speed 0.7) unless a jump plays.
void Falling(jHardStateCtx& c, float speed) {
  zAnimTimeline* jump = c.T("jump");
  // A fall starts only while the jump is idle, so a jump plays out in the air. Start leaves a fall
  // that is already playing alone.
  if (Idle(jump)) {
    if (speed > 0.7f) Start(c.T("fall_little_4way"), 16.0f, 16.0f);
    else Start(c.T("fall_little"), 16.0f, 16.0f);
  }
}

// Standing again: a fall still playing fades out and "land" starts. True when "land" lets the ground moves run.
bool Landed(jHardStateCtx& c) {
  for (const char* fall : {"fall_little", "fall_little_4way"}) {
    zAnimTimeline* t = c.T(fall);
    // Only a fall that is still fully playing starts the landing; a fall that is already fading
    // was handled on an earlier frame.
    if (Playing(t) && !FadingOut(t)) {
      Release(t, 16.0f);
      Start(c.T("land"), 16.0f, 4.0f);
    }
  }
  // This is also true when land was never started or is fading out, so ground moves resume during
  // land's fade-out.
  return Idle(c.T("land"));
}

void ReleaseMoveLoops(jHardStateCtx& c) {
  ReleaseLoop(c.T("run"));
  ReleaseLoop(c.T("walk"));
  Release(c.T("idle"));
}

}  // namespace

jHardState* jMoveHardState::Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) {
  jHardStateCtx c{entity, mixer, comp};
  // IsAngry marks combat mode; combat's Update sets it again each frame.
  c.Clear(V::IsAngry);
  const bool standing = c.Has(V::IsStanding);
  // Input is read only while standing and controllable. Animation and pain are handled below
  // regardless.
  if (standing && c.Has(V::IsControllable)) {
    if (c.F(V::ModeToggleCombat) > 0.0f) {
      c.SetF(V::ModeToggleCombat, 0.0f);
      ReleaseMoveLoops(c);
      Release(c.T("fall_little"));
      Release(c.T("fall_little_4way"));
      return HandOver(std::make_unique<jCombatHardState>(), c);
    }
    // In movement mode the guard press only dodges. With no direction it is consumed and control
    // is given back at once.
    if (c.F(V::MoveGuard) > 0.0f) {
      c.SetF(V::MoveGuard, 0.0f);
      c.Clear(V::MovementVecLocal);
      c.Clear(V::MovementVec);
      c.Clear(V::IsControllable);
      ReleaseMoveLoops(c);
      Release(c.T("fall_little"));
      Release(c.T("fall_little_4way"));
      float4 dir;
      if (c.Direction(dir)) {
        // A recovery left from an earlier roll is cut so the new roll's recovery can start.
        Kill(c.T("roll_recovery"));
        return DodgeRoll(std::make_unique<jMoveHardState>(), dir, c);
      }
      c.Set(V::IsControllable);
    }
  }
  const bool alive = c.Has(V::IsAlive);
  const bool pained = c.Has(V::IsPained);
  if (alive && !pained) {
    const float speed = c.F(V::PhysHorizSpeed);
    if (!standing) {
      Falling(c, speed);
      ReleaseMoveLoops(c);
    } else if (Landed(c)) {
      if (c.F(V::MovementJumpTimer) > 0.0f) {
        Start(c.T("jump"), 16.0f, 16.0f);
        ReleaseMoveLoops(c);
      } else if (speed > 25.0f) {
        zAnimTimeline* run = c.T("run");
        if (Idle(run)) {
          zAnimTimeline* walk = c.T("walk");
          if (Playing(walk) && !FadingOut(walk)) {
            // Walking turns into running only above 35.
            if (speed > 35.0f) {
              PlayT(run, 4.0f, 4.0f);
              ReleaseLoop(walk);
            }
          } else {
            PlayT(run, 4.0f, 4.0f);
          }
        }
        Release(c.T("idle"));
      } else if (speed > 0.7f) {
        Start(c.T("walk"), 4.0f, 4.0f);
        ReleaseLoop(c.T("run"));
        Release(c.T("idle"));
      } else {
        Start(c.T("idle"), 4.0f, 4.0f);
        ReleaseLoop(c.T("run"));
        ReleaseLoop(c.T("walk"));
      }
    }
  } else if (alive && pained) {
    ReleaseMoveLoops(c);
    c.Clear(V::MovementVecLocal);
    c.Clear(V::MovementVec);
    c.Clear(V::IsControllable);
    return HandOver(std::make_unique<jPainHardState>(std::make_unique<jMoveHardState>()), c);
  }
  return this;
}

jHardState* jCombatHardState::Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) {
  jHardStateCtx c{entity, mixer, comp};
  // Cleared every frame so a speed cap left by a roll or an attack does not last in combat.
  c.Clear(V::MovementMaxSpeedOverride);
  c.Set(V::IsAngry);
  const bool standing = c.Has(V::IsStanding);
  bool alive = c.Has(V::IsAlive);
  if (standing && c.Has(V::IsControllable)) {
    Release(c.T("fall_little"));
    Release(c.T("fall_little_4way"));
    // Death also leaves combat, but only while standing and controllable.
    if (c.F(V::ModeToggleCombat) > 0.0f || !alive) {
      c.SetF(V::ModeToggleCombat, 0.0f);
      c.Clear(V::MovementMaxSpeedOverride);
      ReleaseLoop(c.T("combatwalk"));
      Release(c.T("combatidle"));
      return HandOver(std::make_unique<jMoveHardState>(), c);
    }
    // MoveGuard is not zeroed here: the guard state ends when it drops to 0.
    if (c.F(V::MoveGuard) > 0.0f) {
      c.Clear(V::MovementVecLocal);
      c.Clear(V::MovementVec);
      c.Clear(V::IsControllable);
      float4 dir;
      if (c.Direction(dir)) {
        Restart(c.T("roll"), 4.0f, 4.0f, 2.0f);
        c.SetF(V::MovementSpeedOverride, 10.0f);
        c.SetF(V::MovementMaxSpeedOverride, 45.0f);
        ReleaseLoop(c.T("combatwalk"), 4.0f);
        Release(c.T("combatidle"), 4.0f);
        c.Send(V::DodgeInitiated);
        return HandOver(std::make_unique<jRollHardState>(std::make_unique<jCombatHardState>(), dir), c);
      }
      zAnimTimeline* guard = c.T("attack_g");
      // The guard is killed so it restarts, and its 0.75 limit counts from the beginning.
      Kill(guard);
      c.Set(V::IsBlocking);
      PlayT(guard, 16.0f, 16.0f);
      ReleaseLoop(c.T("combatwalk"), 16.0f);
      Release(c.T("combatidle"), 16.0f);
      c.Send(V::BlockInitiated);
      return HandOver(std::make_unique<jGuardHardState>(), c);
    }
    // When several inputs arrive in the same frame, guard wins over primary and primary over
    // secondary.
    if (c.F(V::MovePrimaryAction) > 0.0f) {
      return jAttackHardState::Start(std::make_unique<jAttackAHardState>(), "attack_a", V::MovePrimaryAction, c);
    }
    if (c.F(V::MoveSecondaryAction) > 0.0f) {
      return jAttackHardState::Start(std::make_unique<jAttackBHardState>(), "attack_b", V::MoveSecondaryAction, c);
    }
  }
  alive = c.Has(V::IsAlive);
  const bool pained = c.Has(V::IsPained);
  if (alive && !pained) {
    const float speed = c.F(V::PhysHorizSpeed);
    if (!standing) {
      Falling(c, speed);
      ReleaseLoop(c.T("combatwalk"));
      Release(c.T("combatidle"));
    } else if (Landed(c)) {
      if (c.F(V::MovementJumpTimer) > 0.0f) {
        Start(c.T("jump"), 16.0f, 16.0f);
        ReleaseLoop(c.T("combatwalk"));
        Release(c.T("combatidle"));
      } else if (speed > 0.7f) {
        Start(c.T("combatwalk"), 4.0f, 4.0f);
        Release(c.T("combatidle"));
      } else {
        Start(c.T("combatidle"), 4.0f, 4.0f);
        ReleaseLoop(c.T("combatwalk"));
      }
    }
  } else if (alive && pained) {
    ReleaseLoop(c.T("combatwalk"));
    Release(c.T("combatidle"));
    c.Clear(V::MovementVecLocal);
    c.Clear(V::MovementVec);
    c.Clear(V::IsControllable);
    return HandOver(std::make_unique<jPainHardState>(std::make_unique<jCombatHardState>()), c);
  }
  return this;
}
