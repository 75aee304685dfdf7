// The per-thread output filters and zLogFilter on a driven clock: every line
// printed on the thread while a filter is installed counts, whoever prints
// it; lines are cut to the filter's length; filters stack; a filter's own
// report passes only the filters outside it; another thread is not filtered
// unless it installs the filter too.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/capturelog.h"
#include "kernel/zkernelserver.h"
#include "kernel/zlogbudget.h"
#include "kernel/zlogfilter.h"

namespace {

class LogFilterTest : public testing::Test {
 protected:
  void SetUp() override {
    ks = new zKernelServer;
    ks->SetLogHandler(&log);
  }
  void TearDown() override {
    ks->SetLogHandler(nullptr);
    delete ks;
  }
  zKernelServer* ks = nullptr;
  ztest::CaptureLog log;
  double now = 100.0;
};

TEST_F(LogFilterTest, EveryLinePrintedInTheScopeCountsAndIsCut) {
  zLogFilter filter("server: all", 3, 5.0, 12);
  filter.SetClock([this] { return now; });
  {
    zLogFilter::Scope scope(&filter);
    z_printf("one\n");
    z_printf("two\n");
    z_printf("a line much longer than twelve\n");
    z_printf("held\n");
    z_dbgout("held too\n");
  }
  // Outside the scope nothing is filtered.
  z_printf("free line that is long\n");
  EXPECT_TRUE(log.Has("one\n"));
  EXPECT_TRUE(log.Has("two\n"));
  EXPECT_TRUE(log.Has("a line much ...\n"));
  EXPECT_FALSE(log.Has("held"));
  EXPECT_TRUE(log.Has("free line that is long\n"));
  EXPECT_EQ(2, filter.GetTotalHeldBack());
  // The next window reports what the last held back, and lets lines through again.
  now += 5.0;
  {
    zLogFilter::Scope scope(&filter);
    z_printf("later\n");
  }
  EXPECT_TRUE(log.Has("server: all: 2 lines not logged\nlater\n"));
  // Flush reports only what is left.
  filter.Flush();
  EXPECT_EQ(1, log.Count("not logged"));
}

// An inner filter (one client's budget) and an outer one (the server's): a
// line passes both; what the inner one holds back costs the outer nothing;
// the inner one's report passes the outer one.
TEST_F(LogFilterTest, StackedFiltersPassALineOnlyWhenBothAllowIt) {
  zLogFilter outer("all", 4, 5.0);
  zLogFilter inner("peer", 2, 5.0);
  outer.SetClock([this] { return now; });
  inner.SetClock([this] { return now; });
  zLogFilter::Scope outerScope(&outer);
  {
    zLogFilter::Scope innerScope(&inner);
    for (int i = 0; i < 5; i++) z_printf("client line %d\n", i);
  }
  EXPECT_EQ(2, log.Count("client line"));
  EXPECT_EQ(3, inner.GetTotalHeldBack());
  EXPECT_EQ(0, outer.GetTotalHeldBack());
  // The inner report is a line for the outer budget: two are left of its four.
  z_printf("server line\n");
  now += 5.0;
  {
    zLogFilter::Scope innerScope(&inner);
    z_printf("next window\n");
  }
  EXPECT_TRUE(log.Has("peer: 3 lines not logged\n"));
  EXPECT_TRUE(log.Has("next window\n"));
  // A null filter (a barrier) lets everything through until it goes.
  for (int i = 0; i < 10; i++) z_printf("filler %d\n", i);
  EXPECT_LT(log.Count("filler"), 10);
  z_push_thread_output_filter(nullptr);
  z_printf("through the barrier\n");
  z_pop_thread_output_filter();
  EXPECT_TRUE(log.Has("through the barrier\n"));
}

TEST_F(LogFilterTest, OnlyTheThreadThatInstallsAFilterIsFiltered) {
  zLogFilter filter("all", 1, 5.0);
  filter.SetClock([this] { return now; });
  zLogFilter::Scope scope(&filter);
  z_printf("first\n");
  z_printf("second\n");
  std::thread other([&] {
    z_printf("other thread 1\n");
    z_printf("other thread 2\n");
    // Installed there too, it counts that thread's lines against the same budget.
    zLogFilter::Scope there(&filter);
    z_printf("other thread 3\n");
  });
  other.join();
  EXPECT_TRUE(log.Has("first\n"));
  EXPECT_FALSE(log.Has("second\n"));
  EXPECT_TRUE(log.Has("other thread 1\n"));
  EXPECT_TRUE(log.Has("other thread 2\n"));
  EXPECT_FALSE(log.Has("other thread 3\n"));
  EXPECT_EQ(2, filter.GetTotalHeldBack());
}

}  // namespace
