// The rigid body: determinism against raw ODE through Tcl, frames, the mass
// commands with the records ODE would reject, lookups of other objects.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/assertbanner.h"
#include "opende_fixture.h"

namespace {

// The body's mass record.
dMass MassOf(zOpendeBody* b) {
  dMass m;
  b->GetMass(&m);
  return m;
}

TEST_F(OpendeTest, ABodyDrivenByTclMovesBitForBitLikeRawOde) {
  const std::string out = this->Tcl(
      "new zopendeworld /dw\n"
      "/dw.SetGravity 0 -9.81 0\n"
      "new zopendebody /db\n"
      "/db.Create /dw\n"
      "/db.SetBoxMass 2.5 1 0.5 0.25\n"
      "/db.SetPosition 0.5 10 -1\n"
      "/db.SetQuaternion 0.1 0.2 0.3 0.9\n"
      "/db.SetAngularVel 1 2 3\n"
      "set out {}\n"
      "for {set i 0} {$i < 200} {incr i} {\n"
      "  /dw.Step 0.01\n"
      "  lappend out {*}[/db.GetPosition] {*}[/db.GetQuaternion]\n"
      "}\n"
      "set out");
  const std::vector<float> got = Nums(out);
  ASSERT_EQ(200u * 7u, got.size());

  // Raw ODE given the same calls, with the same single-precision inputs.
  dWorldID w = dWorldCreate();
  dWorldSetGravity(w, 0.0f, -9.81f, 0.0f);
  dBodyID b = dBodyCreate(w);
  dMass m;
  dMassSetZero(&m);
  dMassSetBox(&m, 2.5f, 1.0f, 0.5f, 0.25f);
  dBodySetMass(b, &m);
  dBodySetPosition(b, 0.5f, 10.0f, -1.0f);
  const dQuaternion q = {0.9f, 0.1f, 0.2f, 0.3f};
  dBodySetQuaternion(b, q);
  dBodySetAngularVel(b, 1.0f, 2.0f, 3.0f);
  size_t k = 0;
  int mismatches = 0;
  for (int i = 0; i < 200; i++) {
    dWorldStep(w, 0.01f);
    const dReal* p = dBodyGetPosition(b);
    const dReal* r = dBodyGetQuaternion(b);
    const float expected[7] = {(float)p[0], (float)p[1], (float)p[2], (float)r[1], (float)r[2], (float)r[3], (float)r[0]};
    for (float e : expected) {
      if (0 != std::memcmp(&e, &got[k], sizeof(float))) mismatches++;
      k++;
    }
  }
  EXPECT_EQ(0, mismatches);
  // It fell and turned.
  EXPECT_LT(got[got.size() - 6], 0.0f);
  dWorldDestroy(w);
}

TEST_F(OpendeTest, NinetyDegreesAboutYReadsBackThroughRotationAndQuaternion) {
  this->World();
  zOpendeBody* b = this->Body("/b");
  const float h = std::sqrt(0.5f);
  this->Tcl("/b.SetPosition 1 2 3; /b.SetQuaternion 0 " + std::to_string(h) + " 0 " + std::to_string(h));
  const std::vector<float> rot = Nums(this->Tcl("/b.GetRotation"));
  // Row by row: x turns to -z, z turns to x.
  const float expected[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  ASSERT_EQ(9u, rot.size());
  for (int i = 0; i < 9; i++) EXPECT_NEAR(expected[i], rot[i], 1e-6f) << i;
  const std::vector<float> q = Nums(this->Tcl("/b.GetQuaternion"));
  ASSERT_EQ(4u, q.size());
  EXPECT_TRUE(quaternion(q[0], q[1], q[2], q[3]).IsEqual(quaternion(0, h, 0, h), 1e-6f));
  const std::vector<float> p = Nums(this->Tcl("/b.GetRelPointPos 1 0 0"));
  EXPECT_NEAR(1.0f, p[0], 1e-6f);
  EXPECT_NEAR(2.0f, p[1], 1e-6f);
  EXPECT_NEAR(2.0f, p[2], 1e-6f);
  // The same rotation set as a matrix gives the same quaternion.
  b->SetQuaternion(quaternion(0, 0, 0, 1));
  this->Tcl("/b.SetRotation 0 0 -1 0 1 0 1 0 0");
  EXPECT_TRUE(b->GetQuaternion().IsEqual(quaternion(0, h, 0, h), 1e-6f));
  const vector3 back = b->GetPosRelPoint(vector3(1, 2, 2));
  EXPECT_NEAR(1.0f, back.x, 1e-6f);
  EXPECT_NEAR(0.0f, back.z, 1e-6f);
}

TEST_F(OpendeTest, AZeroQuaternionOrBrokenMatrixIsRefused) {
  this->World();
  zOpendeBody* b = this->Body("/b");
  b->SetQuaternion(quaternion(0, 0.6f, 0, 0.8f));
  this->Tcl("/b.SetQuaternion 0 0 0 0");
  matrix33 broken;
  broken.m[0][0] = INFINITY;
  b->SetRotation(broken);
  EXPECT_TRUE(b->GetQuaternion().IsEqual(quaternion(0, 0.6f, 0, 0.8f), 1e-6f));
  EXPECT_TRUE(this->log.Has("SetQuaternion: a zero or non-finite quaternion, refused"));
  EXPECT_TRUE(this->log.Has("SetRotation: the matrix is no usable rotation, refused"));
}

// A place, speed, force or torque that is not a finite number would make ODE end the process at the next step (it
// cannot normalise the body's rotation): each setter and adder refuses it with a log line, and the body steps on as
// it was.
TEST_F(OpendeTest, NonFiniteSpeedsForcesAndPlacesAreRefusedAndTheWorldStepsOn) {
  // Tcl reads no NaN (and the command reader refuses numbers beyond a float), but it reads inf.
  const char* calls[] = {
      "SetPosition inf 0 0",           "SetLinearVel 0 inf 0",          "SetAngularVel inf 0 0",
      "AddForce 0 0 -inf",             "AddTorque inf 0 0",              "AddRelForce -inf 0 0",
      "AddRelTorque 0 inf 0",          "AddForceAtPos inf 0 0 0 0 0",    "AddForceAtPos 1 0 0 0 -inf 0",
      "AddForceAtRelPos 0 0 0 inf 0 0", "AddRelForceAtPos 0 inf 0 0 0 0", "AddRelForceAtRelPos 0 0 0 0 0 inf",
      "SetForce inf 0 0",              "SetTorque 0 0 -inf",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    this->log.text.clear();
    this->Tcl("new zopendeworld /nw; new zopendebody /nb; /nb.Create /nw; /nb.SetSphereMassTotal 1 0.5; "
              "/nb.SetPosition 1 2 3; /nb.SetAngularVel 0 1 0");
    this->Tcl(std::string("/nb.") + call);
    EXPECT_TRUE(this->log.Has("not a finite number")) << this->log.text;
    const std::vector<float> got = Nums(this->Tcl("for {set i 0} {$i < 10} {incr i} {/nw.Step 0.01}; "
                                                  "concat [/nb.GetPosition] [/nb.GetQuaternion] [/nb.GetAngularVel]"));
    ASSERT_EQ(10u, got.size());
    for (float v : got) EXPECT_TRUE(std::isfinite(v)) << this->log.text;
    EXPECT_NEAR(1.0f, got[0], 1e-4f);
    EXPECT_NEAR(1.0f, got[8], 1e-4f) << "the spin it had";
    this->Release("/nb");
    this->Release("/nw");
  }
}

TEST_F(OpendeTest, AdjustMassScalesAndAddMassOfItselfDoubles) {
  this->World();
  zOpendeBody* b = this->Body("/b");
  this->Tcl("/b.SetMassParams 2 0 0 0 1 1 1 0 0 0; /b.AdjustMass 4");
  dMass m = MassOf(b);
  EXPECT_DOUBLE_EQ(4.0, m.mass);
  EXPECT_DOUBLE_EQ(2.0, m.I[0]);
  EXPECT_DOUBLE_EQ(2.0, m.I[5]);
  EXPECT_DOUBLE_EQ(2.0, m.I[10]);
  this->Tcl("/b.AddMassOf /b");
  m = MassOf(b);
  EXPECT_DOUBLE_EQ(8.0, m.mass);
  EXPECT_DOUBLE_EQ(4.0, m.I[0]);
  // ResetMass gives a new body's mass.
  this->Tcl("/b.SetSphereMassTotal 3 0.5; /b.ResetMass");
  m = MassOf(b);
  EXPECT_DOUBLE_EQ(1.0, m.mass);
  EXPECT_DOUBLE_EQ(1.0, m.I[0]);
  EXPECT_DOUBLE_EQ(0.0, m.I[1]);
  // The shapes give ODE's records.
  this->Tcl("/b.SetCapsuleMassTotal 5 3 0.5 2");
  EXPECT_DOUBLE_EQ(5.0, MassOf(b).mass);
  this->Tcl("/b.SetCylinderMass 1 2 1 1");
  EXPECT_NEAR(M_PI, MassOf(b).mass, 1e-5);
  this->Tcl("/b.SetBoxMassTotal 6 1 2 3; /b.RotateMass 0 0 -1 0 1 0 1 0 0");
  EXPECT_DOUBLE_EQ(6.0, MassOf(b).mass);
  EXPECT_NEAR(6.0 / 12.0 * (4 + 9), MassOf(b).I[10], 1e-5);
}

// The records ODE would end the process on: each leaves the mass as it was and is logged.
TEST_F(OpendeTest, RefusedMassRecordsLeaveTheMassUnchanged) {
  this->World();
  zOpendeBody* b = this->Body("/b");
  const char* cases[] = {
      "/b.SetMassParams 0 0 0 0 1 1 1 0 0 0",    "/b.SetMassParams -1 0 0 0 1 1 1 0 0 0",
      "/b.SetMassParams 1 0.5 0 0 1 1 1 0 0 0",  "/b.SetMassParams 1 0 0 0 1 1 1 2 0 0",
      "/b.SetMassParams 1 0 0 0 0 1 1 0 0 0",    "/b.TranslateMass 1 0 0",
      "/b.SetSphereMass 0 1",                    "/b.SetSphereMass 1 -1",
      "/b.SetSphereMassTotal 1 0",               "/b.SetCapsuleMass 1 0 1 1",
      "/b.SetCapsuleMass 1 4 1 1",               "/b.SetCapsuleMassTotal 1 2 0 1",
      "/b.SetCapsuleMassTotal 1 2 1 0",          "/b.SetCylinderMass -1 1 1 1",
      "/b.SetCylinderMassTotal 1 -3 1 1",        "/b.SetCylinderMassTotal 0 1 1 1",
      "/b.SetBoxMass 1 0 1 1",                   "/b.SetBoxMassTotal 0 1 1 1",
      "/b.SetBoxMassTotal 1 1 -1 1",             "/b.AdjustMass 0",
      "/b.AdjustMass -2",
  };
  b->SetBoxMassTotal(3, vector3(1, 2, 3));
  const dMass before = MassOf(b);
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    this->log.text.clear();
    this->Tcl(c);
    const dMass after = MassOf(b);
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof(dMass)));
    EXPECT_TRUE(this->log.Has("mass unchanged")) << this->log.text;
  }
  // A body that steps still has its mass.
  this->Tcl("/w.SetGravity 0 -1 0; /w.Step 0.1");
  EXPECT_NEAR(-0.1f, b->GetLinearVel().y, 1e-6f);
}

TEST_F(OpendeTest, ObjectsOfAnotherClassAreRefusedWithALogLine) {
  this->World();
  zOpendeBody* b = this->Body("/b");
  zOpendeBody* other = this->Body("/o");
  auto* j = New<zOpendeBallJoint>("zopendeballjoint", "/j");
  j->Create("/w");
  this->Tcl("/j.AttachTo /b /o");
  EXPECT_EQ("true", this->Tcl("/b.IsConnectedTo /o"));
  EXPECT_EQ("false", this->Tcl("/b.IsConnectedToExcluding /o 1"));
  EXPECT_EQ("true", this->Tcl("/b.IsConnectedToExcluding /o 2"));
  EXPECT_EQ(1, b->GetNumJoints());
  EXPECT_EQ(j->id, b->GetJoint(0));
  EXPECT_EQ(nullptr, b->GetJoint(1));
  EXPECT_EQ("false", this->Tcl("/b.IsConnectedTo /w"));
  EXPECT_TRUE(this->log.Has("IsConnectedTo: '/w' is no zopendebody, refused"));
  EXPECT_EQ("false", this->Tcl("/b.IsConnectedToExcluding /j 1"));
  EXPECT_TRUE(this->log.Has("IsConnectedToExcluding: '/j' is no zopendebody, refused"));
  auto* n = New<zOpendeBody>("zopendebody", "/n");
  this->Tcl("/n.Create /o");
  EXPECT_EQ(nullptr, n->id);
  EXPECT_TRUE(this->log.Has("Create: '/o' is no zopendeworld, refused"));
  EXPECT_NE(nullptr, other->id);
}

TEST_F(OpendeTest, ASecondCreateLeavesTheFirstBodyToTheWorld) {
  zOpendeWorld* w = this->World();
  w->SetGravity(vector3(0, -1, 0));
  zOpendeBody* b = this->Body("/b");
  dBodyID first = b->id;
  b->Create("/w");
  EXPECT_NE(first, b->id);
  b->Release();
  // The first body lives on in the world and moves with it.
  w->Step(1.0f);
  EXPECT_NEAR(-1.0, dBodyGetLinearVel(first)[1], 1e-6);
  // A body saves nothing.
  zOpendeBody* c = this->Body("/c");
  EXPECT_TRUE(this->Save(c, "body.n").empty());
}

using OpendeDeathTest = OpendeTest;

TEST_F(OpendeDeathTest, BodyAssertions) {
  this->World();
  auto* b = New<zOpendeBody>("zopendebody", "/b");
  EXPECT_DEATH(this->Tcl("/b.GetPosition"), ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeBody::id not valid!\"");
  b->Create("/w");
  EXPECT_DEATH(b->IsConnectedTo("/nothing"), ZTEST_ASSERT_BANNER "\nexpression: other && \"Body 2 not found!\"");
}

}  // namespace
