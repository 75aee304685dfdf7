// The mobile physics component: hover and standing sensors, resistance,
// drive, jumps, motion variables and contact messages.
#include "entity/jmobileodecomponent.h"

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jodeserver.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(jMobileODEComponent, jmobileodecomponent, "jodecomponent")

namespace {
// Drops the w component, which is not used for movementVec or movementJumpCurForce.
vector3 Xyz(const float4& f) { return vector3(f.x, f.y, f.z); }
}  // namespace

jMobileODEComponent::jMobileODEComponent() {
  int* handles[] = {&resistHorizH, &resistVertH, &hoverH, &standing1H, &standing2H, &standing3H, &vecH, &speedH,
                    &speedOverrideH, &maxSpeedH, &maxSpeedOverrideH, &aftertouchH, &jumpH, &jumpTimerH,
                    &jumpTimerLengthH, &jumpCurForceH, &velocityH, &velocityLocalH, &speedOutH, &horizSpeedH,
                    &movementAmtH, &isStandingH, &isAliveH, &weDiedH, &weaponHitH, &enteredViewH, &leftViewH,
                    &weaponH, &visionH, &overrideScaleH};
  // Every handle starts at -1 until Init overwrites all of them.
  for (int* h : handles) *h = -1;
}

// The base class is initialised first. Then each variable or message name is turned once into the
// handle that the other methods read and write through.
void jMobileODEComponent::Init() {
  jODEComponent::Init();
  jEntityManager* em = this->parentManager;
  this->resistHorizH = em->GetVarHandleByName("movementResistHoriz");
  this->resistVertH = em->GetVarHandleByName("movementResistVert");
  this->hoverH = em->GetVarHandleByName("movementHoverSensor");
  this->standing1H = em->GetVarHandleByName("movementStandingSensor1");
  this->standing2H = em->GetVarHandleByName("movementStandingSensor2");
  this->standing3H = em->GetVarHandleByName("movementStandingSensor3");
  this->vecH = em->GetVarHandleByName("movementVec");
  this->speedH = em->GetVarHandleByName("movementSpeed");
  this->speedOverrideH = em->GetVarHandleByName("movementSpeedOverride");
  this->maxSpeedH = em->GetVarHandleByName("movementMaxSpeed");
  this->maxSpeedOverrideH = em->GetVarHandleByName("movementMaxSpeedOverride");
  this->overrideScaleH = em->GetVarHandleByName("movementOverrideScale");
  this->aftertouchH = em->GetVarHandleByName("movementAftertouch");
  this->jumpH = em->GetVarHandleByName("movementJump");
  this->jumpTimerH = em->GetVarHandleByName("movementJumpTimer");
  this->jumpTimerLengthH = em->GetVarHandleByName("movementJumpTimerLength");
  this->jumpCurForceH = em->GetVarHandleByName("movementJumpCurForce");
  this->velocityH = em->GetVarHandleByName("physVelocity");
  this->velocityLocalH = em->GetVarHandleByName("physVelocityLocal");
  this->speedOutH = em->GetVarHandleByName("physSpeed");
  this->horizSpeedH = em->GetVarHandleByName("physHorizSpeed");
  this->movementAmtH = em->GetVarHandleByName("physMovementAmt");
  this->isStandingH = em->GetVarHandleByName("isStanding");
  this->isAliveH = em->GetVarHandleByName("isAlive");
  this->weDiedH = em->GetVarHandleByName("WeDied");
  this->weaponHitH = em->GetVarHandleByName("OurWeaponHasHit");
  this->enteredViewH = em->GetVarHandleByName("EntityEnteredView");
  this->leftViewH = em->GetVarHandleByName("EntityLeftView");
  this->weaponH = em->GetVarHandleByName("Weapon");
  this->visionH = em->GetVarHandleByName("Vision");
}

// Returns the ray of standing sensor n. It starts straight down and is tilted once about the x
// axis. It is then turned n - 1 times about the vertical axis by the same step, so sensors 1, 2
// and 3 share the tilt and differ only in heading.
vector3 jMobileODEComponent::StandingDirection(int n) {
  // The angles are radians: 45 and 120, as the character's sensor layout has always used them.
  vector3 d(0.0f, -1.0f, 0.0f);
  d.Rotate(vector3(1.0f, 0.0f, 0.0f), 45.0f);
  for (int i = 1; i < n; i++) d.Rotate(vector3(0.0f, 1.0f, 0.0f), 120.0f);
  return d;
}

bool jMobileODEComponent::AttachToEntity(jEntity* entity) {
  if (!jODEComponent::AttachToEntity(entity)) return false;
  zRef<jEntity> old;
  // AddSensor acts on whatever entity is the target, so the current target is kept and restored at
  // the end. The restore runs whether or not switching to the new entity worked, and the method
  // still returns true.
  old.set(this->GetTargetEntity());
  if (this->SetTargetEntity(entity, true)) {
    // movementResistVert packs the hover settings: w is the ray length, x the compress gain, y the
    // extend gain and z the rest length. An x of zero makes a plain ray with no spring.
    const float4 V = entity->GetF4(this->resistVertH);
    jODESensorTemplate hover;
    hover.handle = this->hoverH;
    hover.direction = vector3(0.0f, -1.0f, 0.0f);
    hover.length = V.w;
    if (V.x != 0.0f) {
      hover.spring = true;
      hover.restLength = V.z;
      hover.compressGain = V.x;
      hover.extendGain = V.y;
    }
    this->AddSensor(hover);
    const int handles[3] = {this->standing1H, this->standing2H, this->standing3H};
    for (int i = 0; i < 3; i++) {
      jODESensorTemplate t;
      t.handle = handles[i];
      t.direction = StandingDirection(i + 1);
      // Standing sensors reach 5% further than the hover ray: with w = 2 they are 2.1 long.
      t.length = 1.05f * V.w;
      this->AddSensor(t);
    }
  }
  this->SetTargetEntity(old.getunsafe(), true);
  return true;
}

// Removes the hover sensor and the three standing sensors from entity, switching the target to it
// and back the same way AttachToEntity does.
void jMobileODEComponent::RemoveSensors(jEntity* entity) {
  zRef<jEntity> old;
  old.set(this->GetTargetEntity());
  if (this->SetTargetEntity(entity, true)) {
    for (int h : {this->hoverH, this->standing1H, this->standing2H, this->standing3H}) this->RemSensor(h);
  }
  this->SetTargetEntity(old.getunsafe(), true);
}

void jMobileODEComponent::DetachFromEntity(jEntity* entity) {
  // The sensors are removed before the base detach runs.
  this->RemoveSensors(entity);
  jODEComponent::DetachFromEntity(entity);
}

bool jMobileODEComponent::HandleMsg(jEntityMsg* msg) {
  if (jODEComponent::HandleMsg(msg)) return true;
  // A WeDied message strips the receiver's movement sensors. False is still returned, so the
  // message is not reported as handled.
  if (msg->type == this->weDiedH && msg->receiver) this->RemoveSensors(msg->receiver);
  return false;
}

// Order per step: motion variables are refreshed for any body, even a dead one. Resistance, drive
// and contact messages follow only while isAlive is set. The base Process runs last in every case.
void jMobileODEComponent::Process(float dt, int pass) {
  jEntity* e = this->GetTargetEntity();
  // Only a body moves: a static target goes straight to the base's work.
  if (e && this->tempBodyID) {
    vector3 movement(0.0f, 0.0f, 0.0f);
    // Without a valid movementVec the input is zero, so a living body still gets resistance but no
    // drive from input.
    if (e->IsVarValid(this->vecH, 0)) movement = Xyz(e->GetF4(this->vecH));
    this->UpdateMotionState(dt);
    if (e->IsVarValid(this->isAliveH, 0)) {
      this->ApplyResistance(dt, movement);
      this->ApplyMovement(dt, movement);
      this->SendContactMessages();
    }
  }
  jODEComponent::Process(dt, pass);
}

void jMobileODEComponent::UpdateMotionState(float dt) {
  jEntity* e = this->GetTargetEntity();
  const vector3 v = this->GetVelocity();
  e->SetF4(this->velocityH, float4{v.x, v.y, v.z, 1.0f});
  // The velocity is turned into the entity's own frame by the conjugate rotation and then
  // normalised, so physVelocityLocal holds only a direction.
  vector3 local = e->GetRot().GetConjugate().Rotate(v);
  local.Normalize();
  e->SetF4(this->velocityLocalH, float4{local.x, local.y, local.z, 1.0f});
  const vector3 h(v.x, 0.0f, v.z);
  const float hs = h.Length();
  // physMovementAmt accumulates horizontal distance: at 4 units per second and dt = 0.5 it grows
  // by 2. A missing or non-float value restarts the sum.
  if (e->IsVarValid(this->movementAmtH, jEntity::Float)) e->SetF(this->movementAmtH, e->GetF(this->movementAmtH) + hs * dt);
  else e->SetF(this->movementAmtH, hs * dt);
  e->SetF(this->speedOutH, v.Length());
  e->SetF(this->horizSpeedH, hs);
  jODESensor* hover = this->FindSensor(this->hoverH);
  // isStanding follows the hover ray alone: it is set to 1 on a hit, and otherwise the variable is
  // removed.
  if (hover && hover->hit) e->SetI(this->isStandingH, 1);
  else e->RemVariable(this->isStandingH);
}

void jMobileODEComponent::ApplyResistance(float dt, vector3 movement) {
  jEntity* e = this->GetTargetEntity();
  // Resistance acts only while standing.
  if (e->GetI(this->isStandingH) == 0) return;
  jODESensor* hoverSensor = this->FindSensor(this->hoverH);
  jODESensor* standingSensor1 = this->FindSensor(this->standing1H);
  jODESensor* standingSensor2 = this->FindSensor(this->standing2H);
  jODESensor* standingSensor3 = this->FindSensor(this->standing3H);
  z_assert(hoverSensor);
  z_assert(standingSensor1);
  z_assert(standingSensor2);
  z_assert(standingSensor3);
  // movementResistHoriz holds resistance as speeds: x toward the facing, y away from it, and z and
  // w for the two sides, chosen by the sign of u against l.
  const float4 R = e->GetF4(this->resistHorizH);
  const float m = this->GetMass();
  const vector3 v = this->GetVelocity();
  const vector3 h(v.x, 0.0f, v.z);
  const float s = h.Length();
  // A stopped body returns here, which keeps u from a division by zero.
  if (s == 0.0f) return;
  const vector3 u = h / s;
  movement.y = 0.0f;
  const matrix44& T = e->GetTransform();
  // f and l are the negated third and first rows of the transform, used as the facing and side
  // axes.
  const vector3 f(-T.m[2][0], -T.m[2][1], -T.m[2][2]);
  const vector3 l(-T.m[0][0], -T.m[0][1], -T.m[0][2]);
  const float c = u.Dot(f);
  float r, w;
  if (c > 0.0f) {
    r = R.x;
    w = c;
  } else {
    r = R.y;
    w = -c;
  }
  // The front or back value is blended with the side value by how closely the motion lines up with
  // the facing. With R = (2, 4, 6, 8): moving straight along f gives c = 1 and r = 2; moving
  // sideways with u·l > 0 gives c = 0 and r = 6; c = 0.5 gives 0.5*2 + 0.5*6 = 4.
  r = r * w + (1.0f - w) * (u.Dot(l) > 0.0f ? R.z : R.w);
  // Above r the push against the motion is scaled by r. At or below r it is scaled by the whole
  // horizontal velocity, so a slow body is pushed back only in proportion to its own speed.
  if (s > r) this->AddImpulse(u * (-r * m / dt));
  else this->AddImpulse(h * (-m / dt));
  // Input with a part along the motion gets back some of what was just taken away.
  const float g = movement.Dot(u);
  if (movement.LengthSquared() > 0.0f && g > 0.0f) {
    float drive = 0.0f;
    float limit = 0.0f;
    this->GetDrive(drive, limit);
    if (s > r) {
      // Above r, the push is returned along the input only while the speed along it, s * g, is
      // under the limit. With s = 5 and g = 1, g*r comes back when the limit is 6 and nothing
      // comes back when it is 4.
      if (s * g < limit) this->AddImpulse(movement * (g * r * m / dt));
    } else {
      this->AddImpulse(movement * (g * s * m / dt));
    }
  }
}

// d comes from movementSpeed, replaced by movementSpeedOverride when set; L comes from
// movementMaxSpeed, replaced by movementMaxSpeedOverride when set. With scale 0.5 and top 4, an
// override of 10 becomes 5 and is then held to 4, while an override of 6 becomes 3 and stays.
void jMobileODEComponent::GetDrive(float& d, float& L) const {
  jEntity* e = this->GetTargetEntity();
  // The speeds a roll or an attack imposes are made for a body of a certain size. A world whose bodies are of
  // another size says so with "movementOverrideScale": the imposed speeds are then scaled to its bodies and
  // held to the body's own top speed, since on a smaller body they would throw it (and what it meets) about.
  // Without it they are taken as they are.
  const bool scaled = e->IsVarValid(this->overrideScaleH, 0);
  // The cap needs both the scale and a valid top speed; with the scale alone the overrides are
  // scaled but not held.
  const bool capped = scaled && e->IsVarValid(this->maxSpeedH, 0);
  const float top = e->GetF(this->maxSpeedH);
  const float scale = scaled ? e->GetF(this->overrideScaleH) : 1.0f;
  d = e->GetF(this->speedH);
  if (e->IsVarValid(this->speedOverrideH, 0)) {
    d = e->GetF(this->speedOverrideH) * scale;
    if (capped && d > top) d = top;
  }
  L = top;
  if (e->IsVarValid(this->maxSpeedOverrideH, 0)) {
    L = e->GetF(this->maxSpeedOverrideH) * scale;
    if (capped && L > top) L = top;
  }
}

// Jump state sits in movementJump: x is the push per unit of mass, y the vertical part of the jump
// direction, z the speed at which the push stops, and w a cooldown in seconds.
void jMobileODEComponent::ApplyMovement(float dt, vector3 movement) {
  jEntity* e = this->GetTargetEntity();
  float d = 0.0f;
  float L = 0.0f;
  this->GetDrive(d, L);
  const float m = this->GetMass();
  const vector3 v = this->GetVelocity();
  const bool standing = e->GetI(this->isStandingH) != 0;
  float4 J = e->GetF4(this->jumpH);
  // In the air both drive and limit shrink by movementAftertouch, and neither cooldown counting
  // nor a new jump happens.
  if (!standing) {
    const float a = e->GetF(this->aftertouchH);
    d *= a;
    L *= a;
  } else {
    // The cooldown counts down by dt and stops at zero rather than going negative.
    if (J.w > 0.0f) {
      J.w = J.w > dt ? J.w - dt : 0.0f;
      e->SetF4(this->jumpH, J);
    }
    // A jump starts on vertical input only when no jump timer runs and the cooldown is over. Its
    // push follows the current travel, with J.y as the up part: v = (3, 0, 4) gives (0.6, J.y,
    // 0.8) before normalising.
    if (movement.y != 0.0f && e->GetF(this->jumpTimerH) == 0.0f && J.w == 0.0f) {
      e->SetF(this->jumpTimerH, e->GetF(this->jumpTimerLengthH));
      vector3 vn = v;
      vn.Normalize();
      vector3 dir(vn.x, J.y, vn.z);
      dir.Normalize();
      const vector3 push = dir * (m * J.x);
      e->SetF4(this->jumpCurForceH, float4{push.x, push.y, push.z, 0.0f});
    }
  }
  const float timer = e->GetF(this->jumpTimerH);
  // While a jump runs, the cooldown is held at 0.2 s, so the next jump needs that long of standing
  // after it ends.
  if (timer != 0.0f) {
    J.w = 0.2f;
    e->SetF4(this->jumpH, J);
    // The stored push repeats each step while the input is held and the speed is below J.z.
    // Letting go or reaching J.z ends the jump by zeroing the timer.
    if (movement.y != 0.0f && v.Length() < J.z) {
      const vector3 P = Xyz(e->GetF4(this->jumpCurForceH));
      jODESensor* hover = this->FindSensor(this->hoverH);
      // The body under the hover ray is woken and gets the opposite force at the hit point.
      if (hover && hover->hitBody) {
        zOpendeLayer::BodyEnable(hover->hitBody);
        zOpendeLayer::BodyAddForceAtPos(hover->hitBody, P * (-1.0f / dt), hover->hitPos);
      }
      this->AddImpulse(P / dt);
      e->SetF(this->jumpTimerH, timer > dt ? timer - dt : 0.0f);
    } else {
      e->SetF(this->jumpTimerH, 0.0f);
    }
  }
  movement.y = 0.0f;
  vector3 h(v.x, 0.0f, v.z);
  const float s = h.Length();
  if (s > 0.0f) h = h / s;
  // g is the input's part along the horizontal travel; a stopped body keeps h at zero, so g = 0.
  const float g = movement.Dot(h);
  // Input across the motion, against it, or with no motion gets the full drive.
  if (!(g > 0.0f)) {
    this->AddImpulse(movement * (d * m / dt));
    return;
  }
  const float q = g * s;
  // Along the motion, the drive is cut to keep q, the speed along the input, under L. With d = 3
  // and L = 10: q = 5 gives the full 3, q = 8 gives 2, and q = 10 or more gives nothing.
  if (L - d > q) this->AddImpulse(movement * (d * m / dt));
  else if (q < L) this->AddImpulse(movement * ((L - q) * m / dt));
}

// Turns the collision records into messages to the own entity. A weapon geom's state-0 record
// against another named geom becomes OurWeaponHasHit. A vision geom's state-0 and state-2 records
// become EntityEnteredView and EntityLeftView.
void jMobileODEComponent::SendContactMessages() {
  if (!this->targetCollisionList) return;
  jEntity* e = this->GetTargetEntity();
  for (zNode* n = this->targetCollisionList->list.GetHead(); n; n = n->GetSucc()) {
    jODECollisionRecord* r = static_cast<jODECollisionRecord*>(n->GetPtr());
    auto* own = static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(r->ownGeom));
    auto* other = static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(r->otherGeom));
    // Geoms without a record in their user data are skipped.
    if (!own || !other) continue;
    int type = 0;
    const bool otherNamed = other->nameHandle != 0;
    // A weapon reports no hits on other weapons or on vision geoms, and a nameHandle of 0 counts
    // as unnamed.
    if (own->nameHandle == this->weaponH && r->state == 0 && otherNamed && other->nameHandle != this->weaponH &&
        other->nameHandle != this->visionH) {
      type = this->weaponHitH;
    } else if (own->nameHandle == this->visionH && otherNamed && other->nameHandle != this->visionH) {
      if (r->state == 0) type = this->enteredViewH;
      else if (r->state == 2) type = this->leftViewH;
    }
    if (!type) continue;
    // The message carries the other entity, a pointer to the record's contact position and the
    // other geom, and the own entity handles it at once.
    jEntityMsg msg(nullptr, type, jEntityMsg::FromPtr(other->entity), jEntityMsg::FromPtr(&r->position),
                   jEntityMsg::FromPtr(r->otherGeom));
    e->HandleMsg(&msg);
  }
}
