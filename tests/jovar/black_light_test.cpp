// The demo world's sun, a black light that only casts the shadows, through
// jovar offscreen: the scene server skips its lit pass (the sky's light, a
// directional light with colour, draws every shape), and the picture is the
// one its pass would have drawn. A start-up script of the test's own holds
// the game clock at three in the afternoon, looks past the pillar and its
// shadow at the terrain's hills and, once the balls have come to rest, stops
// the clock. It takes a picture with the skip, one without it and one
// with it again, and logs the frame's draws (the scene server's instance
// count) with and without it. The skip is the demo's choice: its render
// set-up turns it on (the scene server's default is off).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarworld.h"

namespace {

using jovartest::Load;
using jovartest::Picture;
using jovartest::RunWorld;

// True when the pixel at x, y has the same red, green and blue in both pictures.
bool Same(const Picture& a, const Picture& b, int x, int y) {
  int ca[3], cb[3];
  a.Rgb(x, y, ca);
  b.Rgb(x, y, cb);
  return ca[0] == cb[0] && ca[1] == cb[1] && ca[2] == cb[2];
}

TEST(JovarBlackLightTest, TheSunsLitPassIsSkippedAndThePictureWithItsShadowsStaysTheSame) {
  const std::string dir = ztest::MakeTempDir("jovarblacklight");
  const std::string skipped = dir + "/skipped.png", drawn = dir + "/drawn.png", again = dir + "/again.png";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunWorld(dir, "blacklight.tcl",
                                   "set ::jovarCalmEnemies 1\n"
                                   "proc OnWorldFrame {} {\n"
                                   "    set f $::offscreenFrame\n"
                                   "    if {$f == 1} {\n"
                                   "        puts \"blacklight: demo [expr {[/sys/servers/scene.getskipblacklights] ? 1 : 0}]\"\n"
                                   "        $::skyClock.settimescale 0.0\n"
                                   "        $::skyClock.settime 15.0\n"
                                   "        $::fountain.setposition 40 0.6 40\n"
                                   "    }\n"
                                   "    $::cam.setposition -2.5 3 6\n"
                                   "    $::cam.lookat -6.5 1 -2\n"
                                   "    if {$f == 100} { /sys/servers/time.stoptime }\n"
                                   "    if {$f == 106} { puts \"blacklight: skip [/sys/var/sceneInstances.geti]\" }\n"
                                   "    if {$f == 106} { /sys/servers/scene.setskipblacklights false }\n"
                                   "    if {$f == 109} { puts \"blacklight: drawn [/sys/var/sceneInstances.geti]\" }\n"
                                   "    if {$f == 109} { /sys/servers/scene.setskipblacklights true }\n"
                                   "    offscreenWorldFrame\n"
                                   "}\n",
                                   {"JOVAR_FRAMES=112", "JOVAR_STEP=0.02",
                                    "JOVAR_SHOTS=106 " + skipped + " 109 " + drawn + " 112 " + again},
                                   log));
  EXPECT_EQ(std::vector<std::string>{"1"}, jovartest::Tagged(log, "blacklight: demo ")) << "the demo asks for the skip";
  const std::vector<std::string> skip = jovartest::Tagged(log, "blacklight: skip ");
  const std::vector<std::string> full = jovartest::Tagged(log, "blacklight: drawn ");
  ASSERT_EQ(1u, skip.size()) << log;
  ASSERT_EQ(1u, full.size()) << log;
  // The sun's pass drew every lit shape in view once more: the ground, the terrain, the pillar and a ball.
  EXPECT_GE(std::stoi(full[0]), std::stoi(skip[0]) + 4) << log;

  Picture a, b, c;
  ASSERT_TRUE(Load(skipped, a)) << log;
  ASSERT_TRUE(Load(drawn, b)) << log;
  ASSERT_TRUE(Load(again, c)) << log;
  ASSERT_EQ(a.img.width, b.img.width);
  ASSERT_EQ(a.img.height, b.img.height);
  // Whatever still stirs with the clock stopped (the crates rock a little; they are out of view) is left out: the
  // pixels that the two pictures with the skip agree on are the world that stood still, nearly all of it, and the
  // picture without the skip is the same there.
  const int w = a.img.width, h = a.img.height;
  int still = 0, changed = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      if (!Same(a, c, x, y)) continue;
      still++;
      changed += Same(a, b, x, y) ? 0 : 1;
    }
  }
  EXPECT_GT(still, w * h * 97 / 100) << "the world stood still between the pictures";
  EXPECT_EQ(0, changed) << "the sun's lit pass adds nothing";
  // The shadows are there: many ground pixels far darker than the brightest ground.
  int brightest = 0, dark = 0;
  for (int y = h / 3; y < h; y++) {
    for (int x = 0; x < w; x++) {
      if (a.Ground(x, y)) brightest = std::max(brightest, a.Luma(x, y));
    }
  }
  for (int y = h / 3; y < h; y++) {
    for (int x = 0; x < w; x++) dark += (a.Ground(x, y) && Same(a, c, x, y) && 2 * a.Luma(x, y) < brightest) ? 1 : 0;
  }
  EXPECT_GT(dark, 200) << "shadowed ground (the brightest ground " << brightest << ")";
}

}  // namespace
