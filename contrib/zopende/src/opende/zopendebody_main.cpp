// The rigid body: creation in a world, state, frames, forces and the
// lifetime bond with the world.
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendebody.h"
#include "opende/zopendeworld.h"

// Registers zOpendeBody as a script class with the parent class "zroot".
Z_IMPLEMENT_CLASS(zOpendeBody, zopendebody, "zroot")

zOpendeBody::zOpendeBody() {}

// Destroys the ODE body only if one exists, then unregisters from the world. If WorldDestroyed has
// run, id and world are both null and neither step happens.
zOpendeBody::~zOpendeBody() {
  if (this->id) zOpendeLayer::BodyDestroy(this->id);
  this->id = nullptr;
  if (this->world) this->world->RemBody(this);
  this->world = nullptr;
}

// Only the base zRoot commands are saved. Position, velocity, mass and the world link are not
// written out.
bool zOpendeBody::SaveCmds(zPersistServer* ps) { return zRoot::SaveCmds(ps); }

// Asserts that id is set. id is null before a successful Create and after WorldDestroyed. Every
// accessor below calls this before touching the ODE body.
void zOpendeBody::CheckId() const { z_assert(this->id && "zOpendeBody::id not valid!"); }

// Called when the world goes away. It only nulls the pointers: it neither destroys the ODE body
// nor calls RemBody, so the destructor later skips both.
void zOpendeBody::WorldDestroyed() {
  this->id = nullptr;
  this->world = nullptr;
}

void zOpendeBody::Create(const char* worldPath) {
  // The path is resolved through ref_World. A path that does not resolve fails the assertion on
  // the next line.
  this->ref_World.set(worldPath);
  z_assert(this->ref_World.isvalid());
  zOpendeWorld* w = dynamic_cast<zOpendeWorld*>(this->ref_World.get());
  // Refuses an object that is not a zOpendeWorld, or a world without an ODE id. In that case id
  // and world keep their earlier values.
  if (!w || !w->id) {
    z_printf("zOpendeBody::Create: '%s' is no zopendeworld, refused\n", worldPath ? worldPath : "");
    return;
  }
  // A second Create leaves the earlier body in its world, which now owns it alone.
  if (this->world && this->world != w) this->world->RemBody(this);
  // A new ODE body is created each time Create succeeds. The world link is then moved to w.
  this->id = zOpendeLayer::BodyCreate(w->id);
  this->world = w;
  w->AddBody(this);
}

void zOpendeBody::SetPosition(const vector3& p) {
  this->CheckId();
  zOpendeLayer::BodySetPosition(this->id, p);
}

void zOpendeBody::SetRotation(const matrix33& m) {
  this->CheckId();
  // The matrix is checked before it reaches ODE. An unusable one is logged and the body's rotation
  // stays unchanged.
  if (!zOpendeLayer::IsValidRotation(m)) {
    z_printf("zOpendeBody::SetRotation: the matrix is no usable rotation, refused\n");
    return;
  }
  zOpendeLayer::BodySetRotation(this->id, m);
}

void zOpendeBody::SetQuaternion(const quaternion& q) {
  this->CheckId();
  // A zero or non-finite quaternion is logged and refused; the body's orientation stays unchanged.
  if (!zOpendeLayer::IsValidQuaternion(q)) {
    z_printf("zOpendeBody::SetQuaternion: a zero or non-finite quaternion, refused\n");
    return;
  }
  zOpendeLayer::BodySetQuaternion(this->id, q);
}

void zOpendeBody::SetLinearVel(const vector3& v) {
  this->CheckId();
  zOpendeLayer::BodySetLinearVel(this->id, v);
}

void zOpendeBody::SetAngularVel(const vector3& v) {
  this->CheckId();
  zOpendeLayer::BodySetAngularVel(this->id, v);
}

vector3 zOpendeBody::GetPosition() {
  this->CheckId();
  return zOpendeLayer::BodyGetPosition(this->id);
}

matrix33 zOpendeBody::GetRotation() {
  this->CheckId();
  return zOpendeLayer::BodyGetRotation(this->id);
}

quaternion zOpendeBody::GetQuaternion() {
  this->CheckId();
  return zOpendeLayer::BodyGetQuaternion(this->id);
}

vector3 zOpendeBody::GetLinearVel() {
  this->CheckId();
  return zOpendeLayer::BodyGetLinearVel(this->id);
}

vector3 zOpendeBody::GetAngularVel() {
  this->CheckId();
  return zOpendeLayer::BodyGetAngularVel(this->id);
}

void zOpendeBody::Enable() {
  this->CheckId();
  zOpendeLayer::BodyEnable(this->id);
}

void zOpendeBody::Disable() {
  this->CheckId();
  zOpendeLayer::BodyDisable(this->id);
}

bool zOpendeBody::IsEnabled() {
  this->CheckId();
  return zOpendeLayer::BodyIsEnabled(this->id);
}

void zOpendeBody::SetFiniteRotationMode(int mode) {
  this->CheckId();
  zOpendeLayer::BodySetFiniteRotationMode(this->id, mode);
}

int zOpendeBody::GetFiniteRotationMode() {
  this->CheckId();
  return zOpendeLayer::BodyGetFiniteRotationMode(this->id);
}

void zOpendeBody::SetFiniteRotationAxis(const vector3& a) {
  this->CheckId();
  zOpendeLayer::BodySetFiniteRotationAxis(this->id, a);
}

vector3 zOpendeBody::GetFiniteRotationAxis() {
  this->CheckId();
  return zOpendeLayer::BodyGetFiniteRotationAxis(this->id);
}

void zOpendeBody::SetGravityMode(bool on) {
  this->CheckId();
  zOpendeLayer::BodySetGravityMode(this->id, on);
}

bool zOpendeBody::GetGravityMode() {
  this->CheckId();
  return zOpendeLayer::BodyGetGravityMode(this->id);
}

int zOpendeBody::GetNumJoints() {
  this->CheckId();
  return zOpendeLayer::BodyGetNumJoints(this->id);
}

// Resolves a second body for the connection queries. A null path is looked up as an empty string,
// and a path that finds nothing fails the assertion. A non-body, or a body without an ODE body, is
// logged with the caller's name in who, and null is returned.
zOpendeBody* zOpendeBody::OtherBody(const char* path, const char* who) {
  zRoot* other = zKernelServer::ks->Lookup(path ? path : "");
  z_assert(other && "Body 2 not found!");
  zOpendeBody* body = dynamic_cast<zOpendeBody*>(other);
  if (!body) {
    z_printf("zOpendeBody::%s: '%s' is no zopendebody, refused\n", who, path);
    return nullptr;
  }
  if (!body->id) {
    z_printf("zOpendeBody::%s: '%s' has no ODE body, refused\n", who, path);
    return nullptr;
  }
  return body;
}

bool zOpendeBody::IsConnectedTo(const char* path) {
  this->CheckId();
  zOpendeBody* other = this->OtherBody(path, "IsConnectedTo");
  // The short-circuit returns false when OtherBody refused, so AreConnected only ever gets two
  // live ids.
  return other && zOpendeLayer::AreConnected(this->id, other->id);
}

bool zOpendeBody::IsConnectedToExcluding(const char* path, int jointType) {
  this->CheckId();
  zOpendeBody* other = this->OtherBody(path, "IsConnectedToExcluding");
  // jointType is passed through to AreConnectedExcluding unchecked.
  return other && zOpendeLayer::AreConnectedExcluding(this->id, other->id, jointType);
}

void zOpendeBody::AddForce(const vector3& f) {
  this->CheckId();
  zOpendeLayer::BodyAddForce(this->id, f);
}

void zOpendeBody::AddTorque(const vector3& t) {
  this->CheckId();
  zOpendeLayer::BodyAddTorque(this->id, t);
}

void zOpendeBody::AddRelForce(const vector3& f) {
  this->CheckId();
  zOpendeLayer::BodyAddRelForce(this->id, f);
}

void zOpendeBody::AddRelTorque(const vector3& t) {
  this->CheckId();
  zOpendeLayer::BodyAddRelTorque(this->id, t);
}

void zOpendeBody::AddForceAtPos(const vector3& f, const vector3& p) {
  this->CheckId();
  zOpendeLayer::BodyAddForceAtPos(this->id, f, p);
}

void zOpendeBody::AddForceAtRelPos(const vector3& f, const vector3& p) {
  this->CheckId();
  zOpendeLayer::BodyAddForceAtRelPos(this->id, f, p);
}

void zOpendeBody::AddRelForceAtPos(const vector3& f, const vector3& p) {
  this->CheckId();
  zOpendeLayer::BodyAddRelForceAtPos(this->id, f, p);
}

void zOpendeBody::AddRelForceAtRelPos(const vector3& f, const vector3& p) {
  this->CheckId();
  zOpendeLayer::BodyAddRelForceAtRelPos(this->id, f, p);
}

vector3 zOpendeBody::GetForce() {
  this->CheckId();
  return zOpendeLayer::BodyGetForce(this->id);
}

vector3 zOpendeBody::GetTorque() {
  this->CheckId();
  return zOpendeLayer::BodyGetTorque(this->id);
}

void zOpendeBody::SetForce(const vector3& f) {
  this->CheckId();
  zOpendeLayer::BodySetForce(this->id, f);
}

void zOpendeBody::SetTorque(const vector3& t) {
  this->CheckId();
  zOpendeLayer::BodySetTorque(this->id, t);
}

vector3 zOpendeBody::GetRelPointPos(const vector3& p) {
  this->CheckId();
  return zOpendeLayer::BodyGetRelPointPos(this->id, p);
}

vector3 zOpendeBody::GetRelPointVel(const vector3& p) {
  this->CheckId();
  return zOpendeLayer::BodyGetRelPointVel(this->id, p);
}

vector3 zOpendeBody::GetPointVel(const vector3& p) {
  this->CheckId();
  return zOpendeLayer::BodyGetPointVel(this->id, p);
}

vector3 zOpendeBody::GetPosRelPoint(const vector3& p) {
  this->CheckId();
  return zOpendeLayer::BodyGetPosRelPoint(this->id, p);
}

vector3 zOpendeBody::VectorToWorld(const vector3& v) {
  this->CheckId();
  return zOpendeLayer::BodyVectorToWorld(this->id, v);
}

vector3 zOpendeBody::VectorFromWorld(const vector3& v) {
  this->CheckId();
  return zOpendeLayer::BodyVectorFromWorld(this->id, v);
}

// The index goes to the ODE layer unchecked; this method does not check it against GetNumJoints.
dJointID zOpendeBody::GetJoint(int index) {
  this->CheckId();
  return zOpendeLayer::BodyGetJoint(this->id, index);
}
