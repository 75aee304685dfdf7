// The calling thread's times, to tell a blocking call from a loaded machine:
// a frame that blocks (a connect or send that waits, a sleep) sleeps, while
// a frame on a loaded machine waits to run. The kernel counts both (its
// schedstat): the time on a CPU and the time runnable on a run queue; what
// is left of the wall time is time the thread slept.
//
//     const nettest::ThreadTimes t0 = nettest::ThreadTimes::Now();
//     frame();
//     const nettest::ThreadTimes took = nettest::ThreadTimes::Now() - t0;
//     EXPECT_LT(took.cpu, 0.050);    // its work
//     EXPECT_LT(took.slept, 0.75);   // no blocking call (a loaded machine only adds run-queue time)
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace nettest {

struct ThreadTimes {
  // Seconds: wall clock, on a CPU, runnable but waiting for one, and the rest (asleep).
  double wall = 0.0;
  double cpu = 0.0;
  double waited = 0.0;
  double slept = 0.0;

  // The calling thread's times now (slept is left 0; it is a difference).
  static ThreadTimes Now() {
    ThreadTimes t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    t.cpu = (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
    // "<ns on a CPU> <ns on a run queue> <timeslices>"; without schedstats the run-queue time stays 0.
    const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char buf[128];
      const ssize_t n = read(fd, buf, sizeof(buf) - 1);
      close(fd);
      unsigned long long onCpu = 0, onQueue = 0;
      if (n > 0) {
        buf[n] = 0;
        if (sscanf(buf, "%llu %llu", &onCpu, &onQueue) == 2) t.waited = (double)onQueue * 1e-9;
      }
    }
    return t;
  }

  ThreadTimes operator-(const ThreadTimes& before) const {
    ThreadTimes d;
    d.wall = this->wall - before.wall;
    d.cpu = this->cpu - before.cpu;
    d.waited = this->waited - before.waited;
    d.slept = d.wall - d.cpu - d.waited;
    if (d.slept < 0.0) d.slept = 0.0;
    return d;
  }
};

}  // namespace nettest
