/*
  zOpendeLayer: the one door to the ODE rigid-body library. Every other
  module (the entity physics and the scriptable ODE objects) calls
  ODE only through these thin forwarders, so no one else handles ODE's
  array layouts or its precision.

  - A forwarder has the ODE function's name without the leading "d"
    (BodyEnable -> dBodyEnable) and converts on the way: vector3 <-> three
    reals / a 4-real vector, quaternion (x, y, z, w) <-> ODE's (w, x, y, z),
    matrix33 (row-major) <-> ODE's 3x4 rows (transposed), bool <-> int.
    A flag ODE answers is true when it is not 0: some answers are the
    flag's bit rather than 1 (the world's auto-disable flag answers 16).
    ODE is built for double precision here; engine floats widen on the way in
    and narrow on the way out.
  - ODE ends the process on invalid input even when handlers are installed.
    The forwarders that ODE would abort on check their arguments first
    (masses, joint attaches, non-placeable geoms, geoms already in a space,
    class-specific geom calls on the wrong class, triangle data, collision
    buffers, step sizes, bodies' places, speeds, forces and torques that are
    not finite) and refuse with a log line: a refused creator
    returns null, a refused setter does nothing, a refused query answers 0.
  - Set-up: ODE must be initialised once before any collision. Hold a
    zOpendeUse for as long as you use ODE (a server or package object keeps
    one as a member); the first one calls dInitODE2(0) and routes ODE's
    message, debug and error handlers to the engine log, the last one calls
    dCloseODE. Nested uses are counted.
  - Worlds and spaces are plain ODE handles made with the forwarders and
    owned by whoever made them: bodies and joints must be destroyed before
    their world, geoms before (or by) their space.

      zOpendeUse odeUse;                       // member of the owner
      dWorldID world = zOpendeLayer::WorldCreate();
      dSpaceID space = zOpendeLayer::HashSpaceCreate(nullptr);
      dBodyID body = zOpendeLayer::BodyCreate(world);
      dMass m;
      zOpendeLayer::MassSetZero(&m);
      zOpendeLayer::MassSetBoxTotal(&m, 2.0f, vector3(1, 1, 1));
      zOpendeLayer::BodySetMass(body, &m);      // refused (logged) for a bad mass
      zOpendeLayer::BodySetPosition(body, vector3(0, 5, 0));
      ...
      zOpendeLayer::BodyDestroy(body);
      zOpendeLayer::SpaceDestroy(space);
      zOpendeLayer::WorldDestroy(world);

  Contact arrays are strided by sizeof(dContact) / sizeof(dContactGeom),
  geom classes are named (dSphereClass, ...), and the capped cylinder is
  ODE's capsule.
*/
#pragma once

#include <ode/ode.h>

#include "mathlib/matrix33.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector.h"

// Counts the users of ODE: the first initialises the library and installs
// the log handlers, the last closes it.
class zOpendeUse {
 public:
  zOpendeUse();
  ~zOpendeUse();
  zOpendeUse(const zOpendeUse&) = delete;
  zOpendeUse& operator=(const zOpendeUse&) = delete;
  // Number of live users (0 when ODE is closed).
  static int GetUseCount();
};

// Copies the first three reals of an ODE vector into v.
inline void zOdeToVector3(const dReal* r, vector3& v) { v.Set((float)r[0], (float)r[1], (float)r[2]); }
// ODE's (w, x, y, z) into a quaternion (x, y, z, w).
inline void zOdeToQuaternion(const dReal* r, quaternion& q) { q.Set((float)r[1], (float)r[2], (float)r[3], (float)r[0]); }
// A quaternion into ODE's (w, x, y, z).
inline void zOdeFromQuaternion(const quaternion& q, dReal* r) { r[0] = q.w; r[1] = q.x; r[2] = q.y; r[3] = q.z; }
// ODE's 3x4 rotation into a matrix33: ODE row i is the matrix33's column i.
inline void zOdeToMatrix33(const dReal* r, matrix33& m) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m.m[j][i] = (float)r[i * 4 + j];
}
// A matrix33 into ODE's 3x4 rotation (the fourth real of each row 0).
inline void zOdeFromMatrix33(const matrix33& m, dReal* r) {
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) r[i * 4 + j] = m.m[j][i];
    r[i * 4 + 3] = 0;
  }
}

class zOpendeLayer {
 public:
  // ---- checks (true when ODE accepts the argument; false is logged by the caller's forwarder) ----
  // Positive finite mass, positive-definite inertia, centre at the origin.
  static bool IsValidMass(const dMass* m);
  // A geom that has a position (not a space, not a plane).
  static bool IsPlaceable(dGeomID g);
  // The class of g is cls (logs "<who>: geom is not of class <cls>" otherwise).
  static bool CheckClass(dGeomID g, int cls, const char* who);
  // A size ODE accepts for a primitive: finite and not negative.
  static bool IsValidSize(dReal s) { return s >= 0 && s < dInfinity; }

  // ---- world ----
  static dWorldID WorldCreate() { return dWorldCreate(); }
  static void WorldDestroy(dWorldID w) { dWorldDestroy(w); }
  static void WorldSetGravity(dWorldID w, const vector3& g) { dWorldSetGravity(w, g.x, g.y, g.z); }
  static vector3 WorldGetGravity(dWorldID w) { dVector3 r; dWorldGetGravity(w, r); return vector3((float)r[0], (float)r[1], (float)r[2]); }
  static void WorldSetERP(dWorldID w, float erp) { dWorldSetERP(w, erp); }
  static float WorldGetERP(dWorldID w) { return (float)dWorldGetERP(w); }
  static void WorldSetCFM(dWorldID w, float cfm) { dWorldSetCFM(w, cfm); }
  static float WorldGetCFM(dWorldID w) { return (float)dWorldGetCFM(w); }
  // One step of the iterative solver; a step size that is not above 0 is refused.
  static void WorldQuickStep(dWorldID w, float stepSize);
  // One step of the exact solver; a step size that is not above 0 is refused.
  static void WorldStep(dWorldID w, float stepSize);
  static void WorldSetQuickStepNumIterations(dWorldID w, int n) { dWorldSetQuickStepNumIterations(w, n); }
  static int WorldGetQuickStepNumIterations(dWorldID w) { return dWorldGetQuickStepNumIterations(w); }
  static void WorldSetAutoDisableFlag(dWorldID w, bool f) { dWorldSetAutoDisableFlag(w, f ? 1 : 0); }
  static bool WorldGetAutoDisableFlag(dWorldID w) { return dWorldGetAutoDisableFlag(w) != 0; }
  static void WorldSetAutoDisableLinearThreshold(dWorldID w, float t) { dWorldSetAutoDisableLinearThreshold(w, t); }
  static float WorldGetAutoDisableLinearThreshold(dWorldID w) { return (float)dWorldGetAutoDisableLinearThreshold(w); }
  static void WorldSetAutoDisableAngularThreshold(dWorldID w, float t) { dWorldSetAutoDisableAngularThreshold(w, t); }
  static float WorldGetAutoDisableAngularThreshold(dWorldID w) { return (float)dWorldGetAutoDisableAngularThreshold(w); }
  static void WorldSetAutoDisableSteps(dWorldID w, int n) { dWorldSetAutoDisableSteps(w, n); }
  static int WorldGetAutoDisableSteps(dWorldID w) { return dWorldGetAutoDisableSteps(w); }
  static void WorldSetAutoDisableTime(dWorldID w, float t) { dWorldSetAutoDisableTime(w, t); }
  static float WorldGetAutoDisableTime(dWorldID w) { return (float)dWorldGetAutoDisableTime(w); }

  // ---- spaces and collision ----
  static dSpaceID HashSpaceCreate(dSpaceID parent) { return dHashSpaceCreate(parent); }
  static dSpaceID SimpleSpaceCreate(dSpaceID parent) { return dSimpleSpaceCreate(parent); }
  // A quad-tree space; refused (null) for a depth outside 1..8 or non-finite or negative sizes.
  static dSpaceID QuadTreeSpaceCreate(dSpaceID parent, const vector3& centre, const vector3& extents, int depth);
  // Hash levels; refused when the minimum lies above the maximum.
  static void HashSpaceSetLevels(dSpaceID s, int minLevel, int maxLevel);
  static void HashSpaceGetLevels(dSpaceID s, int& minLevel, int& maxLevel) { dHashSpaceGetLevels(s, &minLevel, &maxLevel); }
  static bool SpaceGetCleanup(dSpaceID s) { return dSpaceGetCleanup(s) != 0; }
  static bool SpaceQuery(dSpaceID s, dGeomID g) { return g && dGeomGetSpace(g) == s; }
  // The geom at `index`, null (logged) outside 0..count-1.
  static dGeomID SpaceGetGeom(dSpaceID s, int index);
  static void SpaceDestroy(dSpaceID s) { dSpaceDestroy(s); }
  static void SpaceSetCleanup(dSpaceID s, bool f) { dSpaceSetCleanup(s, f ? 1 : 0); }
  static int SpaceGetNumGeoms(dSpaceID s) { return dSpaceGetNumGeoms(s); }
  // Adds g to s; refused when g already is in a space, is s or would hold s.
  static void SpaceAdd(dSpaceID s, dGeomID g);
  static void SpaceRemove(dSpaceID s, dGeomID g) { if (dGeomGetSpace(g) == s) dSpaceRemove(s, g); }
  static void SpaceCollide(dSpaceID s, void* data, dNearCallback* cb) { dSpaceCollide(s, data, cb); }
  static void SpaceCollide2(dGeomID a, dGeomID b, void* data, dNearCallback* cb) { dSpaceCollide2(a, b, data, cb); }
  // Contact points of two geoms into `contacts` (stride bytes apart); at least one contact and
  // a stride of at least sizeof(dContactGeom), else 0 and logged.
  static int Collide(dGeomID a, dGeomID b, int maxContacts, dContactGeom* contacts, int stride);

  // ---- geoms ----
  static void GeomDestroy(dGeomID g) { dGeomDestroy(g); }
  static void GeomSetData(dGeomID g, void* d) { dGeomSetData(g, d); }
  static void* GeomGetData(dGeomID g) { return dGeomGetData(g); }
  static int GeomGetClass(dGeomID g) { return dGeomGetClass(g); }
  static dSpaceID GeomGetSpace(dGeomID g) { return dGeomGetSpace(g); }
  static void GeomSetCategoryBits(dGeomID g, unsigned long b) { dGeomSetCategoryBits(g, b); }
  static void GeomSetCollideBits(dGeomID g, unsigned long b) { dGeomSetCollideBits(g, b); }
  static void GeomEnable(dGeomID g) { dGeomEnable(g); }
  static void GeomDisable(dGeomID g) { dGeomDisable(g); }
  static bool GeomIsEnabled(dGeomID g) { return dGeomIsEnabled(g) != 0; }
  // The placeable-geom calls below are refused (logged) for spaces and planes.
  static void GeomSetBody(dGeomID g, dBodyID b);
  static dBodyID GeomGetBody(dGeomID g) { return IsPlaceable(g) ? dGeomGetBody(g) : nullptr; }
  static void GeomSetPosition(dGeomID g, const vector3& p);
  static vector3 GeomGetPosition(dGeomID g);
  static void GeomSetQuaternion(dGeomID g, const quaternion& q);
  static quaternion GeomGetQuaternion(dGeomID g);
  static void GeomSetRotation(dGeomID g, const matrix33& m);
  static matrix33 GeomGetRotation(dGeomID g);

  // Primitive creators: a negative or non-finite size is refused with null.
  static dGeomID CreateSphere(dSpaceID s, float radius);
  static dGeomID CreateBox(dSpaceID s, const vector3& lengths);
  // The capped cylinder (ODE's capsule): radius and length of the cylindrical part along z.
  static dGeomID CreateCCylinder(dSpaceID s, float radius, float length);
  static dGeomID CreatePlane(dSpaceID s, float a, float b, float c, float d) { return dCreatePlane(s, a, b, c, d); }
  static dGeomID CreateRay(dSpaceID s, float length);
  static float GeomSphereGetRadius(dGeomID g) { return CheckClass(g, dSphereClass, "GeomSphereGetRadius") ? (float)dGeomSphereGetRadius(g) : 0.0f; }
  static vector3 GeomBoxGetLengths(dGeomID g);
  static void GeomCCylinderGetParams(dGeomID g, float& radius, float& length);
  static void GeomRaySet(dGeomID g, const vector3& start, const vector3& dir);
  static void GeomRayGet(dGeomID g, vector3& start, vector3& dir);
  static void GeomRaySetLength(dGeomID g, float length);
  static float GeomRayGetLength(dGeomID g) { return CheckClass(g, dRayClass, "GeomRayGetLength") ? (float)dGeomRayGetLength(g) : 0.0f; }
  static void GeomRaySetClosestHit(dGeomID g, bool f) { if (CheckClass(g, dRayClass, "GeomRaySetClosestHit")) dGeomRaySetClosestHit(g, f ? 1 : 0); }
  static bool GeomRayGetClosestHit(dGeomID g) { return CheckClass(g, dRayClass, "GeomRayGetClosestHit") && dGeomRayGetClosestHit(g) != 0; }
  // First-contact and backface-cull flags of a ray (through the separate setters).
  static void GeomRaySetParams(dGeomID g, bool firstContact, bool backfaceCull);
  static void GeomRayGetParams(dGeomID g, bool& firstContact, bool& backfaceCull);
  // Shape setters of the primitives: a negative or non-finite size is refused (logged).
  static void GeomSphereSetRadius(dGeomID g, float radius);
  static void GeomBoxSetLengths(dGeomID g, const vector3& l);
  static void GeomCCylinderSetParams(dGeomID g, float radius, float length);
  // The plane a x + b y + c z = d; a non-finite or zero normal is refused.
  static void GeomPlaneSetParams(dGeomID g, float a, float b, float c, float d);
  static void GeomPlaneGetParams(dGeomID g, float r[4]);
  // Depth of a point inside the primitive (negative outside); 0 for the wrong class.
  static float GeomSpherePointDepth(dGeomID g, const vector3& p) { return CheckClass(g, dSphereClass, "GeomSpherePointDepth") ? (float)dGeomSpherePointDepth(g, p.x, p.y, p.z) : 0.0f; }
  static float GeomBoxPointDepth(dGeomID g, const vector3& p) { return CheckClass(g, dBoxClass, "GeomBoxPointDepth") ? (float)dGeomBoxPointDepth(g, p.x, p.y, p.z) : 0.0f; }
  static float GeomCCylinderPointDepth(dGeomID g, const vector3& p) { return CheckClass(g, dCapsuleClass, "GeomCCylinderPointDepth") ? (float)dGeomCapsulePointDepth(g, p.x, p.y, p.z) : 0.0f; }
  static float GeomPlanePointDepth(dGeomID g, const vector3& p) { return CheckClass(g, dPlaneClass, "GeomPlanePointDepth") ? (float)dGeomPlanePointDepth(g, p.x, p.y, p.z) : 0.0f; }
  // Bounding box: min x, max x, min y, max y, min z, max z.
  static void GeomGetAABB(dGeomID g, float aabb[6]) { dReal r[6]; dGeomGetAABB(g, r); for (int i = 0; i < 6; i++) aabb[i] = (float)r[i]; }
  static unsigned long GeomGetCategoryBits(dGeomID g) { return dGeomGetCategoryBits(g); }
  static unsigned long GeomGetCollideBits(dGeomID g) { return dGeomGetCollideBits(g); }
  static bool GeomIsSpace(dGeomID g) { return dGeomIsSpace(g) != 0; }

  // Geom transforms: the encapsulated geom must be in no space (refused otherwise).
  static dGeomID CreateGeomTransform(dSpaceID s);
  static void GeomTransformSetGeom(dGeomID t, dGeomID g);
  static dGeomID GeomTransformGetGeom(dGeomID t);
  static void GeomTransformSetCleanup(dGeomID t, bool f);
  static void GeomTransformSetInfo(dGeomID t, int mode);
  static bool GeomTransformGetCleanup(dGeomID t);
  static int GeomTransformGetInfo(dGeomID t);
  // The class of g, or of the geom inside it when g is a geom transform (-1 for an empty transform).
  static int GeomGetInnerClass(dGeomID g);

  // ---- threads ----
  // A thread other than the one that holds the first zOpendeUse calls this before its first ODE call
  // (ODE may keep data per thread); false when ODE could not make that data.
  static bool AllocateDataForThread() { return dAllocateODEDataForThread(dAllocateMaskAll) != 0; }
  // The same thread calls this after its last ODE call.
  static void CleanupDataForThread() { dCleanupODEAllDataForThread(); }

  // ---- triangle meshes ----
  static dTriMeshDataID GeomTriMeshDataCreate() { return dGeomTriMeshDataCreate(); }
  static void GeomTriMeshDataDestroy(dTriMeshDataID d) { dGeomTriMeshDataDestroy(d); }
  // Float vertices (three per vertex, stride bytes apart) and 32-bit indices, three per triangle.
  // Refused (false) without vertices or triangles, with an index count that is not a multiple
  // of 3, or with an index outside the vertices.
  static bool GeomTriMeshDataBuildSingle(dTriMeshDataID d, const float* vertices, int vertexStride, int vertexCount,
                                         const unsigned int* indices, int indexCount, int triStride);
  static dGeomID CreateTriMesh(dSpaceID s, dTriMeshDataID d) { return d ? dCreateTriMesh(s, d, nullptr, nullptr, nullptr) : nullptr; }
  // A triangle-mesh geom in no space and without data: it must get data before it joins a space or collides.
  static dGeomID CreateTriMeshWithoutData() { return dCreateTriMesh(nullptr, nullptr, nullptr, nullptr, nullptr); }
  // Sets (or, with null, clears) the data a triangle-mesh geom collides with.
  static void GeomTriMeshSetData(dGeomID g, dTriMeshDataID d) { if (CheckClass(g, dTriMeshClass, "GeomTriMeshSetData")) dGeomTriMeshSetData(g, d); }
  static void GeomTriMeshEnableTC(dGeomID g, int cls, bool on) { if (CheckClass(g, dTriMeshClass, "GeomTriMeshEnableTC")) dGeomTriMeshEnableTC(g, cls, on ? 1 : 0); }
  static bool GeomTriMeshIsTCEnabled(dGeomID g, int cls) { return CheckClass(g, dTriMeshClass, "GeomTriMeshIsTCEnabled") && dGeomTriMeshIsTCEnabled(g, cls) != 0; }
  static void GeomTriMeshClearTCCache(dGeomID g) { if (CheckClass(g, dTriMeshClass, "GeomTriMeshClearTCCache")) dGeomTriMeshClearTCCache(g); }
  // The corners of a triangle and a point on it; the caller checks that the geom has data and the index lies inside it.
  static void GeomTriMeshGetTriangle(dGeomID g, int index, vector3& v0, vector3& v1, vector3& v2) { dVector3 a, b, c; dGeomTriMeshGetTriangle(g, index, &a, &b, &c); zOdeToVector3(a, v0); zOdeToVector3(b, v1); zOdeToVector3(c, v2); }
  static vector3 GeomTriMeshGetPoint(dGeomID g, int index, float u, float v) { dVector3 r; dGeomTriMeshGetPoint(g, index, u, v, r); vector3 p; zOdeToVector3(r, p); return p; }
  static void GeomTriMeshSetCallback(dGeomID g, dTriCallback* cb) { dGeomTriMeshSetCallback(g, cb); }
  static dTriCallback* GeomTriMeshGetCallback(dGeomID g) { return dGeomTriMeshGetCallback(g); }
  static void GeomTriMeshSetArrayCallback(dGeomID g, dTriArrayCallback* cb) { dGeomTriMeshSetArrayCallback(g, cb); }
  static dTriArrayCallback* GeomTriMeshGetArrayCallback(dGeomID g) { return dGeomTriMeshGetArrayCallback(g); }
  static void GeomTriMeshSetRayCallback(dGeomID g, dTriRayCallback* cb) { dGeomTriMeshSetRayCallback(g, cb); }
  static dTriRayCallback* GeomTriMeshGetRayCallback(dGeomID g) { return dGeomTriMeshGetRayCallback(g); }

  // ---- bodies ----
  static dBodyID BodyCreate(dWorldID w) { return dBodyCreate(w); }
  static void BodyDestroy(dBodyID b) { dBodyDestroy(b); }
  static void BodySetData(dBodyID b, void* d) { dBodySetData(b, d); }
  static void* BodyGetData(dBodyID b) { return dBodyGetData(b); }
  static void BodySetPosition(dBodyID b, const vector3& p) { if (IsFinite("BodySetPosition", p)) dBodySetPosition(b, p.x, p.y, p.z); }
  static vector3 BodyGetPosition(dBodyID b) { vector3 v; zOdeToVector3(dBodyGetPosition(b), v); return v; }
  static void BodySetQuaternion(dBodyID b, const quaternion& q) { dQuaternion r; zOdeFromQuaternion(q, r); dBodySetQuaternion(b, r); }
  static quaternion BodyGetQuaternion(dBodyID b) { quaternion q; zOdeToQuaternion(dBodyGetQuaternion(b), q); return q; }
  static void BodySetRotation(dBodyID b, const matrix33& m) { dMatrix3 r; zOdeFromMatrix33(m, r); dBodySetRotation(b, r); }
  static matrix33 BodyGetRotation(dBodyID b) { matrix33 m; zOdeToMatrix33(dBodyGetRotation(b), m); return m; }
  static void BodySetLinearVel(dBodyID b, const vector3& v) { if (IsFinite("BodySetLinearVel", v)) dBodySetLinearVel(b, v.x, v.y, v.z); }
  static vector3 BodyGetLinearVel(dBodyID b) { vector3 v; zOdeToVector3(dBodyGetLinearVel(b), v); return v; }
  static void BodySetAngularVel(dBodyID b, const vector3& v) { if (IsFinite("BodySetAngularVel", v)) dBodySetAngularVel(b, v.x, v.y, v.z); }
  static vector3 BodyGetAngularVel(dBodyID b) { vector3 v; zOdeToVector3(dBodyGetAngularVel(b), v); return v; }
  // Sets the mass; refused (logged) unless IsValidMass.
  static bool BodySetMass(dBodyID b, const dMass* m);
  static void BodyGetMass(dBodyID b, dMass* m) { dBodyGetMass(b, m); }
  static void BodyAddForce(dBodyID b, const vector3& f) { if (IsFinite("BodyAddForce", f)) dBodyAddForce(b, f.x, f.y, f.z); }
  static void BodyAddRelForce(dBodyID b, const vector3& f) { if (IsFinite("BodyAddRelForce", f)) dBodyAddRelForce(b, f.x, f.y, f.z); }
  static void BodyAddForceAtPos(dBodyID b, const vector3& f, const vector3& p) { if (AreFinite("BodyAddForceAtPos", f, p)) dBodyAddForceAtPos(b, f.x, f.y, f.z, p.x, p.y, p.z); }
  static void BodyAddForceAtRelPos(dBodyID b, const vector3& f, const vector3& p) { if (AreFinite("BodyAddForceAtRelPos", f, p)) dBodyAddForceAtRelPos(b, f.x, f.y, f.z, p.x, p.y, p.z); }
  static void BodyAddRelForceAtRelPos(dBodyID b, const vector3& f, const vector3& p) { if (AreFinite("BodyAddRelForceAtRelPos", f, p)) dBodyAddRelForceAtRelPos(b, f.x, f.y, f.z, p.x, p.y, p.z); }
  static void BodyAddTorque(dBodyID b, const vector3& t) { if (IsFinite("BodyAddTorque", t)) dBodyAddTorque(b, t.x, t.y, t.z); }
  static void BodyAddRelTorque(dBodyID b, const vector3& t) { if (IsFinite("BodyAddRelTorque", t)) dBodyAddRelTorque(b, t.x, t.y, t.z); }
  static vector3 BodyGetForce(dBodyID b) { vector3 v; zOdeToVector3(dBodyGetForce(b), v); return v; }
  static vector3 BodyGetTorque(dBodyID b) { vector3 v; zOdeToVector3(dBodyGetTorque(b), v); return v; }
  static void BodySetForce(dBodyID b, const vector3& f) { if (IsFinite("BodySetForce", f)) dBodySetForce(b, f.x, f.y, f.z); }
  static void BodySetTorque(dBodyID b, const vector3& t) { if (IsFinite("BodySetTorque", t)) dBodySetTorque(b, t.x, t.y, t.z); }
  static void BodyEnable(dBodyID b) { dBodyEnable(b); }
  static void BodyDisable(dBodyID b) { dBodyDisable(b); }
  static bool BodyIsEnabled(dBodyID b) { return dBodyIsEnabled(b) != 0; }
  static void BodySetGravityMode(dBodyID b, bool f) { dBodySetGravityMode(b, f ? 1 : 0); }
  static bool BodyGetGravityMode(dBodyID b) { return dBodyGetGravityMode(b) != 0; }
  static void BodySetAutoDisableFlag(dBodyID b, bool f) { dBodySetAutoDisableFlag(b, f ? 1 : 0); }

  // ---- mass ----
  static void MassSetZero(dMass* m) { dMassSetZero(m); }
  static void MassSetSphereTotal(dMass* m, float total, float radius) { dMassSetSphereTotal(m, total, radius); }
  // The capped cylinder's mass: direction 1, 2, 3 for x, y, z.
  static void MassSetCappedCylinderTotal(dMass* m, float total, int direction, float radius, float length) { dMassSetCapsuleTotal(m, total, direction, radius, length); }
  static void MassSetBoxTotal(dMass* m, float total, const vector3& l) { dMassSetBoxTotal(m, total, l.x, l.y, l.z); }

  // ---- joints ----
  static dJointGroupID JointGroupCreate() { return dJointGroupCreate(0); }
  static void JointGroupDestroy(dJointGroupID g) { dJointGroupDestroy(g); }
  static void JointGroupEmpty(dJointGroupID g) { dJointGroupEmpty(g); }
  static dJointID JointCreateContact(dWorldID w, dJointGroupID g, const dContact* c) { return dJointCreateContact(w, g, c); }
  static dJointID JointCreateUniversal(dWorldID w, dJointGroupID g) { return dJointCreateUniversal(w, g); }
  static dJointID JointCreateBall(dWorldID w, dJointGroupID g) { return dJointCreateBall(w, g); }
  static void JointDestroy(dJointID j) { dJointDestroy(j); }
  // Attaches a joint to two bodies (null = the static world); one body twice is refused.
  static bool JointAttach(dJointID j, dBodyID a, dBodyID b);
  static int JointGetType(dJointID j) { return dJointGetType(j); }
  static bool AreConnectedExcluding(dBodyID a, dBodyID b, int jointType) { return dAreConnectedExcluding(a, b, jointType) != 0; }
  // Joint-type-specific setters, refused (logged) for a joint of another type.
  static void JointSetBallAnchor(dJointID j, const vector3& a);
  static void JointSetUniversalAnchor(dJointID j, const vector3& a);
  static void JointSetUniversalAxis1(dJointID j, const vector3& a);
  static void JointSetUniversalAxis2(dJointID j, const vector3& a);
  // Sets both axes of a universal joint (world frame) in an order that never leaves the joint with two parallel
  // axes on the way (ODE cannot build the joint's frame from those and logs a zero vector); a zero or non-finite
  // axis and a parallel pair are refused (false, logged).
  static bool JointSetUniversalAxes(dJointID j, const vector3& axis1, const vector3& axis2);
  static void JointSetUniversalParam(dJointID j, int param, float v);
  // The feedback record of a joint; asserts that feedback was enabled (dJointSetFeedback).
  static dJointFeedback* JointGetFeedback(dJointID j);

  // ---- additions for the scriptable ODE objects ----
  // True when every component is a finite number; otherwise logs that `who` refused it (ODE would end the
  // process at the next step with a place, speed, force or torque that is not).
  static bool IsFinite(const char* who, const vector3& v);
  static bool AreFinite(const char* who, const vector3& a, const vector3& b) { return IsFinite(who, a) && IsFinite(who, b); }
  // A quaternion ODE can normalise (finite, not of zero length).
  static bool IsValidQuaternion(const quaternion& q);
  // A rotation matrix ODE can turn into a unit quaternion (finite, usable).
  static bool IsValidRotation(const matrix33& m);
  // A direction ODE can normalise (finite, not of zero length).
  static bool IsValidAxis(const vector3& v);
  // True when `a` and `b` are parallel (or either is zero): no two-axis frame can be built from them.
  static bool AreParallel(const vector3& a, const vector3& b);
  static void WorldImpulseToForce(dWorldID w, float stepSize, const vector3& impulse, vector3& force) { dVector3 f; dWorldImpulseToForce(w, stepSize, impulse.x, impulse.y, impulse.z, f); zOdeToVector3(f, force); }
  static dWorldID BodyGetWorld(dBodyID b) { return dBodyGetWorld(b); }
  static void BodySetFiniteRotationMode(dBodyID b, int mode) { dBodySetFiniteRotationMode(b, mode); }
  static int BodyGetFiniteRotationMode(dBodyID b) { return dBodyGetFiniteRotationMode(b); }
  static void BodySetFiniteRotationAxis(dBodyID b, const vector3& a) { dBodySetFiniteRotationAxis(b, a.x, a.y, a.z); }
  static vector3 BodyGetFiniteRotationAxis(dBodyID b) { dVector3 r; dBodyGetFiniteRotationAxis(b, r); vector3 v; zOdeToVector3(r, v); return v; }
  static int BodyGetNumJoints(dBodyID b) { return dBodyGetNumJoints(b); }
  static dJointID BodyGetJoint(dBodyID b, int index) { return (index >= 0 && index < dBodyGetNumJoints(b)) ? dBodyGetJoint(b, index) : nullptr; }
  static bool AreConnected(dBodyID a, dBodyID b) { return dAreConnected(a, b) != 0; }
  static void BodyAddRelForceAtPos(dBodyID b, const vector3& f, const vector3& p) { if (AreFinite("BodyAddRelForceAtPos", f, p)) dBodyAddRelForceAtPos(b, f.x, f.y, f.z, p.x, p.y, p.z); }
  static vector3 BodyGetRelPointPos(dBodyID b, const vector3& p) { dVector3 r; dBodyGetRelPointPos(b, p.x, p.y, p.z, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 BodyGetRelPointVel(dBodyID b, const vector3& p) { dVector3 r; dBodyGetRelPointVel(b, p.x, p.y, p.z, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 BodyGetPointVel(dBodyID b, const vector3& p) { dVector3 r; dBodyGetPointVel(b, p.x, p.y, p.z, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 BodyGetPosRelPoint(dBodyID b, const vector3& p) { dVector3 r; dBodyGetPosRelPoint(b, p.x, p.y, p.z, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 BodyVectorToWorld(dBodyID b, const vector3& p) { dVector3 r; dBodyVectorToWorld(b, p.x, p.y, p.z, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 BodyVectorFromWorld(dBodyID b, const vector3& p) { dVector3 r; dBodyVectorFromWorld(b, p.x, p.y, p.z, r); vector3 v; zOdeToVector3(r, v); return v; }
  // Mass records (the callers check directions and sizes; BodySetMass checks the result).
  static void MassSetParameters(dMass* m, float mass, const vector3& c, float i11, float i22, float i33, float i12, float i13, float i23) { dMassSetParameters(m, mass, c.x, c.y, c.z, i11, i22, i33, i12, i13, i23); }
  static void MassSetSphere(dMass* m, float density, float radius) { dMassSetSphere(m, density, radius); }
  static void MassSetCappedCylinder(dMass* m, float density, int direction, float radius, float length) { dMassSetCapsule(m, density, direction, radius, length); }
  static void MassSetCylinder(dMass* m, float density, int direction, float radius, float length) { dMassSetCylinder(m, density, direction, radius, length); }
  static void MassSetCylinderTotal(dMass* m, float total, int direction, float radius, float length) { dMassSetCylinderTotal(m, total, direction, radius, length); }
  static void MassSetBox(dMass* m, float density, const vector3& l) { dMassSetBox(m, density, l.x, l.y, l.z); }
  static void MassAdjust(dMass* m, float total) { dMassAdjust(m, total); }
  static void MassTranslate(dMass* m, const vector3& t) { dMassTranslate(m, t.x, t.y, t.z); }
  static void MassRotate(dMass* m, const matrix33& r) { dMatrix3 o; zOdeFromMatrix33(r, o); dMassRotate(m, o); }
  static void MassAdd(dMass* a, const dMass* b) { dMassAdd(a, b); }
  // Joints of every kind the scriptable objects make (no joint group).
  static dJointID JointCreateHinge(dWorldID w) { return dJointCreateHinge(w, nullptr); }
  static dJointID JointCreateSlider(dWorldID w) { return dJointCreateSlider(w, nullptr); }
  static dJointID JointCreateHinge2(dWorldID w) { return dJointCreateHinge2(w, nullptr); }
  static dJointID JointCreateFixed(dWorldID w) { return dJointCreateFixed(w, nullptr); }
  static dJointID JointCreateAMotor(dWorldID w) { return dJointCreateAMotor(w, nullptr); }
  static dBodyID JointGetBody(dJointID j, int index) { return (index == 0 || index == 1) ? dJointGetBody(j, index) : nullptr; }
  static void JointSetData(dJointID j, void* d) { dJointSetData(j, d); }
  static void* JointGetData(dJointID j) { return dJointGetData(j); }
  static void JointSetFeedback(dJointID j, dJointFeedback* f) { dJointSetFeedback(j, f); }
  static dJointFeedback* JointGetFeedbackRecord(dJointID j) { return dJointGetFeedback(j); }
  static vector3 JointGetBallAnchor(dJointID j) { dVector3 r; dJointGetBallAnchor(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetBallAnchor2(dJointID j) { dVector3 r; dJointGetBallAnchor2(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetUniversalAnchor(dJointID j) { dVector3 r; dJointGetUniversalAnchor(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetUniversalAnchor2(dJointID j) { dVector3 r; dJointGetUniversalAnchor2(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetUniversalAxis1(dJointID j) { dVector3 r; dJointGetUniversalAxis1(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetUniversalAxis2(dJointID j) { dVector3 r; dJointGetUniversalAxis2(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static float JointGetUniversalParam(dJointID j, int param) { return (float)dJointGetUniversalParam(j, param); }
  static void JointSetSliderAxis(dJointID j, const vector3& a) { dJointSetSliderAxis(j, a.x, a.y, a.z); }
  static vector3 JointGetSliderAxis(dJointID j) { dVector3 r; dJointGetSliderAxis(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static float JointGetSliderPosition(dJointID j) { return (float)dJointGetSliderPosition(j); }
  static float JointGetSliderPositionRate(dJointID j) { return (float)dJointGetSliderPositionRate(j); }
  static void JointSetSliderParam(dJointID j, int param, float v) { dJointSetSliderParam(j, param, v); }
  static float JointGetSliderParam(dJointID j, int param) { return (float)dJointGetSliderParam(j, param); }
  static void JointSetHingeAnchor(dJointID j, const vector3& a) { dJointSetHingeAnchor(j, a.x, a.y, a.z); }
  static void JointSetHingeAxis(dJointID j, const vector3& a) { dJointSetHingeAxis(j, a.x, a.y, a.z); }
  static vector3 JointGetHingeAnchor(dJointID j) { dVector3 r; dJointGetHingeAnchor(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetHingeAnchor2(dJointID j) { dVector3 r; dJointGetHingeAnchor2(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetHingeAxis(dJointID j) { dVector3 r; dJointGetHingeAxis(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static float JointGetHingeAngle(dJointID j) { return (float)dJointGetHingeAngle(j); }
  static float JointGetHingeAngleRate(dJointID j) { return (float)dJointGetHingeAngleRate(j); }
  static void JointSetHingeParam(dJointID j, int param, float v) { dJointSetHingeParam(j, param, v); }
  static float JointGetHingeParam(dJointID j, int param) { return (float)dJointGetHingeParam(j, param); }
  static void JointSetHinge2Anchor(dJointID j, const vector3& a) { dJointSetHinge2Anchor(j, a.x, a.y, a.z); }
  static vector3 JointGetHinge2Anchor(dJointID j) { dVector3 r; dJointGetHinge2Anchor(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetHinge2Anchor2(dJointID j) { dVector3 r; dJointGetHinge2Anchor2(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  // Sets one or both hinge-2 axes (null keeps that axis).
  static void JointSetHinge2Axes(dJointID j, const vector3* axis1, const vector3* axis2);
  static vector3 JointGetHinge2Axis1(dJointID j) { dVector3 r; dJointGetHinge2Axis1(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static vector3 JointGetHinge2Axis2(dJointID j) { dVector3 r; dJointGetHinge2Axis2(j, r); vector3 v; zOdeToVector3(r, v); return v; }
  static float JointGetHinge2Angle1(dJointID j) { return (float)dJointGetHinge2Angle1(j); }
  static float JointGetHinge2Angle1Rate(dJointID j) { return (float)dJointGetHinge2Angle1Rate(j); }
  static float JointGetHinge2Angle2Rate(dJointID j) { return (float)dJointGetHinge2Angle2Rate(j); }
  static void JointSetHinge2Param(dJointID j, int param, float v) { dJointSetHinge2Param(j, param, v); }
  static float JointGetHinge2Param(dJointID j, int param) { return (float)dJointGetHinge2Param(j, param); }
  static void JointSetFixed(dJointID j) { dJointSetFixed(j); }
  static void JointSetAMotorMode(dJointID j, int mode) { dJointSetAMotorMode(j, mode); }
  static int JointGetAMotorMode(dJointID j) { return dJointGetAMotorMode(j); }
  static void JointSetAMotorNumAxes(dJointID j, int n) { dJointSetAMotorNumAxes(j, n); }
  static int JointGetAMotorNumAxes(dJointID j) { return dJointGetAMotorNumAxes(j); }
  static void JointSetAMotorAxis(dJointID j, int axis, int rel, const vector3& a) { dJointSetAMotorAxis(j, axis, rel, a.x, a.y, a.z); }
  static vector3 JointGetAMotorAxis(dJointID j, int axis) { dVector3 r; dJointGetAMotorAxis(j, axis, r); vector3 v; zOdeToVector3(r, v); return v; }
  static int JointGetAMotorAxisRel(dJointID j, int axis) { return dJointGetAMotorAxisRel(j, axis); }
  static void JointSetAMotorAngle(dJointID j, int axis, float angle) { dJointSetAMotorAngle(j, axis, angle); }
  static float JointGetAMotorAngle(dJointID j, int axis) { return (float)dJointGetAMotorAngle(j, axis); }
  static void JointSetAMotorParam(dJointID j, int param, float v) { dJointSetAMotorParam(j, param, v); }
  static float JointGetAMotorParam(dJointID j, int param) { return (float)dJointGetAMotorParam(j, param); }

 private:
  // Logs a refused call: "zOpendeLayer::<who>: <why>, call refused".
  static void Refuse(const char* who, const char* why);
  // True when j is of joint type t (logged otherwise).
  static bool CheckJoint(dJointID j, int t, const char* who);
};
