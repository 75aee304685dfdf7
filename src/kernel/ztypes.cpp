// Engine-wide output routines, assertions, sleeping and the memory hooks: the
// base every other library links (no dependency of its own).
//
// The output routines hand their text to the output handler the kernel
// server installs (its current log handler); while none takes the text they
// print to standard output. They do not take the kernel lock. Global operator new/delete are left to the
// C++ run-time (which already allocates from the C heap), so that the
// address sanitizer's own replacements stay in force.
#include "kernel/ztypes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::atomic<zOutputHandler> outputHandler{nullptr};

// Hands the text to the installed handler; false when it took nothing.
bool ToHandler(zOutputChannel channel, const char* fmt, va_list args) {
  const zOutputHandler handler = outputHandler.load(std::memory_order_acquire);
  return handler && handler(channel, fmt, args);
}

// Prints the text to standard output unless the handler takes it.
void Emit(zOutputChannel channel, const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  if (!ToHandler(channel, fmt, copy)) vprintf(fmt, args);
  va_end(copy);
}

void EmitText(zOutputChannel channel, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Emit(channel, fmt, args);
  va_end(args);
}

// The output filters of this thread, innermost last (null: a pass-through barrier).
constexpr int MaxThreadFilters = 8;
thread_local zOutputFilter* threadFilters[MaxThreadFilters];
thread_local int threadFilterDepth = 0;
// While filter i decides, what it prints itself passes only the filters outside it (those below i).
thread_local int threadFilterLimit = -1;

// Asks the thread's filters from the innermost out, down to a barrier; false when one drops the text.
bool PassThreadFilters(zOutputChannel channel, int& maxLength) {
  maxLength = 0;
  const int depth = threadFilterDepth < MaxThreadFilters ? threadFilterDepth : MaxThreadFilters;
  const int outerLimit = threadFilterLimit;
  const int top = outerLimit >= 0 ? outerLimit : depth;
  bool pass = true;
  for (int i = top - 1; i >= 0 && pass && threadFilters[i]; i--) {
    threadFilterLimit = i;
    pass = threadFilters[i]->Pass(channel);
    const int m = threadFilters[i]->GetMaxLength();
    if (m > 0 && (maxLength == 0 || m < maxLength)) maxLength = m;
  }
  threadFilterLimit = outerLimit;
  return pass;
}

// Hands the text to `sink`.
void ToSink(zOutputHandler sink, zOutputChannel channel, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  sink(channel, fmt, args);
  va_end(args);
}

// Prints the text through the thread's filters, then to `sink` (null: the handler or standard output).
void Output(zOutputChannel channel, const char* fmt, va_list args, zOutputHandler sink = nullptr) {
  int maxLength = 0;
  if (threadFilterDepth > 0 && !PassThreadFilters(channel, maxLength)) return;
  int len = 0;
  if (maxLength > 0) {
    va_list copy;
    va_copy(copy, args);
    len = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
  }
  if (maxLength <= 0 || len <= maxLength) {
    if (sink) {
      sink(channel, fmt, args);
    } else {
      Emit(channel, fmt, args);
    }
    return;
  }
  std::string text((size_t)len + 1, '\0');
  vsnprintf(&text[0], text.size(), fmt, args);
  const bool newline = text[(size_t)len - 1] == '\n';
  text.resize((size_t)maxLength);
  text += newline ? "...\n" : "...";
  if (sink) {
    ToSink(sink, channel, "%s", text.c_str());
  } else {
    EmitText(channel, "%s", text.c_str());
  }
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

void z_set_output_handler(zOutputHandler handler) { outputHandler.store(handler, std::memory_order_release); }

void z_push_thread_output_filter(zOutputFilter* filter) {
  if (threadFilterDepth < MaxThreadFilters) threadFilters[threadFilterDepth] = filter;
  threadFilterDepth++;
}

void z_pop_thread_output_filter() {
  if (threadFilterDepth > 0) threadFilterDepth--;
}

void z_voutput_filtered(zOutputChannel channel, zOutputHandler sink, const char* fmt, va_list args) {
  Output(channel, fmt, args, sink);
}

bool z_stdout_is_stderr() {
  struct stat out, err;
  if (fstat(fileno(stdout), &out) != 0 || fstat(fileno(stderr), &err) != 0) return false;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

void z_printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Output(zOutputPrint, fmt, args);
  va_end(args);
}

void z_message(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Output(zOutputMessage, fmt, args);
  va_end(args);
}

void z_dbgout(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Output(zOutputDebug, fmt, args);
  va_end(args);
}

namespace {

// Reports the text of a fatal error: through the handler (which puts it on
// standard error itself), else on standard output and standard error. The
// caller ends the process.
void ReportFatal(const char* fmt, va_list args) {
  ++errorDepth;
  va_list forHandler;
  va_copy(forHandler, args);
  // A fatal error raised while an earlier one is being reported skips the handler.
  const bool taken = (errorDepth == 1) && ToHandler(zOutputError, fmt, forHandler);
  va_end(forHandler);
  if (!taken) {
    va_list copy;
    va_copy(copy, args);
    vprintf(fmt, args);
    fflush(stdout);
    // Standard error stands in for the error box: the text is seen even when
    // standard output is redirected.
    if (!z_stdout_is_stderr()) {
      vfprintf(stderr, fmt, copy);
      fflush(stderr);
    }
    va_end(copy);
  }
}

}  // namespace

namespace {

constexpr int MaxFatalEndHooks = 4;
std::atomic<zFatalEndHook> fatalEndHooks[MaxFatalEndHooks];

// Runs the hooks of a fatal end.
void RunFatalEndHooks() {
  for (std::atomic<zFatalEndHook>& slot : fatalEndHooks) {
    if (zFatalEndHook hook = slot.load()) hook();
  }
}

}  // namespace

bool z_add_fatal_end_hook(zFatalEndHook hook) {
  if (!hook) return false;
  for (std::atomic<zFatalEndHook>& slot : fatalEndHooks) {
    if (slot.load() == hook) return true;
  }
  for (std::atomic<zFatalEndHook>& slot : fatalEndHooks) {
    zFatalEndHook empty = nullptr;
    if (slot.compare_exchange_strong(empty, hook)) return true;
  }
  return false;
}

void z_remove_fatal_end_hook(zFatalEndHook hook) {
  for (std::atomic<zFatalEndHook>& slot : fatalEndHooks) {
    zFatalEndHook expected = hook;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void z_error(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ReportFatal(fmt, args);
  va_end(args);
  RunFatalEndHooks();
  abort();
}

namespace {
std::atomic<zInputErrorEnd> inputErrorEnd{nullptr};
}  // namespace

zInputErrorEnd z_set_input_error_end(zInputErrorEnd end) { return inputErrorEnd.exchange(end); }

void z_input_error(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ReportFatal(fmt, args);
  va_end(args);
  // Nothing of the half-run program is torn down: its objects may be in any
  // state, and the log handler has closed its file already. Only the standard
  // streams are flushed.
  fflush(stdout);
  fflush(stderr);
  RunFatalEndHooks();
  if (zInputErrorEnd end = inputErrorEnd.load()) end();
  _exit(1);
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
