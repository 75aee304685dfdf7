// Basic types, assertion macros and the engine-wide output routines.
//
// Every check in the engine is a fatal assertion: it reports
//   "*** ZOLVAN ASSERTION ***\nexpression: %s\nfile: %s\nline: %d\n"
// through z_error and ends the process. Assertions stay on in every build.
//
// Two ways to end the program on an error:
//   z_error        a broken internal invariant (a bug): reported, then abort()
//                  (status 134, a core file where cores are on);
//   z_input_error  an error whose cause lies outside the program: a file, an
//                  option, a script, a device the machine lacks. Reported the
//                  same way, then the process exits with status 1, no core.
//       if (!file->Open(name, "r")) z_input_error("could not open tcl script '%s'\n", name);
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

typedef unsigned int zFourCC;

// Builds a four-character code with the first character in the most
// significant byte: Z_FOURCC('S','A','V','E') == 0x53415645.
#define Z_FOURCC(a, b, c, d) \
  ((zFourCC)(((unsigned int)(unsigned char)(a) << 24) | ((unsigned int)(unsigned char)(b) << 16) | \
             ((unsigned int)(unsigned char)(c) << 8) | ((unsigned int)(unsigned char)(d))))

#if defined(__GNUC__)
#define Z_PRINTF_LIKE(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#define Z_NORETURN __attribute__((noreturn))
#else
#define Z_PRINTF_LIKE(fmtIndex, firstArg)
#define Z_NORETURN
#endif

// Reports a failed assertion and ends the process; never returns.
Z_NORETURN void z_assert_failed(const char* exp, const char* file, int line);
// Same, with the programmer's message first.
Z_NORETURN void z_assert_msg_failed(const char* exp, const char* msg, const char* file, int line);

// Output routines: through the output handler (the kernel server installs one
// that hands the text to its current log handler), else to standard output.
// z_error aborts after reporting; z_input_error exits with status 1.
void z_printf(const char* fmt, ...) Z_PRINTF_LIKE(1, 2);
void z_message(const char* fmt, ...) Z_PRINTF_LIKE(1, 2);
void z_dbgout(const char* fmt, ...) Z_PRINTF_LIKE(1, 2);
Z_NORETURN void z_error(const char* fmt, ...) Z_PRINTF_LIKE(1, 2);
Z_NORETURN void z_input_error(const char* fmt, ...) Z_PRINTF_LIKE(1, 2);
// What z_input_error does after reporting, in place of exiting with status 1
// (null: exit). A fuzz target installs one that aborts, so that an input which
// would end the program is kept as a crashing input rather than ending the
// run silently. Answers the one installed before.
typedef void (*zInputErrorEnd)();
zInputErrorEnd z_set_input_error_end(zInputErrorEnd end);
// Work that must be done however a fatal error ends the process: z_error (and
// so a failed assertion) and z_input_error run every hook added here after
// their report, just before the process ends, on the thread that failed. The
// process may be in any state then: a hook allocates nothing and takes no lock
// (removing a temporary folder with plain system calls is the kind of work
// meant; platform/zpruntimedir.h adds one). Up to four hooks; false when full.
typedef void (*zFatalEndHook)();
bool z_add_fatal_end_hook(zFatalEndHook hook);
// Takes a hook out again (nothing when it was not added).
void z_remove_fatal_end_hook(zFatalEndHook hook);

// The channels of the output routines.
enum zOutputChannel : int { zOutputPrint, zOutputMessage, zOutputDebug, zOutputError };
// Takes the text of one output routine; false when it took nothing (the text then goes to standard output).
typedef bool (*zOutputHandler)(zOutputChannel channel, const char* fmt, va_list args);
// Installs the output handler (null: standard output only).
void z_set_output_handler(zOutputHandler handler);
// True when standard output and standard error are the same file.
bool z_stdout_is_stderr();

// A filter for what one thread prints (z_printf, z_message, z_dbgout; fatal
// errors always get through). A server installs one while it handles what
// its peers sent, so that every line they cause, whichever code prints it,
// passes one budget (see kernel/zlogfilter.h). Filters stack per thread: a
// text is printed when every installed filter passes it, cut to the
// shortest length any of them allows. What a filter prints while it decides
// (its own report lines) passes only the filters installed before it.
class zOutputFilter {
 public:
  virtual ~zOutputFilter() = default;
  // Decides on one text printed on the thread; false drops it.
  virtual bool Pass(zOutputChannel channel) = 0;
  // Longest text that passes, in bytes (0: no limit); a longer one is cut and ends in "...".
  virtual int GetMaxLength() const { return 0; }
};
// Installs `filter` for the calling thread on top of those installed before; null lets everything
// printed until the matching pop through unfiltered.
void z_push_thread_output_filter(zOutputFilter* filter);
// Removes the filter the last push installed on the calling thread.
void z_pop_thread_output_filter();
// Prints like the output routines, through the calling thread's filters (dropped or cut as they say), but
// hands the text to `sink` in place of the output handler: for output that reaches the log another way (the
// kernel server's Print, which "puts" uses). `sink`'s result is not looked at.
void z_voutput_filtered(zOutputChannel channel, zOutputHandler sink, const char* fmt, va_list args);

// Suspends the thread for seconds*1000 ms, truncated toward zero.
void z_sleep(double seconds);
// The milliseconds z_sleep waits for: seconds*1000 truncated toward zero,
// 0 for negative or not-a-number values, capped at one day.
unsigned int z_sleep_millis(double seconds);

// Memory start hook; the engine keeps no allocation statistics, so it does nothing.
void z_meminit();
// Allocation statistics (high-water size, total count, total size): always 0.
void z_getmemstats(int& highWaterSize, int& totalCount, int& totalSize);

#define z_assert(exp) \
  do { \
    if (!(exp)) z_assert_failed(#exp, __FILE__, __LINE__); \
  } while (0)

#define z_assert2(exp, msg) \
  do { \
    if (!(exp)) z_assert_msg_failed(#exp, msg, __FILE__, __LINE__); \
  } while (0)
