// The physics server: fixed steps, the near callback and the pose write-back.
#include "entity/jodeserver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jodecomponent.h"
#include "entity/jodedeferredmesh.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(jODEServer, jodeserver, "jentityserver")

namespace {
// A geom that still carries a heightmap's stand-in: the collide passes skip it, since ResolveStandIns gave
// the real triangles, before the passes, to every one that a geom of the passes could touch.
bool IsStandIn(const jODEGeomRecord* rec) { return rec && rec->deferred; }

bool IsFinite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The entity's physics component (the server's consistency check).
jODEComponent* PhysComp(jEntity* e, int classHandle) {
  // GetComponentByClass is asserted non-null. Every entity that Step visits (type mask bit 4) must
  // carry a physics component.
  jODEComponent* physComp = static_cast<jODEComponent*>(e->GetComponentByClass(classHandle, 1));
  z_assert(physComp);
  return physComp;
}
}  // namespace

// The handles stay -1 until Open looks them up, so Open must run before Trigger. The world starts
// with gravity -9.81 on y and 5 quick-step iterations. A body auto-disables after 10 steps with
// linear and angular speed under the 0.008 thresholds.
jODEServer::jODEServer()
    : bodyTypeHandle(-1),
      bodyIDHandle(-1),
      twistLockHandle(-1),
      frictionHandle(-1),
      classHandle(-1),
      origPosHandle(-1),
      origRotHandle(-1),
      sensorListHandle(-1),
      collisionListHandle(-1),
      accumulator(0.0),
      gravity(0.0f, -9.81f, 0.0f),
      stepCount(0) {
  this->world = zOpendeLayer::WorldCreate();
  zOpendeLayer::WorldSetGravity(this->world, this->gravity);
  zOpendeLayer::WorldSetAutoDisableFlag(this->world, true);
  zOpendeLayer::WorldSetQuickStepNumIterations(this->world, 5);
  zOpendeLayer::WorldSetAutoDisableLinearThreshold(this->world, 0.008f);
  zOpendeLayer::WorldSetAutoDisableAngularThreshold(this->world, 0.008f);
  zOpendeLayer::WorldSetAutoDisableSteps(this->world, 10);
  this->dynamicSpace = zOpendeLayer::HashSpaceCreate(nullptr);
  this->staticSpace = zOpendeLayer::HashSpaceCreate(nullptr);
  this->contactGroup = zOpendeLayer::JointGroupCreate();
  // Collide and RayHit reuse this one contact array as scratch. The surface mode is set once here,
  // and Collide changes only mu.
  this->contacts = new dContact[MaxContacts];
  for (int i = 0; i < MaxContacts; i++) {
    this->contacts[i] = dContact{};
    // Friction-pyramid approximation in both directions.
    this->contacts[i].surface.mode = dContactApprox1_1 | dContactApprox1_2;
    this->contacts[i].surface.mu = 0;
  }
}

// probeRay exists only after a CastStaticRay. The geoms and spaces go before the contact group and
// the world.
jODEServer::~jODEServer() {
  if (this->probeRay) zOpendeLayer::GeomDestroy(this->probeRay);
  delete[] this->contacts;
  zOpendeLayer::SpaceDestroy(this->dynamicSpace);
  zOpendeLayer::SpaceDestroy(this->staticSpace);
  zOpendeLayer::JointGroupDestroy(this->contactGroup);
  zOpendeLayer::WorldDestroy(this->world);
}

// The base Open runs first; the handles below all come from the parent manager's variable names.
void jODEServer::Open() {
  jEntityServer::Open();
  jEntityManager* em = this->parentManager;
  this->bodyTypeHandle = em->GetVarHandleByName("physBodyType");
  this->bodyIDHandle = em->GetVarHandleByName("physBodyID");
  this->twistLockHandle = em->GetVarHandleByName("physTwistLock");
  this->frictionHandle = em->GetVarHandleByName("physStaticFriction");
  this->classHandle = em->GetVarHandleByName("jodecomponent");
  this->origPosHandle = em->GetVarHandleByName("physStaticOrigPos");
  this->origRotHandle = em->GetVarHandleByName("physStaticOrigRot");
  this->sensorListHandle = em->GetVarHandleByName("physSensorList");
  this->collisionListHandle = em->GetVarHandleByName("physCollisionList");
  this->limbListHandle = em->GetVarHandleByName("physLimbList");
  this->startPosHandle = em->GetVarHandleByName("physStartPos");
  this->returnCountHandle = em->GetVarHandleByName("physReturnCount");
  this->strayCountHandle = em->GetVarHandleByName("physStrayCount");
}

bool jODEServer::HandleMsg(jServerMsg*) { return false; }

void jODEServer::SetGravity(const vector3& g) {
  this->gravity = g;
  zOpendeLayer::WorldSetGravity(this->world, g);
}

// A fixed-step accumulator drives the physics. If dt equals 2.5 step lengths, two steps run and
// half a step carries over. Because the test is strict, exactly one step's worth waits for more
// time. WriteBack runs on every Trigger, even when no step ran.
void jODEServer::Trigger(float dt) {
  jEntityServer::Trigger(dt);
  this->accumulator += (double)dt;
  const double step = (double)StepLength;
  while (this->accumulator > step) {
    this->Step();
    this->accumulator -= step;
  }
  this->WriteBack();
}

void jODEServer::Step() {
  jEntityManager* em = this->parentManager;
  // A component's Process may delete entities (a character that dies): walk by stamp.
  const uint32_t stamp = em->BeginWalk();
  for (jEntity* e = em->GetFirstEntity(); e; e = em->NextInWalk(e, stamp)) {
    if (!(e->GetTypeMask() & 4)) continue;
    jODEComponent* physComp = PhysComp(e, this->classHandle);
    // The old target is held in a zRef. If Process deletes it, null is restored instead of a
    // dangling pointer.
    zRef<jEntity> oldTarget;
    oldTarget.set(physComp->GetTargetEntity());
    const int oldLimb = physComp->GetTargetLimb();
    if (physComp->SetTargetEntity(e, true)) physComp->Process(StepLength, 4);
    physComp->SetTargetEntity(oldTarget.isvalid() ? oldTarget.getunsafe() : nullptr, true);
    physComp->SetTargetLimb(oldLimb);
  }
  this->stepCount++;
  // The previous step's contact joints had to survive its WorldQuickStep. They are dropped here,
  // before the passes below create new ones.
  zOpendeLayer::JointGroupEmpty(this->contactGroup);
  if (!this->standIns.empty()) this->ResolveStandIns();
  // Dynamic geoms are tested against static ones and against each other. Static-static pairs are
  // never tested.
  zOpendeLayer::SpaceCollide2((dGeomID)this->dynamicSpace, (dGeomID)this->staticSpace, this, NearCallback);
  zOpendeLayer::SpaceCollide(this->dynamicSpace, this, NearCallback);
  zOpendeLayer::WorldQuickStep(this->world, StepLength);
  if (this->hasBounds) this->KeepInside();
}

// Rejects non-finite values and empty or inverted boxes; for example, minX == maxX returns false.
// The floor may be any finite value. Bounds are enforced in Step only once hasBounds is set.
bool jODEServer::SetWorldBounds(float minX, float minZ, float maxX, float maxZ, float floor) {
  const bool finite = std::isfinite(minX) && std::isfinite(minZ) && std::isfinite(maxX) && std::isfinite(maxZ) &&
                      std::isfinite(floor);
  if (!finite || !(minX < maxX) || !(minZ < maxZ)) {
    z_printf("jODEServer::SetWorldBounds() - Error: bounds x %f..%f, z %f..%f, floor %f are not a box.  Call failed.\n",
             double(minX), double(maxX), double(minZ), double(maxZ), double(floor));
    return false;
  }
  this->boundsMinX = minX;
  this->boundsMinZ = minZ;
  this->boundsMaxX = maxX;
  this->boundsMaxZ = maxZ;
  this->boundsFloor = floor;
  this->hasBounds = true;
  return true;
}

void jODEServer::GetWorldBounds(float& minX, float& minZ, float& maxX, float& maxZ, float& floor) const {
  minX = this->boundsMinX;
  minZ = this->boundsMinZ;
  maxX = this->boundsMaxX;
  maxZ = this->boundsMaxZ;
  floor = this->boundsFloor;
}

// Disabled bodies are left alone. x and z are clamped into the box, and only the outward part of
// the velocity is removed. For example, with minX -10, a body at x -12 moving at -3 ends at -10
// with speed 0, while a speed of +2 would be kept. y is never clamped.
void jODEServer::HoldBody(dBodyID body) const {
  if (!zOpendeLayer::BodyIsEnabled(body)) return;
  vector3 p = zOpendeLayer::BodyGetPosition(body);
  vector3 v = zOpendeLayer::BodyGetLinearVel(body);
  bool held = false;
  if (p.x < this->boundsMinX) {
    p.x = this->boundsMinX, v.x = std::max(v.x, 0.0f), held = true;
  } else if (p.x > this->boundsMaxX) {
    p.x = this->boundsMaxX, v.x = std::min(v.x, 0.0f), held = true;
  }
  if (p.z < this->boundsMinZ) {
    p.z = this->boundsMinZ, v.z = std::max(v.z, 0.0f), held = true;
  } else if (p.z > this->boundsMaxZ) {
    p.z = this->boundsMaxZ, v.z = std::min(v.z, 0.0f), held = true;
  }
  if (!held) return;
  zOpendeLayer::BodySetPosition(body, p);
  zOpendeLayer::BodySetLinearVel(body, v);
}

// The main body and each distinct limb body are moved together. Velocities, force and torque are
// zeroed, and every body is re-enabled so the solver does not leave it asleep where it landed.
void jODEServer::ReturnEntity(jEntity* e, dBodyID main, const vector3& to) {
  const vector3 from = zOpendeLayer::BodyGetPosition(main);
  std::vector<dBodyID> bodies = {main};
  for (auto* l = static_cast<jODELimbRecord*>(e->GetObj(this->limbListHandle)); l; l = l->next) {
    if (l->bodyID && std::find(bodies.begin(), bodies.end(), l->bodyID) == bodies.end()) bodies.push_back(l->bodyID);
  }
  const vector3 zero(0.0f, 0.0f, 0.0f);
  for (dBodyID b : bodies) {
    // Each body keeps its place relative to the main body where that place is still a number.
    const vector3 rel = zOpendeLayer::BodyGetPosition(b) - from;
    // Example: main at (5,-50,5), limb at (5,-49,5), to (0,1,0). The limb lands at (0,2,0). A
    // non-finite offset puts the body at to itself.
    zOpendeLayer::BodySetPosition(b, IsFinite(rel) ? to + rel : to);
    const quaternion q = zOpendeLayer::BodyGetQuaternion(b);
    if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))) {
      zOpendeLayer::BodySetQuaternion(b, quaternion());
    }
    zOpendeLayer::BodySetLinearVel(b, zero);
    zOpendeLayer::BodySetAngularVel(b, zero);
    zOpendeLayer::BodySetForce(b, zero);
    zOpendeLayer::BodySetTorque(b, zero);
    zOpendeLayer::BodyEnable(b);
  }
}

// An entity counts as stray when its main body or any limb body has a non-finite coordinate.
bool jODEServer::IsStray(jEntity* e, dBodyID main) const {
  if (!IsFinite(zOpendeLayer::BodyGetPosition(main))) return true;
  for (auto* l = static_cast<jODELimbRecord*>(e->GetObj(this->limbListHandle)); l; l = l->next) {
    if (l->bodyID && !IsFinite(zOpendeLayer::BodyGetPosition(l->bodyID))) return true;
  }
  return false;
}

// Only entities with body type 0 and a main body are checked.
void jODEServer::KeepInside() {
  jEntityManager* em = this->parentManager;
  for (jEntity* e = em->GetFirstEntity(); e; e = em->GetNextEntity(e)) {
    if (!(e->GetTypeMask() & 4) || e->GetI(this->bodyTypeHandle) != 0) continue;
    dBodyID main = static_cast<dBodyID>(e->GetObj(this->bodyIDHandle));
    if (!main) continue;
    const vector3 p = zOpendeLayer::BodyGetPosition(main);
    const bool stray = this->IsStray(e, main);
    // The start is the first finite place the server sees under bounds.
    if (!e->IsVarValid(this->startPosHandle, 0) && !stray) e->SetF4(this->startPosHandle, float4{p.x, p.y, p.z, 1.0f});
    // Inside means finite and with y not below the floor. Such an entity only has its bodies held
    // inside the x/z box.
    if (!stray && !(p.y < this->boundsFloor)) {
      this->HoldBody(main);
      for (auto* l = static_cast<jODELimbRecord*>(e->GetObj(this->limbListHandle)); l; l = l->next) {
        if (l->bodyID && l->bodyID != main) this->HoldBody(l->bodyID);
      }
      continue;
    }
    // Back to the start; without one (never finite under bounds), to the entity's own position (where it was
    // made or last written back), else to the middle of the bounds, 1 above the floor.
    vector3 to;
    const char* where = "where it started";
    if (e->IsVarValid(this->startPosHandle, 0)) {
      const float4 s = e->GetF4(this->startPosHandle);
      to = vector3(s.x, s.y, s.z);
    } else if (IsFinite(e->GetPosition())) {
      to = e->GetPosition();
      where = "where it was made";
    } else {
      to = vector3((this->boundsMinX + this->boundsMaxX) / 2.0f, this->boundsFloor + 1.0f,
                   (this->boundsMinZ + this->boundsMaxZ) / 2.0f);
      where = "the middle of the world's bounds";
    }
    // returnCount counts every return, and strayCount only the stray ones, so count - strays
    // counts falls. For example, after one stray return and then a fall, count 2 minus strays 1
    // gives 1, and the fall message prints.
    const int count = e->GetI(this->returnCountHandle) + 1;
    e->SetI(this->returnCountHandle, count);
    // A body that is no number any more (the solver blew up) and a fall are each said once per entity.
    int strays = e->GetI(this->strayCountHandle);
    if (stray) e->SetI(this->strayCountHandle, ++strays);
    if (stray) {
      if (1 == strays) {
        z_printf("jODEServer: entity '%s' is no longer at a finite place (main body at %f, %f, %f); it is brought back "
                 "at rest to %s (%.2f, %.2f, %.2f).\n",
                 e->GetEntityName(), double(p.x), double(p.y), double(p.z), where, double(to.x), double(to.y),
                 double(to.z));
      }
    } else if (1 == count - strays) {
      z_printf("jODEServer: entity '%s' fell below the world (height %.2f under the floor %.2f at x %.2f, z %.2f); it is "
               "brought back to %s (%.2f, %.2f, %.2f).\n",
               e->GetEntityName(), double(p.y), double(this->boundsFloor), double(p.x), double(p.z), where, double(to.x),
               double(to.y), double(to.z));
    }
    this->ReturnEntity(e, main, to);
  }
}

// Type 0 entities take their position from the main body, and take its rotation only while the
// twist-lock variable is invalid. Type 1 entities get their stored original position and rotation
// back. Other types are left untouched.
void jODEServer::WriteBack() {
  jEntityManager* em = this->parentManager;
  for (jEntity* e = em->GetFirstEntity(); e; e = em->GetNextEntity(e)) {
    if (!(e->GetTypeMask() & 4)) continue;
    // One walk over the entity's variables.
    const int handles[5] = {this->bodyTypeHandle, this->bodyIDHandle, this->twistLockHandle, this->origPosHandle,
                            this->origRotHandle};
    zVariable* vars[5];
    // FindVars fills vars in the same order as handles.
    e->FindVars(handles, 5, vars);
    const int type = jEntity::VarI(vars[0]);
    if (type == 0) {
      dBodyID bodyID = static_cast<dBodyID>(jEntity::VarObj(vars[1]));
      z_assert(bodyID);
      e->SetPosition(zOpendeLayer::BodyGetPosition(bodyID));
      if (!jEntity::VarValid(vars[2])) e->SetRot(zOpendeLayer::BodyGetQuaternion(bodyID));
    } else if (type == 1) {
      const float4 p = jEntity::VarF4(vars[3]);
      const float4 r = jEntity::VarF4(vars[4]);
      e->SetPosition(vector3(p.x, p.y, p.z));
      e->SetRot(quaternion(r.x, r.y, r.z, r.w));
    }
  }
}

// data is the server passed to SpaceCollide and SpaceCollide2.
void jODEServer::NearCallback(void* data, dGeomID g1, dGeomID g2) { static_cast<jODEServer*>(data)->Collide(g1, g2); }

void jODEServer::AddStandIn(jODEGeomRecord* rec) { this->standIns.push_back(rec); }

void jODEServer::ResolveStandIns() {
  for (size_t k = 0; k < this->standIns.size();) {
    jODEGeomRecord* rec = this->standIns[k];
    // Once the tree is there, taking it costs nothing.
    bool needed = rec->deferred->IsBuilt();
    const int n = zOpendeLayer::SpaceGetNumGeoms(this->dynamicSpace);
    for (int i = 0; i < n && !needed; i++) {
      needed = rec->deferred->MayTouch(rec->geomID, zOpendeLayer::SpaceGetGeom(this->dynamicSpace, i));
    }
    if (!needed) {
      k++;
      continue;
    }
    rec->deferred->Resolve(rec->geomID);
    // With deferred cleared, IsStandIn returns false and the collide passes treat the geom as
    // real.
    rec->deferred = nullptr;
    this->standIns.erase(this->standIns.begin() + std::ptrdiff_t(k));
  }
}

// Returns, in along, the distance to the nearest static hit on the segment. It returns false when
// nothing is hit or the segment is zero, non-finite or starts at a non-finite point. For example,
// from (0,10,0) to (0,0,0) with ground at y 2 gives along 8.
bool jODEServer::CastStaticRay(const vector3& from, const vector3& to, float& along, bool waitForTrees) {
  const vector3 d = to - from;
  const float len = d.Length();
  if (!IsFinite(from) || !std::isfinite(len) || !(len > 0.0f)) return false;
  if (!this->probeRay) this->probeRay = zOpendeLayer::CreateRay(nullptr, len);
  zOpendeLayer::GeomRaySetLength(this->probeRay, len);
  zOpendeLayer::GeomRaySet(this->probeRay, from, d * (1.0f / len));
  zOpendeLayer::GeomRaySetClosestHit(this->probeRay, true);
  // Heightmaps the ray may touch get their triangles before the pass, as for a step (or, not waiting, are left out
  // until their tree is built: the pass skips a stand-in).
  for (size_t k = 0; k < this->standIns.size();) {
    jODEGeomRecord* rec = this->standIns[k];
    const bool built = rec->deferred->IsBuilt();
    if (!built && (!waitForTrees || !rec->deferred->MayTouch(rec->geomID, this->probeRay))) {
      k++;
      continue;
    }
    rec->deferred->Resolve(rec->geomID);
    rec->deferred = nullptr;
    this->standIns.erase(this->standIns.begin() + std::ptrdiff_t(k));
  }
  // probeHit starts at the full length, so only a strictly nearer contact counts as a hit.
  this->probeHit = len;
  zOpendeLayer::SpaceCollide2(this->probeRay, (dGeomID)this->staticSpace, this, ProbeCallback);
  if (!(this->probeHit < len)) return false;
  along = this->probeHit;
  return true;
}

void jODEServer::ProbeCallback(void* data, dGeomID ray, dGeomID other) {
  jODEServer* self = static_cast<jODEServer*>(data);
  // The pair can arrive in either order, so ray is made to be probeRay.
  if (ray != self->probeRay) std::swap(ray, other);
  const jODEGeomRecord* rec = static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(other));
  if (!rec || rec->notify == 1 || IsStandIn(rec)) return;
  dContactGeom c;
  if (zOpendeLayer::Collide(ray, other, 1, &c, (int)sizeof(dContactGeom)) == 0) return;
  // A ray contact's depth is its distance from the ray start; the nearest over all pairs is kept.
  self->probeHit = std::min(self->probeHit, (float)c.depth);
}

// contacts[0].geom serves as scratch. A sensor keeps a new hit only when it has none or the new
// one is strictly nearer, so the nearest hit survives the passes.
void jODEServer::RayHit(dGeomID ray, dGeomID other) {
  if (IsStandIn(static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(other)))) return;
  if (zOpendeLayer::Collide(ray, other, 1, &this->contacts[0].geom, (int)sizeof(dContact)) == 0) return;
  jODESensor* sensor = static_cast<jODESensor*>(zOpendeLayer::GeomGetData(ray));
  jODEGeomRecord* rec = static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(other));
  if (!sensor) return;
  if (rec && rec->notify == 1) return;
  const dContactGeom& c = this->contacts[0].geom;
  if (sensor->hit && !((float)c.depth < sensor->hitDepth)) return;
  sensor->hit = true;
  sensor->hitBody = zOpendeLayer::GeomGetBody(other);
  sensor->hitDepth = (float)c.depth;
  zOdeToVector3(c.pos, sensor->hitPos);
  zOdeToVector3(c.normal, sensor->hitNormal);
}

void jODEServer::Collide(dGeomID g1, dGeomID g2) {
  dBodyID b1 = zOpendeLayer::GeomGetBody(g1);
  dBodyID b2 = zOpendeLayer::GeomGetBody(g2);
  // Nothing happens when neither geom has an enabled body; this covers a static geom against a
  // sleeping body.
  if (!(b1 && zOpendeLayer::BodyIsEnabled(b1)) && !(b2 && zOpendeLayer::BodyIsEnabled(b2))) return;
  // Joints other than contacts join only bodies of one entity (limbs; run-time limbs carry no data), so
  // the walk over b1's joints is needed only then: in a pile it would visit every contact of the step.
  if (b1 && b2) {
    void* d1 = zOpendeLayer::BodyGetData(b1);
    void* d2 = zOpendeLayer::BodyGetData(b2);
    if ((d1 == d2 || !d1 || !d2) && zOpendeLayer::AreConnectedExcluding(b1, b2, dJointTypeContact)) return;
  }
  const bool ray1 = zOpendeLayer::GeomGetInnerClass(g1) == dRayClass;
  const bool ray2 = zOpendeLayer::GeomGetInnerClass(g2) == dRayClass;
  if (ray1 && ray2) return;
  if (ray1) return this->RayHit(g1, g2);
  if (ray2) return this->RayHit(g2, g1);

  jODEGeomRecord* r1 = static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(g1));
  jODEGeomRecord* r2 = static_cast<jODEGeomRecord*>(zOpendeLayer::GeomGetData(g2));
  // Geoms without a record, and two geoms of one entity, never touch.
  if (!r1 || !r2 || r1->entity == r2->entity) return;
  if (IsStandIn(r1) || IsStandIn(r2)) return;
  const int n = zOpendeLayer::Collide(g1, g2, MaxContacts, &this->contacts[0].geom, (int)sizeof(dContact));
  if (n == 0) return;
  // A geom with notify 1 reports the first contact to its owner's HandleCollision. It then creates
  // no contact joints, acting as a trigger.
  if (r1->notify == 1) {
    jODEComponent* ownerComponent = static_cast<jODEComponent*>(r1->entity->GetComponentByClass(this->classHandle, 1));
    z_assert(ownerComponent);
    ownerComponent->HandleCollision(r1->entity, g1, r2->entity, this->contacts[0].geom);
  }
  if (r2->notify == 1) {
    jODEComponent* ownerComponent = static_cast<jODEComponent*>(r2->entity->GetComponentByClass(this->classHandle, 1));
    z_assert(ownerComponent);
    ownerComponent->HandleCollision(r2->entity, g2, r1->entity, this->contacts[0].geom);
  }
  if (r1->notify == 1 || r2->notify == 1) return;
  const float f1 = r1->entity->GetF(this->frictionHandle);
  const float f2 = r2->entity->GetF(this->frictionHandle);
  // Friction is 0 when either entity's is 0, and otherwise the mean. For example, 0.4 and 0.8 give
  // 0.6, while 0 and 1 give 0.
  const float mu = (f1 == 0.0f || f2 == 0.0f) ? 0.0f : (f1 + f2) / 2.0f;
  for (int i = 0; i < n; i++) {
    this->contacts[i].surface.mu = mu;
    dJointID j = zOpendeLayer::JointCreateContact(this->world, this->contactGroup, &this->contacts[i]);
    // A null body (a static geom) attaches the contact to the static environment.
    zOpendeLayer::JointAttach(j, b1, b2);
  }
}

// Every sensor whose stored hit is this body loses the hit and goes back to its full length, so no
// sensor keeps the body.
void jODEServer::ForgetBody(dBodyID body) {
  if (!body || !this->parentManager) return;
  jEntityManager* em = this->parentManager;
  for (jEntity* e = em->GetFirstEntity(); e; e = em->GetNextEntity(e)) {
    for (jODESensor* s = static_cast<jODESensor*>(e->GetObj(this->sensorListHandle)); s; s = s->next) {
      if (s->hitBody != body) continue;
      s->hitBody = nullptr;
      s->hit = false;
      s->hitDepth = s->length;
    }
  }
}

void jODEServer::ForgetGeom(dGeomID geom) {
  if (!geom) return;
  std::erase_if(this->standIns, [geom](const jODEGeomRecord* rec) { return rec->geomID == geom; });
  if (!this->parentManager) return;
  jEntityManager* em = this->parentManager;
  for (jEntity* e = em->GetFirstEntity(); e; e = em->GetNextEntity(e)) {
    jODECollisionList* cl = static_cast<jODECollisionList*>(e->GetObj(this->collisionListHandle));
    if (!cl) continue;
    zNode* n = cl->list.GetHead();
    while (n) {
      // The successor is taken before Remove unlinks the node.
      zNode* next = n->GetSucc();
      jODECollisionRecord* r = static_cast<jODECollisionRecord*>(n->GetPtr());
      if (r->ownGeom == geom || r->otherGeom == geom) {
        n->Remove();
        delete r;
      }
      n = next;
    }
  }
}
