// The action states: dodge roll, pain, guard and the two rebounds.
#include "entity/jentity.h"
#include "entity/jhardstates.h"
#include "jhardstatewords.h"

using namespace hardwords;
using V = jODESkinComponent::Var;

namespace {

// The dodge roll out of the guard or a parry: the roll, the speeds, the guard variables, the message.
void GuardRoll(zAnimTimeline* from, jHardStateCtx& c, V cleared) {
  // The roll is killed and replayed so it starts from the beginning at time scale 2, even when an
  // earlier roll is still fading out.
  Restart(c.T("roll"), 4.0f, 4.0f, 2.0f);
  c.SetF(V::MovementSpeedOverride, 10.0f);
  c.SetF(V::MovementMaxSpeedOverride, 45.0f);
  // CurComboPrimKey and MoveGuard are zeroed so a buffered combo press or the guard press does not
  // act again once the roll hands back to combat.
  c.SetF(V::CurComboPrimKey, 0.0f);
  c.SetF(V::MoveGuard, 0.0f);
  // The caller passes IsBlocking from the guard or IsRebounding from the parry rebound, which is
  // the flag that held it in its state.
  c.Clear(cleared);
  ReleaseLoop(from, 4.0f);
  // Send delivers DodgeInitiated straight to the entity's own HandleMsg.
  c.Send(V::DodgeInitiated);
}

}  // namespace

// Runs each frame while the roll or its recovery plays. When no next state was given it returns to
// movement, and pain overrides the roll at any point.
jHardState* jRollHardState::Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) {
  jHardStateCtx c{entity, mixer, comp};
  if (!this->next) this->next = std::make_unique<jMoveHardState>();
  zAnimTimeline* roll = c.T("roll");
  zAnimTimeline* recovery = c.T("roll_recovery");
  const bool pained = c.Has(V::IsPained);
  // When both timelines have ended, or pain has arrived, the movement vectors and speed overrides
  // are cleared and control is restored before the state leaves.
  if ((!Playing(roll) && !Playing(recovery)) || pained) {
    c.Clear(V::MovementVecLocal);
    c.Clear(V::MovementVec);
    c.Set(V::IsControllable);
    c.Clear(V::IsRecovering);
    c.Clear(V::MovementSpeedOverride);
    c.Clear(V::MovementMaxSpeedOverride);
    if (!pained) return HandOver(std::move(this->next), c);
    // A paused roll is set playing because Release below only acts on a playing timeline.
    if (roll && roll->IsPaused()) roll->Play();
    Release(roll);
    Release(recovery);
    // The pain state takes next, so after the pain control goes where the roll would have gone.
    return HandOver(std::make_unique<jPainHardState>(std::move(this->next)), c);
  }
  if (Playing(recovery)) {
    // Control returns 0.2 into the recovery.
    if (recovery->GetCurTime() - c.F(V::IsRecovering) > 0.2f) {
      StopT(recovery);
      // Stopping twice ends the roll's fade-out at once, as Kill does.
      StopT(roll);
      StopT(roll);
      c.Set(V::IsControllable);
      c.Clear(V::IsRecovering);
      c.Clear(V::MovementSpeedOverride);
      c.Clear(V::MovementMaxSpeedOverride);
      return HandOver(std::move(this->next), c);
    }
  } else if (FadingOut(roll)) {
    c.Clear(V::MovementVecLocal);
    c.Clear(V::MovementVec);
    if (Idle(recovery)) {
      Start(recovery, 4.0f, 4.0f);
      if (recovery) c.SetF(V::IsRecovering, recovery->GetCurTime());
    }
  } else {
    // Until then the roll's fixed direction is written each frame as the local movement vector.
    c.entity->SetF4(c.comp->H(V::MovementVecLocal), this->direction);
  }
  return this;
}

jHardState* jPainHardState::Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) {
  jHardStateCtx c{entity, mixer, comp};
  if (!this->next) this->next = std::make_unique<jMoveHardState>();
  // IsPained holds the handle of the hurt part's health variable. Any handle other than the four
  // tested plays the torso pain.
  const int part = entity->GetI(comp->H(V::IsPained));
  const char* name = "pain_torso";
  if (part == comp->H(V::HeadHealth)) name = "pain_head";
  else if (part == comp->H(V::LeftArmHealth)) name = "pain_larm";
  else if (part == comp->H(V::RightArmHealth)) name = "pain_rarm";
  else if (part == comp->H(V::LegsHealth)) name = "pain_legs";
  zAnimTimeline* pain = c.T(name);
  // The missing PainIsPlaying flag marks the first frame: the pain starts, and control and
  // rotation are taken away. Later frames wait until the timeline is idle (stopped or fading)
  // before handing back to next.
  if (!c.Has(V::PainIsPlaying)) {
    c.Set(V::PainIsPlaying);
    c.Clear(V::IsControllable);
    c.Clear(V::IsRotatable);
    Restart(pain, 4.0f, 4.0f);
  } else if (Idle(pain)) {
    c.Clear(V::PainIsPlaying);
    c.Clear(V::IsPained);
    c.Set(V::IsControllable);
    c.Set(V::IsRotatable);
    return HandOver(std::move(this->next), c);
  }
  return this;
}

jHardState* jGuardHardState::Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) {
  jHardStateCtx c{entity, mixer, comp};
  zAnimTimeline* guard = c.T("attack_g");
  // The rebound is tested first, so a parry wins over every other exit in the same frame.
  if (c.Has(V::IsRebounding)) {
    StopT(guard);
    c.SetF(V::CurComboPrimKey, 0.0f);
    c.SetF(V::MoveGuard, 0.0f);
    PlayT(c.T("parry_rebound"), 16.0f, 16.0f);
    return HandOver(std::make_unique<jParryReboundHardState>(), c);
  }
  const bool pained = c.Has(V::IsPained);
  if (!Playing(guard) || pained) {
    c.SetF(V::CurComboPrimKey, 0.0f);
    c.SetF(V::MoveGuard, 0.0f);
    c.Set(V::IsControllable);
    c.Set(V::IsRotatable);
    c.Clear(V::IsBlocking);
    if (!pained) return HandOver(std::make_unique<jCombatHardState>(), c);
    // On pain the guard is released, and the pain state returns to combat afterwards.
    Release(guard);
    return HandOver(std::make_unique<jPainHardState>(std::make_unique<jCombatHardState>()), c);
  }
  // The guard lasts at most 0.75 into attack_g, and ends at once when MoveGuard is 0. Combat
  // leaves MoveGuard set when it enters the guard.
  if (guard->GetCurTime() > 0.75f || c.F(V::MoveGuard) == 0.0f) {
    StopT(guard);
    c.SetF(V::CurComboPrimKey, 0.0f);
    c.SetF(V::MoveGuard, 0.0f);
    c.Set(V::IsControllable);
    c.Set(V::IsRotatable);
    c.Clear(V::IsBlocking);
    return HandOver(std::make_unique<jCombatHardState>(), c);
  }
  float4 dir;
  // Any held direction turns the guard into a dodge roll that returns to combat.
  if (c.Direction(dir)) {
    GuardRoll(guard, c, V::IsBlocking);
    return HandOver(std::make_unique<jRollHardState>(std::make_unique<jCombatHardState>(), dir), c);
  }
  return this;
}

// Waits until parry_rebound is idle. Pain or a direction cuts it short, and IsRebounding is
// cleared on each exit.
jHardState* jParryReboundHardState::Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) {
  jHardStateCtx c{entity, mixer, comp};
  if (c.Has(V::IsPained)) {
    c.Clear(V::IsRebounding);
    return HandOver(std::make_unique<jPainHardState>(std::make_unique<jCombatHardState>()), c);
  }
  zAnimTimeline* parry = c.T("parry_rebound");
  if (Idle(parry)) {
    c.Clear(V::IsRebounding);
    c.Set(V::IsControllable);
    c.Set(V::IsRotatable);
    return HandOver(std::make_unique<jCombatHardState>(), c);
  }
  float4 dir;
  if (c.Direction(dir)) {
    GuardRoll(parry, c, V::IsRebounding);
    return HandOver(std::make_unique<jRollHardState>(std::make_unique<jCombatHardState>(), dir), c);
  }
  return this;
}

// Works like the parry rebound, but on attack_rebound and with no dodge.
jHardState* jAttackReboundHardState::Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) {
  jHardStateCtx c{entity, mixer, comp};
  if (c.Has(V::IsPained)) {
    c.Clear(V::IsRebounding);
    return HandOver(std::make_unique<jPainHardState>(std::make_unique<jCombatHardState>()), c);
  }
  if (Idle(c.T("attack_rebound"))) {
    c.Clear(V::IsRebounding);
    c.Set(V::IsControllable);
    c.Set(V::IsRotatable);
    return HandOver(std::make_unique<jCombatHardState>(), c);
  }
  return this;
}
