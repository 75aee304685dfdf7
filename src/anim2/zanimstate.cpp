// zAnimClip, zAnimState and zAnimStateArray: clips, blending and lookup.
#include "anim2/zanimstate.h"

#include <cstring>

#include "kernel/ztypes.h"
#include "variable/zvariablecontext.h"

// Holds the clips of an animation state and blends them. Each clip names a run of curves in one
// group of a zAnimation, plus a variable handle that gives its weight. zAnimState::Sample first
// checks that the clips fit the animation and the caller's arrays. It then reads each clip's
// weight from the variable context, normalizes the weights to sum 1, samples each clip into the
// scratch array and folds it into the key array. zAnimStateArray finds states by index or by name.
zAnimClip::zAnimClip() : numCurves(0), firstCurveIndex(0), weight(0.0f), weightChnHandle(zVariable::InvalidHandle) {}

zAnimClip::zAnimClip(int firstAnimCurveIndex, int numAnimCurves, zVariable::Handle weightChnHandle)
    : numCurves(numAnimCurves), firstCurveIndex(firstAnimCurveIndex), weight(0.0f), weightChnHandle(weightChnHandle) {
  z_assert(numAnimCurves >= 0);
  z_assert(firstAnimCurveIndex >= 0);
  z_assert(weightChnHandle != zVariable::InvalidHandle);
}

zAnimState::zAnimState() : animGroupIndex(0), fadeInTime(0.0f) {}

void zAnimState::AddClip(const zAnimClip& clip) {
  // Every clip of a state must span as many curves as the first, because Sample blends them key by
  // key.
  if (!this->clipArray.empty()) z_assert(this->clipArray[0].GetNumCurves() == clip.GetNumCurves());
  this->clipArray.push_back(clip);
}

void zAnimState::SetClip(int index, const zAnimClip& clip) {
  z_assert(index >= 0 && index < int(this->clipArray.size()));
  // Index 0 sets the curve count the other clips are held to, so only that slot may change it.
  if (index > 0) z_assert(this->clipArray[0].GetNumCurves() == clip.GetNumCurves());
  this->clipArray[size_t(index)] = clip;
}

zAnimClip& zAnimState::GetClipAt(int index) {
  z_assert(index >= 0 && index < int(this->clipArray.size()));
  return this->clipArray[size_t(index)];
}

bool zAnimState::Sample(float time, zAnimation* animSource, zVariableContext* varContext, vector4* keyArray,
                        vector4* scratchKeyArray, int keyArraySize) {
  z_assert(animSource);
  z_assert(keyArray);
  z_assert(varContext);
  z_assert(scratchKeyArray);
  // States are shaped by scripts: a state that does not fit its animation or the caller's arrays samples nothing.
  if (this->clipArray.empty()) {
    z_printf("zAnimState::Sample(): Error: state '%s' has no clips.\n", this->name.Get());
    return false;
  }
  const int numCurves = this->clipArray[0].GetNumCurves();
  if (keyArraySize < numCurves) {
    z_printf("zAnimState::Sample(): Error: state '%s' has %d curves, more than the %d keys of the array.\n",
             this->name.Get(), numCurves, keyArraySize);
    return false;
  }
  if (this->animGroupIndex < 0 || this->animGroupIndex >= animSource->GetNumGroups()) {
    z_printf("zAnimState::Sample(): Error: state '%s' names group %d of %d.\n", this->name.Get(),
             this->animGroupIndex, animSource->GetNumGroups());
    return false;
  }
  const zAnimation::Group& group = animSource->GetGroupAt(this->animGroupIndex);
  if (!group.CanSample()) return false;
  for (const zAnimClip& clip : this->clipArray) {
    // Written as a subtraction so that first + numCurves is never formed; e.g. a group of 10
    // curves and 4 curves per clip allows first indices 0 to 6, and a group smaller than the clips
    // rejects every clip.
    if (clip.GetFirstCurveIndex() > group.GetNumCurves() - numCurves) {
      z_printf("zAnimState::Sample(): Error: a clip of state '%s' reaches beyond the %d curves of group %d.\n",
               this->name.Get(), group.GetNumCurves(), this->animGroupIndex);
      return false;
    }
  }

  float sum = 0.0f;
  for (zAnimClip& clip : this->clipArray) {
    const zVariable* var = varContext->GetVariable(clip.GetWeightChannelHandle());
    // A missing variable, or one that is not a float, counts as weight 0.
    clip.SetWeight(var && zVariable::Float == var->GetType() ? var->GetFloat() : 0.0f);
    sum += clip.GetWeight();
  }
  // Also rejects a NaN sum; when every weight is 0 there is nothing to blend.
  if (!(sum > 0.0f)) return false;

  bool first = true;
  float accumulated = 0.0f;
  for (const zAnimClip& clip : this->clipArray) {
    const float w = clip.GetWeight() / sum;
    if (!(w > 0.0f)) continue;
    // Keeps a running weighted average. With weights 1 and 3 (sum 4), the first clip enters at
    // 0.25 and the second at lerp 0.75/(0.75+0.25) = 0.75. Quaternions are therefore slerped three
    // quarters toward the second clip, while other curves add up to 0.25*s1 + 0.75*s2.
    const float lerp = w / (w + accumulated);
    animSource->SampleCurves(time, this->animGroupIndex, clip.GetFirstCurveIndex(), numCurves, scratchKeyArray);
    for (int j = 0; j < numCurves; j++) {
      const bool isQuat =
          zAnimation::Curve::Quat == group.GetCurveAt(clip.GetFirstCurveIndex() + j).GetIpolType();
      vector4& key = keyArray[j];
      const vector4& s = scratchKeyArray[j];
      if (isQuat) {
        if (first) {
          key = s;
        } else {
          quaternion q;
          q.Slerp(quaternion(key.x, key.y, key.z, key.w), quaternion(s.x, s.y, s.z, s.w), lerp);
          key = vector4(q.x, q.y, q.z, q.w);
        }
      } else if (first) {
        key = s * w;
      } else {
        key = key + s * w;
      }
    }
    // Clips of weight 0 are skipped before this point, so the first clip that contributes
    // overwrites the keys instead of adding to whatever they held.
    first = false;
    accumulated += w;
  }
  return true;
}

zAnimState& zAnimStateArray::GetStateAt(int index) {
  z_assert(index >= 0 && index < int(this->states.size()));
  return this->states[size_t(index)];
}

int zAnimStateArray::FindStateIndex(const char* name) const {
  // A null name, or a state without a name, matches nothing; the first state with an equal name
  // wins.
  if (!name) return -1;
  for (size_t i = 0; i < this->states.size(); i++) {
    const char* n = this->states[i].GetName().Get();
    if (n && 0 == strcmp(n, name)) return int(i);
  }
  return -1;
}
