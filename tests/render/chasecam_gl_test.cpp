// The chase camera drawn offscreen on OpenGL: a world script with the AI and
// physics servers, a red box with a physics component followed by the camera
// entity, and a green wall that is moved between them.
#include <string>

#include "entity/jentity.h"
#include "platform/zpdevice.h"
#include "platform/zpimage.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

struct ChaseRgb {
  int r, g, b;
};

class ChasecamGlTest : public RenderTest {
 protected:
  ChaseRgb Pixel(int x, int y) {
    zpImage img;
    zpDevice* dev = this->gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    const uint32_t c = img.GetARGB(x, y);
    return {int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff)};
  }
  // The rows of the picture's column `x` where red shows, as [first, last]; -1 when none.
  std::pair<int, int> RedRows(int x, int h) {
    zpImage img;
    zpDevice* dev = this->gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    int first = -1, last = -1;
    for (int y = 0; y < h; y++) {
      const uint32_t c = img.GetARGB(x, y);
      if (((c >> 16) & 0xff) > 150 && ((c >> 8) & 0xff) < 60) {
        if (first < 0) first = y;
        last = y;
      }
    }
    return {first, last};
  }
};

TEST_F(ChasecamGlTest, TheCameraFollowsTheBoxFromBehindAndComesInFrontOfAWallMovedBetween) {
  const int w = 160, h = 120;
  OpenScene(zpBackend::GL, w, h);
  const std::string box = SaveShape("box.n2", "box_2_2_2", vector4(1, 0, 0, 1));
  const std::string wall = SaveShape("wall.n2", "box_8_8_0.4", vector4(0, 1, 0, 1));
  this->ks->Lookup("/sys/loaders")->Release();  // the world script makes its own loader

  Tcl(R"(
set em /sys/servers/entity
new jstdshapeloader /sys/loaders/shapes
set hall [$em.newsector hall]
$em.newserver jaiserver ai
$em.newserver jodeserver physics
/sys/servers/entity/servers/physics.setgravity 0 0 0
$em.newserver jvisiblecollector visible
$em.newserver jrenderserver render
$em.newcomponent jdiscretelodshapecomponent boxShape
$em.newcomponent jdiscretelodshapecomponent wallShape
/sys/servers/entity/components/boxShape.loadfarshape ")" + box + R"("
/sys/servers/entity/components/wallShape.loadfarshape ")" + wall + R"("
set c [$em.newcomponent jodecomponent boxBody]
$c.setphystype 0
$c.setmass 2 2 2 1
$c.addbox 2 2 2 0 0 0 0 0 0 1 0
set c [$em.newcomponent jodecomponent wallBody]
$c.setphystype 1
$c.addbox 8 8 0.4 0 0 0 0 0 0 1 0
set cc [$em.newcomponent jodechasecamcomponent chasecam]

set cam [$em.newentity camera $hall 5 5 40 1 1 1]
$cam.setf [$cam.getvarhandlebyname viewAngle] 60
$cam.setf [$cam.getvarhandlebyname viewRange] 100
set box [$em.newentity box $hall 0 0 0 2 2 2]
$box.addcomponent boxShape
$box.addcomponent boxBody
$box.seti [$box.getvarhandlebyname isAlive] 1
set wall [$em.newentity wall $hall 0 3.5 60 8 8 0.4]
$wall.addcomponent wallShape
$wall.addcomponent wallBody
$cc.setlookatentity $box
$cam.addcomponent chasecam
$em.sendservermsgo SetCameraEntity $cam
)");
  jEntity* cam = static_cast<jEntity*>(this->ks->Lookup(Tcl("set cam").c_str()));
  jEntity* wallEntity = static_cast<jEntity*>(this->ks->Lookup(Tcl("set wall").c_str()));
  ASSERT_TRUE(cam && wallEntity);
  for (int i = 0; i < 3; i++) this->em->Trigger(0.02f);
  EXPECT_NEAR(15.0f, cam->GetPosition().z, 0.01f) << this->log.text;
  EXPECT_NEAR(3.5f, cam->GetPosition().y, 0.01f);

  // The box below the centre: 3.5 below the line of sight at 15, about 24 rows at 60 degrees over 120.
  const float rowsPerUnitAt15 = float(h) / (2.0f * 15.0f * 0.57735027f);
  const int boxRow = h / 2 + int(3.5f * rowsPerUnitAt15 + 0.5f);
  const ChaseRgb atBox = Pixel(w / 2, boxRow);
  EXPECT_GT(atBox.r, 150);
  EXPECT_LT(atBox.g, 60);
  const ChaseRgb centre = Pixel(w / 2, h / 2);
  EXPECT_LT(centre.r + centre.g + centre.b, 30) << "nothing at the centre";
  const std::pair<int, int> far = RedRows(w / 2, h);
  ASSERT_GE(far.first, 0);
  EXPECT_GT(far.first, h / 2);

  // The wall moved between the box and the camera: its near face 7.8 behind the ray's origin.
  wallEntity->SetPosition(vector3(0, 3.5f, 8.0f));
  Tcl("$wall.remcomponent wallBody; $wall.addcomponent wallBody");
  for (int i = 0; i < 3; i++) this->em->Trigger(0.02f);
  EXPECT_NEAR(6.8f, cam->GetPosition().z, 0.02f) << this->log.text;
  // In front of the wall the box is still seen, below the centre and larger than before.
  const std::pair<int, int> nearRows = RedRows(w / 2, h);
  ASSERT_GE(nearRows.first, 0) << "the box is visible in front of the wall";
  EXPECT_GT(nearRows.first, h / 2);
  EXPECT_GT(nearRows.second - nearRows.first, far.second - far.first);
  // The wall itself is behind the camera: no green in the picture's middle.
  const ChaseRgb mid = Pixel(w / 2, h / 2);
  EXPECT_LT(mid.g, 60);
}

}  // namespace
}  // namespace rendertest
