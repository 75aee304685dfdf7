// The pick server with a known camera on a graphics server without display:
// rays through pixels and relative points, the closest of two geoms on the
// ray (also inside a space nested in the picked one), direct collision and
// the flags that ask for nothing.
#include <cmath>

#include "gfx2/zcamera2.h"
#include "gfx2/zgfxserver2.h"
#include "opende/zopendegeoms.h"
#include "opende/zopendepickserver.h"
#include "opende/zopendespace.h"
#include "opende_fixture.h"

namespace {

// The camera: 90 degrees, aspect 4/3, near 1, far 100, at (0, 0, 10) looking down -z.
class PickTest : public OpendeTest {
 protected:
  void SetUp() override {
    OpendeTest::SetUp();
    this->gfx = static_cast<zGfxServer2*>(this->ks->New("zd3d9server", "/sys/servers/gfx"));
    ASSERT_NE(nullptr, this->gfx);
    this->gfx->SetCamera(zCamera2(90.0f, 4.0f / 3.0f, 1.0f, 100.0f));
    matrix44 view;
    view.Translate(vector3(0, 0, -10));  // the inverse of the camera's place
    this->gfx->SetTransform(zGfxServer2::View, view);
    this->pick = static_cast<zOpendePickServer*>(this->ks->New("zopendepickserver", "/sys/servers/pick"));
  }

  zGfxServer2* gfx = nullptr;
  zOpendePickServer* pick = nullptr;
};

void ExpectNear(const vector3& want, const vector3& got) {
  EXPECT_NEAR(want.x, got.x, 1e-4f);
  EXPECT_NEAR(want.y, got.y, 1e-4f);
  EXPECT_NEAR(want.z, got.z, 1e-4f);
}

void CountPairs(void* data, dGeomID, dGeomID) { ++*static_cast<int*>(data); }

}  // namespace

TEST_F(PickTest, PixelsAndRelativePointsGiveRaysFromTheNearToTheFarPlane) {
  // Display 640 x 480: half height tan(45 degrees) x near = 1, half width 4/3.
  const zDisplayMode2& mode = this->gfx->GetDisplayMode();
  ASSERT_EQ(640, mode.GetWidth());
  line3 corner;
  this->pick->GetPickRay(0, 0, corner);
  // Top left: x' = -1, y' = 1.
  ExpectNear(vector3(-4.0f / 3.0f, 1, 9), corner.Start());
  ExpectNear(vector3(-400.0f / 3.0f, 100, -90), corner.End());
  line3 centre, relative;
  this->pick->GetPickRay(320, 240, centre);
  this->pick->GetPickRay(0.5f, 0.5f, relative);
  ExpectNear(vector3(0, 0, 9), centre.Start());
  ExpectNear(vector3(0, 0, -90), centre.End());
  ExpectNear(centre.Start(), relative.Start());
  ExpectNear(centre.End(), relative.End());
  EXPECT_NEAR(99.0f, centre.Length(), 1e-4f);
  // An orthogonal camera gives no ray: the output keeps its value.
  zCamera2 ortho = this->gfx->GetCamera();
  ortho.SetType(1);
  this->gfx->SetCamera(ortho);
  line3 kept = corner;
  this->pick->GetPickRay(320, 240, kept);
  ExpectNear(corner.Start(), kept.Start());
  ExpectNear(corner.End(), kept.End());
}

TEST_F(PickTest, TheClosestOfTwoGeomsOnTheRayWinsAlsoInsideANestedSpace) {
  this->Tcl(
      "new zopendehashspace /s; /s.Create none\n"
      "new zopendesimplespace /inner; /inner.Create /s\n"
      "new zopendespheregeom /far; /far.Create /s; /far.SetPosition 0 0 -30\n"
      "new zopendespheregeom /near; /near.Create /inner; /near.SetPosition 0 0 -5\n"
      "new zopendeboxgeom /aside; /aside.Create /s; /aside.SetPosition 20 0 0\n");
  zOpendeSpace* s = static_cast<zOpendeSpace*>(this->ks->Lookup("/s"));
  zOpendeGeom* nearGeom = static_cast<zOpendeGeom*>(this->ks->Lookup("/near"));
  zOpendeGeom* farGeom = static_cast<zOpendeGeom*>(this->ks->Lookup("/far"));
  line3 ray;
  this->pick->GetPickRay(0.5f, 0.5f, ray);
  dContactGeom hit[2];
  ASSERT_EQ(1, this->pick->Collide(s->id, ray, 1, hit, (int)sizeof(dContactGeom), zOpendePickServer::ClosestContact));
  EXPECT_EQ(nearGeom->id, hit[0].g2);
  // From the near plane at z = 9 to the sphere's surface at z = -4.
  EXPECT_NEAR(13.0f, (float)hit[0].depth, 1e-4f);
  // The near sphere moved away: the far one is found.
  this->Tcl("/near.SetPosition 50 0 0");
  ASSERT_EQ(1, this->pick->Collide(s->id, ray, 1, hit, (int)sizeof(dContactGeom), zOpendePickServer::ClosestContact));
  EXPECT_EQ(farGeom->id, hit[0].g2);
  EXPECT_NEAR(38.0f, (float)hit[0].depth, 1e-4f);
  // Flags 0 ask for nothing.
  hit[0].g2 = farGeom->id;
  EXPECT_EQ(0, this->pick->Collide(s->id, ray, 1, hit, (int)sizeof(dContactGeom), 0));
  // A ray that misses everything answers 0.
  line3 miss(vector3(0, 90, 0), vector3(1, 90, 0));
  EXPECT_EQ(0, this->pick->Collide(s->id, miss, 1, hit, (int)sizeof(dContactGeom), zOpendePickServer::ClosestContact));
}

TEST_F(PickTest, DirectCollisionAndTheCallbackForm) {
  this->Tcl(
      "new zopendehashspace /s; /s.Create none\n"
      "new zopendespheregeom /ball; /ball.Create /s; /ball.SetPosition 0 0 -5\n");
  zOpendeGeom* ball = static_cast<zOpendeGeom*>(this->ks->Lookup("/ball"));
  zOpendeSpace* s = static_cast<zOpendeSpace*>(this->ks->Lookup("/s"));
  line3 ray;
  this->pick->GetPickRay(320, 240, ray);
  dContactGeom hit[4];
  EXPECT_EQ(1, this->pick->Collide(ball->id, ray, 4, hit, (int)sizeof(dContactGeom), zOpendePickServer::DirectCollide));
  EXPECT_NEAR(13.0f, (float)hit[0].depth, 1e-4f);
  // A space is not collided directly.
  EXPECT_EQ(0, this->pick->Collide(s->id, ray, 4, hit, (int)sizeof(dContactGeom), zOpendePickServer::DirectCollide));
  int pairs = 0;
  this->pick->Collide(s->id, &pairs, CountPairs, ray, 0);
  EXPECT_EQ(1, pairs);
  // The ray's flags follow the query's.
  this->pick->Collide(s->id, &pairs, CountPairs, ray,
                      zOpendePickServer::FirstContact | zOpendePickServer::BackfaceCull | zOpendePickServer::ClosestHit);
  bool first = false, cull = false;
  zOpendeLayer::GeomRayGetParams(this->pick->GetRay(), first, cull);
  EXPECT_TRUE(first);
  EXPECT_TRUE(cull);
  EXPECT_TRUE(zOpendeLayer::GeomRayGetClosestHit(this->pick->GetRay()));
  EXPECT_NEAR(99.0f, zOpendeLayer::GeomRayGetLength(this->pick->GetRay()), 1e-4f);
}
