// The demo world played through jovar offscreen with a held clock (0.02 s a
// frame), its keys and mouse posted on the display window's event queue as
// the window system would (jovarworld.h's play procedures), and judged by
// what a player sees: where the player and the camera are and which way they
// look, the player's speed and health, the enemy's health.
//   - the mouse turns the player; W held 2 s walks it along its facing at its
//     top speed times the time, D, A and S move it right, left and back
//     without turning it, and the chase camera stays behind it, looking at it;
//   - mouse motion up and down tilts the camera, the wheel and Page Up /
//     Page Down zoom it one unit a step;
//   - C switches to combat, a click of the left button swings the blade,
//     whose attack goes live and hurts the enemy in reach; Shift raises the
//     guard;
//   - Shift with a direction key rolls the player that way, no faster than
//     its top speed, so no further than its top speed times the roll's time;
//   - walking onto a body lying on the ground lifts the player onto it, not
//     into the air;
//   - the pillar is solid: the player walking into it stops at its face, and
//     a crate dropped onto it comes to rest on its top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarworld.h"

namespace {

using jovartest::CameraDistance;
using jovartest::PlayLine;
using jovartest::PlayLines;
using jovartest::Tagged;

// The fighters' top speed ("movementMaxSpeed" in fighters.tcl).
constexpr float kTopSpeed = 2.5f;

// The world with calm enemies (they stand still; nothing presses their keys), played by `body`.
void Play(const std::string& dir, const std::string& body, int frames, std::string& log) {
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorldPlaying(
      dir, "play.tcl", "set ::jovarCalmEnemies 1\n" + body,
      {"JOVAR_FRAMES=" + std::to_string(frames), "JOVAR_STEP=0.02", "JOVAR_SHOTS="}, log));
}

// The report of `frame` among `lines` (fails the test without one).
const PlayLine& At(const std::vector<PlayLine>& lines, int frame) {
  for (const PlayLine& l : lines) {
    if (l.frame == frame) return l;
  }
  ADD_FAILURE() << "no report of frame " << frame;
  static const PlayLine none;
  return none;
}

// The camera is behind the player (level, against its facing, within 5 degrees) and looks at the point 3.5
// above it (within 1 degree).
void ExpectCameraBehind(const PlayLine& l) {
  SCOPED_TRACE("frame " + std::to_string(l.frame));
  const float bx = l.cx - l.x, bz = l.cz - l.z, b = std::hypot(bx, bz);
  ASSERT_GT(b, 0.5f) << "the camera is away from the player";
  EXPECT_LT((bx * l.fx + bz * l.fz) / b, -0.996f) << "the camera is behind the player";
  const float tx = l.x - l.cx, ty = l.y + 3.5f - l.cy, tz = l.z - l.cz;
  const float t = std::sqrt(tx * tx + ty * ty + tz * tz);
  EXPECT_GT((tx * l.vx + ty * l.vy + tz * l.vz) / t, 0.9998f) << "the camera looks at the player";
}


TEST(JovarPlayTest, TheMouseTurnsThePlayerWasdMoveItAlongItsFacingAndTheCameraStaysBehind) {
  const std::string dir = ztest::MakeTempDir("jovarwasd");
  // The mouse moves 10 pixels left a frame for 30 frames: the player turns left, to where the ground is clear.
  // Then W is held from frame 40 to 140 (2 s), D for 1 s from 170, A from 250, S from 330, each once the player
  // has come to rest; a report as each key goes down and one in the frame its release is seen, the last frame
  // that drove the body.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(Play(dir,
                               "for {set f 2} {$f < 32} {incr f} { at $f {look -10 0} }\n"
                               "foreach {key down up} {w 40 140 d 170 220 a 250 300 s 330 380} {\n"
                               "    at $down \"press $key\"\n"
                               "    at $up \"release $key\"\n"
                               "}\n"
                               "proc OnWorldFrame {} {\n"
                               "    playFrame\n"
                               "    if {[lsearch {1 40 141 170 221 250 301 330 381} $::offscreenFrame] >= 0} {\n"
                               "        playReport wasd\n"
                               "    }\n"
                               "    offscreenWorldFrame\n"
                               "}\n",
                               390, log));
  const std::vector<PlayLine> lines = PlayLines(log, "wasd");
  ASSERT_EQ(9u, lines.size()) << log;

  // Turned left by the mouse: from facing -z to facing -x, or near it.
  const PlayLine& start = At(lines, 1);
  const PlayLine& turned = At(lines, 40);
  EXPECT_NEAR(-1.0f, start.fz, 1e-3f) << log;
  EXPECT_LT(turned.fx, -0.7f) << "turned left by the mouse\n" << log;
  EXPECT_NEAR(start.x, turned.x, 0.05f) << "turning does not move it";
  EXPECT_NEAR(start.z, turned.z, 0.05f) << "turning does not move it";

  // W: along the facing, the top speed times the 2 s the key was held (less the speeding up of the first few
  // hundredths of a second), within 5 %, which a body 10 % faster or slower misses.
  struct Move {
    int from, to;
    const char* key;
    float forward, right;  // the direction in the player's frame
    float seconds;
  };
  const Move moves[] = {
      {40, 141, "w", 1, 0, 2.0f},
      {170, 221, "d", 0, 1, 1.0f},
      {250, 301, "a", 0, -1, 1.0f},
      {330, 381, "s", -1, 0, 1.0f},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.key);
    const PlayLine& a = At(lines, m.from);
    const PlayLine& b = At(lines, m.to);
    // The direction wanted, in the world: forward f, right (-fz, fx).
    const float wx = m.forward * a.fx - m.right * a.fz, wz = m.forward * a.fz + m.right * a.fx;
    const float dx = b.x - a.x, dz = b.z - a.z, d = std::hypot(dx, dz);
    EXPECT_GT((dx * wx + dz * wz) / d, 0.995f) << "moved " << dx << " " << dz << "\n" << log;
    EXPECT_NEAR(kTopSpeed * m.seconds, d, 0.05f * kTopSpeed * m.seconds) << log;
    EXPECT_GT(a.fx * b.fx + a.fz * b.fz, 0.9999f) << "the key does not turn the player";
    EXPECT_NEAR(a.y, b.y, 0.05f) << "on the ground";
  }
  for (const PlayLine& l : lines) ExpectCameraBehind(l);
  if (HasFailure()) ADD_FAILURE() << log;
}

TEST(JovarPlayTest, MouseMotionTurnsAndTiltsTheCameraTheWheelAndPageKeysZoomIt) {
  const std::string dir = ztest::MakeTempDir("jovarlook");
  // 10 frames of the mouse going right, then 10 frames going down (towards the user); three wheel notches away
  // from the user, Page Up, Page Down, two notches towards the user. A report before and after each.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(Play(dir,
                               "for {set f 21} {$f <= 30} {incr f} { at $f {look 10 0} }\n"
                               "for {set f 41} {$f <= 50} {incr f} { at $f {look 0 10} }\n"
                               "foreach f {61 63 65} { at $f {wheel 1} }\n"
                               "at 71 {press prior}\n"
                               "at 73 {release prior}\n"
                               "at 81 {press next}\n"
                               "at 83 {release next}\n"
                               "foreach f {91 93} { at $f {wheel -1} }\n"
                               "proc OnWorldFrame {} {\n"
                               "    playFrame\n"
                               "    if {$::offscreenFrame % 10 == 0} { playReport look }\n"
                               "    offscreenWorldFrame\n"
                               "}\n",
                               100, log));
  const std::vector<PlayLine> lines = PlayLines(log, "look");
  ASSERT_EQ(11u, lines.size()) << log;
  const PlayLine& start = At(lines, 20);
  const PlayLine& turned = At(lines, 40);
  const PlayLine& tilted = At(lines, 60);
  // Turned right: the facing swung from -z towards +x, and the camera went round with it.
  EXPECT_GT(turned.fx, 0.25f) << log;
  EXPECT_GT(start.cx - turned.cx, 3.0f) << "the camera swung round behind the player\n" << log;
  // Tilted: the camera rose on its ray, at the same distance, and looks down at the player more steeply.
  EXPECT_GT(tilted.cy - turned.cy, 0.5f) << log;
  EXPECT_LT(tilted.vy, turned.vy - 0.03f) << log;
  EXPECT_NEAR(turned.fx, tilted.fx, 1e-3f) << "moving the mouse up and down does not turn the player";
  // Zoomed: 15 long at first; a wheel notch or a page key is one unit (frames 10 to 100).
  const float want[] = {15, 15, 15, 15, 15, 15, 12, 11, 12, 14};
  for (size_t i = 1; i < lines.size(); i++) {
    EXPECT_NEAR(want[i - 1], CameraDistance(lines[i]), 0.05f) << "frame " << lines[i].frame << "\n" << log;
    ExpectCameraBehind(lines[i]);
  }
  if (HasFailure()) ADD_FAILURE() << log;
}

// One report of the attack run: frame, player's weapon live (its "isAttacking"), guard up ("isBlocking"),
// horizontal speed, the enemy's health (relative, and the five parts summed) and its distance from the player.
struct FightLine {
  int frame = -1;
  int attacking = 0, blocking = 0;
  float speed = 0, enemyHp = 0, enemyParts = 0, distance = 0;
};

TEST(JovarPlayTest, CAndTheLeftButtonSwingAnAttackThatHurtsTheEnemyInReachAndShiftRaisesTheGuard) {
  const std::string dir = ztest::MakeTempDir("jovarattack");
  // The player walks up to the enemy 3 ahead (W from frame 20 to 64), switches to combat (C), clicks the left
  // button at frame 80 and again at 110, and holds Shift from frame 150 to 170. Each five frames a report.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(Play(dir,
                               "at 20 {press w}\n"
                               "at 64 {release w}\n"
                               "at 70 {press c}\n"
                               "at 72 {release c}\n"
                               "at 80 {mouseDown 0}\n"
                               "at 84 {mouseUp 0}\n"
                               "at 110 {mouseDown 0}\n"
                               "at 114 {mouseUp 0}\n"
                               "at 150 {press shift}\n"
                               "at 170 {release shift}\n"
                               "proc v {e n} { return [$e.getvarhandlebyname $n] }\n"
                               "proc OnWorldFrame {} {\n"
                               "    playFrame\n"
                               "    if {$::offscreenFrame % 5 == 0} {\n"
                               "        set e $::enemy\n"
                               "        set parts 0.0\n"
                               "        foreach p {HeadHealth TorsoHealth LeftArmHealth RightArmHealth LegsHealth} {\n"
                               "            set parts [expr {$parts + [$e.getf [v $e $p]]}]\n"
                               "        }\n"
                               "        lassign [$::player.getposition] px py pz\n"
                               "        lassign [$e.getposition] x y z\n"
                               "        puts \"attack: $::offscreenFrame [$::player.geti [v $::player isAttacking]]"
                               " [$::player.geti [v $::player isBlocking]] [$::player.getf [v $::player physHorizSpeed]]"
                               " [$e.getf [v $e curRelativeHP]] $parts [expr {hypot($x - $px, $z - $pz)}]\"\n"
                               "    }\n"
                               "    offscreenWorldFrame\n"
                               "}\n",
                               200, log));
  std::vector<FightLine> lines;
  for (const std::string& rest : Tagged(log, "attack: ")) {
    std::istringstream words(rest);
    FightLine l;
    words >> l.frame >> l.attacking >> l.blocking >> l.speed >> l.enemyHp >> l.enemyParts >> l.distance;
    if (words) lines.push_back(l);
  }
  ASSERT_EQ(41u, lines.size()) << log;
  bool live = false, hurt = false, guarded = false;
  float fastest = 0;
  for (const FightLine& l : lines) {
    if (l.frame <= 75) {
      EXPECT_EQ(0, l.attacking) << "no swing before the click, frame " << l.frame;
      EXPECT_FLOAT_EQ(500.0f, l.enemyParts) << "frame " << l.frame;
    }
    if (l.frame == 75) {
      EXPECT_LT(l.distance, 1.2f) << "walked up to the enemy\n" << log;
    }
    live = live || (l.frame > 80 && l.attacking != 0);
    hurt = hurt || (l.enemyParts < 499.0f && l.enemyHp < 0.99f);
    if (l.frame >= 155 && l.frame <= 170) guarded = guarded || l.blocking != 0;
    if (l.frame < 150 || l.frame > 170) {
      EXPECT_EQ(0, l.blocking) << "frame " << l.frame;
    }
    fastest = std::max(fastest, l.speed);
  }
  EXPECT_TRUE(live) << "the click's attack goes live\n" << log;
  EXPECT_TRUE(hurt) << "and hurts the enemy\n" << log;
  EXPECT_TRUE(guarded) << "Shift in combat raises the guard\n" << log;
  EXPECT_LE(fastest, kTopSpeed * 1.02f) << "the attack's lunge is no faster than the top speed\n" << log;
  EXPECT_GT(lines.back().enemyHp, 0.0f) << "two blows do not kill";
}

TEST(JovarPlayTest, ShiftWithADirectionRollsThePlayerNoFurtherThanItsTopSpeedTimesTheRollsTime) {
  const std::string dir = ztest::MakeTempDir("jovarroll");
  // Shift goes down at frame 20, A at 22; both come up at 26. A report in every frame from 20 to 120, with
  // whether the "roll" timeline plays.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(Play(dir,
                               "at 20 {press shift}\n"
                               "at 22 {press a}\n"
                               "at 26 {release a; release shift}\n"
                               "proc OnWorldFrame {} {\n"
                               "    playFrame\n"
                               "    if {$::offscreenFrame >= 20} {\n"
                               "        set anim /sys/servers/entity/components/fighterAnim\n"
                               "        $anim.settargetentity $::player\n"
                               "        puts \"rolling: $::offscreenFrame [[$anim.gettimeline roll].isplaying]\"\n"
                               "        playReport roll\n"
                               "    }\n"
                               "    offscreenWorldFrame\n"
                               "}\n",
                               120, log));
  const std::vector<PlayLine> lines = PlayLines(log, "roll");
  const std::vector<std::string> rolling = Tagged(log, "rolling: ");
  ASSERT_EQ(101u, lines.size()) << log;
  ASSERT_EQ(101u, rolling.size()) << log;
  // The roll: the frames in which "roll" plays.
  int first = -1, last = -1;
  for (size_t i = 0; i < rolling.size(); i++) {
    if (rolling[i].find("true") == std::string::npos) continue;
    if (first < 0) first = int(i);
    last = int(i);
  }
  ASSERT_GE(first, 0) << "Shift+A rolls\n" << log;
  ASSERT_LT(last + 1, int(lines.size())) << "the roll ends\n" << log;
  const PlayLine& a = lines[size_t(first)];
  const PlayLine& b = lines.back();
  float fastest = 0;
  for (const PlayLine& l : lines) fastest = std::max(fastest, l.speed);
  // To the left of its facing, at least half a unit, at most the top speed times the time the roll took (and
  // the slide after it stops driving); never faster than the top speed.
  const float dx = b.x - a.x, dz = b.z - a.z, d = std::hypot(dx, dz);
  const float rollSeconds = float(lines[size_t(last + 1)].time - a.time);
  EXPECT_GT(d, 0.5f) << log;
  EXPECT_LE(d, kTopSpeed * (rollSeconds + 0.15f)) << "rolled " << d << " in " << rollSeconds << " s\n" << log;
  EXPECT_GT((dx * a.fz - dz * a.fx) / d, 0.98f) << "to the left: " << dx << " " << dz << "\n" << log;
  EXPECT_LE(fastest, kTopSpeed * 1.02f) << log;
  EXPECT_NEAR(a.y, b.y, 0.05f) << "on the ground" << log;
}

TEST(JovarPlayTest, WalkingOntoABodyLyingOnTheGroundDoesNotThrowThePlayerIntoTheAir) {
  const std::string dir = ztest::MakeTempDir("jovarstep");
  // The enemy 3 ahead loses its health at frame 20 and falls towards the player; from frame 100 W walks the
  // player onto its body for 2 s. Each five frames a report, with the player's vertical speed.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(Play(dir,
                               "at 20 {$::enemy.setf [$::enemy.getvarhandlebyname TorsoHealth] -1.0}\n"
                               "at 100 {press w}\n"
                               "at 200 {release w}\n"
                               "proc OnWorldFrame {} {\n"
                               "    playFrame\n"
                               "    if {$::offscreenFrame % 5 == 0} {\n"
                               "        playReport step\n"
                               "        puts \"rise: $::offscreenFrame [lindex [$::player.getf4 "
                               "[$::player.getvarhandlebyname physVelocity]] 1]\"\n"
                               "    }\n"
                               "    offscreenWorldFrame\n"
                               "}\n",
                               260, log));
  const std::vector<PlayLine> lines = PlayLines(log, "step");
  const std::vector<std::string> rises = Tagged(log, "rise: ");
  ASSERT_EQ(53u, lines.size()) << log;
  ASSERT_EQ(53u, rises.size()) << log;
  const PlayLine& start = At(lines, 100);
  float highest = 0, fastestUp = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].frame < 100) continue;
    highest = std::max(highest, lines[i].y);
    std::istringstream words(rises[i]);
    int frame = 0;
    float vy = 0;
    words >> frame >> vy;
    fastestUp = std::max(fastestUp, vy);
  }
  EXPECT_LT(start.z - lines.back().z, kTopSpeed * 2.0f + 0.4f) << log;
  EXPECT_GT(start.z - lines.back().z, 2.5f) << "walked onto the body\n" << log;
  // Standing on the body lifts the player by about the body's thickness, never more than half a unit, and no
  // faster than its top speed.
  EXPECT_LT(highest, start.y + 0.5f) << log;
  EXPECT_LE(fastestUp, kTopSpeed) << log;
}

// The pillar of the demo world (entity_test.tcl): a cylinder of radius 0.4 standing on the ground at x -3, z -2, 3
// high; the fighters' main box is 0.5 wide and deep.
constexpr float kPillarX = -3.0f, kPillarZ = -2.0f, kPillarRadius = 0.4f, kPillarTop = 3.0f;
constexpr float kFighterHalf = 0.25f;

TEST(JovarPlayTest, ThePillarStopsThePlayerWalkingIntoItAndACrateDroppedOnItRestsOnTop) {
  const std::string dir = ztest::MakeTempDir("jovarpillar");
  // A held from frame 2 to 59 (1.14 s) takes the player from its start left, in front of the pillar; W from frame 80
  // to 330 (5 s, twice the way to the pillar) walks it towards the pillar and on. A report in every frame from 80.
  // A crate dropped at frame 1 over the pillar, its middle 2 above the top; its place every 10 frames.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(Play(dir,
                               "at 2 {press a}\n"
                               "at 59 {release a}\n"
                               "at 80 {press w}\n"
                               "proc OnWorldFrame {} {\n"
                               "    playFrame\n"
                               "    if {$::offscreenFrame == 1} {\n"
                               "        set ::crate [jovarDrop pillarcrate crate -3.0 5.0 -2.0 1]\n"
                               "    }\n"
                               "    if {$::offscreenFrame >= 80} { playReport pillar }\n"
                               "    if {$::offscreenFrame % 10 == 0 && [info exists ::crate]} {\n"
                               "        puts \"pillarcrate: $::offscreenFrame [$::crate.getposition]\"\n"
                               "    }\n"
                               "    offscreenWorldFrame\n"
                               "}\n",
                               330, log));
  const std::vector<PlayLine> lines = PlayLines(log, "pillar");
  ASSERT_EQ(251u, lines.size()) << log;

  // As it comes within half a unit of the pillar's face, its middle is within the pillar's width.
  const float stopZ = kPillarZ + kPillarRadius + kFighterHalf;
  const auto arrival =
      std::find_if(lines.begin(), lines.end(), [stopZ](const PlayLine& l) { return l.z < stopZ + 0.5f; });
  ASSERT_NE(lines.end(), arrival) << "W walked the player up to the pillar\n" << log;
  ASSERT_LT(std::fabs(arrival->x - kPillarX), kPillarRadius - kFighterHalf)
      << "A took the player in front of the pillar\n" << log;
  // While the player is in line with the pillar, its front stays at the pillar's near face (less the contacts' give,
  // 0.05): it never walks into the pillar, nor through it to the other side.
  const PlayLine* deepest = nullptr;
  for (const PlayLine& l : lines) {
    if (std::fabs(l.x - kPillarX) < kPillarRadius + kFighterHalf && (!deepest || l.z < deepest->z)) deepest = &l;
  }
  ASSERT_TRUE(deepest) << log;
  EXPECT_GT(deepest->z, stopZ - 0.05f) << "frame " << deepest->frame << ": walked into the pillar";
  // Held at the face at the end, in line with the pillar, on the ground, with W still down.
  const PlayLine& held = lines.back();
  EXPECT_NEAR(stopZ, held.z, 0.1f) << "stopped by the pillar";
  EXPECT_LT(std::fabs(held.x - kPillarX), kPillarRadius) << "in line with the pillar";
  EXPECT_NEAR(lines.front().y, held.y, 0.05f) << "on the ground";

  // The crate: it comes to rest on the pillar's top, its middle half its size above it and over the pillar, within
  // 4 s of the drop (by frame 200) and stays there to the end of the run; falling past, it would lie on the ground.
  struct Place {
    int frame = -1;
    float x = 0, y = 0, z = 0;
  };
  std::vector<Place> crate;
  for (const std::string& rest : Tagged(log, "pillarcrate: ")) {
    std::istringstream words(rest);
    Place p;
    if (words >> p.frame >> p.x >> p.y >> p.z) crate.push_back(p);
  }
  ASSERT_EQ(33u, crate.size()) << log;
  const auto onTop = [](const Place& p) {
    return std::fabs(p.y - (kPillarTop + 0.5f)) < 0.05f && std::hypot(p.x - kPillarX, p.z - kPillarZ) < kPillarRadius;
  };
  size_t settled = crate.size();
  while (settled > 0 && onTop(crate[settled - 1])) settled--;
  ASSERT_LT(settled, crate.size()) << "the crate is not on the pillar's top at the end\n" << log;
  EXPECT_LE(crate[settled].frame, 200) << "the crate came to rest on the pillar late";
  std::cout << "pillar: the player held at " << held.x << " " << held.z << " (deepest " << deepest->z
            << "), the crate at rest from frame " << crate[settled].frame << " at " << crate.back().y << "\n";
  if (HasFailure()) ADD_FAILURE() << log;
}

}  // namespace
