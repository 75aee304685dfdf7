// `cmake --install` of the build into a prefix of the test, then the
// installed jovar runs offscreen from there: its "home:" is the prefix, it
// draws the demo world on a held clock, and its picture of frame 30 matches
// the one the build tree's jovar draws of the same frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarrun.h"
#include "platform/zpimagefile.h"

namespace {

const char* const kProbeScript = R"(
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02
set ::frame 0
proc OnWorldFrame {} {
    incr ::frame
    if {$::frame == 30} {
        set o [open $::env(PROBE_OUT) w]
        chan puts $o [/sys/servers/file2.manglepath home:]
        close $o
        /sys/servers/gfx.savescreenshot $::env(PROBE_SHOT)
        exit
    }
}
)";

bool Decode(const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h) {
  const std::string data = ztest::ReadFile(path);
  zpImageData img;
  std::string error;
  if (data.empty() || !zpDecodeImage(data.data(), data.size(), img, &error)) return false;
  w = img.width;
  h = img.height;
  return zpConvertToRGBA(img.format, img.width, img.height, img.Level(0).data(), int(zpImageRowPitch(img.format, img.width)),
                         rgba);
}

TEST(JovarInstallTest, TheInstalledProgramRunsFromItsPrefixLikeTheBuiltOne) {
  const std::string dir = ztest::MakeTempDir("jovarinstall");
  const std::string prefix = dir + "/prefix";
  const std::string cmd = std::string("'") + CMAKE_COMMAND_PATH + "' --install '" + ZOLVAN_BUILD_DIR + "' --prefix '" +
                          prefix + "' >'" + dir + "/install.out' 2>&1";
  ASSERT_EQ(0, std::system(cmd.c_str())) << ztest::ReadFile(dir + "/install.out");
  const std::string installed = prefix + "/bin/linux/jovar";
  for (const char* f : {"/bin/linux/jovar", "/bin/startup.tcl", "/bin/stdinput.tcl", "/bin/entity_test.tcl",
                        "/data/scripts/gui.tcl", "/data/shaders/renderpath.xml", "/data/textures/gui/skin.png"}) {
    EXPECT_FALSE(ztest::ReadFile(prefix + f).empty()) << f << " installed";
  }

  const std::string probe = dir + "/probe.tcl";
  ASSERT_TRUE(ztest::WriteFile(probe, kProbeScript));
  std::vector<uint8_t> pictures[2];
  int w[2] = {0, 0}, h[2] = {0, 0};
  const std::string exes[2] = {installed, JOVAR_EXE};
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(exes[i]);
    const std::string out = dir + "/home" + std::to_string(i) + ".txt", shot = dir + "/shot" + std::to_string(i) + ".png";
    const jovartest::RunResult run = jovartest::RunJovar(dir, {"-startup", probe, "-w", "320", "-h", "240"},
                                                         {"PROBE_OUT=" + out, "PROBE_SHOT=" + shot}, exes[i]);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
    ASSERT_TRUE(Decode(shot, pictures[i], w[i], h[i])) << run.out;
    if (i == 0) {
      EXPECT_EQ(0u, ztest::ReadFile(out).find(prefix)) << "home: is the prefix: " << ztest::ReadFile(out);
    }
  }
  ASSERT_EQ(w[0], w[1]);
  ASSERT_EQ(h[0], h[1]);
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  // The same world on the same held clock: the pictures agree but for small
  // differences (the particles' random start is seeded from the wall clock).
  double sum = 0;
  for (size_t i = 0; i < pictures[0].size(); i++) sum += std::abs(int(pictures[0][i]) - int(pictures[1][i]));
  const double mean = sum / double(pictures[0].size());
  std::printf("mean difference of the two pictures: %.3f\n", mean);
  EXPECT_LT(mean, 4.0);
  // And it is a picture of the world, not an empty frame: the rows differ.
  EXPECT_NE(std::vector<uint8_t>(pictures[0].begin(), pictures[0].begin() + 4 * w[0]),
            std::vector<uint8_t>(pictures[0].end() - 4 * w[0], pictures[0].end()));
}

}  // namespace
