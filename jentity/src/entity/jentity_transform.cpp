// The entity's transform: rotations about its own and the world axes,
// translation, quaternions and looking at a point.
#include "entity/jentity.h"

namespace {

// Degrees to radians, in single precision.
const float DegToRad = 0.017453292f;

// A rotation matrix about x (0), y (1) or z (2).
matrix44 Rotation(int axis, float degrees) {
  matrix44 r;
  // The angle arrives in degrees and is converted once, here; for example, 90 becomes about
  // 1.5707964 radians before RotateX, RotateY or RotateZ sees it.
  const float a = degrees * DegToRad;
  // Only 0 and 1 are tested, so any other axis value, such as 2, 3 or -1, ends up as a rotation
  // about z.
  if (0 == axis) r.RotateX(a);
  else if (1 == axis) r.RotateY(a);
  else r.RotateZ(a);
  return r;
}

// Normalizes v unless it is 1e-7 long or shorter.
vector3 Normalized(const vector3& v) {
  const float l = v.Length();
  // A vector of length 1e-7 or less comes back unchanged, so a zero vector stays zero instead of
  // being divided by zero.
  return l > 1e-7f ? v * (1.0f / l) : v;
}

}  // namespace

void jEntity::SetPosition(const vector3& p) { this->transform.SetTranslation(p); }

vector3 jEntity::GetPosition() const { return this->transform.Position(); }

// The rotation goes on the left of the current transform, the opposite side from RotX, RotY and
// RotZ. Unlike those, RotU, RotV and RotN do not save and restore the position.
void jEntity::RotU(float a) { this->transform = Rotation(0, a) * this->transform; }

void jEntity::RotV(float a) { this->transform = Rotation(1, a) * this->transform; }

void jEntity::RotN(float a) { this->transform = Rotation(2, a) * this->transform; }

void jEntity::RotX(float a) {
  // The translation is cleared before the right-hand multiply so that the rotation cannot turn the
  // stored position. The saved value is written back unchanged afterwards.
  const vector3 pos = this->GetPosition();
  this->transform.SetTranslation(vector3());
  this->transform = this->transform * Rotation(0, a);
  this->transform.SetTranslation(pos);
}

void jEntity::RotY(float a) {
  const vector3 pos = this->GetPosition();
  this->transform.SetTranslation(vector3());
  this->transform = this->transform * Rotation(1, a);
  this->transform.SetTranslation(pos);
}

void jEntity::RotZ(float a) {
  const vector3 pos = this->GetPosition();
  this->transform.SetTranslation(vector3());
  this->transform = this->transform * Rotation(2, a);
  this->transform.SetTranslation(pos);
}

void jEntity::SetRot(const quaternion& q) {
  const vector3 pos = this->GetPosition();
  // SetFromQuaternion rebuilds the matrix from q, so the position is saved first and written back
  // after it.
  this->transform.SetFromQuaternion(q);
  this->transform.SetTranslation(pos);
}

quaternion jEntity::GetRot() const { return this->transform.GetQuaternion(); }

void jEntity::ResetRot() {
  const vector3 pos = this->GetPosition();
  // SetIdentity also zeroes the translation, which is why the position is saved first and restored
  // after.
  this->transform.SetIdentity();
  this->transform.SetTranslation(pos);
}

void jEntity::TransUVN(const vector3& d) {
  matrix44 t;
  t.SetTranslation(d);
  // The step goes on the left of the transform, as RotU's rotation does. TransXYZ, by contrast,
  // calls Translate on the transform itself.
  this->transform = t * this->transform;
}

void jEntity::TransXYZ(const vector3& d) { this->transform.Translate(d); }

void jEntity::LookAt(const vector3& target) {
  // n points from the target towards the entity. When the entity sits on the target, n is zero and
  // stays zero.
  const vector3 n = Normalized(this->GetPosition() - target);
  // When n is parallel to world up (0,1,0), the cross product is zero and Normalized returns it as
  // it is.
  const vector3 u = Normalized(vector3::Cross(vector3(0.0f, 1.0f, 0.0f), n));
  // n and u are both unit length and perpendicular, so v comes out unit length without a further
  // Normalized call.
  const vector3 v = vector3::Cross(n, u);
  matrix44& m = this->transform;
  // Only rows 0 to 2 are written, with u, v and n and a zero fourth column. Row 3 is left as it
  // was, so LookAt keeps the entity's translation.
  m.m[0][0] = u.x; m.m[0][1] = u.y; m.m[0][2] = u.z; m.m[0][3] = 0.0f;
  m.m[1][0] = v.x; m.m[1][1] = v.y; m.m[1][2] = v.z; m.m[1][3] = 0.0f;
  m.m[2][0] = n.x; m.m[2][1] = n.y; m.m[2][2] = n.z; m.m[2][3] = 0.0f;
}
