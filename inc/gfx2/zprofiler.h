/*
  zProfiler: a stopwatch that publishes its measurement under /sys/var.

  A profiler is bound to the "zenv" at /sys/var/<name> (created when
  missing, holding the float 0 until the first measurement) and writes the
  measured time there in milliseconds as a float,
  so the console's watcher and other tools can show it. Times come from the
  time server. Start/Stop measure one interval; StartAccum/StopAccum add
  intervals up until ResetAccum, which is how the graphics server totals
  the time of its text operations over a frame.

      zProfiler prof;
      prof.Initialize("profRender");
      prof.Start();  ...  prof.Stop();          // /sys/var/profRender = ms of that interval

      prof.ResetAccum();                        // once per frame
      prof.StartAccum(); ... prof.StopAccum();  // as often as needed
*/
#pragma once

#include "kernel/zenv.h"
#include "kernel/zref.h"

class zProfiler {
 public:
  // Not bound, not started, nothing accumulated.
  zProfiler();
  // Drops the binding; the "zenv" stays.
  ~zProfiler();

  // Binds to /sys/var/<name> (asserts a name), creating the "zenv" when missing; resets everything.
  void Initialize(const char* name);
  // Starts a measurement (stopping a running one first).
  void Start();
  // Publishes the time since Start in milliseconds; nothing when not started.
  void Stop();
  // Starts an accumulating measurement (same as Start).
  void StartAccum();
  // Adds the time since StartAccum to the total (asserts a started measurement) and publishes the total.
  void StopAccum();
  // Sets the accumulated total to 0.
  void ResetAccum();
  // True while a measurement runs.
  bool IsStarted() const { return this->isStarted; }
  // The accumulated total in seconds.
  double GetAccumTime() const { return this->accumTime; }
  // The bound environment object, or null.
  zEnv* GetEnv() const { return this->refEnv.getunsafe(); }

  zProfiler(const zProfiler&) = delete;
  zProfiler& operator=(const zProfiler&) = delete;

 private:
  // The time server's time, 0 when there is no time server.
  static double Now();
  // Writes milliseconds into the bound variable when it holds a float (or nothing yet).
  void Publish(double seconds);

  zRef<zEnv> refEnv;
  double startTime;
  bool isStarted;
  double accumTime;
};
