// jovar run as a program, offscreen, on the demo world of its run folder:
// a start-up script of the test's own takes screenshots at two frames and
// ends the program; the pictures show the noon sky at the top, lit
// geometry in the middle and a ball lower in the later frame; the program
// exits 0 with the kernel's class-count check silent and no sanitizer report.
// The demo's terrain fills the band between the ground's far edge and the
// horizon. The demo's particle fountain draws green particles near its emitter; its
// render context has no "wind", which is no wind, said once; a world script
// that gives it wind blows the particles aside. The first frame that draws the
// world shows the whole terrain, without holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarrun.h"

namespace {

using jovartest::Load;
using jovartest::Picture;
using jovartest::RunJovar;
using jovartest::RunResult;

TEST(JovarOffscreenTest, DrawsTheDemoWorldTakesScreenshotsAndShutsDownCleanly) {
  const std::string dir = ztest::MakeTempDir("jovar");
  const std::string early = dir + "/early.png", late = dir + "/late.png";
  const std::string script = dir + "/fixed.tcl";
  // The world watched from one fixed place (the demo's camera otherwise
  // follows the player from behind): the terrain band, the balls and the fountain in view.
  ztest::WriteFile(script, "source \"" + ztest::SourceDir() + "/scripts/run_offscreen.tcl\"\n"
                           "rename OnWorldFrame offscreenWorldFrame\n"
                           "proc OnWorldFrame {} {\n"
                           "    if {$::offscreenFrame == 0} {\n"
                           "        catch {$::cam.remcomponent chasecam}\n"
                           "        $::cam.setposition 0 3.0 11\n"
                           "        $::cam.lookat 0 1.0 0\n"
                           "    }\n"
                           "    offscreenWorldFrame\n"
                           "}\n");
  const RunResult run = RunJovar(dir, {"-startup", script, "-w", "320", "-h", "240"},
                           {"JOVAR_FRAMES=45", "JOVAR_STEP=0.02", "JOVAR_SHOTS=5 " + early + " 45 " + late});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("runtime error")) << run.out;
  const std::string log = jovartest::RunLog(run);
  EXPECT_NE(std::string::npos, log.find("screenshot of frame 45")) << log;
  EXPECT_EQ(std::string::npos, log.find("ref_count error")) << log;
  EXPECT_EQ(std::string::npos, log.find("expected 1!")) << "the render path's shaders begin cleanly\n" << log;
  EXPECT_EQ(std::string::npos, log.find("not an jentityserver")) << "the world script's servers all exist\n" << log;

  Picture a, b;
  ASSERT_TRUE(Load(early, a)) << log;
  ASSERT_TRUE(Load(late, b)) << log;
  ASSERT_EQ(320, b.img.width);
  ASSERT_EQ(240, b.img.height);
  // The noon sky of data/scripts/sky.tcl at the top (the world starts at noon):
  // between its horizon colour (0.65, 0.78, 0.95) and zenith colour (0.25, 0.45, 0.85).
  int c[3];
  b.Rgb(160, 4, c);
  EXPECT_GE(c[0], 64 - 8);
  EXPECT_LE(c[0], 166 + 8);
  EXPECT_GE(c[1], 115 - 8);
  EXPECT_LE(c[1], 199 + 8);
  EXPECT_GE(c[2], 217 - 8);
  EXPECT_LE(c[2], 242 + 8);
  // Lit geometry in the middle: the ground below the horizon, brighter than the sky and not black.
  b.Rgb(160, 200, c);
  EXPECT_GT(c[0] + c[1], 200) << c[0] << " " << c[1] << " " << c[2];
  // The terrain between the ground's far edge and the horizon: sand and grass, no clear colour.
  int terrain = 0;
  for (int y = 72; y < 100; y++) {
    for (int x = 0; x < 320; x++) {
      b.Rgb(x, y, c);
      terrain += (c[1] > c[2] + 30 && c[0] > 40) ? 1 : 0;
    }
  }
  EXPECT_GT(terrain, 320 * 28 / 2) << "the terrain fills most of the band below the horizon";
  EXPECT_EQ(std::string::npos, log.find("jHeightmapLoader::Load() - Error")) << log;
  EXPECT_EQ(std::string::npos, log.find("jHeightmapMeshComponent::Process() - Error")) << log;
  // The balls fall: lower in the later frame.
  const double rowEarly = a.RedRow(), rowLate = b.RedRow();
  ASSERT_GT(rowEarly, 0);
  ASSERT_GT(rowLate, 0);
  EXPECT_GT(rowLate, rowEarly + 10) << rowEarly << " -> " << rowLate;
  // Particles: green around the fountain (left of the middle, in front of the
  // pillar), none in the sky, and a render context without "wind" did not stop
  // the program: it was said once and the particles blew no wind.
  EXPECT_GT(b.Green(60, 118, 220, 220), 60) << "particles drawn near the emitter";
  EXPECT_EQ(0, b.Green(0, 0, 320, 40)) << "nothing green in the sky";
  const std::string noWind = "zParticleShapeNode 'fountain': no 'wind' vector in the render context, no wind used";
  const size_t at = log.find(noWind);
  EXPECT_NE(std::string::npos, at) << log;
  EXPECT_EQ(std::string::npos, log.find(noWind, at + 1)) << "said once\n" << log;
}

// The same frames with a start-up script that gives the fountain entity a
// strong wind along +x from its first world frame: no missing-wind message,
// and the particles are blown to the right of where they fall without wind.
TEST(JovarOffscreenTest, WindFromAWorldScriptBlowsTheParticlesAside) {
  const std::string dir = ztest::MakeTempDir("jovarwind");
  const std::string calm = dir + "/calm.png", windy = dir + "/windy.png";
  const std::string script = ztest::SourceDir() + "/scripts/run_offscreen.tcl";
  const std::string calmScript = dir + "/calm.tcl", windScript = dir + "/wind.tcl";
  // Both runs watch the fountain from one fixed place (the demo's camera
  // otherwise follows the player from behind, the fountain low in its view).
  auto frameScript = [&](const std::string& wind) {
    return "source \"" + script + "\"\n"
           "rename OnWorldFrame offscreenWorldFrame\n"
           "proc OnWorldFrame {} {\n"
           "    if {$::offscreenFrame == 0} {\n"
           "        catch {$::cam.remcomponent chasecam}\n"
           "        $::cam.setposition 0 3.0 11\n"
           "        $::cam.lookat 0 1.0 0\n" + wind +
           "    }\n"
           "    offscreenWorldFrame\n"
           "}\n";
  };
  ztest::WriteFile(calmScript, frameScript(""));
  ztest::WriteFile(windScript, frameScript("        $::fountain.setf4 [$::fountain.getvarhandlebyname wind] 1 0 0 4\n"));
  const std::vector<std::string> args = {"-w", "320", "-h", "240"};
  std::vector<std::string> calmArgs = {"-startup", calmScript}, windyArgs = {"-startup", windScript};
  calmArgs.insert(calmArgs.end(), args.begin(), args.end());
  windyArgs.insert(windyArgs.end(), args.begin(), args.end());
  const RunResult a = RunJovar(dir, calmArgs, {"JOVAR_FRAMES=45", "JOVAR_STEP=0.02", "JOVAR_SHOTS=45 " + calm});
  ASSERT_TRUE(WIFEXITED(a.status)) << a.out;
  EXPECT_EQ(0, WEXITSTATUS(a.status)) << a.out;
  const RunResult b = RunJovar(dir, windyArgs, {"JOVAR_FRAMES=45", "JOVAR_STEP=0.02", "JOVAR_SHOTS=45 " + windy});
  ASSERT_TRUE(WIFEXITED(b.status)) << b.out;
  EXPECT_EQ(0, WEXITSTATUS(b.status)) << b.out;
  const std::string log = jovartest::RunLog(b);
  EXPECT_EQ(std::string::npos, log.find("no 'wind' vector")) << "the windy run's log\n" << log;
  EXPECT_EQ(std::string::npos, b.out.find("AddressSanitizer")) << b.out;

  Picture p, q;
  ASSERT_TRUE(Load(calm, p));
  ASSERT_TRUE(Load(windy, q));
  double calmX = 0, windyX = 0;
  ASSERT_GT(p.Green(0, 118, 320, 240, &calmX), 60);
  ASSERT_GT(q.Green(0, 118, 320, 240, &windyX), 60);
  EXPECT_GT(windyX, calmX + 10) << calmX << " -> " << windyX;
}

// Whether a pixel shows what lies behind the terrain where it has a hole: the clear colour of the back
// buffer, or the light blue of the sky dome near its horizon.
bool SeenThroughAHole(const Picture& p, int x, int y) {
  int c[3];
  p.Rgb(x, y, c);
  const bool clear = std::abs(c[0] - 25) < 8 && std::abs(c[1] - 25) < 8 && std::abs(c[2] - 76) < 8;
  const bool sky = c[2] > 220 && c[1] > 170 && c[0] > 130 && c[2] > c[0] + 40;
  return clear || sky;
}

// The first frame that draws the world (the collector lists nothing on the very first) shows the whole
// terrain, seen from the chase camera as the demo starts: below the horizon there is no part of a dozen
// pixels or more where the clear colour or the sky shows through.
TEST(JovarOffscreenTest, TheFirstDrawnFrameShowsTheWholeTerrain) {
  const std::string dir = ztest::MakeTempDir("jovarfirst");
  std::string shots;
  for (int f = 1; f <= 4; f++) shots += std::to_string(f) + " " + dir + "/f" + std::to_string(f) + ".png ";
  const RunResult run = RunJovar(dir, {"-startup", ztest::SourceDir() + "/scripts/run_offscreen.tcl", "-w", "320", "-h", "240"},
                                 {"JOVAR_FRAMES=4", "JOVAR_STEP=0.02", "JOVAR_SHOTS=" + shots});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  ASSERT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  const std::string log = jovartest::RunLog(run);
  int drawn = 0;
  for (int f = 1; f <= 4; f++) {
    Picture p;
    ASSERT_TRUE(Load(dir + "/f" + std::to_string(f) + ".png", p)) << log;
    const int w = p.img.width, h = p.img.height;
    // A frame without sky at the top (black before the first present, then the clear colour) has not drawn
    // the world yet.
    bool sky = false;
    for (int x = 0; x < w && !sky; x++) {
      int c[3];
      p.Rgb(x, 4, c);
      sky = c[2] > 150 && c[2] > c[0] + 40;
    }
    if (!sky && !drawn) continue;
    if (!drawn) drawn = f;
    // The horizon: the first row where most pixels are not mainly blue (terrain, ground), not sky.
    int horizon = -1;
    for (int y = 0; y < h && horizon < 0; y++) {
      int land = 0;
      for (int x = 0; x < w; x++) {
        int c[3];
        p.Rgb(x, y, c);
        land += (c[1] >= c[2] || c[0] >= c[2]) ? 1 : 0;
      }
      if (2 * land > w) horizon = y;
    }
    ASSERT_GT(horizon, h / 4) << "frame " << f << ": the sky above the horizon";
    ASSERT_LT(horizon, h * 3 / 4) << "frame " << f;
    jovartest::Mask holes(w, h);
    for (int y = horizon + 8; y < h; y++) {
      for (int x = 0; x < w; x++) {
        if (SeenThroughAHole(p, x, y)) holes.Set(x, y);
      }
    }
    size_t largest = 0;
    for (const auto& part : holes.Parts(12)) largest = std::max(largest, part.size());
    EXPECT_EQ(0u, largest) << "frame " << f << " (the first drawn is " << drawn << "): a hole in the terrain below row "
                           << horizon << "\n" << log;
  }
  EXPECT_GT(drawn, 0) << "no frame drew the world";
  EXPECT_LE(drawn, 3) << "the world is drawn from the third frame on";
}

TEST(JovarOffscreenTest, HelpExitsWith5WithoutStarting) {
  const std::string dir = ztest::MakeTempDir("jovarhelp");
  const RunResult run = RunJovar(dir, {"-help"}, {});
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(5, WEXITSTATUS(run.status));
  EXPECT_EQ(0u, run.out.find("zviewer - Zolvan2 Object Viewer\n")) << run.out;
}

}  // namespace
