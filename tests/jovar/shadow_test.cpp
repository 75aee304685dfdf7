// Shadows of the demo world through jovar offscreen with a held clock: the
// sun entity's light casts the shadows of the crates, the balls and the
// pillar onto the ground. A start-up script of the test's own holds the game
// clock (the sky and its clouds stand still) and, once the crates and balls
// have come to rest, takes a picture with shadows, switches the shadow
// server's shadows off (the render path's shadow passes are then skipped),
// takes a second picture, switches them on again and takes a third. The
// ground inside the shadows is clearly darker than the ground beside them,
// and the same pixels are lit without shadows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarrun.h"

namespace {

using jovartest::Load;
using jovartest::Picture;
using jovartest::RunJovar;
using jovartest::RunResult;

int Luma(const Picture& p, int x, int y) {
  int c[3];
  p.Rgb(x, y, c);
  return (c[0] * 3 + c[1] * 6 + c[2]) / 10;
}

// The demo ground's pixels: a pale, hardly coloured surface (the lit ground is near white, its shadow grey).
bool Ground(const Picture& p, int x, int y) {
  int c[3];
  p.Rgb(x, y, c);
  const int hi = std::max(c[0], std::max(c[1], c[2])), lo = std::min(c[0], std::min(c[1], c[2]));
  return hi > 60 && hi - lo < 60;
}

TEST(JovarShadowTest, TheSunLightCastsTheShadowsOfTheCratesBallsAndPillarOntoTheGround) {
  const std::string dir = ztest::MakeTempDir("jovarshadow");
  const std::string script = dir + "/shadow.tcl";
  ztest::WriteFile(script,
                   "source \"" + ztest::SourceDir() + "/scripts/run_offscreen.tcl\"\n"
                   "rename OnWorldFrame offscreenWorldFrame\n"
                   "proc OnWorldFrame {} {\n"
                   "    set f $::offscreenFrame\n"
                   "    if {$f == 1} { $::skyClock.settimescale 0.0 }\n"
                   "    if {$f == 121} { /sys/servers/shadow2.setenableshadows false }\n"
                   "    if {$f == 125} { puts \"shadow: enabled [/sys/servers/shadow2.getenableshadows]\" }\n"
                   "    if {$f == 126} { /sys/servers/shadow2.setenableshadows true }\n"
                   "    offscreenWorldFrame\n"
                   "}\n");
  const std::string on = dir + "/on.png", off = dir + "/off.png", again = dir + "/again.png";
  const RunResult run = RunJovar(dir, {"-startup", script, "-w", "320", "-h", "240"},
                                 {"JOVAR_FRAMES=131", "JOVAR_STEP=0.02",
                                  "JOVAR_SHOTS=120 " + on + " 125 " + off + " 131 " + again});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("runtime error")) << run.out;
  const std::string log =
      ztest::ReadFile(std::string(std::getenv("XDG_STATE_HOME")) + "/Quillmark/Zolvan2/jovar.log");
  EXPECT_EQ(std::string::npos, log.find("Tcl error")) << log;
  EXPECT_NE(std::string::npos, log.find("shadow: enabled false")) << log;
  EXPECT_EQ(std::string::npos, log.find("cannot cast a shadow")) << log;

  Picture a, b, c;
  ASSERT_TRUE(Load(on, a)) << log;
  ASSERT_TRUE(Load(off, b)) << log;
  ASSERT_TRUE(Load(again, c)) << log;
  ASSERT_EQ(a.img.width, b.img.width);
  ASSERT_EQ(a.img.height, b.img.height);

  // Shadow pixels: ground in both pictures, lit without shadows and at most 70 % as bright with them.
  // Compared with the ground a few rows below (or above) that is lit in both pictures.
  const int w = a.img.width, h = a.img.height;
  int shadowed = 0, inSky = 0, clearlyDarker = 0, comeBack = 0;
  int minX = w, maxX = -1;
  for (int y = 4; y < h - 4; y++) {
    for (int x = 0; x < w; x++) {
      if (!Ground(a, x, y) || !Ground(b, x, y)) continue;
      const int la = Luma(a, x, y), lb = Luma(b, x, y);
      if (lb < 120 || la * 10 > lb * 7) continue;
      shadowed++;
      if (y < h / 3) inSky++;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      if (Luma(c, x, y) * 10 <= lb * 7) comeBack++;
      for (int dy : {4, -4}) {
        const int ly = Luma(a, x, y + dy);
        if (Ground(a, x, y + dy) && Ground(b, x, y + dy) && std::abs(Luma(b, x, y + dy) - ly) < 10) {
          if (ly > la + 60) clearlyDarker++;
          break;
        }
      }
    }
  }
  EXPECT_GT(shadowed, 80) << "ground pixels in shadow";
  EXPECT_EQ(0, inSky) << "no shadow in the upper third of the picture (sky and hills)";
  // The pillar's shadow is a long streak across the ground.
  EXPECT_GT(maxX - minX, 40) << minX << " .. " << maxX;
  EXPECT_GT(clearlyDarker, 30) << "shadowed ground is clearly darker than the lit ground next to it";
  EXPECT_GT(comeBack, shadowed * 8 / 10) << "the shadows come back when switched on again";
}

}  // namespace
