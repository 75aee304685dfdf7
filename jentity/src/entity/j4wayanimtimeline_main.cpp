// The four-way timeline: animations, turning towards the movement direction and the blend.
#include "entity/j4wayanimtimeline.h"

#include <cmath>

#include "animmixer/zanimmixer.h"
#include "kernel/zkernelserver.h"
#include "variable/zvariablecontext.h"
#include "variable/zvariableserver.h"

Z_IMPLEMENT_CLASS(j4WayAnimTimeline, j4wayanimtimeline, "zanimtimeline")

namespace {

// Both tables are indexed by Dir, so their entries must follow the enum's order.
const char* const kDirNames[j4WayAnimTimeline::NumDirs] = {"back", "forward", "left", "right"};
const char* const kSetterNames[j4WayAnimTimeline::NumDirs] = {"SetBackAnim", "SetForwardAnim", "SetLeftAnim",
                                                              "SetRightAnim"};

// Receives the forward or back samples; shared by every instance (main thread only).
vector4 scratchKeys[j4WayAnimTimeline::MaxKeys];

// Moves `cur` towards `target` by at most `step`.
float Approach(float cur, float target, float step) {
  // Never overshoots the target. For example, cur 0.2, target 1 and step 0.5 give 0.7; on the next
  // call the gap of 0.3 is under the step, so the result is exactly 1.
  if (cur < target) return (target - cur < step) ? target : cur + step;
  if (cur > target) return (cur - target < step) ? target : cur - step;
  return cur;
}

}  // namespace

j4WayAnimTimeline::j4WayAnimTimeline()
    : refAnimServer("/sys/servers/anim"),
      curDirection(0.0f, 0.0f, 0.0f),
      deltaSpeed(1.0f),
      movementVar(zVariable::InvalidHandle),
      animGroups{0, 0, 0, 0},
      warnedBones(false) {}

// Drops the one reference that each loaded direction holds.
j4WayAnimTimeline::~j4WayAnimTimeline() {
  for (int d = 0; d < NumDirs; d++) {
    if (zAnimation* a = this->anims[d].getunsafe()) {
      this->anims[d].invalidate();
      a->Release();
    }
  }
}

bool j4WayAnimTimeline::SetAnim(Dir dir, const char* filename) {
  z_assert(filename);
  z_assert(dir >= 0 && dir < NumDirs);
  // The old animation and its name are cleared first, so a failed load leaves the direction empty
  // rather than keeping the previous file.
  if (zAnimation* old = this->anims[dir].getunsafe()) {
    this->anims[dir].invalidate();
    old->Release();
  }
  this->animNames[dir] = "";
  zAnimationServer* server = this->refAnimServer.check();
  zAnimation* anim = server ? server->NewMemoryAnimation(filename) : nullptr;
  // An animation that already reports itself valid is used as it is; only an invalid one gets the
  // file name and is loaded. A failed load releases it.
  if (anim && !anim->IsValid()) {
    anim->SetFilename(filename);
    if (!anim->Load()) {
      anim->Release();
      anim = nullptr;
    }
  }
  const int group = this->animGroups[dir];
  // The group index that this direction samples must exist in the file, or the animation is
  // refused before it is stored.
  if (anim && (group < 0 || group >= anim->GetNumGroups())) {
    z_printf("j4WayAnimTimeline::%s(): anim file '%s' has no group %d.\n", kSetterNames[dir], filename, group);
    anim->Release();
    anim = nullptr;
  }
  if (!anim) {
    z_printf("j4WayAnimTimeline::%s(): Error loading anim file '%s', call failed.\n", kSetterNames[dir], filename);
    return false;
  }
  this->anims[dir].set(anim);
  this->animNames[dir] = filename;
  const zAnimation::Group& g = anim->GetGroupAt(group);
  const float len = g.GetDuration();
  // animLength and the bone count are shared by all four directions, so they follow the most
  // recent successful SetAnim. Negative durations become 0.
  this->animLength = len > 0.0f ? len : 0.0f;
  // Each bone takes three curves, so 60 curves give 20 bones; a remainder is dropped, so 61 also
  // gives 20.
  this->SetNumBones((unsigned int)(g.GetNumCurves() / 3));
  return true;
}

const char* j4WayAnimTimeline::GetAnim(Dir dir) const {
  return this->anims[dir].isvalid() && !this->animNames[dir].IsEmpty() ? this->animNames[dir].Get() : "0";
}

zAnimation* j4WayAnimTimeline::GetAnimation(Dir dir) const {
  return this->anims[dir].isvalid() ? this->anims[dir].getunsafe() : nullptr;
}

void j4WayAnimTimeline::SetMovementVar(const char* name) {
  z_assert(name);
  // Stores only the handle; Process later looks the value up in the mixer's external context under
  // this handle.
  this->movementVar = zVariableServer::Instance()->GetVariableHandleByName(name);
}

const char* j4WayAnimTimeline::GetMovementVar() const {
  if (zVariable::InvalidHandle == this->movementVar || !zVariableServer::HasInstance()) return nullptr;
  return zVariableServer::Instance()->GetVariableName(this->movementVar);
}

void j4WayAnimTimeline::Process(float delta) {
  // The base timeline is processed first; a non-finite delta then leaves the direction as it was.
  zAnimTimeline::Process(delta);
  if (!std::isfinite(delta)) return;
  // Without a usable movement variable the target is x 0, z -1, which Sample maps to the forward
  // animation.
  float tx = 0.0f;
  float tz = -1.0f;
  zAnimMixer* mixer = dynamic_cast<zAnimMixer*>(this->GetParent());
  zVariableContext* ctx = mixer ? mixer->GetExternalContext() : nullptr;
  if (ctx && zVariable::InvalidHandle != this->movementVar) {
    const zVariable* v = ctx->GetVariable(this->movementVar);
    if (v && v->GetType() == zVariable::Float4) {
      const float4& f = v->GetFloat4();
      // A non-finite direction cannot be followed; it counts as no variable.
      if (std::isfinite(f.x) && std::isfinite(f.z)) {
        tx = f.x;
        tz = f.z;
      }
    }
  }
  // A vector of length under 1e-7 is not normalised, and a zero vector stays zero.
  const float len = std::sqrt(tx * tx + tz * tz);
  if (len > 1e-7f) {
    tx /= len;
    tz /= len;
  }
  // Scales so that |x| + |z| is at most 1. For example, the normalised vector (0.6, 0.8) has s 1.4
  // and becomes (0.43, 0.57).
  const float s = std::fabs(tx) + std::fabs(tz);
  if (s > 1.0f) {
    tx /= s;
    tz /= s;
  }
  // The same step is applied to each axis separately. With time scale 1, rate 1 and delta 0.1,
  // each axis moves 0.1 per frame, so a swing from -1 to 1 takes 20 frames.
  const float step = this->GetTimeScale() * this->deltaSpeed * delta;
  this->curDirection.x = Approach(this->curDirection.x, tx, step);
  this->curDirection.z = Approach(this->curDirection.z, tz, step);
}

int j4WayAnimTimeline::SampleInto(Dir dir, vector4* keys, int numKeys) {
  zAnimation* anim = this->GetAnimation(dir);
  const int group = this->animGroups[dir];
  // Returns 0 keys for an invalid group or a group that cannot be sampled. Sample then blends
  // nothing, because it uses the smaller of the two counts.
  if (group < 0 || group >= anim->GetNumGroups()) return 0;
  const zAnimation::Group& g = anim->GetGroupAt(group);
  if (!g.CanSample()) return 0;
  // The count is the smallest of the curve count, MaxKeys and the caller's buffer size.
  int limit = g.GetNumCurves();
  if (limit > MaxKeys) limit = MaxKeys;
  if (limit > numKeys) limit = numKeys;
  const float t = this->GetCurTime();
  // Only the timeline's key ranges are sampled, each clipped to the limit.
  for (const KeyRange& r : this->GetKeyRanges()) {
    int end = r.firstKey + r.numKeys;
    if (end > limit) end = limit;
    if (r.firstKey >= end) continue;
    anim->SampleCurves(t, group, r.firstKey, end - r.firstKey, keys + r.firstKey);
  }
  return limit;
}

void j4WayAnimTimeline::Sample(vector4* keys, int numKeys) {
  // Keys are first filled by the base timeline; on every early return below they keep those
  // values.
  zAnimTimeline::Sample(keys, numKeys);
  if (!keys) return;
  // The warning is logged once, until a later call passes this check and re-arms it at the next
  // line.
  if (this->GetNumBones() > (unsigned int)(MaxKeys / 3)) {
    if (!this->warnedBones) {
      z_printf("j4WayAnimTimeline::SampleBones() - Error: %u bones exceed the %d this timeline can blend.  Call failed.\n",
               this->GetNumBones(), MaxKeys / 3);
      this->warnedBones = true;
    }
    return;
  }
  this->warnedBones = false;
  const float X = this->curDirection.x;
  const float Z = this->curDirection.z;
  float ws, wf;
  // The dominant axis gets its own magnitude as weight and the other axis gets the rest, so the
  // two weights add up to 1. For example, X 0.3 and Z -0.7 give front Forward with weight 0.7 and
  // side Right with weight 0.3.
  if (std::fabs(X) >= std::fabs(Z)) {
    ws = std::fabs(X);
    wf = 1.0f - std::fabs(X);
  } else {
    wf = std::fabs(Z);
    ws = 1.0f - std::fabs(Z);
  }
  const Dir front = Z > 0.0f ? Back : Forward;
  const Dir side = X > 0.0f ? Right : Left;
  // Both chosen animations must be loaded; otherwise the base samples are left in keys.
  for (Dir d : {front, side}) {
    if (!this->GetAnimation(d)) {
      z_printf("j4WayAnimTimeline::SampleBones() - Error: at present, there is no valid %s anim specified.  As such, valid data can not be sampled.  Call failed.\n",
               kDirNames[d]);
      return;
    }
  }
  const int frontEnd = this->SampleInto(front, scratchKeys, MaxKeys);
  const int sideEnd = this->SampleInto(side, keys, numKeys);
  const int limit = frontEnd < sideEnd ? frontEnd : sideEnd;
  const float sum = wf + ws;
  // wf + ws is 1 by construction, so slerpT is ws. The rotation then moves from the front
  // animation towards the side one by the side's weight.
  const float slerpT = sum > 0.0f ? ws / sum : 0.0f;
  for (const KeyRange& r : this->GetKeyRanges()) {
    // Whole bones only: three keys each, all inside both sampled ranges.
    for (int k = r.firstKey; k + 2 < r.firstKey + r.numKeys && k + 2 < limit; k += 3) {
      // The first and third key of each bone are mixed linearly with the weights; the middle key
      // is treated as a quaternion and slerped.
      const vector4& S0 = scratchKeys[k];
      vector4& K0 = keys[k];
      K0 = vector4(wf * S0.x + ws * K0.x, wf * S0.y + ws * K0.y, wf * S0.z + ws * K0.z, wf * S0.w + ws * K0.w);
      const vector4& S1 = scratchKeys[k + 1];
      vector4& K1 = keys[k + 1];
      quaternion q;
      q.Slerp(quaternion(S1.x, S1.y, S1.z, S1.w), quaternion(K1.x, K1.y, K1.z, K1.w), slerpT);
      K1 = vector4(q.x, q.y, q.z, q.w);
      const vector4& S2 = scratchKeys[k + 2];
      vector4& K2 = keys[k + 2];
      K2 = vector4(wf * S2.x + ws * K2.x, wf * S2.y + ws * K2.y, wf * S2.z + ws * K2.z, wf * S2.w + ws * K2.w);
    }
  }
}
