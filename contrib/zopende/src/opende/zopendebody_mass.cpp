// The rigid body's mass commands: each builds an ODE mass record, checks
// what ODE would reject and installs it, or refuses with a log line.
#include <cmath>

#include "kernel/zkernelserver.h"
#include "opende/zopendebody.h"

namespace {

// A size, mass or density ODE accepts: finite and above 0.
bool Positive(float v) { return v > 0 && std::isfinite(v); }

// Logs a refused mass command.
void Refuse(const char* who, const char* why) { z_printf("zOpendeBody::%s: %s, mass unchanged\n", who, why); }

// Checks the inputs of the capsule and cylinder commands.
bool CheckShape(const char* who, float amount, int direction, float radius, float length) {
  // The comma expressions log the refusal and then yield false. A direction of 0 or 4 is refused
  // before any size is looked at.
  if (direction < 1 || direction > 3) return Refuse(who, "the direction must be 1, 2 or 3"), false;
  // Positive also refuses NaN and infinity, for example a radius of 0.5 passes but 0 or -1 does
  // not.
  if (!Positive(amount) || !Positive(radius) || !Positive(length))
    return Refuse(who, "mass or density, radius and length must be above 0"), false;
  return true;
}

}  // namespace

// Unlike Install, this returns the layer's result and logs nothing when ODE rejects the record.
bool zOpendeBody::SetMass(const dMass* m) {
  this->CheckId();
  return zOpendeLayer::BodySetMass(this->id, m);
}

void zOpendeBody::GetMass(dMass* m) {
  this->CheckId();
  zOpendeLayer::BodyGetMass(this->id, m);
}

// Does not call CheckId; each caller in this file calls it before building the record. When the
// layer refuses the record, the body keeps its previous mass.
void zOpendeBody::Install(const dMass& m, const char* who) {
  if (!zOpendeLayer::BodySetMass(this->id, &m))
    Refuse(who, "ODE would reject the record (mass not above 0, centre off the origin or inertia not positive definite)");
}

// Installs mass 1 at the origin with the identity inertia (diagonal 1, 1, 1 and zero products).
void zOpendeBody::ResetMass() {
  this->CheckId();
  // A new body's mass: ODE holds no mass of 0.
  dMass m;
  // Each command clears the record before building it, so no field is left uninitialised.
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetParameters(&m, 1, vector3(0, 0, 0), 1, 1, 1, 0, 0, 0);
  this->Install(m, "ResetMass");
}

void zOpendeBody::SetMassParams(float mass, const vector3& c, float i11, float i22, float i33, float i12, float i13,
                                float i23) {
  this->CheckId();
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  // Nothing is checked before this call; Install refuses a record ODE would reject, and the mass
  // is then unchanged.
  zOpendeLayer::MassSetParameters(&m, mass, c, i11, i22, i33, i12, i13, i23);
  this->Install(m, "SetMassParams");
}

void zOpendeBody::SetSphereMass(float density, float radius) {
  this->CheckId();
  // Refuse returns void, so return Refuse(...) logs and leaves this void method in one statement.
  if (!Positive(density) || !Positive(radius)) return Refuse("SetSphereMass", "density and radius must be above 0");
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetSphere(&m, density, radius);
  this->Install(m, "SetSphereMass");
}

void zOpendeBody::SetSphereMassTotal(float total, float radius) {
  this->CheckId();
  if (!Positive(total) || !Positive(radius)) return Refuse("SetSphereMassTotal", "mass and radius must be above 0");
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetSphereTotal(&m, total, radius);
  this->Install(m, "SetSphereMassTotal");
}

void zOpendeBody::SetCapsuleMass(float density, int direction, float radius, float length) {
  this->CheckId();
  if (!CheckShape("SetCapsuleMass", density, direction, radius, length)) return;
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  // The capsule is built by the layer's capped-cylinder builder, with the direction already
  // limited to 1, 2 or 3.
  zOpendeLayer::MassSetCappedCylinder(&m, density, direction, radius, length);
  this->Install(m, "SetCapsuleMass");
}

void zOpendeBody::SetCapsuleMassTotal(float total, int direction, float radius, float length) {
  this->CheckId();
  if (!CheckShape("SetCapsuleMassTotal", total, direction, radius, length)) return;
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetCappedCylinderTotal(&m, total, direction, radius, length);
  this->Install(m, "SetCapsuleMassTotal");
}

void zOpendeBody::SetCylinderMass(float density, int direction, float radius, float length) {
  this->CheckId();
  if (!CheckShape("SetCylinderMass", density, direction, radius, length)) return;
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetCylinder(&m, density, direction, radius, length);
  this->Install(m, "SetCylinderMass");
}

void zOpendeBody::SetCylinderMassTotal(float total, int direction, float radius, float length) {
  this->CheckId();
  if (!CheckShape("SetCylinderMassTotal", total, direction, radius, length)) return;
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetCylinderTotal(&m, total, direction, radius, length);
  this->Install(m, "SetCylinderMassTotal");
}

void zOpendeBody::SetBoxMass(float density, const vector3& l) {
  this->CheckId();
  if (!Positive(density) || !Positive(l.x) || !Positive(l.y) || !Positive(l.z))
    return Refuse("SetBoxMass", "density and side lengths must be above 0");
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetBox(&m, density, l);
  this->Install(m, "SetBoxMass");
}

void zOpendeBody::SetBoxMassTotal(float total, const vector3& l) {
  this->CheckId();
  if (!Positive(total) || !Positive(l.x) || !Positive(l.y) || !Positive(l.z))
    return Refuse("SetBoxMassTotal", "mass and side lengths must be above 0");
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetBoxTotal(&m, total, l);
  this->Install(m, "SetBoxMassTotal");
}

void zOpendeBody::AdjustMass(float total) {
  this->CheckId();
  if (!Positive(total)) return Refuse("AdjustMass", "the mass must be above 0");
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  // The body's current record is read and then rescaled to total. For example, a body of mass 2
  // adjusted to 4 keeps its shape of inertia, scaled to the new mass.
  zOpendeLayer::BodyGetMass(this->id, &m);
  zOpendeLayer::MassAdjust(&m, total);
  this->Install(m, "AdjustMass");
}

void zOpendeBody::TranslateMass(const vector3& t) {
  this->CheckId();
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::BodyGetMass(this->id, &m);
  // Moves the body's current record by t. The result still has to pass the same acceptance check
  // in Install.
  zOpendeLayer::MassTranslate(&m, t);
  this->Install(m, "TranslateMass");
}

void zOpendeBody::RotateMass(const matrix33& r) {
  this->CheckId();
  // Only finiteness is checked here, all nine entries. Whether the matrix is a proper rotation is
  // not checked.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      if (!std::isfinite(r.m[i][j])) return Refuse("RotateMass", "the matrix must be finite");
  dMass m;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::BodyGetMass(this->id, &m);
  zOpendeLayer::MassRotate(&m, r);
  this->Install(m, "RotateMass");
}

void zOpendeBody::AddMassOf(const char* path) {
  this->CheckId();
  zRoot* temp = zKernelServer::ks->Lookup(path ? path : "");
  // A non-body reaches the assertion failure below; one with no ODE body is refused with a log
  // line.
  zOpendeBody* other = dynamic_cast<zOpendeBody*>(temp);
  if (!other) z_assert_failed("temp->IsA( this->kernelServer->FindClass( \"zopendebody\" ) )", __FILE__, __LINE__);
  if (!other->id) return Refuse("AddMassOf", "the other body has no ODE body");
  // Both records are read before the sum, so a body may add itself.
  dMass m, o;
  zOpendeLayer::MassSetZero(&m);
  zOpendeLayer::MassSetZero(&o);
  zOpendeLayer::BodyGetMass(this->id, &m);
  zOpendeLayer::BodyGetMass(other->id, &o);
  // The other body's record is added into m. The other body's own mass is left unchanged.
  zOpendeLayer::MassAdd(&m, &o);
  this->Install(m, "AddMassOf");
}
