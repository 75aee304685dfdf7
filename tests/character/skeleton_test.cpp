// zCharSkeleton and zCharJoint: bind pose, evaluation order, skinning matrices,
// building and the checks on joint and parent indices.
#include <gtest/gtest.h>

#include <cmath>

#include "character/zcharskeleton.h"

namespace {

const vector3 kOne(1.0f, 1.0f, 1.0f);

quaternion AxisAngle(const vector3& axis, float angle) {
  quaternion q;
  q.SetRotateAxisAngle(axis, angle);
  return q;
}

void ExpectMatrixNear(const matrix44& expected, const matrix44& actual, float tol = 1e-5f) {
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tol) << "row " << r << " col " << c;
  }
}

// A chain of three joints with rotations, translations and a scale in the pose.
void BuildChain(zCharSkeleton& skel) {
  ASSERT_TRUE(skel.BeginJoints(3));
  ASSERT_TRUE(skel.SetJoint(0, -1, vector3(1, 0, 0), AxisAngle(vector3(0, 0, 1), 0.3f), vector3(1, 2, 1), "root"));
  ASSERT_TRUE(skel.SetJoint(1, 0, vector3(0, 1, 0), AxisAngle(vector3(1, 0, 0), -0.7f), kOne, "mid"));
  ASSERT_TRUE(skel.SetJoint(2, 1, vector3(0, 0, 2), AxisAngle(vector3(0, 1, 0), 1.1f), kOne, "tip"));
  skel.EndJoints();
}

// Current values := pose values on every joint.
void TakePose(zCharSkeleton& skel) {
  for (int i = 0; i < skel.GetNumJoints(); i++) {
    zCharJoint& j = skel.GetJointAt(i);
    j.SetTranslate(j.GetPoseTranslate());
    j.SetRotate(j.GetPoseRotate());
    j.SetScale(j.GetPoseScale());
  }
}

TEST(CharSkeleton, BindPoseGivesIdentitySkinMatrices) {
  zCharSkeleton skel;
  BuildChain(skel);
  TakePose(skel);
  skel.Evaluate();
  for (int i = 0; i < 3; i++) {
    ExpectMatrixNear(matrix44(), skel.GetJointAt(i).GetSkinMatrix());
    ExpectMatrixNear(skel.GetJointAt(i).GetPoseMatrix(), skel.GetJointAt(i).GetMatrix());
  }
  // The tip's model-space position is the chain of pose offsets.
  const vector3 tip = skel.GetJointAt(2).GetMatrix().Position();
  const vector3 viaPose = vector3(0, 0, 0) * skel.GetJointAt(2).GetPoseMatrix();
  EXPECT_NEAR(viaPose.x, tip.x, 1e-5f);
  EXPECT_NEAR(viaPose.y, tip.y, 1e-5f);
  EXPECT_NEAR(viaPose.z, tip.z, 1e-5f);
}

TEST(CharSkeleton, ANewSkeletonStandsInItsBindPoseBeforeItsFirstEvaluation) {
  // What reads the joints before anything animated them (geoms following bones, attachments, the
  // skinned draw) finds the model-space bind pose, as the first evaluation will give it: not each
  // joint's offset from its parent taken as its place.
  zCharSkeleton skel;
  BuildChain(skel);
  matrix44 before[3];
  for (int i = 0; i < 3; i++) {
    before[i] = skel.GetJointAt(i).GetMatrix();
    ExpectMatrixNear(skel.GetJointAt(i).GetPoseMatrix(), before[i]);
    ExpectMatrixNear(matrix44(), skel.GetJointAt(i).GetSkinMatrix());
  }
  skel.Evaluate();
  for (int i = 0; i < 3; i++) ExpectMatrixNear(skel.GetJointAt(i).GetMatrix(), before[i]);
}

TEST(CharSkeleton, RootTranslationGivesPureTranslationSkin) {
  zCharSkeleton skel;
  ASSERT_TRUE(skel.BeginJoints(1));
  ASSERT_TRUE(skel.SetJoint(0, -1, vector3(0, 1, 0), quaternion(), kOne, "root"));
  skel.GetJointAt(0).SetTranslate(vector3(0, 2, 0));
  skel.Evaluate();
  matrix44 expected;
  expected.SetTranslation(vector3(0, 1, 0));
  ExpectMatrixNear(expected, skel.GetJointAt(0).GetSkinMatrix());
}

TEST(CharSkeleton, ChildBendsAboutItsJoint) {
  // A bar along +x: joint 1 at x = 1, turned by 90 degrees about z. A bind-pose
  // point at x = 2 (one unit beyond the joint) goes to (1, 1, 0).
  zCharSkeleton skel;
  ASSERT_TRUE(skel.BeginJoints(2));
  ASSERT_TRUE(skel.SetJoint(0, -1, vector3(0, 0, 0), quaternion(), kOne, "a"));
  ASSERT_TRUE(skel.SetJoint(1, 0, vector3(1, 0, 0), quaternion(), kOne, "b"));
  TakePose(skel);
  skel.GetJointAt(1).SetRotate(AxisAngle(vector3(0, 0, 1), 3.14159265f / 2.0f));
  skel.Evaluate();
  const vector3 p = vector3(2, 0, 0) * skel.GetJointAt(1).GetSkinMatrix();
  EXPECT_NEAR(1.0f, p.x, 1e-5f);
  EXPECT_NEAR(1.0f, p.y, 1e-5f);
  EXPECT_NEAR(0.0f, p.z, 1e-5f);
  const vector3 onJoint = vector3(1, 0, 0) * skel.GetJointAt(1).GetSkinMatrix();
  EXPECT_NEAR(1.0f, onJoint.x, 1e-5f);
  EXPECT_NEAR(0.0f, onJoint.y, 1e-5f);
}

TEST(CharSkeleton, ChildEvaluatedFirstEvaluatesParentOnce) {
  zCharSkeleton skel;
  BuildChain(skel);
  TakePose(skel);
  skel.Evaluate();
  for (int i = 0; i < 3; i++) skel.GetJointAt(i).ClearUptodateFlag();
  skel.GetJointAt(0).SetTranslate(vector3(5, 0, 0));
  skel.GetJointAt(2).Evaluate();
  EXPECT_TRUE(skel.GetJointAt(0).IsUptodate());
  EXPECT_TRUE(skel.GetJointAt(1).IsUptodate());
  const matrix44 rootAfterChild = skel.GetJointAt(0).GetMatrix();
  EXPECT_NEAR(5.0f, rootAfterChild.Position().x, 1e-5f);
  // Later changes are not picked up within the same pass.
  skel.GetJointAt(0).SetTranslate(vector3(9, 0, 0));
  skel.GetJointAt(0).Evaluate();
  ExpectMatrixNear(rootAfterChild, skel.GetJointAt(0).GetMatrix(), 0.0f);
  // A new pass does.
  skel.Evaluate();
  EXPECT_NEAR(9.0f, skel.GetJointAt(0).GetMatrix().Position().x, 1e-5f);
}

TEST(CharSkeleton, BeginJointsKeepsOrResetsJoints) {
  zCharSkeleton skel;
  BuildChain(skel);
  ASSERT_TRUE(skel.BeginJoints(3));
  EXPECT_EQ(1, skel.GetJointAt(2).GetParentJointIndex());
  EXPECT_STREQ("tip", skel.GetJointAt(2).GetName().Get());
  ASSERT_TRUE(skel.BeginJoints(4));
  ASSERT_EQ(4, skel.GetNumJoints());
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(-1, skel.GetJointAt(i).GetParentJointIndex());
    EXPECT_EQ(nullptr, skel.GetJointAt(i).GetParentJoint());
    EXPECT_TRUE(skel.GetJointAt(i).GetName().IsEmpty());
  }
  skel.Clear();
  EXPECT_EQ(0, skel.GetNumJoints());
}

TEST(CharSkeleton, BeginJointsRefusesEmptyCounts) {
  zCharSkeleton skel;
  BuildChain(skel);
  EXPECT_FALSE(skel.BeginJoints(0));
  EXPECT_FALSE(skel.BeginJoints(-3));
  ASSERT_EQ(3, skel.GetNumJoints());
  EXPECT_STREQ("mid", skel.GetJointAt(1).GetName().Get());
}

struct JointCase {
  int index;
  int parent;
  bool accepted;
};

TEST(CharSkeleton, SetJointChecksIndexAndParent) {
  const JointCase cases[] = {
      {0, -1, true},  {3, -1, true},  {3, 2, true},   {3, 0, true},   {0, 0, false}, {2, 2, false},
      {1, 3, false},  {2, -2, false}, {4, -1, false}, {-1, -1, false}, {0, 1, false},
  };
  for (const JointCase& c : cases) {
    zCharSkeleton skel;
    ASSERT_TRUE(skel.BeginJoints(4));
    for (int i = 0; i < 4; i++) ASSERT_TRUE(skel.SetJoint(i, i - 1, vector3(float(i), 0, 0), quaternion(), kOne, "j"));
    EXPECT_EQ(c.accepted, skel.SetJoint(c.index, c.parent, vector3(0, 7, 0), quaternion(), kOne, "new"))
        << c.index << " " << c.parent;
    for (int i = 0; i < 4; i++) {
      const zCharJoint& j = skel.GetJointAt(i);
      if (c.accepted && i == c.index) {
        EXPECT_EQ(c.parent, j.GetParentJointIndex());
        EXPECT_STREQ("new", j.GetName().Get());
        EXPECT_EQ(c.parent < 0 ? nullptr : &skel.GetJointAt(c.parent), j.GetParentJoint());
      } else {
        EXPECT_EQ(i - 1, j.GetParentJointIndex()) << "joint " << i << " changed";
        EXPECT_STREQ("j", j.GetName().Get());
      }
    }
    // A refused call leaves a consistent bind pose; an accepted one at least for the joint it set (its
    // children keep the pose they were built on).
    TakePose(skel);
    skel.Evaluate();
    for (int i = 0; i < 4; i++) {
      if (!c.accepted || i == c.index) ExpectMatrixNear(matrix44(), skel.GetJointAt(i).GetSkinMatrix());
    }
  }
}

TEST(CharSkeleton, CopyLinksParentsInsideTheCopy) {
  zCharSkeleton skel;
  BuildChain(skel);
  TakePose(skel);
  zCharSkeleton copy(skel);
  zCharSkeleton assigned;
  assigned = skel;
  for (zCharSkeleton* s : {&copy, &assigned}) {
    ASSERT_EQ(3, s->GetNumJoints());
    EXPECT_EQ(nullptr, s->GetJointAt(0).GetParentJoint());
    EXPECT_EQ(&s->GetJointAt(0), s->GetJointAt(1).GetParentJoint());
    EXPECT_EQ(&s->GetJointAt(1), s->GetJointAt(2).GetParentJoint());
  }
  copy.GetJointAt(0).SetTranslate(vector3(10, 0, 0));
  copy.Evaluate();
  skel.Evaluate();
  ExpectMatrixNear(matrix44(), skel.GetJointAt(2).GetSkinMatrix());
  const vector3 moved = copy.GetJointAt(2).GetMatrix().Position() - skel.GetJointAt(2).GetMatrix().Position();
  EXPECT_NEAR(9.0f, moved.x, 1e-4f);
}

}  // namespace

// The joint products written out for affine matrices give what the general 4 x 4 products give: local
// = scale x rotation + translation, world = local x parent world, skin = inverse pose x world.
TEST(CharSkeleton, EvaluateMatchesGeneralProducts) {
  zCharSkeleton skel;
  BuildChain(skel);
  const vector3 t[3] = {vector3(0.5f, -1, 2), vector3(0, 1.5f, 0.25f), vector3(-1, 0, 2)};
  const quaternion q[3] = {AxisAngle(vector3(0.6f, 0.8f, 0), 0.9f), AxisAngle(vector3(0, 0, 1), -1.3f),
                           AxisAngle(vector3(0, 0.28f, 0.96f), 2.2f)};
  const vector3 sc[3] = {vector3(1.5f, 0.5f, 2), vector3(1, 3, 1), vector3(0.25f, 1, 1)};
  for (int i = 0; i < 3; i++) {
    zCharJoint& j = skel.GetJointAt(i);
    j.SetTranslate(t[i]);
    j.SetRotate(q[i]);
    j.SetScale(sc[i]);
  }
  skel.Evaluate();
  matrix44 world[3];
  for (int i = 0; i < 3; i++) {
    matrix44 local;
    local.Scale(sc[i]);
    matrix44 r;
    r.SetFromQuaternion(q[i]);
    local = local * r;
    local.Translate(t[i]);
    world[i] = i == 0 ? local : local * world[i - 1];
    const zCharJoint& j = skel.GetJointAt(i);
    ExpectMatrixNear(world[i], j.GetMatrix(), 1e-4f);
    ExpectMatrixNear(j.GetInvPoseMatrix() * world[i], j.GetSkinMatrix(), 1e-4f);
    EXPECT_EQ(0.0f, j.GetSkinMatrix().m[0][3]);
    EXPECT_EQ(1.0f, j.GetSkinMatrix().m[3][3]);
  }
}
