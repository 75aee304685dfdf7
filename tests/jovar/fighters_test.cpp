// The two fighters of the demo world, through jovar offscreen with a held
// clock: a start-up script of the test's own holds the player's forward
// input from frame 20 on (as the entity input server writes it while the
// key is down) and reports the player's position and its mixer's "walk"
// and "idle" timelines every ten frames; two screenshots of the walking
// player show its legs in different places. A second run walks the player
// up to the other fighter, whose attack the script presses: its weapon's
// contact reaches the player as a hit that costs body-part health. Repeated
// hits kill a fighter, on the demo's ground and on the terrain around it,
// and the ragdoll it turns into comes to rest lying on the surface; so does
// a fighter whose health runs out without a blow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarrun.h"
#include "jovarworld.h"

namespace {

using jovartest::HeightMap;
using jovartest::kLimbsProc;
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
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorld(dir, name, "set ::jovarCalmEnemies 1\n" + body, env, log));
  // Shutting down deletes the fighters: their components detach without a failed attach.
  EXPECT_EQ(std::string::npos, log.find("Attach failed")) << log;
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

struct Point {
  float x = 0, y = 0, z = 0;
};

// One report of a death run: frame, health, ragdoll mode, "ragdoll" playing, and once dead the limb positions.
struct DeathLine {
  int frame = -1;
  float hp = 0;
  int ragdoll = 0;
  std::string playing;
  std::vector<Point> limbs;
};

std::vector<DeathLine> DeathLines(const std::string& log, const std::string& tag) {
  std::vector<DeathLine> lines;
  for (const std::string& rest : Tagged(log, tag)) {
    std::istringstream words(rest);
    DeathLine l;
    words >> l.frame >> l.hp >> l.ragdoll >> l.playing;
    if (!words) continue;
    Point p;
    while (words >> p.x >> p.y >> p.z) l.limbs.push_back(p);
    lines.push_back(l);
  }
  return lines;
}

// The index of the first line at zero health (lines.size() without one); `wounded` tells whether a line before it
// shows the health lowered but above zero.
size_t DeathAt(const std::vector<DeathLine>& lines, bool& wounded) {
  wounded = false;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].hp <= 0.0f) return i;
    if (lines[i].hp < 0.99f) wounded = true;
  }
  return lines.size();
}

// From the death on: ragdoll mode, the "ragdoll" timeline playing, five limbs. Then the limbs come to rest: over
// the last second (six reports ten frames apart) no limb moves by 0.01 or more, and each lies on the surface
// below it: its centre above the surface height (`surface` (x, z) gives the lowest and highest height there) and
// at most 0.35 over it, which a standing body (head 1.8 high) is not.
template <class Surface>
void ExpectRestingOn(const std::vector<DeathLine>& lines, size_t deadAt, Surface surface) {
  ASSERT_LT(deadAt, lines.size());
  for (size_t i = deadAt; i < lines.size(); i++) {
    EXPECT_LE(lines[i].hp, 0.0f) << "frame " << lines[i].frame;
    EXPECT_EQ(1, lines[i].ragdoll) << "frame " << lines[i].frame;
    EXPECT_EQ("true", lines[i].playing) << "frame " << lines[i].frame;
    ASSERT_EQ(5u, lines[i].limbs.size()) << "frame " << lines[i].frame;
  }
  // Time to fall and settle: at least 1.5 s after the death.
  ASSERT_GE(lines.size() - deadAt, 16u);
  const DeathLine& last = lines.back();
  for (size_t limb = 0; limb < 5; limb++) {
    SCOPED_TRACE("limb " + std::to_string(limb));
    const Point& at = last.limbs[limb];
    for (size_t i = lines.size() - 6; i < lines.size(); i++) {
      const Point& p = lines[i].limbs[limb];
      EXPECT_NEAR(at.y, p.y, 0.01f) << "height at frame " << lines[i].frame << " and " << last.frame;
      EXPECT_NEAR(at.x, p.x, 0.01f) << "sliding at frame " << lines[i].frame;
      EXPECT_NEAR(at.z, p.z, 0.01f) << "sliding at frame " << lines[i].frame;
    }
    float low = 0, high = 0;
    surface(at.x, at.z, low, high);
    EXPECT_GT(at.y, low) << "below the surface at " << at.x << " " << at.z;
    EXPECT_LE(at.y, high + 0.35f) << "not lying on the surface at " << at.x << " " << at.z;
  }
}

TEST(JovarFightersTest, RepeatedHitsKillTheFighterWhoTurnsIntoARagdoll) {
  const std::string dir = ztest::MakeTempDir("jovardeath");
  // As above, but the enemy, strong (strength 300: 550 health a part, a blade costing about half of one of
  // the player's), keeps pressing its attack every 40 frames until the player's health is gone (each attack's
  // lunge shoves the player back a little, towards the ground's edge 6 behind it).
  // Each ten frames: the player's health, its ragdoll mode, whether its "ragdoll" timeline plays and, once
  // dead, the positions of its five limbs (0 the main body), which must all exist.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunFighters(dir, "death.tcl",
                   std::string(kLimbsProc) +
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
                   "    if {$::dead < 0 && $f >= 50 && $f % 40 == 10} {"
                   " $::enemy.setf [v $::enemy MovePrimaryAction] 1.0 }\n"
                   "    if {$f % 10 == 0} {\n"
                   "        set anim /sys/servers/entity/components/fighterAnim\n"
                   "        $anim.settargetentity $::player\n"
                   "        set line \"death: $f $hp [$::player.geti [v $::player physRagdollMode]]"
                   " [[$anim.gettimeline ragdoll].isplaying]\"\n"
                   "        if {$::dead >= 0} { limbs $::player line }\n"
                   "        puts $line\n"
                   "    }\n"
                   "    offscreenWorldFrame\n"
                   "}\n",
                   {"JOVAR_FRAMES=400", "JOVAR_STEP=0.02"}, log));
  EXPECT_EQ(std::string::npos, log.find("Ragdoll switch skipped")) << log;
  EXPECT_EQ(std::string::npos, log.find("was not found on the targetted entity")) << log;
  // The ragdoll's joints reach ODE with axes it can build their frames from.
  EXPECT_EQ(std::string::npos, log.find("ODE message")) << log;

  const std::vector<DeathLine> lines = DeathLines(log, "death: ");
  ASSERT_EQ(size_t(400 / 10 + 1), lines.size()) << log;
  EXPECT_FLOAT_EQ(1.0f, lines[5].hp) << log;
  EXPECT_EQ(0, lines[5].ragdoll) << log;
  EXPECT_EQ("false", lines[5].playing) << log;
  // Wounded first (health lowered but above zero), then dead.
  bool wounded = false;
  const size_t deadAt = DeathAt(lines, wounded);
  EXPECT_TRUE(wounded) << log;
  ASSERT_LT(deadAt, lines.size()) << "the player dies\n" << log;
  // The ground: the top (height 0) of the static 24 x 24 box the fighters stand on, centred on the origin.
  ExpectRestingOn(lines, deadAt, [](float x, float z, float& low, float& high) {
    EXPECT_LT(std::fabs(x), 12.0f) << "off the ground";
    EXPECT_LT(std::fabs(z), 12.0f) << "off the ground";
    low = high = 0.0f;
  });
  if (HasFailure()) ADD_FAILURE() << log;
}

TEST(JovarFightersTest, AFighterWhoseHealthRunsOutWithoutABlowGoesLimpAndStaysDead) {
  const std::string dir = ztest::MakeTempDir("jovarlimp");
  // The enemy standing before the player loses its health at frame 20 without anything touching it (its torso
  // health taken by the script). Each ten frames its health, ragdoll mode, "ragdoll" playing and, once dead, its
  // limbs. It must not stay standing, and a dead fighter does not heal back.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunFighters(dir, "limp.tcl",
                   std::string(kLimbsProc) +
                   "proc v {e n} { return [$e.getvarhandlebyname $n] }\n"
                   "set ::dead -1\n"
                   "proc OnWorldFrame {} {\n"
                   "    set f $::offscreenFrame\n"
                   "    if {$f == 20} { $::enemy.setf [v $::enemy TorsoHealth] -1.0 }\n"
                   "    set hp [$::enemy.getf [v $::enemy curRelativeHP]]\n"
                   "    if {$::dead < 0 && $f > 20 && $hp <= 0.0} { set ::dead $f }\n"
                   "    if {$f % 10 == 0} {\n"
                   "        set anim /sys/servers/entity/components/fighterAnim\n"
                   "        $anim.settargetentity $::enemy\n"
                   "        set line \"limp: $f $hp [$::enemy.geti [v $::enemy physRagdollMode]]"
                   " [[$anim.gettimeline ragdoll].isplaying]\"\n"
                   "        if {$::dead >= 0} { limbs $::enemy line }\n"
                   "        puts $line\n"
                   "    }\n"
                   "    offscreenWorldFrame\n"
                   "}\n",
                   {"JOVAR_FRAMES=300", "JOVAR_STEP=0.02"}, log));
  const std::vector<DeathLine> lines = DeathLines(log, "limp: ");
  ASSERT_EQ(size_t(300 / 10 + 1), lines.size()) << log;
  bool wounded = false;
  const size_t deadAt = DeathAt(lines, wounded);
  ASSERT_EQ(3u, deadAt) << "dead in the frame its health ran out\n" << log;
  // Lying on the ground, at rest, health at 0 or below all the while.
  ExpectRestingOn(lines, deadAt, [](float x, float z, float& low, float& high) {
    EXPECT_LT(std::fabs(x), 12.0f) << "off the ground";
    EXPECT_LT(std::fabs(z), 12.0f) << "off the ground";
    low = high = 0.0f;
  });
  if (HasFailure()) ADD_FAILURE() << log;
}

TEST(JovarFightersTest, AFighterKilledOnTheTerrainRestsAsARagdollOnIt) {
  const std::string dir = ztest::MakeTempDir("jovarterrain");
  // Two more fighters made by the script in the terrain's basin at x 16, off the 24 x 24 ground: "foe"
  // (strength 300, as above) and "lost" facing it 0.6 away. The foe turns to combat and presses its attack
  // every 20 frames until the other is dead. Each ten frames as above, and once the terrain's grid and height
  // scales (the drawn surface that the collider follows).
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunFighters(dir, "terrain.tcl",
                   std::string(kLimbsProc) +
                   "proc v {e n} { return [$e.getvarhandlebyname $n] }\n"
                   "set ::dead -1\n"
                   "proc OnWorldFrame {} {\n"
                   "    set f $::offscreenFrame\n"
                   "    if {$f == 0} {\n"
                   "        set ::foe [jovarFighter foe player 16.0 0.0 180]\n"
                   "        set ::lost [jovarFighter lost player 16.0 0.6 0]\n"
                   "        $::foe.setf [v $::foe BaseStrengthStat] 300.0\n"
                   "        foreach p {HeadHealth TorsoHealth LeftArmHealth RightArmHealth LegsHealth} {\n"
                   "            $::foe.setf [v $::foe $p] 550.0\n"
                   "        }\n"
                   "        set t /sys/servers/entity/components/terrain\n"
                   "        puts \"terrain scales: [$t.getgridscale] [$t.getheightscale]\"\n"
                   "    }\n"
                   "    if {$f == 60} { $::foe.setf [v $::foe ModeToggleCombat] 1.0 }\n"
                   "    set hp [$::lost.getf [v $::lost curRelativeHP]]\n"
                   "    if {$::dead < 0 && $f > 0 && $hp <= 0.0} { set ::dead $f }\n"
                   "    if {$::dead < 0 && $f >= 70 && $f % 20 == 10} {"
                   " $::foe.setf [v $::foe MovePrimaryAction] 1.0 }\n"
                   "    if {$f % 10 == 0} {\n"
                   "        set anim /sys/servers/entity/components/fighterAnim\n"
                   "        $anim.settargetentity $::lost\n"
                   "        set line \"lost: $f $hp [$::lost.geti [v $::lost physRagdollMode]]"
                   " [[$anim.gettimeline ragdoll].isplaying]\"\n"
                   "        if {$::dead >= 0} { limbs $::lost line }\n"
                   "        puts $line\n"
                   "    }\n"
                   "    offscreenWorldFrame\n"
                   "}\n",
                   {"JOVAR_FRAMES=400", "JOVAR_STEP=0.02"}, log));

  float grid = 0, step = 0;
  const std::vector<std::string> scales = Tagged(log, "terrain scales: ");
  ASSERT_EQ(1u, scales.size()) << log;
  std::istringstream(scales[0]) >> grid >> step;
  ASSERT_GT(grid, 0.0f) << log;
  ASSERT_GT(step, 0.0f) << log;
  HeightMap map;
  ASSERT_TRUE(map.Load(ztest::SourceDir() + "/data/textures/terrain/height.tga"));

  // Frame 10 is after the first report (frame 0, before the fighter's first step).
  const std::vector<DeathLine> lines = DeathLines(log, "lost: ");
  ASSERT_EQ(size_t(400 / 10 + 1), lines.size()) << log;
  EXPECT_FLOAT_EQ(1.0f, lines[1].hp) << log;
  bool wounded = false;
  std::vector<DeathLine> alive(lines.begin() + 1, lines.end());
  const size_t deadAt = DeathAt(alive, wounded);
  EXPECT_TRUE(wounded) << log;
  ASSERT_LT(deadAt, alive.size()) << "the fighter on the terrain dies\n" << log;
  // The drawn surface around the limbs.
  ExpectRestingOn(alive, deadAt, [&map, grid, step](float x, float z, float& low, float& high) {
    EXPECT_GT(std::fabs(x), 12.0f) << "on the terrain, not on the ground";
    map.Around(x, z, grid, step, low, high);
    // Below the ground's bottom (-0.4): what rests here lies on the terrain.
    EXPECT_LT(high, -0.4f);
  });
  if (HasFailure()) ADD_FAILURE() << log;
}

}  // namespace
