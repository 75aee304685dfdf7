// Heightmap colliders whose collision tree is built on a worker thread: the
// height grid's answer never skips a contact that the built triangles give,
// adding a large map does not wait for its tree, and bodies meet the surface
// as they would a tree built at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "entity/jodedeferredmesh.h"
#include "entity/jodeheightmap.h"
#include "physics_fixture.h"

namespace {

// Hills of `w` x `h` pixels: grey values 96 to 200 from a few waves.
std::vector<unsigned char> Hills(int w, int h) {
  std::vector<unsigned char> grey;
  for (int i = 0; i < h; i++) {
    for (int j = 0; j < w; j++) {
      const double v = 148.0 + 40.0 * std::sin(0.37 * j) * std::cos(0.23 * i) + 12.0 * std::sin(1.7 * (i + j));
      grey.push_back((unsigned char)std::lround(v));
    }
  }
  return grey;
}

class DeferredMeshTest : public PhysicsFixture {
 protected:
  // Loads a w x h map of the hills, `spacing` apart and `height` a grey step, into `hm`.
  bool LoadHills(jODEHeightmap& hm, int w, int h, float spacing, float height) {
    const std::string path = WriteTemp("hills.tga", ptest::GreyTga(w, h, Hills(w, h)));
    return hm.Load(ks, path.c_str(), spacing, height);
  }
};

// For boxes, spheres and rays of every size and turn around a turned and
// moved hilly map: whenever the built triangles give a contact, MayTouch
// says the geom may touch; and it clears most of the geoms above the hills.
TEST_F(DeferredMeshTest, TheHeightGridNeverSkipsAContactOfTheBuiltTriangles) {
  const int w = 33, h = 29;
  jODEHeightmap hm;
  ASSERT_TRUE(LoadHills(hm, w, h, 0.5f, 0.1f));
  jODEDeferredMesh mesh(hm.vertices, hm.indices, w, h, 0.5f);
  dGeomID standIn = zOpendeLayer::CreateTriMesh(nullptr, mesh.GetStandIn());
  dGeomID built = zOpendeLayer::CreateTriMesh(nullptr, mesh.GetData());
  const vector3 at(3.0f, -1.0f, 2.0f);
  const quaternion turn(0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f));
  for (dGeomID g : {standIn, built}) {
    zOpendeLayer::GeomSetPosition(g, at);
    zOpendeLayer::GeomSetQuaternion(g, turn);
  }
  float a[6], b[6];
  zOpendeLayer::GeomGetAABB(standIn, a);
  zOpendeLayer::GeomGetAABB(built, b);
  for (int i = 0; i < 6; i++) EXPECT_EQ(a[i], b[i]) << "the stand-in has the bounds of the triangles";

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> across(-10.0f, 10.0f), up(-4.0f, 14.0f), size(0.05f, 3.0f), unit(-1.0f, 1.0f);
  // The highest vertex: (200 - 128) * 0.1 above the map's origin.
  const float top = at.y + 7.2f;
  int touching = 0, cleared = 0, above = 0;
  for (int k = 0; k < 3000; k++) {
    dGeomID other = nullptr;
    switch (k % 3) {
      case 0: other = zOpendeLayer::CreateBox(nullptr, vector3(size(rng), size(rng), size(rng))); break;
      case 1: other = zOpendeLayer::CreateSphere(nullptr, size(rng)); break;
      default: other = dCreateRay(nullptr, 2.0 * size(rng)); break;
    }
    zOpendeLayer::GeomSetPosition(other, at + vector3(across(rng), up(rng), across(rng)));
    quaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
    q.Normalize();
    zOpendeLayer::GeomSetQuaternion(other, q);
    dContactGeom contacts[8];
    const int n = zOpendeLayer::Collide(built, other, 8, contacts, (int)sizeof(dContactGeom));
    const bool may = mesh.MayTouch(standIn, other);
    if (n > 0) {
      touching++;
      EXPECT_TRUE(may) << "geom " << k << " touches the triangles";
    }
    float box[6];
    zOpendeLayer::GeomGetAABB(other, box);
    if (box[2] > top + 0.1f) {
      above++;
      if (!may) cleared++;
    }
    zOpendeLayer::GeomDestroy(other);
  }
  EXPECT_GT(touching, 100);
  EXPECT_GT(above, 100);
  EXPECT_EQ(above, cleared) << "geoms above the highest hill need no tree";
  zOpendeLayer::GeomDestroy(standIn);
  zOpendeLayer::GeomDestroy(built);
}

// A geom above every vertex around its footprint needs no tree, however near
// a higher hill it floats: only the vertices under it count (a fighter's wide
// vision box over the demo's flat middle, next to the hills, once made the
// first step wait for the terrain's tree).
TEST_F(DeferredMeshTest, AGeomAboveTheVerticesUnderItNeedsNoTreeBesideHigherHills) {
  const int w = 65, h = 49;
  const float spacing = 0.5f;
  jODEHeightmap hm;
  ASSERT_TRUE(LoadHills(hm, w, h, spacing, 0.1f));
  jODEDeferredMesh mesh(hm.vertices, hm.indices, w, h, spacing);
  dGeomID standIn = zOpendeLayer::CreateTriMesh(nullptr, mesh.GetStandIn());
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> across(-16.0f, 16.0f), up(-4.0f, 8.0f), size(0.2f, 8.0f);
  int clear = 0, nearHigher = 0;
  for (int k = 0; k < 3000; k++) {
    const vector3 half(size(rng) / 2, size(rng) / 2, size(rng) / 2);
    const vector3 centre(across(rng), up(rng), across(rng));
    // The highest vertex within two spacings of the box's footprint, and within ten.
    float under = -1e9f, around = -1e9f;
    for (const vector3& v : hm.vertices) {
      const float dx = std::fabs(v.x - centre.x) - half.x, dz = std::fabs(v.z - centre.z) - half.z;
      if (dx <= 2 * spacing && dz <= 2 * spacing) under = std::max(under, v.y);
      if (dx <= 10 * spacing && dz <= 10 * spacing) around = std::max(around, v.y);
    }
    if (centre.y - half.y <= under + 0.05f) continue;
    clear++;
    if (centre.y - half.y < around) nearHigher++;
    dGeomID box = zOpendeLayer::CreateBox(nullptr, half * 2.0f);
    zOpendeLayer::GeomSetPosition(box, centre);
    EXPECT_FALSE(mesh.MayTouch(standIn, box)) << "box " << k << " at " << centre.x << " " << centre.y << " "
                                              << centre.z << " above " << under;
    zOpendeLayer::GeomDestroy(box);
  }
  EXPECT_GT(clear, 300);
  EXPECT_GT(nearHigher, 100) << "boxes beside hills higher than their bottom";
  zOpendeLayer::GeomDestroy(standIn);
}

// A geom given its triangles while other geoms of its space lie clean before
// it is still brought up to date before the next collide pass: ODE checks
// that every geom it pairs has fresh bounds, and ended the process when a map
// resolved after its neighbour (a slow build let the neighbour go first).
TEST_F(DeferredMeshTest, AGeomResolvedBehindACleanNeighbourHasFreshBoundsForTheNextPass) {
  const int w = 17, h = 17;
  jODEHeightmap hm;
  ASSERT_TRUE(LoadHills(hm, w, h, 1.0f, 0.05f));
  jODEDeferredMesh mesh(hm.vertices, hm.indices, w, h, 1.0f);
  dSpaceID statics = zOpendeLayer::HashSpaceCreate(nullptr);
  dSpaceID dynamics = zOpendeLayer::HashSpaceCreate(nullptr);
  dGeomID map = zOpendeLayer::CreateTriMesh(statics, mesh.GetStandIn());
  // Added later, so it lies before the map in the space's list.
  dGeomID neighbour = zOpendeLayer::CreateBox(statics, vector3(1.0f, 1.0f, 1.0f));
  zOpendeLayer::GeomSetPosition(neighbour, vector3(0.0f, 0.0f, 0.0f));
  dGeomID ball = zOpendeLayer::CreateSphere(dynamics, 30.0f);
  int pairs = 0;
  auto count = [](void* data, dGeomID, dGeomID) { ++*static_cast<int*>(data); };
  zOpendeLayer::SpaceCollide2((dGeomID)dynamics, (dGeomID)statics, &pairs, count);
  EXPECT_EQ(2, pairs);
  mesh.Resolve(map);
  pairs = 0;
  zOpendeLayer::SpaceCollide2((dGeomID)dynamics, (dGeomID)statics, &pairs, count);
  EXPECT_EQ(2, pairs);
  float box[6];
  zOpendeLayer::GeomGetAABB(map, box);
  EXPECT_NEAR(-8.5f, box[0], 1e-4f) << "the bounds of the map's own triangles";
  zOpendeLayer::GeomDestroy(ball);
  zOpendeLayer::GeomDestroy(neighbour);
  zOpendeLayer::GeomDestroy(map);
  zOpendeLayer::SpaceDestroy(dynamics);
  zOpendeLayer::SpaceDestroy(statics);
}

// A large map: adding it returns before its tree is built (the first step
// that needs the tree waits for it), and a ball on its ramp rolls down and
// comes to rest on the surface. The time of the adding against that of the
// first step can be upset by a loaded machine stalling the adding, so up to
// three maps are added side by side until one shows it; adding that waits
// for the tree is the slower of the two every time.
TEST_F(DeferredMeshTest, AddingALargeHeightmapDoesNotWaitForItsTree) {
  const int side = 513;
  std::vector<unsigned char> grey((size_t)side * side, 128);
  // A ramp along x in the middle, rising 0.02 a pixel, flat elsewhere.
  for (int i = 0; i < side; i++)
    for (int j = 250; j < 300; j++) grey[(size_t)i * side + (size_t)j] = (unsigned char)(128 + (j - 250));
  for (int i = 0; i < side; i++)
    for (int j = 300; j < side; j++) grey[(size_t)i * side + (size_t)j] = 178;
  using Clock = std::chrono::steady_clock;
  std::vector<jEntity*> balls;
  std::string times;
  bool shown = false;
  for (int k = 0; k < 3 && !shown; k++) {
    const std::string n = std::to_string(k);
    const float z = 600.0f * (float)k;
    const std::string path = WriteTemp(("large" + n + ".tga").c_str(), ptest::GreyTga(side, side, grey));
    jODEComponent* land = NewComp(("land" + n).c_str(), 1);
    const auto t0 = Clock::now();
    ASSERT_EQ(1, land->AddHeightmap(path.c_str(), 1.0f, 0.02f, vector3(0, 0, 0), quaternion(), 0, 0));
    jEntity* ground = NewEntity(("land" + n).c_str(), vector3(0, 0, z));
    ASSERT_TRUE(ground->AddComponent(("land" + n).c_str()));
    const double addMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    // Pixel column j lies at x = j - 256.5: the ramp runs from x = -6.5 (height 0) to 43.5 (height 1).
    jODEComponent* ball = NewComp(("ball" + n).c_str(), 0, 1.0f);
    ball->AddSphere(0.5f, vector3(0, 0, 0), quaternion(), 0, 0);
    jEntity* b = NewEntity(("ball" + n).c_str(), vector3(20.0f, 0.99f, z));
    ASSERT_TRUE(b->AddComponent(("ball" + n).c_str()));
    balls.push_back(b);
    const auto t1 = Clock::now();
    StepOnce();
    const double stepMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    times += " (add " + std::to_string(addMs) + " ms, first step " + std::to_string(stepMs) + " ms)";
    shown = addMs < stepMs;
  }
  EXPECT_TRUE(shown) << "adding the map waited for its tree:" << times;
  for (int i = 0; i < 400; i++) em->Trigger(0.02f);
  for (jEntity* b : balls) {
    // Some way down the ramp (height (x + 6.5) * 0.02 there), resting on it with its radius.
    const vector3 p = b->GetPosition();
    EXPECT_LT(p.x, 19.0f);
    EXPECT_NEAR(0.5f, p.y - (p.x + 6.5f) * 0.02f, 0.02f);
  }
}

// While a geom still carries the stand-in, what can never touch it leaves it
// so; its entity can go away meanwhile, and a ball dropped from above lands
// on the hills exactly where the built triangles are.
TEST_F(DeferredMeshTest, ABallFallingOntoTheHillsMeetsTheBuiltSurface) {
  const int w = 33, h = 33;
  const std::string path = WriteTemp("hills.tga", ptest::GreyTga(w, h, Hills(w, h)));
  jODEComponent* land = NewComp("land", 1);
  ASSERT_EQ(1, land->AddHeightmap(path.c_str(), 1.0f, 0.05f, vector3(0, 0, 0), quaternion(), 0, 0));
  jEntity* gone = NewEntity("gone", vector3(50, 0, 0));
  ASSERT_TRUE(gone->AddComponent("land"));
  jEntity* hills = NewEntity("hills", vector3(0, 0, 0));
  ASSERT_TRUE(hills->AddComponent("land"));
  jODEComponent* ball = NewComp("ball", 0, 1.0f);
  ball->AddSphere(0.3f, vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* b = NewEntity("ball", vector3(0.2f, 12.0f, -0.3f));
  ASSERT_TRUE(b->AddComponent("ball"));
  for (int i = 0; i < 5; i++) StepOnce();
  ASSERT_TRUE(em->DelEntity(gone->GetEntityUID()));
  for (int i = 0; i < 600; i++) em->Trigger(0.02f);
  // At rest in a hollow, touching the map's own triangles (built here at once): a sphere a little larger
  // than the ball where it lies meets them, one a little smaller does not.
  jODEHeightmap hm;
  ASSERT_TRUE(hm.Load(ks, path.c_str(), 1.0f, 0.05f));
  dTriMeshDataID data = zOpendeLayer::GeomTriMeshDataCreate();
  ASSERT_TRUE(zOpendeLayer::GeomTriMeshDataBuildSingle(data, &hm.vertices[0].x, 12, (int)hm.vertices.size(),
                                                        hm.indices.data(), (int)hm.indices.size(), 12));
  dGeomID surface = zOpendeLayer::CreateTriMesh(nullptr, data);
  EXPECT_LT(b->GetPosition().y, 11.0f) << "the ball fell";
  for (const auto& [radius, meets] : {std::pair{0.33f, true}, std::pair{0.27f, false}}) {
    dGeomID probe = zOpendeLayer::CreateSphere(nullptr, radius);
    zOpendeLayer::GeomSetPosition(probe, b->GetPosition());
    dContactGeom hit[4];
    EXPECT_EQ(meets, zOpendeLayer::Collide(probe, surface, 4, hit, (int)sizeof(dContactGeom)) > 0) << radius;
    zOpendeLayer::GeomDestroy(probe);
  }
  zOpendeLayer::GeomDestroy(surface);
  zOpendeLayer::GeomTriMeshDataDestroy(data);
}

}  // namespace
