/*
  zMutex: a mutual-exclusion lock for the engine's threads.

  The kernel server, every hierarchy object, the thread-safe list and the
  thread's user data each own one. The lock is recursive: the thread that
  holds it may take it again, and must give it back as often as it took it.
  Lock waits without a time-out.

      zMutex m;
      m.Lock();
      ... touch shared state ...
      m.Unlock();

  A mutex may be destroyed while the destroying thread still holds it (an
  object that takes its own lock before it deletes itself); it must not be
  destroyed while another thread holds it or waits for it.
*/
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class zMutex {
 public:
  // Creates an unowned mutex.
  zMutex();
  // Closes the mutex.
  ~zMutex();
  zMutex(const zMutex&) = delete;
  zMutex& operator=(const zMutex&) = delete;

  // Takes the mutex, waiting without a time-out while another thread holds it.
  void Lock();
  // Takes the mutex only when that needs no waiting; true when taken.
  bool TryLock();
  // Gives the mutex back; the calling thread must hold it.
  void Unlock();
  // True when the calling thread holds the mutex.
  bool IsLockedByCaller() const;

 private:
  mutable std::mutex guard;
  std::condition_variable released;
  std::thread::id owner;
  int depth;
};
