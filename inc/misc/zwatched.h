// zWatched: a statistic published as a "zenv" under /sys/var.
//
// The graphics server, the particle server and the application publish
// per-frame values (for example "gfxFPS", "parNumParticles", "viewerPos")
// that the console's watcher shows. A zWatched points at /sys/var/<name>,
// creates the "zenv" there when it is missing, and is then used like a
// reference to it:
//
//     zWatched watchFPS("gfxFPS", zArg::Float);
//     watchFPS->SetF(fps);
//
// The "zenv" stays in the hierarchy when the zWatched is destroyed.
#pragma once

#include "kernel/zautoref.h"
#include "kernel/zenv.h"

class zWatched : public zDynAutoRef<zEnv> {
 public:
  // Points at /sys/var/<name>; creates a "zenv" there when none exists and
  // gives it the start value of `type` (zArg::Int 0, Float 0.0, String
  // "empty", Bool false, Object null, Float4 zeros; other types stay Void).
  zWatched(const char* name, int type);
  // Drops the reference and the path; the "zenv" stays.
  ~zWatched();
};
