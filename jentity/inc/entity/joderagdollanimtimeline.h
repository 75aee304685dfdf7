/*
  jODERagdollAnimTimeline: an animation timeline whose pose comes from the
  bodies of a ragdoll instead of key frames (script class
  "joderagdollanimtimeline", a zAnimTimeline living under an entity's anim
  mixer like any timeline).

  The ragdoll physics component fills it when it switches its entity to
  ragdoll mode: CopySkeleton takes the mixer's joints, SetBoneMap maps each
  bone that a limb carries to that limb's id. From then on every Sample
  writes, for each mapped bone, the rotation of its limb relative to the main
  body and to the parent bone; unmapped bones keep the pose they had when the
  skeleton was copied.

      timeline->SetODEComponent("/sys/servers/entity/components/ragdoll");
      timeline->SetSkinComponent("/sys/servers/entity/components/skin");
      ragdoll->SetRagdollMode(timeline);     // targeted at the dying entity

  Sample needs both component paths to resolve and runs while the physics
  component is targeted at the ragdoll's entity (inside its physics step);
  the component's selected limb is the same afterwards. Bones are checked:
  SetBoneMap refuses negative bones and bones at or beyond the mixer's joint
  limit, and keys are written only for bones with a copied joint.
*/
#pragma once

#include <vector>

#include "animmixer/zanimtimeline.h"
#include "character/zcharskeleton.h"
#include "entity/jcomponent.h"
#include "entity/jskinmixerlink.h"
#include "kernel/zautoref.h"
#include "mathlib/quaternion.h"

class jSkinnedODEComponent;
class zAnimMixer;

class jODERagdollAnimTimeline : public zAnimTimeline, public jRagdollTimelineBinding {
 public:
  // No component paths, no joints, no bones.
  jODERagdollAnimTimeline();
  // Frees the bone map and rotations.
  ~jODERagdollAnimTimeline() override;
  // Writes the base timeline's commands only (paths and bone map belong to one entity).
  bool SaveCmds(zPersistServer* ps) override;
  // The base's Sample, then one key triple per enabled bone from the limbs (see the class notes).
  void Sample(vector4* keys, int numKeys) override;
  // The base's SetNumBones; a new bone map of zeros and identity rotations (0 frees them).
  void SetNumBones(unsigned int count) override;

  // Sets the path of the ragdoll physics component (asserts a path).
  void SetODEComponent(const char* compPath) override;
  // That path, or null.
  const char* GetODEComponent() const { return this->refODEComp.getname(); }
  // Sets the path of the entity's skin component (asserts a path).
  void SetSkinComponent(const char* compPath) override;
  // That path, or null.
  const char* GetSkinComponent() const { return this->refSkinComp.getname(); }
  // Maps a bone to the limb that drives it (0: none), growing the bones when needed; false (logged) for a bad bone.
  bool SetBoneMap(int bone, int limbID);
  // The limb that drives a bone; 0 for a bone at or beyond the bone count (or negative).
  int GetBoneMap(int bone) const;
  // The last rotation computed for a mapped bone (identity otherwise).
  quaternion GetBoneRotation(int bone) const;
  // Copies the joints of the mixer's skeleton.
  void CopySkeleton(zAnimMixer* mixer);
  // Number of copied joints.
  int GetNumJoints() const { return int(this->joints.size()); }

 private:
  // World rotation of copied joint i from the rotations of this Sample (mapped) or the copy (others).
  quaternion WorldRotation(int i, int depth) const;

  zDynAutoRef<jSkinnedODEComponent> refODEComp;
  zDynAutoRef<jComponent> refSkinComp;
  std::vector<zCharJoint> joints;
  int* boneMap;
  quaternion* rotations;
};

// Class-init of "joderagdollanimtimeline".
bool joderagdollanimtimeline_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "joderagdollanimtimeline".
void* joderagdollanimtimeline_new();
