// The demo world's sky through jovar offscreen with a held clock: a start-up
// script of the test's own stops the game clock and sets it to three times of
// day in turn (morning, late afternoon, night), and after each reports the
// game time, the "FogColor" variable and the sky light's position (the
// direction the light travels) and saves a screenshot. The figures must match
// the time-of-day table of data/scripts/sky.tcl blended at those times, and
// the sky's pixels must follow its colours: redder towards dusk, dark at night.
// The sky goes with the camera: looked at from the middle of the world and
// from its four corners, by day and by night, it shows the same picture, with
// no hole and stars of one size, and it fills what lies below the world's
// edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
using jovartest::Mask;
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

// One place and direction of the camera, with the game time, for a screenshot.
struct SkyView {
  const char* name;
  float x, y, z;     // where the camera stands
  float dx, dy, dz;  // the direction it looks
  float time;        // game hours
  float viewAngle;   // degrees
};

// The mean difference of two pictures over all pixels and channels, and the share of pixels where a channel
// differs by more than 24.
void Compare(const Picture& a, const Picture& b, double& meanDiff, double& farShare) {
  double sum = 0;
  int far = 0;
  const int w = a.img.width, h = a.img.height;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      int ca[3], cb[3];
      a.Rgb(x, y, ca);
      b.Rgb(x, y, cb);
      int most = 0;
      for (int k = 0; k < 3; k++) {
        sum += std::abs(ca[k] - cb[k]);
        most = std::max(most, std::abs(ca[k] - cb[k]));
      }
      if (most > 24) far++;
    }
  }
  meanDiff = sum / (3.0 * w * h);
  farShare = double(far) / (double(w) * h);
}

// The pixels of the render path's clear colour (0.1, 0.1, 0.3), which shows where nothing is drawn.
int ClearPixels(const Picture& p) {
  int clear = 0;
  for (int y = 0; y < p.img.height; y++) {
    for (int x = 0; x < p.img.width; x++) {
      int c[3];
      p.Rgb(x, y, c);
      if (std::abs(c[0] - 26) < 8 && std::abs(c[1] - 26) < 8 && std::abs(c[2] - 77) < 8) clear++;
    }
  }
  return clear;
}

// The stars of a night picture: the parts of the pixels at least 40 brighter than the picture's median.
std::vector<size_t> StarSizes(const Picture& p) {
  std::vector<int> lumas;
  for (int y = 0; y < p.img.height; y++) {
    for (int x = 0; x < p.img.width; x++) lumas.push_back(p.Luma(x, y));
  }
  std::vector<int> sorted = lumas;
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  const int threshold = sorted[sorted.size() / 2] + 40;
  Mask mask(p.img.width, p.img.height);
  for (int y = 0; y < p.img.height; y++) {
    for (int x = 0; x < p.img.width; x++) {
      if (lumas[size_t(y * p.img.width + x)] >= threshold) mask.Set(x, y);
    }
  }
  std::vector<size_t> sizes;
  for (const auto& part : mask.Parts(1)) sizes.push_back(part.size());
  return sizes;
}

TEST(JovarSkyTest, TheSkyLooksTheSameFromTheMiddleAndFromEveryCornerByDayAndByNight) {
  const std::string dir = ztest::MakeTempDir("jovarskyplace");
  // From 25 high (above every hill): noon looking north and south 30 degrees up (the sun's flares in the south),
  // and a clear night looking nearly straight up through a narrow view, where each star is a few pixels across.
  // The corners lie inside the world's bounds, 118 out on both axes; the middle is where the camera starts.
  const SkyView kinds[] = {
      {"north", 0, 25, 0, 0.0f, 0.577f, -1.0f, 12.0f, 60.0f},
      {"south", 0, 25, 0, 0.0f, 0.577f, 1.0f, 12.0f, 60.0f},
      {"up", 0, 25, 0, 0.1f, 1.0f, -0.2f, 0.0f, 20.0f},
  };
  const float places[][2] = {{0.0f, 11.0f}, {118.0f, 118.0f}, {-118.0f, 118.0f}, {118.0f, -118.0f}, {-118.0f, -118.0f}};
  // One kind of view from every place in turn: the clock stands still meanwhile, and so do the clouds.
  std::vector<SkyView> views;
  for (SkyView v : kinds) {
    for (const auto& place : places) {
      v.x = place[0];
      v.z = place[1];
      views.push_back(v);
    }
  }
  // Then from 60 over each corner, looking out and 35 degrees down past the world's edge, where no terrain is.
  const size_t firstEdgeView = views.size();
  for (size_t p = 1; p < std::size(places); p++) {
    const float sx = places[p][0] > 0 ? 1.0f : -1.0f, sz = places[p][1] > 0 ? 1.0f : -1.0f;
    views.push_back({"beyond the edge", places[p][0], 60.0f, places[p][1], sx, -1.0f, sz, 12.0f, 60.0f});
  }
  // From frame 10 on, one view every 4 frames: the clock and the camera are set every frame of the view (the chase
  // camera places the camera first in each frame), and the screenshot of its fourth frame shows it.
  std::string table, shots;
  for (size_t i = 0; i < views.size(); i++) {
    const SkyView& v = views[i];
    char line[200];
    std::snprintf(line, sizeof(line), "    {%g %g %g %g %g %g %g %g}\n", v.x, v.y, v.z, v.dx, v.dy, v.dz, v.time,
                  v.viewAngle);
    table += line;
    shots += " " + std::to_string(10 + 4 * i + 3) + " " + dir + "/view" + std::to_string(i) + ".png";
  }
  std::string log;
  ASSERT_NO_FATAL_FAILURE(RunWorld(
      dir, "skyplace.tcl",
      "set ::skyViews {\n" + table + "}\n"
      "proc OnWorldFrame {} {\n"
      "    if {$::offscreenFrame == 1} {\n"
      "        foreach t {0.0 24.0} { $::sky.beginstate $t; $::sky.setcloudiness 0; $::sky.endstate }\n"
      "    }\n"
      "    set i [expr {($::offscreenFrame - 10) / 4}]\n"
      "    if {$::offscreenFrame >= 10 && $i < [llength $::skyViews]} {\n"
      "        lassign [lindex $::skyViews $i] x y z dx dy dz t angle\n"
      "        $::skyClock.settimescale 0.0\n"
      "        $::skyClock.settime $t\n"
      "        set cam [jovarEntityByName camera]\n"
      "        $cam.setf [$cam.getvarhandlebyname viewAngle] $angle\n"
      "        $cam.setposition $x $y $z\n"
      "        $cam.lookat [expr {$x + $dx}] [expr {$y + $dy}] [expr {$z + $dz}]\n"
      "        if {($::offscreenFrame - 10) % 4 == 3} {\n"
      "            puts \"skyplace: $i [$cam.getposition] [[jovarEntityByName sky].getposition]\"\n"
      "        }\n"
      "    }\n"
      "    offscreenWorldFrame\n"
      "}\n",
      {"JOVAR_FRAMES=" + std::to_string(10 + 4 * views.size() + 1), "JOVAR_STEP=0.02", "JOVAR_SHOTS=" + shots}, log));

  // The sky entity stood where the camera did at each screenshot (its AI state ran after the camera was placed).
  const std::vector<std::string> logged = Tagged(log, "skyplace: ");
  ASSERT_EQ(views.size(), logged.size()) << log;
  for (const std::string& rest : logged) {
    std::istringstream words(rest);
    size_t i = 0;
    vector3 cam, sky;
    words >> i >> cam.x >> cam.y >> cam.z >> sky.x >> sky.y >> sky.z;
    ASSERT_TRUE(words) << rest;
    EXPECT_NEAR(views[i].x, cam.x, 1e-3f) << rest;
    EXPECT_NEAR(views[i].y, cam.y, 1e-3f) << rest;
    EXPECT_NEAR(cam.x, sky.x, 1e-3f) << rest;
    EXPECT_NEAR(cam.y, sky.y, 1e-3f) << rest;
    EXPECT_NEAR(cam.z, sky.z, 1e-3f) << rest;
  }

  std::vector<Picture> pictures(views.size());
  for (size_t i = 0; i < views.size(); i++) {
    ASSERT_TRUE(Load(dir + "/view" + std::to_string(i) + ".png", pictures[i])) << log;
  }
  const size_t numPlaces = std::size(places);
  for (size_t k = 0; k < std::size(kinds); k++) {
    const Picture& middle = pictures[k * numPlaces];
    // The middle's picture is the sky itself: by day bright blue over the whole frame, by night dark with stars.
    const std::vector<size_t> middleStars = StarSizes(middle);
    if (kinds[k].time == 0.0f) {
      ASSERT_GE(middleStars.size(), 3u) << "stars in the middle's night sky";
    } else {
      // Bright, and nowhere the clear colour of a frame where no sky is drawn.
      double blue = 0;
      for (int y = 0; y < middle.img.height; y++) {
        for (int x = 0; x < middle.img.width; x++) {
          int c[3];
          middle.Rgb(x, y, c);
          blue += c[2];
        }
      }
      EXPECT_GT(blue / (middle.img.width * middle.img.height), 150.0) << kinds[k].name << ": the day sky";
      EXPECT_EQ(0, ClearPixels(middle)) << kinds[k].name;
    }
    for (size_t p = 1; p < numPlaces; p++) {
      const size_t i = k * numPlaces + p;
      SCOPED_TRACE(::testing::Message() << views[i].name << " from " << views[i].x << ", " << views[i].z);
      // No hole, no cut edge, no other colour: the picture of the middle.
      double meanDiff = 0, farShare = 0;
      Compare(middle, pictures[i], meanDiff, farShare);
      EXPECT_LT(meanDiff, 2.0);
      EXPECT_LT(farShare, 0.002);
      if (kinds[k].time != 0.0f) continue;
      // As many stars, each the size it has in the middle.
      const std::vector<size_t> stars = StarSizes(pictures[i]);
      ASSERT_EQ(middleStars.size(), stars.size());
      size_t middleArea = 0, area = 0, middleLargest = 0, largest = 0;
      for (size_t a : middleStars) {
        middleArea += a;
        middleLargest = std::max(middleLargest, a);
      }
      for (size_t a : stars) {
        area += a;
        largest = std::max(largest, a);
      }
      EXPECT_NEAR(double(middleArea), double(area), 0.15 * double(middleArea));
      EXPECT_NEAR(double(middleLargest), double(largest), 0.2 * double(middleLargest) + 1.0);
    }
  }
  // Below the horizon past the world's edge the sky's horizon colour, not a cut edge over an empty frame.
  for (size_t i = firstEdgeView; i < views.size(); i++) {
    EXPECT_EQ(0, ClearPixels(pictures[i])) << views[i].name << " from " << views[i].x << ", " << views[i].z;
  }
}

}  // namespace
