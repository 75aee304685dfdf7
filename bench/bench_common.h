// Timing helpers shared by the benchmarks under bench/.
//
// Header only, no engine dependency: Seconds and Ms turn two steady-clock
// readings into an elapsed time, Best runs a piece of work a number of times
// and keeps its fastest run, TempPath names a scratch file of this process.
// Include it from a benchmark's source and call the functions in namespace
// zbench.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace zbench {

using Clock = std::chrono::steady_clock;

// Elapsed seconds from `a` to `b`.
inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Elapsed milliseconds from `a` to `b`.
inline double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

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

}  // namespace zbench
