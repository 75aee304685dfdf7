/*
  zTimeServer: the engine's clock, the singleton at "/sys/servers/time".

  Time is seconds (double) since a time base, read from a monotonic
  high-resolution counter (the steady clock). The clock can be stopped and
  restarted (the stopped interval does not count), set to a given time,
  reset to 0, locked to fixed steps (LockDeltaT: GetTime stands still and
  only Trigger advances it by the step, for frame captures), told to sleep a
  fixed interval per step (WaitDeltaT), and told to sample a frame time once
  per step so that every reader within a frame sees the same value.

      zTimeServer* ts = zTimeServer::Instance();
      double now = ts->GetTime();
      ts->LockDeltaT(1.0 / 25.0);   // capture: 25 steps per second
      ts->Trigger();                // once per frame: advance, wait, sample

  Tests (or tools) may replace the clock source with SetCounterHook and the
  sleep of Trigger with SetSleepHook; both are process-wide and are set
  before the server is created or while it is not in use elsewhere.

  Script class "ztimeserver", superclass "zroot". The kernel creates the
  single instance; a second one is a fatal assertion. Everything runs on the
  main thread.
*/
#pragma once

#include <cstdint>
#include <functional>

#include "kernel/zroot.h"

class zClass;
class zKernelServer;

class zTimeServer : public zRoot {
 public:
  // A clock counter source: the current counter value in ticks.
  typedef std::function<int64_t()> CounterFunc;
  // A sleep routine: suspends the caller for a number of seconds.
  typedef std::function<void(double)> SleepFunc;

  // Registers the singleton and starts the clock at 0.
  zTimeServer();
  // Clears the singleton.
  virtual ~zTimeServer();
  // The singleton, or null when none exists.
  static zTimeServer* Instance();

  // Restarts the time at 0 (running or stopped as before).
  void ResetTime();
  // Stops the clock; stopping a stopped clock only logs.
  void StopTime();
  // Restarts a stopped clock without counting the stopped interval.
  void StartTime();
  // True while the clock is stopped.
  bool IsTimeStopped() const;
  // The current time in seconds (the locked time while locked).
  double GetTime();
  // Sets the current time to t seconds; the clock runs on from there.
  void SetTime(double t);
  // Locks the clock to steps of dt seconds (dt >= 0; 0 unlocks it).
  void LockDeltaT(double dt);
  // Sets the sleep per Trigger in seconds (dt >= 0; 0 means none).
  void WaitDeltaT(double dt);
  // The locked step (0 when not locked).
  double GetLockDeltaT() const;
  // The sleep per Trigger.
  double GetWaitDeltaT() const;
  // The per-step update: advances a locked clock, sleeps, samples the frame time.
  void Trigger();
  // Makes GetFrameTime return the time sampled per step; samples it now.
  void EnableFrameTime();
  // Makes GetFrameTime return the current time again.
  void DisableFrameTime();
  // True while the frame time is enabled.
  bool IsFrameTimeEnabled() const;
  // The sampled frame time while enabled, else GetTime.
  double GetFrameTime();

  // Replaces the clock source (ticks, `frequency` ticks per second); an empty
  // function restores the steady clock.
  static void SetCounterHook(CounterFunc counter, int64_t frequency);
  // Replaces the sleep that Trigger uses; an empty function restores z_sleep.
  static void SetSleepHook(SleepFunc sleeper);

  static zTimeServer* Singleton;

 private:
  // The counter of the current clock source.
  static int64_t ReadCounter();
  // The frequency of the current clock source in ticks per second.
  static int64_t ReadFrequency();
  // Suspends through the current sleep routine.
  static void DoSleep(double seconds);

  bool timeStopped;
  bool frameTimeEnabled;
  double frameTime;
  double lockDeltaT;
  double waitDeltaT;
  double lockTime;
  int64_t timeBase;
  int64_t stopTime;
};

// Class-init of "ztimeserver": names the class, links "zroot", builds its commands.
bool ztimeserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "ztimeserver".
void* ztimeserver_new();
