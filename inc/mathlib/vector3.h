/*
    vector3: a three-component single-precision vector (x, y, z), held by
    value. Points and directions in space; multiplied as a row vector with
    matrices (p x M, see matrix44.h). Default (0, 0, 0).

        vector3 v(3.0f, 0.0f, 4.0f);
        v.Normalize();                        // (0.6, 0, 0.8)
        v.Rotate(vector3(0, 1, 0), Z_PI / 2); // about the unit y axis
*/
#pragma once

#include "mathlib/zmath.h"

class vector3 {
 public:
  float x, y, z;

  // Zero vector.
  vector3() : x(0.0f), y(0.0f), z(0.0f) {}
  // From components.
  vector3(float _x, float _y, float _z) : x(_x), y(_y), z(_z) {}

  // Sets the three components.
  void Set(float _x, float _y, float _z) { x = _x; y = _y; z = _z; }
  // Copies another vector.
  void Set(const vector3& v) { x = v.x; y = v.y; z = v.z; }
  // Euclidean length (the square root of a negative value is 0).
  float Length() const { return z_sqrt(x * x + y * y + z * z); }
  // Squared length.
  float LengthSquared() const { return x * x + y * y + z * z; }
  // Divides by the length when it exceeds 1e-7, else leaves the vector unchanged.
  void Normalize() {
    float l = Length();
    if (l > Z_TINY) { x /= l; y /= l; z /= l; }
  }
  // Dot product.
  float Dot(const vector3& v) const { return x * v.x + y * v.y + z * v.z; }
  // Cross product a x b.
  static vector3 Cross(const vector3& a, const vector3& b) {
    return vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  }
  // True when each component differs by at most tol.
  bool IsEqual(const vector3& v, float tol) const {
    return z_fequal(x, v.x, tol) && z_fequal(y, v.y, tol) && z_fequal(z, v.z, tol);
  }
  // this = from + (this - from) * t.
  void Lerp(const vector3& from, float t) {
    x = from.x + (x - from.x) * t;
    y = from.y + (y - from.y) * t;
    z = from.z + (z - from.z) * t;
  }
  // v0 + (v1 - v0) * t, per component.
  static vector3 Lerp(const vector3& v0, const vector3& v1, float t) {
    return vector3(v0.x + (v1.x - v0.x) * t, v0.y + (v1.y - v0.y) * t, v0.z + (v1.z - v0.z) * t);
  }
  // Rotates about a unit axis by an angle in radians (Rodrigues' rotation matrix).
  void Rotate(const vector3& axis, float angle) {
    const float c = z_cos(angle), s = z_sin(angle), k = 1.0f - c;
    const float ax = axis.x, ay = axis.y, az = axis.z;
    const float nx = (c + ax * ax * k) * x + (ax * ay * k - az * s) * y + (ax * az * k + ay * s) * z;
    const float ny = (ax * ay * k + az * s) * x + (c + ay * ay * k) * y + (ay * az * k - ax * s) * z;
    const float nz = (ax * az * k - ay * s) * x + (ay * az * k + ax * s) * y + (c + az * az * k) * z;
    x = nx; y = ny; z = nz;
  }

  // Component-wise addition in place.
  vector3& operator+=(const vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  // Component-wise subtraction in place.
  vector3& operator-=(const vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  // Scaling in place.
  vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  // Division by a scalar in place.
  vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  // Exact component-wise equality.
  bool operator==(const vector3& v) const { return x == v.x && y == v.y && z == v.z; }
  // Exact component-wise inequality.
  bool operator!=(const vector3& v) const { return !(*this == v); }
};

inline vector3 operator+(const vector3& a, const vector3& b) { return vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline vector3 operator-(const vector3& a, const vector3& b) { return vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline vector3 operator-(const vector3& a) { return vector3(-a.x, -a.y, -a.z); }
inline vector3 operator*(const vector3& a, float s) { return vector3(a.x * s, a.y * s, a.z * s); }
inline vector3 operator*(float s, const vector3& a) { return vector3(a.x * s, a.y * s, a.z * s); }
inline vector3 operator/(const vector3& a, float s) { return vector3(a.x / s, a.y / s, a.z / s); }
