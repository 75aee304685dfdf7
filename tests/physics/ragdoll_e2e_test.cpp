// A ragdoll from end to end: a three-bone skeleton whose spine and head carry
// box geoms written by the test. Alive, the linked geoms follow their bones;
// in ragdoll mode the body falls onto a static box and comes to rest while
// the timeline poses the skeleton from the limbs every frame.
#include <cmath>

#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jodeskincomponent.h"
#include "opende/zopendelayer.h"
#include "ragdoll_fixture.h"

namespace {

class RagdollEndToEndTest : public RagdollFixture {
 protected:
  // The world rotation of a limb's body relative to the main body.
  quaternion Relative(dBodyID main, dBodyID limb) {
    quaternion inv = zOpendeLayer::BodyGetQuaternion(main);
    inv.Invert();
    return inv * zOpendeLayer::BodyGetQuaternion(limb);
  }
  // One physics step, then what the skin component does in it: the component's Process and the mixer's blend.
  void Step(jSkinnedODEComponent* rag, jEntity* e, zAnimMixer* mixer) {
    StepOnce();
    ASSERT_TRUE(rag->SetTargetEntity(e, true));
    rag->Process(0.01f, 4);
    mixer->Process();
    rag->SetTargetEntity(nullptr, true);
  }
};

TEST_F(RagdollEndToEndTest, AliveTheGeomsFollowTheBonesThenTheRagdollFallsAndRestsPosedByItsLimbs) {
  jODEComponent* floor = NewComp("floor", 1);
  floor->AddBox(vector3(10, 1, 10), vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* f = NewEntity("floor", vector3(0, 0, 0));
  ASSERT_TRUE(f->AddComponent("floor"));

  zAnimMixer* mixer = Mixer("/usr/mixer");
  auto* tl = dynamic_cast<jODERagdollAnimTimeline*>(ks->New("joderagdollanimtimeline", "/usr/mixer/ragdoll"));
  ASSERT_NE(nullptr, tl);
  mixer->AddTimeline("ragdoll");

  auto* rag = dynamic_cast<jSkinnedODEComponent*>(NewComp("rag", 0, 80.0f, "jskinnedodecomponent"));
  ASSERT_NE(nullptr, rag);
  // Geom 1: the trunk on the main body; geoms 2 and 3: spine and head, posed from their bones.
  rag->AddBox(vector3(0.6f, 0.6f, 0.6f), vector3(0, 0, 0), quaternion(), 0, 0);
  rag->AddBox(vector3(0.3f, 0.8f, 0.3f), vector3(0, 1, 0), quaternion(), 0, 0);
  rag->AddBox(vector3(0.3f, 0.3f, 0.3f), vector3(0, 2, 0), quaternion(), 0, 0);
  rag->SetAnimOffset(vector3(0, -0.2f, 0), quaternion());
  const int root = rag->LinkGeomToBone(1, 0, vector3(0, 0, 0), quaternion());
  const int spine = rag->LinkGeomToBone(2, 1, vector3(0, 0.4f, 0), quaternion());
  const int head = rag->LinkGeomToBone(3, 2, vector3(0, 0.15f, 0), quaternion());
  rag->MakeLinkLimb(root, 0, 0, 0, 0, 0);
  rag->MakeLinkLimb(spine, root, -0.3f, 0.3f, -0.3f, 0.3f);
  rag->MakeLinkLimb(head, spine, -0.3f, 0.3f, -0.3f, 0.3f);
  jEntity* e = NewEntity("doll", vector3(0, 3, 0));
  AttachDirect(rag, e, mixer);
  tl->SetODEComponent(rag->GetFullName().Get());
  tl->SetSkinComponent(rag->GetFullName().Get());

  // Alive: the spine bends 90 degrees about x; after one step each linked geom has its bone's pose.
  quaternion bend;
  bend.SetRotateAxisAngle(vector3(1, 0, 0), 0.5f * 3.14159265f);
  mixer->GetSkeleton().GetJointAt(1).SetRotate(bend);
  mixer->GetSkeleton().Evaluate();
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  rag->Process(0.01f, 4);
  rag->SetTargetEntity(nullptr, true);
  for (int bone : {1, 2}) {
    SCOPED_TRACE(bone);
    const matrix44& M = mixer->GetSkeleton().GetJointAt(bone).GetMatrix();
    const quaternion q = M.GetQuaternion();
    const vector3 offset = bone == 1 ? vector3(0, 0.4f, 0) : vector3(0, 0.15f, 0);
    ASSERT_TRUE(rag->SetTargetEntity(e, true));
    dGeomID g = zOpendeLayer::GeomTransformGetGeom(rag->FindGeom(bone + 1)->geomID);
    rag->SetTargetEntity(nullptr, true);
    EXPECT_TRUE(zOpendeLayer::GeomGetPosition(g).IsEqual(M.Position() + vector3(0, -0.2f, 0) + q.Rotate(offset), 1e-5f));
    EXPECT_TRUE(SameRotation(zOpendeLayer::GeomGetQuaternion(g), q));
  }
  // The head's geom stands out in front (the spine points along +z now).
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  EXPECT_GT(zOpendeLayer::GeomGetPosition(zOpendeLayer::GeomTransformGetGeom(rag->FindGeom(3)->geomID)).z, 1.0f);

  // Ragdoll mode.
  ASSERT_TRUE(rag->SetRagdollMode(tl)) << log.text;
  tl->Play();
  ASSERT_EQ(1, tl->GetBoneMap(1));
  ASSERT_EQ(2, tl->GetBoneMap(2));
  dBodyID main = static_cast<dBodyID>(e->GetObj(H("physBodyID")));
  dBodyID limbs[3] = {nullptr, rag->FindLimb(1)->bodyID, rag->FindLimb(2)->bodyID};
  rag->SetTargetEntity(nullptr, true);
  const quaternion rootPose = mixer->GetSkeleton().GetJointAt(0).GetRotate();

  float lowest = 1e9f;
  for (int frame = 0; frame < 400; frame++) {
    Step(rag, e, mixer);
    if (HasFatalFailure()) return;
    // The mixer blended the timeline's keys, sampled from the limbs as they are now.
    for (int bone : {1, 2}) {
      const quaternion world = mixer->GetSkeleton().GetJointAt(bone).GetMatrix().GetQuaternion();
      ASSERT_TRUE(SameRotation(world, Relative(main, limbs[bone]), 1e-4f))
          << "frame " << frame << " bone " << bone;
    }
    ASSERT_TRUE(SameRotation(mixer->GetSkeleton().GetJointAt(0).GetRotate(), rootPose, 1e-6f)) << "frame " << frame;
    lowest = std::fmin(lowest, zOpendeLayer::BodyGetPosition(main).y);
  }
  // Fell onto the floor (its top at 0.5) and rests there.
  const vector3 p = zOpendeLayer::BodyGetPosition(main);
  EXPECT_LT(p.y, 1.5f);
  EXPECT_GT(p.y, 0.5f);
  EXPECT_LT(zOpendeLayer::BodyGetLinearVel(main).Length(), 0.05f);
  for (int bone : {1, 2}) EXPECT_GT(zOpendeLayer::BodyGetPosition(limbs[bone]).y, 0.45f) << bone;
}

}  // namespace

namespace {

// The same ragdoll driven by the character animation component: it loads the
// mixer (with the ragdoll timeline) from a file written by the test, blends it
// inside the physics step and hands the timeline its component paths.
TEST_F(RagdollEndToEndTest, TheCharacterAnimationComponentBlendsTheRagdollTimelineInThePhysicsStep) {
  jODEComponent* floor = NewComp("floor", 1);
  floor->AddBox(vector3(10, 1, 10), vector3(0, 0, 0), quaternion(), 0, 0);
  ASSERT_TRUE(NewEntity("floor", vector3(0, 0, 0))->AddComponent("floor"));

  zAnimMixer* def = Mixer("/usr/defs");
  ASSERT_NE(nullptr, ks->New("joderagdollanimtimeline", "/usr/defs/ragdoll"));
  def->AddTimeline("ragdoll");
  const std::string file = ztest::MakeTempDir("ragdoll") + "/mixer.n2";
  ASSERT_TRUE(def->SaveAs(file.c_str())) << log.text;
  def->Release();

  auto* anim = dynamic_cast<jODESkinComponent*>(em->NewComponent("jodeskincomponent", "anim"));
  ASSERT_NE(nullptr, anim);
  ASSERT_TRUE(anim->SetMixerFile(file.c_str()));
  anim->LinkRagdollTimeline("ragdoll");

  auto* rag = dynamic_cast<jSkinnedODEComponent*>(NewComp("rag", 0, 80.0f, "jskinnedodecomponent"));
  ASSERT_NE(nullptr, rag);
  rag->AddBox(vector3(0.6f, 0.6f, 0.6f), vector3(0, 0, 0), quaternion(), 0, 0);
  rag->AddBox(vector3(0.3f, 0.8f, 0.3f), vector3(0, 1, 0), quaternion(), 0, 0);
  rag->AddBox(vector3(0.3f, 0.3f, 0.3f), vector3(0, 2, 0), quaternion(), 0, 0);
  const int root = rag->LinkGeomToBone(1, 0, vector3(0, 0, 0), quaternion());
  const int spine = rag->LinkGeomToBone(2, 1, vector3(0, 0.4f, 0), quaternion());
  const int head = rag->LinkGeomToBone(3, 2, vector3(0, 0.15f, 0), quaternion());
  rag->MakeLinkLimb(root, 0, 0, 0, 0, 0);
  rag->MakeLinkLimb(spine, root, -0.3f, 0.3f, -0.3f, 0.3f);
  rag->MakeLinkLimb(head, spine, -0.3f, 0.3f, -0.3f, 0.3f);

  jEntity* e = NewEntity("doll", vector3(0, 3, 0));
  EXPECT_FALSE(e->AddComponent("rag")) << "the skin component comes first";
  ASSERT_TRUE(e->AddComponent("anim")) << log.text;
  ASSERT_TRUE(e->AddComponent("rag")) << log.text;
  // Combat mode: the skin component steps (and blends) in the physics pass.
  e->SetI(H("isAngry"), 1);
  auto* mixer = dynamic_cast<zAnimMixer*>(e->Find("animmixer"));
  ASSERT_NE(nullptr, mixer);
  auto* tl = dynamic_cast<jODERagdollAnimTimeline*>(mixer->Find("ragdoll"));
  ASSERT_NE(nullptr, tl);

  // Alive, one step: the skeleton is blended (bind pose) and the linked geoms take their bones' poses.
  StepOnce();
  EXPECT_STREQ(anim->GetFullName().Get(), tl->GetSkinComponent());
  EXPECT_STREQ(rag->GetFullName().Get(), tl->GetODEComponent());
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  for (int bone : {1, 2}) {
    const vector3 offset = bone == 1 ? vector3(0, 0.4f, 0) : vector3(0, 0.15f, 0);
    dGeomID g = zOpendeLayer::GeomTransformGetGeom(rag->FindGeom(bone + 1)->geomID);
    EXPECT_TRUE(zOpendeLayer::GeomGetPosition(g).IsEqual(vector3(0, float(bone), 0) + offset, 1e-5f)) << bone;
  }
  // As the character component does when its character dies: twist lock off, then ragdoll mode.
  rag->SetTwistLock(false);
  ASSERT_TRUE(rag->SetRagdollMode(tl)) << log.text;
  dBodyID main = static_cast<dBodyID>(e->GetObj(H("physBodyID")));
  dBodyID limbs[3] = {nullptr, rag->FindLimb(1)->bodyID, rag->FindLimb(2)->bodyID};
  rag->SetTargetEntity(nullptr, true);
  tl->Play();

  int checked = 0;
  for (int frame = 0; frame < 400; frame++) {
    // The blend inside the next step sees the limbs as they are before that step's world step.
    const quaternion before[3] = {quaternion(), Relative(main, limbs[1]), Relative(main, limbs[2])};
    const int steps = this->server->GetStepCount();
    // The movement state drops combat mode every step; the test keeps the skin component stepping in the physics pass.
    e->SetI(H("isAngry"), 1);
    StepOnce();
    if (this->server->GetStepCount() != steps + 1) continue;  // a frame that made two steps
    checked++;
    for (int bone : {1, 2}) {
      ASSERT_TRUE(SameRotation(mixer->GetSkeleton().GetJointAt(bone).GetRotate(), tl->GetBoneRotation(bone), 1e-6f))
          << "frame " << frame << " bone " << bone;
      const quaternion world = mixer->GetSkeleton().GetJointAt(bone).GetMatrix().GetQuaternion();
      ASSERT_TRUE(SameRotation(world, before[bone], 1e-4f)) << "frame " << frame << " bone " << bone;
    }
  }
  EXPECT_GT(checked, 390);
  // The limbs turned against the main body on the way down (the check above is not about identities only).
  EXPECT_LT(std::fabs(Relative(main, limbs[2]).w), 0.9999f);
  const vector3 p = zOpendeLayer::BodyGetPosition(main);
  EXPECT_LT(p.y, 1.5f);
  EXPECT_GT(p.y, 0.5f);
  EXPECT_LT(zOpendeLayer::BodyGetLinearVel(main).Length(), 0.05f);
}

}  // namespace
