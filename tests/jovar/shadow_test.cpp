// Shadows of the demo world through jovar offscreen with a held clock: the
// sun entity's light casts the shadows of the crates, the balls and the
// pillar onto the ground. A start-up script of the test's own calms the
// enemies (no fight, whose random moves would change the pictures), holds the
// game clock (the sky and its clouds stand still) and, once the crates and balls
// have come to rest, takes a picture with shadows, switches the shadow
// server's shadows off (the render path's shadow passes are then skipped),
// takes a second picture, switches them on again and takes a third. The
// ground inside the shadows is clearly darker than the ground beside them,
// the same pixels are lit without shadows, and shaded again once they are
// back.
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
using jovartest::Picture;
using jovartest::RunWorld;

TEST(JovarShadowTest, TheSunLightCastsTheShadowsOfTheCratesBallsAndPillarOntoTheGround) {
  const std::string dir = ztest::MakeTempDir("jovarshadow");
  const std::string on = dir + "/on.png", off = dir + "/off.png", again = dir + "/again.png";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunWorld(dir, "shadow.tcl",
                                   "set ::jovarCalmEnemies 1\n"
                                   "proc OnWorldFrame {} {\n"
                                   "    set f $::offscreenFrame\n"
                                   "    if {$f == 1} { $::skyClock.settimescale 0.0 }\n"
                                   "    if {$f == 120} { /sys/servers/shadow2.setenableshadows false }\n"
                                   "    if {$f == 122} { puts \"shadow: enabled [/sys/servers/shadow2.getenableshadows]\" }\n"
                                   "    if {$f == 123} { /sys/servers/shadow2.setenableshadows true }\n"
                                   "    offscreenWorldFrame\n"
                                   "}\n",
                                   {"JOVAR_FRAMES=126", "JOVAR_STEP=0.02",
                                    "JOVAR_SHOTS=120 " + on + " 123 " + off + " 126 " + again},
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
  // pictures with them, which agree (the enemies and the player move between the pictures, the shadows
  // of the resting crates, balls and pillar do not). Each is compared with the ground a few rows below
  // (or above) that is lit in all three.
  const int w = a.img.width, h = a.img.height;
  int shadowed = 0, inSky = 0, clearlyDarker = 0;
  int minX = w, maxX = -1;
  auto lit = [&](int x, int y) {
    const int la = a.Luma(x, y), lb = b.Luma(x, y), lc = c.Luma(x, y);
    return a.Ground(x, y) && b.Ground(x, y) && c.Ground(x, y) && std::abs(la - lb) < 10 && std::abs(lc - lb) < 10;
  };
  for (int y = 4; y < h - 4; y++) {
    for (int x = 0; x < w; x++) {
      if (!a.Ground(x, y) || !b.Ground(x, y) || !c.Ground(x, y)) continue;
      const int la = a.Luma(x, y), lb = b.Luma(x, y), lc = c.Luma(x, y);
      if (lb < 120 || la * 10 > lb * 7 || lc * 10 > lb * 7 || std::abs(la - lc) > 20) continue;
      shadowed++;
      if (y < h / 3) inSky++;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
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
  // The pillar's shadow is a long streak across the ground.
  EXPECT_GT(maxX - minX, 40) << minX << " .. " << maxX;
  EXPECT_GT(clearlyDarker, shadowed / 4) << "shadowed ground is clearly darker than the lit ground next to it";
}

}  // namespace
