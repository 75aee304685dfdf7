// The demo world's sky drawn offscreen on OpenGL through the application's
// render path (data/shaders/renderpath.xml) with the demo's sky script
// (data/scripts/sky.tcl): at noon the top rows show the noon sky colours, at
// midnight they are dark, and the cloud generator's render target
// "DynamicClouds" holds noise, not one flat value. At night, with a narrow
// camera aimed at one star of the sky's star texture high up and at one just
// above the horizon, each is a round point of the size the texture gives (one
// zenith texel across), not a streak.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/pixel.h"
#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jskycomponent.h"
#include "gfx2/zd3d9texture.h"
#include "gfx2/zdisplaymode2.h"
#include "kernel/zfileserver2.h"
#include "platform/zpdevice.h"
#include "platform/zpimage.h"
#include "platform/zpimagefile.h"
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

// A star of the star texture: its texel, brightest channel and direction on the sky (the sky shader's equal-area
// projection: the texture's middle at the zenith, the circle touching its edges at the horizon).
struct TexStar {
  int x, y, value;
  vector3 dir;
};

std::vector<TexStar> StarsOf(const zpImageData& img) {
  std::vector<TexStar> stars;
  const int n = img.width;
  const std::vector<uint8_t>& px = img.Level(0);
  auto value = [&](int x, int y) {
    const uint8_t* p = &px[(size_t(y) * size_t(n) + size_t(x)) * 4];
    return int(std::max(p[0], std::max(p[1], p[2])));
  };
  for (int y = 2; y < img.height - 2; y++) {
    for (int x = 2; x < n - 2; x++) {
      if (value(x, y) == 0) continue;
      // Only a star with no other within two texels: its point stands alone.
      int others = 0;
      for (int j = -2; j <= 2; j++) {
        for (int i = -2; i <= 2; i++) others += ((i || j) && value(x + i, y + j) > 0) ? 1 : 0;
      }
      if (others) continue;
      const float px2 = (float(x) + 0.5f) / float(n) * 2.0f - 1.0f, pz = (float(y) + 0.5f) / float(n) * 2.0f - 1.0f;
      const float r2 = px2 * px2 + pz * pz;
      if (r2 >= 1.0f) continue;
      const float k = std::sqrt(2.0f - r2);
      stars.push_back({x, y, value(x, y), vector3(px2 * k, 1.0f - r2, pz * k)});
    }
  }
  return stars;
}

// The bright blob round the brightest pixel near the middle of a picture: its size where it is brighter than
// half way from the background to its peak.
struct Blob {
  int width = 0, height = 0, area = 0, peak = 0, background = 0;
  double cx = 0, cy = 0;
};

Blob BlobNearTheMiddle(const zpImage& img, int w, int h) {
  Blob b;
  std::vector<int> lumas;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) lumas.push_back(Pixel(img, x, y).Luma());
  }
  std::vector<int> sorted = lumas;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  b.background = sorted[sorted.size() / 2];
  int sx = w / 2, sy = h / 2;
  for (int y = h / 2 - 15; y <= h / 2 + 15; y++) {
    for (int x = w / 2 - 15; x <= w / 2 + 15; x++) {
      if (lumas[size_t(y * w + x)] > b.peak) {
        b.peak = lumas[size_t(y * w + x)];
        sx = x;
        sy = y;
      }
    }
  }
  const int threshold = b.background + (b.peak - b.background + 1) / 2;
  std::vector<char> seen(lumas.size(), 0);
  std::vector<std::pair<int, int>> todo = {{sx, sy}};
  int x0 = sx, x1 = sx, y0 = sy, y1 = sy;
  seen[size_t(sy * w + sx)] = 1;
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    b.area++;
    b.cx += x;
    b.cy += y;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& q : next) {
      if (q[0] < 0 || q[0] >= w || q[1] < 0 || q[1] >= h) continue;
      const size_t i = size_t(q[1] * w + q[0]);
      if (seen[i] || lumas[i] < threshold) continue;
      seen[i] = 1;
      todo.push_back({q[0], q[1]});
    }
  }
  b.cx /= b.area;
  b.cy /= b.area;
  b.width = x1 - x0 + 1;
  b.height = y1 - y0 + 1;
  return b;
}

TEST_F(SkyGlTest, StarsAreRoundPointsOneZenithTexelAcrossHighUpAndAtTheHorizon) {
  zpImageData tex;
  const std::string file = ztest::ReadFile(ztest::SourceDir() + "/data/textures/sky/stars.dds");
  std::string err;
  ASSERT_TRUE(zpDecodeDDS(file.data(), file.size(), tex, &err)) << err;
  ASSERT_EQ(zpFormat::A8R8G8B8, tex.format);
  const std::vector<TexStar> stars = StarsOf(tex);
  // A clear night: no clouds over the stars.
  Tcl("foreach t {0.0 24.0} { $sky.beginstate $t; $sky.setcloudiness 0; $sky.endstate }");
  // A narrow camera: 8 degrees from top to bottom.
  const float viewAngle = 8.0f;
  Tcl("$cam.setf [$cam.getvarhandlebyname viewAngle] " + std::to_string(viewAngle));
  const float pxPerRadian = float(kH) / 2.0f / std::tan(viewAngle * 0.5f * 3.14159265f / 180.0f);
  struct Case {
    const char* name;
    float lowest, highest;  // the star's height above the horizon, in degrees
  };
  const Case cases[] = {{"high up", 50.0f, 80.0f}, {"just above the horizon", 3.0f, 8.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TexStar* star = nullptr;
    for (const TexStar& s : stars) {
      const float up = std::asin(s.dir.y) * 180.0f / 3.14159265f;
      if (up >= c.lowest && up <= c.highest && s.value >= 200 && (!star || s.value > star->value)) star = &s;
    }
    ASSERT_NE(nullptr, star) << "a bright star stands alone at that height in the texture";
    // The dome (radius 150) stands on the ground under the camera, which is 3 high at (0, 3, 11).
    const vector3 cam(0.0f, 3.0f, 11.0f);
    const vector3 at = vector3(0.0f, 0.0f, 11.0f) + star->dir * 150.0f;
    const float distance = (at - cam).Length();
    Tcl("$cam.lookat " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z));
    zpImage night;
    Frames(0.0f, night);
    ASSERT_FALSE(HasFatalFailure()) << this->log.text;
    const Blob b = BlobNearTheMiddle(night, kW, kH);
    // One texel at the zenith spans 2 sqrt(2) / 256 radians seen from the dome's middle.
    const float across = 2.0f * std::sqrt(2.0f) / float(tex.width) * 150.0f / distance * pxPerRadian;
    SCOPED_TRACE(::testing::Message() << "texel " << star->x << "," << star->y << " peak " << b.peak << " over "
                                      << b.background << ", " << b.width << " x " << b.height << " pixels, area "
                                      << b.area << ", centre " << b.cx << "," << b.cy << ", expected " << across);
    EXPECT_GT(b.peak, b.background + 80) << "a bright point";
    EXPECT_NEAR(kW / 2.0, b.cx, 3.0) << "where the texture puts it";
    EXPECT_NEAR(kH / 2.0, b.cy, 3.0) << "where the texture puts it";
    EXPECT_LE(std::abs(b.width - b.height), 1) << "as wide as high";
    EXPECT_NEAR(across, b.width, 1.5);
    EXPECT_NEAR(across, b.height, 1.5) << "no streak";
    // A disc fills about pi / 4 of its box (a square all of it, a diamond half).
    const double fill = double(b.area) / double(b.width * b.height);
    EXPECT_GT(fill, 0.62);
    EXPECT_LT(fill, 0.92);
  }
}

}  // namespace
}  // namespace rendertest
