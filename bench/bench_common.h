// Timing helpers shared by the benchmarks under bench/.
//
// Header only, no engine dependency: Seconds and Ms turn two steady-clock
// readings into an elapsed time, Best runs a piece of work a number of times
// and keeps its fastest run, TempPath names a scratch file of this process,
// SourceRoot and Counts read a benchmark's source tree and command line,
// CpuMs reads the CPU time of the whole process (the GL driver's threads
// included), Median takes the middle of some figures, and Rounds gathers the
// engine's and the raw library's time for the same work, round after round,
// and prints their ratio. Include it from a benchmark's source and call the
// functions in namespace zbench.
#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zbench {

using Clock = std::chrono::steady_clock;

// Elapsed seconds from `a` to `b`.
inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Elapsed milliseconds from `a` to `b`.
inline double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// CPU time (user + system) of the whole process, its threads included, in milliseconds.
inline double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Runs `fn` `reps` times; the best time of one run in seconds.
template <class F>
double Best(int reps, F fn) {
  double best = 1e30;
  for (int i = 0; i < reps; i++) {
    const auto t0 = Clock::now();
    fn();
    const double s = Seconds(t0, Clock::now());
    if (s < best) best = s;
  }
  return best;
}

// "$TMPDIR/<prefix><pid>" (or under /tmp without TMPDIR).
inline std::string TempPath(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/" + prefix + std::to_string(getpid());
}

// $ZOLVAN_SOURCE_DIR, or `builtIn` (the tree the benchmark was built from) without it.
inline std::string SourceRoot(const char* builtIn) { const char* src = std::getenv("ZOLVAN_SOURCE_DIR"); return src ? src : builtIn; }

// The counts given as arguments, or `defaults` without arguments.
inline std::vector<int> Counts(int argc, char** argv, std::vector<int> defaults) {
  if (argc <= 1) return defaults;
  std::vector<int> counts;
  for (int i = 1; i < argc; i++) counts.push_back(std::atoi(argv[i]));
  return counts;
}

// The median of `v` (0 for none).
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The engine's and the raw side's time for the same work, one pair a round (the
// two sides take turns within a round, so a change in the machine's load falls
// on both alike). Print writes
//   RESULT <name>.ratio <engine / raw over all rounds>
//   RESULT <name>.ratio.median <the median of the rounds' own ratios>
struct Rounds {
  std::vector<double> engine, raw;

  void Add(double engineTime, double rawTime) {
    this->engine.push_back(engineTime);
    this->raw.push_back(rawTime);
  }
  double Pooled() const {
    double e = 0.0, r = 0.0;
    for (size_t i = 0; i < this->engine.size(); i++) {
      e += this->engine[i];
      r += this->raw[i];
    }
    return r > 0.0 ? e / r : 0.0;
  }
  double MedianRatio() const {
    std::vector<double> ratios;
    for (size_t i = 0; i < this->engine.size(); i++) {
      if (this->raw[i] > 0.0) ratios.push_back(this->engine[i] / this->raw[i]);
    }
    return Median(ratios);
  }
  void Print(const std::string& name) const {
    std::printf("RESULT %s.ratio %.3f\n", name.c_str(), this->Pooled());
    std::printf("RESULT %s.ratio.median %.3f\n", name.c_str(), this->MedianRatio());
  }
};

}  // namespace zbench
