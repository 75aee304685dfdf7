// The physics component: templates, attaching and detaching, run time,
// springs, collision records, limb rest and the mended faults.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/scriptcmd.h"
#include "physics_fixture.h"

namespace {
using ztest::ScriptCmd;

class OdeComponentTest : public PhysicsFixture {
 protected:
  // Every variable of the family, by name.
  std::vector<const char*> FamilyVars() {
    // The twelve per-entity variables that attaching may create; the detach tests expect none of
    // them to remain.
    return {"physBodyType", "physBodyID", "physTwistLock", "physStaticFriction", "physStaticOrigPos",
            "physStaticOrigRot", "physGeomList", "physLimbList", "physSensorList", "physCollisionList",
            "physNextGeomUID", "physNextLimbUID"};
  }
  // Builds a downward ray template with only handle, direction and length set; the spring test
  // sets its spring fields on top of this.
  jODESensorTemplate Ray(const char* name, float length) {
    jODESensorTemplate t;
    t.handle = H(name);
    t.direction = vector3(0, -1, 0);
    t.length = length;
    return t;
  }
};

// Attaches a dynamic template with a box, a ray sensor and one u-joint limb, lets it lie on a
// ground box for ten steps so a collision list is made, then detaches it. Every family variable,
// the sensor's own handle variable and bit 4 of the type mask must be gone, and one more step then
// runs the world without the entity.
TEST_F(OdeComponentTest, AttachThenDetachLeavesNoPhysicsVariable) {
  jODEComponent* c = NewComp("thing", 0, 1.0f);
  c->SetTwistLock(true);
  c->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 1, 0);
  c->AddSensor(Ray("rayA", 2.0f));
  // The first argument is the limb to hang from. 0 is accepted here, while 7 is refused in
  // UnknownLimbIdsAreRefused; the first limb of a template gets id 1.
  EXPECT_EQ(1, c->AddUJointLimb(0, vector3(0, -1, 0), quaternion(), vector3(0, -0.5f, 0)));
  jODEComponent* ground = NewComp("ground", 1);
  ground->AddBox(vector3(10, 1, 10), vector3(0, 0, 0), quaternion(), 0, 0);
  NewEntity("g", vector3(0, -0.9f, 0))->AddComponent("ground");
  jEntity* e = NewEntity("e", vector3(0, 0, 0));
  ASSERT_TRUE(e->AddComponent("thing"));
  for (int i = 0; i < 10; i++) StepOnce();
  EXPECT_NE(nullptr, e->GetObj(H("physCollisionList")));
  ASSERT_TRUE(e->RemComponent("thing"));
  for (const char* name : FamilyVars()) EXPECT_FALSE(e->IsVarValid(H(name), 0)) << name;
  EXPECT_FALSE(e->IsVarValid(H("rayA"), 0));
  // Only bit 4 of the type mask is checked, and it must be cleared by the detach.
  EXPECT_EQ(0, e->GetTypeMask() & 4);
  StepOnce();
}

// A static template (type 1) with no geoms gives no body variable and a null geom list. It keeps
// the attach-time position in physStaticOrigPos, so y is 2 from (1, 2, 3).
TEST_F(OdeComponentTest, StaticTemplateMakesNoBodyAndEmptyGeomList) {
  NewComp("empty", 1);
  jEntity* e = NewEntity("e", vector3(1, 2, 3));
  ASSERT_TRUE(e->AddComponent("empty"));
  EXPECT_EQ(1, e->GetI(H("physBodyType")));
  EXPECT_FALSE(e->IsVarValid(H("physBodyID"), 0));
  EXPECT_EQ(nullptr, e->GetObj(H("physGeomList")));
  EXPECT_FLOAT_EQ(2.0f, e->GetF4(H("physStaticOrigPos")).y);
}

// Each sensor is put at the front of a list linked through next, so A, B, C added in that order
// walk as C, B, A. Each sensor is also stored on the entity under its own handle.
TEST_F(OdeComponentTest, SensorsAreListedInReverseOrderOfAdding) {
  jODEComponent* c = NewComp("eyes", 0, 1.0f);
  for (const char* n : {"A", "B", "C"}) ASSERT_TRUE(c->AddSensor(Ray(n, 1.0f)));
  jEntity* e = NewEntity("e", vector3(0, 0, 0));
  ASSERT_TRUE(e->AddComponent("eyes"));
  std::vector<int> order;
  for (jODESensor* s = static_cast<jODESensor*>(e->GetObj(H("physSensorList"))); s; s = s->next) order.push_back(s->handle);
  EXPECT_EQ((std::vector<int>{H("C"), H("B"), H("A")}), order);
  EXPECT_EQ(H("B"), static_cast<jODESensor*>(e->GetObj(H("B")))->handle);
  // A second sensor of one handle on the entity is refused; the first stays.
  c->SetTargetEntity(e, true);
  EXPECT_FALSE(c->AddSensor(Ray("B", 5.0f)));
  EXPECT_FLOAT_EQ(1.0f, static_cast<jODESensor*>(e->GetObj(H("B")))->length);
  EXPECT_TRUE(c->RemSensor(H("B")));
  EXPECT_FALSE(e->IsVarValid(H("B"), 0));
  // Releases the target so that later calls act on the template again. Every targeting in these
  // tests is paired with such a release.
  c->SetTargetEntity(nullptr, true);
}

// Only one jodecomponent-derived component may be on an entity. The second add fails with a logged
// message and leaves the first one's body and body type 0 untouched.
TEST_F(OdeComponentTest, ASecondPhysicsComponentIsRefused) {
  NewComp("first", 0, 1.0f)->AddSphere(1, vector3(0, 0, 0), quaternion(), 0, 0);
  NewComp("second", 1);
  jEntity* e = NewEntity("e", vector3(0, 0, 0));
  ASSERT_TRUE(e->AddComponent("first"));
  dBodyID body = static_cast<dBodyID>(e->GetObj(H("physBodyID")));
  EXPECT_FALSE(e->AddComponent("second"));
  EXPECT_TRUE(log.Has("Entity 'e' already has an jodecomponent-derived component attached."));
  EXPECT_EQ(body, e->GetObj(H("physBodyID")));
  EXPECT_EQ(0, e->GetI(H("physBodyType")));
}

// While attached, the template refuses edits: AddSphere returns 0 and logs, and SetPhysType(1)
// leaves the type at 0.
TEST_F(OdeComponentTest, TemplatesCannotChangeWhileAttached) {
  jODEComponent* c = NewComp("crate", 0, 1.0f);
  EXPECT_EQ(1, c->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0));
  NewEntity("e", vector3(0, 0, 0))->AddComponent("crate");
  EXPECT_EQ(0, c->AddSphere(1, vector3(0, 0, 0), quaternion(), 0, 0));
  EXPECT_TRUE(log.Has("jODEComponent::AddSphere() - Error: component is currently attached to another entity."));
  c->SetPhysType(1);
  EXPECT_EQ(0, c->GetPhysType());
}

// A refused load still uses up a geom id. The 3x1 image returns 0 and logs "invalid", and the good
// 3x2 image then gets id 2, not 1.
TEST_F(OdeComponentTest, HeightmapTemplateAndFailedLoadsConsumeIds) {
  jODEComponent* c = NewComp("land", 1);
  // All six pixels are 128, so the map is flat.
  const std::string good = WriteTemp("hm.tga", ptest::GreyTga(3, 2, {128, 128, 128, 128, 128, 128}));
  const std::string line = WriteTemp("line.tga", ptest::GreyTga(3, 1, {128, 128, 128}));
  EXPECT_EQ(0, c->AddHeightmap(line.c_str(), 1, 1, vector3(0, 0, 0), quaternion(), 0, 0));
  EXPECT_TRUE(log.Has("appears to be invalid"));
  EXPECT_EQ(2, c->AddHeightmap(good.c_str(), 1, 1, vector3(0, 0, 0), quaternion(), 0, 0));
  jEntity* e = NewEntity("land", vector3(0, 0, 0));
  ASSERT_TRUE(e->AddComponent("land"));
  // A ball dropped on the flat map rests on it.
  jODEComponent* ball = NewComp("ball", 0, 1.0f);
  ball->AddSphere(0.25f, vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* b = NewEntity("ball", vector3(0, 1, -0.3f));
  b->AddComponent("ball");
  // A hundred triggers of 0.02 s each is two simulated seconds. The ball, of radius 0.25, must end
  // with its centre within 0.05 of y 0.25, resting on the map's surface.
  for (int i = 0; i < 100; i++) em->Trigger(0.02f);
  EXPECT_NEAR(0.25f, b->GetPosition().y, 0.05f);
}

// An unknown id leaves the target limb at 0 and logs. An unknown parent id makes AddUJointLimb
// return 0.
TEST_F(OdeComponentTest, UnknownLimbIdsAreRefused) {
  jODEComponent* c = NewComp("body", 0, 1.0f);
  c->SetTargetLimb(3);
  EXPECT_EQ(0, c->GetTargetLimb());
  EXPECT_TRUE(log.Has("limb ID '3' is not in the template"));
  EXPECT_EQ(0, c->AddUJointLimb(7, vector3(0, 0, 0), quaternion(), vector3(0, 0, 0)));
  const int limb = c->AddUJointLimb(0, vector3(0, -1, 0), quaternion(), vector3(0, -0.5f, 0));
  c->SetTargetLimb(limb);
  // A geom added while a limb is the target is bound to that limb's body once attached, as the
  // GeomGetBody check shows.
  const int geom = c->AddSphere(0.2f, vector3(0, 0, 0), quaternion(), 0, 0);
  c->SetTargetLimb(0);
  jEntity* e = NewEntity("e", vector3(0, 5, 0));
  ASSERT_TRUE(e->AddComponent("body"));
  c->SetTargetEntity(e, true);
  // The geom added while limb 1 was the target rides on limb 1's body.
  jODELimbRecord* l = c->FindLimb(limb);
  ASSERT_NE(nullptr, l);
  EXPECT_EQ(l->bodyID, zOpendeLayer::GeomGetBody(c->FindGeom(geom)->geomID));
  // GetTempBody follows the target limb: the main body for 0, the limb's body once it is targeted.
  // SetTargetLimb(9) from target 0 leaves the main body in place.
  const dBodyID mainBody = c->GetTempBody();
  c->SetTargetLimb(9);
  EXPECT_EQ(mainBody, c->GetTempBody());
  c->SetTargetLimb(limb);
  EXPECT_EQ(l->bodyID, c->GetTempBody());
  c->SetTargetEntity(nullptr, true);
}

TEST_F(OdeComponentTest, SpringPushesWithAHundredTimesTheMass) {
  jODEComponent* c = NewComp("hover", 0, 3.0f);
  jEntity* e = NewEntity("e", vector3(0, 5, 0));
  jODESensorTemplate t = Ray("spring", 2.0f);
  t.spring = true;
  t.restLength = 1.0f;
  t.compressGain = 2.0f;
  c->AddSensor(t);
  ASSERT_TRUE(e->AddComponent("hover"));
  jODESensor* s = static_cast<jODESensor*>(e->GetObj(H("spring")));
  dBodyID body = static_cast<dBodyID>(e->GetObj(H("physBodyID")));
  struct Case {
    const char* what;
    vector3 velocity;
    float depth;
    float force;
  } cases[] = {
      {"at rest, compressed by 0.5", vector3(0, 0, 0), 0.5f, 100.0f * 3.0f},
      {"already moving up at 2", vector3(0, 2, 0), 0.5f, 0.0f},
      {"beyond the rest length without extension gain", vector3(0, 0, 0), 1.5f, 0.0f},
  };
  for (const Case& k : cases) {
    // The force is cleared before each case so that the force read back is only what this Process
    // added.
    zOpendeLayer::BodySetForce(body, vector3(0, 0, 0));
    zOpendeLayer::BodySetLinearVel(body, k.velocity);
    // Afterwards Process must have cleared hit and reset hitDepth to the sensor's length of 2,
    // ready for the next step's ray.
    s->hit = true;
    s->hitDepth = k.depth;
    c->SetTargetEntity(e, true);
    c->Process(0.01f, 4);
    c->SetTargetEntity(nullptr, true);
    EXPECT_NEAR(k.force, zOpendeLayer::BodyGetForce(body).y, 1e-3f) << k.what;
    EXPECT_FALSE(s->hit) << k.what;
    EXPECT_FLOAT_EQ(2.0f, s->hitDepth) << k.what;
  }
}

// The blade's notify sphere touches the wall box for three steps, then is moved away. The records
// must read 0 on the first contact, then 1 while touching and for one step after leaving, then 2,
// and on the sixth step the record is gone.
TEST_F(OdeComponentTest, CollisionRecordsAgeThroughTheirStatesAndGo) {
  jODEComponent* blade = NewComp("blade", 0, 1.0f);
  blade->SetGravityAffected(false);
  blade->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 1, 0);
  jODEComponent* wall = NewComp("wall", 1);
  wall->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  NewEntity("wall", vector3(0, 0, 0))->AddComponent("wall");
  jEntity* b = NewEntity("blade", vector3(0, 0.8f, 0));
  b->AddComponent("blade");
  auto states = [&]() {
    std::vector<int> v;
    // Before any contact the list may not exist, and then the lambda returns an empty vector.
    if (auto* cl = static_cast<jODECollisionList*>(b->GetObj(H("physCollisionList"))))
      for (zNode* n = cl->list.GetHead(); n; n = n->GetSucc()) v.push_back(static_cast<jODECollisionRecord*>(n->GetPtr())->state);
    return v;
  };
  std::vector<std::vector<int>> seen;
  for (int i = 0; i < 3; i++) {
    StepOnce();
    seen.push_back(states());
  }
  zOpendeLayer::BodySetPosition(static_cast<dBodyID>(b->GetObj(H("physBodyID"))), vector3(0, 10, 0));
  for (int i = 0; i < 3; i++) {
    StepOnce();
    seen.push_back(states());
  }
  const std::vector<std::vector<int>> want = {{0}, {1}, {1}, {1}, {2}, {}};
  EXPECT_EQ(want, seen);
}

// With gravity off and nothing moving, the limb body is still enabled for four steps and disabled
// on the fifth, with the main body asleep too. An impulse on the targeted limb enables it at once,
// and after one step the main body is enabled as well, with the limb moving toward +z.
TEST_F(OdeComponentTest, ALimbGroupSleepsAfterFiveQuietStepsAndWakesOnAnImpulse) {
  jODEComponent* c = NewComp("doll", 0, 1.0f);
  c->SetGravityAffected(false);
  const int limb = c->AddUJointLimb(0, vector3(0, -1, 0), quaternion(), vector3(0, -0.5f, 0));
  jEntity* e = NewEntity("doll", vector3(0, 5, 0));
  ASSERT_TRUE(e->AddComponent("doll"));
  c->SetTargetEntity(e, true);
  dBodyID mainBody = c->GetTempBody();
  dBodyID limbBody = c->FindLimb(limb)->bodyID;
  c->SetTargetEntity(nullptr, true);
  std::vector<bool> awake;
  for (int i = 0; i < 6; i++) {
    StepOnce();
    awake.push_back(zOpendeLayer::BodyIsEnabled(limbBody));
  }
  EXPECT_EQ((std::vector<bool>{true, true, true, true, false, false}), awake);
  EXPECT_FALSE(zOpendeLayer::BodyIsEnabled(mainBody));
  c->SetTargetEntity(e, true);
  c->SetTargetLimb(limb);
  c->AddImpulse(vector3(0, 0, 50));
  c->SetTargetEntity(nullptr, true);
  EXPECT_TRUE(zOpendeLayer::BodyIsEnabled(limbBody));
  StepOnce();
  EXPECT_TRUE(zOpendeLayer::BodyIsEnabled(limbBody));
  EXPECT_TRUE(zOpendeLayer::BodyIsEnabled(mainBody));
  EXPECT_GT(zOpendeLayer::BodyGetLinearVel(limbBody).z, 0.0f);
}

// ODE puts the main body to sleep on its own while a limb jointed to it still moves (a ragdoll settling on a
// slope); the group is woken whole before the step's collisions, so the main body gets its contacts, and goes to
// sleep only with the limbs. Before, ODE woke it within the step without contacts, and it fell through what it
// lay on, jolting the ragdoll over and over.
TEST_F(OdeComponentTest, ALimbGroupWakesAsAWholeWhenABodyOfItStillMoves) {
  jODEComponent* floor = NewComp("floor", 1);
  floor->AddBox(vector3(20, 1, 20), vector3(0, -0.5f, 0), quaternion(), 0, 0);
  NewEntity("floor", vector3(0, 0, 0))->AddComponent("floor");
  jODEComponent* c = NewComp("doll", 0, 1.0f);
  c->AddBox(vector3(0.5f, 0.5f, 0.5f), vector3(0, 0, 0), quaternion(), 0, 0);
  const int limb = c->AddUJointLimb(0, vector3(1, 0, 0), quaternion(), vector3(0.5f, 0, 0));
  jEntity* e = NewEntity("doll", vector3(0, 0.25f, 0));
  ASSERT_TRUE(e->AddComponent("doll"));
  c->SetTargetEntity(e, true);
  dBodyID mainBody = c->GetTempBody();
  dBodyID limbBody = c->FindLimb(limb)->bodyID;
  c->SetTargetEntity(nullptr, true);
  // The limb floats (it has no geom to lie on); the main body lies on the floor.
  dBodySetGravityMode(limbBody, 0);
  zOpendeLayer::BodyDisable(mainBody);
  zOpendeLayer::BodySetLinearVel(limbBody, vector3(0, 0, 1));
  StepOnce();
  EXPECT_TRUE(zOpendeLayer::BodyIsEnabled(mainBody)) << "woken with the moving limb";
  // Held by its contacts with the floor in that step: not falling (a step's fall is 0.098 a second).
  EXPECT_GT(zOpendeLayer::BodyGetLinearVel(mainBody).y, -0.03f);
  // Put to sleep again by ODE alone while the limb moves, it is woken with it each step.
  for (int i = 0; i < 30; i++) {
    zOpendeLayer::BodySetLinearVel(limbBody, vector3(0, 0, 1));
    // Every fifth step the main body is disabled again while the limb keeps moving at 1 in z. On
    // each step it must still not be falling.
    if (i % 5 == 0) zOpendeLayer::BodyDisable(mainBody);
    StepOnce();
    EXPECT_GT(zOpendeLayer::BodyGetLinearVel(mainBody).y, -0.03f) << "step " << i;
  }
  EXPECT_GT(zOpendeLayer::BodyGetPosition(mainBody).y, 0.24f) << "the main body stays on the floor";
}

// A probe's ray and a blade's notify sphere both touch the crate. Removing the crate's geom and
// then its component must clear what the other entities hold about them.
TEST_F(OdeComponentTest, DestroyedBodiesAndGeomsArePurgedFromOtherEntities) {
  // A probe's ray hits a crate's body; a blade's notify geom touches the crate.
  jODEComponent* probe = NewComp("probe", 0, 1.0f);
  probe->SetGravityAffected(false);
  probe->AddSensor(Ray("down", 5.0f));
  jODEComponent* blade = NewComp("blade", 0, 1.0f);
  blade->SetGravityAffected(false);
  blade->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 1, 0);
  jODEComponent* crate = NewComp("crate", 0, 1.0f);
  crate->SetGravityAffected(false);
  crate->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* c = NewEntity("crate", vector3(0, 0, 0));
  c->AddComponent("crate");
  jEntity* p = NewEntity("probe", vector3(0, 3, 0));
  p->AddComponent("probe");
  jEntity* b = NewEntity("blade", vector3(0.9f, 0, 0));
  b->AddComponent("blade");
  StepOnce();
  jODESensor* s = static_cast<jODESensor*>(p->GetObj(H("down")));
  ASSERT_TRUE(s->hit);
  EXPECT_EQ(c->GetObj(H("physBodyID")), s->hitBody);
  auto* cl = static_cast<jODECollisionList*>(b->GetObj(H("physCollisionList")));
  ASSERT_NE(nullptr, cl);
  ASSERT_FALSE(cl->list.IsEmpty());
  // RemGeom purges the records naming the crate's geom.
  crate->SetTargetEntity(c, true);
  // Id 1 is the crate's only geom. Removing it must leave the blade's collision list empty.
  ASSERT_TRUE(crate->RemGeom(1));
  crate->SetTargetEntity(nullptr, true);
  EXPECT_TRUE(cl->list.IsEmpty());
  // Detaching the crate purges the probe's hit on its body.
  ASSERT_TRUE(c->RemComponent("crate"));
  EXPECT_EQ(nullptr, s->hitBody);
  EXPECT_FALSE(s->hit);
  StepOnce();
}

// Geoms added to a target take ids 1 and 2 from the entity, and GetGeomAt counts from zero, so
// index 1 is id 2 and index 2 is null. At run time heightmaps are refused, and SetUJointLimbArgs
// fails for an unknown id and for the ball-joint limb of id 2.
TEST_F(OdeComponentTest, RunTimeGeomsLimbsAndGettersOnATarget) {
  jODEComponent* c = NewComp("crate", 0, 2.0f);
  jEntity* e = NewEntity("e", vector3(0, 0, 0));
  ASSERT_TRUE(e->AddComponent("crate"));
  c->SetTargetEntity(e, true);
  EXPECT_EQ(1, c->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0));
  EXPECT_EQ(2, c->AddSphere(1, vector3(0, 1, 0), quaternion(), 0, 0));
  EXPECT_EQ(2, c->GetNumGeoms());
  EXPECT_EQ(2, c->GetGeomAt(1)->id);
  EXPECT_EQ(nullptr, c->GetGeomAt(2));
  EXPECT_EQ(0, c->AddHeightmap("x.tga", 1, 1, vector3(0, 0, 0), quaternion(), 0, 0));
  EXPECT_TRUE(log.Has("Trimesh geoms can only be added to an untargetted jODEComponent."));
  EXPECT_FLOAT_EQ(2.0f, c->GetMass());
  const int limb = c->AddUJointLimb(0, vector3(0, -1, 0), quaternion(), vector3(0, -0.5f, 0));
  EXPECT_EQ(1, limb);
  vector3 a1(1, 0, 0), a2(0, 0, 1);
  EXPECT_TRUE(c->SetUJointLimbArgs(limb, a1, a2, -1, 1, -1, 1));
  EXPECT_FALSE(c->SetUJointLimbArgs(5, a1, a2, -1, 1, -1, 1));
  EXPECT_EQ(2, c->AddBallJointLimb(0, vector3(0, 1, 0), quaternion(), vector3(0, 0.5f, 0)));
  EXPECT_FALSE(c->SetUJointLimbArgs(2, a1, a2, -1, 1, -1, 1));
  EXPECT_TRUE(log.Has("limb ID '2' was not of type u-joint"));
  c->SetFriction(0.3f);
  EXPECT_FLOAT_EQ(0.3f, e->GetF(H("physStaticFriction")));
  c->SetTargetEntity(nullptr, true);
  EXPECT_TRUE(e->RemComponent("crate"));
}

// A static target reports zero velocity and logs it. AddImpulse on it only logs.
TEST_F(OdeComponentTest, StaticTargetsHaveNoVelocityAndTakeNoForce) {
  NewComp("rock", 1);
  jEntity* e = NewEntity("rock", vector3(0, 0, 0));
  e->AddComponent("rock");
  jODEComponent* c = static_cast<jODEComponent*>(em->GetComponents()->Find("rock"));
  c->SetTargetEntity(e, true);
  EXPECT_FLOAT_EQ(0.0f, c->GetVelocity().Length());
  EXPECT_TRUE(log.Has("jODEComponent::GetVelocity() - rock target entity is of type Static, and therefore has no velocity.\n"));
  c->AddImpulse(vector3(1, 0, 0));
  EXPECT_TRUE(log.Has("jODEComponent::AddImpulse() - rock target entity is of type Controlled"));
  c->SetTargetEntity(nullptr, true);
}

// setmass takes four floats, of which the mass 4 is last. addnamedsphere takes a radius, a
// position, an identity quaternion (0, 0, 0, 1), notify 1 and a name, and returns geom id 1.
// setphystype 5 is rejected with a log.
TEST_F(OdeComponentTest, ScriptCommandsBuildTheTemplate) {
  jODEComponent* c = NewComp("scripted", 0, 1.0f);
  ScriptCmd(c, "setmass").F(1).F(1).F(1).F(4).Run();
  EXPECT_FLOAT_EQ(4.0f, c->GetMass());
  ScriptCmd add(c, "addnamedsphere");
  add.F(0.5f).F(0).F(0).F(0).F(0).F(0).F(0).F(1).I(1).S("Weapon").Run();
  EXPECT_EQ(1, add.Out()->GetI());
  ScriptCmd(c, "setphystype").I(5).Run();
  EXPECT_TRUE(log.Has("jODEComponent::SetPhysType - Error: '5' is not a valid phys type.  Call failed.\n"));
  jEntity* e = NewEntity("e", vector3(0, 0, 0));
  ASSERT_TRUE(e->AddComponent("scripted"));
  c->SetTargetEntity(e, true);
  EXPECT_EQ(H("Weapon"), c->FindGeom(1)->nameHandle);
  EXPECT_EQ(1, c->FindGeom(1)->notify);
  c->SetTargetEntity(nullptr, true);
}

}  // namespace

namespace {

// After the physics server is deleted, detaching must still succeed and remove the body, geom list
// and limb list variables. The fixture's pointer is cleared because the server it named is gone.
TEST_F(OdeComponentTest, DetachAfterTheServerIsGoneFreesOnlyTheRecords) {
  jODEComponent* c = NewComp("crate", 0, 1.0f);
  c->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  c->AddUJointLimb(0, vector3(0, -1, 0), quaternion(), vector3(0, -0.5f, 0));
  jEntity* e = NewEntity("e", vector3(0, 0, 0));
  ASSERT_TRUE(e->AddComponent("crate"));
  ASSERT_TRUE(em->DelServer("physics"));
  server = nullptr;
  ASSERT_TRUE(e->RemComponent("crate"));
  for (const char* name : {"physBodyID", "physGeomList", "physLimbList"}) EXPECT_FALSE(e->IsVarValid(H(name), 0)) << name;
}

}  // namespace

namespace {

// With the lock on, physTwistLock is 1, and a twist of 50 about z leaves the 30 degree Y rotation
// unchanged after five steps. Unlocking removes the variable, and the same twist then turns the
// entity.
TEST_F(OdeComponentTest, TwistLockKeepsTheEntityRotation) {
  jODEComponent* c = NewComp("upright", 0, 1.0f);
  c->SetGravityAffected(false);
  c->SetTwistLock(true);
  jEntity* e = NewEntity("e", vector3(0, 0, 0));
  e->RotY(30.0f);
  const quaternion start = e->GetRot();
  ASSERT_TRUE(e->AddComponent("upright"));
  EXPECT_FLOAT_EQ(1.0f, e->GetF(H("physTwistLock")));
  c->SetTargetEntity(e, true);
  c->AddTwist(vector3(0, 0, 50));
  c->SetTargetEntity(nullptr, true);
  for (int i = 0; i < 5; i++) StepOnce();
  EXPECT_TRUE(e->GetRot().IsEqual(start, 1e-5f));
  // Unlocked, the same twist turns the entity.
  c->SetTargetEntity(e, true);
  c->SetTwistLock(false);
  EXPECT_FALSE(e->IsVarValid(H("physTwistLock"), 0));
  c->AddTwist(vector3(0, 0, 50));
  c->SetTargetEntity(nullptr, true);
  for (int i = 0; i < 5; i++) StepOnce();
  EXPECT_FALSE(e->GetRot().IsEqual(start, 1e-3f));
}

}  // namespace
