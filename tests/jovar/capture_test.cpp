// A capture of 25 frames from jovar, offscreen: a start-up script of the
// test points the capture server at a folder of its own with a frame time of
// one second, starts it at frame 10 and stops it 25 frames later, noting the
// game time of every captured frame. The capture folder then holds exactly
// 00001.jpg to 00025.jpg, each a JPEG picture of the window's size, taken one
// second of game time apart, and the world moved between the first and the
// last.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarrun.h"
#include "platform/zpimagefile.h"

namespace {

const char* const kCaptureScript = R"(
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02
set ::frame 0
set ::out [open $::env(CAPTURE_OUT) w]
/sys/servers/capture.setbasedirectory $::env(CAPTURE_DIR)
/sys/servers/capture.setframetime 1.0
proc OnWorldFrame {} {
    incr ::frame
    if {$::frame == 10} {
        /sys/servers/capture.start
    } elseif {$::frame == 35} {
        /sys/servers/capture.stop
    }
    if {[/sys/servers/capture.iscapturing]} {
        chan puts $::out [/sys/servers/time.gettime]
    }
    if {$::frame >= 40} {
        close $::out
        exit
    }
}
)";

std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(JovarCaptureTest, TwentyFiveFramesMakeTwentyFiveJpegsOneSecondOfGameTimeApart) {
  const std::string dir = ztest::MakeTempDir("jovarcapture");
  const std::string script = dir + "/capture.tcl", out = dir + "/times.txt", capture = dir + "/capture";
  ASSERT_TRUE(ztest::WriteFile(script, kCaptureScript));
  ASSERT_EQ(0, mkdir(capture.c_str(), 0700));
  const jovartest::RunResult run = jovartest::RunJovar(dir, {"-startup", script, "-w", "320", "-h", "240"},
                                                       {"CAPTURE_OUT=" + out, "CAPTURE_DIR=" + capture});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;

  // One sequence folder with the 25 pictures.
  const std::vector<std::string> sequences = List(capture);
  ASSERT_EQ(1u, sequences.size());
  const std::string seq = capture + "/" + sequences[0];
  std::vector<std::string> expected;
  for (int i = 1; i <= 25; i++) {
    char name[16];
    std::snprintf(name, sizeof(name), "%05d.jpg", i);
    expected.emplace_back(name);
  }
  ASSERT_EQ(expected, List(seq));
  std::string first, last;
  for (const std::string& name : expected) {
    const std::string data = ztest::ReadFile(seq + "/" + name);
    ASSERT_GT(data.size(), 3u) << name;
    EXPECT_EQ("\xFF\xD8\xFF", data.substr(0, 3)) << name << " is a JPEG file";
    zpImageData img;
    std::string error;
    ASSERT_TRUE(zpDecodeImage(data.data(), data.size(), img, &error)) << name << ": " << error;
    EXPECT_EQ(320, img.width) << name;
    EXPECT_EQ(240, img.height) << name;
    if (name == expected.front()) first = data;
    last = data;
  }
  EXPECT_NE(first, last) << "the world moves between the first and the last picture";

  // The game time of the 25 captured frames: one second apart.
  std::istringstream in(ztest::ReadFile(out));
  std::vector<double> times;
  for (double t = 0; in >> t;) times.push_back(t);
  ASSERT_EQ(25u, times.size()) << ztest::ReadFile(out);
  for (size_t i = 1; i < times.size(); i++) EXPECT_NEAR(1.0, times[i] - times[i - 1], 1e-3) << "frame " << i;
}

}  // namespace
