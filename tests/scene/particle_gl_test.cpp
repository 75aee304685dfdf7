// Particles drawn for real: offscreen on OpenGL through a render path with
// shaders:particle.fx, read back. A particle node emits textured quads that
// face the camera from any side; 10,000 live particles update and draw.
#include <algorithm>

#include "common/pixel.h"
#include "gfx2/zcamera2.h"
#include "particle_node_fixture.h"
#include "platform/zpdevice.h"

namespace scenetest {
namespace {

using ztest::Pixel;
using ztest::Rgb;

// The box of pixels that differ from the clear colour (black), and what the checker left in it.
struct Footprint {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int yellow = 0, blue = 0, lit = 0;
  int Width() const { return maxX - minX + 1; }
  int Height() const { return maxY - minY + 1; }
  int CentreX() const { return (minX + maxX) / 2; }
  int CentreY() const { return (minY + maxY) / 2; }
};

Footprint Measure(const zpImage& img, int w, int h) {
  Footprint f;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const Rgb p = Pixel(img, x, y);
      if (p.r + p.g + p.b < 30) continue;
      f.lit++;
      f.minX = std::min(f.minX, x);
      f.maxX = std::max(f.maxX, x);
      f.minY = std::min(f.minY, y);
      f.maxY = std::max(f.maxY, y);
      if (p.r > 150 && p.g > 150 && p.b < 100) f.yellow++;
      if (p.b > 150 && p.r < 100) f.blue++;
    }
  }
  return f;
}

class ParticleGlTest : public ParticleNodeTest {
 protected:
  static constexpr int w = 320, h = 240;
  void Open() {
    OpenScene(zpBackend::GL, ParticlePath(), w, h);
    gfx->SetCamera(zCamera2(60.0f, float(w) / float(h), 0.5f, 50.0f));
  }
  zpImage Read() {
    zpImage img;
    zpDevice* dev = gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    return img;
  }
};

TEST_F(ParticleGlTest, ParticlesAreTexturedQuadsThatFaceTheCameraFromEverySide) {
  Open();
  zParticleShapeNode* n = Node("/usr/p");  // every particle sits at the origin, size 1
  zRenderContext* rc = Context(n);
  // Seen from +z, 5 units away.
  viewer.SetTranslation(vector3(0.0f, 0.0f, 5.0f));
  Frame(0.0f, {rc});
  Frame(0.5f, {rc});
  Frame(0.6f, {rc});  // five living particles, all at the origin
  EXPECT_EQ(10, Stat("parNumDrawnPrimitives"));
  const Footprint front = Measure(Read(), w, h);
  // 1 unit at distance 5 with a 60-degree view over 240 pixels.
  const float pixelsPerUnit = float(h) / (2.0f * 5.0f * 0.57735027f);
  EXPECT_NEAR(pixelsPerUnit, front.Width(), 3.0f);
  EXPECT_NEAR(pixelsPerUnit, front.Height(), 3.0f);
  EXPECT_NEAR(w / 2, front.CentreX(), 2);
  EXPECT_NEAR(h / 2, front.CentreY(), 2);
  EXPECT_GT(front.lit, int(0.9f * pixelsPerUnit * pixelsPerUnit)) << "a filled square";
  EXPECT_GT(front.yellow, 100) << "the checker texture shows";
  EXPECT_GT(front.blue, 100);

  // Seen from +x, looking along -x: a flat quad would show its edge; a billboard the same square.
  viewer = matrix44(vector4(0, 0, -1, 0), vector4(0, 1, 0, 0), vector4(1, 0, 0, 0), vector4(5, 0, 0, 1));
  Frame(0.7f, {rc});
  const Footprint side = Measure(Read(), w, h);
  EXPECT_NEAR(front.Width(), side.Width(), 2);
  EXPECT_NEAR(front.Height(), side.Height(), 2);
  EXPECT_NEAR(w / 2, side.CentreX(), 2);
  EXPECT_GT(side.yellow, 100);
  EXPECT_GT(side.blue, 100);

  // The colour curve tints the texture: yellow texels turn red, blue ones nearly black.
  Tcl("/usr/p.setparticlergb 1 0 0 1 0 0 1 0 0 1 0 0 0.2 0.8");
  viewer = matrix44();
  viewer.SetTranslation(vector3(0.0f, 0.0f, 5.0f));
  Frame(0.8f, {rc});
  const zpImage tinted = Read();
  int red = 0, other = 0;
  for (int y = front.minY + 3; y <= front.maxY - 3; y++) {
    for (int x = front.minX + 3; x <= front.maxX - 3; x++) {
      const Rgb p = Pixel(tinted, x, y);
      if (p.r > 150 && p.g < 20 && p.b < 20) red++;
      if (p.g > 20 || p.b > 20) other++;
    }
  }
  EXPECT_GT(red, 100) << "yellow texels tinted red";
  EXPECT_EQ(0, other) << "no green or blue is left";
  // The alpha curve fades them: at alpha 0 only the clear colour shows.
  Tcl("/usr/p.setparticlealpha 0 0 0 0 0.2 0.8 0 0 0");
  Frame(0.9f, {rc});
  EXPECT_GT(Stat("parNumDrawnPrimitives"), 10);
  EXPECT_EQ(0, Measure(Read(), w, h).lit);
}

TEST_F(ParticleGlTest, TenThousandLiveParticlesUpdateAndDraw) {
  Open();
  zParticleShapeNode* n = Node("/usr/p");
  // 100,000 a second for 100 s: the ring is clamped to the pool's 10,000.
  Tcl("/usr/p.setemissionfrequency 100000 100000 100000 100000 0.2 0.8 0 0 0;"
      "/usr/p.setparticlestartvelocity 1 1 1 1 0.2 0.8 0 0 0; /usr/p.setspreadangle 180;"
      "/usr/p.setparticlescale 0.05 0.05 0.05 0.05 0.2 0.8 0 0 0; /usr/p.setactivitydistance 100");
  Tcl("/sys/servers/particle.setglobalacceleration 0 0 0");
  zRenderContext* rc = Context(n);
  viewer.SetTranslation(vector3(0.0f, 0.0f, 5.0f));
  Frame(0.0f, {rc});
  Frame(0.2f, {rc});  // 20,000 due: 10,000 emitted
  zParticleEmitter* e = n->GetEmitter(rc);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(10000, e->GetRingCapacity());
  EXPECT_EQ(10000, e->GetNumParticles());
  EXPECT_EQ(0, particles->GetNumFreeParticles());
  for (int frame = 0; frame < 5; frame++) Frame(0.3f + 0.1f * frame, {rc});
  EXPECT_EQ(10000, Stat("parNumDrawnParticles"));
  EXPECT_EQ(20000, Stat("parNumDrawnPrimitives")) << "60,000 vertices in two draws of the shared buffer";
  // Every particle moved out from the origin at speed 1 in straight lines (no acceleration).
  float minR = 1e9f, maxR = 0.0f;
  for (int i = 0; i < 10000; i += 97) {
    const float r = e->GetParticleAt(i)->position.Length();
    minR = std::min(minR, r);
    maxR = std::max(maxR, r);
  }
  EXPECT_NEAR(0.4f, maxR, 0.01f) << "born at 0.2, living from 0.3, moved until 0.7";
  EXPECT_NEAR(0.4f, minR, 0.01f);
  // A shell of radius 0.4 around the origin, seen 5 units away: about 0.85 units across with the quads.
  const Footprint f = Measure(Read(), w, h);
  const float pixelsPerUnit = float(h) / (2.0f * 5.0f * 0.57735027f);
  EXPECT_NEAR(0.85f * pixelsPerUnit, f.Width(), 4.0f);
  EXPECT_NEAR(0.85f * pixelsPerUnit, f.Height(), 4.0f);
  EXPECT_NEAR(w / 2, f.CentreX(), 2);
  EXPECT_NEAR(h / 2, f.CentreY(), 2);
  EXPECT_GT(f.lit, 1000);
}

}  // namespace
}  // namespace scenetest
