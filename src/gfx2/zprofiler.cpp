// zProfiler: interval and accumulated timings published as "zenv" floats.
#include "gfx2/zprofiler.h"

#include <cstdio>

#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"

zProfiler::zProfiler() : startTime(0.0), isStarted(false), accumTime(0.0) {}

zProfiler::~zProfiler() {}

void zProfiler::Initialize(const char* name) {
  z_assert(name);
  this->refEnv.invalidate();
  this->startTime = 0.0;
  this->isStarted = false;
  this->accumTime = 0.0;

  char path[512];
  snprintf(path, sizeof(path), "/sys/var/%s", name);
  zKernelServer* ks = zKernelServer::Instance();
  if (!ks) return;
  zRoot* obj = ks->Lookup(path);
  zEnv* env = obj ? dynamic_cast<zEnv*>(obj) : nullptr;
  if (!obj) {
    obj = ks->NewNoFail("zenv", path);
    env = obj ? dynamic_cast<zEnv*>(obj) : nullptr;
    // The hierarchy keeps the new object; the profiler only points at it.
  }
  if (env) {
    this->refEnv.set(env);
    // A time in milliseconds from the start: 0 until the first measurement, so watchers read a float.
    if (zArg::Void == env->GetType()) env->SetF(0.0f);
  } else {
    z_printf("zProfiler: '%s' is no environment variable, nothing is published\n", path);
  }
}

double zProfiler::Now() {
  zTimeServer* ts = zTimeServer::Instance();
  return ts ? ts->GetTime() : 0.0;
}

void zProfiler::Publish(double seconds) {
  zEnv* env = this->refEnv.getunsafe();
  if (!env) return;
  const zArg::Type t = env->GetType();
  // A variable of another type (set by a script) is left alone instead of asserting.
  if (zArg::Void != t && zArg::Float != t) return;
  env->SetF((float)(seconds * 1000.0));
}

void zProfiler::Start() {
  if (this->isStarted) this->Stop();
  this->startTime = Now();
  this->isStarted = true;
}

void zProfiler::Stop() {
  if (!this->isStarted) return;
  this->Publish(Now() - this->startTime);
  this->isStarted = false;
}

void zProfiler::StartAccum() { this->Start(); }

void zProfiler::StopAccum() {
  z_assert(this->isStarted);
  this->accumTime += Now() - this->startTime;
  this->Publish(this->accumTime);
  this->isStarted = false;
}

void zProfiler::ResetAccum() { this->accumTime = 0.0; }
