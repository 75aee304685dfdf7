// zAnimation: groups and curves of an animation resource, the time to key
// lookup of a group and the word conversions of the file readers.
#include "anim2/zanimation.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zAnimation, zanimation, "zresource")

zAnimation::Curve::IpolType zAnimation::Curve::StringToIpolType(const char* str) {
  z_assert(str);
  if (0 == strcmp(str, "none")) return None;
  if (0 == strcmp(str, "step")) return Step;
  if (0 == strcmp(str, "quat")) return Quat;
  return Linear;
}

zAnimation::Group::LoopType zAnimation::Group::StringToLoopType(const char* str) {
  z_assert(str);
  if (0 == strcmp(str, "repeat")) return Repeat;
  return Clamp;
}

void zAnimation::Group::SetNumCurves(int n) {
  z_assert(n >= 0);
  Curve::Edited();
  if (0 == n) {
    this->curves = zArray<Curve>(0, 0);
  } else {
    this->curves = zArray<Curve>(n, 0, Curve());
  }
}

const zAnimation::Group::SampleEntry* zAnimation::Group::GetSampleTable() const {
  const uint64_t edits = Curve::Edits();
  const int n = this->curves.Size();
  if (edits != this->sampleTableEdits || size_t(n) != this->sampleTable.size()) {
    this->sampleTable.resize(size_t(n));
    for (int c = 0; c < n; c++) {
      const Curve& curve = this->curves[c];
      this->sampleTable[size_t(c)] = {curve.GetFirstKeyIndex(), curve.GetIpolType()};
    }
    this->sampleTableEdits = edits;
  }
  return this->sampleTable.data();
}

void zAnimation::Group::TimeToIndex(float time, int& keyIndex0, int& keyIndex1, float& inbetween) const {
  // The frame is computed in double and its integer part bounded, so that a
  // tiny key time or a huge time never turns into an out-of-range integer.
  // A key time of 0 (or not finite) has no frames: every time is frame 0.
  const bool timed = std::isfinite(this->keyTime) && (this->keyTime != 0.0f);
  const float frame = timed ? time / this->keyTime : 0.0f;
  double intFrame = std::isfinite(frame) ? std::trunc(double(frame)) : 0.0;
  inbetween = std::isfinite(frame) ? float(double(frame) - intFrame) : 0.0f;
  if (intFrame > 4.0e18) intFrame = 4.0e18;
  if (intFrame < -4.0e18) intFrame = -4.0e18;

  int64_t k0 = int64_t(intFrame) - int64_t(this->startKey);
  int64_t k1 = k0 + 1;
  const int64_t n = this->numKeys;
  if (Repeat == this->loopType) {
    if (n > 0) {
      k0 %= n;
      if (k0 < 0) k0 += n;
      k1 %= n;
      if (k1 < 0) k1 += n;
    }
  } else {
    if (k0 < 0) k0 = 0;
    if (k0 >= n) k0 = n - 1;
    if (k1 < 0) k1 = 0;
    if (k1 >= n) k1 = n - 1;
  }
  keyIndex0 = int(k0);
  keyIndex1 = int(k1);
  z_assert((keyIndex0 >= 0) && (keyIndex0 < this->numKeys));
  z_assert((keyIndex1 >= 0) && (keyIndex1 < this->numKeys));
  keyIndex0 = int(k0 * int64_t(this->keyStride));
  keyIndex1 = int(k1 * int64_t(this->keyStride));
}

zAnimation::zAnimation() : groups(0, 0) {}

zAnimation::~zAnimation() {
  if (this->IsLoaded()) this->Unload();
}

int zAnimation::SampleCurves(float /*time*/, int /*groupIndex*/, int /*firstCurveIndex*/, int /*numCurves*/,
                             vector4* /*keyArray*/) {
  return 0;
}

void zAnimation::SetNumGroups(int n) {
  z_assert(n >= 0);
  if (0 == n) {
    this->groups = zArray<Group>(0, 0);
  } else {
    this->groups = zArray<Group>(n, 0, Group());
  }
}

void zAnimation::UnloadResource() { this->SetNumGroups(0); }
