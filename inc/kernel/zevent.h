/*
  zEvent: an auto-reset event for waking one thread from another.

  A new event is not signalled. Signal sets it; a Wait that finds it set
  resets it and returns, so one signal releases exactly one waiter, and
  signals given while nobody waits do not add up (two signals before a Wait
  release that Wait once). Wait blocks without a time-out; TimedWait gives up
  after a number of seconds.

      zEvent ev;
      worker:  ev.Wait();     // sleeps until ...
      owner:   ev.Signal();   // ... this
*/
#pragma once

#include <condition_variable>
#include <mutex>

class zEvent {
 public:
  // Creates an unsignalled auto-reset event.
  zEvent();
  // Closes the event.
  ~zEvent();
  zEvent(const zEvent&) = delete;
  zEvent& operator=(const zEvent&) = delete;

  // Sets the event, releasing one waiter (now or the next one to come).
  void Signal();
  // Waits without a time-out until the event is set, then resets it.
  void Wait();
  // Waits at most `seconds` for the event; true (and reset) when it was set.
  bool TimedWait(double seconds);
  // True when the event is set and no Wait has consumed it yet.
  bool IsSignalled() const;

 private:
  mutable std::mutex guard;
  std::condition_variable cond;
  bool signalled;
};
