// zCharJoint and zCharSkeleton: bind pose, evaluation and building.
#include "character/zcharskeleton.h"

#include "kernel/ztypes.h"

namespace {

// Identity scaled by s, times the rotation of q, translated by t: row i of the rotation scaled by s[i],
// the translation in row 3. Written out instead of two matrix products (this runs per joint per frame).
matrix44 ComposeTransform(const vector3& t, const quaternion& q, const vector3& s) {
  matrix33 r;
  r.SetFromQuaternion(q);
  const float k[3] = {s.x, s.y, s.z};
  matrix44 m;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) m.m[i][j] = k[i] * r.m[i][j];
  }
  m.Translate(t);
  return m;
}

}  // namespace

zCharJoint::zCharJoint()
    : poseScale(1.0f, 1.0f, 1.0f),
      scale(1.0f, 1.0f, 1.0f),
      parentJointIndex(-1),
      parentJoint(nullptr),
      matrixDirty(false),
      isUptodate(false) {}

void zCharJoint::SetPose(const vector3& t, const quaternion& q, const vector3& s) {
  this->poseTranslate = t;
  this->poseRotate = q;
  this->poseScale = s;
  this->poseMatrix = ComposeTransform(t, q, s);
  this->localMatrix = this->poseMatrix;
  this->matrix = this->poseMatrix;
  if (this->parentJoint) this->poseMatrix.MultAffine(this->parentJoint->poseMatrix);
  matrix44 inv = this->poseMatrix;
  if (inv.InvertAffine()) this->invPoseMatrix = inv;
}

void zCharJoint::Evaluate() {
  if (this->isUptodate) return;
  if (this->matrixDirty) {
    this->localMatrix = ComposeTransform(this->translate, this->rotate, this->scale);
    this->matrixDirty = false;
  }
  // Every joint matrix is affine (built from translation, rotation and scale): the products skip the
  // fourth column.
  this->matrix = this->localMatrix;
  if (this->parentJoint) {
    if (!this->parentJoint->IsUptodate()) this->parentJoint->Evaluate();
    this->matrix.MultAffine(this->parentJoint->matrix);
  }
  this->skinMatrix = this->invPoseMatrix;
  this->skinMatrix.MultAffine(this->matrix);
  this->skinMatrix33 = this->skinMatrix.GetMatrix33();
  this->isUptodate = true;
}

zCharSkeleton::zCharSkeleton(const zCharSkeleton& rhs) : jointArray(rhs.jointArray) { this->RelinkParents(); }

zCharSkeleton& zCharSkeleton::operator=(const zCharSkeleton& rhs) {
  if (this != &rhs) {
    this->jointArray = rhs.jointArray;
    this->RelinkParents();
  }
  return *this;
}

void zCharSkeleton::RelinkParents() {
  for (int i = 0; i < this->jointArray.Size(); i++) {
    zCharJoint& j = this->jointArray[i];
    const int p = j.GetParentJointIndex();
    j.SetParentJoint(p >= 0 && p < i ? &this->jointArray[p] : nullptr);
  }
}

bool zCharSkeleton::BeginJoints(int count) {
  if (count <= 0) {
    z_printf("zCharSkeleton::BeginJoints(): Error: joint count %d must be greater than 0, call failed.\n", count);
    return false;
  }
  if (count != this->jointArray.Size()) this->jointArray.SetSize(count);
  return true;
}

bool zCharSkeleton::SetJoint(int index, int parentIndex, const vector3& poseTranslate, const quaternion& poseRotate,
                             const vector3& poseScale, const zString& name) {
  if (index < 0 || index >= this->jointArray.Size()) {
    z_printf("zCharSkeleton::SetJoint(): Error: joint index %d outside 0..%d, call failed.\n", index,
             this->jointArray.Size() - 1);
    return false;
  }
  if (parentIndex < -1 || parentIndex >= index) {
    z_printf("zCharSkeleton::SetJoint(): Error: joint %d: parent index %d is not an earlier joint, call failed.\n",
             index, parentIndex);
    return false;
  }
  zCharJoint joint;
  joint.SetParentJointIndex(parentIndex);
  joint.SetParentJoint(-1 == parentIndex ? nullptr : &this->jointArray[parentIndex]);
  joint.SetPose(poseTranslate, poseRotate, poseScale);
  joint.SetName(name);
  this->jointArray[index] = joint;
  return true;
}

void zCharSkeleton::Evaluate() {
  const int n = this->jointArray.Size();
  for (int i = 0; i < n; i++) this->jointArray[i].ClearUptodateFlag();
  for (int i = 0; i < n; i++) this->jointArray[i].Evaluate();
}
