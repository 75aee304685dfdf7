/*
    line2 and line3: segments stored as a start point b and the vector m
    from the start to the end point, so the point at t in [0, 1] is b + m t.
    Pick rays and debug lines use line3.

        line3 ray;
        ray.Set(eye, eye + dir * 100.0f);
        float len = ray.Length();
*/
#pragma once

#include "mathlib/vector2.h"
#include "mathlib/vector3.h"

class line2 {
 public:
  vector2 b;  // start point
  vector2 m;  // end point - start point

  // Degenerate segment at the origin.
  line2() {}
  // From a start and an end point.
  line2(const vector2& start, const vector2& end) : b(start), m(end - start) {}

  // Stores b = start and m = end - start.
  void Set(const vector2& start, const vector2& end) { b = start; m = end - start; }
  // The start point.
  vector2 Start() const { return b; }
  // The end point.
  vector2 End() const { return b + m; }
  // The length of m.
  float Length() const { return m.Length(); }
  // The point b + m t.
  vector2 Ipol(float t) const { return b + m * t; }
};

class line3 {
 public:
  vector3 b;  // start point
  vector3 m;  // end point - start point

  // Degenerate segment at the origin.
  line3() {}
  // From a start and an end point.
  line3(const vector3& start, const vector3& end) : b(start), m(end - start) {}

  // Stores b = start and m = end - start.
  void Set(const vector3& start, const vector3& end) { b = start; m = end - start; }
  // The start point.
  vector3 Start() const { return b; }
  // The end point.
  vector3 End() const { return b + m; }
  // The vector from start to end.
  vector3 Vector() const { return m; }
  // The length of m.
  float Length() const { return m.Length(); }
  // The squared length of m.
  float LengthSquared() const { return m.LengthSquared(); }
  // The point b + m t.
  vector3 Ipol(float t) const { return b + m * t; }
  // The parameter t in [0, 1] of the segment point closest to p (0 for a degenerate segment).
  float ClosestPoint(const vector3& p) const {
    const float l2 = m.LengthSquared();
    if (!(l2 > 0.0f)) return 0.0f;
    return z_saturate((p - b).Dot(m) / l2);
  }
  // The distance from p to the nearest point of the segment.
  float Distance(const vector3& p) const { return (p - Ipol(ClosestPoint(p))).Length(); }
};
