// The demo world's sky drawn offscreen on OpenGL through the application's
// render path (data/shaders/renderpath.xml) with the demo's sky script
// (data/scripts/sky.tcl): at noon the top rows show the noon sky colours, at
// midnight they are dark, and the cloud generator's render target
// "DynamicClouds" holds noise, not one flat value.
#include <algorithm>
#include <string>

#include "common/pixel.h"
#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jskycomponent.h"
#include "gfx2/zd3d9texture.h"
#include "gfx2/zdisplaymode2.h"
#include "kernel/zfileserver2.h"
#include "platform/zpdevice.h"
#include "platform/zpimage.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

using ztest::Pixel;
using ztest::Rgb;

class SkyGlTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    const std::string data = ztest::SourceDir() + "/data/";
    zFileServer2::Instance()->SetAssign("meshes", (data + "meshes/").c_str());
    zFileServer2::Instance()->SetAssign("textures", (data + "textures/").c_str());
    this->scene = dynamic_cast<zSceneServer*>(this->ks->New("zsceneserver", "/sys/servers/scene"));
    ASSERT_NE(nullptr, this->scene);
    ASSERT_NE(nullptr, this->NewServer(zpBackend::GL));
    this->gfx->SetDisplayMode(zDisplayMode2("sky test", zDisplayMode2::Windowed, 0, 0, (unsigned short)kW, (unsigned short)kH,
                                            false, true, "Icon"));
    this->scene->SetRenderPathFilename((data + "shaders/renderpath.xml").c_str());
    ASSERT_TRUE(this->scene->Open()) << this->log.text;
    // The demo world's frame: its servers, its sector and its camera, then the sky script.
    Tcl(R"(
set em /sys/servers/entity
$em.newsector world
$em.newserver jaiserver ai
$em.newserver jvisiblecollector visible
$em.newserver jrenderserver render
set cam [$em.newentity camera /sys/servers/entity/sectors/world 0 3.0 11 1 1 1]
$cam.setf [$cam.getvarhandlebyname viewAngle] 60
$cam.setf [$cam.getvarhandlebyname viewRange] 200
$cam.lookat 0 1.0 0
)");
    Tcl("source \"" + data + "scripts/sky.tcl\"");
    Tcl("$em.sendservermsgo SetCameraEntity $cam");
    this->sky = dynamic_cast<jSkyComponent*>(this->ks->Lookup("/sys/servers/entity/components/sky"));
    ASSERT_NE(nullptr, this->sky);
  }
  // Draws a few frames at game time t (the clock stopped) and reads the back buffer.
  void Frames(float t, zpImage& img) {
    Tcl("$skyClock.stoptime true\n$skyClock.settime " + std::to_string(t));
    for (int i = 0; i < 3; i++) this->em->Trigger(0.02f);
    zpDevice* dev = this->gfx->GetDevice();
    ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  }

  static constexpr int kW = 160, kH = 120;
  jSkyComponent* sky = nullptr;
};

TEST_F(SkyGlTest, NoonSkyColoursAtTheTopDarkAtMidnightAndNoisyCloudTarget) {
  // Noon without clouds: the top rows are the bare sky.
  Tcl("$sky.beginstate 12.0\n$sky.setcloudiness 0\n$sky.endstate");
  zpImage noon;
  Frames(12.0f, noon);
  ASSERT_FALSE(HasFatalFailure()) << this->log.text;
  // Between the noon horizon colour (0.65, 0.78, 0.95) and zenith colour (0.25, 0.45, 0.85).
  const int lo[3] = {64 - 8, 115 - 8, 217 - 8}, hi[3] = {166 + 8, 199 + 8, 242 + 8};
  for (int y = 0; y < 4; y++) {
    for (int x = 0; x < kW; x += 8) {
      const Rgb c = Pixel(noon, x, y);
      const int v[3] = {c.r, c.g, c.b};
      for (int k = 0; k < 3; k++) {
        EXPECT_GE(v[k], lo[k]) << x << "," << y << " channel " << k << "\n" << this->log.text;
        EXPECT_LE(v[k], hi[k]) << x << "," << y << " channel " << k;
      }
      if (HasFailure()) return;
    }
  }
  // Higher rows are nearer the zenith colour: bluer against red than rows lower down.
  const Rgb top = Pixel(noon, kW / 2, 0), lower = Pixel(noon, kW / 2, 20);
  EXPECT_LT(top.r, lower.r + 2);

  // The cloud generator drew noise into its render target.
  auto* target = dynamic_cast<zD3D9Texture*>(this->sky->GetCloudsTexture());
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(256, target->GetWidth());
  zpImage clouds;
  zpDevice* dev = this->gfx->GetDevice();
  ASSERT_TRUE(dev->ReadBack(target->GetRenderTargetSurface(), clouds, zpImage::BGRA8));
  int lowest = 255, highest = 0;
  for (int y = 0; y < 256; y += 4) {
    for (int x = 0; x < 256; x += 4) {
      const int v = Pixel(clouds, x, y).r;
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
  }
  EXPECT_GT(highest - lowest, 20) << lowest << " .. " << highest;
  EXPECT_GT(highest, 0) << "drawn into";

  // Midnight: the night sky, far darker.
  zpImage night;
  Frames(0.0f, night);
  const Rgb dark = Pixel(night, kW / 2, 2);
  EXPECT_LT(dark.r + dark.g + dark.b, 90) << dark.r << " " << dark.g << " " << dark.b;
  EXPECT_LT(dark.b + 60, Pixel(noon, kW / 2, 2).b);
}

}  // namespace
}  // namespace rendertest
