// zTimeServer: the clock logic on top of a replaceable counter source.
#include <chrono>
#include <cmath>

#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"
#include "kernel/ztypes.h"

Z_IMPLEMENT_CLASS(zTimeServer, ztimeserver, "zroot")

zTimeServer* zTimeServer::Singleton = nullptr;

namespace {

// The replaceable clock source and sleep; empty means the defaults.
zTimeServer::CounterFunc counterHook;
int64_t counterHookFrequency = 0;
zTimeServer::SleepFunc sleepHook;

}  // namespace

void zTimeServer::SetCounterHook(CounterFunc counter, int64_t frequency) {
  if (counter) z_assert(frequency > 0);
  counterHook = std::move(counter);
  counterHookFrequency = counterHook ? frequency : 0;
}

void zTimeServer::SetSleepHook(SleepFunc sleeper) { sleepHook = std::move(sleeper); }

int64_t zTimeServer::ReadCounter() {
  if (counterHook) return counterHook();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t zTimeServer::ReadFrequency() {
  if (counterHook) return counterHookFrequency;
  return 1000000000;
}

void zTimeServer::DoSleep(double seconds) {
  if (sleepHook) {
    sleepHook(seconds);
  } else {
    z_sleep(seconds);
  }
}

zTimeServer::zTimeServer()
    : timeStopped(false),
      frameTimeEnabled(false),
      frameTime(0.0),
      lockDeltaT(0.0),
      waitDeltaT(0.0),
      lockTime(0.0),
      timeBase(ReadCounter()),
      stopTime(0) {
  z_assert(0 == Singleton);
  Singleton = this;
}

zTimeServer::~zTimeServer() {
  z_assert(Singleton);
  Singleton = nullptr;
}

zTimeServer* zTimeServer::Instance() { return Singleton; }

void zTimeServer::ResetTime() {
  this->lockTime = 0.0;
  this->timeBase = ReadCounter();
  // A stopped clock must read 0 too, not the stop instant minus now.
  if (this->timeStopped) this->stopTime = this->timeBase;
}

void zTimeServer::StopTime() {
  if (this->timeStopped) {
    z_printf("Time already stopped!\n");
    return;
  }
  this->timeStopped = true;
  this->stopTime = ReadCounter();
}

void zTimeServer::StartTime() {
  if (!this->timeStopped) {
    z_printf("Time already started!\n");
    return;
  }
  this->timeStopped = false;
  this->timeBase += ReadCounter() - this->stopTime;
}

bool zTimeServer::IsTimeStopped() const { return this->timeStopped; }

double zTimeServer::GetTime() {
  if (this->lockDeltaT > 0.0) return this->lockTime;
  const int64_t counter = this->timeStopped ? this->stopTime : ReadCounter();
  return (double)(counter - this->timeBase) / (double)ReadFrequency();
}

void zTimeServer::SetTime(double t) {
  // The offset t * frequency must fit the 64-bit counter arithmetic.
  const int64_t now = ReadCounter();
  const double ticks = t * (double)ReadFrequency();
  const double limit = 4611686018427387904.0;  // 2^62
  int64_t base = 0;
  if (!std::isfinite(ticks) || ticks >= limit || ticks <= -limit ||
      __builtin_sub_overflow(now, (int64_t)ticks, &base)) {
    z_printf("zTimeServer::SetTime(): time %f is out of range, ignored\n", t);
    return;
  }
  this->lockTime = t;
  if (this->frameTimeEnabled) this->frameTime = t;
  this->stopTime = now;
  this->timeBase = base;
}

void zTimeServer::LockDeltaT(double dt) {
  z_assert(dt >= 0.0);
  if (dt != 0.0) {
    // The time as it reads before the change: the running clock, or the
    // unchanged locked time when the clock was locked already.
    this->lockTime = this->GetTime();
  } else if (this->lockDeltaT > 0.0) {
    // Unlocking: the free clock continues from the locked time. An unlocked
    // clock is left alone (it would jump back to a stale locked time).
    this->SetTime(this->lockTime);
  }
  this->lockDeltaT = dt;
}

void zTimeServer::WaitDeltaT(double dt) {
  z_assert(dt >= 0.0);
  this->waitDeltaT = dt;
}

double zTimeServer::GetLockDeltaT() const { return this->lockDeltaT; }

double zTimeServer::GetWaitDeltaT() const { return this->waitDeltaT; }

void zTimeServer::Trigger() {
  if (this->lockDeltaT > 0.0 && !this->timeStopped) this->lockTime += this->lockDeltaT;
  if (this->waitDeltaT > 0.0) DoSleep(this->waitDeltaT);
  if (this->frameTimeEnabled) this->frameTime = this->GetTime();
}

void zTimeServer::EnableFrameTime() {
  this->frameTimeEnabled = true;
  this->frameTime = this->GetTime();
}

void zTimeServer::DisableFrameTime() { this->frameTimeEnabled = false; }

bool zTimeServer::IsFrameTimeEnabled() const { return this->frameTimeEnabled; }

double zTimeServer::GetFrameTime() {
  if (this->frameTimeEnabled) return this->frameTime;
  return this->GetTime();
}
