// The sun's light and shadows as a player sees them while turning and zooming
// the chase camera: jovar offscreen with a held clock and calm enemies, the
// mouse and the wheel posted on the display window's event queue as the
// window system would (jovarworld.h's play procedures). The camera zooms in
// and turns all the way round in eight steps, then zooms out and turns round
// again in four. At every step a pair of pictures one frame apart is taken,
// with the fighters' shadows and without (their shadow node's mixer variable
// pointed at a name no render context holds, as in the fighters' shadow
// test), and the player's feet are found in them by projecting its position
// through the camera the step reported. At every step the ground around the
// player's feet is as bright as before the camera moved, wherever the camera
// looks and however near it is (a light whose entity the camera looks away
// from still lights the world), and the player's shadow lies at its feet
// wherever the camera can see the ground it falls on (not where the camera
// looks along the light, with the shadow behind the player).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
using jovartest::CameraDistance;
using jovartest::PlayLine;
using jovartest::PlayLines;
using jovartest::ShadowMask;

constexpr int kWidth = 320, kHeight = 240;

// Where a world point appears in a picture of the camera of `l` (position and view direction; the camera's
// up is as near the world's up as its view allows), with the render server's projection: 60 degrees high,
// 4:3. False for a point behind the camera.
bool Project(const PlayLine& l, float x, float y, float z, float& px, float& py) {
  const float fx = l.vx, fy = l.vy, fz = l.vz;
  // right = forward x up(0, 1, 0), up = right x forward
  float rx = -fz, ry = 0.0f, rz = fx;
  const float rn = std::hypot(rx, rz);
  rx /= rn, rz /= rn;
  const float ux = ry * fz - rz * fy, uy = rz * fx - rx * fz, uz = rx * fy - ry * fx;
  const float dx = x - l.cx, dy = y - l.cy, dz = z - l.cz;
  const float depth = dx * fx + dy * fy + dz * fz;
  if (depth <= 0.1f) return false;
  const float t = std::tan(30.0f * 3.14159265f / 180.0f);
  const float nx = (dx * rx + dy * ry + dz * rz) / (depth * t * 4.0f / 3.0f);
  const float ny = (dx * ux + dy * uy + dz * uz) / (depth * t);
  px = (nx + 1.0f) * 0.5f * float(kWidth);
  py = (1.0f - ny) * 0.5f * float(kHeight);
  return true;
}

// The median brightness of the ground pixels (not the figures) of `p` within `rx` across and `ry` down of
// (x, y); -1 with fewer than 40 of them.
int GroundAround(const Picture& p, const Mask& figures, int x, int y, int rx, int ry) {
  std::vector<int> lumas;
  for (int yy = std::max(0, y - ry); yy <= std::min(kHeight - 1, y + ry); yy++) {
    for (int xx = std::max(0, x - rx); xx <= std::min(kWidth - 1, x + rx); xx++) {
      if (p.Ground(xx, yy) && !figures.Near(xx, yy, 1)) lumas.push_back(p.Luma(xx, yy));
    }
  }
  if (lumas.size() < 40) return -1;
  std::nth_element(lumas.begin(), lumas.begin() + long(lumas.size() / 2), lumas.end());
  return lumas[lumas.size() / 2];
}


TEST(JovarSunlightTest, TurningTheCameraAllTheWayRoundAndZoomingKeepsTheGroundLitAndThePlayersShadowAtItsFeet) {
  const std::string dir = ztest::MakeTempDir("jovarsunlight");
  // Frame 1 holds the clock, paints the fighters magenta and takes the particle fountain out of the way; the
  // crates and balls come to rest by frame 80, where the first pair is taken (the camera as the world starts
  // it, 15 from the player). Six wheel notches away from the user zoom it in to 9 (the nearest the world allows) and 15 frames of the mouse
  // going down tilt it to look down at the player; then eight steps of 18 frames of the mouse going right
  // (about 48 degrees each), a pair after each. Nine notches towards the user zoom it out to 18, and four
  // steps of 34 frames (about 96 degrees) follow, a pair after each. A pair: the shadow node casts nothing in
  // the frame before `at` and again from `at` on; the picture of frame `at` shows the fighters' shadows, the
  // one of `at + 1` shows none.
  std::vector<int> pairs = {80};
  std::ostringstream plan;
  for (int f = 84; f <= 94; f += 2) plan << "at " << f << " {wheel 1}\n";
  plan << "for {set f 102} {$f < 117} {incr f} { at $f {look 0 10} }\n";
  for (int i = 0; i < 8; i++) {
    const int from = 120 + 24 * i;
    plan << "for {set f " << from << "} {$f < " << from + 18 << "} {incr f} { at $f {look 10 0} }\n";
    pairs.push_back(from + 21);
  }
  for (int f = 320; f <= 336; f += 2) plan << "at " << f << " {wheel -1}\n";
  for (int j = 0; j < 4; j++) {
    const int from = 346 + 40 * j;
    plan << "for {set f " << from << "} {$f < " << from + 34 << "} {incr f} { at $f {look 10 0} }\n";
    pairs.push_back(from + 37);
  }
  std::string shots, pairList;
  for (int at : pairs) {
    shots += " " + std::to_string(at) + " " + dir + "/with" + std::to_string(at) + ".png";
    shots += " " + std::to_string(at + 1) + " " + dir + "/without" + std::to_string(at) + ".png";
    pairList += " " + std::to_string(at);
  }
  std::string log;
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorldPlaying(
      dir, "sunlight.tcl",
      "set ::jovarCalmEnemies 1\n" + plan.str() +
          "proc shadowMixer {name} {\n"
          "    [[/sys/servers/entity/components/fighterShape/rootnode.gethead].getfullname]/shadow.setanimmixervar $name\n"
          "}\n"
          "proc OnWorldFrame {} {\n"
          "    set f $::offscreenFrame\n"
          "    if {$f == 1} {\n"
          "        $::skyClock.settimescale 0.0\n"
          "        [[/sys/servers/entity/components/fighterShape/rootnode.gethead].getfullname]/shape0.setvector "
          "MatDiffuse 1 0 1 1\n"
          "        $::fountain.setposition 40 0.6 40\n"
          "    }\n"
          "    playFrame\n"
          "    foreach at {" + pairList + "} {\n"
          "        if {$f == $at - 1} { shadowMixer nomixer }\n"
          "        if {$f == $at} {\n"
          "            shadowMixer animmixer\n"
          "            playReport sunlight\n"
          "            puts \"sunlight light: [/sys/servers/entity/components/sky/skyshapenode/sunlightnode.getposition]\"\n"
          "        }\n"
          "    }\n"
          "    offscreenWorldFrame\n"
          "}\n",
      {"JOVAR_FRAMES=" + std::to_string(pairs.back() + 2), "JOVAR_STEP=0.02", "JOVAR_SHOTS=" + shots}, log));

  const std::vector<PlayLine> lines = PlayLines(log, "sunlight");
  const std::vector<std::string> lights = jovartest::Tagged(log, "sunlight light: ");
  ASSERT_EQ(pairs.size(), lines.size()) << log;
  ASSERT_FALSE(lights.empty()) << log;
  float lx = 0, ly = 0, lz = 0;
  std::istringstream(lights[0]) >> lx >> ly >> lz;
  ASSERT_LT(ly, -0.3f) << "the sun is up: " << lights[0];
  const float ln = std::hypot(lx, lz);

  // The camera zoomed in to 9 and out to 18, and it went all the way round at each distance: the level view
  // direction turned by 360 degrees or more from the first picture to the last one at 9, and again from
  // there to the last one at 18.
  float turnedIn = 0, turnedOut = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    const PlayLine& l = lines[i];
    const float want = i == 0 ? 15.0f : (i <= 8 ? 9.0f : 18.0f);
    EXPECT_NEAR(want, CameraDistance(l), 0.1f) << "frame " << l.frame << "\n" << log;
    if (i == 0) continue;
    const PlayLine& before = lines[i - 1];
    float d = std::atan2(l.vz, l.vx) - std::atan2(before.vz, before.vx);
    while (d < 0.0f) d += 2.0f * 3.14159265f;
    (i <= 8 ? turnedIn : turnedOut) += d * 180.0f / 3.14159265f;
  }
  EXPECT_GE(turnedIn, 360.0f) << log;
  EXPECT_GE(turnedOut, 360.0f) << log;

  int reference = -1, shadowsSeen = 0;
  for (size_t i = 0; i < pairs.size(); i++) {
    const PlayLine& l = lines[i];
    SCOPED_TRACE("frame " + std::to_string(pairs[i]) + ", camera " + std::to_string(l.cx) + " " + std::to_string(l.cz) +
                 " looking " + std::to_string(l.vx) + " " + std::to_string(l.vz));
    Picture with, without;
    ASSERT_TRUE(Load(dir + "/with" + std::to_string(pairs[i]) + ".png", with)) << log;
    ASSERT_TRUE(Load(dir + "/without" + std::to_string(pairs[i]) + ".png", without)) << log;
    // The player's feet, 0.9 below its body's position, where the figure is drawn.
    float fx = 0, fy = 0;
    ASSERT_TRUE(Project(l, l.x, l.y - 0.9f, l.z, fx, fy));
    const int x = int(std::lround(fx)), y = int(std::lround(fy));
    ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << "the feet at " << fx << ", " << fy;
    const Mask figures = FigureMask(with);
    EXPECT_TRUE(figures.Near(x, y, 6)) << "the player's figure stands at " << x << ", " << y;

    // The ground around the feet, in the picture without the fighters' shadows.
    const int ground = GroundAround(without, figures, x, y, 40, 12);
    ASSERT_GE(ground, 0) << "ground around " << x << ", " << y;
    if (reference < 0) reference = ground;
    EXPECT_GE(ground, 100) << "the ground is lit";
    EXPECT_NEAR(reference, ground, reference / 10) << "the ground is as bright as before the camera moved";

    // The player's shadow: the ground the fighters' shadows darken within 12 pixels of the feet, wherever the
    // camera does not look along the light (within 45 degrees: the shadow is then behind the player).
    const float vn = std::hypot(l.vx, l.vz);
    const bool alongTheLight = (l.vx * lx + l.vz * lz) / (vn * ln) > std::cos(45.0f * 3.14159265f / 180.0f);
    if (alongTheLight) continue;
    shadowsSeen++;
    const Mask shadow = ShadowMask(with, without);
    int atTheFeet = 0;
    for (int yy = y - 12; yy <= y + 12; yy++) {
      for (int xx = x - 12; xx <= x + 12; xx++) atTheFeet += shadow.At(xx, yy) ? 1 : 0;
    }
    EXPECT_GE(atTheFeet, 10) << "the player's shadow at its feet (" << x << ", " << y << ")";
  }
  EXPECT_GE(shadowsSeen, 8) << "steps where the camera sees the ground the shadow falls on";
  if (HasFailure()) ADD_FAILURE() << log;
}

}  // namespace
