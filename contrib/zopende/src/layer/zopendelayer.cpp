// The ODE layer's set-up (initialisation count, log handlers) and the
// forwarders that check what ODE would abort on.
#include "opende/zopendelayer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "kernel/ztypes.h"

// dGeomTransform is marked deprecated by ODE but is the geom the physics uses.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// useMutex guards useCount, so zOpendeUse objects built or destroyed on different threads see one
// count, and only one of them initialises or closes ODE.
std::mutex useMutex;
// Number of live zOpendeUse objects. ODE stays initialised while this is above 0.
int useCount = 0;

// Writes one ODE report to the engine log.
void Report(const char* kind, int num, const char* msg, va_list ap) {
  // vsnprintf cuts a report to 1023 characters plus the terminator. A null format prints as empty
  // text.
  char text[1024];
  vsnprintf(text, sizeof(text), msg ? msg : "", ap);
  z_printf("ODE %s %d: %s\n", kind, num, text);
}

// The three ODE report channels share one log format and differ only in the label.
void OnOdeMessage(int num, const char* msg, va_list ap) { Report("message", num, msg, ap); }
void OnOdeDebug(int num, const char* msg, va_list ap) { Report("internal error", num, msg, ap); }
void OnOdeError(int num, const char* msg, va_list ap) { Report("error", num, msg, ap); }

// True for ordinary numbers, false for NaN and for either infinity.
bool Finite(dReal v) { return std::isfinite(v); }

}  // namespace

zOpendeUse::zOpendeUse() {
  std::lock_guard<std::mutex> lock(useMutex);
  // Only the first user sets ODE up. The handlers go in before dInitODE2, so any report made
  // during initialisation already reaches the engine log.
  if (useCount++ == 0) {
    dSetMessageHandler(OnOdeMessage);
    dSetDebugHandler(OnOdeDebug);
    dSetErrorHandler(OnOdeError);
    dInitODE2(0);
  }
}

zOpendeUse::~zOpendeUse() {
  std::lock_guard<std::mutex> lock(useMutex);
  // The last user to go closes ODE. A later zOpendeUse starts again from a count of 0 and
  // initialises ODE anew.
  if (--useCount == 0) dCloseODE();
}

int zOpendeUse::GetUseCount() {
  std::lock_guard<std::mutex> lock(useMutex);
  return useCount;
}

// Shared log line for every refusal. Callers return right after it, so ODE is never called with
// the refused input.
void zOpendeLayer::Refuse(const char* who, const char* why) { z_printf("zOpendeLayer::%s: %s, call refused\n", who, why); }

bool zOpendeLayer::IsValidMass(const dMass* m) {
  // A null pointer fails, as does a NaN or infinite mass or a mass of 0 or below. The negated
  // comparison also sends NaN to false.
  if (!m || !Finite(m->mass) || !(m->mass > 0)) return false;
  // dMatrix3 rows are padded to four entries, so the 3x3 inertia sits at indices 0-2, 4-6 and 8-10
  // of the 12.
  for (int i = 0; i < 12; i++)
    if (!Finite(m->I[i])) return false;
  // Each centre-of-mass component must lie within 1e-6 of 0.
  for (int i = 0; i < 3; i++)
    if (!Finite(m->c[i]) || std::fabs(m->c[i]) > 1e-6) return false;
  // Positive-definite inertia: the leading principal minors are positive.
  const dReal a = m->I[0], b = m->I[1], c = m->I[2];
  const dReal d = m->I[4], e = m->I[5], f = m->I[6];
  const dReal g = m->I[8], h = m->I[9], k = m->I[10];
  // Example: a diagonal inertia of 1, 2, 3 gives minors 1, 2 and 6, all positive, and passes. With
  // a=1, e=1 and b=d=2, a*e-b*d is -3 and the mass is refused.
  if (!(a > 0)) return false;
  if (!(a * e - b * d > 0)) return false;
  // Full 3x3 determinant, expanded along the first row.
  const dReal det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
  return det > 0;
}

bool zOpendeLayer::IsPlaceable(dGeomID g) {
  // A null geom, a space or a plane is not placeable; every other geom class is.
  if (!g || dGeomIsSpace(g)) return false;
  return dGeomGetClass(g) != dPlaneClass;
}

bool zOpendeLayer::CheckClass(dGeomID g, int cls, const char* who) {
  // Spaces are ruled out before the class is asked, so a space never matches a geom class.
  if (g && !dGeomIsSpace(g) && dGeomGetClass(g) == cls) return true;
  z_printf("zOpendeLayer::%s: geom is not of class %d, call refused\n", who, cls);
  return false;
}

// Checks the joint type only. A null joint fails and is logged.
bool zOpendeLayer::CheckJoint(dJointID j, int t, const char* who) {
  if (j && (int)dJointGetType(j) == t) return true;
  z_printf("zOpendeLayer::%s: joint is not of type %d, call refused\n", who, t);
  return false;
}

void zOpendeLayer::WorldQuickStep(dWorldID w, float stepSize) {
  // The negated comparison refuses 0, negatives and NaN, and isfinite adds infinity. Example: a
  // NaN step size makes stepSize > 0 false, so the call is refused and nothing moves.
  if (!(stepSize > 0) || !std::isfinite(stepSize)) return Refuse("WorldQuickStep", "step size must be above 0");
  dWorldQuickStep(w, stepSize);
}

void zOpendeLayer::WorldStep(dWorldID w, float stepSize) {
  if (!(stepSize > 0) || !std::isfinite(stepSize)) return Refuse("WorldStep", "step size must be above 0");
  dWorldStep(w, stepSize);
}

void zOpendeLayer::SpaceAdd(dSpaceID s, dGeomID g) {
  if (!s || !g) return Refuse("SpaceAdd", "no space or no geom");
  // A geom can be in at most one space, so a geom that is already placed must leave its space
  // first.
  if (dGeomGetSpace(g)) return Refuse("SpaceAdd", "the geom already is in a space");
  if (dGeomIsSpace(g) && (dSpaceID)g == s) return Refuse("SpaceAdd", "a space cannot hold itself");
  // Walks from the target space up through the spaces that hold it; if the geom being added is
  // among them, the add would close a loop. Example: A holds B, so SpaceAdd(B, A) meets A on the
  // first step up from B and is refused.
  if (dGeomIsSpace(g))
    for (dSpaceID up = dGeomGetSpace((dGeomID)s); up; up = dGeomGetSpace((dGeomID)up))
      if (up == (dSpaceID)g) return Refuse("SpaceAdd", "a space cannot hold a space that holds it");
  dSpaceAdd(s, g);
}

dSpaceID zOpendeLayer::QuadTreeSpaceCreate(dSpaceID parent, const vector3& c, const vector3& e, int depth) {
  // A depth outside 1 to 8 is refused before any ODE call, and the answer is null.
  if (depth < 1 || depth > 8) return Refuse("QuadTreeSpaceCreate", "the depth must be 1 to 8"), nullptr;
  if (!Finite(c.x) || !Finite(c.y) || !Finite(c.z) || !IsValidSize(e.x) || !IsValidSize(e.y) || !IsValidSize(e.z))
    return Refuse("QuadTreeSpaceCreate", "centre and extents must be finite, extents not negative"), nullptr;
  // The fourth entry of a dVector3 is padding and is set to 0.
  dVector3 centre = {c.x, c.y, c.z, 0};
  dVector3 extents = {e.x, e.y, e.z, 0};
  return dQuadTreeSpaceCreate(parent, centre, extents, depth);
}

void zOpendeLayer::HashSpaceSetLevels(dSpaceID s, int minLevel, int maxLevel) {
  // Equal levels are accepted; only a minimum above the maximum is refused.
  if (minLevel > maxLevel) return Refuse("HashSpaceSetLevels", "the minimum level lies above the maximum");
  dHashSpaceSetLevels(s, minLevel, maxLevel);
}

dGeomID zOpendeLayer::SpaceGetGeom(dSpaceID s, int index) {
  // Valid indices run from 0 to the count minus 1, so an empty space refuses every index.
  if (index < 0 || index >= dSpaceGetNumGeoms(s)) return Refuse("SpaceGetGeom", "the index lies outside the space"), nullptr;
  return dSpaceGetGeom(s, index);
}

int zOpendeLayer::Collide(dGeomID a, dGeomID b, int maxContacts, dContactGeom* contacts, int stride) {
  if (!a || !b || !contacts) return Refuse("Collide", "no geom or no contact buffer"), 0;
  // dCollide reads the contact count from the low 16 bits of its flags argument, so 65535 is the
  // most that fits.
  if (maxContacts < 1 || maxContacts > 0xffff) return Refuse("Collide", "the contact count must be 1 to 65535"), 0;
  // A stride above sizeof(dContactGeom) lets the buffer be the geom field inside larger records,
  // such as an array of dContact walked with stride sizeof(dContact).
  if (stride < (int)sizeof(dContactGeom)) return Refuse("Collide", "the stride is below sizeof(dContactGeom)"), 0;
  return dCollide(a, b, maxContacts, contacts, stride);
}

void zOpendeLayer::GeomSetBody(dGeomID g, dBodyID b) {
  if (!IsPlaceable(g)) return Refuse("GeomSetBody", "the geom is not placeable");
  dGeomSetBody(g, b);
}

void zOpendeLayer::GeomSetPosition(dGeomID g, const vector3& p) {
  if (!IsPlaceable(g)) return Refuse("GeomSetPosition", "the geom is not placeable");
  dGeomSetPosition(g, p.x, p.y, p.z);
}

vector3 zOpendeLayer::GeomGetPosition(dGeomID g) {
  // A refused read answers the zero vector.
  vector3 v(0, 0, 0);
  if (!IsPlaceable(g)) return Refuse("GeomGetPosition", "the geom is not placeable"), v;
  zOdeToVector3(dGeomGetPosition(g), v);
  return v;
}

void zOpendeLayer::GeomSetQuaternion(dGeomID g, const quaternion& q) {
  if (!IsPlaceable(g)) return Refuse("GeomSetQuaternion", "the geom is not placeable");
  dQuaternion r;
  zOdeFromQuaternion(q, r);
  dGeomSetQuaternion(g, r);
}

quaternion zOpendeLayer::GeomGetQuaternion(dGeomID g) {
  // On refusal the quaternion is returned as it was default-constructed.
  quaternion q;
  if (!IsPlaceable(g)) return Refuse("GeomGetQuaternion", "the geom is not placeable"), q;
  dQuaternion r;
  dGeomGetQuaternion(g, r);
  zOdeToQuaternion(r, q);
  return q;
}

void zOpendeLayer::GeomSetRotation(dGeomID g, const matrix33& m) {
  if (!IsPlaceable(g)) return Refuse("GeomSetRotation", "the geom is not placeable");
  dMatrix3 r;
  zOdeFromMatrix33(m, r);
  dGeomSetRotation(g, r);
}

matrix33 zOpendeLayer::GeomGetRotation(dGeomID g) {
  matrix33 m;
  if (!IsPlaceable(g)) return Refuse("GeomGetRotation", "the geom is not placeable"), m;
  zOdeToMatrix33(dGeomGetRotation(g), m);
  return m;
}

dGeomID zOpendeLayer::CreateSphere(dSpaceID s, float radius) {
  // Each create answers null when refused, which tells the caller that no geom was made.
  if (!IsValidSize(radius)) return Refuse("CreateSphere", "the radius must be finite and not negative"), nullptr;
  return dCreateSphere(s, radius);
}

dGeomID zOpendeLayer::CreateBox(dSpaceID s, const vector3& l) {
  if (!IsValidSize(l.x) || !IsValidSize(l.y) || !IsValidSize(l.z))
    return Refuse("CreateBox", "the side lengths must be finite and not negative"), nullptr;
  return dCreateBox(s, l.x, l.y, l.z);
}

dGeomID zOpendeLayer::CreateCCylinder(dSpaceID s, float radius, float length) {
  if (!IsValidSize(radius) || !IsValidSize(length))
    return Refuse("CreateCCylinder", "radius and length must be finite and not negative"), nullptr;
  // ODE's capsule is the geom this layer still calls a CCylinder.
  return dCreateCapsule(s, radius, length);
}

dGeomID zOpendeLayer::CreateRay(dSpaceID s, float length) {
  if (!IsValidSize(length)) return Refuse("CreateRay", "the length must be finite and not negative"), nullptr;
  return dCreateRay(s, length);
}

vector3 zOpendeLayer::GeomBoxGetLengths(dGeomID g) {
  vector3 v(0, 0, 0);
  if (!CheckClass(g, dBoxClass, "GeomBoxGetLengths")) return v;
  dVector3 r;
  dGeomBoxGetLengths(g, r);
  zOdeToVector3(r, v);
  return v;
}

void zOpendeLayer::GeomCCylinderGetParams(dGeomID g, float& radius, float& length) {
  // Both outputs are zeroed first, so a refused call leaves them at 0 rather than unset.
  radius = length = 0.0f;
  if (!CheckClass(g, dCapsuleClass, "GeomCCylinderGetParams")) return;
  dReal r, l;
  dGeomCapsuleGetParams(g, &r, &l);
  radius = (float)r;
  length = (float)l;
}

void zOpendeLayer::GeomRaySet(dGeomID g, const vector3& start, const vector3& dir) {
  if (!CheckClass(g, dRayClass, "GeomRaySet")) return;
  // The direction needs a length above 1e-6, as IsValidAxis measures it; the start may be any
  // finite point.
  if (!Finite(start.x) || !Finite(start.y) || !Finite(start.z) || !IsValidAxis(dir))
    return Refuse("GeomRaySet", "the start must be finite and the direction finite and not zero");
  dGeomRaySet(g, start.x, start.y, start.z, dir.x, dir.y, dir.z);
}

void zOpendeLayer::GeomRayGet(dGeomID g, vector3& start, vector3& dir) {
  start.Set(0, 0, 0);
  dir.Set(0, 0, 0);
  if (!CheckClass(g, dRayClass, "GeomRayGet")) return;
  dVector3 s, d;
  dGeomRayGet(g, s, d);
  zOdeToVector3(s, start);
  zOdeToVector3(d, dir);
}

void zOpendeLayer::GeomRaySetLength(dGeomID g, float length) {
  if (!CheckClass(g, dRayClass, "GeomRaySetLength")) return;
  if (!IsValidSize(length)) return Refuse("GeomRaySetLength", "the length must be finite and not negative");
  dGeomRaySetLength(g, length);
}

void zOpendeLayer::GeomRaySetParams(dGeomID g, bool firstContact, bool backfaceCull) {
  if (!CheckClass(g, dRayClass, "GeomRaySetParams")) return;
  // Both flags are written on every call, so the pair is always set together.
  dGeomRaySetFirstContact(g, firstContact ? 1 : 0);
  dGeomRaySetBackfaceCull(g, backfaceCull ? 1 : 0);
}

void zOpendeLayer::GeomRayGetParams(dGeomID g, bool& firstContact, bool& backfaceCull) {
  firstContact = backfaceCull = false;
  if (!CheckClass(g, dRayClass, "GeomRayGetParams")) return;
  firstContact = dGeomRayGetFirstContact(g) != 0;
  backfaceCull = dGeomRayGetBackfaceCull(g) != 0;
}

void zOpendeLayer::GeomSphereSetRadius(dGeomID g, float radius) {
  if (!CheckClass(g, dSphereClass, "GeomSphereSetRadius")) return;
  if (!IsValidSize(radius)) return Refuse("GeomSphereSetRadius", "the radius must be finite and not negative");
  dGeomSphereSetRadius(g, radius);
}

void zOpendeLayer::GeomBoxSetLengths(dGeomID g, const vector3& l) {
  if (!CheckClass(g, dBoxClass, "GeomBoxSetLengths")) return;
  if (!IsValidSize(l.x) || !IsValidSize(l.y) || !IsValidSize(l.z))
    return Refuse("GeomBoxSetLengths", "the side lengths must be finite and not negative");
  dGeomBoxSetLengths(g, l.x, l.y, l.z);
}

void zOpendeLayer::GeomCCylinderSetParams(dGeomID g, float radius, float length) {
  if (!CheckClass(g, dCapsuleClass, "GeomCCylinderSetParams")) return;
  if (!IsValidSize(radius) || !IsValidSize(length))
    return Refuse("GeomCCylinderSetParams", "radius and length must be finite and not negative");
  dGeomCapsuleSetParams(g, radius, length);
}

void zOpendeLayer::GeomPlaneSetParams(dGeomID g, float a, float b, float c, float d) {
  if (!CheckClass(g, dPlaneClass, "GeomPlaneSetParams")) return;
  // Only an exactly zero normal is refused here. A tiny non-zero normal passes, unlike the 1e-6
  // length rule for axes.
  if (!Finite(a) || !Finite(b) || !Finite(c) || !Finite(d) || (a == 0 && b == 0 && c == 0))
    return Refuse("GeomPlaneSetParams", "the normal must be finite and not zero, d finite");
  dGeomPlaneSetParams(g, a, b, c, d);
}

void zOpendeLayer::GeomPlaneGetParams(dGeomID g, float r[4]) {
  // r must have room for four floats. It is zeroed first, so a refused call answers an all-zero
  // plane.
  r[0] = r[1] = r[2] = r[3] = 0.0f;
  if (!CheckClass(g, dPlaneClass, "GeomPlaneGetParams")) return;
  dVector4 v;
  dGeomPlaneGetParams(g, v);
  for (int i = 0; i < 4; i++) r[i] = (float)v[i];
}

// No argument is checked before ODE is called.
dGeomID zOpendeLayer::CreateGeomTransform(dSpaceID s) { return dCreateGeomTransform(s); }

void zOpendeLayer::GeomTransformSetGeom(dGeomID t, dGeomID g) {
  if (!CheckClass(t, dGeomTransformClass, "GeomTransformSetGeom")) return;
  // A null inner geom passes this check and goes on to ODE. Otherwise the inner geom must be an
  // ordinary geom in no space and attached to no body.
  if (g && (dGeomIsSpace(g) || dGeomGetSpace(g) || dGeomGetBody(g)))
    return Refuse("GeomTransformSetGeom", "the inner geom must be a geom in no space and on no body");
  dGeomTransformSetGeom(t, g);
}

dGeomID zOpendeLayer::GeomTransformGetGeom(dGeomID t) {
  if (!CheckClass(t, dGeomTransformClass, "GeomTransformGetGeom")) return nullptr;
  return dGeomTransformGetGeom(t);
}

void zOpendeLayer::GeomTransformSetCleanup(dGeomID t, bool f) {
  if (CheckClass(t, dGeomTransformClass, "GeomTransformSetCleanup")) dGeomTransformSetCleanup(t, f ? 1 : 0);
}

void zOpendeLayer::GeomTransformSetInfo(dGeomID t, int mode) {
  if (CheckClass(t, dGeomTransformClass, "GeomTransformSetInfo")) dGeomTransformSetInfo(t, mode);
}

bool zOpendeLayer::GeomTransformGetCleanup(dGeomID t) {
  return CheckClass(t, dGeomTransformClass, "GeomTransformGetCleanup") && dGeomTransformGetCleanup(t) != 0;
}

int zOpendeLayer::GeomTransformGetInfo(dGeomID t) {
  return CheckClass(t, dGeomTransformClass, "GeomTransformGetInfo") ? dGeomTransformGetInfo(t) : 0;
}

int zOpendeLayer::GeomGetInnerClass(dGeomID g) {
  // -1 means no class: either a null geom or a transform that holds no geom.
  if (!g) return -1;
  const int cls = dGeomGetClass(g);
  if (cls != dGeomTransformClass) return cls;
  // Looks through one transform only, so a transform inside a transform answers the transform
  // class.
  dGeomID inner = dGeomTransformGetGeom(g);
  return inner ? dGeomGetClass(inner) : -1;
}

bool zOpendeLayer::GeomTriMeshDataBuildSingle(dTriMeshDataID d, const float* vertices, int vertexStride,
                                              int vertexCount, const unsigned int* indices, int indexCount,
                                              int triStride) {
  if (!d || !vertices || !indices) return Refuse("GeomTriMeshDataBuildSingle", "no data, vertices or indices"), false;
  // Example: an indexCount of 6 is two triangles and passes; 7 is refused because 7 % 3 is 1.
  if (vertexCount < 3 || indexCount < 3 || indexCount % 3 != 0)
    return Refuse("GeomTriMeshDataBuildSingle", "at least one triangle of three indices is needed"), false;
  // Strides are in bytes. A vertex needs room for three floats and a triangle for three indices.
  if (vertexStride < (int)(3 * sizeof(float)) || triStride < (int)(3 * sizeof(unsigned int)))
    return Refuse("GeomTriMeshDataBuildSingle", "a stride is too small"), false;
  const char* tri = reinterpret_cast<const char*>(indices);
  for (int t = 0; t < indexCount / 3; t++) {
    // Triangle t starts t*triStride bytes into the index buffer, and the size_t product keeps
    // large meshes from overflowing int. Example: with triStride 12, triangle 2 starts at byte 24.
    const unsigned int* idx = reinterpret_cast<const unsigned int*>(tri + (size_t)t * triStride);
    for (int k = 0; k < 3; k++)
      if (idx[k] >= (unsigned int)vertexCount)
        return Refuse("GeomTriMeshDataBuildSingle", "an index lies outside the vertices"), false;
  }
  dGeomTriMeshDataBuildSingle(d, vertices, vertexStride, vertexCount, indices, indexCount, triStride);
  return true;
}

bool zOpendeLayer::BodySetMass(dBodyID b, const dMass* m) {
  if (!b) return Refuse("BodySetMass", "no body"), false;
  if (!IsValidMass(m))
    return Refuse("BodySetMass", "the mass must be positive with positive-definite inertia, centred at the origin"), false;
  dBodySetMass(b, m);
  return true;
}

bool zOpendeLayer::JointAttach(dJointID j, dBodyID a, dBodyID b) {
  if (!j) return Refuse("JointAttach", "no joint"), false;
  // Two null bodies, or one null body, are accepted. Only the same non-null body on both sides is
  // refused.
  if (a && a == b) return Refuse("JointAttach", "a joint cannot attach one body to itself"), false;
  dJointAttach(j, a, b);
  return true;
}

void zOpendeLayer::JointSetBallAnchor(dJointID j, const vector3& a) {
  if (CheckJoint(j, dJointTypeBall, "JointSetBallAnchor")) dJointSetBallAnchor(j, a.x, a.y, a.z);
}

void zOpendeLayer::JointSetUniversalAnchor(dJointID j, const vector3& a) {
  if (CheckJoint(j, dJointTypeUniversal, "JointSetUniversalAnchor")) dJointSetUniversalAnchor(j, a.x, a.y, a.z);
}

void zOpendeLayer::JointSetUniversalAxis1(dJointID j, const vector3& a) {
  if (CheckJoint(j, dJointTypeUniversal, "JointSetUniversalAxis1")) dJointSetUniversalAxis1(j, a.x, a.y, a.z);
}

void zOpendeLayer::JointSetUniversalAxis2(dJointID j, const vector3& a) {
  if (CheckJoint(j, dJointTypeUniversal, "JointSetUniversalAxis2")) dJointSetUniversalAxis2(j, a.x, a.y, a.z);
}

bool zOpendeLayer::JointSetUniversalAxes(dJointID j, const vector3& axis1, const vector3& axis2) {
  // Answers false, with the joint untouched, when either axis is invalid or the two are parallel.
  // The order chosen below keeps every single set from pairing parallel axes.
  if (!CheckJoint(j, dJointTypeUniversal, "JointSetUniversalAxes")) return false;
  if (!IsValidAxis(axis1) || !IsValidAxis(axis2))
    return Refuse("JointSetUniversalAxes", "an axis is zero or not finite"), false;
  if (AreParallel(axis1, axis2)) return Refuse("JointSetUniversalAxes", "the two axes are parallel"), false;
  // ODE rebuilds the joint's frame after each single axis, from the new axis and the other one as it is now.
  const vector3 now1 = JointGetUniversalAxis1(j), now2 = JointGetUniversalAxis2(j);
  // First case: the new axis 1 is not parallel to the current axis 2, so axis 1 can go first. Axis
  // 2 then meets the new axis 1, which was checked above.
  if (!AreParallel(axis1, now2)) {
    dJointSetUniversalAxis1(j, axis1.x, axis1.y, axis1.z);
    dJointSetUniversalAxis2(j, axis2.x, axis2.y, axis2.z);
  } else if (!AreParallel(axis2, now1)) {
    dJointSetUniversalAxis2(j, axis2.x, axis2.y, axis2.z);
    dJointSetUniversalAxis1(j, axis1.x, axis1.y, axis1.z);
  } else {
    // The axes trade places: axis 2 first goes across both (away from axis 1 now, and from the new axis 1).
    const vector3 across(axis1.y * axis2.z - axis1.z * axis2.y, axis1.z * axis2.x - axis1.x * axis2.z,
                         axis1.x * axis2.y - axis1.y * axis2.x);
    // Example: with now1=(1,0,0), now2=(0,1,0), axis1=(0,1,0) and axis2=(1,0,0), across is
    // (0,0,-1). Setting axis 2 to across, then axis 1 to (0,1,0), then axis 2 to (1,0,0) never
    // pairs two parallel axes.
    dJointSetUniversalAxis2(j, across.x, across.y, across.z);
    dJointSetUniversalAxis1(j, axis1.x, axis1.y, axis1.z);
    dJointSetUniversalAxis2(j, axis2.x, axis2.y, axis2.z);
  }
  return true;
}

void zOpendeLayer::JointSetUniversalParam(dJointID j, int param, float v) {
  if (CheckJoint(j, dJointTypeUniversal, "JointSetUniversalParam")) dJointSetUniversalParam(j, param, v);
}

dJointFeedback* zOpendeLayer::JointGetFeedback(dJointID j) {
  dJointFeedback* feedback = dJointGetFeedback(j);
  // ODE holds a feedback record only once one has been set on the joint. A null answer stops at
  // this assertion.
  z_assert(feedback && "Feedback disabled!");
  return feedback;
}

bool zOpendeLayer::IsValidQuaternion(const quaternion& q) {
  // The squared length is taken in double, so float components near 1e19 do not overflow when
  // squared. Lengths at or below 1e-6 (squared 1e-12) are refused, as are NaN and infinity.
  const double l = (double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z + (double)q.w * q.w;
  return std::isfinite(l) && l > 1e-12;
}

bool zOpendeLayer::IsValidRotation(const matrix33& m) {
  // Every entry must be finite before the matrix reaches ODE.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      if (!std::isfinite(m.m[i][j])) return false;
  dMatrix3 r;
  zOdeFromMatrix33(m, r);
  dQuaternion q;
  // The matrix is judged by the quaternion ODE derives from it. A derived quaternion with length
  // 1e-6 or less is refused.
  dRtoQ(r, q);
  const dReal l = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  return Finite(l) && l > 1e-12;
}

bool zOpendeLayer::IsFinite(const char* who, const vector3& v) {
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
  // Logs the refusal itself, so callers only need to return on false.
  Refuse(who, "a value that is not a finite number");
  return false;
}

bool zOpendeLayer::IsValidAxis(const vector3& v) {
  const double l = (double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z;
  return std::isfinite(l) && l > 1e-12;
}

// Compares |a x b|^2 with 1e-12 |a|^2 |b|^2, that is, sin^2 of the angle between them with 1e-12.
// Axes closer than about 1e-6 radians therefore count as parallel. Example: (1,0,0) and (2,0,0)
// give a zero cross product and are parallel; (1,0,0) and (0,1,0) give 1 against 1e-12 and are
// not. A zero vector always counts as parallel, since 0 > 0 is false.
bool zOpendeLayer::AreParallel(const vector3& a, const vector3& b) {
  const double cx = (double)a.y * b.z - (double)a.z * b.y;
  const double cy = (double)a.z * b.x - (double)a.x * b.z;
  const double cz = (double)a.x * b.y - (double)a.y * b.x;
  const double la = (double)a.x * a.x + (double)a.y * a.y + (double)a.z * a.z;
  const double lb = (double)b.x * b.x + (double)b.y * b.y + (double)b.z * b.z;
  return !(cx * cx + cy * cy + cz * cz > 1e-12 * la * lb);
}

void zOpendeLayer::JointSetHinge2Axes(dJointID j, const vector3* axis1, const vector3* axis2) {
  if (!CheckJoint(j, dJointTypeHinge2, "JointSetHinge2Axes")) return;
  // A null axis is not checked; only the axes given must be valid.
  if ((axis1 && !IsValidAxis(*axis1)) || (axis2 && !IsValidAxis(*axis2)))
    return Refuse("JointSetHinge2Axes", "an axis has zero length");
  dVector3 a1, a2;
  if (axis1) a1[0] = axis1->x, a1[1] = axis1->y, a1[2] = axis1->z, a1[3] = 0;
  if (axis2) a2[0] = axis2->x, a2[1] = axis2->y, a2[2] = axis2->z, a2[3] = 0;
  // Only the arrays for given axes are filled, and a null axis is handed to ODE as null.
  dJointSetHinge2Axes(j, axis1 ? a1 : nullptr, axis2 ? a2 : nullptr);
}
