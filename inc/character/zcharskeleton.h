/*
  zCharSkeleton and zCharJoint: the joint hierarchy of an animated character.

  A skeleton is built once from a bind pose, joint by joint with every parent
  before its children; then, each frame, whoever animates it writes each
  joint's current translation, rotation and scale and evaluates it. Every
  joint then has its model-space matrix (GetMatrix) and its skinning matrix
  (GetSkinMatrix), which takes a vertex from bind-pose model space to its
  animated position. Matrices are row-vector matrices: p' = p x M.

      zCharSkeleton skel;
      skel.BeginJoints(2);
      skel.SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root");
      skel.SetJoint(1, 0, vector3(0, 1, 0), quaternion(), vector3(1, 1, 1), "tip");
      skel.EndJoints();
      skel.GetJointAt(1).SetRotate(q);
      skel.Evaluate();
      const matrix44& m = skel.GetJointAt(1).GetSkinMatrix();

  Joint and parent indices come from files and scripts: SetJoint refuses
  (logs and returns false) an index outside the skeleton and a parent that is
  not an earlier joint (-1 <= parent < index), so the hierarchy can hold no
  cycle and a parent's pose is always known before its child's.
*/
#pragma once

#include "mathlib/matrix33.h"
#include "mathlib/matrix44.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector3.h"
#include "util/zfixedarray.h"
#include "util/zstring.h"

class alignas(64) zCharJoint {
 public:
  // Identity pose and current values, no parent.
  zCharJoint();

  // Sets the parent's index in the skeleton (-1: a root).
  void SetParentJointIndex(int index) { this->parentJointIndex = index; }
  // The parent's index in the skeleton, -1 for a root.
  int GetParentJointIndex() const { return this->parentJointIndex; }
  // Sets the parent joint (null for a root); its pose must already be set.
  void SetParentJoint(zCharJoint* parent) { this->parentJoint = parent; }
  // The parent joint, or null.
  zCharJoint* GetParentJoint() const { return this->parentJoint; }
  // Sets the bind pose and derives the pose matrices (the parent's must be set first).
  void SetPose(const vector3& translate, const quaternion& rotate, const vector3& scale);
  // Bind-pose translation, relative to the parent.
  const vector3& GetPoseTranslate() const { return this->poseTranslate; }
  // Bind-pose rotation, relative to the parent.
  const quaternion& GetPoseRotate() const { return this->poseRotate; }
  // Bind-pose scale.
  const vector3& GetPoseScale() const { return this->poseScale; }
  // Bind pose in model space.
  const matrix44& GetPoseMatrix() const { return this->poseMatrix; }
  // Inverse of the model-space bind pose.
  const matrix44& GetInvPoseMatrix() const { return this->invPoseMatrix; }

  // Sets the current translation (relative to the parent).
  void SetTranslate(const vector3& t) { this->translate = t; this->matrixDirty = true; }
  // The current translation.
  const vector3& GetTranslate() const { return this->translate; }
  // Sets the current rotation (relative to the parent).
  void SetRotate(const quaternion& q) { this->rotate = q; this->matrixDirty = true; }
  // The current rotation.
  const quaternion& GetRotate() const { return this->rotate; }
  // Sets the current scale.
  void SetScale(const vector3& s) { this->scale = s; this->matrixDirty = true; }
  // The current scale.
  const vector3& GetScale() const { return this->scale; }

  // Sets the joint's name.
  void SetName(const zString& n) { this->name = n; }
  // The joint's name.
  const zString& GetName() const { return this->name; }

  // The evaluated transform in model space.
  const matrix44& GetMatrix() const { return this->matrix; }
  // The transform relative to the parent that Evaluate uses: built from the current values, or the bind
  // pose's when no value was set since SetPose (built on request; joints do not keep it).
  matrix44 GetLocalMatrix() const;
  // Inverse pose matrix x matrix: bind-pose model space to animated model space.
  const matrix44& GetSkinMatrix() const { return this->skinMatrix; }
  // Upper-left 3 x 3 of the skinning matrix.
  matrix33 GetSkinMatrix33() const { return this->skinMatrix.GetMatrix33(); }

  // Marks the joint as not yet evaluated in this pass.
  void ClearUptodateFlag() { this->isUptodate = false; }
  // True once evaluated in this pass.
  bool IsUptodate() const { return this->isUptodate; }
  // Computes the matrices, evaluating the parent first when it is not up to date.
  void Evaluate();

 private:
  // What each evaluation reads and writes fills the first four cache lines of the joint (joints are
  // cache-line aligned): current values, parent, flags, then the inverse bind pose and both results.
  vector3 translate;
  quaternion rotate;
  vector3 scale;
  zCharJoint* parentJoint;
  // A value was set since the local transform was last built.
  bool matrixDirty;
  // The local transform is the bind pose's (SetPose, and no value set since).
  bool localIsPose;
  bool isUptodate;
  alignas(64) matrix44 invPoseMatrix;
  matrix44 matrix;
  matrix44 skinMatrix;
  vector3 poseTranslate;
  quaternion poseRotate;
  vector3 poseScale;
  int parentJointIndex;
  matrix44 poseMatrix;
  zString name;
};

class zCharSkeleton {
 public:
  // No joints.
  zCharSkeleton() {}
  // Copies the joints, linking each copy to its parent inside the new skeleton.
  zCharSkeleton(const zCharSkeleton& rhs);
  // Same as the copy constructor.
  zCharSkeleton& operator=(const zCharSkeleton& rhs);

  // Frees all joints.
  void Clear() { this->jointArray.SetSize(0); }
  // Makes room for `count` joints (new default joints unless the count stays the same); false (logged) for count <= 0.
  bool BeginJoints(int count);
  // Sets a joint's parent, bind pose and name; false (logged, nothing changed) for a bad index or parent.
  bool SetJoint(int index, int parentIndex, const vector3& poseTranslate, const quaternion& poseRotate,
                const vector3& poseScale, const zString& name);
  // Ends the definition (nothing to do).
  void EndJoints() {}
  // Number of joints.
  int GetNumJoints() const { return this->jointArray.Size(); }
  // The joint at an index (asserted bounds).
  zCharJoint& GetJointAt(int index) const { return this->jointArray[index]; }
  // Clears every joint's up-to-date flag and evaluates the joints in index order.
  void Evaluate();

 private:
  // Points every joint at its parent inside this skeleton.
  void RelinkParents();

  zFixedArray<zCharJoint> jointArray;
};
