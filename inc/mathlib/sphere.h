/*
    sphere: a centre and a radius, held by value. Light volumes and simple
    bounding tests.
*/
#pragma once

#include "mathlib/bbox3.h"
#include "mathlib/vector3.h"

class sphere {
 public:
  vector3 center;
  float radius;

  // Centre (0, 0, 0), radius 0.
  sphere() : radius(0.0f) {}
  // From a centre and a radius.
  sphere(const vector3& c, float r) : center(c), radius(r) {}
  // From the centre's coordinates and a radius.
  sphere(float x, float y, float z, float r) : center(x, y, z), radius(r) {}

  // Sets centre and radius.
  void Set(const vector3& c, float r) { center = c; radius = r; }
  // Sets centre coordinates and radius.
  void Set(float x, float y, float z, float r) { center.Set(x, y, z); radius = r; }
  // True when p lies inside or on the sphere.
  bool Contains(const vector3& p) const { return (p - center).LengthSquared() <= radius * radius; }
  // True when the two spheres overlap or touch.
  bool Intersects(const sphere& s) const {
    const float r = radius + s.radius;
    return (s.center - center).LengthSquared() <= r * r;
  }
  // True when the sphere overlaps or touches the box.
  bool Intersects(const bbox3& b) const {
    const vector3 closest(z_clamp(center.x, b.vmin.x, b.vmax.x), z_clamp(center.y, b.vmin.y, b.vmax.y),
                          z_clamp(center.z, b.vmin.z, b.vmax.z));
    return (closest - center).LengthSquared() <= radius * radius;
  }
  // The box that bounds the sphere.
  bbox3 GetBox() const { return bbox3(center, vector3(radius, radius, radius)); }
};
