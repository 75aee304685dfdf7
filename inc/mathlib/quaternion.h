/*
    quaternion: a rotation as (x, y, z, w), vector part first, scalar part
    last; the default is the identity rotation (0, 0, 0, 1).

    The product a * b is the Hamilton product: rotating by (a * b) rotates by
    b first, then by a. Matrices built with matrix44::SetFromQuaternion apply
    in the opposite textual order (row vectors), so
        M(q1) x M(q2) == M(q2 * q1).

        quaternion q;
        q.SetRotateAxisAngle(vector3(0, 0, 1), Z_PI / 2);
        vector3 v = q.Rotate(vector3(1, 0, 0));   // (0, 1, 0)
*/
#pragma once

#include "mathlib/vector3.h"
#include "mathlib/zmath.h"

class quaternion {
 public:
  float x, y, z, w;

  // Identity rotation (0, 0, 0, 1).
  quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  // From components (vector part, then scalar part).
  quaternion(float _x, float _y, float _z, float _w) : x(_x), y(_y), z(_z), w(_w) {}

  // Sets the four components.
  void Set(float _x, float _y, float _z, float _w) { x = _x; y = _y; z = _z; w = _w; }
  // Copies another quaternion.
  void Set(const quaternion& q) { x = q.x; y = q.y; z = q.z; w = q.w; }
  // Makes this the identity rotation.
  void SetIdentity() { x = 0.0f; y = 0.0f; z = 0.0f; w = 1.0f; }
  // Makes this the rotation by angle (radians) about a unit axis.
  void SetRotateAxisAngle(const vector3& axis, float angle) {
    const float s = z_sin(angle * 0.5f);
    x = axis.x * s; y = axis.y * s; z = axis.z * s; w = z_cos(angle * 0.5f);
  }
  // Sum of the squares of the four components.
  float LengthSquared() const { return x * x + y * y + z * z + w * w; }
  // Square root of LengthSquared.
  float Length() const { return z_sqrt(LengthSquared()); }
  // Divides by the length when it exceeds Z_TINY, else leaves the quaternion unchanged.
  void Normalize() {
    float l = Length();
    if (l > Z_TINY) { x /= l; y /= l; z /= l; w /= l; }
  }
  // Four-component dot product.
  float Dot(const quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
  // Negates the vector part in place.
  void Conjugate() { x = -x; y = -y; z = -z; }
  // The conjugate (-x, -y, -z, w).
  quaternion GetConjugate() const { return quaternion(-x, -y, -z, w); }
  // Replaces this by its conjugate divided by LengthSquared when that is positive;
  // a zero quaternion is left unchanged and false is returned.
  bool Invert() {
    const float l2 = LengthSquared();
    if (!(l2 > 0.0f)) return false;
    x = -x / l2; y = -y / l2; z = -z / l2; w = w / l2;
    return true;
  }
  // True when each of the four component differences is at most tol in absolute value.
  bool IsEqual(const quaternion& q, float tol) const {
    return z_fequal(x, q.x, tol) && z_fequal(y, q.y, tol) && z_fequal(z, q.z, tol) && z_fequal(w, q.w, tol);
  }
  // The vector rotated by this unit quaternion (q v q*, without building a matrix).
  vector3 Rotate(const vector3& v) const {
    // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const vector3 u(x, y, z);
    const vector3 t = vector3::Cross(u, v) * 2.0f;
    return v + t * w + vector3::Cross(u, t);
  }
  // Spherical blend of q0 and q1 by t along the shorter arc; sets this. The
  // result is not renormalised.
  void Slerp(const quaternion& q0, const quaternion& q1, float t) {
    quaternion a = q0;
    float d = a.Dot(q1);
    if (d < 0.0f) {
      a.x = -a.x; a.y = -a.y; a.z = -a.z; a.w = -a.w;
      d = -d;
    }
    float s0, s1;
    if ((1.0f - d) < 0.05f) {
      s0 = 1.0f - t;
      s1 = t;
    } else {
      const float omega = z_acos(d);
      const float sinom = z_sin(omega);
      s0 = z_sin((1.0f - t) * omega) / sinom;
      s1 = z_sin(t * omega) / sinom;
    }
    x = s0 * a.x + s1 * q1.x;
    y = s0 * a.y + s1 * q1.y;
    z = s0 * a.z + s1 * q1.z;
    w = s0 * a.w + s1 * q1.w;
  }

  // Scales the four components in place.
  quaternion& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  // this = this * q (Hamilton product).
  quaternion& operator*=(const quaternion& q);
  // Component-wise addition in place.
  quaternion& operator+=(const quaternion& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
  // Exact component-wise equality.
  bool operator==(const quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  // Exact component-wise inequality.
  bool operator!=(const quaternion& q) const { return !(*this == q); }
};

// Hamilton product a * b (rotates by b first, then by a).
inline quaternion operator*(const quaternion& a, const quaternion& b) {
  return quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                    a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                    a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                    a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline quaternion& quaternion::operator*=(const quaternion& q) { return *this = *this * q; }
inline quaternion operator*(const quaternion& q, float s) { return quaternion(q.x * s, q.y * s, q.z * s, q.w * s); }
inline quaternion operator*(float s, const quaternion& q) { return quaternion(q.x * s, q.y * s, q.z * s, q.w * s); }
inline quaternion operator+(const quaternion& a, const quaternion& b) {
  return quaternion(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline quaternion operator-(const quaternion& a, const quaternion& b) {
  return quaternion(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline quaternion operator-(const quaternion& q) { return quaternion(-q.x, -q.y, -q.z, -q.w); }
