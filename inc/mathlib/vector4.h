/*
    vector4: a four-component single-precision vector (x, y, z, w), held by
    value. Colours, plane equations, shader vectors and homogeneous points.
    Default (0, 0, 0, 0); made from a vector3 it gets w = 1.
*/
#pragma once

#include "mathlib/float4.h"
#include "mathlib/vector3.h"
#include "mathlib/zmath.h"

class vector4 {
 public:
  float x, y, z, w;

  // Zero vector.
  vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  // From components.
  vector4(float _x, float _y, float _z, float _w) : x(_x), y(_y), z(_z), w(_w) {}
  // From a vector3 and w (1 by default: a point).
  explicit vector4(const vector3& v, float _w = 1.0f) : x(v.x), y(v.y), z(v.z), w(_w) {}
  // From the plain float4 value.
  vector4(const float4& f) : x(f.x), y(f.y), z(f.z), w(f.w) {}

  // Sets the four components.
  void Set(float _x, float _y, float _z, float _w) { x = _x; y = _y; z = _z; w = _w; }
  // Copies another vector.
  void Set(const vector4& v) { x = v.x; y = v.y; z = v.z; w = v.w; }
  // Takes x, y, z from a vector3 and w = 1.
  vector4& operator=(const vector3& v) { x = v.x; y = v.y; z = v.z; w = 1.0f; return *this; }
  // The plain float4 value.
  float4 ToFloat4() const { return float4{x, y, z, w}; }
  // x, y, z as a vector3.
  vector3 Xyz() const { return vector3(x, y, z); }
  // Euclidean length over four components.
  float Length() const { return z_sqrt(x * x + y * y + z * z + w * w); }
  // Squared length over four components.
  float LengthSquared() const { return x * x + y * y + z * z + w * w; }
  // Divides by the length when it exceeds Z_TINY, else leaves the vector unchanged.
  void Normalize() {
    float l = Length();
    if (l > Z_TINY) { x /= l; y /= l; z /= l; w /= l; }
  }
  // Four-component dot product.
  float Dot(const vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
  // True when each of the four component differences is at most tol in absolute value.
  bool IsEqual(const vector4& v, float tol) const {
    return z_fequal(x, v.x, tol) && z_fequal(y, v.y, tol) && z_fequal(z, v.z, tol) && z_fequal(w, v.w, tol);
  }
  // v0 + (v1 - v0) * t, per component.
  static vector4 Lerp(const vector4& v0, const vector4& v1, float t) {
    return vector4(v0.x + (v1.x - v0.x) * t, v0.y + (v1.y - v0.y) * t, v0.z + (v1.z - v0.z) * t,
                   v0.w + (v1.w - v0.w) * t);
  }

  // Component-wise addition in place.
  vector4& operator+=(const vector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  // Component-wise subtraction in place.
  vector4& operator-=(const vector4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  // Scaling in place.
  vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  // Exact component-wise equality.
  bool operator==(const vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  // Exact component-wise inequality.
  bool operator!=(const vector4& v) const { return !(*this == v); }
};

inline vector4 operator+(const vector4& a, const vector4& b) {
  return vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline vector4 operator-(const vector4& a, const vector4& b) {
  return vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline vector4 operator-(const vector4& a) { return vector4(-a.x, -a.y, -a.z, -a.w); }
inline vector4 operator*(const vector4& a, float s) { return vector4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline vector4 operator*(float s, const vector4& a) { return vector4(a.x * s, a.y * s, a.z * s, a.w * s); }
