/*
  zCharacter2: the per-instance state of an animated character: a skeleton,
  the animation resource, the shared array of animation states, the active
  state and the state it fades from.

  A skin animator keeps one prototype character and copies it for every
  render context. Each frame it switches the active state when asked to and
  poses the skeleton at the render context's time; the skeleton's skinning
  matrices then feed GPU skinning:

      zCharacter2* c = new zCharacter2(prototype);
      c->SetActiveState(c->FindStateIndex("walk"), time, 0.0f);
      c->EvaluateSkeleton(time, &renderContext->GetVariableContext());
      const matrix44& m = c->GetSkeleton().GetJointAt(j).GetSkinMatrix();

  While the active state fades in (its fade-in time), the previous state is
  sampled too and the two poses are blended by the fade. Keys are sampled
  into three arrays of MaxKeys vector4 shared by all characters (main thread
  only); a skeleton is posed for at most MaxKeys / 3 joints, and only for the
  joints the state's curves cover.
*/
#pragma once

#include "anim2/zanimation.h"
#include "anim2/zanimstate.h"
#include "character/zcharskeleton.h"
#include "kernel/zref.h"
#include "kernel/zrefcounted.h"

class zVariableContext;

class zCharacter2 : public zRefCounted {
 public:
  // Keys of each shared key array (three curves per joint).
  static constexpr int MaxKeys = 3072;

  // A state being played: its index (-1: none), when it was entered, and seconds added to its own time.
  struct StateInfo {
    int stateIndex = -1;
    float startTime = 0.0f;
    float offset = 0.0f;
    // True when a state is set.
    bool IsValid() const { return -1 != this->stateIndex; }
  };

  // No joints, no states, no animation.
  zCharacter2();
  // Copies skeleton, state array pointer, animation, state infos and frame id (a new copy has count 0).
  zCharacter2(const zCharacter2& rhs);
  zCharacter2& operator=(const zCharacter2&) = delete;
  // Drops the animation reference.
  ~zCharacter2() override;

  // Sets the animation whose groups the states sample (asserted non-null).
  void SetAnimation(zAnimation* anim);
  // The animation, or null (also once the resource is gone).
  zAnimation* GetAnimation() const { return this->animation.getunsafe(); }
  // Sets the shared state array (not owned).
  void SetAnimStateArray(zAnimStateArray* states) { this->animStateArray = states; }
  // The shared state array, or null.
  zAnimStateArray* GetAnimStateArray() const { return this->animStateArray; }
  // The skeleton.
  zCharSkeleton& GetSkeleton() { return this->skeleton; }

  // True when a state array is set and 0 <= index < its state count.
  bool IsValidStateIndex(int stateIndex) const;
  // The active state's index, -1 when none.
  int GetActiveState() const { return this->activeState.stateIndex; }
  // The active state info.
  const StateInfo& GetActiveStateInfo() const { return this->activeState; }
  // The previous state info.
  const StateInfo& GetPrevStateInfo() const { return this->prevState; }
  // Enters a state at `time`; the old one becomes the previous state once its own fade-in was over.
  void SetActiveState(int stateIndex, float time, float offset);
  // Poses the skeleton at `time` (clip weights from `varContext`) and evaluates it.
  void EvaluateSkeleton(float time, zVariableContext* varContext);
  // Index of the state of that name, or -1.
  int FindStateIndex(const char* name) const;
  // Duration in seconds of the state's animation group.
  float GetStateDuration(int stateIndex) const;
  // The state's fade-in time.
  float GetStateFadeInTime(int stateIndex) const;
  // Sets the frame id of the last evaluation.
  void SetFrameId(int id) { this->frameId = id; }
  // The frame id of the last evaluation.
  int GetFrameId() const { return this->frameId; }

 private:
  zCharSkeleton skeleton;
  zAnimStateArray* animStateArray;
  zRef<zAnimation> animation;
  StateInfo prevState;
  StateInfo activeState;
  int frameId;
};
