// The demo world's edges and its log in long play, through jovar offscreen
// with a held clock and keys and mouse posted on the window's event queue
// (jovarworld.h's play procedures):
//   - the player, turned with the mouse towards each edge of the terrain and
//     walking for a minute with W held, reaches the edge and is held there:
//     it never leaves the terrain sideways or falls below it;
//   - in that minute the camera goes far from the terrain's middle, and the
//     terrain's detail windows that reach the map's edge say so once each:
//     the log grows by a few lines, not a line a frame;
//   - a body that falls through the terrain is put back where it started,
//     as often as it falls, with one log line.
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

using jovartest::PlayLine;
using jovartest::PlayLines;

// The world's bounds (entity_test.tcl): what moves stays within 118 of the middle along x and z.
constexpr float kBound = 118.0f;

// The number of lines of `log` that hold `needle`.
size_t LinesHolding(const std::string& log, const std::string& needle) {
  size_t n = 0;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) n += line.find(needle) != std::string::npos ? 1 : 0;
  return n;
}

struct Edge {
  const char* name;
  int lookFrames;  // frames of 10 pixels of mouse motion to the right (negative: to the left)
  float dx, dz;    // the way to the edge
};

void PrintTo(const Edge& e, std::ostream* os) { *os << e.name; }

class JovarWorldEdgeTest : public testing::TestWithParam<Edge> {};

TEST_P(JovarWorldEdgeTest, WHeldForAMinuteTowardsTheEdgeReachesItAndIsHeldOnTheTerrain) {
  const Edge& edge = GetParam();
  const std::string dir = ztest::MakeTempDir((std::string("jovaredge") + edge.name).c_str());
  // 0.048 s a frame (the longest frame the world takes): 1300 frames are 62.4 s. The mouse turns the player
  // from frame 2 on, 3 degrees a frame; towards -z, where the calm enemies and the pillar stand, it first steps
  // aside (A for 1.6 s, past the pillar's left side). W goes down at frame 70 and stays down. A report every 10
  // frames.
  std::ostringstream body;
  body << "set ::jovarCalmEnemies 1\n"
       << "set n " << edge.lookFrames << "\n"
       << "for {set f 2} {$f < 2 + abs($n)} {incr f} { at $f [list look [expr {$n > 0 ? 10 : -10}] 0] }\n";
  if (edge.lookFrames == 0) body << "at 2 {press a}\nat 35 {release a}\n";
  body << "at 70 {press w}\n"
       << "proc OnWorldFrame {} {\n"
       << "    playFrame\n"
       << "    if {$::offscreenFrame % 10 == 0} { playReport edge }\n"
       << "    offscreenWorldFrame\n"
       << "}\n";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorldPlaying(dir, "edge.tcl", body.str(),
                                                     {"JOVAR_FRAMES=1300", "JOVAR_STEP=0.048", "JOVAR_SHOTS="}, log));
  const std::vector<PlayLine> lines = PlayLines(log, "edge");
  ASSERT_EQ(131u, lines.size()) << log;
  // Turned towards the edge before walking (the report of frame 70).
  const PlayLine& turned = lines[7];
  ASSERT_GT(turned.fx * edge.dx + turned.fz * edge.dz, 0.99f) << "facing " << turned.fx << " " << turned.fz << "\n" << log;
  float lowest = 1e9f, farthest = 0.0f;
  for (const PlayLine& l : lines) {
    SCOPED_TRACE("frame " + std::to_string(l.frame));
    EXPECT_GE(l.y, -5.0f) << "the player fell";
    EXPECT_LE(std::fabs(l.x), kBound + 0.01f) << "off the terrain";
    EXPECT_LE(std::fabs(l.z), kBound + 0.01f) << "off the terrain";
    lowest = std::min(lowest, l.y);
    farthest = std::max(farthest, l.x * edge.dx + l.z * edge.dz);
  }
  // At the edge at the end, held there (a minute at 2.5 a second is 150, more than the way there).
  const PlayLine& last = lines.back();
  EXPECT_NEAR(kBound, last.x * edge.dx + last.z * edge.dz, 0.5f) << log;
  EXPECT_GE(last.y, -5.0f);
  EXPECT_EQ(0u, LinesHolding(log, "fell below the world")) << log;
  // Past 32 from the middle the coarse windows reach the map's edge and the camera goes on to the edge: each
  // window says so once (per axis), not once a frame.
  const size_t bounded = LinesHolding(log, "is outside of the bounds of the map data");
  EXPECT_LE(bounded, 20u) << log;
  // The log grew by a few lines in the minute: all but the reports, from the first report on.
  const size_t from = log.find("edge 10 ");
  ASSERT_NE(std::string::npos, from);
  const std::string played = log.substr(from);
  const size_t others = LinesHolding(played, "") - LinesHolding(played, "edge ");
  EXPECT_LE(others, 30u) << played;
  std::cout << "edge " << edge.name << ": lowest " << lowest << ", farthest " << farthest << ", " << bounded
            << " terrain bound lines, " << others << " other lines\n";
  if (HasFailure()) ADD_FAILURE() << log;
}

INSTANTIATE_TEST_SUITE_P(EachEdge, JovarWorldEdgeTest,
                         testing::Values(Edge{"north", 0, 0, -1}, Edge{"west", -30, -1, 0}, Edge{"east", 30, 1, 0},
                                         Edge{"south", 60, 0, 1}),
                         [](const testing::TestParamInfo<Edge>& info) { return std::string(info.param.name); });

// A body whose geom only reports (it meets nothing) falls through the ground and the terrain: below the world's
// floor it is put back where it started, each time, and the log says so once.
TEST(JovarWorldFloorTest, ABodyFallingThroughTheTerrainIsBroughtBackEachTimeAndLoggedOnce) {
  const std::string dir = ztest::MakeTempDir("jovarfloor");
  std::string log;
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorldPlaying(
      dir, "floor.tcl",
      "set ::jovarCalmEnemies 1\n"
      "proc OnWorldFrame {} {\n"
      "    playFrame\n"
      "    if {$::offscreenFrame == 5} {\n"
      "        set c [/sys/servers/entity.newcomponent jodecomponent ghostBody]\n"
      "        $c.setphystype 0\n"
      "        $c.setmass 1 1 1 1\n"
      "        $c.addsphere 0.5 0 0 0 0 0 0 1 1\n"
      "        set ::ghost [/sys/servers/entity.newentity ghost /sys/servers/entity/sectors/world 20 5 -20 1 1 1]\n"
      "        $::ghost.addcomponent ghostBody\n"
      "    }\n"
      "    if {[info exists ::ghost]} {\n"
      "        puts \"ghost $::offscreenFrame [$::ghost.getposition] [$::ghost.geti [$::ghost.getvarhandlebyname physReturnCount]]\"\n"
      "    }\n"
      "    offscreenWorldFrame\n"
      "}\n",
      {"JOVAR_FRAMES=400", "JOVAR_STEP=0.048", "JOVAR_SHOTS="}, log));
  float lowest = 0.0f;
  int returns = 0, reports = 0;
  for (const std::string& rest : jovartest::Tagged(log, "ghost ")) {
    std::istringstream words(rest);
    int frame = 0, count = 0;
    float x = 0, y = 0, z = 0;
    if (!(words >> frame >> x >> y >> z >> count)) continue;
    reports++;
    lowest = std::min(lowest, y);
    returns = count;
    EXPECT_NEAR(20.0f, x, 1e-3f);
    EXPECT_NEAR(-20.0f, z, 1e-3f);
  }
  ASSERT_GT(reports, 300) << log;
  // 19 s of falling from 5 to the floor at -40 (3 s each time): put back again and again.
  EXPECT_GE(returns, 4) << log;
  EXPECT_GE(lowest, -40.0f) << log;
  EXPECT_LT(lowest, -30.0f) << "it fell through the terrain\n" << log;
  EXPECT_EQ(1u, LinesHolding(log, "fell below the world")) << log;
  EXPECT_NE(std::string::npos, log.find("'ghost' fell below the world")) << log;
}

}  // namespace
