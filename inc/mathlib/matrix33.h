/*
    matrix33: a 3 x 3 single-precision matrix, nine floats row by row
    (m[row][column]); identity by default. Same conventions as matrix44:
    vectors are rows multiplied from the left (v x M), rows 0..2 are the
    transformed x, y and z axes, and A x B applies A first.
    Used for rotations (physics bodies and geoms, skin matrices).
*/
#pragma once

#include "mathlib/quaternion.h"
#include "mathlib/vector3.h"
#include "mathlib/zmath.h"

class matrix33 {
 public:
  float m[3][3];

  // Identity.
  matrix33() { SetIdentity(); }
  // From nine values, row by row.
  matrix33(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) {
    Set(m00, m01, m02, m10, m11, m12, m20, m21, m22);
  }
  // From three rows (the transformed x, y and z axes).
  matrix33(const vector3& row0, const vector3& row1, const vector3& row2) {
    Set(row0.x, row0.y, row0.z, row1.x, row1.y, row1.z, row2.x, row2.y, row2.z);
  }

  // Makes this the identity.
  void SetIdentity() { Set(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f); }
  // Sets the nine values, row by row.
  void Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) {
    m[0][0] = m00; m[0][1] = m01; m[0][2] = m02;
    m[1][0] = m10; m[1][1] = m11; m[1][2] = m12;
    m[2][0] = m20; m[2][1] = m21; m[2][2] = m22;
  }
  // Row 0, the transformed x axis.
  vector3 XAxis() const { return vector3(m[0][0], m[0][1], m[0][2]); }
  // Row 1, the transformed y axis.
  vector3 YAxis() const { return vector3(m[1][0], m[1][1], m[1][2]); }
  // Row 2, the transformed z axis.
  vector3 ZAxis() const { return vector3(m[2][0], m[2][1], m[2][2]); }
  // Swaps rows and columns in place.
  void Transpose() {
    float t;
    t = m[0][1]; m[0][1] = m[1][0]; m[1][0] = t;
    t = m[0][2]; m[0][2] = m[2][0]; m[2][0] = t;
    t = m[1][2]; m[1][2] = m[2][1]; m[2][1] = t;
  }
  // The 3 x 3 determinant.
  float Det() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  // Inverts in place; a singular matrix (determinant 0) is left unchanged and false returned.
  bool Invert() {
    const float d = Det();
    if (d == 0.0f) return false;
    const float id = 1.0f / d;
    matrix33 r(
        (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * id, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * id,
        (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * id, (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * id,
        (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * id, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * id,
        (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * id, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * id,
        (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * id);
    *this = r;
    return true;
  }
  // Sets the rotation of a unit quaternion (same rows as matrix44::SetFromQuaternion).
  void SetFromQuaternion(const quaternion& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    Set(1.0f - 2.0f * (yy + zz), 2.0f * (xy + zw), 2.0f * (xz - yw),
        2.0f * (xy - zw), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + xw),
        2.0f * (xz + yw), 2.0f * (yz - xw), 1.0f - 2.0f * (xx + yy));
  }
  // The rotation as a quaternion (same method as matrix44::GetQuaternion).
  quaternion GetQuaternion() const;
  // True when each element differs by at most tol.
  bool IsEqual(const matrix33& o, float tol) const {
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
        if (!z_fequal(m[r][c], o.m[r][c], tol)) return false;
    return true;
  }
  // this = this x o.
  matrix33& operator*=(const matrix33& o);
};

// Extracts a quaternion from the rotation part of a row-major matrix whose
// element (r, c) is at e[r * stride + c]. Shared by matrix33 and matrix44.
inline quaternion z_quaternion_from_rotation(const float* e, int stride) {
  auto M = [e, stride](int r, int c) { return e[r * stride + c]; };
  quaternion q;
  const float trace = M(0, 0) + M(1, 1) + M(2, 2);
  if (trace > 0.0f) {
    const float s = z_sqrt(trace + 1.0f);
    const float h = 0.5f / s;
    q.w = s * 0.5f;
    q.x = (M(1, 2) - M(2, 1)) * h;
    q.y = (M(2, 0) - M(0, 2)) * h;
    q.z = (M(0, 1) - M(1, 0)) * h;
  } else {
    int i = 0;
    if (M(1, 1) > M(0, 0)) i = 1;
    if (M(2, 2) > M(i, i)) i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const float s = z_sqrt(M(i, i) - (M(j, j) + M(k, k)) + 1.0f);
    float comp[3];
    comp[i] = s * 0.5f;
    if (s != 0.0f) {
      const float h = 0.5f / s;
      q.w = (M(j, k) - M(k, j)) * h;
      comp[j] = (M(i, j) + M(j, i)) * h;
      comp[k] = (M(i, k) + M(k, i)) * h;
    } else {
      // Only a degenerate (zero or non-rotation) matrix gets here.
      q.w = 0.0f;
      comp[j] = 0.0f;
      comp[k] = 0.0f;
    }
    q.x = comp[0]; q.y = comp[1]; q.z = comp[2];
  }
  return q;
}

inline quaternion matrix33::GetQuaternion() const { return z_quaternion_from_rotation(&m[0][0], 3); }

// The full product a x b (a applies first).
inline matrix33 operator*(const matrix33& a, const matrix33& b) {
  matrix33 r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}
inline matrix33& matrix33::operator*=(const matrix33& o) { return *this = *this * o; }

// The row vector v transformed by m (v x m).
inline vector3 operator*(const vector3& v, const matrix33& m) {
  return vector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                 v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}
