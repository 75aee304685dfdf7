// The physics component at run time: limbs, sensors, settings, forces,
// Process (springs, twist lock, limb rest, ageing of collision records) and
// the collision records of notify-only geoms.
#include <cmath>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jodecomponent.h"
#include "entity/jodeserver.h"

// ---- limbs ----

jODELimbRecord* jODEComponent::NewLimb(jEntity* e, jODEServer* server) {
  jODELimbRecord* limb = new jODELimbRecord;
  // The id comes from the entity's next-limb variable, and only AppendLimb advances it, so each
  // NewLimb must be followed by AppendLimb before the next one, or two limbs get the same id.
  limb->id = e->GetI(this->nextLimbUIDHandle);
  limb->bodyID = zOpendeLayer::BodyCreate(server->GetWorld());
  z_assert(limb->bodyID);
  return limb;
}

int jODEComponent::AppendLimb(jEntity* e, jODELimbRecord* limb) {
  // The limb list hangs off an entity variable. New limbs go at the tail, so the list keeps
  // creation order, unlike the sensor list.
  jODELimbRecord* head = static_cast<jODELimbRecord*>(e->GetObj(this->limbListHandle));
  if (!head) {
    e->SetObj(this->limbListHandle, limb);
  } else {
    while (head->next) head = head->next;
    head->next = limb;
  }
  // Setting the counter to one past the appended id keeps ids rising even if the variable was
  // changed between calls.
  e->SetI(this->nextLimbUIDHandle, limb->id + 1);
  return limb->id;
}

// Searches only the target entity's limbs and returns null when there is no target or no limb has
// the id.
jODELimbRecord* jODEComponent::FindLimb(int id) {
  jEntity* e = this->GetTargetEntity();
  if (!e) return nullptr;
  for (jODELimbRecord* l = static_cast<jODELimbRecord*>(e->GetObj(this->limbListHandle)); l; l = l->next)
    if (l->id == id) return l;
  return nullptr;
}

// Without a target entity, the call only records a template for later. With one, it builds the
// limb's body and universal joint at once.
int jODEComponent::AddUJointLimb(int parent, const vector3& pos, const quaternion& rot, const vector3& anchor) {
  jEntity* e = this->GetTargetEntity();
  if (!e) {
    // Returns 0 whenever RefuseWhileAttached reports a refusal.
    if (this->RefuseWhileAttached("AddUJointLimb")) return 0;
    // Parent ids must lie in [0, nextLimbID), so 0 is accepted as the parent and any later
    // template can name an earlier one.
    if (parent < 0 || parent >= this->nextLimbID) {
      z_printf("jODEComponent::AddUJointLimb() - Error: Specified parent limb ID %u doesn't exist, call failed.\n",
               (unsigned int)parent);
      return 0;
    }
    jODELimbTemplate* t = new jODELimbTemplate;
    t->id = this->nextLimbID++;
    t->parent = parent;
    t->position = pos;
    t->rotation = rot;
    t->anchor = anchor;
    jODELimbTemplate** tail = &this->limbTemplates;
    while (*tail) tail = &(*tail)->next;
    *tail = t;
    return t->id;
  }
  jODEServer* server = this->GetServer();
  if (!server) return 0;
  dBodyID parentBody = nullptr;
  // Parent 0 means the entity's own body, and only when targetBodyType is 0. Otherwise parentBody
  // stays null, and an ODE joint attached to a null body is fixed to the static world.
  if (parent != 0) {
    jODELimbRecord* p = this->FindLimb(parent);
    if (!p) {
      z_printf("jODEComponent::AddUJointLimb() - Error: Specified parent limb ID %u doesn't exist, call failed.\n",
               (unsigned int)parent);
      return 0;
    }
    parentBody = p->bodyID;
  } else if (this->targetBodyType == 0) {
    parentBody = static_cast<dBodyID>(e->GetObj(this->bodyIDHandle));
  }
  const vector3 epos = e->GetPosition();
  const quaternion erot = e->GetRot();
  jODELimbRecord* limbList = this->NewLimb(e, server);
  // Offsets are in the entity's frame. For example, an entity at (10,0,0) with identity rotation
  // and pos (0,2,0) puts the limb at (10,2,0).
  zOpendeLayer::BodySetPosition(limbList->bodyID, epos + erot.Rotate(pos));
  zOpendeLayer::BodySetQuaternion(limbList->bodyID, erot * rot);
  limbList->parentJointID = zOpendeLayer::JointCreateUniversal(server->GetWorld(), nullptr);
  z_assert(limbList->parentJointID);
  zOpendeLayer::JointAttach(limbList->parentJointID, parentBody, limbList->bodyID);
  // The anchor goes through the same entity-frame-to-world transform as the position.
  zOpendeLayer::JointSetUniversalAnchor(limbList->parentJointID, epos + erot.Rotate(anchor));
  return this->AppendLimb(e, limbList);
}

// The parent argument is ignored here; the ball joint always connects tempBodyID to the new limb.
int jODEComponent::AddBallJointLimb(int, const vector3& pos, const quaternion& rot, const vector3& anchor) {
  jEntity* e = this->GetTargetEntity();
  if (!e) {
    // Unlike the u-joint case, no template is kept, so without a target entity the call returns 0
    // whatever RefuseWhileAttached says.
    this->RefuseWhileAttached("AddBallJointLimb");
    return 0;
  }
  jODEServer* server = this->GetServer();
  if (!server) return 0;
  const vector3 epos = e->GetPosition();
  const quaternion erot = e->GetRot();
  jODELimbRecord* limbList = this->NewLimb(e, server);
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  // Each ball-joint limb gets a total mass of 1 spread over a 5x5x5 box. SetMass later changes
  // only the component's own body.
  zOpendeLayer::MassSetBoxTotal(&m, 1.0f, vector3(5.0f, 5.0f, 5.0f));
  zOpendeLayer::BodySetMass(limbList->bodyID, &m);
  zOpendeLayer::BodySetGravityMode(limbList->bodyID, this->gravityAffected);
  // Storing the entity as the body's data lets collision code get from a limb body back to its
  // entity.
  zOpendeLayer::BodySetData(limbList->bodyID, e);
  zOpendeLayer::BodySetPosition(limbList->bodyID, epos + erot.Rotate(pos));
  zOpendeLayer::BodySetQuaternion(limbList->bodyID, rot * erot);
  limbList->parentJointID = zOpendeLayer::JointCreateBall(server->GetWorld(), nullptr);
  z_assert(limbList->parentJointID);
  zOpendeLayer::JointAttach(limbList->parentJointID, this->tempBodyID, limbList->bodyID);
  zOpendeLayer::JointSetBallAnchor(limbList->parentJointID, epos + erot.Rotate(anchor));
  return this->AppendLimb(e, limbList);
}

// In template mode, only the first template with the id is updated; false means no template had
// it.
bool jODEComponent::SetUJointLimbArgs(int id, vector3& axis1, vector3& axis2, float lo, float hi, float lo2, float hi2) {
  if (!this->GetTargetEntity()) {
    if (this->RefuseWhileAttached("SetUJointLimbArgs")) return false;
    for (jODELimbTemplate* t = this->limbTemplates; t; t = t->next) {
      if (t->id != id) continue;
      t->axis1 = axis1;
      t->axis2 = axis2;
      t->loStop = lo;
      t->hiStop = hi;
      t->loStop2 = lo2;
      t->hiStop2 = hi2;
      return true;
    }
    return false;
  }
  jODELimbRecord* l = this->FindLimb(id);
  if (!l) {
    z_printf("jODEComponent::SetUJointLimbArgs() - Error: limb ID '%i' was not found on the targetted entity.  Call failed.\n", id);
    return false;
  }
  if (!l->parentJointID || zOpendeLayer::JointGetType(l->parentJointID) != dJointTypeUniversal) {
    z_printf("jODEComponent::SetUJointLimbArgs() - Error: limb ID '%i' was not of type u-joint.  Call failed.\n", id);
    return false;
  }
  // The axes are given in the limb's local frame and rotated into world space by the body's
  // current orientation. Because they are references, the caller's vectors come back rotated.
  const quaternion q = zOpendeLayer::BodyGetQuaternion(l->bodyID);
  axis1 = q.Rotate(axis1);
  axis2 = q.Rotate(axis2);
  // A false return here stands for zero or parallel axes, in which case no stops or motor are set.
  if (!zOpendeLayer::JointSetUniversalAxes(l->parentJointID, axis1, axis2)) {
    z_printf("jODEComponent::SetUJointLimbArgs() - Error: the axes of limb ID '%i' are zero or parallel.  Call failed.\n",
             id);
    return false;
  }
  zOpendeLayer::JointSetUniversalParam(l->parentJointID, dParamLoStop, lo);
  zOpendeLayer::JointSetUniversalParam(l->parentJointID, dParamHiStop, hi);
  zOpendeLayer::JointSetUniversalParam(l->parentJointID, dParamLoStop2, lo2);
  zOpendeLayer::JointSetUniversalParam(l->parentJointID, dParamHiStop2, hi2);
  // A target velocity of 0 with a maximum force of 10 makes the joint motor act as friction
  // against swinging.
  zOpendeLayer::JointSetUniversalParam(l->parentJointID, dParamVel, 0.0f);
  zOpendeLayer::JointSetUniversalParam(l->parentJointID, dParamFMax, 10.0f);
  return true;
}

// ---- sensors ----

jODESensor* jODEComponent::FindSensor(int handle) {
  // Same lookup rule as FindLimb: null without a target entity or when no sensor has the handle.
  jEntity* e = this->GetTargetEntity();
  if (!e) return nullptr;
  for (jODESensor* s = static_cast<jODESensor*>(e->GetObj(this->sensorListHandle)); s; s = s->next)
    if (s->handle == handle) return s;
  return nullptr;
}

bool jODEComponent::AddSensor(const jODESensorTemplate& t) {
  // The length check runs before the mode is chosen, so it applies to templates as well.
  if (!zOpendeLayer::IsValidSize(t.length)) {
    z_printf("jODEComponent::AddSensor(): the length must be finite and not negative.  Call failed.\n");
    return false;
  }
  jEntity* e = this->GetTargetEntity();
  // The mode depends on whether a body exists, not on whether there is a target entity. An entity
  // without a body still gets a template.
  if (!this->tempBodyID) {
    if (this->RefuseWhileAttached("AddSensor")) return false;
    // Only a warning: the template is still stored.
    if (this->bodyType == 1)
      z_printf("jODEComponent::AddSensor(): While it is allowable, did you really mean to add a sensor to to "
               "jODEComponent '%s'?  It is of type 1, which can not have sensors.\n",
               this->GetName());
    jODESensorTemplateNode* n = new jODESensorTemplateNode;
    n->t = t;
    jODESensorTemplateNode** tail = &this->sensorTemplates;
    while (*tail) tail = &(*tail)->next;
    *tail = n;
    return true;
  }
  z_assert(this->refPhysServer.isvalid());
  // Handles must be unique per entity, because the handle is also used as an entity variable
  // below.
  if (this->FindSensor(t.handle)) {
    z_printf("jODEComponent::AddSensor(): target entity '%s' already has a sensor of handle '%i'.  Call failed.\n",
             e->GetEntityName(), t.handle);
    return false;
  }
  jODESensor* s = NewSensor(e, t);
  // The ray is created outside any space and wrapped in a transform that is placed in the dynamic
  // space. The transform is bound to the body, so the ray moves with it at its own offset.
  s->rayGeomID = zOpendeLayer::CreateRay(nullptr, t.length);
  s->transformID = zOpendeLayer::CreateGeomTransform(this->GetServer()->GetDynamicSpace());
  zOpendeLayer::GeomTransformSetGeom(s->transformID, s->rayGeomID);
  zOpendeLayer::GeomRaySet(s->rayGeomID, t.origin, t.direction);
  zOpendeLayer::GeomRaySetClosestHit(s->rayGeomID, true);
  // Both geoms carry the sensor pointer, so a collision callback can reach the sensor from either
  // geom.
  zOpendeLayer::GeomSetData(s->rayGeomID, s);
  zOpendeLayer::GeomSetData(s->transformID, s);
  zOpendeLayer::GeomSetBody(s->transformID, this->tempBodyID);
  // Sensors are pushed at the head, so the list runs newest first.
  s->next = static_cast<jODESensor*>(e->GetObj(this->sensorListHandle));
  e->SetObj(this->sensorListHandle, s);
  // The sensor is also stored under its own handle, so the sensor is a variable of the entity as
  // well as a list member.
  e->SetObj(s->handle, s);
  return true;
}

// ---- settings ----

void jODEComponent::SetEnabled(bool b) {
  // With a body, the body itself is enabled or disabled. Otherwise the value goes to the component
  // or to the templates, chosen by templateTargetLimb.
  if (this->tempBodyID) {
    if (b) zOpendeLayer::BodyEnable(this->tempBodyID);
    else zOpendeLayer::BodyDisable(this->tempBodyID);
    return;
  }
  if (this->RefuseWhileAttached("SetEnabled")) return;
  // templateTargetLimb 0 selects the component's own setting; any other value updates every
  // template with that id.
  if (this->templateTargetLimb == 0) {
    this->enabled = b;
    return;
  }
  for (jODELimbTemplate* t = this->limbTemplates; t; t = t->next)
    if (t->id == this->templateTargetLimb) t->enabled = b;
}

bool jODEComponent::GetEnabled() {
  // A target entity without a body reports false rather than the stored flag.
  if (this->GetTargetEntity()) return this->tempBodyID && zOpendeLayer::BodyIsEnabled(this->tempBodyID);
  return this->enabled;
}

void jODEComponent::SetMass(float m, const vector3& lengths) {
  // A NaN mass fails !(m > 0), a NaN length fails its >= 0 test, and an infinite length is caught
  // by the finite-sum test. For example, m = 0 or lengths (1,-1,1) are rejected.
  if (!(m > 0.0f) || !std::isfinite(m) || !(lengths.x >= 0 && lengths.y >= 0 && lengths.z >= 0) ||
      !std::isfinite(lengths.x + lengths.y + lengths.z)) {
    z_printf("jODEComponent::SetMass() - Error: mass %f must be above 0 and box lengths finite.  Call failed.\n", (double)m);
    return;
  }
  if (this->GetTargetEntity()) {
    if (!this->tempBodyID) {
      z_printf("jODEComponent::SetMass() - Error: the target entity has no body.  Call failed.\n");
      return;
    }
    dMass dm;
    zOpendeLayer::MassSetZero(&dm);
    // The total mass m is spread over a box of the given lengths, which also sets the inertia.
    zOpendeLayer::MassSetBoxTotal(&dm, m, lengths);
    zOpendeLayer::BodySetMass(this->tempBodyID, &dm);
    return;
  }
  if (this->RefuseWhileAttached("SetMass")) return;
  if (this->templateTargetLimb == 0) {
    this->mass = m;
    this->boxLengths = lengths;
    return;
  }
  for (jODELimbTemplate* t = this->limbTemplates; t; t = t->next)
    if (t->id == this->templateTargetLimb) {
      t->mass = m;
      t->boxLengths = lengths;
    }
}

float jODEComponent::GetMass() {
  if (this->GetTargetEntity()) {
    // A target without a body weighs 0, so spring forces scaled by GetMass become zero for it.
    if (!this->tempBodyID) return 0.0f;
    dMass m;
    zOpendeLayer::BodyGetMass(this->tempBodyID, &m);
    return (float)m.mass;
  }
  return this->mass;
}

void jODEComponent::SetFriction(float f) {
  if (jEntity* e = this->GetTargetEntity()) {
    // On an entity, friction lives in an entity float variable, not on the body.
    e->SetF(this->frictionHandle, f);
    return;
  }
  if (this->RefuseWhileAttached("SetFriction")) return;
  this->friction = f;
}

float jODEComponent::GetFriction() {
  if (jEntity* e = this->GetTargetEntity()) return e->GetF(this->frictionHandle);
  return this->friction;
}

void jODEComponent::SetGravityAffected(bool b) {
  if (this->tempBodyID) {
    zOpendeLayer::BodySetGravityMode(this->tempBodyID, b);
    return;
  }
  if (this->RefuseWhileAttached("SetGravityAffected")) return;
  this->gravityAffected = b;
}

bool jODEComponent::GetGravityAffected() {
  if (this->tempBodyID) return zOpendeLayer::BodyGetGravityMode(this->tempBodyID);
  return this->gravityAffected;
}

void jODEComponent::SetTwistLock(bool b) {
  if (jEntity* e = this->GetTargetEntity()) {
    // On an entity, the lock is the variable's presence: Process tests only that it is valid, so
    // the stored 1.0 itself is never read.
    if (b) e->SetF(this->twistLockHandle, 1.0f);
    else if (e->IsVarValid(this->twistLockHandle, 0)) e->RemVariable(this->twistLockHandle);
    return;
  }
  if (this->RefuseWhileAttached("SetTwistLock")) return;
  this->twistLock = b;
}

namespace {
// The log line of a velocity getter without a body.
void NoVelocity(const char* op, jEntity* e, int type) {
  // Target body type 1 gets its own message; every other case, including no entity, gets the
  // generic one.
  if (e && type == 1)
    z_printf("jODEComponent::%s() - %s target entity is of type Static, and therefore has no velocity.\n", op,
             e->GetEntityName());
  else
    z_printf("jODEComponent::%s() - component either has no target entity, or has a target entity of unknown body "
             "type.  Call failed.\n",
             op);
}
}  // namespace

vector3 jODEComponent::GetVelocity() {
  // Without a body, the call logs and returns a zero vector rather than failing.
  if (this->tempBodyID) return zOpendeLayer::BodyGetLinearVel(this->tempBodyID);
  NoVelocity("GetVelocity", this->GetTargetEntity(), this->targetBodyType);
  return vector3(0, 0, 0);
}

vector3 jODEComponent::GetAngularVelocity() {
  if (this->tempBodyID) return zOpendeLayer::BodyGetAngularVel(this->tempBodyID);
  NoVelocity("GetAngularVelocity", this->GetTargetEntity(), this->targetBodyType);
  return vector3(0, 0, 0);
}

// ---- forces ----

bool jODEComponent::PrepareForce(const char* op) {
  // Every limb body is woken before the main body is checked, so even a call that fails still
  // wakes the limbs.
  jEntity* e = this->GetTargetEntity();
  if (e)
    for (jODELimbRecord* l = static_cast<jODELimbRecord*>(e->GetObj(this->limbListHandle)); l; l = l->next)
      zOpendeLayer::BodyEnable(l->bodyID);
  // A disabled body would not move in the next step, so it is enabled before the force is added.
  // True means tempBodyID is valid for the caller.
  if (this->tempBodyID) {
    zOpendeLayer::BodyEnable(this->tempBodyID);
    return true;
  }
  if (e && this->targetBodyType == 1)
    z_printf("jODEComponent::%s() - %s target entity is of type Controlled, and therefore can not recieve forces.\n", op,
             e->GetEntityName());
  else
    z_printf("jODEComponent::%s() - component either has no target entity, or has a target entity of unknown body "
             "type.  Call failed.\n",
             op);
  return false;
}

void jODEComponent::AddImpulse(const vector3& f) {
  // Each of these adds to the body's force or torque accumulator, which ODE applies and clears in
  // the next step; nothing is applied at once.
  if (this->PrepareForce("AddImpulse")) zOpendeLayer::BodyAddForce(this->tempBodyID, f);
}
void jODEComponent::AddRelImpulse(const vector3& f) {
  if (this->PrepareForce("AddRelImpulse")) zOpendeLayer::BodyAddRelForce(this->tempBodyID, f);
}
void jODEComponent::AddImpulseAtPos(const vector3& f, const vector3& p) {
  if (this->PrepareForce("AddImpulseAtPos")) zOpendeLayer::BodyAddForceAtPos(this->tempBodyID, f, p);
}
void jODEComponent::AddImpulseAtRelPos(const vector3& f, const vector3& p) {
  if (this->PrepareForce("AddImpulseAtRelPos")) zOpendeLayer::BodyAddForceAtRelPos(this->tempBodyID, f, p);
}
void jODEComponent::AddRelImpulseAtRelPos(const vector3& f, const vector3& p) {
  if (this->PrepareForce("AddRelImpulseAtRelPos")) zOpendeLayer::BodyAddRelForceAtRelPos(this->tempBodyID, f, p);
}
void jODEComponent::AddTwist(const vector3& t) {
  if (this->PrepareForce("AddTwist")) zOpendeLayer::BodyAddTorque(this->tempBodyID, t);
}
void jODEComponent::AddRelTwist(const vector3& t) {
  if (this->PrepareForce("AddRelTwist")) zOpendeLayer::BodyAddRelTorque(this->tempBodyID, t);
}

// ---- geom records ----

int jODEComponent::GetNumGeoms() {
  // With a target, the entity's geom records are counted; without one, the templates are counted.
  int n = 0;
  if (jEntity* e = this->GetTargetEntity()) {
    for (jODEGeomRecord* r = static_cast<jODEGeomRecord*>(e->GetObj(this->geomListHandle)); r; r = r->next) n++;
    return n;
  }
  for (jODEGeomTemplate* t = this->geomTemplates; t; t = t->next) n++;
  return n;
}

jODEGeomRecord* jODEComponent::GetGeomAt(int n) {
  z_assert(this->targetEntity.isvalid());
  jODEGeomRecord* r = static_cast<jODEGeomRecord*>(this->GetTargetEntity()->GetObj(this->geomListHandle));
  // Walks n links and returns null if the list is too short or n is negative. With three records,
  // n = 3 ends on null and n = -1 never moves.
  for (; r && n > 0; n--) r = r->next;
  return n == 0 ? r : nullptr;
}

jODEGeomRecord* jODEComponent::FindGeom(int id) {
  z_assert(this->targetEntity.isvalid());
  return FindGeomIn(static_cast<jODEGeomRecord*>(this->GetTargetEntity()->GetObj(this->geomListHandle)), id);
}

// Returns the first record with a matching id, or null.
jODEGeomRecord* jODEComponent::FindGeomIn(jODEGeomRecord* head, int id) {
  for (jODEGeomRecord* r = head; r; r = r->next)
    if (r->id == id) return r;
  return nullptr;
}

// ---- the step ----

void jODEComponent::Process(float dt, int pass) {
  jComponent::Process(dt, pass);
  jEntity* e = this->GetTargetEntity();
  // Only body type 0 is stepped here. e is used without a check past this point, so type 0 relies
  // on a target being set.
  if (this->targetBodyType != 0) return;
  // One walk over the entity's variables for the step (the springs change none of them).
  const int handles[3] = {this->sensorListHandle, this->twistLockHandle, this->limbListHandle};
  zVariable* vars[3];
  e->FindVars(handles, 3, vars);
  jODESensor* sensors = static_cast<jODESensor*>(jEntity::VarObj(vars[0]));
  const bool twistLocked = jEntity::VarValid(vars[1]);
  jODELimbRecord* limbs = static_cast<jODELimbRecord*>(jEntity::VarObj(vars[2]));
  // Springs run before the twist lock. Their off-centre forces add torque, which the lock then
  // discards by zeroing the torque and angular velocity.
  this->ProcessSprings(e, sensors, dt);
  if (twistLocked && this->tempBodyID) {
    // Forcing the body's rotation back to the entity's keeps the body from turning while locked.
    zOpendeLayer::BodySetQuaternion(this->tempBodyID, e->GetRot());
    zOpendeLayer::BodySetTorque(this->tempBodyID, vector3(0, 0, 0));
    zOpendeLayer::BodySetAngularVel(this->tempBodyID, vector3(0, 0, 0));
  }
  this->ProcessLimbs(e, limbs);
  // Ageing runs last, after this step's springs and limbs.
  this->AgeCollisions();
}

void jODEComponent::ProcessSprings(jEntity* e, jODESensor* sensors, float dt) {
  for (jODESensor* s = sensors; s; s = s->next) {
    if (this->tempBodyID && s->spring && s->hit) {
      // r is the rest length and d the hit depth along the ray. Both gains being zero means
      // nothing is applied.
      const float r = s->restLength, k1 = s->compressGain, k2 = s->extendGain, d = s->hitDepth;
      vector3 start, dir;
      s->GetRay(start, dir);
      const quaternion R = e->GetRot();
      const vector3 v = zOpendeLayer::BodyGetLinearVel(this->tempBodyID);
      const float speed = v.Length();
      // The body's speed along n, or 0 when it is at rest.
      auto along = [&](const vector3& n) { return speed > 0.0f ? (v / speed).Dot(n) * speed : 0.0f; };
      vector3 F(0, 0, 0);
      bool apply = false;
      // Compression pushes against the ray direction. For r=1, d=0.6, k1=2, a=0.8; with w=0.3 and
      // dt=0.02, F = n*25, a velocity change of 0.5 per step once scaled by mass.
      if (k1 != 0.0f && d < r) {
        const vector3 n = R.Rotate(dir) * -1.0f;
        const float a = (r - d) * k1, w = along(n);
        if (a > w) F = n * ((a - w) / dt);
        else if ((r - d) > w) F = n * (((r - d) - w) / dt);
        apply = true;
      } else if (k2 != 0.0f) {
        const vector3 n = R.Rotate(dir);
        const float b = (d - r) * k2, w = along(n);
        F = b < w ? n * (-b / dt) : n * (b / dt);
        apply = true;
      }
      if (apply) {
        // Scaling by mass makes F*dt/m the chosen velocity change whatever the body weighs.
        F = F * this->GetMass();
        this->AddImpulseAtRelPos(F, start);
        // The hit body gets the equal and opposite force at the hit point, after being woken so
        // the force takes effect.
        if (s->hitBody) {
          zOpendeLayer::BodyEnable(s->hitBody);
          zOpendeLayer::BodyAddForceAtPos(s->hitBody, F * -1.0f, s->hitPos);
        }
      }
    }
    // Every sensor is reset each step, spring or not, so a hit lasts only until the collision pass
    // sets it again. Full length means no hit.
    s->hit = false;
    s->hitDepth = s->length;
  }
}

void jODEComponent::ProcessLimbs(jEntity* e, jODELimbRecord* limbs) {
  if (!limbs) return;
  dWorldID w = this->GetServer()->GetWorld();
  // Squared speeds are compared against four times the world's auto-disable thresholds.
  const float lt = 4.0f * zOpendeLayer::WorldGetAutoDisableLinearThreshold(w);
  const float at = 4.0f * zOpendeLayer::WorldGetAutoDisableAngularThreshold(w);
  // For example, 10 auto-disable steps give h = 5 quiet steps before the group sleeps.
  const unsigned int h = (unsigned int)(zOpendeLayer::WorldGetAutoDisableSteps(w) / 2);
  dBodyID mainBody = static_cast<dBodyID>(e->GetObj(this->bodyIDHandle));
  const vector3 zero(0, 0, 0);
  auto quiet = [&](dBodyID b) {
    return zOpendeLayer::BodyGetLinearVel(b).LengthSquared() < lt && zOpendeLayer::BodyGetAngularVel(b).LengthSquared() < at;
  };
  // A jointed body sleeps and wakes as a whole. ODE puts bodies to sleep one by one, and wakes a sleeping body
  // that is jointed to a moving one only within its step; the near callback, which skips pairs of resting and
  // static geoms, has given it no contacts for that step then, and it drops through what it lies on, over and
  // over, a ragdoll that never comes to rest. So while any of its bodies moves, all of them are awake.
  bool anyAwake = mainBody && zOpendeLayer::BodyIsEnabled(mainBody);
  // Stops at the first awake limb.
  for (jODELimbRecord* l = limbs; l && !anyAwake; l = l->next) anyAwake = zOpendeLayer::BodyIsEnabled(l->bodyID);
  if (anyAwake) {
    if (mainBody) zOpendeLayer::BodyEnable(mainBody);
    for (jODELimbRecord* l = limbs; l; l = l->next) zOpendeLayer::BodyEnable(l->bodyID);
  }
  bool asleep = true;
  // Every counter at h or more marks a group that this code put to sleep, since it sets counters
  // to h when it does.
  for (jODELimbRecord* l = limbs; l; l = l->next) asleep = asleep && l->restCounter >= h;
  if (asleep) {
    bool wake = false;
    for (jODELimbRecord* l = limbs; l && !wake; l = l->next) {
      // A limb with speed, or a pending force or torque, wakes the whole group.
      wake = !quiet(l->bodyID) || zOpendeLayer::BodyGetForce(l->bodyID).LengthSquared() > 0.0f ||
             zOpendeLayer::BodyGetTorque(l->bodyID).LengthSquared() > 0.0f;
    }
    if (wake) {
      if (mainBody) {
        zOpendeLayer::BodyEnable(mainBody);
        // Woken bodies restart from rest, and their counters go back to 0.
        zOpendeLayer::BodySetLinearVel(mainBody, zero);
        zOpendeLayer::BodySetAngularVel(mainBody, zero);
      }
      for (jODELimbRecord* l = limbs; l; l = l->next) {
        zOpendeLayer::BodyEnable(l->bodyID);
        zOpendeLayer::BodySetLinearVel(l->bodyID, zero);
        zOpendeLayer::BodySetAngularVel(l->bodyID, zero);
        l->restCounter = 0;
      }
    }
  }
  // m is the longest quiet run among enabled limbs; disabled limbs keep their counters.
  unsigned int m = 0;
  for (jODELimbRecord* l = limbs; l; l = l->next) {
    if (!zOpendeLayer::BodyIsEnabled(l->bodyID)) continue;
    l->restCounter = quiet(l->bodyID) ? l->restCounter + 1 : 0;
    if (l->restCounter > m) m = l->restCounter;
  }
  // One limb quiet for h steps sleeps the whole group, even while others move. A group ODE woke
  // but left quiet keeps counters of h, so it is put back to sleep this step.
  if (m < h) return;
  auto sleep = [&](dBodyID b) {
    zOpendeLayer::BodySetAngularVel(b, zero);
    zOpendeLayer::BodySetLinearVel(b, zero);
    zOpendeLayer::BodySetForce(b, zero);
    zOpendeLayer::BodySetTorque(b, zero);
    zOpendeLayer::BodyDisable(b);
  };
  if (mainBody) sleep(mainBody);
  for (jODELimbRecord* l = limbs; l; l = l->next) {
    sleep(l->bodyID);
    // Counters of h make the asleep test above hold on later steps.
    l->restCounter = h;
  }
}

void jODEComponent::AgeCollisions() {
  // The list is cached only when HandleCollision created it for the target entity.
  if (!this->targetCollisionList) return;
  const int now = this->GetServer()->GetStepCount();
  zNode* n = this->targetCollisionList->list.GetHead();
  while (n) {
    // The successor is read before Remove unlinks the node.
    zNode* next = n->GetSucc();
    jODECollisionRecord* r = static_cast<jODECollisionRecord*>(n->GetPtr());
    // States: 0 is new, 1 is continuing, 2 is unmatched last step. A record missed for one step
    // turns 2 and is deleted on its second missed step.
    if (r->stamp != now) {
      if (r->state == 2) {
        n->Remove();
        delete r;
      } else {
        r->state = 2;
      }
    }
    n = next;
  }
}

bool jODEComponent::HandleCollision(jEntity* entity, dGeomID geom, jEntity*, const dContactGeom& contact) {
  const int now = this->GetServer()->GetStepCount();
  // The list belongs to the colliding entity and is created on its first contact.
  jODECollisionList* cl = static_cast<jODECollisionList*>(entity->GetObj(this->collisionListHandle));
  if (!cl) {
    cl = new jODECollisionList;
    entity->SetObj(this->collisionListHandle, cl);
    if (this->GetTargetEntity() == entity) this->targetCollisionList = cl;
  } else {
    for (zNode* n = cl->list.GetHead(); n; n = n->GetSucc()) {
      jODECollisionRecord* r = static_cast<jODECollisionRecord*>(n->GetPtr());
      // A pair already stamped this step isn't matched, so each further contact of it in the same
      // step adds another record.
      if (r->ownGeom == geom && r->stamp != now && (r->otherGeom == contact.g1 || r->otherGeom == contact.g2)) {
        r->stamp = now;
        // A pair seen again after a one-step gap starts over as new (0); otherwise it continues
        // (1).
        r->state = r->state == 2 ? 0 : 1;
        return true;
      }
    }
  }
  jODECollisionRecord* r = new jODECollisionRecord;
  // The node points back to its record so list walks can reach the record.
  r->node.SetPtr(r);
  r->stamp = now;
  r->state = 0;
  r->ownGeom = geom;
  // The other geom is whichever of g1 and g2 is not this one.
  r->otherGeom = contact.g1 == geom ? contact.g2 : contact.g1;
  zOdeToVector3(contact.pos, r->position);
  cl->list.AddHead(&r->node);
  return true;
}
