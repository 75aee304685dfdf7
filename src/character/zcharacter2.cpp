// zCharacter2: state switching with fades and posing the skeleton.
#include "character/zcharacter2.h"

#include "kernel/ztypes.h"

namespace {

// Key arrays shared by every character (main thread only).
vector4 curKeys[zCharacter2::MaxKeys];
// Holds the previous state's keys during a fade, shared by every character.
vector4 prevKeys[zCharacter2::MaxKeys];
// Passed to every Sample call alongside its target array.
vector4 scratchKeys[zCharacter2::MaxKeys];

}  // namespace

zCharacter2::zCharacter2() : animStateArray(nullptr), frameId(0) {}

// The copy shares the state array pointer and refers to the same animation resource.
zCharacter2::zCharacter2(const zCharacter2& rhs)
    : zRefCounted(),
      skeleton(rhs.skeleton),
      animStateArray(rhs.animStateArray),
      prevState(rhs.prevState),
      activeState(rhs.activeState),
      frameId(rhs.frameId) {
  this->animation.set(rhs.animation.getunsafe());
}

zCharacter2::~zCharacter2() { this->animation.invalidate(); }

void zCharacter2::SetAnimation(zAnimation* anim) {
  z_assert(anim);
  this->animation.set(anim);
}

// Returns false while no state array is assigned, so every index check fails until one is.
bool zCharacter2::IsValidStateIndex(int stateIndex) const {
  if (!this->animStateArray) return false;
  return stateIndex >= 0 && stateIndex < this->animStateArray->GetNumStates();
}

// Makes the current state the previous one only once its fade-in has finished. For example, with a
// fade-in of 0.3 and a start at 1.0, a switch at 1.2 (0.2 elapsed) keeps the older previous state,
// while a switch at 1.5 (0.5 elapsed) moves the active state to prevState.
void zCharacter2::SetActiveState(int stateIndex, float time, float offset) {
  z_assert(this->IsValidStateIndex(stateIndex));
  if (this->activeState.IsValid()) {
    // Still fading in (or exactly at its end): the interrupted state is dropped and the previous one stays.
    if (this->IsValidStateIndex(this->activeState.stateIndex) &&
        this->animStateArray->GetStateAt(this->activeState.stateIndex).GetFadeInTime() <
            time - this->activeState.startTime) {
      this->prevState = this->activeState;
    }
  } else {
    // With no valid active state there is nothing to fade from.
    this->prevState = StateInfo();
  }
  this->activeState.stateIndex = stateIndex;
  this->activeState.startTime = time;
  this->activeState.offset = offset;
}

void zCharacter2::EvaluateSkeleton(float time, zVariableContext* varContext) {
  zAnimation* anim = this->animation.getunsafe();
  // A state array that shrank or an animation resource that went away leave the pose as it is.
  if (this->activeState.IsValid() && this->IsValidStateIndex(this->activeState.stateIndex) && anim && varContext) {
    zAnimState& cur = this->animStateArray->GetStateAt(this->activeState.stateIndex);
    float curRel = time - this->activeState.startTime;
    // If time runs behind the state's start, the state restarts at time.
    if (curRel < 0.0f) {
      curRel = 0.0f;
      this->activeState.startTime = time;
    }
    float fade = 1.0f;
    bool usePrevious = false;
    int prevCurves = 0;
    const float fadeInTime = cur.GetFadeInTime();
    // Blends only while the current state's fade-in is running and the previous state samples
    // successfully.
    if (fadeInTime > 0.0f && curRel < fadeInTime && this->prevState.IsValid() &&
        this->IsValidStateIndex(this->prevState.stateIndex)) {
      zAnimState& prev = this->animStateArray->GetStateAt(this->prevState.stateIndex);
      const float prevTime = this->prevState.offset + (time - this->prevState.startTime);
      if (prev.Sample(prevTime, anim, varContext, prevKeys, scratchKeys, MaxKeys)) {
        usePrevious = true;
        // For example, 0.1 into a 0.4 fade-in gives fade 0.25: one quarter current, three quarters
        // previous.
        fade = curRel / fadeInTime;
        prevCurves = prev.GetClipAt(0).GetNumCurves();
      }
    }
    if (cur.Sample(this->activeState.offset + curRel, anim, varContext, curKeys, scratchKeys, MaxKeys)) {
      // Only joints whose three keys the state wrote are posed.
      int numJoints = this->skeleton.GetNumJoints();
      // Each joint takes three curves: translation, rotation and scale. For example, 31 curves
      // cover 10 joints.
      const int covered = cur.GetClipAt(0).GetNumCurves() / 3;
      if (numJoints > covered) numJoints = covered;
      for (int j = 0; j < numJoints; j++) {
        const vector4& t = curKeys[3 * j];
        const vector4& r = curKeys[3 * j + 1];
        const vector4& s = curKeys[3 * j + 2];
        vector3 translation(t.x, t.y, t.z);
        quaternion rotation(r.x, r.y, r.z, r.w);
        vector3 scale(s.x, s.y, s.z);
        // Joints beyond the previous state's first clip take the current keys unblended.
        if (usePrevious && 3 * j + 2 < prevCurves) {
          const vector4& pt = prevKeys[3 * j];
          const vector4& pr = prevKeys[3 * j + 1];
          const vector4& ps = prevKeys[3 * j + 2];
          const vector3 prevT(pt.x, pt.y, pt.z);
          const vector3 prevS(ps.x, ps.y, ps.z);
          translation = prevT + (translation - prevT) * fade;
          scale = prevS + (scale - prevS) * fade;
          quaternion q;
          q.Slerp(quaternion(pr.x, pr.y, pr.z, pr.w), rotation, fade);
          rotation = q;
        }
        zCharJoint& joint = this->skeleton.GetJointAt(j);
        joint.SetTranslate(translation);
        joint.SetRotate(rotation);
        joint.SetScale(scale);
      }
    }
  }
  // The skeleton is evaluated even when no state posed it, so the joint matrices still refresh.
  this->skeleton.Evaluate();
}

// Returns -1 while no state array is assigned.
int zCharacter2::FindStateIndex(const char* name) const {
  return this->animStateArray ? this->animStateArray->FindStateIndex(name) : -1;
}

float zCharacter2::GetStateDuration(int stateIndex) const {
  z_assert(this->IsValidStateIndex(stateIndex));
  zAnimation* anim = this->animation.getunsafe();
  z_assert(anim);
  const int group = this->animStateArray->GetStateAt(stateIndex).GetAnimGroupIndex();
  // A state whose group is outside the animation's groups reports a duration of 0.
  if (group < 0 || group >= anim->GetNumGroups()) return 0.0f;
  return anim->GetDuration(group);
}

float zCharacter2::GetStateFadeInTime(int stateIndex) const {
  z_assert(this->IsValidStateIndex(stateIndex));
  return this->animStateArray->GetStateAt(stateIndex).GetFadeInTime();
}
