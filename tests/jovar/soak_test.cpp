// A soak run: 3,000 frames of the demo world offscreen, the program's
// resident memory sampled every 500 frames by a start-up script of the
// test's own. After the warm-up (the first 1,000 frames) it must not grow.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "jovarrun.h"

namespace {

const char* const kSoakScript = R"(
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02
set ::frame 0
proc soakRss {} {
    set f [open /proc/self/status r]
    set text [read $f]
    close $f
    regexp {VmRSS:\s+(\d+)} $text -> kb
    return $kb
}
proc OnWorldFrame {} {
    incr ::frame
    if {$::frame % 500 == 0} {
        set out [open $::env(SOAK_OUT) a]
        chan puts $out "$::frame [soakRss]"
        close $out
    }
    if {$::frame >= 3000} {
        exit
    }
}
)";

TEST(JovarSoakTest, ThreeThousandFramesOfTheDemoWorldDoNotGrowTheMemory) {
  const std::string dir = ztest::MakeTempDir("soak");
  const std::string script = dir + "/soak.tcl", out = dir + "/rss.txt";
  ASSERT_TRUE(ztest::WriteFile(script, kSoakScript));
  // The sanitizer's quarantine would otherwise hold up to 256 MB of freed memory.
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  asan += (asan.empty() ? "" : ":") + std::string("quarantine_size_mb=4");
  const jovartest::RunResult run =
      jovartest::RunJovar(dir, {"-startup", script, "-w", "160", "-h", "120"}, {"SOAK_OUT=" + out, "ASAN_OPTIONS=" + asan});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  ASSERT_EQ(0, WEXITSTATUS(run.status)) << run.out;

  std::istringstream in(ztest::ReadFile(out));
  std::vector<std::pair<int, long>> samples;
  int frame = 0;
  long kb = 0;
  while (in >> frame >> kb) samples.emplace_back(frame, kb);
  ASSERT_EQ(6u, samples.size()) << ztest::ReadFile(out);
  for (const auto& s : samples) std::printf("RESULT soak_rss_kb_frame_%d %ld\n", s.first, s.second);
  // After the warm-up: frames 1000 to 3000 stay within 4 MB of frame 1000.
  const long base = samples[1].second;
  for (size_t i = 2; i < samples.size(); i++) {
    EXPECT_LT(samples[i].second - base, 4096) << "frame " << samples[i].first << ": " << samples[i].second << " kB against "
                                              << base << " kB at frame 1000";
  }
}

}  // namespace
