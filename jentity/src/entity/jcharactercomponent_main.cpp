// The character component: body-part health, weapon damage, blocking, healing and death.
#include "entity/jcharactercomponent.h"

#include "animmixer/zanimmixer.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jodecomponent.h"
#include "entity/joderagdollanimtimeline.h"
#include "entity/jodeserver.h"
#include "entity/jodeskincomponent.h"
#include "entity/jskinnedodecomponent.h"
#include "kernel/zkernelserver.h"
#include "kernel/zref.h"
#include "mathlib/float4.h"
#include "opende/zopendelayer.h"

Z_IMPLEMENT_CLASS(jCharacterComponent, jcharactercomponent, "jaicomponent")

const char* const jCharacterComponent::VarNames[jCharacterComponent::NumVars] = {
    "BaseStrengthStat", "BaseAgilityStat", "BaseSpiritStat", "curRelativeHP", "attackSpeedMod", "movementSpeedMod",
    "CorpseFriction", "painIsPlaying", "painDirection", "isAlive", "isAttacking", "isPained", "isStunned",
    "isRebounding", "isBlocking", "curAttackModifier", "physSpeed", "jodeskincomponent", "jskinnedodecomponent",
    "Weapon", "Head", "HeadHealth", "Torso", "TorsoHealth", "LeftArm", "LeftArmHealth", "RightArm",
    "RightArmHealth", "Legs", "LegsHealth", "OurWeaponHasHit", "WeaponDamage", "AttackWasParried", "WeDied",
    "movementMaxSpeed", "movementOverrideScale"};

namespace {

// The five body parts: name, health and the factor of the damage they take.
struct PartRule {
  jCharacterComponent::Var name;
  jCharacterComponent::Var health;
  float factor;
};
// Damage to a part is multiplied by its factor: a blow of 10 takes 13 from the head, 10 from the
// torso, 9 from an arm and 7 from the legs.
const PartRule kParts[5] = {
    {jCharacterComponent::Head, jCharacterComponent::HeadHealth, 1.3f},
    {jCharacterComponent::Torso, jCharacterComponent::TorsoHealth, 1.0f},
    {jCharacterComponent::LeftArm, jCharacterComponent::LeftArmHealth, 0.9f},
    {jCharacterComponent::RightArm, jCharacterComponent::RightArmHealth, 0.9f},
    {jCharacterComponent::Legs, jCharacterComponent::LegsHealth, 0.7f},
};

// The contact position a weapon message points at, or null.
const vector3* ContactPos(const jEntityMsg* msg) { return jEntityMsg::ToPtr<const vector3>(msg->arg2); }

// Pushes `body` at `pos` with `force` for one physics step. With a top speed (above 0) the push changes the
// body's speed by at most that much: the pushes of blows are made for fighters ten times the size, whose limbs
// they would not throw about.
void PushBody(dBodyID body, vector3 force, const vector3& pos, float topSpeed) {
  // The push acts for one physics step, so its speed change is force × step / mass. Capping the
  // force at mass × topSpeed / step keeps that change at topSpeed or less, with the direction
  // unchanged.
  if (topSpeed > 0.0f) {
    dMass m;
    zOpendeLayer::BodyGetMass(body, &m);
    const float most = float(m.mass) * topSpeed / jODEServer::StepLength;
    const float len = force.Length();
    if (len > most) force = force * (most / len);
  }
  // The body is enabled first, so a sleeping body still takes the push.
  zOpendeLayer::BodyEnable(body);
  zOpendeLayer::BodyAddForceAtPos(body, force, pos);
}

}  // namespace

jCharacterComponent::jCharacterComponent() : corpseFriction(0.3f) {
  // All handles stay -1 until Init looks them up.
  for (int& h : this->handles) h = -1;
}

// Uses the same type bit as jAIComponent, so jAIServer runs this component too.
int jCharacterComponent::GetType() { return 8; }

void jCharacterComponent::Init() {
  jAIComponent::Init();
  // The character's own group variable replaces the one that jAIComponent::Init set.
  this->SetGroupVar("aiCharacterCurGroup");
  // handles[i] belongs to VarNames[i], so the name table must follow the Var enum's order.
  for (int i = 0; i < NumVars; i++) this->handles[i] = this->parentManager->GetVarHandleByName(VarNames[i]);
}

bool jCharacterComponent::CheckDependencies(jEntity* entity) {
  if (!jAIComponent::CheckDependencies(entity)) return false;
  // An entity being destroyed detaches its components one by one: a missing one is no failed attach then.
  const bool quiet = entity->IsTearingDown();
  if (!entity->GetComponentByClass(this->H(SkinClass), 1)) {
    if (!quiet)
      z_printf("jCharacterComponent::CheckDependencies() - '%s' - Error: Entity '%s' did not have an attached jSkinComponent, thus the attach of this component could not continue.  Attach failed.\n",
               this->GetFullName().Get(), entity->GetFullName().Get());
    return false;
  }
  if (!entity->GetComponentByClass(this->H(SkinnedODEClass), 1)) {
    if (!quiet)
      z_printf("jCharacterComponent::CheckDependencies() - '%s' - Error: Entity '%s' did not have an attached jSkinnedODEComponent, thus the attach of this component could not continue.  Attach failed.\n",
               this->GetFullName().Get(), entity->GetFullName().Get());
    return false;
  }
  return true;
}

bool jCharacterComponent::AttachToEntity(jEntity* entity) {
  if (!jAIComponent::AttachToEntity(entity)) return false;
  // All five parts start at the health maximum for the entity's strength. The attack speed
  // modifier is agility / 250 + 0.6, so an agility of 100 gives 1.0.
  entity->SetF(this->H(CorpseFriction), this->corpseFriction);
  const float m = MaxPartHealth(entity->GetF(this->H(BaseStrengthStat)));
  for (const PartRule& p : kParts) entity->SetF(this->H(p.health), m);
  entity->SetF(this->H(AttackSpeedMod), entity->GetF(this->H(BaseAgilityStat)) / 250.0f + 0.6f);
  return true;
}

void jCharacterComponent::DetachFromEntity(jEntity* entity) {
  // Of the variables set at attach, only the corpse friction is removed here.
  if (entity) entity->RemVariable(this->H(CorpseFriction));
  jAIComponent::DetachFromEntity(entity);
}

void jCharacterComponent::SetCorpseFriction(float f) {
  // While a target is set, the entity's value changes. While detached with no attachments, the
  // component default changes. While attached but without a target, the call is refused.
  if (jEntity* e = this->GetTargetEntity()) {
    e->SetF(this->H(CorpseFriction), f);
  } else if (this->GetAttachCount() > 0) {
    z_printf("jCharacterComponent::SetCorpseFriction() - '%s' - Error: Before making modifications to the base component, please verify all attached-to entities have been detached.\n",
             this->GetFullName().Get());
  } else {
    this->corpseFriction = f;
  }
}

float jCharacterComponent::GetCorpseFriction() {
  if (jEntity* e = this->GetTargetEntity()) return e->GetF(this->H(CorpseFriction));
  return this->corpseFriction;
}

bool jCharacterComponent::HandleMsg(jEntityMsg* msg) {
  // The base handler's result is ignored, and this handler always returns false.
  jAIComponent::HandleMsg(msg);
  if (!msg || !msg->receiver) return false;
  if (msg->type == this->H(OurWeaponHasHit)) {
    this->OnWeaponHit(msg);
  } else if (msg->type == this->H(WeaponDamage)) {
    this->OnWeaponDamage(msg);
  } else if (msg->type == this->H(AttackWasParried)) {
    // The attacker whose blow was parried starts rebounding, and its attack ends.
    msg->receiver->SetI(this->H(IsRebounding), 1);
    msg->receiver->RemVariable(this->H(IsAttacking));
  }
  return false;
}

void jCharacterComponent::OnWeaponHit(jEntityMsg* msg) {
  jEntity* attacker = msg->receiver;
  jEntity* victim = jEntityMsg::ToPtr<jEntity>(msg->arg1);
  if (!victim) {
    z_printf("jCharacterComponent::HandleMsg() - '%s' - Error: A weapon hit without a victim entity.  Message ignored.\n",
             this->GetFullName().Get());
    return;
  }
  const int victimUID = victim->GetEntityUID();
  // IsAttacking holds the UID of the last victim, so one attack damages each victim at most once.
  // An attacker that is not attacking does nothing.
  if (!attacker->IsVarValid(this->H(IsAttacking), 0) || attacker->GetI(this->H(IsAttacking)) == victimUID) return;
  // For example, strength 100 and attack modifier 1 give 0.15 × 100 + 10 = 25.
  const float d = (attacker->GetF(this->H(BaseStrengthStat)) * 0.15f + 10.0f) * attacker->GetF(this->H(CurAttackModifier));
  attacker->SetI(this->H(IsAttacking), victimUID);
  if (victim->GetI(this->H(IsAlive)) != 0) {
    // The damage travels in arg1 as an integer scaled by 100000 (25 becomes 2500000);
    // OnWeaponDamage divides it back out.
    jEntityMsg damage(attacker, this->H(WeaponDamage), static_cast<intptr_t>(d * 100000.0f), msg->arg2, msg->extra);
    victim->HandleMsg(&damage);
    return;
  }
  // A corpse: the blow pushes it.
  dGeomID geom = jEntityMsg::ToPtr<dxGeom>(msg->extra);
  const vector3* pos = ContactPos(msg);
  dBodyID body = geom ? zOpendeLayer::GeomGetBody(geom) : nullptr;
  // The corpse is pushed along the line from the attacker to the contact point, with a force 40
  // times the damage.
  if (body && pos) PushBody(body, (*pos - attacker->GetPosition()) * (d * 40.0f), *pos, this->TopSpeed(victim));
}

void jCharacterComponent::OnWeaponDamage(jEntityMsg* msg) {
  // Anything the damage sets off (a death, "WeDied" handlers) may delete either entity.
  zRef<jEntity> victim;
  victim.set(msg->receiver);
  zRef<jEntity> sender;
  sender.set(msg->sender);
  dGeomID geom = jEntityMsg::ToPtr<dxGeom>(msg->extra);
  auto* link = geom ? static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(geom)) : nullptr;
  // The hit geom must carry a link record, since its name handle tells which body part was struck.
  if (!link) {
    z_printf("jCharacterComponent::HandleMsg() - '%s' - Error: We recieved a weaponDamage message for a geom without a link record.  Message invalid, ignored.\n",
             this->GetFullName().Get());
    return;
  }
  if (!sender.isvalid()) {
    z_printf("jCharacterComponent::HandleMsg() - '%s' - Error: We recieved a weaponDamage message without a sender.  Message invalid, ignored.\n",
             this->GetFullName().Get());
    return;
  }
  // Targets this component at the victim, so that ApplyDamage and UpdateHealth act on it.
  jTargetScope scope(this, victim.get(), true);
  jEntity* v = victim.get();
  vector3 dir = v->GetPosition() - sender->GetPosition();
  dir.y = 0.0f;
  dir.Normalize();
  const matrix44& t = v->GetTransform();
  const vector3 n(t.m[2][0], t.m[2][1], t.m[2][2]);
  // The block holds only while the victim is blocking and the flat direction of the blow has a dot
  // product above 0.45 with the third row of the transform, which is within about 63 degrees.
  const bool blocked = v->IsVarValid(this->H(IsBlocking), 0) && dir.Dot(n) > 0.45f;
  const float damage = float(double(msg->arg1) / 100000.0);
  if (!blocked) {
    const PartRule* rule = nullptr;
    for (const PartRule& p : kParts) {
      // The part is chosen by comparing the geom's name handle with each part's name handle.
      if (link->nameHandle == this->H(p.name)) rule = &p;
    }
    if (rule) {
      this->ApplyDamage(this->H(rule->health), damage * rule->factor, dir);
    } else {
      z_printf("jCharacterComponent::HandleMsg() - '%s' - Error: We recieved a weaponDamage message not aimed at a known body part.  Message invalid, ignored.\n",
               this->GetFullName().Get());
    }
  } else {
    v->SetI(this->H(IsRebounding), 1);
    v->RemVariable(this->H(IsBlocking));
    jEntityMsg parried(v, this->H(AttackWasParried), 0, 0, 0);
    sender->HandleMsg(&parried);
  }
  // The victim is read again because the damage may have removed it. Only a dead victim is pushed,
  // with 500 times the damage, or four times that when the blow was blocked.
  v = victim.getunsafe();
  if (!v || v->IsVarValid(this->H(IsAlive), 0)) return;
  const vector3* pos = ContactPos(msg);
  dBodyID body = link->geomID ? zOpendeLayer::GeomGetBody(link->geomID) : nullptr;
  if (body && pos) PushBody(body, dir * (damage * 500.0f * (blocked ? 4.0f : 1.0f)), *pos, this->TopSpeed(v));
}

void jCharacterComponent::ApplyDamage(int h, float damage, const vector3& dir) {
  jEntity* e = this->GetTargetEntity();
  if (!e) return;
  // Health is not clamped, so it can go below 0.
  e->SetF(h, e->GetF(h) - damage);
  // IsPained stores the handle of the health variable that was hit, and clearing PainIsPlaying
  // lets the pain start again.
  e->SetI(this->H(IsPained), h);
  e->RemVariable(this->H(PainIsPlaying));
  // dir runs from the attacker to the victim, so the stored pain direction points back at the
  // attacker.
  e->SetF4(this->H(PainDirection), float4{-dir.x, -dir.y, -dir.z, 0.0f});
  this->UpdateHealth();
}

void jCharacterComponent::UpdateHealth() {
  jEntity* e = this->GetTargetEntity();
  if (!e) return;
  const float m = MaxPartHealth(e->GetF(this->H(BaseStrengthStat)));
  float total = 0.0f;
  for (const PartRule& p : kParts) total += e->GetF(this->H(p.health));
  // Death comes once the missing health reaches one part's maximum. With a maximum of 100, a total
  // of 400 dies. Relative health is (total − 4 × max) / max, so 500 gives 1 and 450 gives 0.5. The
  // IsAlive test stops a second death.
  if (5.0f * m - total >= m && e->IsVarValid(this->H(IsAlive), 0)) {
    e->SetF(this->H(CurRelativeHP), 0.0f);
    this->Die();
  } else {
    e->SetF(this->H(CurRelativeHP), (total - 4.0f * m) / m);
  }
}

void jCharacterComponent::Die() {
  zRef<jEntity> ref;
  // The reference keeps the entity alive through the handlers run below.
  ref.set(this->GetTargetEntity());
  jEntity* e = ref.getunsafe();
  if (!e) return;
  // IsAlive is removed first, so UpdateHealth cannot call Die a second time on this entity.
  e->RemVariable(this->H(IsAlive));
  auto* anim = dynamic_cast<jODESkinComponent*>(e->GetComponentByClass(this->H(SkinClass), 1));
  auto* phys = dynamic_cast<jSkinnedODEComponent*>(e->GetComponentByClass(this->H(SkinnedODEClass), 1));
  zAnimMixer* mixer = nullptr;
  if (anim) {
    jTargetScope scope(anim, e, false);
    if (scope.ok) {
      mixer = anim->GetTargetMixer();
      anim->SetGroup(nullptr);
    }
  }
  jODERagdollAnimTimeline* ragdoll = nullptr;
  // The switch needs the mixer, the physics component and a "ragdoll" child of the right class. A
  // mixer with no "ragdoll" child skips the switch without a log line.
  if (!mixer || !phys) {
    z_printf("jCharacterComponent::Die() - '%s' - Error: Entity '%s' had no reachable animation mixer or physics component.  Ragdoll switch skipped.\n",
             this->GetFullName().Get(), e->GetFullName().Get());
  } else if (zRoot* child = mixer->Find("ragdoll")) {
    ragdoll = dynamic_cast<jODERagdollAnimTimeline*>(child);
    if (!ragdoll) {
      z_printf("jCharacterComponent::Die() - '%s' - Error: The 'ragdoll' timeline of entity '%s' is no joderagdollanimtimeline.  Ragdoll switch skipped.\n",
               this->GetFullName().Get(), e->GetFullName().Get());
    }
  }
  if (ragdoll) {
    bool switched = false;
    {
      jTargetScope scope(phys, e, false);
      if (scope.ok) {
        // Friction and the twist lock are set before the switch to ragdoll mode.
        phys->SetFriction(e->GetF(this->H(CorpseFriction)));
        phys->SetTwistLock(false);
        switched = phys->SetRagdollMode(ragdoll);
      }
    }
    // Without the limbs the ragdoll timeline would hold the skeleton still: keep the animation then.
    if (switched) {
      mixer->StopAll();
      mixer->StopAll();
      ragdoll->Play();
      this->Topple(phys, e);
    } else {
      z_printf("jCharacterComponent::Die() - '%s' - Error: Entity '%s' could not be switched to ragdoll mode.  Ragdoll switch skipped.\n",
               this->GetFullName().Get(), e->GetFullName().Get());
    }
  }
  // WeDied is sent even when the ragdoll switch was skipped.
  jEntityMsg died(e, this->H(WeDied), 0, 0, 0);
  e->HandleMsg(&died);
}

float jCharacterComponent::TopSpeed(jEntity* e) const {
  // Only a world that scales its fighters ("movementOverrideScale") holds the pushes to their top speed.
  if (!e->IsVarValid(this->H(MovementOverrideScale), 0)) return 0.0f;
  // A top speed of 0 turns off the cap in PushBody.
  return e->IsVarValid(this->H(MovementMaxSpeed), 0) ? e->GetF(this->H(MovementMaxSpeed)) : 0.0f;
}

void jCharacterComponent::Topple(jSkinnedODEComponent* phys, jEntity* e) {
  // Away from the last blow ("painDirection" points at the attacker), else backwards (+z, the entity looks
  // along -z), level with the ground.
  vector3 dir;
  if (e->IsVarValid(this->H(PainDirection), jEntity::Float4)) {
    const float4 p = e->GetF4(this->H(PainDirection));
    dir = vector3(-p.x, 0.0f, -p.z);
  }
  // The negated comparisons also catch a NaN length, so the code falls back to the transform and
  // then to +z.
  if (!(dir.Length() > 1e-3f)) {
    const matrix44& t = e->GetTransform();
    dir = vector3(t.m[2][0], 0.0f, t.m[2][2]);
  }
  if (!(dir.Length() > 1e-3f)) dir = vector3(0.0f, 0.0f, 1.0f);
  dir.Normalize();
  jTargetScope scope(phys, e, false);
  if (!scope.ok) return;
  phys->SetTargetLimb(0);
  // For one physics step, at the height of the chest: the body starts to lean over, slower than it could
  // walk, and gravity takes it from there. It wakes every limb, which the rest detection would otherwise put
  // to sleep standing, balanced on the flat of its legs.
  const float force = phys->GetMass() * ToppleSpeed / jODEServer::StepLength;
  // The force lasts for one step, so it changes the body's speed by ToppleSpeed.
  phys->AddImpulseAtPos(dir * force, e->GetPosition() + vector3(0.0f, ToppleHeight, 0.0f));
}

void jCharacterComponent::Process(float dt, int pass) {
  jAIComponent::Process(dt, pass);
  // A script state or a death handler may delete the entity.
  if (!this->GetTargetEntity()) return;
  // Health is checked every frame, so a death can also happen here, after the script states have
  // run.
  this->UpdateHealth();
  jEntity* e = this->GetTargetEntity();
  if (!e) return;
  // The dead do not heal: their health would climb back from 0 on the player's health label.
  if (!e->IsVarValid(this->H(IsAlive), 0)) return;
  // Healing needs a physics speed under 0.7 (NaN counts as too fast), no attack in progress and no
  // pain.
  if (!(e->GetF(this->H(PhysSpeed)) < 0.7f) || e->IsVarValid(this->H(IsAttacking), 0) ||
      e->IsVarValid(this->H(IsPained), 0)) {
    return;
  }
  const float m = MaxPartHealth(e->GetF(this->H(BaseStrengthStat)));
  // Heals 2 points per second in total. The amount goes to the first part below the maximum, in
  // order from head to legs, and what it would push over the maximum carries on to the next part.
  // With a maximum of 100 and dt 0.5, a head at 99.5 reaches 100, and the remaining 0.5 goes to
  // the torso.
  float a = 2.0f * dt;
  for (const PartRule& p : kParts) {
    if (a == 0.0f) break;
    float h = e->GetF(this->H(p.health));
    if (h < m) {
      h += a;
      a = 0.0f;
      if (h > m) {
        a = h - m;
        h = m;
      }
    }
    e->SetF(this->H(p.health), h);
  }
}
