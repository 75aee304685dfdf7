/*
  zAnimKey / zAnimKeyArray: time-keyed values that keyframe animators sample.

  Keys stay in the order they were added. Sampling needs at least two keys,
  the first at time 0, times that never fall, and a last key after 0 (the
  animation's length); an array that breaks any of these samples nothing, so
  the animated node is left alone.

      zAnimKeyArray<float> keys(0, 4);
      keys.PushBack(zAnimKey<float>(0.0f, 0.0f));
      keys.PushBack(zAnimKey<float>(2.0f, 1.0f));
      zAnimKey<float> k;
      if (keys.Sample(3.0f, zAnimLoopType::Loop, k)) ...   // k.value 0.5, k.time 1
*/
#pragma once

#include <cmath>

#include "mathlib/quaternion.h"
#include "mathlib/vector.h"
#include "mathlib/zmath.h"
#include "util/zarray.h"

// One key: a time (seconds of the channel) and a value.
template <class T>
class zAnimKey {
 public:
  zAnimKey() : time(0.0f), value() {}
  zAnimKey(float t, const T& v) : time(t), value(v) {}
  float time;
  T value;
};

// Interpolation between two key values by f in 0..1 (the mathlib lerps; ints round halves up).
inline float zAnimKeyLerp(const float& a, const float& b, float f) { return z_lerp(a, b, f); }
inline int zAnimKeyLerp(const int& a, const int& b, float f) {
  return (int)std::floor((float)a + (float)(b - a) * f + 0.5f);
}
inline vector2 zAnimKeyLerp(const vector2& a, const vector2& b, float f) { return vector2::Lerp(a, b, f); }
inline vector3 zAnimKeyLerp(const vector3& a, const vector3& b, float f) { return vector3::Lerp(a, b, f); }
inline vector4 zAnimKeyLerp(const vector4& a, const vector4& b, float f) { return vector4::Lerp(a, b, f); }
inline quaternion zAnimKeyLerp(const quaternion& a, const quaternion& b, float f) {
  quaternion q;
  q.Slerp(a, b, f);
  return q;
}

template <class T>
class zAnimKeyArray : public zArray<zAnimKey<T>> {
 public:
  // Empty array with the default sizes.
  zAnimKeyArray() {}
  // Empty array with room for initialSize keys, growing by growSize.
  zAnimKeyArray(int initialSize, int growSize) : zArray<zAnimKey<T>>(initialSize, growSize) {}
  // Samples at time t with the loop type (0 loop, 1 clamp); true when a value was produced.
  bool Sample(float t, int loopType, zAnimKey<T>& out) const;
  // True when the keys can be sampled: two or more, first at 0, times never falling, last after 0.
  bool IsSampleable() const;
};

template <class T>
bool zAnimKeyArray<T>::IsSampleable() const {
  const int num = this->Size();
  if (num < 2) return false;
  if ((*this)[0].time != 0.0f) return false;
  for (int i = 1; i < num; i++) {
    if (!((*this)[i].time >= (*this)[i - 1].time)) return false;
  }
  return (*this)[num - 1].time > 0.0f;
}

template <class T>
bool zAnimKeyArray<T>::Sample(float t, int loopType, zAnimKey<T>& out) const {
  if (!this->IsSampleable() || !std::isfinite(t)) return false;
  const int num = this->Size();
  const float start = (*this)[0].time;
  const float end = (*this)[num - 1].time;
  if (0 == loopType) t = t - end * std::floor(t / end);
  if (t < start) {
    t = start;
  } else if (t >= end) {
    t = end - 0.001f;
  }
  int j = 1;
  while (j < num - 1 && !((*this)[j].time > t)) j++;
  const zAnimKey<T>& k0 = (*this)[j - 1];
  const zAnimKey<T>& k1 = (*this)[j];
  float f = 1.0f;
  if (k1.time > k0.time) f = (t - k0.time) / (k1.time - k0.time);
  // Only an animation shorter than the 0.001 step back lands before the first key.
  if (f < 0.0f) f = 0.0f;
  out.value = zAnimKeyLerp(k0.value, k1.value, f);
  out.time = t;
  return true;
}
