// Engine-wide output routines, assertions, sleeping and the memory hooks.
//
// The output routines hand their text to the kernel server's current log
// handler when there is a kernel; without one they print to standard output.
// They do not take the kernel lock. Global operator new/delete are left to the
// C++ run-time (which already allocates from the C heap), so that the
// address sanitizer's own replacements stay in force.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <chrono>

#include "kernel/zdefaultloghandler.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/ztypes.h"

namespace {

// The kernel's current log handler, or null when there is no kernel.
zLogHandler* CurrentLogHandler() {
  zKernelServer* ks = zKernelServer::Instance();
  return ks ? ks->GetLogHandler() : nullptr;
}

// Nesting depth of z_error on this thread: a fatal error raised while an
// earlier one is being reported skips the handler and ends at once.
thread_local int errorDepth = 0;

}  // namespace

void z_assert_failed(const char* exp, const char* file, int line) {
  z_error("*** ZOLVAN ASSERTION ***\nexpression: %s\nfile: %s\nline: %d\n", exp ? exp : "(null)",
          file ? file : "(null)", line);
}

void z_assert_msg_failed(const char* exp, const char* msg, const char* file, int line) {
  z_error("*** ZOLVAN ASSERTION ***\nprogrammer says: %s\nexpression: %s\nfile: %s\nline: %d\n",
          msg ? msg : "(null)", exp ? exp : "(null)", file ? file : "(null)", line);
}

void z_printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  zLogHandler* handler = CurrentLogHandler();
  if (handler) {
    handler->Print(fmt, args);
  } else {
    vprintf(fmt, args);
  }
  va_end(args);
}

void z_message(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  zLogHandler* handler = CurrentLogHandler();
  if (handler) {
    handler->Message(fmt, args);
  } else {
    vprintf(fmt, args);
  }
  va_end(args);
}

void z_dbgout(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  zLogHandler* handler = CurrentLogHandler();
  if (handler) {
    handler->OutputDebug(fmt, args);
  } else {
    vprintf(fmt, args);
  }
  va_end(args);
}

void z_error(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ++errorDepth;
  zLogHandler* handler = (errorDepth == 1) ? CurrentLogHandler() : nullptr;
  if (handler) {
    // The handlers put the text on standard error themselves.
    handler->Error(fmt, args);
  } else {
    va_list copy;
    va_copy(copy, args);
    vprintf(fmt, args);
    fflush(stdout);
    // Standard error stands in for the error box: the text is seen even when
    // standard output is redirected.
    if (!zDefaultLogHandler::StdoutIsStderr()) {
      vfprintf(stderr, fmt, copy);
      fflush(stderr);
    }
    va_end(copy);
  }
  va_end(args);
  abort();
}

unsigned int z_sleep_millis(double seconds) {
  // Negative and not-a-number values would wrap to an endless wait.
  if (!(seconds > 0.0)) return 0;
  const double ms = seconds * 1000.0;
  const double oneDay = 24.0 * 60.0 * 60.0 * 1000.0;
  if (ms >= oneDay) return (unsigned int)oneDay;
  return (unsigned int)ms;  // truncation toward zero
}

void z_sleep(double seconds) {
  const unsigned int ms = z_sleep_millis(seconds);
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void z_meminit() {}

void z_getmemstats(int& highWaterSize, int& totalCount, int& totalSize) {
  highWaterSize = 0;
  totalCount = 0;
  totalSize = 0;
}
