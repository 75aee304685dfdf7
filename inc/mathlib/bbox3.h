/*
    bbox3: an axis-aligned bounding box given by its corners vmin and vmax;
    both (0, 0, 0) by default. To bound a set of points:

        bbox3 box;
        box.BeginExtend();               // vmin = 1e6, vmax = -1e6
        for (...) box.Extend(p.x, p.y, p.z);

    Coordinates are expected within plus or minus 1e6.
*/
#pragma once

#include "mathlib/matrix44.h"
#include "mathlib/vector3.h"

class bbox3 {
 public:
  vector3 vmin;
  vector3 vmax;

  // Both corners (0, 0, 0).
  bbox3() {}
  // From a centre and half extents: vmin = centre - extents, vmax = centre + extents.
  bbox3(const vector3& center, const vector3& extents) : vmin(center - extents), vmax(center + extents) {}

  // Sets the box from a centre and half extents.
  void Set(const vector3& center, const vector3& extents) {
    vmin = center - extents;
    vmax = center + extents;
  }
  // Sets both corners.
  void SetCorners(const vector3& minCorner, const vector3& maxCorner) {
    vmin = minCorner;
    vmax = maxCorner;
  }
  // Starts an empty box: vmin (1e6, 1e6, 1e6), vmax (-1e6, -1e6, -1e6).
  void BeginExtend() {
    vmin.Set(1e6f, 1e6f, 1e6f);
    vmax.Set(-1e6f, -1e6f, -1e6f);
  }
  // Grows the box so it contains the point (x, y, z).
  void Extend(float x, float y, float z) {
    if (x < vmin.x) vmin.x = x;
    if (y < vmin.y) vmin.y = y;
    if (z < vmin.z) vmin.z = z;
    if (x > vmax.x) vmax.x = x;
    if (y > vmax.y) vmax.y = y;
    if (z > vmax.z) vmax.z = z;
  }
  // Grows the box so it contains the point p.
  void Extend(const vector3& p) { Extend(p.x, p.y, p.z); }
  // Grows the box so it contains both corners of another box.
  void Extend(const bbox3& b) {
    Extend(b.vmin);
    Extend(b.vmax);
  }
  // The centre (vmin + vmax) * 0.5.
  vector3 Center() const { return (vmin + vmax) * 0.5f; }
  // The half extents (vmax - vmin) * 0.5.
  vector3 Extents() const { return (vmax - vmin) * 0.5f; }
  // The full size vmax - vmin.
  vector3 Size() const { return vmax - vmin; }
  // Corner i (0..7): bit 0 picks x, bit 1 y, bit 2 z from vmax instead of vmin.
  vector3 Corner(int i) const {
    return vector3((i & 1) ? vmax.x : vmin.x, (i & 2) ? vmax.y : vmin.y, (i & 4) ? vmax.z : vmin.z);
  }
  // True when p lies inside or on the box.
  bool Contains(const vector3& p) const {
    return p.x >= vmin.x && p.x <= vmax.x && p.y >= vmin.y && p.y <= vmax.y && p.z >= vmin.z && p.z <= vmax.z;
  }
  // True when the two boxes overlap or touch.
  bool Intersects(const bbox3& b) const {
    return vmin.x <= b.vmax.x && vmax.x >= b.vmin.x && vmin.y <= b.vmax.y && vmax.y >= b.vmin.y &&
           vmin.z <= b.vmax.z && vmax.z >= b.vmin.z;
  }
  // Replaces the box by the bounds of its eight corners transformed by m.
  void Transform(const matrix44& m) {
    bbox3 r;
    r.BeginExtend();
    for (int i = 0; i < 8; i++) r.Extend(m.TransformCoord(Corner(i)));
    *this = r;
  }
};
