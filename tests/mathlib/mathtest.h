// Shared helpers of the math tests: printing of the math types for failure
// messages, tolerant comparisons, and seeded random rotations and matrices.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "mathlib/mathlib.h"

inline std::ostream& operator<<(std::ostream& os, const vector2& v) {
  return os << "(" << v.x << ", " << v.y << ")";
}
inline std::ostream& operator<<(std::ostream& os, const vector3& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& os, const vector4& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const quaternion& q) {
  return os << "q(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const matrix44& m) {
  os << "[";
  for (int r = 0; r < 4; r++)
    os << (r ? " | " : "") << m.m[r][0] << " " << m.m[r][1] << " " << m.m[r][2] << " " << m.m[r][3];
  return os << "]";
}

inline std::ostream& operator<<(std::ostream& os, const matrix33& m) {
  os << "[";
  for (int r = 0; r < 3; r++) os << (r ? " | " : "") << m.m[r][0] << " " << m.m[r][1] << " " << m.m[r][2];
  return os << "]";
}

namespace mtest {

template <class T>
::testing::AssertionResult Near(const T& actual, const T& expected, float tol) {
  if (actual.IsEqual(expected, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " differs from " << expected << " by more than " << tol;
}

// True when q and p are the same rotation (q == p or q == -p within tol).
inline ::testing::AssertionResult SameRotation(const quaternion& q, const quaternion& p, float tol) {
  if (q.IsEqual(p, tol) || q.IsEqual(-p, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << q << " is not the rotation " << p;
}

// Seeded source of test values; the same seed gives the same cases with every
// compiler (values are drawn in statements of their own, never as several
// arguments of one call, whose order of evaluation is unspecified).
class Random {
 public:
  explicit Random(unsigned seed) : gen(seed) {}
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
  vector3 Vector(float lo, float hi) {
    const float z = Uniform(lo, hi);
    const float y = Uniform(lo, hi);
    const float x = Uniform(lo, hi);
    return vector3(x, y, z);
  }
  // A unit vector, uniformly distributed over directions.
  vector3 UnitVector() {
    for (;;) {
      vector3 v = Vector(-1.0f, 1.0f);
      float l = v.Length();
      if (l > 0.1f && l <= 1.0f) return v / l;
    }
  }
  // A unit quaternion from a random axis and angle in (-pi, pi).
  quaternion Rotation() {
    quaternion q;
    const float angle = Uniform(-Z_PI, Z_PI);
    q.SetRotateAxisAngle(UnitVector(), angle);
    return q;
  }
  // A well-conditioned affine matrix: rotation, scale in [0.5, 2], translation.
  matrix44 Affine() {
    matrix44 m;
    m.Scale(Vector(0.5f, 2.0f));
    matrix44 r;
    r.SetFromQuaternion(Rotation());
    m *= r;
    m.Translate(Vector(-10.0f, 10.0f));
    return m;
  }

 private:
  std::mt19937 gen;
};

}  // namespace mtest
