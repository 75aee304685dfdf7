// The player and the computer-controlled enemies of the demo world, through
// jovar offscreen with a held clock (0.02 s a frame). The player walks
// forward for 2 s: it covers the speed limit its movement states drive it
// to ("movementMaxSpeed") times the time the clock says passed. In the
// world as it is built, the enemies under the mobile AI start out of sight
// of the player, about 17 away, and leave it alone while it looks round;
// once it walks towards them they find it by their view, turn to it, run at
// it and attack, with nothing pressing their keys but their AI: the
// player's health label falls below 100.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarworld.h"

namespace {

using jovartest::RunWorld;
using jovartest::Tagged;

TEST(JovarEnemyTest, ThePlayerWalkingForTwoSecondsCoversItsWalkingSpeedTimesTheTime) {
  const std::string dir = ztest::MakeTempDir("jovarwalk2s");
  // Calm enemies (they stand in front of the player): the player turns to -x, where the ground is clear, at
  // frame 1 and holds forward from frame 20 to frame 120. Each ten frames: the clock, the player's position,
  // its speed limit and horizontal speed, whether "walk" plays.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunWorld(dir, "walk2s.tcl",
                   "set ::jovarCalmEnemies 1\n"
                   "proc v {n} { return [$::player.getvarhandlebyname $n] }\n"
                   "proc OnWorldFrame {} {\n"
                   "    set f $::offscreenFrame\n"
                   "    if {$f == 1} { $::player.roty 90 }\n"
                   "    if {$f >= 20} { $::player.setf [v MoveForward] 1.0 }\n"
                   "    if {$f % 10 == 0} {\n"
                   "        set anim /sys/servers/entity/components/fighterAnim\n"
                   "        $anim.settargetentity $::player\n"
                   "        puts \"walk2s: $f [/sys/servers/time.gettime] [$::player.getposition]"
                   " [$::player.getf [v movementMaxSpeed]] [$::player.getf [v physHorizSpeed]]"
                   " [[$anim.gettimeline walk].isplaying]\"\n"
                   "    }\n"
                   "    offscreenWorldFrame\n"
                   "}\n",
                   {"JOVAR_FRAMES=130", "JOVAR_STEP=0.02", "JOVAR_SHOTS="}, log));
  struct Line {
    int frame = -1;
    double time = 0;
    float x = 0, y = 0, z = 0, limit = 0, speed = 0;
    std::string walking;
  };
  std::vector<Line> lines;
  for (const std::string& rest : Tagged(log, "walk2s: ")) {
    std::istringstream words(rest);
    Line l;
    words >> l.frame >> l.time >> l.x >> l.y >> l.z >> l.limit >> l.speed >> l.walking;
    if (words) lines.push_back(l);
  }
  ASSERT_EQ(14u, lines.size()) << log;
  const Line& start = lines[2];
  const Line& end = lines[12];
  ASSERT_EQ(20, start.frame);
  ASSERT_EQ(120, end.frame);
  // The held clock: 100 frames of 0.02 s.
  const double seconds = end.time - start.time;
  EXPECT_NEAR(2.0, seconds, 1e-3) << log;
  // At rest when the key goes down, walking along its forward (-x) at the speed limit from then on.
  EXPECT_LT(start.speed, 0.1f) << log;
  EXPECT_EQ("false", start.walking) << log;
  EXPECT_EQ("true", end.walking) << log;
  ASSERT_GT(end.limit, 0.0f) << log;
  EXPECT_NEAR(end.limit, end.speed, 0.05f * end.limit) << log;
  // The distance: speed limit times time, less the frame before the key's state reaches the body and the
  // few hundredths of a second of speeding up (about 0.1 together; a run walks about 3.5 % short): within 6 %,
  // which a body moving 10 % faster or slower than its limit misses.
  const double want = end.limit * seconds;
  const double walked = start.x - end.x;
  EXPECT_NEAR(want, walked, 0.06 * want) << "walked " << walked << " want " << want << "\n" << log;
  EXPECT_NEAR(start.z, end.z, 0.1f) << log;
}

TEST(JovarEnemyTest, EnemiesLeaveThePlayerAloneAtFirstThenFindItRunAtItAndAttackAndItsHealthLabelFalls) {
  const std::string dir = ztest::MakeTempDir("jovarenemies");
  // The world as built: nothing presses a key of the enemies. The player looks round for 2 s (the mouse turns
  // it 30 degrees right, towards the pirate), then walks (W) until an enemy has taken it as its target. Each
  // ten frames: the text of the
  // health label, then for each enemy its target's name ("-" without one), its distance from the player,
  // whether its weapon is live, the cosine between its forward (-z turned by its rotation) and the way to
  // the player, whether the player is out of its sight and whether the enemy is in control of its body.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorldPlaying(dir, "enemies.tcl",
                   "proc v {e n} { return [$e.getvarhandlebyname $n] }\n"
                   "for {set f 2} {$f < 12} {incr f} { at $f {look 10 0} }\n"
                   "at 100 {press w}\n"
                   "set ::walking 1\n"
                   "proc OnWorldFrame {} {\n"
                   "    playFrame\n"
                   "    set f $::offscreenFrame\n"
                   "    if {$::walking && $f > 100 && ([$::enemy.isvarvalid [v $::enemy aiCurrentTarget]]"
                   " || [$::enemy2.isvarvalid [v $::enemy2 aiCurrentTarget]])} {\n"
                   "        release w\n"
                   "        set ::walking 0\n"
                   "    }\n"
                   "    if {$f % 10 == 0} {\n"
                   "        set gui /sys/servers/gui\n"
                   "        set label \"[$gui.getrootpath]/[$gui.getrootwindow]/player_health\"\n"
                   "        set text none\n"
                   "        if {[exists $label]} { set text [$label.gettext] }\n"
                   "        set line \"enemies: $f $text\"\n"
                   "        lassign [$::player.getposition] px py pz\n"
                   "        foreach e [list $::enemy $::enemy2] {\n"
                   "            set target -\n"
                   "            if {[$e.isvarvalid [v $e aiCurrentTarget]]} {\n"
                   "                set target [[$e.getz [v $e aiCurrentTarget]].getentityname]\n"
                   "            }\n"
                   "            lassign [$e.getposition] x y z\n"
                   "            set d [expr {hypot($x - $px, $z - $pz)}]\n"
                   "            lassign [$e.getrot] qx qy qz qw\n"
                   "            set fx [expr {-2.0 * ($qx * $qz + $qw * $qy)}]\n"
                   "            set fz [expr {-(1.0 - 2.0 * ($qx * $qx + $qy * $qy))}]\n"
                   "            set facing [expr {($fx * ($px - $x) + $fz * ($pz - $z)) / (hypot($fx, $fz) * $d)}]\n"
                   "            lappend line $target $d [expr {[$e.geti [v $e isAttacking]] != 0}] $facing"
                   " [$e.isvarvalid [v $e aiAngerTimer]] [$e.geti [v $e isControllable]]\n"
                   "        }\n"
                   "        puts $line\n"
                   "    }\n"
                   "    offscreenWorldFrame\n"
                   "}\n",
                   {"JOVAR_FRAMES=900", "JOVAR_STEP=0.02", "JOVAR_SHOTS="}, log));
  struct Enemy {
    std::string target;
    float distance = 0;
    int attacking = 0;
    float facing = 0;
    std::string lost;  // "true" while its target is out of its sight (the AI's anger timer runs)
    int controllable = 0;  // 0 while an action (an attack, a roll, pain) holds its body
  };
  struct Line {
    int frame = -1;
    std::string label;
    Enemy enemies[2];
  };
  std::vector<Line> lines;
  for (const std::string& rest : Tagged(log, "enemies: ")) {
    std::istringstream words(rest);
    Line l;
    words >> l.frame >> l.label;
    for (Enemy& e : l.enemies) words >> e.target >> e.distance >> e.attacking >> e.facing >> e.lost >> e.controllable;
    if (words) lines.push_back(l);
  }
  ASSERT_EQ(size_t(900 / 10 + 1), lines.size()) << log;
  // The label shows the whole player first; while it looks round (2 s) the enemies, 15 to 20 away, have not
  // found it and it is whole.
  EXPECT_EQ("100", lines[0].label) << log;
  for (const Line& l : lines) {
    if (l.frame > 100) break;
    EXPECT_EQ("100", l.label) << "frame " << l.frame << "\n" << log;
    for (const Enemy& e : l.enemies) {
      EXPECT_EQ("-", e.target) << "frame " << l.frame << "\n" << log;
      EXPECT_GE(e.distance, 15.0f) << "frame " << l.frame << "\n" << log;
      EXPECT_LE(e.distance, 20.0f) << "frame " << l.frame << "\n" << log;
    }
  }
  const float startDistance[2] = {lines[0].enemies[0].distance, lines[0].enemies[1].distance};
  bool found[2] = {false, false}, closed[2] = {false, false};
  bool attacked = false;
  int lowest = 100;
  int targeted = 0, faced = 0;
  for (const Line& l : lines) {
    for (int i = 0; i < 2; i++) {
      const Enemy& e = l.enemies[i];
      // The only target an enemy may take here is the player: the two never target each other.
      if (e.target != "-") {
        EXPECT_EQ("player", e.target) << "frame " << l.frame << "\n" << log;
      }
      found[i] = found[i] || e.target == "player";
      // With a target in sight it faces it: turned each frame, while both fighters strafe, lunge and shove;
      // the report comes from another frame's moment than the turn, so a few lines are a little off. A target
      // that went out of its sight (a shove, a fall) it chases without turning until it is back in sight, and
      // while an action holds its body (an attack until its pose is over, a roll, pain) it does not turn.
      if (e.target == "player" && e.distance > 0.5f && e.lost == "false" && e.controllable != 0) {
        EXPECT_GT(e.facing, 0.7f) << "enemy " << i << " frame " << l.frame << "\n" << log;
        targeted++;
        faced += e.facing > 0.98f ? 1 : 0;
      }
      closed[i] = closed[i] || (e.target == "player" && e.distance < 1.6f && e.distance < startDistance[i] - 1.0f);
      attacked = attacked || e.attacking != 0;
    }
    // The label holds a whole percentage.
    ASSERT_FALSE(l.label.empty()) << log;
    ASSERT_NE(std::string::npos, std::string("0123456789").find(l.label[0])) << l.label << "\n" << log;
    const int hp = std::stoi(l.label);
    EXPECT_GE(hp, 0);
    EXPECT_LE(hp, 100);
    if (hp < lowest) lowest = hp;
  }
  // The player walks up to the pirate; the red ninja, on the other side of the ground, need not see it.
  EXPECT_TRUE(found[0] || found[1]) << "an enemy finds the player\n" << log;
  EXPECT_TRUE(closed[0] || closed[1]) << "an enemy runs up to the player\n" << log;
  EXPECT_GE(faced * 10, targeted * 8) << faced << " of " << targeted << " face the player\n" << log;
  EXPECT_TRUE(attacked) << "an enemy's attack goes live\n" << log;
  EXPECT_LT(lowest, 100) << "the health label falls\n" << log;
}

}  // namespace
