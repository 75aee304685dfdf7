// The mobile physics component: hovering, walking, jumping and the contact
// messages of weapon and vision geoms.
#include <gtest/gtest.h>

#include <algorithm>

#include "entity/jmobileodecomponent.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "physics_fixture.h"

namespace {

// Records the entity messages offered to it (after the mobile component declined them).
class jMsgRecorder : public jComponent {
 public:
  struct Seen {
    int type;
    intptr_t arg1;
    intptr_t extra;
    int step;
  };
  bool HandleMsg(jEntityMsg* msg) override {
    jODEServer* s = static_cast<jODEServer*>(this->GetManager()->FindServer("jodeserver"));
    this->seen.push_back({msg->type, msg->arg1, msg->extra, s ? s->GetStepCount() : -1});
    return false;
  }
  std::vector<Seen> seen;
};

}  // namespace

Z_IMPLEMENT_CLASS_NOCMDS(jMsgRecorder, jtestmsgrecorder, "jcomponent")

namespace {

class MobileTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    Z_ADD_MODULE(ks, jtestmsgrecorder);
    jODEComponent* ground = NewComp("ground", 1);
    ground->AddBox(vector3(200, 1, 200), vector3(0, -0.5f, 0), quaternion(), 0, 0);
    NewEntity("ground", vector3(0, 0, 0))->AddComponent("ground");
  }
  // A character at `pos` with the hover spring (gains 20 and extendGain, rest 1, length 2) and mass 2.
  jEntity* Character(const vector3& pos, const char* comp = "walker", float extendGain = 5.0f) {
    if (!em->GetComponents()->Find(comp)) {
      jODEComponent* c = NewComp(comp, 0, 2.0f, "jmobileodecomponent");
      c->SetTwistLock(true);
    }
    jEntity* e = NewEntity("hero", pos);
    e->SetF4(H("movementResistVert"), float4{20, extendGain, 1, 2});
    e->SetI(H("isAlive"), 1);
    EXPECT_TRUE(e->AddComponent(comp));
    return e;
  }
  void Run(int steps) {
    for (int i = 0; i < steps; i++) StepOnce();
  }
  float Speed(jEntity* e) { return e->GetF(H("physHorizSpeed")); }
};

TEST_F(MobileTest, StandingSensorDirectionsUseRadians) {
  const vector3 want[3] = {{0, -0.5253f, -0.8509f}, {-0.4940f, -0.5253f, -0.6928f}, {-0.8045f, -0.5253f, -0.2772f}};
  for (int i = 0; i < 3; i++) {
    const vector3 d = jMobileODEComponent::StandingDirection(i + 1);
    EXPECT_NEAR(want[i].x, d.x, 1e-3f) << i;
    EXPECT_NEAR(want[i].y, d.y, 1e-3f) << i;
    EXPECT_NEAR(want[i].z, d.z, 1e-3f) << i;
  }
}

TEST_F(MobileTest, HoversAtItsRestLength) {
  jEntity* e = Character(vector3(0, 1.5f, 0));
  for (const char* n : {"movementHoverSensor", "movementStandingSensor1", "movementStandingSensor2", "movementStandingSensor3"})
    EXPECT_TRUE(e->IsVarValid(H(n), 0)) << n;
  Run(300);
  EXPECT_NEAR(1.0f, e->GetPosition().y, 0.02f);
  EXPECT_EQ(1, e->GetI(H("isStanding")));
  EXPECT_LT(e->GetF(H("physSpeed")), 0.05f);
  // Detaching takes the four sensors too.
  ASSERT_TRUE(e->RemComponent("walker"));
  EXPECT_FALSE(e->IsVarValid(H("movementHoverSensor"), 0));
}

TEST_F(MobileTest, WalksToItsSpeedLimit) {
  jEntity* e = Character(vector3(0, 1.0f, 0));
  e->SetF4(H("movementResistHoriz"), float4{0.1f, 0.1f, 0.1f, 0.1f});
  e->SetF(H("movementSpeed"), 0.5f);
  e->SetF(H("movementMaxSpeed"), 3.0f);
  Run(50);
  e->SetF4(H("movementVec"), float4{0, 0, -1, 0});
  StepOnce();
  StepOnce();
  // At rest it gains the drive per step (less the ground's resistance once moving).
  EXPECT_NEAR(0.5f, Speed(e), 0.15f);
  Run(200);
  EXPECT_NEAR(3.0f, Speed(e), 0.15f);
  EXPECT_LT(e->GetF4(H("physVelocity")).z, -2.8f);
  EXPECT_GT(e->GetF(H("physMovementAmt")), 3.0f);
  // Without "isAlive" there is no drive, and the resistance is gone too.
  e->RemVariable(H("isAlive"));
  const float before = Speed(e);
  Run(20);
  EXPECT_NEAR(before, Speed(e), 0.15f);
}

// A roll's or an attack's imposed speeds (drive 10 a step up to 45, made for a body ten times the size): a
// world that scales them ("movementOverrideScale", 1 here to see the cap alone) has them held to the body's own
// top speed, also against its motion, and its scale holds; a world that does not takes them as they are.
TEST_F(MobileTest, ImposedSpeedsAreHeldToTheBodysOwnTopSpeedOnlyWhereTheWorldScalesThem) {
  jEntity* e = Character(vector3(0, 1.0f, 0));
  e->SetF4(H("movementResistHoriz"), float4{0.1f, 0.1f, 0.1f, 0.1f});
  e->SetF(H("movementSpeed"), 0.5f);
  e->SetF(H("movementMaxSpeed"), 2.5f);
  Run(50);
  e->SetF(H("movementSpeedOverride"), 10.0f);
  e->SetF(H("movementMaxSpeedOverride"), 45.0f);
  e->SetF(H("movementOverrideScale"), 1.0f);
  e->SetF4(H("movementVec"), float4{-1, 0, 0, 0});
  float fastest = 0.0f;
  for (int i = 0; i < 50; i++) {
    StepOnce();
    fastest = std::max(fastest, Speed(e));
  }
  EXPECT_NEAR(2.5f, Speed(e), 0.1f);
  EXPECT_LE(fastest, 2.55f);
  // Turned about: the drive against the motion stops it and goes the other way, still within the top speed.
  e->SetF4(H("movementVec"), float4{1, 0, 0, 0});
  fastest = 0.0f;
  for (int i = 0; i < 50; i++) {
    StepOnce();
    fastest = std::max(fastest, Speed(e));
  }
  EXPECT_LE(fastest, 2.55f);
  EXPECT_GT(e->GetF4(H("physVelocity")).x, 2.4f);
  // Scaled to the world's bodies: 45 x 0.02 is a limit of 0.9, 10 x 0.02 a drive of 0.2 a step.
  e->SetF(H("movementOverrideScale"), 0.02f);
  Run(100);
  EXPECT_NEAR(0.9f, Speed(e), 0.15f);
  // Unscaled, the imposed speeds hold as they are, beyond the body's own top speed.
  e->RemVariable(H("movementOverrideScale"));
  ASSERT_TRUE(e->IsVarValid(H("movementMaxSpeed"), 0));
  Run(100);
  EXPECT_GT(Speed(e), 30.0f);
}

TEST_F(MobileTest, Jumps) {
  // Without extension gain the hover spring does not pull the jump back down.
  jEntity* e = Character(vector3(0, 1.0f, 0), "jumper", 0.0f);
  e->SetF4(H("movementJump"), float4{2.0f, 1.0f, 5.0f, 0.0f});
  e->SetF(H("movementJumpTimerLength"), 0.1f);
  Run(100);
  ASSERT_EQ(1, e->GetI(H("isStanding")));
  e->SetF4(H("movementVec"), float4{0, 1, 0, 0});
  Run(2);
  // While the push lasts no new jump may start for 0.2 s.
  EXPECT_GT(e->GetF4(H("movementJumpCurForce")).y, 0.0f);
  EXPECT_GT(e->GetF(H("movementJumpTimer")), 0.0f);
  EXPECT_FLOAT_EQ(0.2f, e->GetF4(H("movementJump")).w);
  Run(3);
  e->SetF4(H("movementVec"), float4{0, 0, 0, 0});
  float top = 0.0f;
  for (int i = 0; i < 100; i++) {
    StepOnce();
    top = std::max(top, e->GetPosition().y);
  }
  EXPECT_GT(top, 2.0f);
  EXPECT_EQ(0.0f, e->GetF(H("movementJumpTimer")));
}

TEST_F(MobileTest, WeaponAndVisionContactsBecomeMessagesAtTheRightStep) {
  jODEComponent* c = NewComp("fighter", 0, 1.0f, "jmobileodecomponent");
  c->SetGravityAffected(false);
  c->AddSphere(0.5f, vector3(1, 0, 0), quaternion(), 1, H("Weapon"));
  c->AddSphere(0.5f, vector3(-1, 0, 0), quaternion(), 1, H("Vision"));
  em->NewComponent("jtestmsgrecorder", "recorder");
  jODEComponent* target = NewComp("target", 1);
  target->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, H("Body"));
  jEntity* t = NewEntity("target", vector3(0, 20, 0));
  t->AddComponent("target");
  jEntity* f = Character(vector3(0, 40, 0), "fighter");
  ASSERT_TRUE(f->AddComponent("recorder"));
  jMsgRecorder* rec = static_cast<jMsgRecorder*>(em->GetComponents()->Find("recorder"));
  dBodyID body = static_cast<dBodyID>(f->GetObj(H("physBodyID")));
  Run(2);
  // The weapon (1 to the right of the body) reaches into the target.
  zOpendeLayer::BodySetPosition(body, vector3(-1.2f, 20, 0));
  StepOnce();
  const int contactStep = server->GetStepCount();
  Run(3);
  ASSERT_EQ(1u, rec->seen.size());
  EXPECT_EQ(H("OurWeaponHasHit"), rec->seen[0].type);
  EXPECT_EQ(contactStep, rec->seen[0].step);  // sent by the next step's Process
  EXPECT_EQ(t, jEntityMsg::ToPtr<jEntity>(rec->seen[0].arg1));
  // The vision sphere (1 to the left) sees the target; then it leaves.
  rec->seen.clear();
  zOpendeLayer::BodySetPosition(body, vector3(1.2f, 20, 0));
  StepOnce();
  const int seenStep = server->GetStepCount();
  StepOnce();
  zOpendeLayer::BodySetPosition(body, vector3(10, 20, 0));
  const int lastContact = server->GetStepCount();
  Run(4);
  ASSERT_EQ(2u, rec->seen.size());
  EXPECT_EQ(H("EntityEnteredView"), rec->seen[0].type);
  EXPECT_EQ(seenStep, rec->seen[0].step);
  EXPECT_EQ(H("EntityLeftView"), rec->seen[1].type);
  EXPECT_EQ(lastContact + 2, rec->seen[1].step);  // the third step after the last contact
}

TEST_F(MobileTest, WeDiedRemovesTheSensors) {
  jEntity* e = Character(vector3(0, 1.0f, 0));
  jEntityMsg msg(nullptr, H("WeDied"), 0, 0, 0);
  EXPECT_FALSE(e->HandleMsg(&msg));
  EXPECT_FALSE(e->IsVarValid(H("movementHoverSensor"), 0));
  Run(10);
  EXPECT_FALSE(e->IsVarValid(H("isStanding"), 0));
}

}  // namespace
