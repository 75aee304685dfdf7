// The demo world's chase camera at its limits, played through jovar offscreen
// with a held clock (0.02 s a frame) and the keys and mouse posted on the
// window's event queue (jovarworld.h's play procedures):
//   - Page Up and Page Down zoom one unit a step between 9 and 40: a step
//     past a limit is not counted, so the first step back moves the camera,
//     and at the nearest the whole player is in view;
//   - once the player is dead the mouse still turns the camera round the
//     body and the keys still zoom it, and a label in the middle of the
//     screen says the player is dead and that Esc quits.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
