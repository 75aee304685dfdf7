// The ragdoll anim timeline: bone map, skeleton copy and the sampling of limb rotations.
#include "entity/joderagdollanimtimeline.h"

#include "animmixer/zanimmixer.h"
#include "entity/jskinnedodecomponent.h"
#include "kernel/zclass.h"
#include "opende/zopendelayer.h"

Z_IMPLEMENT_CLASS(jODERagdollAnimTimeline, joderagdollanimtimeline, "zanimtimeline")

jODERagdollAnimTimeline::jODERagdollAnimTimeline() : boneMap(nullptr), rotations(nullptr) {}

// Both arrays come from new[] in SetNumBones and may be null when the bone count is 0.
jODERagdollAnimTimeline::~jODERagdollAnimTimeline() {
  delete[] this->boneMap;
  delete[] this->rotations;
}

// Only the base timeline's commands are written by this override.
bool jODERagdollAnimTimeline::SaveCmds(zPersistServer* ps) { return zAnimTimeline::SaveCmds(ps); }

void jODERagdollAnimTimeline::SetODEComponent(const char* compPath) {
  z_assert(compPath);
  this->refODEComp.set(compPath);
}

void jODERagdollAnimTimeline::SetSkinComponent(const char* compPath) {
  z_assert(compPath);
  this->refSkinComp.set(compPath);
}

// Both arrays are rebuilt from scratch, so every earlier bone mapping and sampled rotation is
// lost. Their size is taken from GetNumBones after the base call, not from count. Rotations start
// default-constructed.
void jODERagdollAnimTimeline::SetNumBones(unsigned int count) {
  zAnimTimeline::SetNumBones(count);
  delete[] this->boneMap;
  delete[] this->rotations;
  this->boneMap = nullptr;
  this->rotations = nullptr;
  if (0 == count) return;
  // The arrays follow the bone count, which never shrinks but to 0.
  const unsigned int n = this->GetNumBones();
  this->boneMap = new int[n];
  this->rotations = new quaternion[n];
  for (unsigned int i = 0; i < n; i++) this->boneMap[i] = 0;
}

// The bone must lie below zAnimMixer::MaxJoints. Growing the count wipes earlier mappings. For
// example, with bones 0..2 mapped (count 3), SetBoneMap(5, L) calls SetNumBones(6), which zeroes
// all six entries, and then only bone 5 holds L.
bool jODERagdollAnimTimeline::SetBoneMap(int bone, int limbID) {
  if (bone < 0 || bone >= zAnimMixer::MaxJoints) {
    z_printf("jODERagdollAnimTimeline::SetBoneMap() - Error: bone %d is not between 0 and %d.  Call failed.\n", bone,
             zAnimMixer::MaxJoints - 1);
    return false;
  }
  if (this->GetNumBones() <= (unsigned int)bone) this->SetNumBones((unsigned int)bone + 1);
  this->boneMap[bone] = limbID;
  return true;
}

int jODERagdollAnimTimeline::GetBoneMap(int bone) const {
  // A result of 0 means unmapped, which is the same value SetNumBones writes to every entry.
  if (bone < 0 || (unsigned int)bone >= this->GetNumBones() || !this->boneMap) return 0;
  return this->boneMap[bone];
}

quaternion jODERagdollAnimTimeline::GetBoneRotation(int bone) const {
  // Returns the identity for an out-of-range bone or when no arrays exist.
  if (bone < 0 || (unsigned int)bone >= this->GetNumBones() || !this->rotations) return quaternion();
  return this->rotations[bone];
}

// The joint copy only grows. After a smaller skeleton, the entries past n keep old joints, and
// Sample bounds its bone loop by joints.size().
void jODERagdollAnimTimeline::CopySkeleton(zAnimMixer* mixer) {
  z_assert(mixer);
  const zCharSkeleton& skel = mixer->GetSkeleton();
  const int n = skel.GetNumJoints();
  if ((int)this->joints.size() < n) this->joints.resize((size_t)n);
  for (int i = 0; i < n; i++) this->joints[(size_t)i] = skel.GetJointAt(i);
}

// Builds a world rotation as parent-world * local, recursing toward the root. Mapped bones
// contribute the rotation last stored by Sample, and the rest contribute the copied joint's
// rotation. depth stops the recursion after MaxJoints levels.
quaternion jODERagdollAnimTimeline::WorldRotation(int i, int depth) const {
  const zCharJoint& j = this->joints[(size_t)i];
  // A bone counts as mapped only if its limb ID is nonzero. Its rotations entry is
  // default-constructed until Sample has written it.
  const bool mapped = (unsigned int)i < this->GetNumBones() && this->boneMap && this->boneMap[i] != 0;
  const quaternion local = mapped ? this->rotations[i] : j.GetRotate();
  const int parent = j.GetParentJointIndex();
  // Parents come before their children in a skeleton; anything else is taken as a root.
  if (parent < 0 || parent >= i || depth > zAnimMixer::MaxJoints) return local;
  return this->WorldRotation(parent, depth + 1) * local;
}

// The base sample fills keys first. Then, for each bone covered by a key range, three keys are
// rewritten: translate, rotation and scale. Bones whose limb is found take their rotation from the
// ragdoll body instead of the skeleton.
void jODERagdollAnimTimeline::Sample(vector4* keys, int numKeys) {
  zAnimTimeline::Sample(keys, numKeys);
  jSkinnedODEComponent* odeComp = this->refODEComp.check();
  if (!odeComp || !this->refSkinComp.check() || 0 == this->GetNumBones()) return;

  // The component's target limb is forced to 0 while sampling and restored at the end. The early
  // return above happens before it is touched.
  const int oldLimb = odeComp->GetTargetLimb();
  odeComp->SetTargetLimb(0);
  quaternion B;
  // B is the main body's orientation, or the identity when there is no temp body. Binv turns each
  // limb's world orientation into one relative to the main body.
  if (dBodyID main = odeComp->GetTempBody()) B = zOpendeLayer::BodyGetQuaternion(main);
  quaternion Binv = B;
  Binv.Invert();
  vector3 Po;
  quaternion Ro;
  odeComp->GetAnimOffset(Po, Ro);

  const int numJoints = (int)this->joints.size();
  for (const KeyRange& range : this->GetKeyRanges()) {
    // Key ranges are counted in keys, three per bone. For firstKey 6 and numKeys 9, the bones are
    // 2, 3 and 4 and their keys start at 6, 9 and 12.
    for (int j = 0; j < range.numKeys / 3; j++) {
      const int b = range.firstKey / 3 + j;
      const int k = range.firstKey + 3 * j;
      // Keys only for bones with a copied joint, and only inside the buffer.
      if (b >= numJoints || k + 2 >= numKeys) continue;
      const zCharJoint& J = this->joints[(size_t)b];
      const int limbID = this->boneMap[b];
      quaternion r = J.GetRotate();
      const jODELimbRecord* limb = limbID != 0 ? odeComp->FindLimb(limbID) : nullptr;
      if (limb) {
        const quaternion L = zOpendeLayer::BodyGetQuaternion(limb->bodyID);
        vector3 linkPos;
        quaternion linkRot;
        // A limb without a link offset is taken at the identity.
        if (!odeComp->GetLinkOffsetByLimb(limbID, linkPos, linkRot)) linkRot = quaternion();
        quaternion tInv = linkRot * Ro;
        tInv.Invert();
        // r = B^-1 * L * (linkRot * Ro)^-1. This is the limb's rotation relative to the main body,
        // with the link offset and the anim offset taken out.
        r = (Binv * L) * tInv;
        const int parent = J.GetParentJointIndex();
        // For a bone with an earlier parent, r becomes local by dividing out the parent's world
        // rotation. That world rotation reads the rotations[] entries of mapped ancestors as they
        // are stored at this point.
        if (parent >= 0 && parent < b) {
          quaternion Pinv = this->WorldRotation(parent, 0);
          Pinv.Invert();
          r = Pinv * r;
        }
        this->rotations[b] = r;
      }
      // Unmapped bones, and bones whose limb is not found, keep the joint's own rotation.
      // Translation and scale always come from the copied joint, with w set to 1.
      const vector3& t = J.GetTranslate();
      const vector3& s = J.GetScale();
      keys[k] = vector4(t.x, t.y, t.z, 1.0f);
      keys[k + 1] = vector4(r.x, r.y, r.z, r.w);
      keys[k + 2] = vector4(s.x, s.y, s.z, 1.0f);
    }
  }
  odeComp->SetTargetLimb(oldLimb);
}
