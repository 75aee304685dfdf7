/*
    matrix44: a 4 x 4 single-precision matrix, 16 floats row-major
    (m[row][column]); identity by default.

    Conventions of the whole engine:
    - points and directions are row vectors multiplied from the left:
      p' = p x M;
    - rows 0, 1 and 2 are the transformed x, y and z axes, row 3 is the
      translation (x, y, z, 1); an affine matrix has (0, 0, 0, 1) as its
      fourth column;
    - in a product A x B, A applies first, then B; a node's world matrix is
      its local matrix times its parent's;
    - angles are radians.

        matrix44 m;                      // identity
        m.RotateZ(Z_PI / 2);             // this = this x Rz
        m.Translate(vector3(1, 0, 0));   // then move
        vector3 p = m.TransformCoord(vector3(1, 0, 0));   // (1, 1, 0)
*/
#pragma once

#include "mathlib/matrix33.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector3.h"
#include "mathlib/vector4.h"
#include "mathlib/zmath.h"

class matrix44 {
 public:
  float m[4][4];

  // Identity.
  matrix44() { SetIdentity(); }
  // From 16 values, row by row.
  matrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21,
           float m22, float m23, float m30, float m31, float m32, float m33) {
    Set(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
  }
  // From four rows.
  matrix44(const vector4& row0, const vector4& row1, const vector4& row2, const vector4& row3) {
    Set(row0.x, row0.y, row0.z, row0.w, row1.x, row1.y, row1.z, row1.w, row2.x, row2.y, row2.z, row2.w, row3.x,
        row3.y, row3.z, row3.w);
  }
  // An affine matrix from a 3 x 3 rotation/scale part and a translation.
  matrix44(const matrix33& r, const vector3& t) {
    Set(r.m[0][0], r.m[0][1], r.m[0][2], 0.0f, r.m[1][0], r.m[1][1], r.m[1][2], 0.0f, r.m[2][0], r.m[2][1], r.m[2][2],
        0.0f, t.x, t.y, t.z, 1.0f);
  }

  // Makes this the identity.
  void SetIdentity() {
    Set(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  // Sets the 16 values, row by row.
  void Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21,
           float m22, float m23, float m30, float m31, float m32, float m33) {
    m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
    m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
    m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
    m[3][0] = m30; m[3][1] = m31; m[3][2] = m32; m[3][3] = m33;
  }

  // Row 0, the transformed x axis.
  vector3 XAxis() const { return vector3(m[0][0], m[0][1], m[0][2]); }
  // Row 1, the transformed y axis.
  vector3 YAxis() const { return vector3(m[1][0], m[1][1], m[1][2]); }
  // Row 2, the transformed z axis.
  vector3 ZAxis() const { return vector3(m[2][0], m[2][1], m[2][2]); }
  // Row 3, the translation.
  vector3 Position() const { return vector3(m[3][0], m[3][1], m[3][2]); }
  // Sets row 0's x, y, z.
  void SetXAxis(const vector3& v) { m[0][0] = v.x; m[0][1] = v.y; m[0][2] = v.z; }
  // Sets row 1's x, y, z.
  void SetYAxis(const vector3& v) { m[1][0] = v.x; m[1][1] = v.y; m[1][2] = v.z; }
  // Sets row 2's x, y, z.
  void SetZAxis(const vector3& v) { m[2][0] = v.x; m[2][1] = v.y; m[2][2] = v.z; }
  // Sets the translation row's x, y, z.
  void SetTranslation(const vector3& v) { m[3][0] = v.x; m[3][1] = v.y; m[3][2] = v.z; }
  // Adds v to the translation row.
  void Translate(const vector3& v) { m[3][0] += v.x; m[3][1] += v.y; m[3][2] += v.z; }
  // Multiplies x, y, z of every row by v.x, v.y, v.z (scaling applied after the matrix).
  void Scale(const vector3& v) {
    for (int r = 0; r < 4; r++) { m[r][0] *= v.x; m[r][1] *= v.y; m[r][2] *= v.z; }
  }
  // this = this x Rx: in every row (y, z) becomes (y c - z s, y s + z c).
  void RotateX(float a) {
    const float c = z_cos(a), s = z_sin(a);
    for (int r = 0; r < 4; r++) {
      const float y = m[r][1], z = m[r][2];
      m[r][1] = y * c - z * s;
      m[r][2] = y * s + z * c;
    }
  }
  // this = this x Ry: in every row (x, z) becomes (x c + z s, -x s + z c).
  void RotateY(float a) {
    const float c = z_cos(a), s = z_sin(a);
    for (int r = 0; r < 4; r++) {
      const float x = m[r][0], z = m[r][2];
      m[r][0] = x * c + z * s;
      m[r][2] = -x * s + z * c;
    }
  }
  // this = this x Rz: in every row (x, y) becomes (x c - y s, x s + y c).
  void RotateZ(float a) {
    const float c = z_cos(a), s = z_sin(a);
    for (int r = 0; r < 4; r++) {
      const float x = m[r][0], y = m[r][1];
      m[r][0] = x * c - y * s;
      m[r][1] = x * s + y * c;
    }
  }
  // Swaps rows and columns in place.
  void Transpose() {
    for (int r = 0; r < 4; r++)
      for (int c = r + 1; c < 4; c++) {
        const float t = m[r][c];
        m[r][c] = m[c][r];
        m[c][r] = t;
      }
  }
  // The 4 x 4 determinant.
  float Det() const;
  // Full inverse by cofactors; when the determinant is 0 the matrix is left unchanged and false returned.
  bool Invert();
  // True when the fourth column is (0, 0, 0, 1): rotation, scale and translation only.
  bool IsAffine() const { return m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f; }
  // Inverse of an affine matrix (3 x 3 inverse, translation -t x inverse, fourth column
  // (0, 0, 0, 1)); when the 3 x 3 determinant is 0 the matrix is left unchanged and false returned.
  bool InvertAffine();
  // this = this x o for affine matrices (3 x 3 parts multiplied, translation row transformed
  // by o's 3 x 3 part plus o's translation; fourth column (0, 0, 0, 1)).
  void MultAffine(const matrix44& o);
  // Sets the rotation rows from a unit quaternion; translation 0, fourth column (0, 0, 0, 1).
  void SetFromQuaternion(const quaternion& q) {
    matrix33 r;
    r.SetFromQuaternion(q);
    *this = matrix44(r, vector3());
  }
  // The rotation part as a quaternion (trace method; the rows must be unscaled).
  quaternion GetQuaternion() const { return z_quaternion_from_rotation(&m[0][0], 4); }
  // The upper-left 3 x 3 part.
  matrix33 GetMatrix33() const {
    return matrix33(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
  }
  // The point p transformed as an affine point: x' = x m00 + y m10 + z m20 + m30 (likewise y', z').
  vector3 TransformCoord(const vector3& p) const {
    return vector3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                   p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                   p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
  }
  // The direction v transformed by the 3 x 3 part only (no translation).
  vector3 TransformNormal(const vector3& v) const {
    return vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
  }
  // True when each element differs by at most tol.
  bool IsEqual(const matrix44& o, float tol) const {
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
        if (!z_fequal(m[r][c], o.m[r][c], tol)) return false;
    return true;
  }
  // Exact element-wise equality.
  bool operator==(const matrix44& o) const {
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
        if (m[r][c] != o.m[r][c]) return false;
    return true;
  }
  // Exact element-wise inequality.
  bool operator!=(const matrix44& o) const { return !(*this == o); }
  // this = this x o (full product).
  matrix44& operator*=(const matrix44& o);
};

// The full 4 x 4 product a x b (a applies first).
inline matrix44 operator*(const matrix44& a, const matrix44& b) {
  matrix44 r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}
inline matrix44& matrix44::operator*=(const matrix44& o) { return *this = *this * o; }

// The point p transformed by m as an affine point (same as m.TransformCoord(p)).
inline vector3 operator*(const vector3& p, const matrix44& m) { return m.TransformCoord(p); }

// The row vector v transformed by the full matrix (v x m).
inline vector4 operator*(const vector4& v, const matrix44& m) {
  return vector4(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
                 v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
                 v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]);
}

inline void matrix44::MultAffine(const matrix44& o) {
  matrix44 r;
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 3; j++) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    r.m[i][3] = 0.0f;
  }
  r.m[3][0] += o.m[3][0];
  r.m[3][1] += o.m[3][1];
  r.m[3][2] += o.m[3][2];
  r.m[3][3] = 1.0f;
  *this = r;
}

// Cofactor terms shared by Det and Invert: the 2 x 2 minors of rows 0-1 (s)
// and rows 2-3 (c).
#define Z_MATRIX44_MINORS(a)                                     \
  const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];        \
  const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];        \
  const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];        \
  const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];        \
  const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];        \
  const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];        \
  const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];        \
  const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];        \
  const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];        \
  const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];        \
  const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];        \
  const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

inline float matrix44::Det() const {
  Z_MATRIX44_MINORS(m)
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

inline bool matrix44::Invert() {
  const float(&a)[4][4] = m;
  Z_MATRIX44_MINORS(a)
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0.0f) return false;
  const float id = 1.0f / det;
  matrix44 b;
  b.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * id;
  b.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * id;
  b.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * id;
  b.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * id;
  b.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * id;
  b.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * id;
  b.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * id;
  b.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * id;
  b.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * id;
  b.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * id;
  b.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * id;
  b.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * id;
  b.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * id;
  b.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * id;
  b.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * id;
  b.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * id;
  *this = b;
  return true;
}

#undef Z_MATRIX44_MINORS

inline bool matrix44::InvertAffine() {
  matrix33 r = GetMatrix33();
  if (!r.Invert()) return false;
  const vector3 t = -(Position() * r);
  *this = matrix44(r, t);
  return true;
}
