// The ODE layer: conversions, set-up counting, log routing and the checks
// that keep ODE from ending the process.
#include <gtest/gtest.h>

#include <cmath>

#include "common/assertbanner.h"
#include "common/capturelog.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendelayer.h"

namespace {

class OdeLayerTest : public ::testing::Test {
 protected:
  // The kernel server and its log handler come first so anything logged while the zOpendeUse,
  // world or space is made lands in log. TearDown undoes this in reverse: space, world, use,
  // handler, server.
  void SetUp() override {
    ks = new zKernelServer;
    ks->SetLogHandler(&log);
    use = new zOpendeUse;
    world = zOpendeLayer::WorldCreate();
    space = zOpendeLayer::HashSpaceCreate(nullptr);
  }
  void TearDown() override {
    zOpendeLayer::SpaceDestroy(space);
    zOpendeLayer::WorldDestroy(world);
    delete use;
    // The handler is cleared while the server still exists, so the server is never left pointing
    // at a log past this test.
    ks->SetLogHandler(nullptr);
    delete ks;
  }
  zKernelServer* ks = nullptr;
  zOpendeUse* use = nullptr;
  ztest::CaptureLog log;
  dWorldID world = nullptr;
  dSpaceID space = nullptr;
};

TEST(OdeLayerConvert, QuaternionOrderAndMatrixTranspose) {
  dReal r[4];
  // The quaternion's x, y, z, w become ODE's w, x, y, z. Here w 0.9 lands in r[0], x 0.1 in r[1]
  // and z 0.3 in r[3], and converting back must give the same four values.
  zOdeFromQuaternion(quaternion(0.1f, 0.2f, 0.3f, 0.9f), r);
  EXPECT_FLOAT_EQ(0.9f, (float)r[0]);
  EXPECT_FLOAT_EQ(0.1f, (float)r[1]);
  EXPECT_FLOAT_EQ(0.3f, (float)r[3]);
  quaternion q;
  zOdeToQuaternion(r, q);
  EXPECT_TRUE(q.IsEqual(quaternion(0.1f, 0.2f, 0.3f, 0.9f), 1e-7f));

  matrix33 m;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m.m[i][j] = (float)(i * 3 + j + 1);
  dMatrix3 o;
  zOdeFromMatrix33(m, o);
  // ODE row 0 is the matrix33's column 0; the fourth real of each row is 0.
  EXPECT_EQ(1.0, o[0]);
  EXPECT_EQ(4.0, o[1]);
  EXPECT_EQ(7.0, o[2]);
  EXPECT_EQ(0.0, o[3]);
  // Index 4 starts ODE's second row because each row holds four reals. Its 2 is m[0][1], the top
  // of column 1.
  EXPECT_EQ(2.0, o[4]);
  matrix33 back;
  zOdeToMatrix33(o, back);
  // Compared exactly, since small whole numbers pass from float to dReal and back unchanged.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(m.m[i][j], back.m[i][j]);
}

TEST(OdeLayerUse, CountsUsersAndRoutesMessagesToTheLog) {
  zKernelServer* ks = new zKernelServer;
  ztest::CaptureLog log;
  ks->SetLogHandler(&log);
  // Counts are checked against the value on entry, not against zero, because the count is read
  // through a static call.
  const int before = zOpendeUse::GetUseCount();
  {
    zOpendeUse a;
    EXPECT_EQ(before + 1, zOpendeUse::GetUseCount());
    {
      zOpendeUse b;
      EXPECT_EQ(before + 2, zOpendeUse::GetUseCount());
    }
    EXPECT_EQ(before + 1, zOpendeUse::GetUseCount());
    // Sent while a use is still alive. The captured line joins the code 7 and the formatted text
    // after "ODE message".
    dMessage(7, "reported %d", 42);
  }
  EXPECT_EQ(before, zOpendeUse::GetUseCount());
  EXPECT_TRUE(log.Has("ODE message 7: reported 42")) << log.text;
  ks->SetLogHandler(nullptr);
  delete ks;
}

TEST_F(OdeLayerTest, BodyPoseRoundTripsInDoublePrecision) {
  dBodyID b = zOpendeLayer::BodyCreate(world);
  zOpendeLayer::BodySetPosition(b, vector3(1.5f, -2.25f, 3.0f));
  quaternion q;
  q.SetRotateAxisAngle(vector3(0, 1, 0), 0.7f);
  zOpendeLayer::BodySetQuaternion(b, q);
  // Compared exactly: 1.5 and -2.25 are exact in float, so a round trip through a wider dReal
  // returns them unchanged.
  EXPECT_EQ(vector3(1.5f, -2.25f, 3.0f).x, zOpendeLayer::BodyGetPosition(b).x);
  EXPECT_FLOAT_EQ(-2.25f, zOpendeLayer::BodyGetPosition(b).y);
  EXPECT_TRUE(zOpendeLayer::BodyGetQuaternion(b).IsEqual(q, 1e-6f));
  // The rotation matrix agrees with the quaternion: the body's x axis turned about y.
  const matrix33 m = zOpendeLayer::BodyGetRotation(b);
  const vector3 xAxis = q.Rotate(vector3(1, 0, 0));
  // Row 0 of the returned matrix33 is checked against the rotated x axis, so in this layer the
  // rows hold the body's axes.
  EXPECT_NEAR(xAxis.x, m.m[0][0], 1e-6f);
  EXPECT_NEAR(xAxis.z, m.m[0][2], 1e-6f);
  EXPECT_TRUE(zOpendeLayer::BodyIsEnabled(b));
  zOpendeLayer::BodyDisable(b);
  EXPECT_FALSE(zOpendeLayer::BodyIsEnabled(b));
  zOpendeLayer::BodyDestroy(b);
}

TEST_F(OdeLayerTest, MassesOdeWouldAbortOnAreRefused) {
  dBodyID b = zOpendeLayer::BodyCreate(world);
  struct Case {
    const char* what;
    float mass;
    vector3 lengths;
    bool ok;
  } cases[] = {
      {"box", 2.0f, vector3(1, 1, 1), true},
      {"zero mass", 0.0f, vector3(1, 1, 1), false},
      {"negative mass", -1.0f, vector3(1, 1, 1), false},
      {"flat box", 1.0f, vector3(1, 0, 1), true},
      {"box of no size", 1.0f, vector3(0, 0, 0), false},
      {"not finite", NAN, vector3(1, 1, 1), false},
  };
  for (const Case& c : cases) {
    dMass m;
    // Each case starts from a zeroed dMass so nothing is left over from the case before.
    zOpendeLayer::MassSetZero(&m);
    zOpendeLayer::MassSetBoxTotal(&m, c.mass, c.lengths);
    EXPECT_EQ(c.ok, zOpendeLayer::BodySetMass(b, &m)) << c.what;
  }
  dMass shifted;
  zOpendeLayer::MassSetZero(&shifted);
  zOpendeLayer::MassSetSphereTotal(&shifted, 1.0f, 0.5f);
  // Moving the sphere's mass by 1 along x puts its centre of mass off the body's origin, and
  // BodySetMass refuses that with a log line under its own name.
  dMassTranslate(&shifted, 1, 0, 0);
  EXPECT_FALSE(zOpendeLayer::BodySetMass(b, &shifted));
  EXPECT_TRUE(log.Has("zOpendeLayer::BodySetMass")) << log.text;
  dMass got;
  zOpendeLayer::BodyGetMass(b, &got);
  EXPECT_DOUBLE_EQ(1.0, got.mass);  // the last accepted mass stays
  zOpendeLayer::BodyDestroy(b);
}

TEST_F(OdeLayerTest, NonPlaceableGeomsAndSpacesAreRefused) {
  dGeomID plane = zOpendeLayer::CreatePlane(space, 0, 1, 0, 0);
  zOpendeLayer::GeomSetPosition(plane, vector3(1, 2, 3));
  EXPECT_TRUE(log.Has("GeomSetPosition: the geom is not placeable"));
  dBodyID b = zOpendeLayer::BodyCreate(world);
  zOpendeLayer::GeomSetBody(plane, b);
  EXPECT_EQ(nullptr, zOpendeLayer::GeomGetBody(plane));
  dSpaceID inner = zOpendeLayer::HashSpaceCreate(nullptr);
  // A space is passed as a geom. It is not placeable, so the call is refused with a log line.
  zOpendeLayer::GeomSetQuaternion((dGeomID)inner, quaternion());
  EXPECT_TRUE(log.Has("GeomSetQuaternion: the geom is not placeable"));
  // A geom in one space cannot join another.
  dGeomID s = zOpendeLayer::CreateSphere(space, 1.0f);
  zOpendeLayer::SpaceAdd(inner, s);
  EXPECT_TRUE(log.Has("SpaceAdd: the geom already is in a space"));
  EXPECT_EQ(space, zOpendeLayer::GeomGetSpace(s));
  // ... nor go into a transform.
  dGeomID t = zOpendeLayer::CreateGeomTransform(space);
  // s already belongs to space, so the transform refuses it and stays empty. plane, s and t are
  // left to the fixture's space.
  zOpendeLayer::GeomTransformSetGeom(t, s);
  EXPECT_EQ(nullptr, zOpendeLayer::GeomTransformGetGeom(t));
  zOpendeLayer::SpaceDestroy(inner);
  zOpendeLayer::BodyDestroy(b);
}

TEST_F(OdeLayerTest, ClassSpecificCallsCheckTheClass) {
  dGeomID box = zOpendeLayer::CreateBox(space, vector3(1, 2, 3));
  // On a box the sphere accessor returns 0 instead of reaching ODE.
  EXPECT_EQ(0.0f, zOpendeLayer::GeomSphereGetRadius(box));
  zOpendeLayer::GeomRaySet(box, vector3(0, 0, 0), vector3(0, 1, 0));
  EXPECT_TRUE(log.Has("GeomRaySet: geom is not of class"));
  EXPECT_FLOAT_EQ(2.0f, zOpendeLayer::GeomBoxGetLengths(box).y);
  dGeomID cap = zOpendeLayer::CreateCCylinder(space, 0.5f, 2.0f);
  EXPECT_EQ(dCapsuleClass, zOpendeLayer::GeomGetClass(cap));
  float r, l;
  zOpendeLayer::GeomCCylinderGetParams(cap, r, l);
  EXPECT_FLOAT_EQ(0.5f, r);
  EXPECT_FLOAT_EQ(2.0f, l);
  // A negative radius and an infinite length give no geom at all.
  EXPECT_EQ(nullptr, zOpendeLayer::CreateSphere(space, -1.0f));
  EXPECT_EQ(nullptr, zOpendeLayer::CreateBox(space, vector3(1, INFINITY, 1)));
  dGeomID t = zOpendeLayer::CreateGeomTransform(space);
  dGeomID ray = zOpendeLayer::CreateRay(nullptr, 3.0f);
  zOpendeLayer::GeomTransformSetGeom(t, ray);
  zOpendeLayer::GeomTransformSetCleanup(t, true);
  EXPECT_EQ(dRayClass, zOpendeLayer::GeomGetInnerClass(t));
  // For a transform the wrapped geom's class is given; for any other geom, its own class.
  EXPECT_EQ(dBoxClass, zOpendeLayer::GeomGetInnerClass(box));
}

TEST_F(OdeLayerTest, CollideChecksBufferAndStride) {
  // Made in no space, so each is destroyed by hand. Radii 1 and 1 with centres 1.5 apart overlap
  // by 2 - 1.5 = 0.5, the expected depth.
  dGeomID a = zOpendeLayer::CreateSphere(nullptr, 1.0f);
  dGeomID b = zOpendeLayer::CreateSphere(nullptr, 1.0f);
  zOpendeLayer::GeomSetPosition(b, vector3(1.5f, 0, 0));
  dContact contacts[4];
  EXPECT_EQ(0, zOpendeLayer::Collide(a, b, 0, &contacts[0].geom, sizeof(dContact)));
  // A stride of 4 bytes is smaller than a dContact, so the call is refused and returns 0, as it
  // does for zero contacts.
  EXPECT_EQ(0, zOpendeLayer::Collide(a, b, 4, &contacts[0].geom, 4));
  EXPECT_EQ(1, zOpendeLayer::Collide(a, b, 4, &contacts[0].geom, sizeof(dContact)));
  EXPECT_NEAR(0.5, contacts[0].geom.depth, 1e-6);
  zOpendeLayer::GeomDestroy(a);
  zOpendeLayer::GeomDestroy(b);
}

TEST_F(OdeLayerTest, TriangleDataIsCheckedBeforeBuilding) {
  // Four vertices make a unit square in the y = 0 plane. Vertex and triangle strides of 12 bytes
  // are three floats and three indices.
  const float verts[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  const unsigned int good[] = {0, 2, 1, 1, 2, 3};
  const unsigned int outside[] = {0, 2, 4};
  struct Case {
    const char* what;
    int vertexCount;
    const unsigned int* indices;
    int indexCount;
    bool ok;
  } cases[] = {
      {"two triangles", 4, good, 6, true},
      {"no triangles", 4, good, 0, false},
      {"not a multiple of 3", 4, good, 4, false},
      {"index outside", 4, outside, 3, false},
      {"too few vertices", 2, good, 3, false},
      {"no indices", 4, nullptr, 3, false},
  };
  for (const Case& c : cases) {
    dTriMeshDataID d = zOpendeLayer::GeomTriMeshDataCreate();
    EXPECT_EQ(c.ok, zOpendeLayer::GeomTriMeshDataBuildSingle(d, verts, 12, c.vertexCount, c.indices, c.indexCount, 12))
        << c.what;
    zOpendeLayer::GeomTriMeshDataDestroy(d);
  }
  dTriMeshDataID d = zOpendeLayer::GeomTriMeshDataCreate();
  ASSERT_TRUE(zOpendeLayer::GeomTriMeshDataBuildSingle(d, verts, 12, 4, good, 6, 12));
  dGeomID mesh = zOpendeLayer::CreateTriMesh(space, d);
  dGeomID ball = zOpendeLayer::CreateSphere(nullptr, 0.5f);
  // The ball's bottom is at 0.25 - 0.5 = -0.25, below the square, so at least one contact is
  // expected.
  zOpendeLayer::GeomSetPosition(ball, vector3(0.5f, 0.25f, 0.5f));
  dContact contacts[4];
  EXPECT_GE(zOpendeLayer::Collide(ball, mesh, 4, &contacts[0].geom, sizeof(dContact)), 1);
  zOpendeLayer::GeomDestroy(ball);
  zOpendeLayer::GeomDestroy(mesh);
  zOpendeLayer::GeomTriMeshDataDestroy(d);
}

TEST_F(OdeLayerTest, JointsRefuseOneBodyTwiceAndTheWrongType) {
  dBodyID a = zOpendeLayer::BodyCreate(world);
  dBodyID b = zOpendeLayer::BodyCreate(world);
  dJointID u = zOpendeLayer::JointCreateUniversal(world, nullptr);
  EXPECT_FALSE(zOpendeLayer::JointAttach(u, a, a));
  EXPECT_TRUE(zOpendeLayer::JointAttach(u, a, b));
  // Connected by the universal joint, so excluding contact joints still finds a link, while
  // excluding universal joints finds none.
  EXPECT_TRUE(zOpendeLayer::AreConnectedExcluding(a, b, dJointTypeContact));
  EXPECT_FALSE(zOpendeLayer::AreConnectedExcluding(a, b, dJointTypeUniversal));
  dJointID ball = zOpendeLayer::JointCreateBall(world, nullptr);
  zOpendeLayer::JointSetUniversalAxis1(ball, vector3(1, 0, 0));
  EXPECT_TRUE(log.Has("JointSetUniversalAxis1: joint is not of type"));
  zOpendeLayer::JointSetUniversalParam(u, dParamHiStop, 1.0f);
  // Read back through ODE itself, not the wrapper, to show the value really reached the joint.
  EXPECT_FLOAT_EQ(1.0f, (float)dJointGetUniversalParam(u, dParamHiStop));
  zOpendeLayer::JointDestroy(ball);
  zOpendeLayer::JointDestroy(u);
  zOpendeLayer::BodyDestroy(a);
  zOpendeLayer::BodyDestroy(b);
}

// Both axes of a universal joint set at once, from ODE's start (axis 1 x, axis 2 y), on a joint between two bodies
// and on one between a body and the world: no order of single axis calls may pass two parallel axes to ODE.
TEST_F(OdeLayerTest, UniversalAxesAreSetWithoutEverBeingParallel) {
  struct Case {
    const char* what;
    vector3 axis1, axis2;
  };
  // Seen from the start (axis 1 x, axis 2 y): setting axis 1 first in the first case makes both
  // axes y. Setting axis 2 first in the second case makes both x. In the swap, either order passes
  // a parallel pair.
  const Case cases[] = {
      {"axis 1 onto axis 2 as it was", vector3(0, 1, 0), vector3(0, 0, 1)},
      {"axis 2 onto axis 1 as it was", vector3(0, 0, 1), vector3(1, 0, 0)},
      {"the two trade places", vector3(0, 1, 0), vector3(1, 0, 0)},
      {"neither meets the other", vector3(0, 0, 1), vector3(0, 1, 0)},
  };
  for (bool toWorld : {false, true}) {
    for (const Case& c : cases) {
      log.text.clear();
      // With a null, the joint ties b to the static world.
      dBodyID a = toWorld ? nullptr : zOpendeLayer::BodyCreate(world);
      dBodyID b = zOpendeLayer::BodyCreate(world);
      dJointID u = zOpendeLayer::JointCreateUniversal(world, nullptr);
      ASSERT_TRUE(zOpendeLayer::JointAttach(u, a, b));
      zOpendeLayer::JointSetUniversalAnchor(u, vector3(0, 1, 0));
      EXPECT_TRUE(zOpendeLayer::JointSetUniversalAxes(u, c.axis1, c.axis2)) << c.what;
      EXPECT_TRUE(zOpendeLayer::JointGetUniversalAxis1(u).IsEqual(c.axis1, 1e-6f)) << c.what << " to world " << toWorld;
      EXPECT_TRUE(zOpendeLayer::JointGetUniversalAxis2(u).IsEqual(c.axis2, 1e-6f)) << c.what << " to world " << toWorld;
      // Every line that ODE itself sends reads "ODE message ...", so this shows ODE never
      // complained.
      EXPECT_FALSE(log.Has("ODE")) << c.what << " to world " << toWorld << "\n" << log.text;
      zOpendeLayer::JointDestroy(u);
      zOpendeLayer::BodyDestroy(b);
      if (a) zOpendeLayer::BodyDestroy(a);
    }
  }
  // A zero axis and a parallel pair are refused; the joint keeps its axes.
  dBodyID b = zOpendeLayer::BodyCreate(world);
  dJointID u = zOpendeLayer::JointCreateUniversal(world, nullptr);
  ASSERT_TRUE(zOpendeLayer::JointAttach(u, nullptr, b));
  const vector3 was1 = zOpendeLayer::JointGetUniversalAxis1(u), was2 = zOpendeLayer::JointGetUniversalAxis2(u);
  log.text.clear();
  EXPECT_FALSE(zOpendeLayer::JointSetUniversalAxes(u, vector3(0, 0, 0), vector3(0, 0, 1)));
  EXPECT_TRUE(log.Has("JointSetUniversalAxes: an axis is zero or not finite"));
  // Opposite directions and different lengths still count as parallel.
  EXPECT_FALSE(zOpendeLayer::JointSetUniversalAxes(u, vector3(0, 0, 2), vector3(0, 0, -1)));
  EXPECT_TRUE(log.Has("JointSetUniversalAxes: the two axes are parallel"));
  EXPECT_TRUE(zOpendeLayer::JointGetUniversalAxis1(u).IsEqual(was1, 1e-6f));
  EXPECT_TRUE(zOpendeLayer::JointGetUniversalAxis2(u).IsEqual(was2, 1e-6f));
  EXPECT_FALSE(log.Has("ODE")) << log.text;
  zOpendeLayer::JointDestroy(u);
  zOpendeLayer::BodyDestroy(b);
}

TEST_F(OdeLayerTest, StepSizeMustBePositive) {
  dBodyID b = zOpendeLayer::BodyCreate(world);
  zOpendeLayer::BodySetPosition(b, vector3(0, 10, 0));
  zOpendeLayer::WorldSetGravity(world, vector3(0, -10, 0));
  // A zero step is refused before it reaches ODE, so the body stays at y 10. The 0.1 step that
  // follows moves it down under gravity -10.
  zOpendeLayer::WorldQuickStep(world, 0.0f);
  EXPECT_TRUE(log.Has("WorldQuickStep: step size must be above 0"));
  EXPECT_FLOAT_EQ(10.0f, zOpendeLayer::BodyGetPosition(b).y);
  zOpendeLayer::WorldQuickStep(world, 0.1f);
  EXPECT_LT(zOpendeLayer::BodyGetPosition(b).y, 10.0f);
  zOpendeLayer::BodyDestroy(b);
}

TEST_F(OdeLayerTest, FeedbackOfAJointWithoutItIsFatal) {
  dJointID j = zOpendeLayer::JointCreateBall(world, nullptr);
  // The death runs in a child process, so the parent still reaches JointDestroy.
  EXPECT_DEATH(zOpendeLayer::JointGetFeedback(j), std::string(ztest::kAssertBanner) + ".*feedback && \"Feedback disabled!\"");
  zOpendeLayer::JointDestroy(j);
}

}  // namespace
