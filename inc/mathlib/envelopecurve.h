/*
    envelopecurve: a float function over [0, 1] made of three linear
    segments through four keys (k0 at 0, k1 at keyFramePos1, k2 at
    keyFramePos2, k3 at 1), with an optional sine or cosine modulation added
    on top. Particle emitters drive frequency, lifetime, size, alpha and the
    like with it. Defaults: four keys 0, positions 0.2 and 0.8, no modulation.

        envelopecurve c(0.0f, 1.0f, 1.0f, 0.0f, 0.25f, 0.75f, 0.0f, 0.0f, envelopecurve::Sine);
        float v = c.GetValue(0.5f);      // pos is clamped to [0, 1]
        float top = c.GetMaxPossibleValue();
*/
#pragma once

#include <cmath>

class envelopecurve {
 public:
  // Modulation functions; any value other than Sine modulates with the cosine.
  enum ModulationFunc { Sine = 0, Cosine = 1 };

  // Four keys 0, positions 0.2 and 0.8, no modulation.
  envelopecurve() : keyFramePos1(0.2f), keyFramePos2(0.8f), frequency(0.0f), amplitude(0.0f), modulationFunc(Sine) {
    for (float& k : keyFrameValues) k = 0.0f;
  }
  // From four keys, the two inner key positions and the modulation.
  envelopecurve(float v0, float v1, float v2, float v3, float pos1, float pos2, float freq, float amp, int func) {
    SetParameters(v0, v1, v2, v3, pos1, pos2, freq, amp, func);
  }

  // Sets every field.
  void SetParameters(float v0, float v1, float v2, float v3, float pos1, float pos2, float freq, float amp, int func) {
    keyFrameValues[0] = v0;
    keyFrameValues[1] = v1;
    keyFrameValues[2] = v2;
    keyFrameValues[3] = v3;
    keyFramePos1 = pos1;
    keyFramePos2 = pos2;
    frequency = freq;
    amplitude = amp;
    modulationFunc = func;
  }
  // Copies another curve.
  void SetParameters(const envelopecurve& src) { *this = src; }

  // The value at pos, clamped to [0, 1], with the modulation added while the amplitude is above 0.
  float GetValue(float pos) const {
    if (!(pos >= 0.0f)) pos = 0.0f;  // NaN too
    if (pos > 1.0f) pos = 1.0f;
    const float* k = keyFrameValues;
    const float t0 = keyFramePos1, t1 = keyFramePos2;
    float v;
    // A segment of zero width is never entered from the left; the last one
    // ends on k3 rather than 0 / 0 when keyFramePos2 is 1.
    if (pos < t0) v = k[0] + (k[1] - k[0]) * (pos / t0);
    else if (pos < t1) v = k[1] + (k[2] - k[1]) * ((pos - t0) / (t1 - t0));
    else if (!(1.0f - t1 > 0.0f)) v = k[3];
    else v = k[2] + (k[3] - k[2]) * ((pos - t1) / (1.0f - t1));
    if (amplitude > 0.0f) {
      const float arg = pos * 3.1415927f * 2.0f * frequency;
      v += amplitude * ((Sine == modulationFunc) ? std::sin(arg) : std::cos(arg));
    }
    return v;
  }
  // The largest key plus the amplitude (when above 0, as only then it
  // modulates): no value of the curve lies above it.
  float GetMaxPossibleValue() const {
    float m = keyFrameValues[0];
    for (float k : keyFrameValues) m = (k > m) ? k : m;
    return (amplitude > 0.0f) ? m + amplitude : m;
  }

  float keyFrameValues[4];
  float keyFramePos1;
  float keyFramePos2;
  float frequency;
  float amplitude;
  int modulationFunc;
};
