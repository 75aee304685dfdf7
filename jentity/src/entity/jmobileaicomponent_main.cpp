// The mobile AI: target choice, chase and close combat of a computer-controlled character.
#include "entity/jmobileaicomponent.h"

#include <cmath>
#include <cstring>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"
#include "mathlib/zmath.h"

Z_IMPLEMENT_CLASS_NOCMDS(jMobileAIComponent, jmobileaicomponent, "jaicomponent")

jMobileAIComponent::jMobileAIComponent()
    : movementInputH(-1), movementVecH(-1), movementVecLocalH(-1), attackSpeedModH(-1), isAliveH(-1),
      isAttackingH(-1), isControllableH(-1), primaryH(-1), secondaryH(-1), guardH(-1), forwardH(-1),
      backwardH(-1), leftH(-1), rightH(-1), jumpH(-1), toggleCombatH(-1), targetH(-1), angerTimerH(-1),
      sinceAttackH(-1), comboH(-1), parryDelayH(-1), angryModeH(-1), weaponDamageMsg(-1), weDiedMsg(-1),
      enteredViewMsg(-1), leftViewMsg(-1), parriedMsg(-1), targetUIDH(-1), closeRangeH(-1) {}

// Resolves every variable and message handle. The movement names are the same ones the input
// server sends, so the AI writes the variables that player input messages carry.
void jMobileAIComponent::Init() {
  jAIComponent::Init();
  this->SetGroupVar("aiMobileCurGroup");
  jEntityManager* em = this->parentManager;
  auto h = [em](const char* name) { return em->GetVarHandleByName(name); };
  this->movementInputH = h("movementInput");
  this->movementVecH = h("movementVec");
  this->movementVecLocalH = h("movementVecLocal");
  this->attackSpeedModH = h("attackSpeedMod");
  this->isAliveH = h("isAlive");
  this->isAttackingH = h("isAttacking");
  this->isControllableH = h("isControllable");
  this->primaryH = h("MovePrimaryAction");
  this->secondaryH = h("MoveSecondaryAction");
  this->guardH = h("MoveGuard");
  this->forwardH = h("MoveForward");
  this->backwardH = h("MoveBackward");
  this->leftH = h("MoveLeft");
  this->rightH = h("MoveRight");
  this->jumpH = h("MoveJump");
  this->toggleCombatH = h("ModeToggleCombat");
  this->targetH = h("aiCurrentTarget");
  this->angerTimerH = h("aiAngerTimer");
  this->sinceAttackH = h("aiTimeSinceLastAttack");
  this->comboH = h("aiAttackComboDesired");
  this->parryDelayH = h("aiParryDelay");
  this->angryModeH = h("aiAngryMode");
  this->weaponDamageMsg = h("WeaponDamage");
  this->weDiedMsg = h("WeDied");
  this->enteredViewMsg = h("EntityEnteredView");
  this->leftViewMsg = h("EntityLeftView");
  this->parriedMsg = h("AttackWasParried");
  this->targetUIDH = h("aiCurrentTargetUID");
  this->closeRangeH = h("aiCloseRange");
}

// Quaternion turning unit vector a onto b. For example, a=(0,0,-1) and b=(1,0,0) give a cross
// product of (0,-1,0) and w=1, normalised to (0,-0.707,0,0.707): a quarter turn about -y. If
// normalising finds zero length, the identity is returned.
quaternion jMobileAIComponent::ShortestArc(const vector3& a, const vector3& b) {
  const vector3 c = vector3::Cross(a, b);
  quaternion q(c.x, c.y, c.z, a.Dot(b) + 1.0f);
  if (q.w <= 1e-7f) {
    // Opposite vectors: half a turn about an axis at right angles to a.
    if (a.x * a.x < a.z * a.z) q = quaternion(0.0f, a.z, -a.y, q.w);
    else q = quaternion(a.y, -a.x, 0.0f, q.w);
  }
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len > 0.0f) return quaternion(q.x / len, q.y / len, q.z / len, q.w / len);
  return quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

void jMobileAIComponent::Rem(jEntity* e, std::initializer_list<int> handles) {
  for (int h : handles) e->RemVariable(h);
}

// The UID lookup is the fast path. Failing that, every entity of the manager is compared. Null
// means the stored pointer matches no live entity.
jEntity* jMobileAIComponent::LiveTarget(jEntity* e) const {
  if (!e->IsVarValid(this->targetH, jEntity::ZolObj)) return nullptr;
  // The variable holds a plain pointer that a script may have outlived: it is
  // only compared with the manager's entities, never followed.
  const zObject* z = e->GetZ(this->targetH);
  if (!z) return nullptr;
  jEntityManager* em = this->parentManager;
  if (e->IsVarValid(this->targetUIDH, jEntity::Int)) {
    jEntity* byUID = em->FindEntity(e->GetI(this->targetUIDH));
    if (byUID && static_cast<const zObject*>(byUID) == z) return byUID;
  }
  for (jEntity* x = em->GetFirstEntity(); x; x = em->GetNextEntity(x)) {
    if (static_cast<const zObject*>(x) == z) return x;
  }
  return nullptr;
}

// Stores both the pointer and the UID so LiveTarget can check one against the other.
void jMobileAIComponent::SetTarget(jEntity* e, jEntity* t) {
  e->SetZ(this->targetH, t);
  e->SetI(this->targetUIDH, t->GetEntityUID());
}

void jMobileAIComponent::BecomeAngry(jEntity* e) {
  // An already angry character changes nothing, so the combat toggle is raised only once per
  // anger.
  if (e->IsVarValid(this->angryModeH, 0)) return;
  e->SetI(this->angryModeH, 1);
  e->SetF(this->toggleCombatH, 1.0f);
}

// The combat toggle is raised only if the character was angry, which takes it back out of combat
// mode. Chase and guard inputs are cleared in every case.
void jMobileAIComponent::DropDeadTarget(jEntity* e) {
  Rem(e, {this->targetH, this->targetUIDH});
  if (e->IsVarValid(this->angryModeH, 0)) {
    Rem(e, {this->angryModeH, this->angerTimerH});
    e->SetF(this->toggleCombatH, 1.0f);
  }
  Rem(e, {this->forwardH, this->leftH, this->rightH, this->guardH, this->parryDelayH});
}

bool jMobileAIComponent::HandleMsg(jEntityMsg* msg) {
  if (jAIComponent::HandleMsg(msg)) return true;
  jEntity* r = msg->receiver;
  if (!r) return false;
  // A target whose entity no longer exists is dropped before the message itself is handled.
  const bool hadTarget = r->IsVarValid(this->targetH, 0);
  jEntity* target = this->LiveTarget(r);
  if (hadTarget && !target) this->DropDeadTarget(r);
  if (msg->type == this->weaponDamageMsg) {
    if (!target && msg->sender) {
      this->SetTarget(r, msg->sender);
      this->BecomeAngry(r);
    }
    // Damage interrupts chasing, strafing and guarding whether or not a target was just taken.
    Rem(r, {this->forwardH, this->leftH, this->rightH, this->guardH, this->parryDelayH});
  } else if (msg->type == this->parriedMsg) {
    Rem(r, {this->forwardH, this->leftH, this->rightH, this->guardH, this->parryDelayH, this->comboH});
  } else if (msg->type == this->enteredViewMsg) {
    jEntity* seen = jEntityMsg::ToPtr<jEntity>(msg->arg1);
    if (target) {
      if (target == seen) r->RemVariable(this->angerTimerH);
    } else if (seen && seen->GetI(this->isAliveH) != 0) {
      // A corpse coming into view is no foe: taken, it would be given up at once, and the two combat toggles
      // of becoming angry and of giving up would fall into one frame and leave the character in combat mode.
      const char* name = seen->GetEntityName();
      if (!name) name = "";
      // Entities named exactly "pirate" or "red ninja" are never taken by sight. Damage from them
      // still sets them as the target above.
      if (strcmp(name, "pirate") != 0 && strcmp(name, "red ninja") != 0) {
        this->SetTarget(r, seen);
        this->BecomeAngry(r);
      }
    }
  } else if (msg->type == this->leftViewMsg) {
    jEntity* gone = jEntityMsg::ToPtr<jEntity>(msg->arg1);
    if (target && target == gone) {
      // Losing sight of the target starts the anger countdown, which Process runs down.
      // EntityEnteredView of the same target stops it.
      r->SetF(this->angerTimerH, AngerTime);
      Rem(r, {this->leftH, this->rightH});
    }
  }
  return false;
}

// A controllable character reads the input variables. Otherwise only movementVecLocal components
// of exactly ±1 count. Without that variable it returns false, and Process then does nothing this
// frame.
bool jMobileAIComponent::Movement(jEntity* e, vector3& v) const {
  enum { Forward = 1, Backward = 2, Left = 4, Right = 8, Jump = 16 };
  int bits = 0;
  if (e->GetI(this->isControllableH) != 0) {
    if (e->GetF(this->forwardH) != 0.0f) bits |= Forward;
    if (e->GetF(this->backwardH) != 0.0f) bits |= Backward;
    if (e->GetF(this->leftH) != 0.0f) bits |= Left;
    if (e->GetF(this->rightH) != 0.0f) bits |= Right;
    if (e->GetF(this->jumpH) != 0.0f) bits |= Jump;
  } else {
    if (!e->IsVarValid(this->movementVecLocalH, 0)) return false;
    const float4 l = e->GetF4(this->movementVecLocalH);
    if (l.x == -1.0f) bits |= Left;
    if (l.x == 1.0f) bits |= Right;
    if (l.z == -1.0f) bits |= Forward;
    if (l.z == 1.0f) bits |= Backward;
    if (l.y == 1.0f) bits |= Jump;
  }
  // Opposite directions cancel each other.
  if ((bits & Left) && (bits & Right)) bits &= ~(Left | Right);
  if ((bits & Forward) && (bits & Backward)) bits &= ~(Forward | Backward);
  const matrix44& m = e->GetTransform();
  v = vector3(0.0f, 0.0f, 0.0f);
  if (bits & Forward) v = v - m.ZAxis();
  if (bits & Backward) v = v + m.ZAxis();
  if (bits & Left) v = v - m.XAxis();
  if (bits & Right) v = v + m.XAxis();
  const float len = v.Length();
  // Diagonals are normalised: forward plus left gives -Z-X of length √2, scaled to 1. Jump then
  // sets y=1 after normalising.
  if (len > 1e-7f) v = v * (1.0f / len);
  if (bits & Jump) v.y = 1.0f;
  return true;
}

// Returns a squared distance: aiCloseRange 3 gives 9. Values above 1e18 are refused so the square
// (at most 1e36) stays inside float range.
float jMobileAIComponent::ChaseDistanceSqOf(jEntity* e) const {
  if (!e->IsVarValid(this->closeRangeH, jEntity::Float)) return ChaseDistanceSq;
  // A script's value: anything but a finite positive distance keeps the default.
  const float r = e->GetF(this->closeRangeH);
  if (!std::isfinite(r) || !(r > 0.0f) || r > 1e18f) return ChaseDistanceSq;
  return r * r;
}

void jMobileAIComponent::Fight(jEntity* e, jEntity* t, float s, float dt) {
  // s is the squared distance. At or beyond chase range the character only runs forward.
  if (s >= this->ChaseDistanceSqOf(e)) {
    e->SetF(this->forwardH, 1.0f);
    Rem(e, {this->leftH, this->rightH, this->guardH, this->parryDelayH});
    return;
  }
  e->RemVariable(this->forwardH);
  const float a = e->GetF(this->sinceAttackH) + dt;
  int c = e->GetI(this->comboH);
  // A pending combo presses primary on each frame until the count reaches zero.
  if (c != 0) {
    e->SetF(this->primaryH, 1.0f);
    c--;
    if (c == 0) Rem(e, {this->comboH, this->sinceAttackH});
    else e->SetI(this->comboH, c);
    Rem(e, {this->leftH, this->rightH, this->guardH, this->parryDelayH});
  } else if (t->IsVarValid(this->isAttackingH, 0)) {
    if (!e->IsVarValid(this->parryDelayH, 0)) {
      // A missing, zero or unusable attack speed counts as 1.
      float g = e->GetF(this->attackSpeedModH);
      float denom = 4000.0f * g * g;
      if (!std::isfinite(denom) || !(denom > 0.0f)) denom = 4000.0f;
      // A random parry delay of up to 999/denom seconds: about 0.25 at speed 1, and about 0.062 at
      // speed 2.
      e->SetF(this->parryDelayH, (float)(z_rand() % 1000) / denom);
    } else {
      const float p = e->GetF(this->parryDelayH) - dt;
      if (p > 0.0f) {
        e->SetF(this->parryDelayH, p);
      } else if (!e->IsVarValid(this->guardH, 0)) {
        e->SetF(this->guardH, 1.0f);
      } else if (e->GetF(this->guardH) == 0.0f) {
        Rem(e, {this->guardH, this->parryDelayH});
      }
    }
  } else if (a <= DecisionTime) {
    e->SetF(this->sinceAttackH, a);
  } else {
    e->SetF(this->sinceAttackH, a - DecisionTime);
    // Four equal choices: attack with 0 to 2 follow-up hits, strafe left, stop strafing and
    // guarding, or strafe right.
    switch (z_rand() % 4) {
      case 0:
        e->SetF(this->primaryH, 1.0f);
        e->SetI(this->comboH, z_rand() % 3);
        Rem(e, {this->leftH, this->rightH, this->guardH, this->parryDelayH});
        break;
      case 1:
        e->SetF(this->leftH, 1.0f);
        break;
      case 2:
        Rem(e, {this->leftH, this->rightH, this->guardH, this->parryDelayH});
        break;
      default:
        e->SetF(this->rightH, 1.0f);
        break;
    }
  }
}

void jMobileAIComponent::Process(float dt, int pass) {
  jAIComponent::Process(dt, pass);
  // A state may have deleted the character.
  jEntity* e = this->GetTargetEntity();
  if (!e) return;
  vector3 v;
  // The movement vector is read before the target logic below writes forward, so this frame's
  // chase inputs move the character from the next frame on.
  if (!this->Movement(e, v)) return;

  if (e->GetI(this->isAliveH) != 0 && e->IsVarValid(this->targetH, 0)) {
    jEntity* t = this->LiveTarget(e);
    if (!t || t->GetI(this->isAliveH) == 0) {
      this->DropDeadTarget(e);
    } else {
      vector3 d = t->GetPosition() - e->GetPosition();
      // Range uses the full 3D squared distance, while facing uses only the flattened direction.
      const float s = d.x * d.x + d.y * d.y + d.z * d.z;
      d.y = 0.0f;
      const float len = d.Length();
      if (len > 0.0f) d = d * (1.0f / len);
      const quaternion q = ShortestArc(vector3(0.0f, 0.0f, -1.0f), d);
      e->SetF(this->forwardH, 1.0f);
      bool chase = true;
      if (!e->IsVarValid(this->angerTimerH, 0)) {
        // The character turns to face its target only while no anger countdown is running.
        e->SetRot(q);
      } else {
        const float k = e->GetF(this->angerTimerH) - dt;
        if (k <= 0.0f) {
          // When the countdown expires the target is given up, combat mode is toggled off, and
          // every chase and guard input is cleared.
          Rem(e, {this->targetH, this->targetUIDH, this->angerTimerH, this->angryModeH});
          e->SetF(this->toggleCombatH, 1.0f);
          Rem(e, {this->forwardH, this->leftH, this->rightH, this->guardH, this->parryDelayH});
          chase = false;
        } else {
          e->SetF(this->angerTimerH, k);
        }
      }
      if (chase) this->Fight(e, t, s, dt);
    }
  }

  // A zero vector removes the variable instead of storing zeros.
  if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) e->SetF4(this->movementVecH, float4{v.x, v.y, v.z, 0.0f});
  else e->RemVariable(this->movementVecH);
}
