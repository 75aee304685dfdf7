// The demo world's sky through jovar offscreen with a held clock: a start-up
// script of the test's own stops the game clock and sets it to three times of
// day in turn (morning, late afternoon, night), and after each reports the
// game time, the "FogColor" variable and the sky light's position (the
// direction the light travels) and saves a screenshot. The figures must match
// the time-of-day table of data/scripts/sky.tcl blended at those times, and
// the sky's pixels must follow its colours: redder towards dusk, dark at night.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarworld.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector.h"

namespace {

using jovartest::Load;
using jovartest::Picture;
using jovartest::RunWorld;
using jovartest::Tagged;

// One row of the time-of-day table (data/scripts/sky.tcl): time, sun and moon rotations, sky colour 1.
struct TableState {
  float time;
  quaternion sun, moon;
  vector3 sky1;
};

const quaternion kMoon(-0.7653f, -0.2551f, 0.0f, 0.59097f);
const TableState kTable[] = {
    {0.0f, quaternion(0, 0, 0, 0), kMoon, vector3(0.03f, 0.04f, 0.10f)},
    {6.0f, quaternion(-0.16983f, 0.68641f, 0.0f, 0.70711f), kMoon, vector3(0.85f, 0.50f, 0.30f)},
    {12.0f, quaternion(-0.5f, 0.0f, 0.0f, 0.86603f), kMoon, vector3(0.65f, 0.78f, 0.95f)},
    {18.0f, quaternion(-0.16983f, -0.68641f, 0.0f, 0.70711f), kMoon, vector3(0.90f, 0.40f, 0.25f)},
    {24.0f, quaternion(0, 0, 0, 0), kMoon, vector3(0.03f, 0.04f, 0.10f)},
};

// What the table says at game time t (between two of its rows): the fog colour and the direction the
// light travels, the sun's when both neighbours have one, else the moon's.
void Expected(float t, vector3& fog, vector3& dir) {
  size_t i = 1;
  while (i + 1 < std::size(kTable) && kTable[i].time < t) i++;
  const TableState& a = kTable[i - 1];
  const TableState& b = kTable[i];
  const float f = (t - a.time) / (b.time - a.time);
  fog = a.sky1 + (b.sky1 - a.sky1) * f;
  const quaternion none(0, 0, 0, 0);
  quaternion q;
  if (a.sun != none && b.sun != none) {
    q.Slerp(a.sun, b.sun, f);
  } else {
    q.Slerp(a.moon, b.moon, f);
  }
  dir = q.Rotate(vector3(0.0f, 0.0f, -1.0f));
}

// One report of the script: game time, FogColor (r g b a), light position.
struct SkyReport {
  float time = -1;
  float fog[4] = {};
  vector3 light;
};

// Mean colour of the sky band at the top of a picture (above the terrain's hills).
vector3 SkyMean(const Picture& p) {
  double sum[3] = {};
  int n = 0;
  for (int y = 2; y < 30; y++) {
    for (int x = 10; x < 170; x++) {
      int c[3];
      p.Rgb(x, y, c);
      for (int k = 0; k < 3; k++) sum[k] += c[k];
      n++;
    }
  }
  return vector3(float(sum[0] / n), float(sum[1] / n), float(sum[2] / n));
}

TEST(JovarSkyTest, TheSunMovesWithWorldTimeAndTheFogColourFollowsTheTimeOfDayTable) {
  const std::string dir = ztest::MakeTempDir("jovarsky");
  // Frames 5, 15, 25: stop the clock and set the time; five frames later report and take a picture.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunWorld(dir, "sky.tcl",
                                   "set ::skyTimes {5 9.0 15 17.0 25 22.0}\n"
                                   "proc OnWorldFrame {} {\n"
                                   "    set em /sys/servers/entity\n"
                                   "    foreach {frame t} $::skyTimes {\n"
                                   "        if {$::offscreenFrame == $frame} {\n"
                                   "            $::skyClock.settimescale 0.0\n"
                                   "            $::skyClock.settime $t\n"
                                   "        }\n"
                                   "        if {$::offscreenFrame == $frame + 5} {\n"
                                   "            set time [$em.getglobalfloat [$em.getvarhandlebyname gameTime]]\n"
                                   "            set fog [$em.getglobalvector [$em.getvarhandlebyname FogColor]]\n"
                                   "            set light [/sys/servers/entity/components/sky/skyshapenode/sunlightnode.getposition]\n"
                                   "            puts \"sky: $time $fog $light\"\n"
                                   "        }\n"
                                   "    }\n"
                                   "    offscreenWorldFrame\n"
                                   "}\n",
                                   {"JOVAR_FRAMES=31", "JOVAR_STEP=0.02",
                                    "JOVAR_SHOTS=10 " + dir + "/a.png 20 " + dir + "/b.png 30 " + dir + "/c.png"},
                                   log));

  std::vector<SkyReport> reports;
  for (const std::string& rest : Tagged(log, "sky: ")) {
    std::istringstream words(rest);
    SkyReport r;
    words >> r.time >> r.fog[0] >> r.fog[1] >> r.fog[2] >> r.fog[3] >> r.light.x >> r.light.y >> r.light.z;
    if (words) reports.push_back(r);
  }
  ASSERT_EQ(3u, reports.size()) << log;

  const float times[] = {9.0f, 17.0f, 22.0f};
  for (size_t i = 0; i < 3; i++) {
    const SkyReport& r = reports[i];
    SCOPED_TRACE("game time " + std::to_string(times[i]));
    EXPECT_NEAR(times[i], r.time, 1e-4f) << "the clock holds";
    vector3 fog, light;
    Expected(times[i], fog, light);
    EXPECT_NEAR(fog.x, r.fog[0], 0.01f);
    EXPECT_NEAR(fog.y, r.fog[1], 0.01f);
    EXPECT_NEAR(fog.z, r.fog[2], 0.01f);
    EXPECT_NEAR(1.0f, r.fog[3], 0.01f);
    EXPECT_NEAR(light.x, r.light.x, 0.01f);
    EXPECT_NEAR(light.y, r.light.y, 0.01f);
    EXPECT_NEAR(light.z, r.light.z, 0.01f);
  }
  // The sun travels from east to west: its light runs towards -x in the morning, +x in the afternoon,
  // and downwards while it is up; at night the moon lights the world from above.
  EXPECT_LT(reports[0].light.x, -0.3f);
  EXPECT_GT(reports[1].light.x, 0.3f);
  EXPECT_LT(reports[0].light.y, -0.3f);
  EXPECT_LT(reports[1].light.y, -0.3f);
  EXPECT_LT(reports[2].light.y, -0.3f);

  // The sky's pixels: at 17.0 the horizon colour is redder (red over blue) than at 9.0; at 22.0 the sky is
  // far darker than both.
  Picture a, b, c;
  ASSERT_TRUE(Load(dir + "/a.png", a)) << log;
  ASSERT_TRUE(Load(dir + "/b.png", b)) << log;
  ASSERT_TRUE(Load(dir + "/c.png", c)) << log;
  const vector3 morning = SkyMean(a), dusk = SkyMean(b), night = SkyMean(c);
  const auto redness = [](const vector3& v) { return v.x / std::max(v.z, 1.0f); };
  EXPECT_GT(redness(dusk), redness(morning) * 1.3f)
      << "morning " << morning.x << " " << morning.y << " " << morning.z << ", dusk " << dusk.x << " " << dusk.y
      << " " << dusk.z;
  const auto brightness = [](const vector3& v) { return v.x + v.y + v.z; };
  EXPECT_LT(brightness(night) * 2.0f, brightness(morning))
      << "night " << night.x << " " << night.y << " " << night.z;
  EXPECT_LT(brightness(night) * 2.0f, brightness(dusk));
}

}  // namespace
