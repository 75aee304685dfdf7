// The attack states: one rule set, five parameter rows.
#include "entity/jentity.h"
#include "entity/jhardstates.h"
#include "jhardstatewords.h"

using namespace hardwords;
using V = jODESkinComponent::Var;

namespace {

// Each row gives the values Update reads as timeline, damage, lungeTime, holdTime, recoveryTime,
// comboKey and comboTimeline.
const jAttackParams kA = {"attack_a", 1.0f, 0.167f, 0.4f, 0.2f, V::MovePrimaryAction, "attack_aa"};
const jAttackParams kAA = {"attack_aa", 1.15f, 0.167f, 0.4f, 0.3f, V::MovePrimaryAction, "attack_aaa"};
// A comboKey of NumVars marks the last hit of a chain: hasCombo is then false, so the null
// comboTimeline is never read.
const jAttackParams kAAA = {"attack_aaa", 1.3f, 0.223f, 0.4f, 0.45f, V::NumVars, nullptr};
const jAttackParams kB = {"attack_b", 1.35f, 0.167f, 0.7f, 0.2f, V::MoveSecondaryAction, "attack_bb"};
const jAttackParams kBB = {"attack_bb", 1.5f, 0.35f, 0.7f, 0.2f, V::NumVars, nullptr};

// The attack variables cleared when an attack ends or is cut short.
void ClearAttack(jHardStateCtx& c) {
  // MovementMaxSpeedOverride is not cleared here; combat's Update clears it every frame.
  c.Clear(V::IsAttacking);
  c.Clear(V::CurAttackModifier);
  c.Clear(V::MovementSpeedOverride);
}

}  // namespace

const jAttackParams& jAttackAHardState::Params() const { return kA; }
const jAttackParams& jAttackAAHardState::Params() const { return kAA; }
const jAttackParams& jAttackAAAHardState::Params() const { return kAAA; }
const jAttackParams& jAttackBHardState::Params() const { return kB; }
const jAttackParams& jAttackBBHardState::Params() const { return kBB; }
// A leads to AA and AA to AAA; B leads to BB.
std::unique_ptr<jHardState> jAttackAHardState::ComboState() const { return std::make_unique<jAttackAAHardState>(); }
std::unique_ptr<jHardState> jAttackAAHardState::ComboState() const { return std::make_unique<jAttackAAAHardState>(); }
std::unique_ptr<jHardState> jAttackBHardState::ComboState() const { return std::make_unique<jAttackBBHardState>(); }

// The attack starts from combat. Its timeline is killed so it plays from the start, the pressed
// input key is zeroed so it counts once, movement, control and rotation are taken away, and the
// combat loops fade out.
jHardState* jAttackHardState::Start(std::unique_ptr<jHardState> attack, const char* timeline, V key, jHardStateCtx& c) {
  zAnimTimeline* t = c.T(timeline);
  Kill(t);
  c.SetF(key, 0.0f);
  c.Clear(V::MovementVecLocal);
  c.Clear(V::MovementVec);
  c.Clear(V::IsControllable);
  c.Clear(V::IsRotatable);
  c.entity->SetI(c.comp->H(V::IsRecovering), c.entity->GetEntityUID());
  c.SetF(V::MovementSpeedOverride, 2.3f);
  c.SetF(V::MovementMaxSpeedOverride, 25.0f);
  ReleaseLoop(c.T("combatwalk"), 16.0f);
  Release(c.T("combatidle"), 16.0f);
  const float m = c.SpeedMod();
  // m scales both the fade-in value and the playback speed. For example, an AttackSpeedMod of 1.5
  // gives a fade-in of 24 and a time scale of 1.5.
  PlayT(t, m * 16.0f, 16.0f, m);
  return HandOver(std::move(attack), c);
}

jHardState* jAttackHardState::Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) {
  jHardStateCtx c{entity, mixer, comp};
  const jAttackParams& p = this->Params();
  zAnimTimeline* a = c.T(p.timeline);
  // The weapon is live once the attack has faded in.
  if (a && a->GetCurBlendWeight() >= 0.99f && !c.Has(V::IsAttacking)) {
    // IsAttacking doubles as the guard flag, so the entity UID and the damage are written only
    // once per attack.
    entity->SetI(comp->H(V::IsAttacking), entity->GetEntityUID());
    c.SetF(V::CurAttackModifier, p.damage);
  }
  // A rebound cuts the attack short at any time, even before the weapon went live.
  if (c.Has(V::IsRebounding)) {
    StopT(a);
    c.SetF(V::CurComboPrimKey, 0.0f);
    c.Clear(V::IsRecovering);
    ClearAttack(c);
    PlayT(c.T("attack_rebound"), 16.0f, 16.0f);
    return HandOver(std::make_unique<jAttackReboundHardState>(), c);
  }
  const bool pained = c.Has(V::IsPained);
  // The attack has ended or pain has arrived, so everything Start and the combo set up is undone.
  if (!Playing(a) || pained) {
    c.Clear(V::MovementVec);
    c.Clear(V::MovementVecLocal);
    c.SetF(V::CurComboPrimKey, 0.0f);
    c.Clear(V::IsRecovering);
    c.Set(V::IsControllable);
    c.Set(V::IsRotatable);
    ClearAttack(c);
    if (!pained) return HandOver(std::make_unique<jCombatHardState>(), c);
    Release(a);
    return HandOver(std::make_unique<jPainHardState>(std::make_unique<jCombatHardState>()), c);
  }
  const bool hasCombo = p.comboKey != V::NumVars;
  const float t = a->GetCurTime();
  // Up to holdTime the attack can lunge. After that, movement stops and the attack either chains
  // or waits out its recovery. For attack_a the lunge runs from 0.167 to 0.4.
  if (t <= p.holdTime) {
    // The lunge starts once per attack.
    if (t > p.lungeTime && !c.Has(V::MovementVecLocal)) {
      entity->SetF4(comp->H(V::MovementVecLocal), float4{0.0f, 0.0f, -1.0f, 0.0f});
      c.Send(V::AttackInitiated);
    }
  } else {
    c.Clear(V::MovementVec);
    c.Clear(V::MovementVecLocal);
    // CurComboPrimKey is nonzero only if the combo input was latched below, so the next hit starts
    // on the first frame past holdTime.
    if (hasCombo && c.F(V::CurComboPrimKey) > 0.0f) {
      zAnimTimeline* n = c.T(p.comboTimeline);
      Kill(n);
      const float m = c.SpeedMod();
      // The current hit fades out at the same scaled value that the next hit fades in with.
      a->SetFadeOut(m * 16.0f);
      a->Stop();
      c.Clear(V::IsRecovering);
      c.Clear(V::IsAttacking);
      c.Clear(V::CurAttackModifier);
      c.Clear(V::CurComboPrimKey);
      c.SetF(V::MovementSpeedOverride, 2.3f);
      c.SetF(V::MovementMaxSpeedOverride, 25.0f);
      PlayT(n, m * 16.0f, 16.0f, m);
      return HandOver(this->ComboState(), c);
    }
    // The hit is frozen past holdTime. The first frozen frame records GetActualTime in
    // IsRecovering, and the attack ends once recoveryTime more has passed (0.2 for attack_a).
    a->Pause();
    const float r = c.F(V::IsRecovering);
    if (r == 0.0f) {
      c.SetF(V::IsRecovering, a->GetActualTime());
    } else if (a->GetActualTime() - r > p.recoveryTime) {
      StopT(a);
      c.SetF(V::CurComboPrimKey, 0.0f);
      c.Clear(V::IsRecovering);
      c.Set(V::IsControllable);
      c.Set(V::IsRotatable);
      ClearAttack(c);
      return HandOver(std::make_unique<jCombatHardState>(), c);
    }
  }
  // A combo press at any point is latched as the current time in CurComboPrimKey, and the input is
  // zeroed so it counts once.
  if (hasCombo && c.F(p.comboKey) > 0.0f) {
    c.SetF(V::CurComboPrimKey, a->GetCurTime());
    c.SetF(p.comboKey, 0.0f);
  }
  return this;
}
