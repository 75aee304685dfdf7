// zAnimMixer::Process: blending the playing timelines into the skeleton.
#include "animmixer/zanimmixer.h"

namespace {

// Blend scratch shared by every mixer; one Process at a time (main thread only). The blended pose is
// gathered here and written to each joint once, just before the joint is evaluated.
struct BlendScratch {
  float weightSum[zAnimMixer::MaxJoints];
  float blendedWeight[zAnimMixer::MaxJoints];
  bool notDriven[zAnimMixer::MaxJoints];
  vector3 translate[zAnimMixer::MaxJoints];
  quaternion rotate[zAnimMixer::MaxJoints];
  vector3 scale[zAnimMixer::MaxJoints];
  vector4 keys[3 * zAnimMixer::MaxJoints];
};

BlendScratch scratch;

}  // namespace

void zAnimMixer::Process() {
  const int numJoints = this->skeleton.GetNumJoints();
  // Only the skeleton's joints are read below (every bone limit is at most numJoints).
  for (int j = 0; j < numJoints; j++) {
    scratch.weightSum[j] = 0.0f;
    scratch.blendedWeight[j] = 0.0f;
    scratch.notDriven[j] = true;
  }

  // Bones a timeline may drive: below its bone count and the skeleton's joint count.
  auto boneLimit = [numJoints](const zAnimTimeline* tl) {
    const unsigned int n = tl->GetNumBones();
    return n < (unsigned int)numJoints ? int(n) : numJoints;
  };

  for (auto& e : this->timelines) {
    zAnimTimeline* tl = e->refTimeline.check();
    if (!tl || !tl->IsPlaying()) continue;
    const float weight = tl->GetCurBlendWeight();
    // A weight of 0 adds nothing to any sum.
    if (0.0f == weight) continue;
    const int limit = boneLimit(tl);
    for (int b = 0; b < limit; b++) {
      if (tl->IsBoneEnabled((unsigned int)b)) scratch.weightSum[b] += weight;
    }
  }

  for (auto& e : this->timelines) {
    zAnimTimeline* tl = e->refTimeline.check();
    if (!tl || !tl->IsPlaying() || 0.0f == tl->GetCurBlendWeight()) continue;
    tl->Sample(scratch.keys, 3 * MaxJoints);
    const float weight = tl->GetCurBlendWeight();
    const int limit = boneLimit(tl);
    for (int b = 0; b < limit; b++) {
      if (!tl->IsBoneEnabled((unsigned int)b) || 0.0f == scratch.weightSum[b]) continue;
      const float w = weight / scratch.weightSum[b];
      const vector4& t = scratch.keys[3 * b];
      const vector4& r = scratch.keys[3 * b + 1];
      const vector4& s = scratch.keys[3 * b + 2];
      const vector3 translation(t.x, t.y, t.z);
      const quaternion rotation(r.x, r.y, r.z, r.w);
      const vector3 scale(s.x, s.y, s.z);
      if (scratch.notDriven[b]) {
        scratch.translate[b] = translation * w;
        scratch.rotate[b] = rotation;
        scratch.scale[b] = scale * w;
        scratch.notDriven[b] = false;
      } else {
        quaternion q;
        q.Slerp(scratch.rotate[b], rotation, w / (w + scratch.blendedWeight[b]));
        scratch.rotate[b] = q;
        scratch.translate[b] = scratch.translate[b] + translation * w;
        scratch.scale[b] = scratch.scale[b] + scale * w;
      }
      scratch.blendedWeight[b] += w;
    }
  }

  // Every parent comes before its children (the skeleton refuses anything else), so one pass in index
  // order sets, clears and evaluates each joint after its parent was evaluated in this pass.
  for (int j = 0; j < numJoints; j++) {
    zCharJoint& joint = this->skeleton.GetJointAt(j);
    if (scratch.notDriven[j]) {
      joint.SetTranslate(joint.GetPoseTranslate());
      joint.SetRotate(joint.GetPoseRotate());
      joint.SetScale(joint.GetPoseScale());
    } else {
      joint.SetTranslate(scratch.translate[j]);
      joint.SetRotate(scratch.rotate[j]);
      joint.SetScale(scratch.scale[j]);
    }
    joint.ClearUptodateFlag();
    joint.Evaluate();
  }
}
