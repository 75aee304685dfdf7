// Shadows of the demo world through jovar offscreen with a held clock: the
// sun entity's light casts the shadows of the crates, the balls and the
// pillar onto the ground. A start-up script of the test's own holds the game
// clock at three in the afternoon (the sky and its clouds stand still, the
// sun stands in the south-west), keeps the fighters where they stand (calm
// enemies, out of the pillar's way and out of sight), takes the particle
// fountain out of the way and looks at the pillar, the crates and the balls
// from a few steps in front of them. Once the crates and balls have come to
// rest it takes a picture with shadows, switches the shadow server's shadows
// off (the render path's shadow passes are then skipped), takes a second
// picture, switches them on again and takes a third. The ground inside the
// shadows is clearly darker than the ground beside them, the same pixels are
// lit without shadows, and shaded again once they are back. Each shadow
// meets the thing that casts it, standing on the ground, and the pillar's
// shadow is a long streak from its foot. Then the clock is set to nine in
// the morning and a pair of pictures with and without shadows is taken
// again: the shadows turn with the sun, the pillar's falls to its right
// (east: the camera looks north) in the afternoon and to its left in the
// morning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarworld.h"

namespace {

using jovartest::Load;
using jovartest::Mask;
using jovartest::Picture;
using jovartest::RunWorld;

// The pillar in a picture (its blue part, lit or not, at least three times as tall as it is wide: the GUI's
// dock is wide, and the sky and the fogged hills are far paler) and the shadow streaks of `shadow` that meet it.
struct PillarShadow {
  int pillars = 0;         // blue parts shaped like the pillar
  double pillarX = -1;     // the mean column of the pillar
  int minX = 0, maxX = -1;  // the columns the streaks span
  double streakX = -1;     // their mean column
  int pixels = 0;          // their pixels
};

PillarShadow FindPillarShadow(const Picture& p, const Mask& shadow) {
  const int w = p.img.width, h = p.img.height;
  Mask blue(w, h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      int rgb[3];
      p.Rgb(x, y, rgb);
      if (!p.Ground(x, y) && rgb[2] > rgb[0] + 25 && rgb[2] > rgb[1] + 20 && rgb[2] >= 2 * rgb[0]) blue.Set(x, y);
    }
  }
  PillarShadow found;
  found.minX = w;
  const auto streaks = shadow.Parts(1);
  double streakSum = 0;
  for (const auto& part : blue.Parts(20)) {
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    double sum = 0;
    for (const Mask::Pixel& q : part) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
      sum += q.x;
    }
    if (y1 - y0 + 1 < 3 * (x1 - x0 + 1)) continue;
    found.pillars++;
    found.pillarX = sum / double(part.size());
    Mask pillar(w, h);
    for (const Mask::Pixel& q : part) pillar.Set(q.x, q.y);
    for (const auto& streak : streaks) {
      if (std::none_of(streak.begin(), streak.end(), [&](const Mask::Pixel& q) { return pillar.Near(q.x, q.y, 3); })) continue;
      for (const Mask::Pixel& q : streak) {
        found.minX = std::min(found.minX, q.x), found.maxX = std::max(found.maxX, q.x);
        streakSum += q.x;
        found.pixels++;
      }
    }
  }
  if (found.pixels > 0) found.streakX = streakSum / found.pixels;
  return found;
}

TEST(JovarShadowTest, TheSunLightCastsTheShadowsOfTheCratesBallsAndPillarOntoTheGround) {
  const std::string dir = ztest::MakeTempDir("jovarshadow");
  const std::string on = dir + "/on.png", off = dir + "/off.png", again = dir + "/again.png";
  const std::string morningOn = dir + "/morningon.png", morningOff = dir + "/morningoff.png";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunWorld(dir, "shadow.tcl",
                                   "set ::jovarCalmEnemies 1\n"
                                   "proc OnWorldFrame {} {\n"
                                   "    set f $::offscreenFrame\n"
                                   "    if {$f == 1} {\n"
                                   "        $::skyClock.settimescale 0.0\n"
                                   "        $::skyClock.settime 15.0\n"
                                   "        $::fountain.setposition 40 0.6 40\n"
                                   "    }\n"
                                   "    $::cam.setposition -2.5 3 6\n"
                                   "    $::cam.lookat -1.2 1 -2\n"
                                   "    if {$f == 120} { /sys/servers/shadow2.setenableshadows false }\n"
                                   "    if {$f == 122} { puts \"shadow: enabled [/sys/servers/shadow2.getenableshadows]\" }\n"
                                   "    if {$f == 123} { /sys/servers/shadow2.setenableshadows true }\n"
                                   "    if {$f == 127} { $::skyClock.settime 9.0 }\n"
                                   "    if {$f == 132} { /sys/servers/shadow2.setenableshadows false }\n"
                                   "    offscreenWorldFrame\n"
                                   "}\n",
                                   {"JOVAR_FRAMES=135", "JOVAR_STEP=0.02",
                                    "JOVAR_SHOTS=120 " + on + " 123 " + off + " 126 " + again + " 132 " + morningOn +
                                        " 135 " + morningOff},
                                   log));
  EXPECT_NE(std::string::npos, log.find("shadow: enabled false")) << log;
  EXPECT_EQ(std::string::npos, log.find("cannot cast a shadow")) << log;

  Picture a, b, c;
  ASSERT_TRUE(Load(on, a)) << log;
  ASSERT_TRUE(Load(off, b)) << log;
  ASSERT_TRUE(Load(again, c)) << log;
  ASSERT_EQ(a.img.width, b.img.width);
  ASSERT_EQ(a.img.height, b.img.height);

  // Shadow pixels: ground in all three pictures, lit without shadows and at most 70 % as bright in both
  // pictures with them, which agree (the fighters' idle pose moves a little between the pictures, the
  // shadows of the resting crates, balls and pillar do not). Each is compared with the ground a few rows below
  // (or above) that is lit in all three.
  const int w = a.img.width, h = a.img.height;
  int shadowed = 0, inSky = 0, clearlyDarker = 0;
  Mask shadow(w, h), things(w, h);
  auto lit = [&](int x, int y) {
    const int la = a.Luma(x, y), lb = b.Luma(x, y), lc = c.Luma(x, y);
    return a.Ground(x, y) && b.Ground(x, y) && c.Ground(x, y) && std::abs(la - lb) < 10 && std::abs(lc - lb) < 10;
  };
  for (int y = 4; y < h - 4; y++) {
    for (int x = 0; x < w; x++) {
      // Below the sky: what is not ground stands on it (or flies over it).
      if (y >= h / 3 && !a.Ground(x, y)) things.Set(x, y);
      if (!a.Ground(x, y) || !b.Ground(x, y) || !c.Ground(x, y)) continue;
      const int la = a.Luma(x, y), lb = b.Luma(x, y), lc = c.Luma(x, y);
      if (lb < 120 || la * 10 > lb * 7 || lc * 10 > lb * 7 || std::abs(la - lc) > 20) continue;
      shadowed++;
      shadow.Set(x, y);
      if (y < h / 3) inSky++;
      for (int dy : {4, -4}) {
        if (lit(x, y + dy)) {
          if (a.Luma(x, y + dy) > la + 60) clearlyDarker++;
          break;
        }
      }
    }
  }
  EXPECT_GT(shadowed, 50) << "ground pixels in shadow";
  EXPECT_EQ(0, inSky) << "no shadow in the upper third of the picture (sky and hills)";
  EXPECT_GT(clearlyDarker, shadowed / 4) << "shadowed ground is clearly darker than the lit ground next to it";
  // A shadow lies against what casts it: the crates, balls and pillar rest on the ground.
  for (const auto& part : shadow.Parts(20)) {
    const bool meets = std::any_of(part.begin(), part.end(), [&](const Mask::Pixel& q) { return things.Near(q.x, q.y, 2); });
    EXPECT_TRUE(meets) << "a shadow of " << part.size() << " pixels around (" << part[0].x << ", " << part[0].y
                       << ") lies apart from everything standing on the ground";
  }
  // The pillar: its shadow, the shadow that meets it, is a long streak across the ground, to its right: the
  // afternoon sun stands in the south-west and casts the shadows towards the east, the camera looks north.
  const PillarShadow afternoon = FindPillarShadow(a, shadow);
  EXPECT_EQ(1, afternoon.pillars) << "the pillar is in the picture";
  EXPECT_GT(afternoon.maxX - afternoon.minX, 30) << "the pillar's shadow: " << afternoon.minX << " .. " << afternoon.maxX;
  EXPECT_GT(afternoon.streakX, afternoon.pillarX + 5) << "the pillar's shadow falls to its right in the afternoon";

  // The morning: the pillar's shadow (the ground lit without shadows, at most 70 % as bright with them)
  // falls to its left.
  Picture m, n;
  ASSERT_TRUE(Load(morningOn, m)) << log;
  ASSERT_TRUE(Load(morningOff, n)) << log;
  Mask morningShadow(w, h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      if (m.Ground(x, y) && n.Ground(x, y) && n.Luma(x, y) >= 100 && m.Luma(x, y) * 10 <= n.Luma(x, y) * 7) {
        morningShadow.Set(x, y);
      }
    }
  }
  const PillarShadow morning = FindPillarShadow(m, morningShadow);
  EXPECT_EQ(1, morning.pillars) << "the pillar is in the morning picture";
  EXPECT_GT(morning.pixels, 20) << "the pillar casts a shadow in the morning";
  EXPECT_LT(morning.streakX, morning.pillarX - 5) << "the pillar's shadow falls to its left in the morning";
}

}  // namespace
