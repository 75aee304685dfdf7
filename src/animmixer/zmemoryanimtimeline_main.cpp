// zMemoryAnimTimeline: the animation resource, group selection, sampling and persistence.
#include "animmixer/zmemoryanimtimeline.h"

#include <cstring>

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"

// Drives a timeline from one group of an animation resource obtained through the animation server.
// SetAnim loads or reuses the resource and SetAnimState picks a group. Both then go through
// TakeGroupSize, which takes the group's duration as the clip length and one bone per three
// curves. Sample evaluates the curves of enabled bones at the timeline's total time into the
// caller's keys. SaveCmds adds the file name, the group and every bone flag to the base class
// commands.
Z_IMPLEMENT_CLASS(zMemoryAnimTimeline, zmemoryanimtimeline, "zanimtimeline")

zMemoryAnimTimeline::zMemoryAnimTimeline() : refAnimServer("/sys/servers/anim"), animState(0) {}

zMemoryAnimTimeline::~zMemoryAnimTimeline() { this->ReleaseAnim(); }

void zMemoryAnimTimeline::ReleaseAnim() {
  // The reference is cleared before the release, so it no longer points at the resource being
  // released.
  if (zAnimation* a = this->refAnim.getunsafe()) {
    this->refAnim.invalidate();
    a->Release();
  }
  this->animName = "";
}

bool zMemoryAnimTimeline::SetAnim(const char* filename) {
  z_assert(filename);
  // The old resource is dropped before anything else, so a failed load leaves the timeline with no
  // animation.
  this->ReleaseAnim();
  if (0 == strcmp(filename, "0")) {
    // The bone count is kept; only the clip length goes to 0.
    this->animLength = 0.0f;
    return true;
  }
  zAnimationServer* server = this->refAnimServer.check();
  if (!server) {
    z_printf("zMemoryAnimTimeline::SetAnim(): Error loading anim file '%s', call failed.\n", filename);
    return false;
  }
  zAnimation* anim = server->NewMemoryAnimation(filename);
  // A resource the server hands out already loaded is used as it is.
  if (!anim->IsValid()) {
    anim->SetFilename(filename);
    if (!anim->Load()) {
      z_printf("zMemoryAnimTimeline::SetAnim(): Error loading anim file '%s', call failed.\n", filename);
      anim->Release();
      return false;
    }
  }
  this->refAnim.set(anim);
  this->animName = filename;
  // A group chosen before the file was set is checked here, and it falls back to 0 when the file
  // lacks that group.
  if (this->animState < 0 || this->animState >= anim->GetNumGroups()) {
    z_printf("zMemoryAnimTimeline::SetAnim(): anim file '%s' has no group %d, using group 0.\n", filename,
             this->animState);
    this->animState = 0;
  }
  this->TakeGroupSize();
  return true;
}

const char* zMemoryAnimTimeline::GetAnim() const {
  return this->refAnim.isvalid() && !this->animName.IsEmpty() ? this->animName.Get() : "0";
}

bool zMemoryAnimTimeline::SetAnimState(int group) {
  zAnimation* anim = this->GetAnimation();
  if (!anim) {
    // Kept for the animation that comes later (scripts may name the group first).
    if (group < 0) {
      z_printf("zMemoryAnimTimeline::SetAnimState(): Error: group %d is negative, call failed.\n", group);
      return false;
    }
    this->animState = group;
    return true;
  }
  if (group < 0 || group >= anim->GetNumGroups()) {
    z_printf("zMemoryAnimTimeline::SetAnimState(): Error: group %d outside the %d groups of '%s', call failed.\n",
             group, anim->GetNumGroups(), this->GetAnim());
    return false;
  }
  this->animState = group;
  this->TakeGroupSize();
  return true;
}

void zMemoryAnimTimeline::TakeGroupSize() {
  zAnimation* anim = this->GetAnimation();
  if (!anim || this->animState >= anim->GetNumGroups()) {
    this->animLength = 0.0f;
    return;
  }
  const zAnimation::Group& g = anim->GetGroupAt(this->animState);
  const float len = g.GetDuration();
  this->animLength = len > 0.0f ? len : 0.0f;
  // Example: 31 curves give 10 bones. The bone count never shrinks, because SetNumBones ignores
  // smaller nonzero counts.
  this->SetNumBones((unsigned int)(g.GetNumCurves() / 3));
}

void zMemoryAnimTimeline::Sample(vector4* keys, int numKeys) {
  zAnimTimeline::Sample(keys, numKeys);
  zAnimation* anim = this->GetAnimation();
  if (!anim || !keys || this->animState < 0 || this->animState >= anim->GetNumGroups()) return;
  const zAnimation::Group& g = anim->GetGroupAt(this->animState);
  if (!g.CanSample()) return;
  // The bone count never shrinks, so ranges may reach past a smaller group, and past the caller's buffer.
  int limit = g.GetNumCurves();
  // Example: a range {27,9}, with 30 curves and room for 40 keys, samples only keys 27 to 29.
  if (numKeys < limit) limit = numKeys;
  const float t = this->GetCurTime();
  for (const KeyRange& r : this->GetKeyRanges()) {
    const int first = r.firstKey;
    int end = r.firstKey + r.numKeys;
    if (end > limit) end = limit;
    if (first >= end) continue;
    anim->SampleCurves(t, this->animState, first, end - first, keys + first);
  }
}

bool zMemoryAnimTimeline::SaveCmds(zPersistServer* ps) {
  if (!zAnimTimeline::SaveCmds(ps)) return false;
  // The file name goes before the group, so that on replay the group is checked against the loaded
  // file. The bone flags come last because loading the file can enable every bone again.
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'A', 'N'));
  cmd->In()->SetS(this->GetAnim());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'A', 'S'));
  cmd->In()->SetI(this->animState);
  ps->PutCmd(cmd);
  for (unsigned int i = 0; i < this->GetNumBones(); i++) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'B', 'E'));
    cmd->In()->SetI(int(i));
    cmd->In()->SetB(this->IsBoneEnabled(i));
    ps->PutCmd(cmd);
  }
  return true;
}
