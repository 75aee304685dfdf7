// zMutex: recursive lock built on a plain mutex, an owner and a depth.
#include "kernel/zmutex.h"

#include "kernel/ztypes.h"

zMutex::zMutex() : owner(), depth(0) {}

zMutex::~zMutex() {
  // Nothing to release: the inner mutex is only held inside the calls below,
  // and a logical owner that destroys its own lock simply gives it up.
}

void zMutex::Lock() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(this->guard);
  if (this->depth > 0 && this->owner == self) {
    this->depth++;
    return;
  }
  this->released.wait(lock, [this] { return this->depth == 0; });
  this->owner = self;
  this->depth = 1;
}

bool zMutex::TryLock() {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(this->guard);
  if (this->depth > 0 && this->owner != self) return false;
  this->owner = self;
  this->depth++;
  return true;
}

void zMutex::Unlock() {
  // Notify while holding the inner lock: the next owner may delete the
  // object that embeds this mutex as soon as it has it (zRoot::Release).
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(this->guard);
  z_assert2((this->depth > 0) && (this->owner == self), "zMutex::Unlock(): mutex not held by the calling thread");
  if (--this->depth == 0) {
    this->owner = std::thread::id();
    this->released.notify_one();
  }
}

bool zMutex::IsLockedByCaller() const {
  std::lock_guard<std::mutex> lock(this->guard);
  return this->depth > 0 && this->owner == std::this_thread::get_id();
}
