// The ragdoll anim timeline (bone map, sampling limb rotations) and the
// ragdoll physics component (geom links, limbs made from links, masses, the
// checks on links, bones and targets).
#include <climits>
#include <cmath>
#include <string>

#include "entity/jentity.h"
#include "opende/zopendelayer.h"
#include "ragdoll_fixture.h"
#include "script/ztclserver.h"
#include "common/testenv.h"

namespace {

// Degrees are turned into radians first: 90 gives about 1.5708.
quaternion AxisAngle(const vector3& axis, float degrees) {
  quaternion q;
  q.SetRotateAxisAngle(axis, degrees * 3.14159265f / 180.0f);
  return q;
}

class RagdollTimelineTest : public RagdollFixture {};

// SetBoneMap grows the map to bone + 1 entries when the bone lies past the end, and the earlier
// entries are dropped. The refused bones below leave the map's size alone.
TEST_F(RagdollTimelineTest, TheBoneMapGrowsAfreshAndChecksItsBones) {
  jODERagdollAnimTimeline* tl = Timeline("/usr/tl", Rag("rag"));
  // With two bones, bone 1 already fits, so this call does not grow the map.
  tl->SetNumBones(2);
  ASSERT_TRUE(tl->SetBoneMap(1, 4));
  EXPECT_EQ(4, tl->GetBoneMap(1));
  // Growing replaces the map: the earlier entry is lost.
  ASSERT_TRUE(tl->SetBoneMap(5, 3));
  // Bone 5 needs six entries, so the map grows from 2 to 6.
  EXPECT_EQ(6u, tl->GetNumBones());
  // Bone 1's mapping to 4 was lost in the regrowth; 0 means unmapped.
  EXPECT_EQ(0, tl->GetBoneMap(1));
  EXPECT_EQ(3, tl->GetBoneMap(5));
  // Every entry of a freshly grown map starts enabled.
  for (unsigned int b = 0; b < 6; b++) EXPECT_TRUE(tl->IsBoneEnabled(b)) << b;
  // Lookups past the end (9 with six entries) or below zero read 0 instead of failing.
  EXPECT_EQ(0, tl->GetBoneMap(9));
  EXPECT_EQ(0, tl->GetBoneMap(-1));

  // These bones are refused while the map holds six entries.
  struct Bad {
    int bone;
  } bad[] = {{-1}, {-1000}, {100}, {INT_MAX}};
  for (const Bad& b : bad) {
    // Cleared on each pass, so the log check sees only this call's message.
    log.text.clear();
    EXPECT_FALSE(tl->SetBoneMap(b.bone, 2)) << b.bone;
    EXPECT_TRUE(log.Has("jODERagdollAnimTimeline::SetBoneMap() - Error: bone")) << b.bone;
    EXPECT_EQ(6u, tl->GetNumBones()) << b.bone;
  }
  // 99 is accepted and grows the map to 100 entries, while 100 itself was refused above.
  EXPECT_TRUE(tl->SetBoneMap(99, 1));
  EXPECT_EQ(100u, tl->GetNumBones());
  // After shrinking to zero bones, every lookup reads 0.
  tl->SetNumBones(0);
  EXPECT_EQ(0, tl->GetBoneMap(99));

  // The script commands.
  zString result;
  // Tcl returns the last command's result, which here is bone 5's mapping, 3.
  ASSERT_TRUE(this->tcl->Run("/usr/tl.setbonemap 5 3; /usr/tl.getbonemap 5", result));
  EXPECT_STREQ("3", result.Get());
  // The ODE component path is the rag's full name under the entity server's components.
  ASSERT_TRUE(this->tcl->Run("/usr/tl.getodecomponent", result));
  EXPECT_STREQ("/sys/servers/entity/components/rag", result.Get());
}

// One sampled case: the main body's and the limbs' rotations (world), which bones map to limbs, what comes out.
struct SampleCase {
  const char* name;
  // World rotation given to the main body.
  quaternion mainRot;
  // World rotation of each limb, by limb slot 0 and 1.
  quaternion limbRot[2];
  int boneLimb[3];  // 0: unmapped, 1 or 2: the first or second limb
  // The rotation key expected for each bone, compared up to sign.
  quaternion expected[3];
};

// A mapped bone's key is its limb's rotation relative to the main body, turned into the frame of
// its parent bone's accumulated rotation. An unmapped bone gets the identity.
TEST_F(RagdollTimelineTest, SampleGivesEachMappedBoneItsLimbsRotationRelativeToMainBodyAndParent) {
  const quaternion I;
  const quaternion z90 = AxisAngle(vector3(0, 0, 1), 90);
  const quaternion y30 = AxisAngle(vector3(0, 1, 0), 30);
  const SampleCase cases[] = {
      {"a limb turned with the main body gives the identity", y30, {y30, y30}, {1, 0, 0}, {I, I, I}},
      {"a limb turned 90 about z gives that rotation", I, {z90, I}, {1, 0, 0}, {z90, I, I}},
      {"a child on a limb turned alike gets the identity", I, {z90, z90}, {1, 2, 0}, {z90, I, I}},
      {"relative to the main body", y30, {y30 * z90, y30}, {1, 0, 2}, {z90, I, z90.GetConjugate()}},
  };
  zAnimMixer* mixer = Mixer("/usr/mixer");
  jSkinnedODEComponent* rag = Rag("rag");
  rag->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  AttachDirect(rag, e, mixer);
  // Limbs are added on the target entity, so the entity is selected first.
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  // Two universal-joint limbs on the rag; a positive return means each was made.
  const int limbs[2] = {rag->AddUJointLimb(0, vector3(0, 1, 0), I, vector3(0, 0.5f, 0)),
                        rag->AddUJointLimb(0, vector3(0, 2, 0), I, vector3(0, 1.5f, 0))};
  ASSERT_GT(limbs[0], 0);
  ASSERT_GT(limbs[1], 0);
  // Links with identity offsets carry the limbs.
  for (int i = 0; i < 2; i++) {
    // Links for bones 1 and 2 are pointed at the limbs by hand, without MakeLinkLimb, so each limb
    // is carried by a link with identity offsets.
    const int link = rag->LinkGeomToBone(1, i + 1, vector3(0, 0, 0), I);
    ASSERT_NE(nullptr, rag->FindLink(link));
    rag->FindLink(link)->limbID = limbs[i];
  }
  // The main body's handle is read from the entity variable that attaching set.
  dBodyID main = static_cast<dBodyID>(e->GetObj(H("physBodyID")));
  ASSERT_NE(nullptr, main);

  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new timeline, released at its end, so bone maps do not carry over even
    // though the path is reused.
    jODERagdollAnimTimeline* tl = Timeline("/usr/tl", rag);
    // Copying the skeleton gives the timeline its joints and their translations and scales;
    // without it Sample writes nothing, as the next test shows.
    tl->CopySkeleton(mixer);
    tl->SetNumBones(3);
    for (int b = 0; b < 3; b++)
      if (c.boneLimb[b]) {
        // Maps bone b to the limb in slot boneLimb - 1.
        ASSERT_TRUE(tl->SetBoneMap(b, limbs[c.boneLimb[b] - 1]));
      }
    zOpendeLayer::BodySetQuaternion(main, c.mainRot);
    for (int i = 0; i < 2; i++) zOpendeLayer::BodySetQuaternion(rag->FindLimb(limbs[i])->bodyID, c.limbRot[i]);
    // Sample must leave the component's target limb as it found it, which the check after it
    // confirms.
    rag->SetTargetLimb(limbs[1]);
    // The fill value of 9 marks keys that Sample does not write.
    vector4 keys[3 * zAnimMixer::MaxJoints];
    for (vector4& k : keys) k = vector4(9, 9, 9, 9);
    tl->Sample(keys, 3 * zAnimMixer::MaxJoints);
    EXPECT_EQ(limbs[1], rag->GetTargetLimb()) << "the target limb is the one before";
    for (int b = 0; b < 3; b++) {
      // Keys come three per joint (translation, rotation, scale), so bone b's rotation sits at 3b
      // + 1; bone 2's is keys[7].
      const vector4& r = keys[3 * b + 1];
      EXPECT_TRUE(SameRotation(quaternion(r.x, r.y, r.z, r.w), c.expected[b]))
          << "bone " << b << ": " << r.x << " " << r.y << " " << r.z << " " << r.w;
    }
    // Translation and scale are the copied joint's.
    EXPECT_TRUE(keys[3].IsEqual(vector4(0, 1, 0, 1), 1e-6f));
    // keys[3] and keys[5] are bone 1's translation and scale, taken from the joint: (0, 1, 0) and
    // unit scale.
    EXPECT_TRUE(keys[5].IsEqual(vector4(1, 1, 1, 1), 1e-6f));
    // keys[9] would be a fourth joint's translation; the skeleton has three joints.
    EXPECT_TRUE(keys[9].IsEqual(vector4(9, 9, 9, 9), 0.0f)) << "nothing beyond the bones";
    tl->Release();
  }
  rag->SetTargetEntity(nullptr, true);
}

// Sample leaves the buffer untouched when the skin path names nothing or no skeleton was copied.
// It also stops within the length it is given.
TEST_F(RagdollTimelineTest, SampleWritesNothingWithoutComponentsOrCopiedJoints) {
  zAnimMixer* mixer = Mixer("/usr/mixer");
  jSkinnedODEComponent* rag = Rag("rag");
  rag->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  AttachDirect(rag, e, mixer);
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  vector4 keys[3 * zAnimMixer::MaxJoints];
  for (vector4& k : keys) k = vector4(9, 9, 9, 9);
  // True only while every key still holds the fill value, compared exactly.
  auto untouched = [&]() {
    for (const vector4& k : keys)
      if (!k.IsEqual(vector4(9, 9, 9, 9), 0.0f)) return false;
    return true;
  };

  // Unresolved skin path.
  auto* tl = dynamic_cast<jODERagdollAnimTimeline*>(this->ks->New("joderagdollanimtimeline", "/usr/tl"));
  tl->SetODEComponent(rag->GetFullName().Get());
  // The path names no object, so there is no skin component even once joints are copied.
  tl->SetSkinComponent("/usr/noskin");
  tl->SetBoneMap(2, 1);
  tl->CopySkeleton(mixer);
  tl->Sample(keys, 3 * zAnimMixer::MaxJoints);
  EXPECT_TRUE(untouched());
  // Bones mapped before any skeleton was copied: no joints, no keys (a bone mapped to a limb that no link made).
  jODERagdollAnimTimeline* fresh = Timeline("/usr/fresh", rag);
  // Limb 7 was made by no link.
  fresh->SetBoneMap(2, 7);
  fresh->Sample(keys, 3 * zAnimMixer::MaxJoints);
  EXPECT_TRUE(untouched());
  // A short key buffer is not overrun.
  fresh->CopySkeleton(mixer);
  // A length of 4 holds one whole joint of three keys, so the first joint is written and keys[3],
  // the second joint's translation, keeps the fill.
  fresh->Sample(keys, 4);
  EXPECT_FALSE(keys[0].IsEqual(vector4(9, 9, 9, 9), 0.0f));
  EXPECT_TRUE(keys[3].IsEqual(vector4(9, 9, 9, 9), 0.0f));
  rag->SetTargetEntity(nullptr, true);
}

// Helpers for the component tests: a four-geom template, the entity's limb list in order, and a
// body's mass.
class RagdollTest : public RagdollFixture {
 protected:
  // Four box geoms: the root's at the body's origin, three above it (ids 1 to 4).
  void Geoms(jSkinnedODEComponent* rag) {
    // A mass of 80 is set before the geoms; the mass test expects it to be split among the bodies.
    rag->SetMass(80.0f, vector3(1, 1, 1));
    // Geoms 1 to 4 stack upward 0.5 apart, at y 0, 0.5, 1 and 1.5.
    for (int i = 0; i < 4; i++) rag->AddBox(vector3(0.4f, 0.4f, 0.4f), vector3(0, 0.5f * i, 0), quaternion(), 0, 0);
  }
  // The limbs of the entity, in order.
  std::vector<jODELimbRecord*> Limbs(jEntity* e) {
    std::vector<jODELimbRecord*> out;
    // Walks the singly linked limb list that the component keeps on the entity.
    for (auto* l = static_cast<jODELimbRecord*>(e->GetObj(H("physLimbList"))); l; l = l->next) out.push_back(l);
    return out;
  }
  float MassOf(dBodyID b) {
    dMass m;
    zOpendeLayer::BodyGetMass(b, &m);
    // dMass holds a dReal, which is narrowed to float for the comparisons.
    return float(m.mass);
  }
};

// Link ids follow creation order, yet link 1 names link 2 as its parent. Ragdoll mode still makes
// link 2's limb first, so each limb's parent body exists before its joint is made.
TEST_F(RagdollTest, AChainMakesItsParentsFirstEvenWhenTheChildIsListedFirst) {
  zAnimMixer* mixer = Mixer("/usr/mixer");
  jSkinnedODEComponent* rag = Rag("rag");
  Geoms(rag);
  // Link 1: B (bone 2, geom 3) on link 2: A (bone 1, geom 2) on link 3: the root (bone 0, geom 1).
  EXPECT_EQ(1, rag->LinkGeomToBone(3, 2, vector3(0, 0, 0), quaternion()));
  EXPECT_EQ(2, rag->LinkGeomToBone(2, 1, vector3(0, 0, 0), quaternion()));
  // Link 3 sits on bone 0 as the root. It stays on the main body and makes no limb (limbID 0
  // below).
  EXPECT_EQ(3, rag->LinkGeomToBone(1, 0, vector3(0, 0, 0), quaternion()));
  ASSERT_TRUE(rag->MakeLinkLimb(1, 2, -0.1f, 0.1f, -0.2f, 0.2f));
  ASSERT_TRUE(rag->MakeLinkLimb(2, 3, -0.1f, 0.1f, -0.2f, 0.2f));
  // A parent of 0 marks the root link.
  ASSERT_TRUE(rag->MakeLinkLimb(3, 0, 0, 0, 0, 0));
  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  AttachDirect(rag, e, mixer);
  jODERagdollAnimTimeline* tl = Timeline("/usr/tl", rag);
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  // Ragdoll mode needs a target entity with a dynamic body and an "animmixer", as the refusal test
  // below shows.
  ASSERT_TRUE(rag->SetRagdollMode(tl)) << log.text;
  EXPECT_FALSE(log.Has("ODE message")) << log.text;

  const std::vector<jODELimbRecord*> limbs = Limbs(e);
  // Only the two non-root links become limbs.
  ASSERT_EQ(2u, limbs.size());
  dBodyID main = static_cast<dBodyID>(e->GetObj(H("physBodyID")));
  const int a = rag->FindLink(2)->limbID, b = rag->FindLink(1)->limbID;
  EXPECT_EQ(limbs[0]->id, a) << "A is made first";
  EXPECT_EQ(limbs[1]->id, b);
  EXPECT_EQ(0, rag->FindLink(3)->limbID);
  // Each limb hangs from a universal joint whose body 0 is the parent (the main body for A, A for
  // B) and whose body 1 is the limb.
  for (jODELimbRecord* l : limbs) EXPECT_EQ(dJointTypeUniversal, zOpendeLayer::JointGetType(l->parentJointID));
  EXPECT_EQ(main, zOpendeLayer::JointGetBody(limbs[0]->parentJointID, 0));
  EXPECT_EQ(limbs[0]->bodyID, zOpendeLayer::JointGetBody(limbs[0]->parentJointID, 1));
  EXPECT_EQ(limbs[0]->bodyID, zOpendeLayer::JointGetBody(limbs[1]->parentJointID, 0));
  EXPECT_EQ(limbs[1]->bodyID, zOpendeLayer::JointGetBody(limbs[1]->parentJointID, 1));
  // The geoms moved onto their limbs, at the limb's origin; the timeline maps the bones.
  EXPECT_EQ(limbs[0]->bodyID, zOpendeLayer::GeomGetBody(rag->FindGeom(2)->geomID));
  EXPECT_EQ(limbs[1]->bodyID, zOpendeLayer::GeomGetBody(rag->FindGeom(3)->geomID));
  // The link offset is zero, so geom 3 sits at the origin of its limb body.
  EXPECT_TRUE(zOpendeLayer::GeomGetPosition(zOpendeLayer::GeomTransformGetGeom(rag->FindGeom(3)->geomID)).IsEqual(vector3(0, 0, 0), 1e-6f));
  // The root bone maps to 0, so it follows the main body.
  EXPECT_EQ(0, tl->GetBoneMap(0));
  EXPECT_EQ(a, tl->GetBoneMap(1));
  EXPECT_EQ(b, tl->GetBoneMap(2));
  // Linked limb geoms and the root's are solid, the rest notify-only.
  EXPECT_EQ(0, rag->FindGeom(1)->notify);
  EXPECT_EQ(0, rag->FindGeom(2)->notify);
  EXPECT_EQ(0, rag->FindGeom(3)->notify);
  EXPECT_EQ(1, rag->FindGeom(4)->notify);
  // The timeline received the mixer's three joints.
  EXPECT_EQ(3, tl->GetNumJoints());
  // The limb's stops.
  EXPECT_NEAR(-0.2f, dJointGetUniversalParam(limbs[1]->parentJointID, dParamLoStop2), 1e-6);
  // A second call is refused.
  EXPECT_FALSE(rag->SetRagdollMode(tl));
  EXPECT_TRUE(log.Has("is already in ragdoll mode"));
  EXPECT_EQ(2u, Limbs(e).size());
  rag->SetTargetEntity(nullptr, true);
}

// Four bodies share 80 evenly: the main body, which holds root link 1, and the three limbs. 80 / 4
// gives 20 each.
TEST_F(RagdollTest, FourLimbLinksWithTheRootShareTheMainBodysMassEvenly) {
  zAnimMixer* mixer = Mixer("/usr/mixer");
  jSkinnedODEComponent* rag = Rag("rag");
  Geoms(rag);
  rag->LinkGeomToBone(1, 0, vector3(0, 0, 0), quaternion());
  rag->LinkGeomToBone(2, 1, vector3(0, 0, 0), quaternion());
  rag->LinkGeomToBone(3, 2, vector3(0, 0, 0), quaternion());
  rag->LinkGeomToBone(4, 2, vector3(0, 0, 0), quaternion());
  rag->MakeLinkLimb(1, 0, 0, 0, 0, 0);
  rag->MakeLinkLimb(2, 1, -0.1f, 0.1f, -0.1f, 0.1f);
  rag->MakeLinkLimb(3, 2, -0.1f, 0.1f, -0.1f, 0.1f);
  rag->MakeLinkLimb(4, 1, -0.1f, 0.1f, -0.1f, 0.1f);
  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  AttachDirect(rag, e, mixer);
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  // With target limb 0, GetMass reads the whole 80 before ragdoll mode splits it.
  rag->SetTargetLimb(0);
  EXPECT_NEAR(80.0f, rag->GetMass(), 1e-3f);
  ASSERT_TRUE(rag->SetRagdollMode(Timeline("/usr/tl", rag)));
  EXPECT_NEAR(20.0f, MassOf(static_cast<dBodyID>(e->GetObj(H("physBodyID")))), 1e-3f);
  const std::vector<jODELimbRecord*> limbs = Limbs(e);
  ASSERT_EQ(3u, limbs.size());
  for (jODELimbRecord* l : limbs) EXPECT_NEAR(20.0f, MassOf(l->bodyID), 1e-3f);
  rag->SetTargetEntity(nullptr, true);
}

// Links that make no limb: a missing parent, a self-parent, a two-link cycle, a missing geom, a bone beyond the skeleton.
struct NoLimbCase {
  const char* name;
  // Link 2's parent: 42 names no link and 2 names itself.
  int parentOfLink2;  // link 2's parent link (link 1 is the root)
  int parentOfLink3;  // link 3's parent link (-1: not a limb)
  // Geom for link 2; 99 does not exist.
  int geomOfLink2;
  // Bone for link 2; 7 lies past the three-joint skeleton.
  int boneOfLink2;
  const char* logged;
};

// Each case builds its own mixer, component, entity and timeline under a running suffix, so no
// state is shared between cases. Link 3 makes a limb only in the cycle case, where it hangs from
// link 2.
TEST_F(RagdollTest, LinksThatCannotMakeALimbMakeNoneAndTheProcessLives) {
  const NoLimbCase cases[] = {
      {"a parent naming no link", 42, -1, 2, 1, "names parent link 42, which does not exist"},
      {"a self-parent", 2, -1, 2, 1, "is its own ancestor"},
      {"a two-link cycle", 3, 2, 2, 1, "is its own ancestor"},
      {"a missing geom", 1, -1, 99, 1, "names geom 99, which the entity does not have"},
      {"a bone outside the skeleton", 1, -1, 2, 7, "names bone 7, the skeleton has 3"},
  };
  int n = 0;
  for (const NoLimbCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string k = std::to_string(n++);
    zAnimMixer* mixer = Mixer(("/usr/mixer" + k).c_str());
    jSkinnedODEComponent* rag = Rag(("rag" + k).c_str());
    Geoms(rag);
    rag->LinkGeomToBone(1, 0, vector3(0, 0, 0), quaternion());
    rag->LinkGeomToBone(c.geomOfLink2, c.boneOfLink2, vector3(0, 0, 0), quaternion());
    rag->LinkGeomToBone(3, 2, vector3(0, 0, 0), quaternion());
    rag->MakeLinkLimb(1, 0, 0, 0, 0, 0);
    rag->MakeLinkLimb(2, c.parentOfLink2, -0.1f, 0.1f, -0.1f, 0.1f);
    if (c.parentOfLink3 >= 0) rag->MakeLinkLimb(3, c.parentOfLink3, -0.1f, 0.1f, -0.1f, 0.1f);
    // n has already been incremented (10, 20, ...), which keeps each doll clear of earlier ones
    // that stay in the world.
    jEntity* e = NewEntity(("doll" + k).c_str(), vector3(10.0f * n, 5, 0));
    AttachDirect(rag, e, mixer);
    // Cleared so the count below sees only this case's messages.
    log.text.clear();
    ASSERT_TRUE(rag->SetTargetEntity(e, true));
    // SetRagdollMode still returns true; the bad link is logged and skipped.
    ASSERT_TRUE(rag->SetRagdollMode(Timeline(("/usr/tl" + k).c_str(), rag)));
    EXPECT_EQ(0u, Limbs(e).size());
    EXPECT_EQ(1, log.Count(c.logged)) << log.text;
    EXPECT_EQ(0, rag->FindLink(2)->limbID);
    // The process lives: steps and the alive posing of the links run on.
    rag->SetTargetEntity(nullptr, true);
    // Steps run with no target selected.
    for (int i = 0; i < 5; i++) StepOnce();
    rag->SetTargetEntity(e, true);
    // Two Process calls show the alive posing still runs with the bad link in place.
    rag->Process(0.01f, 4);
    rag->Process(0.01f, 4);
    rag->SetTargetEntity(nullptr, true);
  }
}

// Process poses each good link from its bone. A link naming a missing geom or a bone past the
// skeleton is logged once and skipped on later calls.
TEST_F(RagdollTest, AliveLinksFollowTheirBonesAndBadLinksAreSkippedWithOneLogLine) {
  zAnimMixer* mixer = Mixer("/usr/mixer");
  jSkinnedODEComponent* rag = Rag("rag");
  Geoms(rag);
  // Adds (0, -1, 0) to every linked geom's position.
  rag->SetAnimOffset(vector3(0, -1, 0), quaternion());
  const quaternion z90 = AxisAngle(vector3(0, 0, 1), 90);
  // Geom 2 sits 0.5 along bone 1's x and is turned 90 degrees about z from the bone.
  rag->LinkGeomToBone(2, 1, vector3(0.5f, 0, 0), z90);
  rag->LinkGeomToBone(99, 1, vector3(0, 0, 0), quaternion());
  rag->LinkGeomToBone(3, 9, vector3(0, 0, 0), quaternion());
  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  AttachDirect(rag, e, mixer);
  // Run-time links go on from the template's ids.
  EXPECT_EQ(4, e->GetI(H("physNextLinkID")));
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  // A link added while the entity is targeted takes the entity's counter.
  EXPECT_EQ(4, rag->LinkGeomToBone(4, 2, vector3(0, 0, 0), quaternion()));
  EXPECT_EQ(5, e->GetI(H("physNextLinkID")));
  // The spine turned 90 degrees about x.
  mixer->GetSkeleton().GetJointAt(1).SetRotate(AxisAngle(vector3(1, 0, 0), 90));
  mixer->GetSkeleton().Evaluate();
  log.text.clear();
  // Two calls, yet each bad link must be logged only once (the counts below).
  rag->Process(0.01f, 4);
  rag->Process(0.01f, 4);
  dGeomID g2 = zOpendeLayer::GeomTransformGetGeom(rag->FindGeom(2)->geomID);
  const quaternion q = mixer->GetSkeleton().GetJointAt(1).GetMatrix().GetQuaternion();
  // Bone position plus the anim offset plus the link offset turned by the bone. A turn about x
  // leaves (0.5, 0, 0) as it is.
  const vector3 expectedPos = mixer->GetSkeleton().GetJointAt(1).GetMatrix().Position() + vector3(0, -1, 0) + q.Rotate(vector3(0.5f, 0, 0));
  EXPECT_TRUE(zOpendeLayer::GeomGetPosition(g2).IsEqual(expectedPos, 1e-5f));
  // The geom's rotation is the bone's followed by the link's z90.
  EXPECT_TRUE(SameRotation(zOpendeLayer::GeomGetQuaternion(g2), q * z90));
  dGeomID g4 = zOpendeLayer::GeomTransformGetGeom(rag->FindGeom(4)->geomID);
  // Link 4 has no offset, so the geom sits at the head's position moved by the anim offset (0, -1,
  // 0).
  EXPECT_TRUE(zOpendeLayer::GeomGetPosition(g4).IsEqual(vector3(0, 1 - 1 + 0, 0) + mixer->GetSkeleton().GetJointAt(2).GetMatrix().Position() - vector3(0, 1, 0), 1e-5f));
  EXPECT_EQ(1, log.Count("names geom 99, which the entity does not have.  Link skipped."));
  EXPECT_EQ(1, log.Count("names bone 9, the skeleton has 3.  Link skipped."));
  // Removing a link: the list starts at the next one.
  EXPECT_TRUE(rag->RemGeomLink(1));
  EXPECT_EQ(2, rag->GetLinks()->linkID);
  EXPECT_FALSE(rag->RemGeomLink(1));
  rag->SetTargetEntity(nullptr, true);

  // The template cannot change while attached.
  EXPECT_EQ(0, rag->LinkGeomToBone(1, 0, vector3(0, 0, 0), quaternion()));
  EXPECT_TRUE(log.Has("jSkinnedODEComponent::LinkGeomToBone() - '/sys/servers/entity/components/rag' - Error: New geom links on "
                      "the base component can not be set until all entities are detached from the component.  Call failed.\n"));
  EXPECT_FALSE(rag->MakeLinkLimb(1, 0, 0, 0, 0, 0));
  EXPECT_FALSE(rag->RemGeomLink(2));
  EXPECT_TRUE(log.Has("jSkinnedODEComponent::RemGeomLink() - '"));
  // Also 0 for bone -1, which goes through the same lock.
  EXPECT_EQ(0, rag->LinkGeomToBone(1, -1, vector3(0, 0, 0), quaternion()));
}

TEST_F(RagdollTest, BeforeTheSkeletonIsFirstAnimatedLinksStandInItsBindPose) {
  // A character's first physics step comes before anything blended its skeleton (its entity was
  // never seen yet): the linked geoms go where the figure stands, the bind pose, not to its feet.
  auto* mixer = dynamic_cast<zAnimMixer*>(this->ks->New("zanimmixer", "/usr/fresh"));
  ASSERT_NE(nullptr, mixer);
  mixer->BeginJoints(3);
  // The root stands 0.5 up; the spine's bind rotation is 90 degrees about z.
  mixer->SetJoint(0, -1, vector3(0, 0.5f, 0), quaternion(), vector3(1, 1, 1), "root");
  mixer->SetJoint(1, 0, vector3(0, 1, 0), AxisAngle(vector3(0, 0, 1), 90), vector3(1, 1, 1), "spine");
  mixer->SetJoint(2, 1, vector3(0, 1, 0), quaternion(), vector3(1, 1, 1), "head");
  mixer->EndJoints();
  jSkinnedODEComponent* rag = Rag("rag");
  Geoms(rag);
  rag->SetAnimOffset(vector3(0, -1, 0), quaternion());
  // Links geom 2 to the head bone, 0.25 up along it.
  rag->LinkGeomToBone(2, 2, vector3(0, 0.25f, 0), quaternion());
  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  AttachDirect(rag, e, mixer);
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  // This mixer was never processed, so Process runs before any blend.
  rag->Process(0.01f, 4);
  // The head's bind pose: 0.5 up, then 1 up to the spine, which turns the next unit up to -x.
  dGeomID head = zOpendeLayer::GeomTransformGetGeom(rag->FindGeom(2)->geomID);
  // Root (0, 0.5, 0) plus 1 up gives the spine at (0, 1.5, 0). The spine's z90 turns the head's
  // unit up to -x, giving (-1, 1.5, 0). Add the anim offset -1 in y and the link offset 0.25
  // turned to -x: (-1.25, 0.5, 0).
  const vector3 expected = vector3(-1.0f, 1.5f, 0) + vector3(0, -1, 0) + vector3(-0.25f, 0, 0);
  const vector3 at = zOpendeLayer::GeomGetPosition(head);
  EXPECT_TRUE(at.IsEqual(expected, 1e-5f)) << at.x << " " << at.y << " " << at.z;
  // The head inherits the spine's 90 degrees about z; its own bind rotation is the identity.
  EXPECT_TRUE(SameRotation(zOpendeLayer::GeomGetQuaternion(head), AxisAngle(vector3(0, 0, 1), 90)));
  rag->SetTargetEntity(nullptr, true);
}

TEST_F(RagdollTest, NonDynamicTargetsAndMissingMixersAreRefused) {
  zAnimMixer* mixer = Mixer("/usr/mixer");
  // Body type 1 is not dynamic, so NewComp sets no mass.
  jSkinnedODEComponent* rag = Rag("rag", 1);
  rag->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  rag->LinkGeomToBone(1, 0, vector3(0, 0, 0), quaternion());
  rag->MakeLinkLimb(1, 0, 0, 0, 0, 0);
  jEntity* e = NewEntity("statue", vector3(0, 0, 0));
  AttachDirect(rag, e, mixer);
  jODERagdollAnimTimeline* tl = Timeline("/usr/tl", rag);
  // Refused first because no target entity is selected.
  EXPECT_FALSE(rag->SetRagdollMode(tl));
  EXPECT_TRUE(log.Has("the component has no target entity"));
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  EXPECT_FALSE(rag->SetRagdollMode(tl));
  EXPECT_TRUE(log.Has("jSkinnedODEComponent::SetRagdollMode() - Error: entity 'statue' has no dynamic body.  Call failed.\n"));
  // A refused call copies no joints into the timeline.
  EXPECT_EQ(0, tl->GetNumJoints());
  rag->SetTargetEntity(nullptr, true);

  jSkinnedODEComponent* dyn = Rag("dyn");
  dyn->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* d = NewEntity("doll", vector3(0, 5, 0));
  AttachDirect(dyn, d, mixer);
  // The entity loses its "animmixer" variable after attaching.
  d->RemVariable(H("animmixer"));
  ASSERT_TRUE(dyn->SetTargetEntity(d, true));
  EXPECT_FALSE(dyn->SetRagdollMode(tl));
  EXPECT_TRUE(log.Has("has no \"animmixer\""));
  // Process must cope without a mixer; only that it returns is tested.
  dyn->Process(0.01f, 4);  // nothing to follow, nothing asserted
  dyn->SetTargetEntity(nullptr, true);
}

}  // namespace

namespace {

class RagdollScriptTest : public RagdollFixture {};

TEST_F(RagdollScriptTest, TheCommandsBuildLinksAndStartRagdollMode) {
  zAnimMixer* mixer = Mixer("/usr/mixer");
  jSkinnedODEComponent* rag = Rag("rag");
  for (int i = 0; i < 3; i++) rag->AddBox(vector3(0.4f, 0.4f, 0.4f), vector3(0, 0.5f * i, 0), quaternion(), 0, 0);
  zString r;
  const char* rag_ = "/sys/servers/entity/components/rag";
  auto run = [&](const std::string& cmd) {
    // Each command goes to the component's full path. The result comes back as a string, empty
    // when there is none.
    EXPECT_TRUE(this->tcl->Run((std::string(rag_) + "." + cmd).c_str(), r)) << cmd << "\n" << log.text;
    return std::string(r.Get() ? r.Get() : "");
  };
  // Arguments are geom, bone, position x y z and quaternion x y z w; the link ids come back as 1,
  // 2 and 3.
  EXPECT_EQ("1", run("linkgeomtobone 1 0 0 0 0 0 0 0 1"));
  EXPECT_EQ("2", run("linkgeomtobone 2 1 0 0.1 0 0 0 0 1"));
  EXPECT_EQ("3", run("linkgeomtobone 3 2 0 0 0 0 0 0 1"));
  // Arguments are link, parent link and two pairs of stops; parent 0 marks the root.
  EXPECT_EQ("true", run("makelinklimb 1 0 0 0 0 0"));
  EXPECT_EQ("true", run("makelinklimb 2 1 -0.1 0.1 -0.1 0.1"));
  // Link 9 does not exist.
  EXPECT_EQ("false", run("makelinklimb 9 1 -0.1 0.1 -0.1 0.1"));
  // Link 3 can be removed once; the second removal fails.
  EXPECT_EQ("true", run("remgeomlink 3"));
  EXPECT_EQ("false", run("remgeomlink 3"));
  // Position (0, -0.5, 0) with the identity rotation.
  run("setanimoffset 0 -0.5 0 0 0 0 1");
  vector3 p;
  quaternion q;
  rag->GetAnimOffset(p, q);
  EXPECT_TRUE(p.IsEqual(vector3(0, -0.5f, 0), 1e-6f));
  vector3 lp;
  quaternion lq;
  ASSERT_TRUE(rag->GetLinkOffset(2, lp, lq));
  EXPECT_TRUE(lp.IsEqual(vector3(0, 0.1f, 0), 1e-6f));

  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  AttachDirect(rag, e, mixer);
  jODERagdollAnimTimeline* tl = Timeline("/usr/tl", rag);
  ASSERT_TRUE(rag->SetTargetEntity(e, true));
  // The mixer path is rejected because the object is not a ragdoll timeline.
  run("setragdollmode /usr/mixer");
  EXPECT_TRUE(log.Has("the object is no joderagdollanimtimeline"));
  run("setragdollmode /usr/tl");
  EXPECT_TRUE(rag->IsRagdoll());
  // Link 2 made the only limb, id 1, and bone 1 maps to it.
  EXPECT_EQ(1, tl->GetBoneMap(1));
  // The link offset can also be read through its limb id; limb 5 does not exist.
  ASSERT_TRUE(rag->GetLinkOffsetByLimb(1, lp, lq));
  EXPECT_TRUE(lp.IsEqual(vector3(0, 0.1f, 0), 1e-6f));
  EXPECT_FALSE(rag->GetLinkOffsetByLimb(5, lp, lq));
  rag->SetTargetEntity(nullptr, true);
  // The skin path reads back as set, even though it names the timeline itself.
  EXPECT_TRUE(this->tcl->Run("/usr/tl.setskincomponent /usr/tl; /usr/tl.getskincomponent", r));
  EXPECT_STREQ("/usr/tl", r.Get());
  // The timeline saves the base timeline's commands only: paths and bone map belong to one entity.
  const std::string saved = ztest::MakeTempDir("ragdoll") + "/tl.n2";
  ASSERT_TRUE(tl->SaveAs(saved.c_str()));
  const std::string text = ztest::ReadFile(saved);
  EXPECT_NE(std::string::npos, text.find(".setloop")) << text;
  EXPECT_EQ(std::string::npos, text.find("setbonemap")) << text;
  // Neither the bone map nor either component path is written to the file.
  EXPECT_EQ(std::string::npos, text.find("component")) << text;
}

}  // namespace
