// Log budgets on a driven clock: the lines of one window, the count of what
// was held back reported by the next window and by Flush, and one budget
// per connection.
#include <gtest/gtest.h>

#include <string>

#include "common/capturelog.h"
#include "kernel/zkernelserver.h"
#include "kernel/zlogbudget.h"

namespace {

class LogBudgetTest : public testing::Test {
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

TEST_F(LogBudgetTest, LinesOverTheBudgetAreCountedAndReportedOnce) {
  zLogBudget budget("peer 4", 3, 1.0);
  budget.SetClock([this] { return now; });
  for (int i = 0; i < 10; i++) budget.Print("line %d\n", i);
  EXPECT_EQ(3, log.Count("line "));
  EXPECT_TRUE(log.Has("line 2\n"));
  EXPECT_FALSE(log.Has("line 3\n"));
  EXPECT_EQ(7, budget.GetHeldBack());
  EXPECT_FALSE(log.Has("not logged"));
  // Within the window nothing more gets through.
  now += 0.99;
  EXPECT_FALSE(budget.Print("late\n"));
  // The next window first reports what the last one held back.
  now += 0.02;
  EXPECT_TRUE(budget.Print("next\n"));
  EXPECT_TRUE(log.Has("peer 4: 8 lines not logged\nnext\n"));
  EXPECT_EQ(0, budget.GetHeldBack());
  EXPECT_EQ(8, budget.GetTotalHeldBack());
  // Flush reports only when something was held back.
  budget.Flush();
  EXPECT_EQ(1, log.Count("not logged"));
  // "next", "a" and "b" fill the window; "c" and "d" are held back.
  for (const char* l : {"a\n", "b\n", "c\n", "d\n"}) budget.Print("%s", l);
  budget.Flush();
  EXPECT_TRUE(log.Has("peer 4: 2 lines not logged\n"));
}

TEST_F(LogBudgetTest, AClockThatGoesBackStartsANewWindow) {
  zLogBudget budget("b", 1, 1.0);
  budget.SetClock([this] { return now; });
  EXPECT_TRUE(budget.Allow());
  EXPECT_FALSE(budget.Allow());
  now -= 5.0;
  EXPECT_TRUE(budget.Allow());
}

TEST_F(LogBudgetTest, OneBudgetPerConnection) {
  zLogBudgetMap budgets("zTest", 2);
  for (int i = 0; i < 5; i++) {
    budgets.For(1).Print("one\n");
    budgets.For(2).Print("two\n");
  }
  EXPECT_EQ(2, log.Count("one\n"));
  EXPECT_EQ(2, log.Count("two\n"));
  EXPECT_EQ(2, budgets.GetNumBudgets());
  budgets.Forget(1);
  EXPECT_TRUE(log.Has("zTest: connection 1: 3 lines not logged\n"));
  EXPECT_FALSE(log.Has("connection 2:"));
  EXPECT_EQ(1, budgets.GetNumBudgets());
  // The number of budgets is bounded: beyond it every budget is reported and dropped.
  for (int id = 100; id < 100 + zLogBudgetMap::MaxBudgets + 10; id++) budgets.For(id);
  EXPECT_LE(budgets.GetNumBudgets(), zLogBudgetMap::MaxBudgets);
  EXPECT_TRUE(log.Has("zTest: connection 2: 3 lines not logged\n"));
}

}  // namespace
