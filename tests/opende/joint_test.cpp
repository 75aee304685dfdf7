// The joint base: attaching by path, parameters by name and axis with ODE's
// parameter groups, the type names, the common save, refused attachments,
// the pendulum and the hinge motor.
#include <cmath>
#include <cstdlib>

#include "common/assertbanner.h"
#include "opende_fixture.h"

namespace {

TEST_F(OpendeTest, AttachingRecordsTheBodyPathsAndTiesToTheEnvironment) {
  zOpendeWorld* w = this->World();
  w->SetGravity(vector3(0, -10, 0));
  this->Body("/a");
  zOpendeBody* b = this->Body("/b");
  // The joint starts with no bodies, so both slots report the name none until AttachTo fills them.
  auto* j = New<zOpendeBallJoint>("zopendeballjoint", "/j");
  j->Create("/w");
  EXPECT_EQ("none", this->Tcl("/j.GetBodyName 0"));
  EXPECT_EQ("none", this->Tcl("/j.GetBodyName 1"));
  EXPECT_EQ("ball", this->Tcl("/j.GetJointType"));
  // Attaching none as the first body and /b as the second ties /b to the static environment, so
  // slot 0 keeps the name none and a null id.
  this->Tcl("/j.AttachTo none /b");
  EXPECT_EQ("none", this->Tcl("/j.GetBodyName 0"));
  EXPECT_EQ("/b", this->Tcl("/j.GetBodyName 1"));
  EXPECT_EQ(nullptr, j->GetBodyId(0));
  EXPECT_EQ(b->id, j->GetBodyId(1));
  // Held by the environment at its anchor: the body does not fall.
  this->Tcl("/w.Step 0.01; /w.Step 0.01");
  // Without the joint, two steps at gravity -10 would move /b at least 0.001 down, far beyond the
  // 1e-4 allowed here.
  EXPECT_NEAR(0.0f, b->GetPosition().y, 1e-4f);
  // Attaching two bodies and then none none clears both slots again, with names back to none and
  // ids back to null.
  this->Tcl("/j.AttachTo /a /b; /j.AttachTo none none");
  EXPECT_EQ("none", this->Tcl("/j.GetBodyName 1"));
  EXPECT_EQ(nullptr, j->GetBodyId(1));
  EXPECT_EQ("false", this->Tcl("/j.IsFeedbackEnabled"));
  dJointFeedback fb;
  // Any non-null record turns feedback on; fb lives on the stack, so the record is set back to
  // null before the test returns.
  j->SetFeedbackRecord(&fb);
  EXPECT_EQ("true", this->Tcl("/j.IsFeedbackEnabled"));
  j->SetFeedbackRecord(nullptr);
}

TEST_F(OpendeTest, AttachmentsOdeWouldStopOnAreRefused) {
  this->World();
  this->World("/other");
  zOpendeBody* a = this->Body("/a");
  // /far is made in the second world, so pairing it with a joint of /w crosses worlds.
  this->Body("/far", "/other");
  // /empty never gets Create, so it has no ODE body to attach.
  New<zOpendeBody>("zopendebody", "/empty");
  auto* j = New<zOpendeHingeJoint>("zopendehingejoint", "/j");
  j->Create("/w");
  // Body 0 is /a before every case, and each refusal must leave that attachment as it was.
  this->Tcl("/j.AttachTo /a none");
  const struct {
    const char* cmd;
    const char* log;
  } cases[] = {
      {"/j.AttachTo /a /a", "are one body, refused"},
      {"/j.AttachTo /far none", "'/far' lives in another world, refused"},
      {"/j.AttachTo none /far", "'/far' lives in another world, refused"},
      {"/j.AttachTo /empty none", "'/empty' has no ODE body, refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    // The log is cleared per case so the expected message can only come from that case's command.
    this->log.text.clear();
    this->Tcl(c.cmd);
    EXPECT_TRUE(this->log.Has(c.log)) << this->log.text;
    EXPECT_EQ("/a", this->Tcl("/j.GetBodyName 0"));
    EXPECT_EQ(a->id, j->GetBodyId(0));
  }
  // A joint made in something that is no world gets no ODE joint.
  auto* k = New<zOpendeBallJoint>("zopendeballjoint", "/k");
  // /a is a body, not a world, so Create fails and leaves the id null.
  EXPECT_FALSE(k->Create("/a"));
  EXPECT_EQ(nullptr, k->id);
  EXPECT_TRUE(this->log.Has("Create: '/a' is no zopendeworld, refused"));
}

TEST_F(OpendeTest, ParametersGoToOdesNumberForTheirAxis) {
  this->World();
  auto* h = New<zOpendeHinge2Joint>("zopendehinge2joint", "/h");
  h->Create("/w");
  // On a hinge-2, axis 1 reads and writes ODE's second parameter group, not the first.
  this->Tcl("/h.SetParam fmax 1 5");
  EXPECT_EQ(5.0f, std::strtof(this->Tcl("/h.GetParam fmax 1").c_str(), nullptr));
  // The numeric value of dParamFMax2 is pinned so a change in ODE's constants shows up here.
  EXPECT_EQ(261, dParamFMax2);
  EXPECT_EQ(5.0, dJointGetHinge2Param(h->id, dParamFMax2));
  // The axis 0 fmax stays 0, showing the write reached only the axis 1 constant.
  EXPECT_EQ(0.0, dJointGetHinge2Param(h->id, dParamFMax));
  // Every name reaches its own constant on axis 0.
  const std::pair<const char*, int> names[] = {
      {"lostop", dParamLoStop}, {"histop", dParamHiStop}, {"vel", dParamVel}, {"fmax", dParamFMax},
      {"fudgefactor", dParamFudgeFactor}, {"bounce", dParamBounce}, {"cfm", dParamCFM}, {"stoperp", dParamStopERP},
      {"stopcfm", dParamStopCFM}, {"suspensionerp", dParamSuspensionERP}, {"suspensioncfm", dParamSuspensionCFM}};
  auto* u = New<zOpendeHinge2Joint>("zopendehinge2joint", "/u");
  u->Create("/w");
  float v = 0.25f;
  for (const auto& n : names) {
    SCOPED_TRACE(n.first);
    // The stops get -0.5 and 0.5 so low stays below high; every other name gets v, which grows by
    // 1/32 per name (0.25, 0.28125, 0.3125 ...), so no two parameters share a value and a name
    // mapped to the wrong constant shows up.
    const float value = (n.second == dParamLoStop) ? -0.5f : (n.second == dParamHiStop ? 0.5f : v);
    u->SetParam(n.first, 0, value);
    // Each value is checked both straight from ODE and through GetParam, covering the name map for
    // writing and for reading.
    EXPECT_FLOAT_EQ(value, (float)dJointGetHinge2Param(u->id, n.second));
    EXPECT_FLOAT_EQ(value, u->GetParam(n.first, 0));
    v += 0.03125f;
  }
  // Ball and fixed joints ignore parameters and read 0.
  for (const char* cls : {"zopendeballjoint", "zopendefixedjoint"}) {
    SCOPED_TRACE(cls);
    zOpendeJoint* j = New<zOpendeJoint>(cls, "/bf");
    j->Create("/w");
    // Setting is accepted without error even on axis 2, and both reads come back 0.
    this->Tcl("/bf.SetParam lostop 0 -1; /bf.SetParam fmax 2 7");
    EXPECT_EQ(0.0f, std::strtof(this->Tcl("/bf.GetParam lostop 0").c_str(), nullptr));
    EXPECT_EQ(0.0f, std::strtof(this->Tcl("/bf.GetParam fmax 2").c_str(), nullptr));
    // Each joint is released so the next class can take /bf.
    j->Release();
  }
}

TEST_F(OpendeTest, JointTypeNames) {
  this->World();
  const std::pair<const char*, const char*> types[] = {
      {"zopendeballjoint", "ball"},   {"zopendehingejoint", "hinge"},         {"zopendesliderjoint", "slider"},
      {"zopendeuniversaljoint", "universal"}, {"zopendehinge2joint", "hinge2"}, {"zopendefixedjoint", "fixed"},
      {"zopendeamotorjoint", "amotor"}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.first);
    zOpendeJoint* j = New<zOpendeJoint>(t.first, "/t");
    j->Create("/w");
    EXPECT_EQ(t.second, this->Tcl("/t.GetJointType"));
    j->Release();
  }
  // A plain joint makes no ODE joint.
  zOpendeJoint* plain = New<zOpendeJoint>("zopendejoint", "/p");
  // Create succeeds for the base class yet makes no ODE joint, so id stays null.
  EXPECT_TRUE(plain->Create("/w"));
  EXPECT_EQ(nullptr, plain->id);
}

// Ball joint, length 1, small sphere, gravity 9.81: period 2 pi sqrt(1 / 9.81) = 2.006 s.
TEST_F(OpendeTest, APendulumSwingsWithItsPeriod) {
  this->World();
  // The bob starts 0.05 rad from straight down at distance 1 from the origin, a small enough swing
  // for the small-angle period, and the pin ties it there to the environment.
  this->Tcl("/w.SetGravity 0 -9.81 0; new zopendebody /bob; /bob.Create /w; /bob.SetSphereMassTotal 1 0.01;"
            "/bob.SetPosition [expr {sin(0.05)}] [expr {-cos(0.05)}] 0;"
            "new zopendeballjoint /pin; /pin.Create /w; /pin.AttachTo /bob none; /pin.SetAnchor 0 0 0");
  zOpendeBody* bob = static_cast<zOpendeBody*>(this->ks->Lookup("/bob"));
  zOpendeWorld* w = static_cast<zOpendeWorld*>(this->ks->Lookup("/w"));
  const float dt = 0.001f;
  float prev = bob->GetPosition().x;
  std::vector<double> crossings;
  // 5000 steps of 1 ms cover 5 s, about two and a half periods, enough for two crossings in the
  // same direction.
  for (int i = 1; i <= 5000; i++) {
    w->Step(dt);
    const float x = bob->GetPosition().x;
    // Only crossings from positive to non-positive x count, one per period, with the time
    // interpolated within the step: prev 0.002 and x -0.001 at step 100 give 0.1 - 0.001 *
    // (-0.001) / (-0.003) = 0.09967 s.
    if (prev > 0 && x <= 0) crossings.push_back(i * dt - dt * x / (x - prev));
    prev = x;
  }
  ASSERT_GE(crossings.size(), 2u);
  const double period = crossings[1] - crossings[0];
  // One percent of the small-angle period is allowed.
  EXPECT_NEAR(2.006, period, 2.006 * 0.01);
  const vector3 a = static_cast<zOpendeBallJoint*>(this->ks->Lookup("/pin"))->GetAnchor();
  // The anchor set at the origin must still be there after stepping.
  EXPECT_NEAR(0.0f, a.Length(), 1e-4f);
}

TEST_F(OpendeTest, AHingeMotorTurnsItsBodyAtTheGivenRate) {
  this->World();
  // The wheel hangs on a hinge along z tied to the environment; the motor asks for 1 rad/s with
  // fmax 100.
  this->Tcl("new zopendebody /wheel; /wheel.Create /w; /wheel.SetCylinderMassTotal 2 3 0.5 0.2;"
            "new zopendehingejoint /axle; /axle.Create /w; /axle.AttachTo /wheel none;"
            "/axle.SetAnchor 0 0 0; /axle.SetAxis 0 0 1; /axle.SetParam vel 0 1; /axle.SetParam fmax 0 100");
  // 100 steps of 0.01 make 1 s, so the angle reaches about 1 rad; the 0.02 margin covers the
  // spin-up.
  for (int i = 0; i < 100; i++) this->Tcl("/w.Step 0.01");
  const std::vector<std::string> parts = {this->Tcl("/axle.GetAngleRate"), this->Tcl("/wheel.GetAngularVel")};
  EXPECT_NEAR(1.0f, std::strtof(parts[0].c_str(), nullptr), 1e-3f);
  zOpendeBody* wheel = static_cast<zOpendeBody*>(this->ks->Lookup("/wheel"));
  EXPECT_NEAR(1.0f, wheel->GetAngularVel().z, 1e-3f);
  auto* axle = static_cast<zOpendeHingeJoint*>(this->ks->Lookup("/axle"));
  EXPECT_NEAR(1.0f, axle->GetAngle(), 0.02f);
  // A zero axis is refused.
  this->Tcl("/axle.SetAxis 0 0 0");
  EXPECT_TRUE(this->log.Has("SetAxis: a zero or non-finite axis, refused"));
  // The refused axis leaves the previous z axis in place.
  EXPECT_NEAR(1.0f, axle->GetAxis().z, 1e-6f);
}

TEST_F(OpendeTest, AnUnattachedJointSavesCreateAndNoneNone) {
  this->World();
  auto* j = New<zOpendeBallJoint>("zopendeballjoint", "/j");
  j->Create("/w");
  const std::vector<SavedCmd> cmds = this->Save(j, "ball.n");
  // The first two commands are the create with the world path and the attach with both slots none;
  // later ones are not checked.
  ASSERT_GE(cmds.size(), 2u);
  EXPECT_EQ(Z_FOURCC('C', 'R', 'E', 'A'), cmds[0].id);
  EXPECT_EQ(std::vector<std::string>{"/w"}, cmds[0].args);
  EXPECT_EQ(Z_FOURCC('A', 'T', '_', '_'), cmds[1].id);
  EXPECT_EQ((std::vector<std::string>{"none", "none"}), cmds[1].args);
}

using OpendeDeathTest = OpendeTest;

TEST_F(OpendeDeathTest, JointAssertionsAndFatalNames) {
  this->World();
  auto* h = New<zOpendeHinge2Joint>("zopendehinge2joint", "/h");
  // Before Create there is no ODE joint, and the type query asserts on the null id.
  EXPECT_DEATH(this->Tcl("/h.GetJointType"), ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeJoint::id not valid!\"");
  h->Create("/w");
  // Axes run 0 to 2, so 3 fails the range assertion.
  EXPECT_DEATH(this->Tcl("/h.SetParam fmax 3 1"), ZTEST_ASSERT_BANNER "\nexpression: \\(0 <= axis\\) && \\(axis < 3\\)");
  // Parameter names are matched by case: Fmax is not fmax and is fatal.
  EXPECT_DEATH(this->Tcl("/h.SetParam Fmax 0 1"), "zOpendeJoint::SetParam\\(\\): Unknown param Fmax!");
  // GetFeedback runs only when no feedback record is set, the case that asserts.
  EXPECT_DEATH(h->GetFeedbackRecord() ? (void)0 : (void)this->Tcl("/h.GetFeedback"),
               ZTEST_ASSERT_BANNER "\nexpression: feedback && \"Feedback disabled!\"");
  // A second Create on a joint that already has an id asserts.
  EXPECT_DEATH(h->Create("/w"), ZTEST_ASSERT_BANNER "\nexpression: 0 == this->id");
  auto* m = New<zOpendeAMotorJoint>("zopendeamotorjoint", "/m");
  m->Create("/w");
  EXPECT_DEATH(this->Tcl("/m.SetMode Euler"), "zOpendeAMotorJoint::SetMode\\(\\): Uknown mode Euler!");
  New<zOpendeBallJoint>("zopendeballjoint", "/bj")->Create("/w");
  // /w is a world, not a body, so AttachTo dies on it.
  EXPECT_DEATH(this->Tcl("/bj.AttachTo /w none"), "body1 in call to zOpendeJoint::Attach\\(\\) is invalid!");
}

}  // namespace
