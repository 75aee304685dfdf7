/*
    vector3envelopecurve: a vector3-valued function over [0, 1] made of three
    linear segments through four keys: k0 at 0, k1 at keyFramePos1, k2 at
    keyFramePos2 and k3 at 1. Particle colour over a particle's age uses it.
    Defaults: four keys (1, 1, 1), positions 0.2 and 0.8.

        vector3envelopecurve c(k0, k1, k2, k3, 0.25f, 0.75f);
        vector3 v = c.GetValue(0.5f);   // pos must lie in [0, 1]
*/
#pragma once

#include "kernel/ztypes.h"
#include "mathlib/vector3.h"

class vector3envelopecurve {
 public:
  vector3 keyFrameValues[4];
  float keyFramePos1;
  float keyFramePos2;

  // Four keys (1, 1, 1), positions 0.2 and 0.8.
  vector3envelopecurve() : keyFramePos1(0.2f), keyFramePos2(0.8f) {
    for (vector3& k : keyFrameValues) k.Set(1.0f, 1.0f, 1.0f);
  }
  // From four keys and the two inner key positions.
  vector3envelopecurve(const vector3& v0, const vector3& v1, const vector3& v2, const vector3& v3, float pos1,
                       float pos2) {
    SetParameters(v0, v1, v2, v3, pos1, pos2);
  }

  // Sets the four keys and the two inner key positions.
  void SetParameters(const vector3& v0, const vector3& v1, const vector3& v2, const vector3& v3, float pos1,
                     float pos2) {
    keyFrameValues[0] = v0;
    keyFrameValues[1] = v1;
    keyFrameValues[2] = v2;
    keyFrameValues[3] = v3;
    keyFramePos1 = pos1;
    keyFramePos2 = pos2;
  }
  // Copies another curve.
  void SetParameters(const vector3envelopecurve& src) { *this = src; }

  // The value at pos (asserts 0 <= pos <= 1). Returned by value, so two
  // results can be used together.
  vector3 GetValue(float pos) const {
    z_assert(pos >= 0.0);
    z_assert(pos <= 1.0);
    const vector3* k = keyFrameValues;
    const float t0 = keyFramePos1, t1 = keyFramePos2;
    if (pos < t0) return k[0] + (k[1] - k[0]) * (pos / t0);
    if (pos < t1) return k[1] + (k[2] - k[1]) * ((pos - t0) / (t1 - t0));
    // A last segment of zero width (t1 at 1) ends on k3 rather than 0 / 0.
    if (!(1.0f - t1 > 0.0f)) return k[3];
    return k[2] + (k[3] - k[2]) * ((pos - t1) / (1.0f - t1));
  }
};
