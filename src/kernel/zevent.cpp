// zEvent: auto-reset event built on a condition variable and a flag.
#include "kernel/zevent.h"

#include <chrono>

zEvent::zEvent() : signalled(false) {}

zEvent::~zEvent() {}

void zEvent::Signal() {
  // Notify while holding the lock: a released waiter may destroy the event
  // as soon as it runs, so nothing here may touch it after the unlock.
  std::lock_guard<std::mutex> lock(this->guard);
  this->signalled = true;
  this->cond.notify_one();
}

void zEvent::Wait() {
  std::unique_lock<std::mutex> lock(this->guard);
  this->cond.wait(lock, [this] { return this->signalled; });
  this->signalled = false;
}

bool zEvent::TimedWait(double seconds) {
  std::unique_lock<std::mutex> lock(this->guard);
  if (seconds < 0.0) seconds = 0.0;
  const auto limit = std::chrono::duration<double>(seconds);
  if (!this->cond.wait_for(lock, limit, [this] { return this->signalled; })) return false;
  this->signalled = false;
  return true;
}

bool zEvent::IsSignalled() const {
  std::lock_guard<std::mutex> lock(this->guard);
  return this->signalled;
}
