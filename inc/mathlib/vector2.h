/*
    vector2: a two-component single-precision vector (x, y), held by value.
    Used for screen and texture coordinates, GUI positions and sizes.
    Default (0, 0).
*/
#pragma once

#include "mathlib/zmath.h"

class vector2 {
 public:
  float x, y;

  // Zero vector.
  vector2() : x(0.0f), y(0.0f) {}
  // From components.
  vector2(float _x, float _y) : x(_x), y(_y) {}

  // Sets both components.
  void Set(float _x, float _y) { x = _x; y = _y; }
  // Copies another vector.
  void Set(const vector2& v) { x = v.x; y = v.y; }
  // Euclidean length.
  float Length() const { return z_sqrt(x * x + y * y); }
  // Squared length.
  float LengthSquared() const { return x * x + y * y; }
  // Divides by the length when it exceeds Z_TINY, else leaves the vector unchanged.
  void Normalize() {
    float l = Length();
    if (l > Z_TINY) { x /= l; y /= l; }
  }
  // Dot product.
  float Dot(const vector2& v) const { return x * v.x + y * v.y; }
  // True when each component differs by at most tol.
  bool IsEqual(const vector2& v, float tol) const { return z_fequal(x, v.x, tol) && z_fequal(y, v.y, tol); }
  // this = from + (this - from) * t.
  void Lerp(const vector2& from, float t) { x = from.x + (x - from.x) * t; y = from.y + (y - from.y) * t; }
  // v0 + (v1 - v0) * t.
  static vector2 Lerp(const vector2& v0, const vector2& v1, float t) {
    return vector2(v0.x + (v1.x - v0.x) * t, v0.y + (v1.y - v0.y) * t);
  }

  // Component-wise addition in place.
  vector2& operator+=(const vector2& v) { x += v.x; y += v.y; return *this; }
  // Component-wise subtraction in place.
  vector2& operator-=(const vector2& v) { x -= v.x; y -= v.y; return *this; }
  // Scaling in place.
  vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Division by a scalar in place.
  vector2& operator/=(float s) { x /= s; y /= s; return *this; }
  // Exact component-wise equality.
  bool operator==(const vector2& v) const { return x == v.x && y == v.y; }
  // Exact component-wise inequality.
  bool operator!=(const vector2& v) const { return !(*this == v); }
};

inline vector2 operator+(const vector2& a, const vector2& b) { return vector2(a.x + b.x, a.y + b.y); }
inline vector2 operator-(const vector2& a, const vector2& b) { return vector2(a.x - b.x, a.y - b.y); }
inline vector2 operator-(const vector2& a) { return vector2(-a.x, -a.y); }
inline vector2 operator*(const vector2& a, float s) { return vector2(a.x * s, a.y * s); }
inline vector2 operator*(float s, const vector2& a) { return vector2(a.x * s, a.y * s); }
inline vector2 operator/(const vector2& a, float s) { return vector2(a.x / s, a.y / s); }
