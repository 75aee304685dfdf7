// The chase camera: the ray sensor it puts on the lookat entity, the camera's
// place on that ray, zoom, turn and tilt, its refusals, and the dead lookat
// entity circled in front of static geometry, and kept in view above it.
#include <cmath>

#include "entity/jentity.h"
#include "entity/jodechasecamcomponent.h"
#include "physics_fixture.h"

namespace {

void ExpectNearChase(const vector3& want, const vector3& got, float tol = 1e-3f) {
  EXPECT_NEAR(want.x, got.x, tol);
  EXPECT_NEAR(want.y, got.y, tol);
  EXPECT_NEAR(want.z, got.z, tol);
}

class ChasecamTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    if (HasFatalFailure()) return;
    jODEComponent* body = NewComp("playerBody", 0);
    body->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
    this->cc = dynamic_cast<jODEChasecamComponent*>(this->em->NewComponent("jodechasecamcomponent", "chasecam"));
    ASSERT_NE(nullptr, this->cc);
    this->player = NewEntity("player", vector3(2, 0, -3));
    ASSERT_TRUE(this->player->AddComponent("playerBody"));
    this->cam = NewEntity("camera", vector3(0, 10, 10));
  }
  // Follows the player: remembered, then attached to the camera entity.
  void Follow() {
    Tcl("/sys/servers/entity/components/chasecam.setlookatentity " + std::string(this->player->GetFullName().Get()));
    ASSERT_TRUE(this->cam->AddComponent("chasecam")) << this->log.text;
  }
  jODESensor* Sensor() { return static_cast<jODESensor*>(this->player->GetObj(H("chasecamSensor"))); }
  // Runs the component for the camera entity as the AI server does.
  void Run() {
    ASSERT_TRUE(this->cc->SetTargetEntity(this->cam, true));
    this->cc->Process(0.01f, 8);
    this->cc->SetTargetEntity(nullptr, true);
  }
  void Send(const char* name, intptr_t arg1) {
    jEntityMsg msg(nullptr, H(name), arg1, 0, 0);
    this->cam->HandleMsg(&msg);
  }
  vector3 Eye() const { return vector3(2, 3.5f, -3); }

  jODEChasecamComponent* cc = nullptr;
  jEntity* player = nullptr;
  jEntity* cam = nullptr;
};

TEST_F(ChasecamTest, SetLookatWithoutATargetOnlyRemembersAndTheAttachAddsTheSensor) {
  Tcl("/sys/servers/entity/components/chasecam.setlookatentity " + std::string(this->player->GetFullName().Get()));
  EXPECT_EQ(this->player, this->cc->GetPendingLookat());
  EXPECT_EQ(nullptr, Sensor());
  EXPECT_FALSE(this->cam->IsVarValid(H("chasecamLookatEntity"), 0));

  ASSERT_TRUE(this->cam->AddComponent("chasecam"));
  jODESensor* s = Sensor();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(15.0f, s->GetLength());
  vector3 o, d;
  s->GetRay(o, d);
  ExpectNearChase(vector3(0, 3.5f, 0), o);
  ExpectNearChase(vector3(0, 0, 1), d);
  EXPECT_STREQ(this->player->GetFullName().Get(), this->cam->GetS(H("chasecamLookatEntity")));
  EXPECT_EQ(nullptr, this->cc->GetPendingLookat()) << "used once";
  EXPECT_EQ(nullptr, this->cc->GetTargetEntity());
  EXPECT_EQ(8, this->cc->GetType());
  EXPECT_EQ(H("aiODEChasecamCurGroup"), this->cc->GetGroupVarHandle());

  // Detaching counts the camera out once and takes the sensor away; the path stays.
  ASSERT_TRUE(this->cam->RemComponent("chasecam"));
  EXPECT_EQ(0, this->cc->GetAttachCount());
  EXPECT_EQ(nullptr, Sensor());
  EXPECT_TRUE(this->cam->IsVarValid(H("chasecamLookatEntity"), jEntity::String));
}

TEST_F(ChasecamTest, TheCameraSitsOnTheRayInFrontOfTheHitOrAtItsEndAndLooksAboveTheEntity) {
  Follow();
  jODESensor* s = Sensor();
  ASSERT_NE(nullptr, s);
  // Not alive: the camera stays and only looks at the entity.
  Run();
  ExpectNearChase(vector3(0, 10, 10), this->cam->GetPosition());
  this->player->SetI(H("isAlive"), 1);
  struct Case {
    bool hit;
    float depth;
    float along;
  } cases[] = {{true, 6.0f, 5.0f}, {false, 0.0f, 15.0f}, {true, 0.5f, 0.01f}, {true, 1.0f, 0.01f}, {true, 1.2f, 0.2f}};
  for (const Case& c : cases) {
    s->hit = c.hit;
    s->hitDepth = c.depth;
    Run();
    ExpectNearChase(Eye() + vector3(0, 0, c.along), this->cam->GetPosition());
    ExpectNearChase(vector3(0, 0, 1), this->cam->GetTransform().ZAxis());
  }
  // The ray turns with the entity: it points along the entity's n axis.
  this->player->RotY(90.0f);
  s->hit = false;
  Run();
  ExpectNearChase(Eye() + this->player->GetTransform().ZAxis() * 15.0f, this->cam->GetPosition());
  ExpectNearChase(this->player->GetTransform().ZAxis(), this->cam->GetTransform().ZAxis());
}

TEST_F(ChasecamTest, AWallBehindTheEntityBringsTheCameraInFrontOfIt) {
  jODEComponent* wall = NewComp("wallBody", 1);
  wall->AddBox(vector3(10, 10, 1), vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* w = NewEntity("wall", vector3(2, 3.5f, 3.5f));  // its near face 6 behind the ray's origin
  ASSERT_TRUE(w->AddComponent("wallBody"));
  this->em->NewServer("jaiserver", "ai");
  Follow();
  this->player->SetI(H("isAlive"), 1);
  this->em->Trigger(0.0101f);
  jODESensor* s = Sensor();
  ASSERT_NE(nullptr, s);
  EXPECT_TRUE(s->hit);
  EXPECT_NEAR(6.0f, s->hitDepth, 0.01f);
  ExpectNearChase(this->player->GetPosition() + vector3(0, 3.5f, 5.0f), this->cam->GetPosition(), 0.01f);
  // The wall moved away (a static body is rebuilt where its entity is): the full length.
  w->SetPosition(vector3(2, 3.5f, 40));
  ASSERT_TRUE(w->RemComponent("wallBody"));
  ASSERT_TRUE(w->AddComponent("wallBody"));
  this->em->Trigger(0.0101f);
  ExpectNearChase(this->player->GetPosition() + vector3(0, 3.5f, 15.0f), this->cam->GetPosition(), 0.01f);
}

TEST_F(ChasecamTest, ZoomInStopsAtAHundredthAndZoomOutHasNoBound) {
  Follow();
  jODESensor* s = Sensor();
  ASSERT_NE(nullptr, s);
  s->SetLength(0.5f);
  Send("LookZoomIn", 1);
  EXPECT_FLOAT_EQ(0.01f, s->GetLength());
  Send("LookZoomIn", 0);
  Send("LookZoomOut", 0);
  EXPECT_FLOAT_EQ(0.01f, s->GetLength()) << "an arg1 of 0 is a release";
  for (int i = 0; i < 500; i++) Send("LookZoomOut", 1);
  EXPECT_NEAR(500.01f, s->GetLength(), 1e-3f);
  Tcl("/sys/servers/entity/components/chasecam.setzoomscale 2.5");
  Send("LookZoomIn", 1);
  EXPECT_NEAR(497.51f, s->GetLength(), 1e-3f);
  Tcl("/sys/servers/entity/components/chasecam.setzoomscale -1");
  EXPECT_EQ(2.5f, this->cc->GetZoomScale());
}

// With zoom limits the ray's length stays within them and a step past a limit is not counted: the first step
// back moves it. Refused limits leave the last ones.
TEST_F(ChasecamTest, ZoomLimitsHoldTheLengthAndStepsPastThemAreNotCounted) {
  Follow();
  jODESensor* s = Sensor();
  ASSERT_NE(nullptr, s);
  ASSERT_EQ("true", Tcl("/sys/servers/entity/components/chasecam.setzoomlimits 9 40"));
  struct Step {
    const char* msg;
    int times;
    float length;  // after the steps
  };
  const Step steps[] = {
      {"LookZoomIn", 25, 9}, {"LookZoomOut", 1, 10}, {"LookZoomOut", 60, 40},
      {"LookZoomIn", 10, 30}, {"LookZoomOut", 3, 33}, {"LookZoomIn", 40, 9},
  };
  EXPECT_FLOAT_EQ(15.0f, s->GetLength());
  for (const Step& st : steps) {
    for (int i = 0; i < st.times; i++) Send(st.msg, 1);
    EXPECT_NEAR(st.length, s->GetLength(), 1e-4f) << st.times << " x " << st.msg;
  }
  for (const char* bad : {"0 10", "10 9", "-1 5", "0.5 inf"}) {
    EXPECT_EQ("false", Tcl(std::string("/sys/servers/entity/components/chasecam.setzoomlimits ") + bad)) << bad;
  }
  EXPECT_EQ("true 9.0 40.0", Tcl("/sys/servers/entity/components/chasecam.getzoomlimits"));
  Tcl("/sys/servers/entity/components/chasecam.clearzoomlimits");
  s->SetLength(0.5f);
  Send("LookZoomIn", 1);
  EXPECT_FLOAT_EQ(0.01f, s->GetLength()) << "without limits, as before";
}

// A dead lookat entity: without follow-dead the camera stays where it was and only looks at it, the mouse turns
// the (rotatable) body; with it, the camera keeps its heading and distance round the body, the mouse turns the
// camera round it (not the body) and the zoom changes its distance.
TEST_F(ChasecamTest, FollowDeadKeepsCirclingADeadLookatEntity) {
  Follow();
  this->player->SetI(H("isAlive"), 1);
  this->player->SetI(H("isRotatable"), 1);
  this->cam->SetF(H("lookSpeedHori"), 90.0f);
  Run();
  ExpectNearChase(Eye() + vector3(0, 0, 15), this->cam->GetPosition());
  this->player->RemVariable(H("isAlive"));
  // Without follow-dead: the camera stays, the body turns.
  Send("LookHori", 100000);
  Run();
  ExpectNearChase(Eye() + vector3(0, 0, 15), this->cam->GetPosition());
  EXPECT_NEAR(1.0f, std::fabs(this->player->GetTransform().ZAxis().x), 1e-4f) << "the body turned";
  // Following the dead: the heading is where the camera is, the body no longer turns.
  Tcl("/sys/servers/entity/components/chasecam.setfollowdead true");
  EXPECT_EQ("true", Tcl("/sys/servers/entity/components/chasecam.getfollowdead"));
  Run();
  ExpectNearChase(Eye() + vector3(0, 0, 15), this->cam->GetPosition());
  const vector3 bodyAxis = this->player->GetTransform().ZAxis();
  Send("LookHori", 100000);  // 90 degrees round the body: from +z to +x
  Send("LookZoomIn", 1);
  Send("LookZoomIn", 1);
  Run();
  ExpectNearChase(Eye() + vector3(13, 0, 0), this->cam->GetPosition());
  ExpectNearChase(bodyAxis, this->player->GetTransform().ZAxis());
  // Alive again, the camera follows the ray behind the entity once more.
  this->player->SetI(H("isAlive"), 1);
  Run();
  EXPECT_FALSE(this->cam->IsVarValid(H("chasecamYaw"), 0));
}

TEST_F(ChasecamTest, LookHoriTurnsARotatableEntityAndLookVertTiltsTheRayUpTo80Degrees) {
  Follow();
  this->cam->SetF(H("lookSpeedHori"), 90.0f);
  Send("LookHori", 100000);
  ExpectNearChase(vector3(0, 0, 1), this->player->GetTransform().ZAxis());
  this->player->SetI(H("isRotatable"), 1);
  Send("LookHori", 100000);
  EXPECT_NEAR(1.0f, std::fabs(this->player->GetTransform().ZAxis().x), 1e-4f);
  EXPECT_NEAR(0.0f, this->player->GetTransform().ZAxis().z, 1e-4f);

  jODESensor* s = Sensor();
  this->cam->SetF(H("lookSpeedVert"), 1.0f);
  const float ten = 10.0f * Z_PI / 180.0f;
  vector3 o, d;
  Send("LookVert", (intptr_t)std::lround(ten * 1e7));
  s->GetRay(o, d);
  ExpectNearChase(vector3(0, 3.5f, 0), o);
  ExpectNearChase(vector3(0, std::sin(ten), std::cos(ten)), d);
  for (int i = 0; i < 20; i++) Send("LookVert", (intptr_t)std::lround(ten * 1e7));
  s->GetRay(o, d);
  const float eighty = 80.0f * Z_PI / 180.0f;
  ExpectNearChase(vector3(0, std::sin(eighty), std::cos(eighty)), d);
  for (int i = 0; i < 30; i++) Send("LookVert", -(intptr_t)std::lround(ten * 1e7));
  s->GetRay(o, d);
  ExpectNearChase(vector3(0, -std::sin(eighty), std::cos(eighty)), d);
}

TEST_F(ChasecamTest, TheTiltNeverPassesTheVerticalEvenInOneLargeStep) {
  const float eighty = 80.0f * Z_PI / 180.0f;
  struct Case {
    vector3 dir;
    float radians;
    vector3 want;
  } cases[] = {
      {vector3(0, 0, 1), 3.0f, vector3(0, std::sin(eighty), std::cos(eighty))},
      {vector3(0, 0, 1), -2.0f, vector3(0, -std::sin(eighty), std::cos(eighty))},
      {vector3(0, 0, 1), 0.5f, vector3(0, std::sin(0.5f), std::cos(0.5f))},
      {vector3(0, 1, 0), 0.1f, vector3(0, std::sin(eighty), std::cos(eighty))},
      {vector3(0, 0, -1), 0.5f, vector3(0, -std::sin(0.5f), -std::cos(0.5f))},
  };
  for (const Case& c : cases) {
    const vector3 got = jODEChasecamComponent::Tilt(c.dir, c.radians);
    ExpectNearChase(c.want, got);
    EXPECT_NEAR(1.0f, got.Length(), 1e-5f);
  }
}

TEST_F(ChasecamTest, AttachIsRefusedWhenThePendingEntityHasNoPhysicsComponent) {
  jEntity* plain = NewEntity("plain", vector3(0, 0, 0));
  this->cc->SetLookatEntity(plain);
  EXPECT_FALSE(this->cam->AddComponent("chasecam"));
  EXPECT_EQ(0, this->cc->GetAttachCount());
  EXPECT_EQ(0, this->cam->CountComponentsByType(8));
  EXPECT_NE(std::string::npos, this->log.text.find("no longer has an jODEComponent.  This is required before it can "
                                                   "be a lookat entity for attempted-attach-to entity 'camera'"))
      << this->log.text;
  // A remembered entity that is deleted is forgotten; the camera then attaches without one.
  ASSERT_TRUE(this->em->DelEntity(plain->GetEntityUID()));
  EXPECT_EQ(nullptr, this->cc->GetPendingLookat());
  EXPECT_TRUE(this->cam->AddComponent("chasecam"));
  EXPECT_EQ(1, this->cc->GetAttachCount());
}

TEST_F(ChasecamTest, ALookatEntityThatLostItsSensorIsLookedAtButNotFollowed) {
  Follow();
  this->player->SetI(H("isAlive"), 1);
  Run();
  const vector3 placed = this->cam->GetPosition();
  ASSERT_TRUE(this->player->RemComponent("playerBody"));
  EXPECT_EQ(nullptr, Sensor());
  this->player->SetPosition(vector3(-4, 0, 0));
  Send("LookZoomIn", 1);
  Send("LookZoomOut", 1);
  Send("LookVert", 1000000);
  Run();
  ExpectNearChase(placed, this->cam->GetPosition());
  const vector3 toTarget = this->player->GetPosition() + vector3(0, 3.5f, 0) - placed;
  ExpectNearChase(toTarget * (-1.0f / toTarget.Length()), this->cam->GetTransform().ZAxis());
  this->log.text.clear();
  ASSERT_TRUE(this->cam->RemComponent("chasecam"));
  EXPECT_NE(std::string::npos, this->log.text.find("apparently had its jODEComponent removed")) << this->log.text;
}

TEST_F(ChasecamTest, SetLookatWithATargetMovesTheSensorToTheNewEntity) {
  Follow();
  jEntity* other = NewEntity("other", vector3(5, 0, 5));
  ASSERT_TRUE(other->AddComponent("playerBody"));
  ASSERT_TRUE(this->cc->SetTargetEntity(this->cam, true));
  this->cc->SetLookatEntity(other);
  EXPECT_EQ(nullptr, Sensor());
  EXPECT_NE(nullptr, other->GetObj(H("chasecamSensor")));
  EXPECT_STREQ(other->GetFullName().Get(), this->cam->GetS(H("chasecamLookatEntity")));
  // An entity without a physics component is refused; the old one has already lost its sensor.
  jEntity* plain = NewEntity("plain", vector3(0, 0, 0));
  this->cc->SetLookatEntity(plain);
  EXPECT_EQ(nullptr, other->GetObj(H("chasecamSensor")));
  EXPECT_FALSE(this->cam->IsVarValid(H("chasecamLookatEntity"), 0));
  EXPECT_NE(std::string::npos, this->log.text.find("lookat entity 'plain' has no jODEComponent")) << this->log.text;
  this->cc->SetTargetEntity(nullptr, true);
}

// Circling a dead lookat entity, the camera stops in front of the static geometry its ray meets (1 before it), as
// the living one stops before its sensor's hit. With keep-in-view, alive or dead, a camera from which static
// geometry hides the entity's upper body (0.5 above its middle, 0.2 dead) comes in along its ray, a quarter at a
// time, to the farthest place that sees it, a camera less than 0.5 over the static geometry under it rises to 0.5
// over it, and a camera that would leave the entity's middle out of its view looks lower.
TEST_F(ChasecamTest, TheCameraStopsBeforeStaticGeometryAndKeepsTheEntityInViewAboveIt) {
  // A ridge 3 high across the ray's way from z 2 to 4 (the ray, 3.5 above the entity, clears it; the way from the
  // camera to the body does not, unless the camera is over the ridge: 5.75 along, a quarter at a time), and a
  // floor whose top is at 0.
  jODEComponent* ridge = NewComp("ridgeBody", 1);
  ridge->AddBox(vector3(10, 3, 2), vector3(0, 0, 0), quaternion(), 0, 0);
  jODEComponent* floor = NewComp("floorBody", 1);
  floor->AddBox(vector3(100, 1, 100), vector3(0, 0, 0), quaternion(), 0, 0);
  Follow();
  this->player->SetI(H("isAlive"), 1);
  this->cam->SetF(H("lookSpeedVert"), 1.0f);
  jODESensor* s = Sensor();
  ASSERT_NE(nullptr, s);
  const float deg = Z_PI / 180.0f;
  struct Case {
    const char* what;
    bool dead, keep;
    const char* scenery;  // the static entity present
    float down;           // degrees the ray is tilted down
    vector3 want;         // the camera's place
  } cases[] = {
      {"the ray clears the ridge", false, false, "ridge", 0, Eye() + vector3(0, 0, 15)},
      {"in to where the body is seen", false, true, "ridge", 0, Eye() + vector3(0, 0, 5.75f)},
      {"dead, the ray clears the ridge", true, false, "ridge", 0, Eye() + vector3(0, 0, 15)},
      {"dead, in to where the body is seen", true, true, "ridge", 0, Eye() + vector3(0, 0, 5.75f)},
      {"low over the floor", false, false, "floor", 12, Eye() + vector3(0, -std::sin(12 * deg), std::cos(12 * deg)) * 15.0f},
      {"raised over the floor", false, true, "floor", 12, vector3(2, 0.5f, -3 + 15 * std::cos(12 * deg))},
      {"dead, in front of the floor", true, false, "floor", 20,
       Eye() + vector3(0, -std::sin(20 * deg), std::cos(20 * deg)) * (3.5f / std::sin(20 * deg) - 1)},
      {"dead, in front of the floor and raised over it", true, true, "floor", 20,
       vector3(2, 0.5f, -3 + (3.5f / std::sin(20 * deg) - 1) * std::cos(20 * deg))},
      {"dead, low beside the body", true, true, "floor", 60,
       Eye() + vector3(0, -std::sin(60 * deg), std::cos(60 * deg)) * (3.5f / std::sin(60 * deg) - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jEntity* scenery = std::string(c.scenery) == "ridge" ? NewEntity("ridge", vector3(2, 1.5f, 3)) : NewEntity("floor", vector3(0, -0.5f, 0));
    ASSERT_TRUE(scenery->AddComponent(std::string(c.scenery) == "ridge" ? "ridgeBody" : "floorBody"));
    Tcl(std::string("/sys/servers/entity/components/chasecam.setkeepinview ") + (c.keep ? "true" : "false"));
    EXPECT_EQ(c.keep ? "true" : "false", Tcl("/sys/servers/entity/components/chasecam.getkeepinview"));
    Tcl(std::string("/sys/servers/entity/components/chasecam.setfollowdead ") + (c.dead ? "true" : "false"));
    // Alive, behind the entity, the ray level; tilted down by the mouse (no sensor hit within its length).
    this->player->SetI(H("isAlive"), 1);
    s->SetRay(vector3(0, 3.5f, 0), vector3(0, 0, 1));
    s->hit = false;
    Run();
    Send("LookVert", -(intptr_t)std::lround(c.down * deg * 1e7));
    if (c.dead) {
      Run();  // the heading the dead entity is circled from: behind it
      this->player->RemVariable(H("isAlive"));
    }
    Run();
    ExpectNearChase(c.want, this->cam->GetPosition(), 0.01f);
    // It looks at the point above the entity; keeping it in view, as little lower as brings the entity's middle
    // 25 degrees (half the default view of 60, less 5) within the view.
    const vector3 eye = this->cam->GetPosition();
    const vector3 ahead = this->cam->GetTransform().ZAxis() * -1.0f;
    vector3 toTop = Eye() - eye, toBody = this->player->GetPosition() - eye;
    toTop.Normalize();
    toBody.Normalize();
    const float topAngle = std::acos(std::fmin(1.0f, ahead.Dot(toTop))) / deg;
    const float bodyAngle = std::acos(std::fmin(1.0f, ahead.Dot(toBody))) / deg;
    const float between = std::acos(std::fmin(1.0f, toTop.Dot(toBody))) / deg;
    if (!c.keep || between <= 25.0f) {
      EXPECT_LT(topAngle, 0.1f);
    } else {
      EXPECT_NEAR(25.0f, bodyAngle, 0.5f) << "the top " << between << " degrees from the body";
    }
    ASSERT_TRUE(this->em->DelEntity(scenery->GetEntityUID()));
  }
}

}  // namespace
