// The generated fighter (data/anims, data/meshes/fighter, data/shapes/fighter.n2):
// the mixer definition loads through the character animation component with
// its 20 joints and every timeline the states name, and a walking fighter
// moves its legs.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "char_fixture.h"
#include "common/testenv.h"
#include "entity/j4wayanimtimeline.h"
#include "entity/jentity.h"
#include "entity/joderagdollanimtimeline.h"
#include "entity/jodeskincomponent.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "variable/zvariableserver.h"

namespace chartest {
namespace {

class FighterDataTest : public CharFixture {
 protected:
  // SetUp points the "data" assign at the source tree's data folder so that
  // "data:anims/fighter_mixer.n2" resolves. It then creates the component named "anim" that each
  // test adds to a new entity by that name. If the created object is not a jODESkinComponent, the
  // cast gives null and the assertion stops the setup.
  void SetUp() override {
    CharFixture::SetUp();
    ASSERT_TRUE(zFileServer2::Instance()->SetAssign("data", (ztest::SourceDir() + "/data/").c_str()));
    this->comp = dynamic_cast<jODESkinComponent*>(this->em->NewComponent("jodeskincomponent", "anim"));
    ASSERT_NE(nullptr, this->comp);
    this->comp->SetMixerFile("data:anims/fighter_mixer.n2");
  }
  jODESkinComponent* comp = nullptr;
};

TEST_F(FighterDataTest, TheMixerHasTheSkeletonAndEveryTimeline) {
  jEntity* e = this->NewEntity();
  // Adding the component is what loads the mixer file. On failure the captured log is printed to
  // show why.
  ASSERT_TRUE(e->AddComponent("anim")) << this->log.text;
  auto* mixer = dynamic_cast<zAnimMixer*>(e->Find("animmixer"));
  ASSERT_NE(nullptr, mixer);
  EXPECT_EQ(20, mixer->GetNumJoints());
  const char* names[] = {"idle", "walk", "run", "jump", "land", "fall_little", "fall_little_4way", "roll",
                         "roll_recovery", "combatidle", "combatwalk", "attack_g", "attack_a", "attack_aa",
                         "attack_aaa", "attack_b", "attack_bb", "attack_rebound", "parry_rebound", "pain_head",
                         "pain_torso", "pain_larm", "pain_rarm", "pain_legs"};
  // The 24 names above plus one more timeline, the ragdoll checked on the next line, make 25.
  EXPECT_EQ(int(sizeof(names) / sizeof(names[0])) + 1, mixer->GetNumTimelines());
  EXPECT_NE(nullptr, dynamic_cast<jODERagdollAnimTimeline*>(mixer->Find("ragdoll")));
  for (const char* n : names) {
    auto* tl = dynamic_cast<zAnimTimeline*>(mixer->Find(n));
    ASSERT_NE(nullptr, tl) << n;
    // Every named timeline must drive the same 20 bones as the mixer's skeleton and have a
    // positive length.
    EXPECT_EQ(20u, tl->GetNumBones()) << n;
    EXPECT_GT(tl->GetAnimLength(), 0.0f) << n;
  }
  auto* four = dynamic_cast<j4WayAnimTimeline*>(mixer->Find("fall_little_4way"));
  ASSERT_NE(nullptr, four);
  // Each of the four directions must have an animation loaded, not just the one set last.
  for (int d = 0; d < j4WayAnimTimeline::NumDirs; d++) {
    EXPECT_NE(nullptr, four->GetAnimation(j4WayAnimTimeline::Dir(d))) << d;
  }
  EXPECT_STREQ("movementVecLocal", four->GetMovementVar());
  bool looping = false;
  unsigned int count = 0;
  // GetLoop writes into both references, so the second call overwrites the flag read for walk.
  dynamic_cast<zAnimTimeline*>(mixer->Find("walk"))->GetLoop(looping, count);
  EXPECT_TRUE(looping);
  dynamic_cast<zAnimTimeline*>(mixer->Find("attack_a"))->GetLoop(looping, count);
  EXPECT_FALSE(looping);
  // The whole load must log no "Error", even where every assertion above passed.
  EXPECT_EQ(std::string::npos, this->log.text.find("Error")) << this->log.text;
}

TEST_F(FighterDataTest, AWalkingFighterMovesItsLegs) {
  jEntity* e = this->NewEntity();
  ASSERT_TRUE(e->AddComponent("anim")) << this->log.text;
  e->SetVisible(true);
  // These flags and the horizontal speed of 5 are the inputs this test relies on to reach the walk
  // timeline, which the check after step(20) confirms.
  for (const char* v : {"isStanding", "isControllable", "isAlive"}) e->SetI(this->H(v), 1);
  e->SetF(this->H("physHorizSpeed"), 5.0f);
  auto* mixer = dynamic_cast<zAnimMixer*>(e->Find("animmixer"));
  // The joint index is found through the variable handle of the joint's name. The value 13 pins
  // the skeleton's order.
  const int thigh = mixer->GetJointIndexByHandle(this->vs->GetVariableHandleByName("l_thigh"));
  ASSERT_EQ(13, thigh);
  // Each step advances the entity's "time" variable by 0.02 and processes with the same 0.02 s. So
  // step(20) covers 0.4 s and the later step(25) another 0.5 s. The target entity is set again
  // before every Process call.
  auto step = [&](int n) {
    for (int i = 0; i < n; i++) {
      e->SetF(this->H("time"), e->GetF(this->H("time")) + 0.02f);
      this->comp->SetTargetEntity(e, true);
      this->comp->Process(0.02f, 8);
    }
  };
  step(20);
  ASSERT_TRUE(dynamic_cast<zAnimTimeline*>(mixer->Find("walk"))->IsPlaying());
  // The first foot position is taken after 0.4 s of walking, and the second after 0.9 s.
  const vector3 foot1 = mixer->GetSkeleton().GetJointAt(15).GetMatrix().Position();
  step(25);
  const vector3 foot2 = mixer->GetSkeleton().GetJointAt(15).GetMatrix().Position();
  // Half a step later the left foot has swung along z.
  EXPECT_GT(std::fabs(foot1.z - foot2.z), 0.1f) << foot1.z << " " << foot2.z;
  // The foot's height must lie between -0.15 and 0.25.
  EXPECT_NEAR(0.05f, foot1.y, 0.2f) << "the foot stays near the ground";
}

// The four-way timeline opens the entity package; the two skin components sit before the mobile physics component.
TEST_F(FighterDataTest, ClassesAreRegisteredInTheEntityPackagesOrder) {
  std::vector<std::string> names;
  // The kernel's class list is walked from head to successor, which is the order the classes were
  // registered in.
  for (zHashNode* n = this->ks->GetClassList()->GetHead(); n; n = n->GetSucc()) names.push_back(n->GetName());
  // A class that is missing gets the list's size as its index, so it compares as coming after
  // every class that is present.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("j4wayanimtimeline"), at("jcomponent"));
  EXPECT_LT(at("jcontrolledaicomponent"), at("jodeskincomponent"));
  EXPECT_LT(at("jodeskincomponent"), at("jskincomponent"));
  EXPECT_LT(at("jskincomponent"), at("jmobileodecomponent"));
  // The superclass names fix the inheritance that the components and the timeline rely on.
  EXPECT_STREQ("zanimtimeline", this->ks->FindClass("j4wayanimtimeline")->GetSuperClass()->GetName());
  EXPECT_STREQ("jaicomponent", this->ks->FindClass("jskincomponent")->GetSuperClass()->GetName());
  EXPECT_STREQ("jaicomponent", this->ks->FindClass("jodeskincomponent")->GetSuperClass()->GetName());
}

}  // namespace
}  // namespace chartest
