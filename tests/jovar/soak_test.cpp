// A soak run: 10,000 frames of the demo world offscreen, the program's
// resident memory sampled every 1,000 frames by a start-up script of the
// test's own, the figures printed. The first 3,000 frames are the warm-up;
// after it the memory must stay flat:
//   - the trend: a leak of 64 bytes a frame or more shows as a median growth
//     of the seven late intervals of 64 kB per 1,000 frames or more together
//     with a level rise of 256 kB or more; noise up and down (one noisy sample,
//     one step of the allocator) moves neither far;
//   - the level: the median of the last three samples is within 8 MB of the
//     median of the first three late samples (a dip at one sample that comes
//     back, or a spike at one, does not decide it).
// The program ends cleanly: exit 0, no sanitizer report, and the kernel's
// class-count check at shutdown says nothing.
#include <gtest/gtest.h>

#include <algorithm>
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
    if {$::frame % 1000 == 0} {
        set out [open $::env(SOAK_OUT) a]
        chan puts $out "$::frame [soakRss]"
        close $out
    }
    if {$::frame >= 10000} {
        exit
    }
}
)";

long Median(std::vector<long> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The verdicts of the table below, on the samples taken after the warm-up.
struct Flatness {
  long medianStep;  // kB per 1,000 frames
  long levelRise;   // kB
  int falls;        // steps that went down
};

Flatness Judge(const std::vector<long>& late) {
  std::vector<long> steps;
  for (size_t i = 1; i < late.size(); i++) steps.push_back(late[i] - late[i - 1]);
  const long first = Median({late[0], late[1], late[2]});
  const long last = Median({late[late.size() - 3], late[late.size() - 2], late[late.size() - 1]});
  const int falls = int(std::count_if(steps.begin(), steps.end(), [](long s) { return s < 0; }));
  return {Median(steps), last - first, falls};
}

const long kMaxMedianStepKb = 64;
const long kMaxLevelRiseKb = 8192;

// A steady leak shows in both: most steps grow and the level rises with them,
// and the level hardly ever goes down (memory swinging between two levels, as
// the allocator hands pages back and takes them again under load, falls as
// often as it rises).
const long kMinTrendRiseKb = 256;
const int kMaxTrendFalls = 1;

bool Flat(const std::vector<long>& late) {
  const Flatness f = Judge(late);
  const bool trend = f.medianStep >= kMaxMedianStepKb && f.levelRise >= kMinTrendRiseKb && f.falls <= kMaxTrendFalls;
  return !trend && f.levelRise < kMaxLevelRiseKb;
}

// The judgement itself, on made-up series of the seven late intervals: what it
// must let pass (the noise seen under load) and what it must catch.
TEST(JovarSoakTest, TheFlatnessRuleCatchesLeaksAndToleratesNoise) {
  struct Case {
    const char* what;
    std::vector<long> late;
    bool flat;
  };
  const std::vector<Case> cases = {
      {"flat", {90000, 90000, 90004, 90000, 90008, 90004, 90004, 90008}, true},
      {"one step of 4.2 MB", {90000, 90000, 90000, 94232, 94232, 94232, 94232, 94232}, true},
      {"a dip that comes back", {90000, 86000, 90000, 90004, 90000, 90004, 90000, 90004}, true},
      {"a spike at the end", {90000, 90004, 90000, 90004, 90000, 90004, 90000, 96000}, true},
      {"64 bytes a frame", {90000, 90064, 90128, 90192, 90256, 90320, 90384, 90448}, false},
      {"1 kB a frame with noise", {90000, 91000, 91900, 93100, 94000, 95000, 96100, 97000}, false},
      {"noise of 1 MB up and down", {283312, 283412, 284552, 284600, 283308, 283380, 283444, 283264}, true},
      {"swinging between two levels, ending high", {253100, 254300, 253100, 254300, 253100, 254300, 253100, 254300}, true},
      {"a leak with one dip", {90000, 90300, 90600, 90500, 90900, 91200, 91500, 91800}, false},
      {"two steps of 6 MB", {90000, 90000, 96000, 96000, 96000, 102000, 102000, 102000}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.flat, Flat(c.late)) << c.what;
}

TEST(JovarSoakTest, TenThousandFramesOfTheDemoWorldKeepTheMemoryFlat) {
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
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("runtime error")) << run.out;
  const std::string log = jovartest::RunLog(run);
  EXPECT_EQ(std::string::npos, log.find("ref_count error")) << log;

  std::istringstream in(ztest::ReadFile(out));
  std::vector<long> late;
  int frame = 0;
  long kb = 0;
  int samples = 0;
  while (in >> frame >> kb) {
    std::printf("RESULT soak_rss_kb_frame_%d %ld\n", frame, kb);
    samples++;
    if (frame >= 3000) late.push_back(kb);
  }
  ASSERT_EQ(10, samples) << ztest::ReadFile(out);
  ASSERT_EQ(8u, late.size());
  const Flatness f = Judge(late);
  std::printf("RESULT soak_rss_median_step_kb %ld\nRESULT soak_rss_level_rise_kb %ld\n", f.medianStep, f.levelRise);
  EXPECT_TRUE(Flat(late)) << "the memory grows after the warm-up: median step " << f.medianStep << " kB, level rise "
                          << f.levelRise << " kB";
}

}  // namespace
