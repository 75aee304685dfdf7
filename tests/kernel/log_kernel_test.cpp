// The output routines with a kernel: they go through the kernel's current
// log handler, and a fatal error reaches standard error and the log file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <latch>
#include <thread>
#include <vector>

#include <unistd.h>

#include "common/applog.h"
#include "common/testenv.h"
#include "kernel/zkernelserver.h"
#include "kernel/zwin32loghandler.h"
#include "util/zlinebuffer.h"

namespace {

// The newest non-empty line of a handler's line buffer.
std::string NewestLine(zLogHandler* h) {
  const char* lines[1] = {nullptr};
  return h->GetLineBuffer()->GetLines(lines, 1) == 1 ? lines[0] : "";
}

// A folder that a death test's child process sees under the same name as
// the parent: the parent makes it and passes it on through the environment.
std::string SharedDir(const char* var) {
  if (const char* d = getenv(var)) return d;
  std::string dir = ztest::MakeTempDir("shared");
  setenv(var, dir.c_str(), 1);
  return dir;
}

class LogKernelTest : public testing::Test {
 protected:
  void SetUp() override {
    savedState = getenv("XDG_STATE_HOME");
    stateDir = ztest::MakeTempDir("state");
    setenv("XDG_STATE_HOME", stateDir.c_str(), 1);
    ks = new zKernelServer;
  }
  void TearDown() override {
    delete ks;
    setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  }
  zKernelServer* ks = nullptr;
  std::string savedState, stateDir;
};

}  // namespace

TEST_F(LogKernelTest, RoutinesUseTheDefaultHandler) {
  zLogHandler* def = ks->GetLogHandler();
  ASSERT_NE(nullptr, def);
  EXPECT_TRUE(def->IsOpen());
  testing::internal::CaptureStdout();
  z_printf("kernel up %d\n", 1);
  z_message("msg\n");
  z_dbgout("dbg\n");
  fflush(stdout);
  EXPECT_EQ("kernel up 1\nmsg\ndbg\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("dbg", NewestLine(def));
}

TEST_F(LogKernelTest, InstalledHandlerTakesTheOutputAndIsClosedWhenReplaced) {
  zWin32LogHandler* h = new zWin32LogHandler("jovar");
  ks->SetLogHandler(h);
  EXPECT_TRUE(h->IsOpen());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  z_printf("frame %d\n", 3);
  z_message("hello\n");
  z_dbgout("trace\n");
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("jovar message: hello\ntrace\n", testing::internal::GetCapturedStderr());
  const std::string log = stateDir + "/Quillmark/Zolvan2/jovar.log";
  EXPECT_EQ("frame 3\nhello\ntrace\n", ztest::ProcessLog(ztest::ReadFile(log), long(getpid())));
  EXPECT_EQ("trace", NewestLine(h));

  ks->SetLogHandler(nullptr);
  EXPECT_FALSE(h->IsOpen());
  EXPECT_FALSE(h->IsLogFileOpen());
  EXPECT_EQ(ks->GetDefaultLogHandler(), ks->GetLogHandler());
  delete h;
}

// Destroying the installed handler before the kernel gives the kernel its
// default handler back instead of leaving it with a dead one.
TEST_F(LogKernelTest, DestroyingTheCurrentHandlerRestoresTheDefault) {
  zWin32LogHandler* h = new zWin32LogHandler("jovar");
  ks->SetLogHandler(h);
  delete h;
  EXPECT_EQ(ks->GetDefaultLogHandler(), ks->GetLogHandler());
  testing::internal::CaptureStdout();
  z_printf("still fine\n");
  EXPECT_EQ("still fine\n", testing::internal::GetCapturedStdout());
}

TEST_F(LogKernelTest, ErrorThroughTheAppHandlerReachesStderrAndTheLogFile) {
  const std::string dir = SharedDir("ZOLVAN_LOG_TEST_STATE");
  EXPECT_DEATH(
      {
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
        zWin32LogHandler* h = new zWin32LogHandler("jovar");
        ks->SetLogHandler(h);
        z_printf("started\n");
        z_assert_failed("x > 0", "f", 12);
      },
      "jovar error: \\*\\*\\* ZOLVAN ASSERTION \\*\\*\\*\nexpression: x > 0\nfile: f\nline: 12\n");
  // The death test ran in a process of its own: its lines are the last run's.
  EXPECT_EQ("started\n*** ZOLVAN ASSERTION ***\nexpression: x > 0\nfile: f\nline: 12\n",
            ztest::LastRunLog(dir + "/Quillmark/Zolvan2/jovar.log"));
}

TEST_F(LogKernelTest, AssertionWithTheDefaultHandlerReachesStderr) {
  EXPECT_DEATH(z_assert_failed("ok", "k.cpp", 3),
               "^\\*\\*\\* ZOLVAN ASSERTION \\*\\*\\*\nexpression: ok\nfile: k.cpp\nline: 3\n$");
}

// Output from several threads at once keeps every line of the line buffer
// whole. (No log file here, so nothing else serialises the writers.)
TEST_F(LogKernelTest, ConcurrentOutputKeepsLinesWhole) {
  ASSERT_TRUE(ztest::WriteFile(stateDir + "/Quillmark", "no folder here"));
  zWin32LogHandler* h = new zWin32LogHandler("jovar");
  ks->SetLogHandler(h);
  ASSERT_FALSE(h->IsLogFileOpen());
  const int threads = 4, lines = 5000;
  std::latch gate(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    pool.emplace_back([t, &gate] {
      gate.arrive_and_wait();
      for (int i = 0; i < lines; i++) z_printf("thread %d line %04d\n", t, i);
    });
  }
  for (auto& th : pool) th.join();

  const std::regex whole("thread [0-3] line [0-9]{4}");
  const char* kept[Z_NUM_LINES];
  int n = h->GetLineBuffer()->GetLines(kept, Z_NUM_LINES);
  EXPECT_EQ(Z_NUM_LINES - 1, n);  // the newest (empty) line is skipped
  int broken = 0;
  for (int i = 0; i < n; i++) broken += std::regex_match(kept[i], whole) ? 0 : 1;
  EXPECT_EQ(0, broken);
  ks->SetLogHandler(nullptr);
  delete h;
}
