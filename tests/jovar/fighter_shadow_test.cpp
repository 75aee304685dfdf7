// The fighters' shadows in the demo world, through jovar offscreen with a
// held clock and calm enemies: the fighters' shape tree holds a skinned
// shadow node posed by each fighter's animation mixer. A start-up script of
// the test's own takes pictures in pairs: one with the fighters' shadows and
// one a few frames later with that node's mixer variable pointed at a name
// no render context holds (the node then casts nothing; the crates', balls'
// and pillar's shadows stay). The pixels darker with the node than without
// it are the fighters' shadows: they lie on the ground below the horizon
// and move when the player walks forward between the two pairs.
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

// The pixels that `with` (the fighters casting) shows at most 75 % as bright as `without` (they do not),
// on ground that is lit in `without`.
std::vector<char> ShadowMask(const Picture& with, const Picture& without) {
  const int w = with.img.width, h = with.img.height;
  std::vector<char> mask(size_t(w * h), 0);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      if (!with.Ground(x, y) || !without.Ground(x, y)) continue;
      const int lw = with.Luma(x, y), lo = without.Luma(x, y);
      mask[size_t(y * w + x)] = lo >= 120 && lw * 4 <= lo * 3;
    }
  }
  return mask;
}

TEST(JovarFighterShadowTest, EachFighterCastsAShadowThatFollowsItWhenItWalks) {
  const std::string dir = ztest::MakeTempDir("jovarfightershadow");
  const std::string a = dir + "/a.png", b = dir + "/b.png", c = dir + "/c.png", d = dir + "/d.png";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunWorld(
      dir, "fightershadow.tcl",
      "set ::jovarCalmEnemies 1\n"
      "proc fighterShadow {} {\n"
      "    return [[/sys/servers/entity/components/fighterShape/rootnode.gethead].getfullname]/shadow\n"
      "}\n"
      "proc shadowMixer {name} {\n"
      "    set s [fighterShadow]\n"
      "    $s.setanimmixervar $name\n"
      "    puts \"fightershadow: [$s.getmesh] [$s.getanimmixervar]\"\n"
      "}\n"
      "proc OnWorldFrame {} {\n"
      "    set f $::offscreenFrame\n"
      "    if {$f == 1} { $::skyClock.settimescale 0.0 }\n"
      "    if {$f == 60 || $f == 130} { shadowMixer nomixer }\n"
      "    if {$f == 63 || $f == 133} { shadowMixer animmixer }\n"
      "    if {$f >= 63 && $f < 90} { $::player.setf [$::player.getvarhandlebyname MoveForward] 1.0 }\n"
      "    if {$f == 90} { $::player.setf [$::player.getvarhandlebyname MoveForward] 0.0 }\n"
      "    offscreenWorldFrame\n"
      "}\n",
      {"JOVAR_FRAMES=133", "JOVAR_STEP=0.02",
       "JOVAR_SHOTS=60 " + a + " 63 " + b + " 130 " + c + " 133 " + d},
      log));
  EXPECT_NE(std::string::npos, log.find("fightershadow: home:data/meshes/fighter/shadow.z3d2 nomixer")) << log;
  EXPECT_NE(std::string::npos, log.find("fightershadow: home:data/meshes/fighter/shadow.z3d2 animmixer")) << log;
  EXPECT_EQ(std::string::npos, log.find("cannot cast a shadow")) << log;
  EXPECT_NE(std::string::npos, log.find("'shadow': no shadow, the render context lacks the variable")) << log;

  Picture pa, pb, pc, pd;
  ASSERT_TRUE(Load(a, pa)) << log;
  ASSERT_TRUE(Load(b, pb)) << log;
  ASSERT_TRUE(Load(c, pc)) << log;
  ASSERT_TRUE(Load(d, pd)) << log;
  const int w = pa.img.width, h = pa.img.height;
  const std::vector<char> before = ShadowMask(pa, pb), after = ShadowMask(pc, pd);
  int nBefore = 0, nAfter = 0, inSky = 0, onlyBefore = 0, onlyAfter = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const size_t i = size_t(y * w + x);
      nBefore += before[i];
      nAfter += after[i];
      if ((before[i] || after[i]) && y < h / 3) inSky++;
      onlyBefore += before[i] && !after[i];
      onlyAfter += after[i] && !before[i];
    }
  }
  EXPECT_GT(nBefore, 60) << "the fighters' shadows darken the ground";
  EXPECT_GT(nAfter, 60) << "the fighters' shadows darken the ground after the walk";
  EXPECT_EQ(0, inSky) << "no fighter shadow in the upper third of the picture (sky and hills)";
  EXPECT_GT(onlyBefore, 20) << "ground left by the walking player's shadow: " << nBefore << " " << nAfter;
  EXPECT_GT(onlyAfter, 20) << "ground reached by the walking player's shadow: " << nBefore << " " << nAfter;
}

}  // namespace
