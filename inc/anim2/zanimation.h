/*
  zAnimation: the base of keyframe animation resources (script class
  "zanimation", superclass "zresource").

  An animation is an array of groups; a group has its own timing (start key,
  key count, key stride, seconds per key, loop type) and an array of curves;
  a curve is one animated 4-component value (a translation, a rotation
  quaternion, a scale, a weight...). A subclass holds the keys and fills the
  groups when it loads; users sample curves at a time:

      zAnimation* anim = animServer->NewMemoryAnimation("anims:walk.zax2");
      if (!anim->IsLoaded()) { anim->SetFilename("anims:walk.zax2"); anim->Load(); }
      vector4 keys[3];
      anim->SampleCurves(t, group, 0, 3, keys);   // translation, rotation, scale
      float len = anim->GetDuration(group);
      anim->Release();

  Animations live in the resource server's Animation pool, so every user that
  names the same file shares one object.
*/
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mathlib/vector4.h"
#include "resource/zresource.h"
#include "util/zarray.h"

class zAnimation : public zResource {
 public:
  // One animated 4-component value: constant, or keys addressed through the group.
  class Curve {
   public:
    // How the value between two keys is computed.
    enum IpolType {
      None = 0,
      Step = 1,
      Quat = 2,
      Linear = 3,
    };

    // A constant curve of value (0, 0, 0, 0) without interpolation.
    Curve() : ipolType(None), constValue(0.0f, 0.0f, 0.0f, 0.0f), firstKeyIndex(-1) {}
    // A copy of `rhs`.
    Curve(const Curve& rhs) = default;
    // Copies `rhs` (a change of the type and first key, see Edits).
    Curve& operator=(const Curve& rhs) {
      this->ipolType = rhs.ipolType;
      this->constValue = rhs.constValue;
      this->firstKeyIndex = rhs.firstKeyIndex;
      Edited();
      return *this;
    }
    // Sets the interpolation type (a number read from a file is kept as it is).
    void SetIpolType(int t) {
      this->ipolType = t;
      Edited();
    }
    // The interpolation type.
    int GetIpolType() const { return this->ipolType; }
    // Sets the value of a constant curve.
    void SetConstValue(const vector4& v) { this->constValue = v; }
    // The value of a constant curve.
    const vector4& GetConstValue() const { return this->constValue; }
    // Sets the key array index of the curve's first key; -1 makes the curve constant.
    void SetFirstKeyIndex(int i) {
      this->firstKeyIndex = i;
      Edited();
    }
    // The key array index of the first key, -1 for a constant curve.
    int GetFirstKeyIndex() const { return this->firstKeyIndex; }
    // True when the curve has no keys.
    bool IsConstant() const { return -1 == this->firstKeyIndex; }
    // "none", "step", "quat" to their types, any other word to Linear (asserts a word).
    static IpolType StringToIpolType(const char* str);
    // A number that changes whenever the type or the first key of any curve may have changed (setters,
    // assignment, new curve arrays): the groups' sampling tables are rebuilt when it moved.
    static uint64_t Edits() { return edits.load(std::memory_order_relaxed); }
    // Marks such a change.
    static void Edited() { edits.fetch_add(1, std::memory_order_relaxed); }

   private:
    static inline std::atomic<uint64_t> edits{0};
    int ipolType;
    vector4 constValue;
    int firstKeyIndex;
  };

  // A set of curves with common timing; owns its curves.
  class Group {
   public:
    // What happens past the first and last key (the group's own numbering).
    enum LoopType {
      Clamp = 0,
      Repeat = 1,
    };

    // All numbers 0, Repeat, no curves.
    Group() : startKey(0), numKeys(0), keyStride(0), keyTime(0.0f), loopType(Repeat), curves(0, 0) {}
    // Frees the curves.
    ~Group() { this->SetNumCurves(0); }
    // Copies the timing and the curves.
    Group(const Group& rhs) = default;
    // Copies the timing and the curves.
    Group& operator=(const Group& rhs) = default;

    // Sizes the curve array to exactly n default curves (0 frees them).
    void SetNumCurves(int n);
    // Number of curves.
    int GetNumCurves() const { return this->curves.Size(); }
    // The curve at an index (asserted bounds).
    Curve& GetCurveAt(int index) const { return this->curves[index]; }

    // Sets the key number at which the group's time 0 lies.
    void SetStartKey(int k) { this->startKey = k; }
    // The key number at which the group's time 0 lies.
    int GetStartKey() const { return this->startKey; }
    // Sets the number of keys of each keyed curve.
    void SetNumKeys(int n) { this->numKeys = n; }
    // The number of keys of each keyed curve.
    int GetNumKeys() const { return this->numKeys; }
    // Sets the distance, in keys, between two successive keys of one curve.
    void SetKeyStride(int s) { this->keyStride = s; }
    // The distance between two successive keys of one curve.
    int GetKeyStride() const { return this->keyStride; }
    // Sets the seconds between two keys.
    void SetKeyTime(float t) { this->keyTime = t; }
    // The seconds between two keys.
    float GetKeyTime() const { return this->keyTime; }
    // Sets the loop type (Clamp or Repeat).
    void SetLoopType(LoopType t) { this->loopType = t; }
    // The loop type.
    LoopType GetLoopType() const { return this->loopType; }
    // Number of keys times seconds per key.
    float GetDuration() const { return float(this->numKeys) * this->keyTime; }
    // True when keys can be looked up (the group has at least one key).
    bool CanSample() const { return this->numKeys > 0; }

    // The key array offsets (key index times stride) of the two keys around a time, and the fraction
    // between them; a key time of 0 maps every time to frame 0. Asserts at least one key.
    void TimeToIndex(float time, int& keyIndex0, int& keyIndex1, float& inbetween) const;

    // "repeat" to Repeat, any other word to Clamp (asserts a word).
    static LoopType StringToLoopType(const char* str);

    // What sampling reads of one curve, packed: its first key and interpolation type.
    struct SampleEntry {
      int firstKeyIndex;
      int ipolType;
    };
    // The curves' sample entries (GetNumCurves of them), rebuilt when a curve changed (Curve::Edits);
    // sampling walks these instead of the larger curve records. Main thread only.
    const SampleEntry* GetSampleTable() const;

   private:
    mutable std::vector<SampleEntry> sampleTable;
    mutable uint64_t sampleTableEdits = ~uint64_t(0);
    int startKey;
    int numKeys;
    int keyStride;
    float keyTime;
    LoopType loopType;
    zArray<Curve> curves;
  };

  // No groups.
  zAnimation();
  // Unloads a loaded animation first.
  ~zAnimation() override;

  // Writes the values of curves first .. first + num - 1 of a group at a time into keyArray; returns the count written (0 in the base).
  virtual int SampleCurves(float time, int groupIndex, int firstCurveIndex, int numCurves, vector4* keyArray);

  // Replaces the groups by n default groups.
  void SetNumGroups(int n);
  // Number of groups.
  int GetNumGroups() const { return this->groups.Size(); }
  // The group at an index (asserted bounds).
  Group& GetGroupAt(int index) const { return this->groups[index]; }
  // Duration of a group in seconds.
  float GetDuration(int groupIndex) const { return this->GetGroupAt(groupIndex).GetDuration(); }

 protected:
  // Destroys every group and empties the group array (the state is left to the subclass).
  void UnloadResource() override;

  zArray<Group> groups;
};

// Class-init of "zanimation".
bool zanimation_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zanimation".
void* zanimation_new();
