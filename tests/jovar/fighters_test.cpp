// The two fighters of the demo world, through jovar offscreen with a held
// clock: a start-up script of the test's own holds the player's forward
// input from frame 20 on (as the entity input server writes it while the
// key is down) and reports the player's position and its mixer's "walk"
// and "idle" timelines every ten frames; two screenshots of the walking
// player show its legs in different places. A second run walks the player
// up to the other fighter, whose attack the script presses: its weapon's
// contact reaches the player as a hit that costs body-part health.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarrun.h"
#include "jovarworld.h"

namespace {

using jovartest::Load;
using jovartest::Picture;

// One report line of the script: frame, player position, walk playing and its blend weight, idle's blend weight.
struct Report {
  int frame = -1;
  float x = 0, y = 0, z = 0;
  std::string walking;
  float walkWeight = 0, idleWeight = 0;
};

using jovartest::Tagged;

// The world with calm enemies (no mobile AI): the scripts press the enemy's keys.
void RunFighters(const std::string& dir, const std::string& name, const std::string& body,
                 const std::vector<std::string>& env, std::string& log) {
  jovartest::RunWorld(dir, name, "set ::jovarCalmEnemies 1\n" + body, env, log);
}

std::vector<Report> Reports(const std::string& log) {
  std::vector<Report> out;
  for (const std::string& rest : Tagged(log, "fighters: frame ")) {
    std::istringstream words(rest);
    Report r;
    std::string at_, walk, idle;
    words >> r.frame >> at_ >> r.x >> r.y >> r.z >> walk >> r.walking >> r.walkWeight >> idle >> r.idleWeight;
    if (words) out.push_back(r);
  }
  return out;
}

// The figure's pixels: grey (the fighters' colour under the sun), darker than the lit ground.
bool Figure(const Picture& p, int x, int y) {
  int c[3];
  p.Rgb(x, y, c);
  const int hi = std::max(c[0], std::max(c[1], c[2])), lo = std::min(c[0], std::min(c[1], c[2]));
  return hi < 190 && hi > 40 && hi - lo < 40;
}

// The columns the fighters stand in: left of the GUI's dock, whose edges are grey too.
constexpr int kFightersX = 185;

// The lowest row holding figure pixels below the horizon (the nearest fighter's feet), -1 without any.
int FeetRow(const Picture& p) {
  for (int y = p.img.height - 1; y >= p.img.height / 2; y--) {
    int n = 0;
    for (int x = 0; x < kFightersX; x++) n += Figure(p, x, y) ? 1 : 0;
    if (n >= 2) return y;
  }
  return -1;
}

TEST(JovarFightersTest, ThePlayerWalksForwardPlayingWalkAndItsLegsMoveBetweenTwoScreenshots) {
  const std::string dir = ztest::MakeTempDir("jovarfighters");
  const std::string first = dir + "/first.png", second = dir + "/second.png";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunFighters(dir, "walk.tcl",
                   "proc fightersReport {} {\n"
                   "    set anim /sys/servers/entity/components/fighterAnim\n"
                   "    $anim.settargetentity $::player\n"
                   "    set walk [$anim.gettimeline walk]\n"
                   "    set idle [$anim.gettimeline idle]\n"
                   "    puts \"fighters: frame $::offscreenFrame at [$::player.getposition] walk [$walk.isplaying]"
                   " [$walk.getcurblendweight] idle [$idle.getcurblendweight]\"\n"
                   "}\n"
                   "proc OnWorldFrame {} {\n"
                   "    if {$::offscreenFrame >= 20} {\n"
                   "        $::player.setf [$::player.getvarhandlebyname MoveForward] 1.0\n"
                   "    }\n"
                   "    if {$::offscreenFrame % 10 == 0} { fightersReport }\n"
                   "    offscreenWorldFrame\n"
                   "}\n",
                   {"JOVAR_FRAMES=60", "JOVAR_STEP=0.02", "JOVAR_SHOTS=44 " + first + " 50 " + second}, log));

  // Frames 0..60: standing idle until the key is held, then walking along its forward (-z).
  const std::vector<Report> reports = Reports(log);
  ASSERT_EQ(7u, reports.size()) << log;
  const Report& before = reports[2];
  const Report& after = reports[6];
  ASSERT_EQ(20, before.frame);
  ASSERT_EQ(60, after.frame);
  EXPECT_EQ("false", before.walking);
  EXPECT_NEAR(1.0f, before.idleWeight, 0.01f) << "idle at rest";
  EXPECT_EQ("true", after.walking);
  EXPECT_NEAR(1.0f, after.walkWeight, 0.01f) << "walk faded in";
  EXPECT_LT(after.idleWeight, 0.05f) << "idle faded out";
  // The speed limit 2.5 reached within a few frames: 40 frames of 0.02 s move it about 1.8.
  EXPECT_GT(before.z - after.z, 1.4f) << before.z << " -> " << after.z;
  EXPECT_LT(before.z - after.z, 2.1f) << before.z << " -> " << after.z;
  EXPECT_NEAR(before.x, after.x, 0.1f);

  // The legs: the band of rows above the nearest fighter's feet holds figure pixels in both pictures,
  // in different places.
  Picture a, b;
  ASSERT_TRUE(Load(first, a)) << log;
  ASSERT_TRUE(Load(second, b)) << log;
  const int feetA = FeetRow(a), feetB = FeetRow(b);
  ASSERT_GT(feetA, 0);
  ASSERT_GT(feetB, 0);
  const int top = std::min(feetA, feetB) - 25, bottom = std::max(feetA, feetB);
  int inA = 0, inB = 0, differ = 0;
  for (int y = top; y <= bottom; y++) {
    for (int x = 0; x < kFightersX; x++) {
      const bool fa = Figure(a, x, y), fb = Figure(b, x, y);
      inA += fa ? 1 : 0;
      inB += fb ? 1 : 0;
      differ += fa != fb ? 1 : 0;
    }
  }
  EXPECT_GT(inA, 40) << "legs drawn in the first picture";
  EXPECT_GT(inB, 40) << "legs drawn in the second picture";
  EXPECT_GT(differ, 30) << "the legs moved: " << inA << " " << inB << " " << differ;
}

TEST(JovarFightersTest, TheOtherFightersAttackPressedByScriptHitsThePlayer) {
  const std::string dir = ztest::MakeTempDir("jovarfight");
  // The player walks from frame 20 to 70 (up to the enemy, 3 units ahead); the enemy turns to combat at
  // frame 40 and presses its primary attack every 20 frames from frame 50. Each ten frames: the player's
  // health (whole and the five parts summed) and whether the enemy is attacking.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunFighters(dir, "fight.tcl",
                   "proc v {e n} { return [$e.getvarhandlebyname $n] }\n"
                   "proc OnWorldFrame {} {\n"
                   "    set f $::offscreenFrame\n"
                   "    if {$f >= 20 && $f < 70} { $::player.setf [v $::player MoveForward] 1.0 }\n"
                   "    if {$f == 70} { $::player.setf [v $::player MoveForward] 0.0 }\n"
                   "    if {$f == 40} { $::enemy.setf [v $::enemy ModeToggleCombat] 1.0 }\n"
                   "    if {$f >= 50 && $f % 20 == 10} { $::enemy.setf [v $::enemy MovePrimaryAction] 1.0 }\n"
                   "    if {$f % 10 == 0} {\n"
                   "        set parts 0.0\n"
                   "        foreach p {HeadHealth TorsoHealth LeftArmHealth RightArmHealth LegsHealth} {\n"
                   "            set parts [expr {$parts + [$::player.getf [v $::player $p]]}]\n"
                   "        }\n"
                   "        puts \"fight: $f [$::player.getf [v $::player curRelativeHP]] $parts"
                   " [$::enemy.geti [v $::enemy isAttacking]]\"\n"
                   "    }\n"
                   "    offscreenWorldFrame\n"
                   "}\n",
                   {"JOVAR_FRAMES=160", "JOVAR_STEP=0.02", "JOVAR_SHOTS=160 " + dir + "/last.png"}, log));

  struct Line {
    int frame = -1;
    float hp = 0, parts = 0;
    int attacking = 0;
  };
  std::vector<Line> lines;
  for (const std::string& rest : Tagged(log, "fight: ")) {
    std::istringstream words(rest);
    Line l;
    words >> l.frame >> l.hp >> l.parts >> l.attacking;
    if (words) lines.push_back(l);
  }
  ASSERT_EQ(17u, lines.size()) << log;
  // Whole before the enemy attacks: full health, five parts at 100 each (strength 0).
  EXPECT_FLOAT_EQ(1.0f, lines[5].hp) << log;
  EXPECT_FLOAT_EQ(500.0f, lines[5].parts) << log;
  bool attacked = false;
  for (const Line& l : lines) attacked = attacked || l.attacking != 0;
  EXPECT_TRUE(attacked) << "the pressed attack runs\n" << log;
  // Hit: some part lost health and the whole with it (healing gives back two points a second only).
  const Line& last = lines.back();
  EXPECT_LT(last.parts, 495.0f) << log;
  EXPECT_LT(last.hp, 0.99f) << log;
  EXPECT_GT(last.hp, 0.0f) << "one blade does not kill\n" << log;
}

TEST(JovarFightersTest, RepeatedHitsKillTheFighterWhoTurnsIntoARagdoll) {
  const std::string dir = ztest::MakeTempDir("jovardeath");
  // As above, but the enemy, strong (strength 300: 550 health a part, a blade costing about half of one of
  // the player's), keeps pressing its attack every
  // 20 frames until the player's health is gone.
  // Each ten frames: the player's health, its ragdoll mode, whether its "ragdoll" timeline plays and, once
  // dead, the heights of its five limbs (0 the main body), which must all exist.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunFighters(dir, "death.tcl",
                   "proc v {e n} { return [$e.getvarhandlebyname $n] }\n"
                   "set ::dead -1\n"
                   "proc OnWorldFrame {} {\n"
                   "    set f $::offscreenFrame\n"
                   "    if {$f >= 20 && $f < 70} { $::player.setf [v $::player MoveForward] 1.0 }\n"
                   "    if {$f == 70} { $::player.setf [v $::player MoveForward] 0.0 }\n"
                   "    if {$f == 0} {\n"
                   "        $::enemy.setf [v $::enemy BaseStrengthStat] 300.0\n"
                   "        foreach p {HeadHealth TorsoHealth LeftArmHealth RightArmHealth LegsHealth} {\n"
                   "            $::enemy.setf [v $::enemy $p] 550.0\n"
                   "        }\n"
                   "    }\n"
                   "    if {$f == 40} { $::enemy.setf [v $::enemy ModeToggleCombat] 1.0 }\n"
                   "    set hp [$::player.getf [v $::player curRelativeHP]]\n"
                   "    if {$::dead < 0 && $hp <= 0.0} { set ::dead $f }\n"
                   "    if {$::dead < 0 && $f >= 50 && $f % 20 == 10} {"
                   " $::enemy.setf [v $::enemy MovePrimaryAction] 1.0 }\n"
                   "    if {$f % 10 == 0} {\n"
                   "        set anim /sys/servers/entity/components/fighterAnim\n"
                   "        $anim.settargetentity $::player\n"
                   "        set line \"death: $f $hp [$::player.geti [v $::player physRagdollMode]]"
                   " [[$anim.gettimeline ragdoll].isplaying]\"\n"
                   "        if {$::dead >= 0} {\n"
                   "            set body /sys/servers/entity/components/fighterBody\n"
                   "            $body.settargetentity $::player\n"
                   "            foreach limb {0 1 2 3 4} {\n"
                   "                $body.settargetlimb $limb\n"
                   "                lappend line [lindex [$body.getbodyposition] 1]\n"
                   "            }\n"
                   "            $body.settargetlimb 0\n"
                   "        }\n"
                   "        puts $line\n"
                   "    }\n"
                   "    offscreenWorldFrame\n"
                   "}\n",
                   {"JOVAR_FRAMES=400", "JOVAR_STEP=0.02"}, log));
  EXPECT_EQ(std::string::npos, log.find("Ragdoll switch skipped")) << log;
  EXPECT_EQ(std::string::npos, log.find("was not found on the targetted entity")) << log;

  struct Line {
    int frame = -1;
    float hp = 0;
    int ragdoll = 0;
    std::string playing;
    std::vector<float> limbs;
  };
  std::vector<Line> lines;
  for (const std::string& rest : Tagged(log, "death: ")) {
    std::istringstream words(rest);
    Line l;
    words >> l.frame >> l.hp >> l.ragdoll >> l.playing;
    if (!words) continue;
    float y = 0;
    while (words >> y) l.limbs.push_back(y);
    lines.push_back(l);
  }
  ASSERT_EQ(size_t(400 / 10 + 1), lines.size()) << log;
  EXPECT_FLOAT_EQ(1.0f, lines[5].hp) << log;
  EXPECT_EQ(0, lines[5].ragdoll) << log;
  EXPECT_EQ("false", lines[5].playing) << log;
  // Wounded first (health lowered but above zero), then dead.
  size_t deadAt = lines.size();
  bool wounded = false;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].hp > 0.0f && lines[i].hp < 0.99f && deadAt == lines.size()) wounded = true;
    if (lines[i].hp <= 0.0f && deadAt == lines.size()) deadAt = i;
  }
  EXPECT_TRUE(wounded) << log;
  ASSERT_LT(deadAt, lines.size()) << "the player dies\n" << log;
  // From death on: ragdoll mode, the ragdoll timeline playing, five limb heights.
  for (size_t i = deadAt; i < lines.size(); i++) {
    EXPECT_LE(lines[i].hp, 0.0f) << "frame " << lines[i].frame;
    EXPECT_EQ(1, lines[i].ragdoll) << "frame " << lines[i].frame;
    EXPECT_EQ("true", lines[i].playing) << "frame " << lines[i].frame;
    ASSERT_EQ(5u, lines[i].limbs.size()) << "frame " << lines[i].frame;
  }
  // Whether the limbs then come to rest on the ground is not checked here: they do not yet (see the notes).
  ASSERT_GT(lines.size() - deadAt, 10u) << log;
}

}  // namespace
