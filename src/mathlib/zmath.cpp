// The engine's 15-bit pseudo-random generator: a 32-bit linear congruential
// generator (multiplier 214013, increment 2531011) whose bits 16..30 form
// each result. It starts from the clock unless z_srand seeds it.
#include "mathlib/zmath.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<unsigned int>& RandState() {
  static std::atomic<unsigned int> state{(unsigned int)std::time(nullptr)};
  return state;
}

}  // namespace

void z_srand(unsigned int seed) { RandState().store(seed, std::memory_order_relaxed); }

int z_rand() {
  std::atomic<unsigned int>& state = RandState();
  unsigned int cur = state.load(std::memory_order_relaxed);
  unsigned int next;
  do {
    next = cur * 214013u + 2531011u;
  } while (!state.compare_exchange_weak(cur, next, std::memory_order_relaxed));
  return (int)((next >> 16) & 0x7fffu);
}
