// The process's limit on open descriptors.
#include "kernel/zfdlimit.h"

#include <sys/resource.h>

#include <climits>

namespace {
int AsInt(rlim_t v) { return (v == RLIM_INFINITY || v > (rlim_t)INT_MAX) ? INT_MAX : (int)v; }
}  // namespace

int z_raise_descriptor_limit() {
  rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return -1;
  if (lim.rlim_cur != lim.rlim_max) {
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max;
    // A hard limit of "unlimited" may be more than the kernel takes (nr_open): the soft one then stays.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
  }
  return AsInt(lim.rlim_cur);
}

int z_descriptor_limit() {
  rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return -1;
  return AsInt(lim.rlim_cur);
}
