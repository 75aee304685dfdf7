/*
    rectangle: an axis-aligned 2D rectangle given by two corners, corner0
    (usually top left) and corner1 (bottom right); both (0, 0) by default.
    Used for screen areas in 0..1 units (GUI, text, scissor rectangles).
*/
#pragma once

#include "mathlib/vector2.h"

class rectangle {
 public:
  vector2 corner0;
  vector2 corner1;

  // Both corners (0, 0).
  rectangle() {}
  // From two corners.
  rectangle(const vector2& c0, const vector2& c1) : corner0(c0), corner1(c1) {}

  // Sets both corners.
  void Set(const vector2& c0, const vector2& c1) { corner0 = c0; corner1 = c1; }
  // corner1.x - corner0.x.
  float Width() const { return corner1.x - corner0.x; }
  // corner1.y - corner0.y.
  float Height() const { return corner1.y - corner0.y; }
  // (Width, Height).
  vector2 Size() const { return corner1 - corner0; }
  // The point halfway between the corners.
  vector2 Midpoint() const { return (corner0 + corner1) * 0.5f; }
  // True when p lies inside the rectangle or on its edges.
  bool Contains(const vector2& p) const {
    return p.x >= corner0.x && p.x <= corner1.x && p.y >= corner0.y && p.y <= corner1.y;
  }
  // Same as Contains.
  bool Inside(const vector2& p) const { return Contains(p); }
  // Exact equality of both corners.
  bool operator==(const rectangle& r) const { return corner0 == r.corner0 && corner1 == r.corner1; }
  // Exact inequality.
  bool operator!=(const rectangle& r) const { return !(*this == r); }
};
