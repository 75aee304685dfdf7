// The fighters' shadows in the demo world, through jovar offscreen with a
// held clock and calm enemies: the fighters' shape tree holds the figure and
// a skinned shadow node posed by each fighter's animation mixer. A start-up
// script of the test's own paints the figures magenta, takes the particle
// fountain out of the way and brings the camera nearer (the sun, which the
// visible collector must see to light anything, stays in view). It takes
// pictures in pairs one frame apart: one with the fighters' shadows and one
// with that node's mixer variable pointed at a name no render context holds
// (the node then casts nothing; the crates', balls' and pillar's shadows
// stay). The pixels darker with the node than without it are the fighters'
// shadows. Pairs are taken of the fighters standing, of the player walking
// and of the player lying as a ragdoll once the other fighter's blows have
// killed it (the blows of the fighters' death test). In each, every fighter
// shadow meets a figure and every figure's feet meet a shadow: the shadow of
// a figure drawn off the ground where its body stands (as the figure once
// was, 0.9 above it) lies apart from the figure, however dark it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarworld.h"

namespace {

using jovartest::FigureMask;
using jovartest::Load;
using jovartest::Mask;
using jovartest::Picture;
using jovartest::RunWorld;
using jovartest::ShadowMask;

// One pair of pictures: the fighters' shadows and the figures of the picture with them.
struct Pair {
  Mask shadow, figure;
};

// Every fighter shadow of at least 30 pixels meets a figure (within 2 pixels), and of every figure of at
// least 100 pixels (a fighter, standing or lying, or fighters in front of each other) the feet, its
// lowest three rows, meet a shadow (at least half of them within 3 pixels).
void ExpectShadowsAtTheFeet(const char* when, const Pair& p) {
  const int h = p.shadow.height;
  EXPECT_GT(p.shadow.Count(), 60) << when << ": the fighters' shadows darken the ground";
  int inSky = 0;
  for (int y = 0; y < h / 3; y++) {
    for (int x = 0; x < p.shadow.width; x++) inSky += p.shadow.At(x, y) ? 1 : 0;
  }
  EXPECT_EQ(0, inSky) << when << ": no fighter shadow in the upper third of the picture (sky and hills)";
  for (const auto& part : p.shadow.Parts(30)) {
    const bool meets = std::any_of(part.begin(), part.end(), [&](const Mask::Pixel& q) { return p.figure.Near(q.x, q.y, 2); });
    EXPECT_TRUE(meets) << when << ": a fighter shadow of " << part.size() << " pixels around (" << part[0].x << ", "
                       << part[0].y << ") lies apart from every figure";
  }
  const auto figures = p.figure.Parts(100);
  EXPECT_FALSE(figures.empty()) << when << ": figures drawn";
  for (const auto& part : figures) {
    int bottom = 0;
    for (const Mask::Pixel& q : part) bottom = std::max(bottom, q.y);
    int feet = 0, shaded = 0;
    for (const Mask::Pixel& q : part) {
      if (q.y < bottom - 2) continue;
      feet++;
      shaded += p.shadow.Near(q.x, q.y, 3) ? 1 : 0;
    }
    EXPECT_GE(2 * shaded, feet) << when << ": the feet of the figure standing on row " << bottom << " at column "
                                << part[0].x << " meet no shadow (" << shaded << " of " << feet << ")";
  }
}

TEST(JovarFighterShadowTest, EachFighterCastsItsShadowFromItsFeetStandingWalkingAndAsARagdoll) {
  const std::string dir = ztest::MakeTempDir("jovarfightershadow");
  // Frame 0: set-up; the crates and balls come to rest by frame 80. From then on the fighters' death test's
  // script: the player walks from frame 100 to 150 up to the enemy, strong and in combat from frame 120,
  // whose attack is pressed every 20 frames from frame 130 until the player is dead (at about frame 300);
  // by frame 390 its ragdoll lies still enough. Pairs at frames 90 (standing), 124 (walking) and 390.
  const int pairs[3] = {90, 124, 390};
  const char* const names[3] = {"standing", "walking", "ragdoll"};
  std::string shots;
  for (int at : pairs) {
    shots += " " + std::to_string(at) + " " + dir + "/with" + std::to_string(at) + ".png";
    shots += " " + std::to_string(at + 1) + " " + dir + "/without" + std::to_string(at) + ".png";
  }
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunWorld(
      dir, "fightershadow.tcl",
      "set ::jovarCalmEnemies 1\n"
      "proc v {e n} { return [$e.getvarhandlebyname $n] }\n"
      "proc fighterTree {} {\n"
      "    return [[/sys/servers/entity/components/fighterShape/rootnode.gethead].getfullname]\n"
      "}\n"
      "proc shadowMixer {name} {\n"
      "    set s [fighterTree]/shadow\n"
      "    $s.setanimmixervar $name\n"
      "    puts \"fightershadow: [$s.getmesh] [$s.getanimmixervar]\"\n"
      "}\n"
      "set ::dead -1\n"
      "proc OnWorldFrame {} {\n"
      "    set f $::offscreenFrame\n"
      "    if {$f == 0} {\n"
      "        $::skyClock.settimescale 0.0\n"
      "        [fighterTree]/shape0.setvector MatDiffuse 1 0 1 1\n"
      "        $::fountain.setposition 40 0.6 40\n"
      "        $::enemy.setf [v $::enemy BaseStrengthStat] 300.0\n"
      "        foreach p {HeadHealth TorsoHealth LeftArmHealth RightArmHealth LegsHealth} {\n"
      "            $::enemy.setf [v $::enemy $p] 550.0\n"
      "        }\n"
      "    }\n"
      "    $::cam.setposition 1 3 12\n"
      "    $::cam.lookat 0.5 2.2 5\n"
      "    foreach at {" + std::to_string(pairs[0]) + " " + std::to_string(pairs[1]) + " " + std::to_string(pairs[2]) + "} {\n"
      "        if {$f == $at - 1} { shadowMixer nomixer }\n"
      "        if {$f == $at} { shadowMixer animmixer }\n"
      "    }\n"
      "    if {$f >= 100 && $f < 150} { $::player.setf [v $::player MoveForward] 1.0 }\n"
      "    if {$f == 150} { $::player.setf [v $::player MoveForward] 0.0 }\n"
      "    if {$f == 120} { $::enemy.setf [v $::enemy ModeToggleCombat] 1.0 }\n"
      "    set hp [$::player.getf [v $::player curRelativeHP]]\n"
      "    if {$::dead < 0 && $hp <= 0.0} { set ::dead $f }\n"
      "    if {$::dead < 0 && $f >= 130 && $f % 20 == 10} { $::enemy.setf [v $::enemy MovePrimaryAction] 1.0 }\n"
      "    if {$f == " + std::to_string(pairs[2]) + "} {\n"
      "        puts \"fightershadow: dead $::dead ragdoll [$::player.geti [v $::player physRagdollMode]]\"\n"
      "    }\n"
      "    offscreenWorldFrame\n"
      "}\n",
      {"JOVAR_FRAMES=" + std::to_string(pairs[2] + 2), "JOVAR_STEP=0.02", "JOVAR_SHOTS=" + shots}, log));
  EXPECT_NE(std::string::npos, log.find("fightershadow: home:data/meshes/fighter/shadow.z3d2 nomixer")) << log;
  EXPECT_NE(std::string::npos, log.find("fightershadow: home:data/meshes/fighter/shadow.z3d2 animmixer")) << log;
  EXPECT_EQ(std::string::npos, log.find("cannot cast a shadow")) << log;
  EXPECT_NE(std::string::npos, log.find("'shadow': no shadow, the render context lacks the variable")) << log;
  const std::vector<std::string> death = jovartest::Tagged(log, "fightershadow: dead ");
  ASSERT_EQ(1u, death.size()) << log;
  int deadAt = -1, ragdoll = 0;
  std::string word;
  std::istringstream(death[0]) >> deadAt >> word >> ragdoll;
  EXPECT_GT(deadAt, 150) << "the player is killed: " << death[0];
  EXPECT_LT(deadAt, pairs[2] - 60) << "the player is killed: " << death[0];
  EXPECT_EQ(1, ragdoll) << "the dead player is a ragdoll: " << death[0];

  std::vector<Pair> taken;
  for (int i = 0; i < 3; i++) {
    Picture with, without;
    ASSERT_TRUE(Load(dir + "/with" + std::to_string(pairs[i]) + ".png", with)) << log;
    ASSERT_TRUE(Load(dir + "/without" + std::to_string(pairs[i]) + ".png", without)) << log;
    taken.push_back(Pair{ShadowMask(with, without), FigureMask(with)});
    ExpectShadowsAtTheFeet(names[i], taken.back());
  }

  // The walking player's shadow went with it: ground it left and ground it reached.
  int onlyBefore = 0, onlyAfter = 0;
  const Mask& before = taken[0].shadow;
  const Mask& after = taken[1].shadow;
  for (int y = 0; y < before.height; y++) {
    for (int x = 0; x < before.width; x++) {
      onlyBefore += before.At(x, y) && !after.At(x, y);
      onlyAfter += after.At(x, y) && !before.At(x, y);
    }
  }
  EXPECT_GT(onlyBefore, 20) << "ground left by the walking player's shadow";
  EXPECT_GT(onlyAfter, 20) << "ground reached by the walking player's shadow";
}

}  // namespace
