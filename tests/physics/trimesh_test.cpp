// Tri-mesh collision geoms made from mesh files read through the graphics
// server's meshes.
#include <gtest/gtest.h>

#include <vector>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "kernel/zclass.h"
#include "common/memmesh.h"
#include "common/testenv.h"
#include "physics_fixture.h"
#include "resource/zresourceserver.h"

namespace {

// A mesh whose buffers are plain memory.
using PlainMesh = ztest::MemMesh;

// A graphics server that makes plain meshes.
class PlainMeshGfx : public zGfxServer2 {
 public:
  // The mesh is made as a ztestplainmesh through the resource server that refResource names. So
  // meshes loaded for tri-mesh geoms keep their buffers in plain memory.
  zMesh2* NewMesh(const char* rsrcName) override {
    return static_cast<zMesh2*>(this->refResource->NewResource("ztestplainmesh", rsrcName, zResource::Mesh));
  }
};

}  // namespace

// These macros register the test classes under the names that SetUp adds as modules and
// instantiates.
Z_IMPLEMENT_CLASS_NOCMDS(PlainMesh, ztestplainmesh, "zmesh2")
Z_IMPLEMENT_CLASS_NOCMDS(PlainMeshGfx, ztestplainmeshgfx, "zgfxserver2")
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zmesh2);

namespace {

class TrimeshTest : public PhysicsFixture {
 protected:
  // The base fixture runs first to provide ks. All modules must be added before ks->New can make
  // the resource server and this graphics server.
  void SetUp() override {
    PhysicsFixture::SetUp();
    Z_ADD_MODULE(ks, zresource);
    Z_ADD_MODULE(ks, zresourceserver);
    Z_ADD_MODULE(ks, zgfxserver2);
    Z_ADD_MODULE(ks, zmesh2);
    Z_ADD_MODULE(ks, ztestplainmesh);
    Z_ADD_MODULE(ks, ztestplainmeshgfx);
    rs = ks->New("zresourceserver", "/sys/servers/resource");
    gfx = ks->New("ztestplainmeshgfx", "/sys/servers/gfx");
  }
  void TearDown() override {
    // em is released before the two servers, and the servers are released before the base fixture
    // tears down.
    em->Release();
    em = nullptr;
    gfx->Release();
    rs->Release();
    PhysicsFixture::TearDown();
  }
  zRoot* rs = nullptr;
  zRoot* gfx = nullptr;
};

// A 4 x 4 floor at height 0 of two triangles, coordinates and a normal per vertex.
const char* kFloor =
    "type z3d2\nnumgroups 1\nnumvertices 4\nvertexwidth 6\nnumtris 2\nnumedges 0\nvertexcomps coord normal\n"
    "g 0 4 0 2 0 0\n"
    "v -2 0 -2 0 1 0\nv 2 0 -2 0 1 0\nv 2 0 2 0 1 0\nv -2 0 2 0 1 0\n"
    "t 0 2 1\nt 0 3 2\n";

TEST_F(TrimeshTest, ABallRestsOnAMeshFloor) {
  const std::string path = WriteTemp("floor.z3d2", kFloor);
  // The returned id 1 is the first one this component hands out.
  jODEComponent* floor = NewComp("floor", 1);
  EXPECT_EQ(1, floor->AddTrimesh(path.c_str(), vector3(0, 0, 0), quaternion(), 0, 0));
  jEntity* f = NewEntity("floor", vector3(0, 0, 0));
  ASSERT_TRUE(f->AddComponent("floor"));
  jODEComponent* ball = NewComp("ball", 0, 1.0f);
  ball->AddSphere(0.25f, vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* b = NewEntity("ball", vector3(0.3f, 1, 0.2f));
  b->AddComponent("ball");
  // 100 steps of 0.02 simulate two seconds. By then the ball, radius 0.25, should be resting with
  // its centre about 0.25 above the floor at y = 0. It starts over (0.3, 0.2), well inside the
  // floor's ±2 extent.
  for (int i = 0; i < 100; i++) em->Trigger(0.02f);
  EXPECT_NEAR(0.25f, b->GetPosition().y, 0.05f);
}

TEST_F(TrimeshTest, UnreadableMeshesAreRefusedAndConsumeAnId) {
  jODEComponent* c = NewComp("broken", 1);
  const std::string noTris = WriteTemp(
      "empty.z3d2",
      "type z3d2\nnumgroups 1\nnumvertices 3\nvertexwidth 3\nnumtris 0\nnumedges 0\nvertexcomps coord\ng 0 3 0 0 0 0\n"
      "v 0 0 0\nv 1 0 0\nv 0 0 1\n");
  // A mesh with no triangles is refused with 0, like a missing file. Each failure still uses up an
  // id.
  EXPECT_EQ(0, c->AddTrimesh(noTris.c_str(), vector3(0, 0, 0), quaternion(), 0, 0));
  EXPECT_EQ(0, c->AddTrimesh((ztest::TempRoot() + "/missing.z3d2").c_str(), vector3(0, 0, 0), quaternion(), 0, 0));
  EXPECT_EQ(2, log.Count("was unabled to load"));
  // Ids 1 and 2 went to the two refused meshes, so the sphere gets 3.
  EXPECT_EQ(3, c->AddSphere(1, vector3(0, 0, 0), quaternion(), 0, 0));
}

}  // namespace
