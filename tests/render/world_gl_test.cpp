// A world built by a Tcl script and drawn offscreen on OpenGL: a sector, the
// visible collector and the render server, a camera entity, and entities
// whose level-of-detail component draws procedural shapes (a red sphere, a
// green box). An entity outside the frustum is not listed and not drawn.
#include <string>

#include "common/pixel.h"
#include "entity/jentity.h"
#include "kernel/zenv.h"
#include "platform/zpdevice.h"
#include "platform/zpimage.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

using ztest::Pixel;
using ztest::Rgb;

class WorldGlTest : public RenderTest {};

TEST_F(WorldGlTest, AWorldScriptDrawsItsProceduralShapesAndLeavesOutWhatIsOutsideTheFrustum) {
  const int w = 160, h = 120;
  OpenScene(zpBackend::GL, w, h);
  const std::string ball = SaveShape("ball.n2", "sphere_0.8_24_12", vector4(1, 0, 0, 1));
  const std::string crate = SaveShape("crate.n2", "box_1.2_1.2_1.2", vector4(0, 1, 0, 1));
  this->ks->Lookup("/sys/loaders")->Release();  // the world script makes its own loader

  const std::string world = R"(
set em /sys/servers/entity
new jstdshapeloader /sys/loaders/shapes
set hall [$em.newsector hall]
$em.newserver jvisiblecollector visible
$em.newserver jrenderserver render
$em.newcomponent jdiscretelodshapecomponent ball
$em.newcomponent jdiscretelodshapecomponent crate
/sys/servers/entity/components/ball.loadfarshape ")" + ball + R"("
/sys/servers/entity/components/crate.loadfarshape ")" + crate + R"("
set cam [$em.newentity camera $hall 0 0 6 1 1 1]
$cam.setf [$cam.getvarhandlebyname viewAngle] 60
$cam.setf [$cam.getvarhandlebyname viewRange] 100
set left [$em.newentity left $hall -1.5 0 0 1.6 1.6 1.6]
$left.addcomponent ball
set right [$em.newentity right $hall 1.5 0 0 1.2 1.2 1.2]
$right.addcomponent crate
set behind [$em.newentity behind $hall 0 0 12 1.6 1.6 1.6]
$behind.addcomponent ball
$em.sendservermsgo SetCameraEntity $cam
)";
  Tcl(world);
  this->em->Trigger(0.02f);  // the collector's first frame draws nothing
  this->em->Trigger(0.02f);

  std::vector<std::string> listed;
  for (jEntity* e = this->em->firstVisible; e; e = e->GetNextVisible()) listed.push_back(e->GetEntityName());
  EXPECT_EQ((std::vector<std::string>{"left", "right"}), listed);
  auto* instances = dynamic_cast<zEnv*>(this->ks->Lookup("/sys/var/sceneInstances"));
  ASSERT_NE(nullptr, instances);
  EXPECT_EQ(2, instances->GetI()) << "two render contexts attached\n" << this->log.text;

  zpImage img;
  zpDevice* dev = this->gfx->GetDevice();
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  // 60 degrees over 120 pixels at distance 6: about 17.3 pixels a unit.
  const float pixelsPerUnit = float(h) / (2.0f * 6.0f * 0.57735027f);
  const int dx = int(1.5f * pixelsPerUnit + 0.5f);
  const Rgb sphere = Pixel(img, w / 2 - dx, h / 2);
  const Rgb box = Pixel(img, w / 2 + dx, h / 2);
  EXPECT_GT(sphere.r, 200);
  EXPECT_LT(sphere.g, 40);
  EXPECT_GT(box.g, 200);
  EXPECT_LT(box.r, 40);
  // The sphere's edge: 0.8 units from its centre.
  const int edge = int(0.8f * pixelsPerUnit);
  EXPECT_GT(Pixel(img, w / 2 - dx, h / 2 - edge + 3).r, 200);
  EXPECT_LT(Pixel(img, w / 2 - dx, h / 2 - edge - 3).r, 40);
  // Between and around the shapes the clear colour (black) shows.
  for (const auto& p : {std::pair<int, int>{w / 2, h / 2}, {3, 3}, {w - 3, h - 3}, {w / 2, 5}}) {
    const Rgb c = Pixel(img, p.first, p.second);
    EXPECT_LT(c.r + c.g + c.b, 30) << p.first << "," << p.second;
  }
}

}  // namespace
}  // namespace rendertest
