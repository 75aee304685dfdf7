// Waiting in tests for what another thread, process, timer or device brings
// about: a condition is polled while the system under test keeps running,
// until it holds or a deadline passes. The deadline only bounds a failure; a
// passing test goes on as soon as the condition holds, so deadlines are
// generous enough that a slow or loaded machine never reaches them.
//
//     ASSERT_TRUE(ztest::WaitFor([&] { return server.NumRequests() == 1; }));
//     ASSERT_TRUE(ztest::WaitFor([&] { win.Pump(events); return !events.empty(); }, 30.0));
//     const auto start = std::chrono::steady_clock::now();
//     ...
//     EXPECT_LT(ztest::SecondsSince(start), 20.0);  // a bound that catches a call that blocks
#pragma once

#include <chrono>
#include <thread>

namespace ztest {

// The default deadline of WaitFor, in seconds.
inline constexpr double kWaitSeconds = 30.0;

// Seconds of the steady clock since `start`.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Calls `pred` every `pollMs` milliseconds until it returns true or `seconds` passed; true once it held.
template <class Pred>
bool WaitFor(Pred pred, double seconds = kWaitSeconds, int pollMs = 1) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return pred();
}

}  // namespace ztest
