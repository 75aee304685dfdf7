// The demo world's chase camera at its limits, played through jovar offscreen
// with a held clock (0.02 s a frame) and the keys and mouse posted on the
// window's event queue (jovarworld.h's play procedures):
//   - Page Up and Page Down zoom one unit a step between 9 and 40: a step
//     past a limit is not counted, so the first step back moves the camera,
//     and at the nearest the whole player is in view;
//   - once the player is dead the mouse still turns the camera round the
//     body and the keys still zoom it, and a label in the middle of the
//     screen says the player is dead and that Esc quits;
//   - walked to a hollow and behind a ridge, alive and then dead, with the
//     mouse moved far up and far down and at every zoom, the camera stays
//     above the terrain and sees the player's body, inside its view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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


// The angle in degrees between the camera's view and the way from the camera to the point `up` above the player.
float ViewAngleTo(const PlayLine& l, float up) {
  const float tx = l.x - l.cx, ty = l.y + up - l.cy, tz = l.z - l.cz;
  const float t = std::sqrt(tx * tx + ty * ty + tz * tz);
  const float c = (tx * l.vx + ty * l.vy + tz * l.vz) / t;
  return std::acos(std::fmin(1.0f, c)) * 180.0f / 3.14159265f;
}

// A script that presses `key` `n` times from frame `from` (a press one frame, its release the next).
std::string KeyPresses(const std::string& key, int n, int from) {
  std::ostringstream s;
  for (int i = 0; i < n; i++) s << "at " << from + 2 * i << " {press " << key << "}\nat " << from + 2 * i + 1 << " {release " << key << "}\n";
  return s.str();
}

TEST(JovarCameraTest, ZoomStepsStopAtTheLimitsAndTheNearestKeepsThePlayerInView) {
  const std::string dir = ztest::MakeTempDir("jovarzoom");
  // The camera is tilted up first (the mouse down for 10 frames), so that its ray, 40 long, clears the ground
  // behind the player. Then groups of presses, each starting at a frame of the table, a report before each.
  struct Group {
    const char* key;
    int presses;
    float distance;  // expected after the group
  };
  const Group groups[] = {
      {"prior", 25, 9},   // 15 - 25, held at the nearest
      {"next", 1, 10},    // one step back moves it at once
      {"next", 60, 40},   // held at the farthest
      {"prior", 10, 30},  // ten steps in from there move it ten units
      {"next", 3, 33},
      {"prior", 40, 9},
  };
  std::string plan = "for {set f 2} {$f < 12} {incr f} { at $f {look 0 10} }\n";
  int frame = 20;
  std::vector<int> reportAt = {frame - 1};
  for (const Group& g : groups) {
    plan += KeyPresses(g.key, g.presses, frame);
    frame += 2 * g.presses + 4;
    reportAt.push_back(frame - 1);
  }
  std::string reports;
  for (int f : reportAt) reports += " " + std::to_string(f);
  std::string log;
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorldPlaying(
      dir, "zoom.tcl",
      "set ::jovarCalmEnemies 1\n" + plan +
          "proc OnWorldFrame {} {\n"
          "    playFrame\n"
          "    if {[lsearch {" + reports + "} $::offscreenFrame] >= 0} { playReport zoom }\n"
          "    offscreenWorldFrame\n"
          "}\n",
      {"JOVAR_FRAMES=" + std::to_string(frame + 1), "JOVAR_STEP=0.02", "JOVAR_SHOTS="}, log));
  const std::vector<PlayLine> lines = PlayLines(log, "zoom");
  ASSERT_EQ(reportAt.size(), lines.size()) << log;
  EXPECT_NEAR(15.0f, CameraDistance(lines[0]), 0.05f) << log;
  for (size_t i = 0; i < std::size(groups); i++) {
    const PlayLine& l = lines[i + 1];
    SCOPED_TRACE(std::to_string(groups[i].presses) + " x " + groups[i].key);
    EXPECT_NEAR(groups[i].distance, CameraDistance(l), 0.05f) << log;
    if (groups[i].distance == 9.0f) {
      // The whole player (its feet 0.9 below its middle, its head 0.9 above) within the 60 degree view.
      EXPECT_LT(ViewAngleTo(l, -0.9f), 29.0f);
      EXPECT_LT(ViewAngleTo(l, 0.9f), 29.0f);
    }
  }
  if (HasFailure()) ADD_FAILURE() << log;
}

TEST(JovarCameraTest, AfterThePlayersDeathTheMouseAndZoomStillMoveTheCameraAndTheScreenSaysHowToQuit) {
  const std::string dir = ztest::MakeTempDir("jovardeadcam");
  // The player's torso health is taken at frame 20 (as a blow would): it dies and falls. From frame 100 the
  // mouse goes right for 10 frames; from 120 Page Up is pressed 3 times, from 140 Page Down twice, from 160
  // Page Up 20 times. Reports at 99, 119, 139, 159 and 209, with the status label's text.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorldPlaying(
      dir, "deadcam.tcl",
      "set ::jovarCalmEnemies 1\n"
      "at 20 {$::player.setf [$::player.getvarhandlebyname TorsoHealth] -1.0}\n"
      "for {set f 100} {$f < 110} {incr f} { at $f {look 10 0} }\n" +
          KeyPresses("prior", 3, 120) + KeyPresses("next", 2, 140) + KeyPresses("prior", 20, 160) +
          "proc status {} {\n"
          "    set gui /sys/servers/gui\n"
          "    set label \"[$gui.getrootpath]/[$gui.getrootwindow]/player_status\"\n"
          "    if {![exists $label]} { return none }\n"
          "    return \"[$label.getrect] [$label.gettext]\"\n"
          "}\n"
          "proc OnWorldFrame {} {\n"
          "    playFrame\n"
          "    if {[lsearch {10 99 119 139 159 209} $::offscreenFrame] >= 0} {\n"
          "        playReport dead\n"
          "        puts \"status $::offscreenFrame [status]\"\n"
          "    }\n"
          "    offscreenWorldFrame\n"
          "}\n",
      {"JOVAR_FRAMES=210", "JOVAR_STEP=0.02", "JOVAR_SHOTS="}, log));
  const std::vector<PlayLine> lines = PlayLines(log, "dead");
  ASSERT_EQ(6u, lines.size()) << log;
  const std::vector<std::string> status = jovartest::Tagged(log, "status ");
  ASSERT_EQ(6u, status.size()) << log;
  // Alive: no status label.
  EXPECT_EQ("10 none", status[0]) << log;
  EXPECT_GT(lines[0].hp, 0.5f);
  // Dead: the label, across the middle of the screen, says what happened and what to do.
  for (size_t i = 1; i < status.size(); i++) {
    std::istringstream words(status[i]);
    int frame = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
    words >> frame >> left >> right >> top >> bottom;
    std::string text;
    std::getline(words, text);
    EXPECT_EQ(" You are dead.  Press Esc to quit.", text) << status[i];
    EXPECT_TRUE(left < 0.5f && right > 0.5f && top < 0.5f && bottom > 0.4f) << status[i];
    EXPECT_LE(lines[i].hp, 0.0f);
  }
  // The mouse turned the camera round the body: it moved sideways, kept its distance and looks at the body.
  const PlayLine& before = lines[1];
  const PlayLine& turned = lines[2];
  EXPECT_GT(std::hypot(turned.cx - before.cx, turned.cz - before.cz), 2.0f) << log;
  EXPECT_NEAR(CameraDistance(before), CameraDistance(turned), 0.05f) << log;
  const float d0 = CameraDistance(turned);
  EXPECT_NEAR(15.0f, d0, 0.05f) << log;
  // Zoomed: 3 in, 2 out, then 20 in, held at the nearest.
  EXPECT_NEAR(d0 - 3.0f, CameraDistance(lines[3]), 0.05f) << log;
  EXPECT_NEAR(d0 - 1.0f, CameraDistance(lines[4]), 0.05f) << log;
  EXPECT_NEAR(9.0f, CameraDistance(lines[5]), 0.05f) << log;
  for (size_t i = 1; i < lines.size(); i++) EXPECT_LT(ViewAngleTo(lines[i], 3.5f), 1.0f) << "looks at the body\n" << log;
  if (HasFailure()) ADD_FAILURE() << log;
}

// Where the player stands for the table: walked there with W from its start (stepping aside first, A for 1.6 s,
// past the calm enemies and the pillar's left side), then turned by the mouse.
struct Spot {
  const char* name;
  float stopZ;     // W is released once the player is north of this
  int turnFrames;  // frames of 10 pixels of mouse motion to the right after it stopped (60: turned round)
};

void PrintTo(const Spot& s, std::ostream* os) { *os << s.name; }

class JovarCameraTerrainTest : public testing::TestWithParam<Spot> {};

// The camera against the terrain, as a player moves the mouse and zooms: at each spot, alive and then dead (a blow
// to the torso); alive with the camera's ray level (as at the start), then with the mouse moved far up (the ray
// down behind the player, into the ground) and far down; dead far up and far down; at every zoom from 9 to 40 by
// Page Up and Page Down. Every row of the table: the camera above the terrain under it, the body (0.5 above its
// middle, 0.2 lying dead) in sight past the terrain, and its middle inside the view.
//   hollow: at the basin's northern rim (z -25) turned round to face its middle, the slope rising behind;
//   ridge:  in the dip beyond the crest north of the basin (z -88), facing on north: the crest lies between the
//           body and a camera zoomed out past 29, whose ray, 3.5 above the body, clears it.
TEST_P(JovarCameraTerrainTest, AliveAndDeadAtEveryZoomWithTheMouseFarUpOrDownTheCameraStaysAboveTheTerrainAndSeesTheBody) {
  const Spot& spot = GetParam();
  const std::string dir = ztest::MakeTempDir((std::string("jovarcamterrain") + spot.name).c_str());
  jovartest::HeightMap map;
  ASSERT_TRUE(map.Load(ztest::SourceDir() + "/data/textures/terrain/height.tga"));
  // The table's plan, laid out from the frame the player stops (Tcl, run then): per state and tilt a report at
  // the nearest zoom and one after each step out (or in) to the other limit.
  std::ostringstream body;
  body << "set ::jovarCalmEnemies 1\n"
       << "at 2 {press a}\nat 35 {release a}\nat 40 {press w}\n"
       << "proc zoomRows {tag fVar key} {\n"
       << "    upvar $fVar f\n"
       << "    at [incr f 2] [list playReport $tag]\n"
       << "    for {set i 0} {$i < 31} {incr i} {\n"
       << "        at [incr f] [list press $key]\n"
       << "        at [incr f] [list release $key]\n"
       << "        at [incr f] [list playReport $tag]\n"
       << "    }\n"
       << "}\n"
       << "proc table {state f} {\n"
       << "    if {$state == \"alive\"} {\n"
       << "        for {set i 0} {$i < 35} {incr i} { at [incr f] {press prior}; at [incr f] {release prior} }\n"
       << "        zoomRows alivelevel f next\n"
       << "        for {set i 0} {$i < 60} {incr i} { at [incr f] {look 0 -10} }\n"
       << "        zoomRows aliveup f prior\n"
       << "        for {set i 0} {$i < 110} {incr i} { at [incr f] {look 0 10} }\n"
       << "        zoomRows alivedown f next\n"
       << "    } else {\n"
       << "        for {set i 0} {$i < 110} {incr i} { at [incr f] {look 0 -10} }\n"
       << "        zoomRows deadup f prior\n"
       << "        for {set i 0} {$i < 110} {incr i} { at [incr f] {look 0 10} }\n"
       << "        zoomRows deaddown f next\n"
       << "    }\n"
       << "    return $f\n"
       << "}\n"
       << "proc plan {f} {\n"
       << "    for {set i 0} {$i < " << spot.turnFrames << "} {incr i} { at [incr f] {look 10 0} }\n"
       << "    set f [table alive [incr f 10]]\n"
       << "    at [incr f] {$::player.setf [$::player.getvarhandlebyname TorsoHealth] -1.0}\n"
       << "    set f [table dead [incr f 150]]\n"
       << "    at [incr f 2] {puts \"table done\"}\n"
       << "}\n"
       << "set ::walking 1\n"
       << "proc OnWorldFrame {} {\n"
       << "    playFrame\n"
       << "    if {$::walking && [lindex [$::player.getposition] 2] < " << spot.stopZ << "} {\n"
       << "        release w\n"
       << "        set ::walking 0\n"
       << "        plan [expr {$::offscreenFrame + 20}]\n"
       << "        playReport stopped\n"
       << "    }\n"
       << "    offscreenWorldFrame\n"
       << "}\n";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorldPlaying(dir, "camterrain.tcl", body.str(),
                                                     {"JOVAR_FRAMES=2600", "JOVAR_STEP=0.048", "JOVAR_SHOTS="}, log));
  ASSERT_EQ(1u, PlayLines(log, "stopped").size()) << log;
  ASSERT_NE(std::string::npos, log.find("table done")) << log;
  // The ground: the terrain, and the flat box 24 wide in the middle whose top is at 0.
  const auto ground = [&map](float x, float z) {
    const float t = map.Height(x, z, 1.0f, 0.15f);
    return std::fabs(x) <= 12.0f && std::fabs(z) <= 12.0f ? std::max(t, 0.0f) : t;
  };
  const PlayLine stopped = PlayLines(log, "stopped")[0];
  std::cout << spot.name << ": stopped at " << stopped.x << " " << stopped.y << " " << stopped.z << "\n";
  // Each tilt's rows, from the zoom the rows start at: alive with the ray level as at the start (from the nearest
  // out), far up (from the farthest in), far down (out); dead far up (in) and far down (out).
  const struct {
    const char* tag;
    int first;
  } tables[] = {{"alivelevel", 9}, {"aliveup", 40}, {"alivedown", 9}, {"deadup", 40}, {"deaddown", 9}};
  for (const auto& [tag, first] : tables) {
    SCOPED_TRACE(tag);
    const std::vector<PlayLine> rows = PlayLines(log, tag);
    ASSERT_EQ(32u, rows.size()) << log;
    float lowest = 1e9f, nearest = 1e9f, farthest = 0.0f;
    for (size_t i = 0; i < rows.size(); i++) {
      const PlayLine& l = rows[i];
      const int zoom = first == 9 ? 9 + int(i) : 40 - int(i);
      SCOPED_TRACE("zoom " + std::to_string(zoom) + ", frame " + std::to_string(l.frame));
      EXPECT_EQ(std::string(tag).rfind("dead", 0) == 0, l.hp <= 0.0f);
      // Above the terrain under it.
      const float clear = l.cy - ground(l.cx, l.cz);
      lowest = std::min(lowest, clear);
      EXPECT_GT(clear, 0.3f) << "camera " << l.cx << " " << l.cy << " " << l.cz;
      // The body in sight: the way from the camera to 0.5 above its middle (0.2 lying dead) stays above the terrain.
      const float bx = l.x, by = l.y + (l.hp > 0.0f ? 0.5f : 0.2f), bz = l.z;
      float hidden = 0.0f;
      for (int k = 1; k < 200; k++) {
        const float t = float(k) / 200.0f;
        const float x = l.cx + (bx - l.cx) * t, y = l.cy + (by - l.cy) * t, z = l.cz + (bz - l.cz) * t;
        hidden = std::max(hidden, ground(x, z) - y);
      }
      EXPECT_LE(hidden, 0.02f) << "the terrain rises " << hidden << " over the way from the camera " << l.cx << " "
                               << l.cy << " " << l.cz << " to the body " << bx << " " << by << " " << bz;
      // The body's middle in the 60 degree view: the camera looks at the point 3.5 above the body, or as little
      // lower as brings the middle 25 degrees inside; no farther than the zoom.
      const float toBody = ViewAngleTo(l, 0.0f);
      EXPECT_LT(toBody, 25.5f);
      EXPECT_TRUE(ViewAngleTo(l, 3.5f) < 1.0f || toBody > 24.0f) << "looks " << ViewAngleTo(l, 3.5f)
                                                                  << " degrees off the top, the body " << toBody;
      const float d = CameraDistance(l);
      EXPECT_LE(d, float(zoom) + 0.05f);
      nearest = std::min(nearest, d);
      farthest = std::max(farthest, d);
    }
    std::cout << spot.name << " " << tag << ": lowest " << lowest << " over the terrain, distance " << nearest << " to "
              << farthest << "\n";
  }
  if (HasFailure()) ADD_FAILURE() << log;
}

INSTANTIATE_TEST_SUITE_P(Spots, JovarCameraTerrainTest,
                         testing::Values(Spot{"hollow", -25.0f, 60}, Spot{"ridge", -88.0f, 0}),
                         [](const testing::TestParamInfo<Spot>& info) { return std::string(info.param.name); });

}  // namespace
