// A soak run: 10,000 frames of the demo world offscreen, played: a start-up
// script of the test's own presses the keys and moves the mouse in a
// pattern that repeats every 400 frames (walk, turn, step sideways, combat,
// both attacks, a roll, the guard, zooming, looking up and down, walking
// back), through the window's event queue as a person's input goes. The
// player is made to last the run; the two enemies fight it under their own
// AI (the engine's generator, which it draws from, seeded by the script, so
// that every run fights the same fight and leaves the bodies in the same
// places) until they die at frame 1,500 (their health taken by the script), and
// the player walks among their bodies from then on. Every 100 frames the
// script writes down where each fighter's bodies are, and every 1,000 frames
// the program's resident memory. The fighters stay on the ground or the
// terrain all the while, alive or dead: no body is ever below the surface
// under it. The first 3,000 frames are the warm-up; after it the memory must
// stay flat:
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "jovarworld.h"

namespace {

const char* const kSoakScript = R"(
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02
# The enemies' AI draws its choices from the engine's generator, which starts from the clock: seeded, every run
# fights the same fight.
/sys/servers/particle.seedrandom 2027
set ::frame 0
proc soakRss {} {
    set f [open /proc/self/status r]
    set text [read $f]
    close $f
    regexp {VmRSS:\s+(\d+)} $text -> kb
    return $kb
}
proc soakWrite {line} {
    set out [open $::env(SOAK_OUT) a]
    chan puts $out $line
    close $out
}
# The keys and the mouse, a pattern of 400 frames.
proc soakKeys {c} {
    switch -- $c {
        10 { press w }
        70 { release w }
        90 { press d }
        120 { release d }
        130 { press c }
        132 { release c }
        140 { mouseDown 0 }
        144 { mouseUp 0 }
        170 { mouseDown 1 }
        174 { mouseUp 1 }
        200 { press shift }
        202 { press a }
        210 { release a; release shift }
        230 { press shift }
        260 { release shift }
        280 { wheel 1 }
        290 { wheel -1 }
        300 { press prior }
        302 { release prior }
        310 { press next }
        312 { release next }
        350 { press s }
        380 { release s }
        390 { press c }
        392 { release c }
    }
    if {$c >= 70 && $c < 80} { look 10 0 }
    if {$c >= 320 && $c < 325} { look 0 5 }
    if {$c >= 330 && $c < 335} { look 0 -5 }
}
proc OnWorldFrame {} {
    incr ::frame
    if {$::frame == 1} {
        # The player outlasts the enemies' blows (a body part holds 1,000 where 100 is whole).
        foreach p {HeadHealth TorsoHealth LeftArmHealth RightArmHealth LegsHealth} {
            $::player.setf [$::player.getvarhandlebyname $p] 1000.0
        }
        set t /sys/servers/entity/components/terrain
        soakWrite "terrain [$t.getgridscale] [$t.getheightscale]"
    }
    if {$::frame == 1500} {
        # Within the warm-up the enemies die, wherever the fight has taken them; the player walks among their
        # bodies from then on.
        foreach e [list $::enemy $::enemy2] { $e.setf [$e.getvarhandlebyname TorsoHealth] -1.0 }
    }
    soakKeys [expr {$::frame % 400}]
    if {$::frame % 100 == 0} {
        set line "bodies $::frame"
        foreach e [list $::player $::enemy $::enemy2] { limbs $e line }
        soakWrite $line
    }
    if {$::frame % 1000 == 0} {
        soakWrite "rss $::frame [soakRss]"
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

TEST(JovarSoakTest, TenThousandFramesOfTheDemoWorldPlayedKeepTheFightersOnTheGroundAndTheMemoryFlat) {
  const std::string dir = ztest::MakeTempDir("soak");
  const std::string script = dir + "/soak.tcl", out = dir + "/soak.txt";
  ASSERT_TRUE(ztest::WriteFile(script, std::string(jovartest::kPlayProcs) + jovartest::kLimbsProc + kSoakScript));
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

  EXPECT_EQ(std::string::npos, log.find("play: refused")) << log;

  const std::string written = ztest::ReadFile(out);
  const std::vector<std::string> terrain = jovartest::Tagged(written, "terrain ");
  ASSERT_EQ(1u, terrain.size()) << written;
  float grid = 0, step = 0;
  std::istringstream(terrain[0]) >> grid >> step;
  jovartest::HeightMap map;
  ASSERT_TRUE(map.Load(ztest::SourceDir() + "/data/textures/terrain/height.tga"));
  // Every body of every fighter (the main body and, once dead, its four limbs) above the surface under it: the
  // top (0) of the 24 x 24 ground over its square, the terrain's drawn surface elsewhere, less 0.05 for the
  // surface's slope between samples.
  const std::vector<std::string> bodies = jovartest::Tagged(written, "bodies ");
  EXPECT_EQ(100u, bodies.size()) << written;
  float lowestAbove = 1e9f;
  for (const std::string& rest : bodies) {
    std::istringstream words(rest);
    int frame = 0;
    words >> frame;
    for (int i = 0; i < 15; i++) {
      float x = 0, y = 0, z = 0;
      ASSERT_TRUE(words >> x >> y >> z) << rest;
      float low = 0, high = 0;
      if (std::fabs(x) < 12.0f && std::fabs(z) < 12.0f) {
        low = high = 0.0f;
      } else {
        map.Around(x, z, grid, step, low, high);
      }
      EXPECT_GT(y, low - 0.05f) << "fighter " << i / 5 << " body " << i % 5 << " at " << x << " " << y << " " << z
                                << ", frame " << frame;
      lowestAbove = std::min(lowestAbove, y - low);
    }
  }
  std::printf("RESULT soak_lowest_body_above_surface %.3f\n", double(lowestAbove));

  std::vector<long> late;
  int frame = 0;
  long kb = 0;
  int samples = 0;
  for (const std::string& rest : jovartest::Tagged(written, "rss ")) {
    std::istringstream words(rest);
    if (!(words >> frame >> kb)) continue;
    std::printf("RESULT soak_rss_kb_frame_%d %ld\n", frame, kb);
    samples++;
    if (frame >= 3000) late.push_back(kb);
  }
  ASSERT_EQ(10, samples) << written;
  ASSERT_EQ(8u, late.size());
  const Flatness f = Judge(late);
  std::printf("RESULT soak_rss_median_step_kb %ld\nRESULT soak_rss_level_rise_kb %ld\n", f.medianStep, f.levelRise);
  EXPECT_TRUE(Flat(late)) << "the memory grows after the warm-up: median step " << f.medianStep << " kB, level rise "
                          << f.levelRise << " kB";
}

}  // namespace
