/*
  zAnimState: one named state of a skinned character (a walk, an idle pose),
  made of clips that blend curves of one animation group.

  Every clip covers the same number of consecutive curves of the group
  (3 per joint: translation, rotation quaternion, scale) and reads its weight
  from a render-context variable each time the state is sampled. Sample
  blends the clips at a time into the caller's key array: translations and
  scales as weighted sums, rotation curves (interpolation Quat) as a running
  spherical blend. A clip may carry named tracks of timed events, which the
  state only keeps and copies.

      zAnimState walk;
      walk.SetAnimGroupIndex(0);
      walk.AddClip(zAnimClip(0, 3 * numJoints, weightHandleA));
      walk.AddClip(zAnimClip(3 * numJoints, 3 * numJoints, weightHandleB));
      if (walk.Sample(t, anim, ctx, keys, scratch, 3072)) { ...keys hold the pose... }

  The states of a skin animator live in one zAnimStateArray that every
  character made from it shares.
*/
#pragma once

#include <vector>

#include "anim2/zanimation.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector3.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"
#include "variable/zvariable.h"

class zVariableContext;

// One timed event of a track.
struct zAnimEvent {
  float time = 0.0f;
  vector3 translation;
  quaternion rotation;
  vector3 scale = vector3(1.0f, 1.0f, 1.0f);
};

// A named list of timed events.
struct zAnimEventTrack {
  zString name;
  std::vector<zAnimEvent> events;
};

class zAnimClip {
 public:
  // No curves, first curve 0, weight 0, no weight variable.
  zAnimClip();
  // A clip of `numAnimCurves` curves from `firstAnimCurveIndex`, weighted by the variable `weightChnHandle`.
  zAnimClip(int firstAnimCurveIndex, int numAnimCurves, zVariable::Handle weightChnHandle);

  // Number of curves the clip samples.
  int GetNumCurves() const { return this->numCurves; }
  // Index of the clip's first curve in the group.
  int GetFirstCurveIndex() const { return this->firstCurveIndex; }
  // The weight read by the latest Sample (not normalised).
  float GetWeight() const { return this->weight; }
  // Sets the weight (the state's Sample does so from the variable).
  void SetWeight(float w) { this->weight = w; }
  // The render-context variable that holds the weight.
  zVariable::Handle GetWeightChannelHandle() const { return this->weightChnHandle; }
  // The event tracks.
  std::vector<zAnimEventTrack>& GetEventTracks() { return this->eventTracks; }
  // The event tracks.
  const std::vector<zAnimEventTrack>& GetEventTracks() const { return this->eventTracks; }

 private:
  int numCurves;
  int firstCurveIndex;
  float weight;
  zVariable::Handle weightChnHandle;
  std::vector<zAnimEventTrack> eventTracks;
};

class zAnimState {
 public:
  // No clips, no name, group 0, no fade-in.
  zAnimState();

  // Blends the clips at `time` into keyArray (one vector4 per curve); false when nothing was written.
  bool Sample(float time, zAnimation* animSource, zVariableContext* varContext, vector4* keyArray,
              vector4* scratchKeyArray, int keyArraySize);

  // Appends a clip (its curve count must equal clip 0's).
  void AddClip(const zAnimClip& clip);
  // Replaces clip `index` (its curve count must equal clip 0's, asserted).
  void SetClip(int index, const zAnimClip& clip);
  // Number of clips.
  int GetNumClips() const { return int(this->clipArray.size()); }
  // The clip at an index (asserted bounds).
  zAnimClip& GetClipAt(int index);
  // Sets the state's name.
  void SetName(const zString& n) { this->name = n; }
  // The state's name.
  const zString& GetName() const { return this->name; }
  // Sets the animation group all clips sample.
  void SetAnimGroupIndex(int i) { this->animGroupIndex = i; }
  // The animation group all clips sample.
  int GetAnimGroupIndex() const { return this->animGroupIndex; }
  // Sets the seconds over which a character fades into this state.
  void SetFadeInTime(float t) { this->fadeInTime = t; }
  // The seconds over which a character fades into this state.
  float GetFadeInTime() const { return this->fadeInTime; }

 private:
  std::vector<zAnimClip> clipArray;
  zString name;
  int animGroupIndex;
  float fadeInTime;
};

class zAnimStateArray {
 public:
  // Appends a state.
  void AddState(const zAnimState& state) { this->states.push_back(state); }
  // Number of states.
  int GetNumStates() const { return int(this->states.size()); }
  // The state at an index (asserted bounds).
  zAnimState& GetStateAt(int index);
  // Index of the first state with exactly that name, or -1.
  int FindStateIndex(const char* name) const;

 private:
  std::vector<zAnimState> states;
};
