/*
  zRpProfiler: the stopwatch of a render path element (section, pass,
  phase). Elements live by value in their parent's array and are copied
  when appended or when the array grows; zProfiler itself cannot be copied,
  so this wrapper gives every copy a fresh, unbound stopwatch. The element's
  validation binds it again under its name ("profRpSection_%s", ...), which
  is cheap because it happens once per copy.

      zRpProfiler prof;
      if (!prof.IsInitialized()) prof.Initialize("profRpSection_default");
      prof.Start(); ... prof.Stop();
*/
#pragma once

#include "gfx2/zprofiler.h"

class zRpProfiler {
 public:
  // Unbound.
  zRpProfiler() = default;
  // A fresh, unbound stopwatch (the source's binding is not shared).
  zRpProfiler(const zRpProfiler&) {}
  // Keeps this stopwatch's own binding.
  zRpProfiler& operator=(const zRpProfiler&) { return *this; }
  // Binds the stopwatch to /sys/var/<name>.
  void Initialize(const char* name) {
    this->profiler.Initialize(name);
    this->initialized = true;
  }
  // True once Initialize was called on this copy.
  bool IsInitialized() const { return this->initialized; }
  // Starts a measurement when bound.
  void Start() {
    if (this->initialized) this->profiler.Start();
  }
  // Publishes the measurement when bound.
  void Stop() {
    if (this->initialized) this->profiler.Stop();
  }
  // The bound environment object, or null.
  zEnv* GetEnv() const { return this->profiler.GetEnv(); }

 private:
  zProfiler profiler;
  bool initialized = false;
};
