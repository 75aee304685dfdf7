// The engine-wide output routines without a kernel: assertions, z_error,
// z_printf, z_sleep and the memory statistics.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "common/testenv.h"
#include "kernel/ztypes.h"

namespace {

struct ForkResult {
  std::string out;
  std::string err;
  int status = 0;
};

// Runs fn in a child process with standard output and error sent to files,
// and returns what it wrote and how it ended.
// With oneFile both go to the same file, reported in `out`.
ForkResult RunForked(const std::function<void()>& fn, bool oneFile = false) {
  std::string dir = ztest::MakeTempDir("fork");
  std::string outPath = dir + "/out", errPath = dir + "/err";
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = oneFile ? o : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    fn();
    fflush(stdout);
    _exit(0);
  }
  ForkResult r;
  waitpid(pid, &r.status, 0);
  r.out = ztest::ReadFile(outPath);
  r.err = ztest::ReadFile(errPath);
  return r;
}

const char* kBanner = "*** ZOLVAN ASSERTION ***\nexpression: x > 0\nfile: f\nline: 12\n";

}  // namespace

TEST(LogOutputDeathTest, AssertionBannerIsExact) {
  EXPECT_DEATH(z_assert_failed("x > 0", "f", 12),
               "^\\*\\*\\* ZOLVAN ASSERTION \\*\\*\\*\nexpression: x > 0\nfile: f\nline: 12\n$");
}

TEST(LogOutputDeathTest, MessageAssertionPutsMessageFirst) {
  EXPECT_DEATH(z_assert_msg_failed("p != 0", "no target", "g.cpp", 7),
               "^\\*\\*\\* ZOLVAN ASSERTION \\*\\*\\*\nprogrammer says: no target\nexpression: p != 0\n"
               "file: g.cpp\nline: 7\n$");
}

TEST(LogOutputDeathTest, AssertMacroNamesExpressionFileAndLine) {
  int x = 0;
  EXPECT_DEATH(z_assert(x > 0), "\\*\\*\\* ZOLVAN ASSERTION \\*\\*\\*\nexpression: x > 0\nfile: .*log_output_test\\.cpp\nline: [0-9]+\n");
}

// Without a kernel the text goes to standard output, is flushed before the
// abort (so nothing buffered is lost), and is repeated on standard error.
TEST(LogOutput, ErrorWithoutKernelFlushesStdoutAndAborts) {
  ForkResult r = RunForked([] {
    printf("before ");  // buffered, must survive the abort too
    z_assert_failed("x > 0", "f", 12);
  });
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(SIGABRT, WTERMSIG(r.status));
  EXPECT_EQ(std::string("before ") + kBanner, r.out);
  EXPECT_EQ(kBanner, r.err);
}

TEST(LogOutput, ErrorFormatsItsArguments) {
  ForkResult r = RunForked([] { z_error("fatal: %s %d\n", "disk", 3); });
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(SIGABRT, WTERMSIG(r.status));
  EXPECT_EQ("fatal: disk 3\n", r.out);
}

// An error caused by the program's input is reported the same way, and the
// process exits with status 1 instead of aborting (no core).
TEST(LogOutput, InputErrorReportsAndExitsWithStatusOne) {
  ForkResult r = RunForked([] {
    printf("before ");  // buffered, must survive the exit too
    z_input_error("could not open tcl script '%s'\n", "home:bin/startup.tcl");
  });
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(1, WEXITSTATUS(r.status));
  EXPECT_EQ("before could not open tcl script 'home:bin/startup.tcl'\n", r.out);
  EXPECT_EQ("could not open tcl script 'home:bin/startup.tcl'\n", r.err);
}

// An installed end runs after the report in place of the exit (fuzz targets abort there).
TEST(LogOutput, AnInstalledEndOfInputErrorsRunsAfterTheReport) {
  ForkResult r = RunForked([] {
    z_set_input_error_end([] {
      fputs("ended\n", stderr);
      abort();
    });
    z_input_error("bad input\n");
  });
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(SIGABRT, WTERMSIG(r.status));
  EXPECT_EQ("bad input\nended\n", r.err);
}

// On a terminal or a single pipe the error text is not written twice.
TEST(LogOutput, ErrorTextAppearsOnceWhenStdoutIsStderr) {
  ForkResult r = RunForked([] { z_error("fatal once\n"); }, true);
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ("fatal once\n", r.out);
}

TEST(LogOutput, PrintMessageDebugGoToStdoutWithoutKernel) {
  testing::internal::CaptureStdout();
  z_printf("a%d ", 1);
  z_message("b%s ", "2");
  z_dbgout("c%.1f", 3.0);
  fflush(stdout);
  EXPECT_EQ("a1 b2 c3.0", testing::internal::GetCapturedStdout());
}

TEST(LogOutput, SleepMillisTruncatesTowardZero) {
  struct Case {
    double seconds;
    unsigned int ms;
  } cases[] = {
      {0.0008, 0},   {0.5, 500},     {0.001, 1},        {0.0019, 1},
      {0.0, 0},      {2.25, 2250},   {-1.0, 0},         {-0.0005, 0},
      {1e12, 86400000u}, {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 86400000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ms, z_sleep_millis(c.seconds)) << "seconds " << c.seconds;
  }
}

TEST(LogOutput, SleepWaitsRoughlyTheTime) {
  auto t0 = std::chrono::steady_clock::now();
  z_sleep(0.02);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ms, 20);
  // A negative time returns at once instead of waiting "forever" (or its 5 s).
  t0 = std::chrono::steady_clock::now();
  z_sleep(-5.0);
  ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 4000);
}

TEST(LogOutput, MemStatsAreZero) {
  int high = -1, count = -1, size = -1;
  z_meminit();
  z_getmemstats(high, count, size);
  EXPECT_EQ(0, high);
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, size);
}
