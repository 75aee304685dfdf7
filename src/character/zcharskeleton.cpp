// zCharJoint and zCharSkeleton: bind pose, evaluation and building.
#include "character/zcharskeleton.h"

#include <cstring>

#include "kernel/ztypes.h"

namespace {

// Rows of 4 floats in vector registers (GCC and clang vector extensions): the joint's matrices are built
// row by row with whole-row operations, and each result row is stored once with one 16-byte store, so
// nothing is read back from memory right after being written piece by piece (which stalls).
typedef float Row __attribute__((vector_size(16)));
typedef int RowBits __attribute__((vector_size(16)));

// The rows of an affine matrix (the fourth column (0, 0, 0, 1) is restored on storing).
struct Affine {
  Row r[4];
};

inline Row LoadRow(const float* p) {
  Row v;
  memcpy(&v, p, sizeof(v));
  return v;
}

inline Affine Load(const matrix44& a) {
  return Affine{{LoadRow(a.m[0]), LoadRow(a.m[1]), LoadRow(a.m[2]), LoadRow(a.m[3])}};
}

// `a` into `out` with the fourth column set to exactly (0, 0, 0, 1) (bitwise, whatever the fourth lanes held).
inline void Store(const Affine& a, matrix44& out) {
  const RowBits keep = {-1, -1, -1, 0};
  const RowBits one = {0, 0, 0, 0x3f800000};
  for (int i = 0; i < 4; i++) {
    RowBits bits = (RowBits)a.r[i] & keep;
    if (3 == i) bits |= one;
    const Row v = (Row)bits;
    memcpy(out.m[i], &v, sizeof(v));
  }
}

inline Row Splat(float x) { return Row{x, x, x, x}; }

// a x b for affine matrices with the operations of matrix44::MultAffine in the same order (so the same
// floats in the first three columns): row i = a[i][0] b0 + a[i][1] b1 + a[i][2] b2, row 3 plus b3.
inline Affine Product(const Affine& a, const Affine& b) {
  Affine p;
  for (int i = 0; i < 4; i++) {
    const Row ai = a.r[i];
    p.r[i] = Splat(ai[0]) * b.r[0] + Splat(ai[1]) * b.r[1] + Splat(ai[2]) * b.r[2];
  }
  p.r[3] += b.r[3];
  return p;
}

// Identity scaled by s, times the rotation of q, translated by t: row i of the rotation scaled by s[i],
// the translation in row 3. Written out instead of two matrix products (this runs per joint per frame).
inline Affine Compose(const vector3& t, const quaternion& q, const vector3& s) {
  matrix33 rot;
  rot.SetFromQuaternion(q);
  Affine a;
  a.r[0] = Splat(s.x) * Row{rot.m[0][0], rot.m[0][1], rot.m[0][2], 0.0f};
  a.r[1] = Splat(s.y) * Row{rot.m[1][0], rot.m[1][1], rot.m[1][2], 0.0f};
  a.r[2] = Splat(s.z) * Row{rot.m[2][0], rot.m[2][1], rot.m[2][2], 0.0f};
  // Added to the identity's zero row, as a translation of it (so -0 becomes +0 as before).
  a.r[3] = Row{0.0f, 0.0f, 0.0f, 1.0f} + Row{t.x, t.y, t.z, 0.0f};
  return a;
}

matrix44 ComposeTransform(const vector3& t, const quaternion& q, const vector3& s) {
  matrix44 m;
  Store(Compose(t, q, s), m);
  return m;
}

}  // namespace

zCharJoint::zCharJoint()
    : scale(1.0f, 1.0f, 1.0f),
      parentJoint(nullptr),
      matrixDirty(false),
      localIsPose(false),
      isUptodate(false),
      poseScale(1.0f, 1.0f, 1.0f),
      parentJointIndex(-1) {}

void zCharJoint::SetPose(const vector3& t, const quaternion& q, const vector3& s) {
  this->poseTranslate = t;
  this->poseRotate = q;
  this->poseScale = s;
  this->poseMatrix = ComposeTransform(t, q, s);
  // The local transform is the pose's until a value is set (a value set before stays pending).
  this->localIsPose = true;
  if (this->parentJoint) this->poseMatrix.MultAffine(this->parentJoint->poseMatrix);
  matrix44 inv = this->poseMatrix;
  if (inv.InvertAffine()) this->invPoseMatrix = inv;
  // Until its first evaluation the joint stands in the bind pose, as that evaluation would place it: what
  // reads the skeleton before it was ever animated (physics geoms following bones, attachments, the
  // skinned draw) finds the figure where it is drawn, not every joint at its parent's origin.
  this->matrix = this->poseMatrix;
  this->skinMatrix = matrix44();
}

matrix44 zCharJoint::GetLocalMatrix() const {
  const bool pose = this->localIsPose && !this->matrixDirty;
  return pose ? ComposeTransform(this->poseTranslate, this->poseRotate, this->poseScale)
              : ComposeTransform(this->translate, this->rotate, this->scale);
}

void zCharJoint::Evaluate() {
  if (this->isUptodate) return;
  // Every joint matrix is affine (built from translation, rotation and scale): the products are affine
  // ones. The local matrix, the model matrix and the skinning matrix are each computed in registers; the
  // model and skinning matrices are stored once.
  if (this->matrixDirty) {
    this->localIsPose = false;
    this->matrixDirty = false;
  }
  const Affine local = this->localIsPose ? Compose(this->poseTranslate, this->poseRotate, this->poseScale)
                                         : Compose(this->translate, this->rotate, this->scale);
  Affine model = local;
  if (this->parentJoint) {
    if (!this->parentJoint->IsUptodate()) this->parentJoint->Evaluate();
    model = Product(local, Load(this->parentJoint->matrix));
  }
  Store(model, this->matrix);
  Store(Product(Load(this->invPoseMatrix), model), this->skinMatrix);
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
