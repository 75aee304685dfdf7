// The joint types: what each saves, reloading with equal getters, the
// hinge-2's axes, and the angular motor's rules and computed angle rate.
#include <cmath>

#include "opende_fixture.h"

namespace {

// Codes for the create, attach and set-parameter commands, shared by the expected command lists
// below.
const zFourCC kCrea = Z_FOURCC('C', 'R', 'E', 'A');
const zFourCC kAt = Z_FOURCC('A', 'T', '_', '_');
const zFourCC kSp = Z_FOURCC('S', 'P', '_', '_');

// Appends a vector to a list of values.
void Add(std::vector<float>& v, const vector3& a) {
  // Each vector takes three slots of a snapshot, x then y then z.
  v.push_back(a.x);
  v.push_back(a.y);
  v.push_back(a.z);
}

// Every getter of a joint of any type, in one comparable list.
std::vector<float> Snapshot(zOpendeJoint* j) {
  std::vector<float> v;
  // Every name of ParamNames on all three axes comes first, whatever the joint type, so types that
  // ignore parameters add their zero reads too.
  for (int axis = 0; axis < 3; axis++)
    for (const char* name : zOpendeJoint::ParamNames) v.push_back(j->GetParam(name, axis));
  // Only the first matching cast adds values, so the order of the branches decides which getters a
  // type is read by.
  if (auto* u = dynamic_cast<zOpendeUniversalJoint*>(j)) {
    Add(v, u->GetAnchor());
    Add(v, u->GetAxis1());
    Add(v, u->GetAxis2());
  } else if (auto* s = dynamic_cast<zOpendeSliderJoint*>(j)) {
    Add(v, s->GetAxis());
    v.push_back(s->GetPosition());
  } else if (auto* h = dynamic_cast<zOpendeHingeJoint*>(j)) {
    Add(v, h->GetAnchor());
    Add(v, h->GetAxis());
    v.push_back(h->GetAngle());
  } else if (auto* h2 = dynamic_cast<zOpendeHinge2Joint*>(j)) {
    Add(v, h2->GetAnchor());
    Add(v, h2->GetAxis1());
    Add(v, h2->GetAxis2());
  } else if (auto* b = dynamic_cast<zOpendeBallJoint*>(j)) {
    Add(v, b->GetAnchor());
  } else if (auto* m = dynamic_cast<zOpendeAMotorJoint*>(j)) {
    // Mode and axis count go in as floats so they fit the same list.
    v.push_back((float)m->GetMode());
    v.push_back((float)m->GetNumAxes());
    // Axis, relative-to body and angle are read for all three axis numbers, even beyond the axis
    // count.
    for (int axis = 0; axis < 3; axis++) {
      Add(v, m->GetAxis(axis));
      v.push_back((float)m->GetAxisRel(axis));
      v.push_back(m->GetAngle(axis));
    }
  }
  return v;
}

// Expects two snapshots to agree within the precision of saved text.
void ExpectSame(const std::vector<float>& a, const std::vector<float>& b) {
  ASSERT_EQ(a.size(), b.size());
  // Equal values skip the tolerance check; only values that differ must agree within 1e-5, the
  // resolution of six decimal places in saved text.
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) {
      EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
    }
}

class JointTypesTest : public OpendeTest {
 protected:
  void SetUp() override {
    OpendeTest::SetUp();
    this->World();
    // The bodies sit 1 apart along x at height 1, so anchors at (0.5, 1, 0) fall between them.
    this->Body("/a")->SetPosition(vector3(0, 1, 0));
    this->Body("/b")->SetPosition(vector3(1, 1, 0));
  }
  // A joint of `cls` at `path`, created in /w and attached to /a and /b.
  zOpendeJoint* Joint(const char* cls, const char* path = "/j") {
    zOpendeJoint* j = New<zOpendeJoint>(cls, path);
    j->Create("/w");
    // Both bodies are attached, which hinge-2 axes need and which RoundTrip expects in the copy.
    j->AttachTo("/a", "/b");
    return j;
  }
  // Saves `j`, loads it at "/copy" and expects equal getters; answers the saved commands.
  std::vector<SavedCmd> RoundTrip(zOpendeJoint* j, const char* file) {
    const std::vector<SavedCmd> cmds = this->Save(j, file);
    // The copy is loaded as a separate object, so the original keeps its state for the comparison.
    zOpendeJoint* copy = static_cast<zOpendeJoint*>(this->Load(file, "/copy"));
    EXPECT_NE(nullptr, copy);
    if (copy) {
      EXPECT_STREQ(j->GetJointType(), copy->GetJointType());
      EXPECT_STREQ("/a", copy->GetBodyName(0));
      EXPECT_STREQ("/b", copy->GetBodyName(1));
      ExpectSame(Snapshot(j), Snapshot(copy));
      // Releasing the copy frees /copy for later round trips.
      copy->Release();
    }
    // Loading replays the saved commands, so a refusal or ODE message in the log means one of them
    // did not take.
    EXPECT_FALSE(this->log.Has("refused")) << this->log.text;
    EXPECT_FALSE(this->log.Has("ODE ")) << this->log.text;
    return cmds;
  }
};

TEST_F(JointTypesTest, ASliderSavesOneAxisAndElevenParametersForAxisZero) {
  zOpendeJoint* j = this->Joint("zopendesliderjoint");
  // A slider uses axis 0 only: after create, attach and the axis, one parameter command per name
  // follows, each for axis 0.
  this->Tcl("/j.SetAxis 1 0 0; /j.SetParam lostop 0 -0.5; /j.SetParam histop 0 0.75; /j.SetParam bounce 0 0.25");
  const std::vector<SavedCmd> cmds = this->RoundTrip(j, "slider.n");
  std::vector<zFourCC> expected = {kCrea, kAt, Z_FOURCC('S', 'A', 'X', '_')};
  expected.insert(expected.end(), 11, kSp);
  EXPECT_EQ(expected, Codes(cmds));
  for (size_t i = 0; i < 11; i++) {
    // Parameters come out in ParamNames order, offset by the three leading commands.
    EXPECT_EQ(zOpendeJoint::ParamNames[i], cmds[3 + i].args[0]);
    EXPECT_EQ("0", cmds[3 + i].args[1]);
  }
}

TEST_F(JointTypesTest, AUniversalSavesThirtyThreeParametersAxisByAxis) {
  zOpendeJoint* j = this->Joint("zopendeuniversaljoint");
  this->Tcl("/j.SetAnchor 0.5 1 0; /j.SetAxis1 0 0 1; /j.SetAxis2 0 1 0; /j.SetParam vel 1 2; /j.SetParam fmax 1 3");
  // Three axes of eleven names give 33, in blocks per axis: i = 12 is ParamNames[1] on axis 1.
  const std::vector<SavedCmd> sp = WithCode(this->RoundTrip(j, "universal.n"), kSp);
  ASSERT_EQ(33u, sp.size());
  for (size_t i = 0; i < 33; i++) {
    EXPECT_EQ(zOpendeJoint::ParamNames[i % 11], sp[i].args[0]) << i;
    EXPECT_EQ(std::to_string(i / 11), sp[i].args[1]) << i;
  }
}

TEST_F(JointTypesTest, AUniversalAxis1AlongAxis2TurnsAxis2AwayWithoutODEMeetingParallelAxes) {
  auto* u = static_cast<zOpendeUniversalJoint*>(this->Joint("zopendeuniversaljoint"));
  this->log.text.clear();
  // Axis 1 set along the default axis 2 turns axis 2 away instead of handing ODE parallel axes.
  this->Tcl("/j.SetAnchor 0.5 1 0; /j.SetAxis1 0 1 0");
  EXPECT_TRUE(this->log.Has("SetAxis1: parallel to axis 2, which turns to"));
  EXPECT_FALSE(this->log.Has("ODE message")) << this->log.text;
  // Axis 1 keeps the requested direction and axis 2 ends at right angles to it.
  EXPECT_TRUE(u->GetAxis1().IsEqual(vector3(0, 1, 0), 1e-6f));
  EXPECT_NEAR(0.0f, u->GetAxis1().Dot(u->GetAxis2()), 1e-6f);
}

TEST_F(JointTypesTest, AHinge2SavesItsSecondAxissOwnDirection) {
  zOpendeJoint* j = this->Joint("zopendehinge2joint");
  // Axis 1 along the default axis 2 turns axis 2 out of the way first.
  this->Tcl("/j.SetAnchor 0.5 1 0; /j.SetAxis1 0 1 0");
  EXPECT_TRUE(this->log.Has("SetAxis1: parallel to axis 2, which turns to"));
  this->log.text.clear();
  // Axis 2 along x is perpendicular to axis 1 along y, so it is accepted.
  this->Tcl("/j.SetAxis2 1 0 0; /j.SetParam suspensionerp 0 0.4");
  const std::vector<SavedCmd> cmds = this->RoundTrip(j, "hinge2.n");
  const std::vector<SavedCmd> ax2 = WithCode(cmds, Z_FOURCC('S', 'A', 'X', '2'));
  ASSERT_EQ(1u, ax2.size());
  // The second axis is saved as its own direction, six decimals per component.
  EXPECT_EQ((std::vector<std::string>{"1.000000", "0.000000", "0.000000"}), ax2[0].args);
  EXPECT_EQ(33u, WithCode(cmds, kSp).size());
  // Parallel or zero axes are refused; the axes stay.
  this->Tcl("/j.SetAxis2 0 2 0; /j.SetAxis1 0 0 0");
  EXPECT_TRUE(this->log.Has("SetAxis2: parallel to axis 1, refused"));
  EXPECT_TRUE(this->log.Has("SetAxis1: a zero or non-finite axis, refused"));
  EXPECT_NEAR(1.0f, static_cast<zOpendeHinge2Joint*>(j)->GetAxis2().x, 1e-6f);
  EXPECT_NEAR(1.0f, static_cast<zOpendeHinge2Joint*>(j)->GetAxis1().y, 1e-6f);
  // A hinge-2 takes two bodies or none; its axes need both.
  this->log.text.clear();
  // A hinge-2 with one body on either side is refused each time: two calls, two messages.
  this->Tcl("/j.AttachTo /a none; /j.AttachTo none /b");
  EXPECT_EQ(2, this->log.Count("a hinge-2 joint takes two bodies or none, refused"));
  this->Tcl("/j.AttachTo none none");
  // With no bodies the axis reads as zeros.
  EXPECT_EQ((std::vector<float>{0, 0, 0}), Nums(this->Tcl("/j.GetAxis1")));
  // Setting an axis without both bodies is refused and logged.
  this->Tcl("/j.SetAxis2 0 0 1");
  EXPECT_EQ(2, this->log.Count("the joint needs both bodies attached, refused"));
  // Stepping with the bodiless hinge-2 must still succeed as a Tcl call.
  this->Tcl("/w.Step 0.01");
  // Destroying one of its bodies detaches the joint from both, so it never steps on one.
  this->Tcl("/j.AttachTo /a /b; delete /b; /w.Step 0.01");
  // After /b is deleted both ids are null, not only the one of /b, and the step runs with the
  // joint detached.
  EXPECT_EQ(nullptr, j->GetBodyId(0));
  EXPECT_EQ(nullptr, j->GetBodyId(1));
}

TEST_F(JointTypesTest, HingeBallAndFixedJointsSaveTheirOwnCommands) {
  zOpendeJoint* h = this->Joint("zopendehingejoint", "/h");
  this->Tcl("/h.SetAnchor 0.5 1 0; /h.SetAxis 0 1 0; /h.SetParam lostop 0 -1; /h.SetParam histop 0 1");
  // A hinge saves its anchor and axis after the attach, then one parameter per name for axis 0.
  std::vector<zFourCC> expected = {kCrea, kAt, Z_FOURCC('S', 'A', 'N', 'C'), Z_FOURCC('S', 'A', 'X', '_')};
  expected.insert(expected.end(), 11, kSp);
  EXPECT_EQ(expected, Codes(this->RoundTrip(h, "hinge.n")));
  h->Release();
  zOpendeJoint* b = this->Joint("zopendeballjoint", "/ball");
  this->Tcl("/ball.SetAnchor 0.5 1 0");
  // A ball joint saves only its anchor after the attach, and no parameters.
  EXPECT_EQ((std::vector<zFourCC>{kCrea, kAt, Z_FOURCC('S', 'A', '_', '_')}), Codes(this->RoundTrip(b, "ball.n")));
  b->Release();
  zOpendeJoint* f = this->Joint("zopendefixedjoint", "/fix");
  // A fixed joint saves only the create and the attach.
  this->Tcl("/fix.Fix");
  EXPECT_EQ((std::vector<zFourCC>{kCrea, kAt}), Codes(this->RoundTrip(f, "fixed.n")));
}

TEST_F(JointTypesTest, AnAngularMotorInUserAndEulerMode) {
  zOpendeJoint* j = this->Joint("zopendeamotorjoint");
  // Arguments are axis number, relative-to, then x y z: axis 0 relative to 1 along z, axis 1
  // relative to 0 along x.
  this->Tcl("/j.SetNumAxes 2; /j.SetAxis 0 1 0 0 1; /j.SetAxis 1 0 1 0 0; /j.SetAngle 0 0.3; /j.SetParam vel 1 2;"
            "/j.SetParam fmax 1 4");
  EXPECT_EQ("user", this->Tcl("/j.GetMode"));
  EXPECT_EQ("1", this->Tcl("/j.GetAxisRel 0"));
  const std::vector<SavedCmd> user = this->RoundTrip(j, "amotor.n");
  // One axis command per used axis, but three angle commands, one per axis number, and 33
  // parameters.
  EXPECT_EQ(2u, WithCode(user, Z_FOURCC('S', 'A', '_', '_')).size());
  EXPECT_EQ(3u, WithCode(user, Z_FOURCC('S', 'A', 'N', 'G')).size());
  EXPECT_EQ(33u, WithCode(user, kSp).size());
  j->Release();

  zOpendeJoint* e = this->Joint("zopendeamotorjoint", "/e");
  // In euler mode axis 0 goes on body 1 and axis 2 on body 2.
  this->Tcl("/e.SetMode euler; /e.SetAxis 0 1 1 0 0; /e.SetAxis 2 2 0 0 1");
  EXPECT_EQ("euler", this->Tcl("/e.GetMode"));
  const std::vector<SavedCmd> euler = this->RoundTrip(e, "euler.n");
  ASSERT_GE(euler.size(), 4u);
  // The third and fourth commands are fixed here, the SNA_ code and then the mode, and no angles
  // are saved.
  EXPECT_EQ(Z_FOURCC('S', 'N', 'A', '_'), euler[2].id);
  EXPECT_EQ(Z_FOURCC('S', 'M', '_', '_'), euler[3].id);
  EXPECT_EQ(std::vector<std::string>{"euler"}, euler[3].args);
  EXPECT_EQ(0u, WithCode(euler, Z_FOURCC('S', 'A', 'N', 'G')).size());
}

TEST_F(JointTypesTest, AngularMotorRulesRefuseWhatOdeWouldStopOn) {
  zOpendeJoint* j = this->Joint("zopendeamotorjoint");
  auto* m = static_cast<zOpendeAMotorJoint*>(j);
  // Three axes and a valid axis 0 along x are set first, so each refusal below can be seen not to
  // change them.
  this->Tcl("/j.SetNumAxes 3; /j.SetAxis 0 0 1 0 0");
  const struct {
    const char* cmd;
    const char* log;
  } cases[] = {
      {"/j.SetAxis 3 0 1 0 0", "SetAxis: axis number 3 refused"},
      {"/j.SetAxis -1 0 1 0 0", "SetAxis: axis number -1 refused"},
      {"/j.SetAxis 0 3 1 0 0", "relative-to number 3 refused"},
      {"/j.SetAxis 0 0 0 0 0", "SetAxis: a zero or non-finite axis, refused"},
      {"/j.SetNumAxes 4", "SetNumAxes: 4 axes refused"},
      {"/j.SetNumAxes -1", "SetNumAxes: -1 axes refused"},
      {"/j.SetAngle 5 1", "SetAngle: axis number 5 refused"},
      {"/j.GetAngle 3", "GetAngle: axis number 3 refused"},
      {"/j.GetAxis 7", "GetAxis: axis number 7 refused"},
      {"/j.GetAngleRate 3", "GetAngleRate: axis number 3 refused"},
  };
  // Axis numbers and relative-to numbers outside 0 to 2 are refused, as are axis counts -1 and 4
  // and a zero axis, each with its own log line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    this->log.text.clear();
    this->Tcl(c.cmd);
    EXPECT_TRUE(this->log.Has(c.log)) << this->log.text;
  }
  // After all the refusals, the count and axis 0 are unchanged.
  EXPECT_EQ(3, m->GetNumAxes());
  EXPECT_NEAR(1.0f, m->GetAxis(0).x, 1e-6f);
  // An axis relative to a body that is not attached.
  this->Tcl("/j.AttachTo /a none");
  this->log.text.clear();
  // Body 2 is not attached yet, so an axis relative to it is refused.
  this->Tcl("/j.SetAxis 1 2 0 1 0");
  EXPECT_TRUE(this->log.Has("relative to body 2, which is not attached, refused"));
  this->Tcl("/j.AttachTo /a /b");
  // Euler mode wants axis 0 on body 1 and axis 2 on body 2; angles are not set in it.
  this->Tcl("/j.SetMode euler");
  this->log.text.clear();
  // Axis 0 on body 2 and axis 2 on relative-to 0 break euler mode's placement, two refusals;
  // SetAngle is refused outright in this mode.
  this->Tcl("/j.SetAxis 0 2 1 0 0; /j.SetAxis 2 0 0 0 1; /j.SetAngle 0 1");
  EXPECT_EQ(2, this->log.Count("in euler mode axis"));
  EXPECT_TRUE(this->log.Has("SetAngle: angles are set in user mode only, refused"));
  // An euler motor without axes 0 and 2 cannot be stepped: the world refuses the step.
  zOpendeBody* a = static_cast<zOpendeBody*>(this->ks->Lookup("/a"));
  // Each of the three stepping commands is refused while the euler axes are missing, so gravity
  // never moves /a and its velocity stays 0.
  this->Tcl("/w.SetGravity 0 -1 0; /w.Step 0.1; /w.QuickStep 0.1; /w.StepFast1 0.1 5");
  EXPECT_EQ(3, this->log.Count("is an euler motor without independent axes 0 and 2, step refused"));
  EXPECT_EQ(0.0f, a->GetLinearVel().y);
  // With axes 0 and 2 placed, one step of 0.1 at gravity -1 gives /a a vertical velocity of -0.1.
  this->Tcl("/j.SetAxis 0 1 1 0 0; /j.SetAxis 2 2 0 0 1; /w.Step 0.1");
  EXPECT_NEAR(-0.1f, a->GetLinearVel().y, 1e-5f);
}

TEST_F(JointTypesTest, ASliderWithoutBodiesIsAtZero) {
  auto* s = New<zOpendeSliderJoint>("zopendesliderjoint", "/s");
  s->Create("/w");
  // With no bodies both position and rate read 0.
  EXPECT_EQ((std::vector<float>{0}), Nums(this->Tcl("/s.GetPosition")));
  EXPECT_EQ((std::vector<float>{0}), Nums(this->Tcl("/s.GetPositionRate")));
  s->AttachTo("/a", "/b");
  this->Tcl("/s.SetAxis 1 0 0; /b.SetLinearVel 2 0 0");
  // The first body relative to the second: the second moving along the axis gives -2.
  EXPECT_NEAR(-2.0f, s->GetPositionRate(), 1e-5f);
}

TEST_F(JointTypesTest, TheAngularMotorsRateIsComputedFromTheBodies) {
  zOpendeJoint* j = this->Joint("zopendeamotorjoint");
  // Axis 0 lies along z with relative-to 0; /a spins 3 and /b 0.5 about z, so the rate is 3 - 0.5
  // = 2.5, and /b's y spin lies off the axis and adds nothing.
  this->Tcl("/j.SetNumAxes 1; /j.SetAxis 0 0 0 0 1; /a.SetAngularVel 0 0 3; /b.SetAngularVel 0 1 0.5");
  EXPECT_EQ(std::vector<float>{2.5f}, Nums(this->Tcl("/j.GetAngleRate 0")));
  this->Tcl("/j.AttachTo none /b");
  // Without a first body the rate reads 0.
  EXPECT_EQ(std::vector<float>{0.0f}, Nums(this->Tcl("/j.GetAngleRate 0")));
  (void)j;
}

}  // namespace
