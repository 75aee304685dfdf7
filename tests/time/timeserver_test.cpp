// The time server's clock logic with an injected counter: reset, stop and
// start, set, lock-step, wait and frame time.
#include <gtest/gtest.h>

#include "common/assertbanner.h"
#include "common/waitfor.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernel/ztimeserver.h"

namespace {

using ztest::kAssertBanner;

// The counter runs in microseconds and moves only when a test says so.
const int64_t kFrequency = 1000000;
int64_t fakeCounter = 0;

class TimeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeCounter = 123456789;  // any start value: time 0 is where the server starts
    zTimeServer::SetCounterHook([] { return fakeCounter; }, kFrequency);
    zTimeServer::SetSleepHook([this](double s) {
      this->sleeps.push_back(s);
      Advance(s);  // sleeping lets the clock run on
    });
    ts = new zTimeServer;
    ts->AddRef();
  }
  void TearDown() override {
    ts->Release();
    zTimeServer::SetCounterHook(nullptr, 0);
    zTimeServer::SetSleepHook(nullptr);
  }
  static void Advance(double seconds) { fakeCounter += (int64_t)std::llround(seconds * kFrequency); }

  zTimeServer* ts = nullptr;
  std::vector<double> sleeps;
};

TEST_F(TimeServerTest, StartsAtZeroAndResetRestartsAtZero) {
  EXPECT_EQ(ts, zTimeServer::Instance());
  EXPECT_DOUBLE_EQ(0.0, ts->GetTime());
  Advance(2.5);
  EXPECT_DOUBLE_EQ(2.5, ts->GetTime());
  ts->ResetTime();
  EXPECT_DOUBLE_EQ(0.0, ts->GetTime());
  Advance(1.0);
  EXPECT_DOUBLE_EQ(1.0, ts->GetTime());
}

TEST_F(TimeServerTest, StoppedIntervalDoesNotCount) {
  Advance(3.0);
  ts->StopTime();
  EXPECT_TRUE(ts->IsTimeStopped());
  Advance(1.0);
  EXPECT_DOUBLE_EQ(3.0, ts->GetTime());
  ts->StartTime();
  EXPECT_FALSE(ts->IsTimeStopped());
  EXPECT_DOUBLE_EQ(3.0, ts->GetTime());
  Advance(0.5);
  EXPECT_DOUBLE_EQ(3.5, ts->GetTime());
}

TEST_F(TimeServerTest, RepeatedStopOrStartOnlyLogs) {
  Advance(3.0);
  ts->StopTime();
  Advance(1.0);
  testing::internal::CaptureStdout();
  ts->StopTime();  // must not move the stop instant
  EXPECT_EQ("Time already stopped!\n", testing::internal::GetCapturedStdout());
  ts->StartTime();
  EXPECT_DOUBLE_EQ(3.0, ts->GetTime());

  Advance(1.0);
  testing::internal::CaptureStdout();
  ts->StartTime();
  EXPECT_EQ("Time already started!\n", testing::internal::GetCapturedStdout());
  EXPECT_DOUBLE_EQ(4.0, ts->GetTime());
}

TEST_F(TimeServerTest, SetTimeWhileStoppedStandsUntilStart) {
  Advance(2.0);
  ts->StopTime();
  ts->SetTime(10.0);
  Advance(5.0);
  EXPECT_DOUBLE_EQ(10.0, ts->GetTime());
  ts->StartTime();
  EXPECT_DOUBLE_EQ(10.0, ts->GetTime());
  Advance(0.25);
  EXPECT_DOUBLE_EQ(10.25, ts->GetTime());

  ts->SetTime(-1.5);  // a running clock runs on from the new time
  Advance(0.5);
  EXPECT_DOUBLE_EQ(-1.0, ts->GetTime());
}

TEST_F(TimeServerTest, LockedClockAdvancesOnlyByTrigger) {
  Advance(5.2);
  ts->LockDeltaT(0.04);
  EXPECT_DOUBLE_EQ(0.04, ts->GetLockDeltaT());
  Advance(1.0);
  EXPECT_DOUBLE_EQ(5.2, ts->GetTime());
  EXPECT_DOUBLE_EQ(5.2, ts->GetTime());
  for (int i = 0; i < 3; i++) ts->Trigger();
  EXPECT_NEAR(5.32, ts->GetTime(), 1e-9);

  // Unlocking continues the free clock from the locked time.
  ts->LockDeltaT(0.0);
  EXPECT_DOUBLE_EQ(0.0, ts->GetLockDeltaT());
  EXPECT_NEAR(5.32, ts->GetTime(), 1e-6);
  Advance(0.5);
  EXPECT_NEAR(5.82, ts->GetTime(), 1e-6);
}

TEST_F(TimeServerTest, RelockingKeepsTheLockedTimeAndChangesOnlyTheStep) {
  Advance(1.0);
  ts->LockDeltaT(0.04);
  ts->Trigger();
  Advance(3.0);
  ts->LockDeltaT(0.1);
  EXPECT_NEAR(1.04, ts->GetTime(), 1e-9);
  ts->Trigger();
  EXPECT_NEAR(1.14, ts->GetTime(), 1e-9);
  ts->SetTime(20.0);  // a locked clock may be set too
  EXPECT_DOUBLE_EQ(20.0, ts->GetTime());
}

TEST_F(TimeServerTest, LockedAndStoppedClockStandsStillUnderTrigger) {
  Advance(2.0);
  ts->LockDeltaT(0.5);
  ts->StopTime();
  ts->Trigger();
  ts->Trigger();
  EXPECT_DOUBLE_EQ(2.0, ts->GetTime());
  ts->StartTime();
  ts->Trigger();
  EXPECT_DOUBLE_EQ(2.5, ts->GetTime());
}

TEST_F(TimeServerTest, UnlockingAnUnlockedClockDoesNotJump) {
  // The stale locked time (0 here) must not pull a free clock back.
  Advance(7.0);
  ts->LockDeltaT(0.0);
  EXPECT_DOUBLE_EQ(7.0, ts->GetTime());
  Advance(1.0);
  EXPECT_DOUBLE_EQ(8.0, ts->GetTime());
}

TEST_F(TimeServerTest, ResetWhileStoppedReadsZero) {
  Advance(4.0);
  ts->StopTime();
  Advance(2.0);
  ts->ResetTime();
  EXPECT_DOUBLE_EQ(0.0, ts->GetTime());
  Advance(1.0);
  EXPECT_DOUBLE_EQ(0.0, ts->GetTime());
  ts->StartTime();
  Advance(0.5);
  EXPECT_DOUBLE_EQ(0.5, ts->GetTime());
}

TEST_F(TimeServerTest, FrameTimeHoldsOneValueBetweenTriggers) {
  Advance(1.0);
  EXPECT_FALSE(ts->IsFrameTimeEnabled());
  ts->EnableFrameTime();
  EXPECT_TRUE(ts->IsFrameTimeEnabled());
  Advance(0.3);
  EXPECT_DOUBLE_EQ(1.0, ts->GetFrameTime());
  EXPECT_DOUBLE_EQ(1.3, ts->GetTime());
  ts->Trigger();
  Advance(0.3);
  EXPECT_DOUBLE_EQ(1.3, ts->GetFrameTime());
  ts->SetTime(50.0);  // setting the time sets the sampled frame time too
  EXPECT_DOUBLE_EQ(50.0, ts->GetFrameTime());
  ts->DisableFrameTime();
  Advance(0.5);
  EXPECT_DOUBLE_EQ(50.5, ts->GetFrameTime());
}

TEST_F(TimeServerTest, WaitSleepsOncePerTriggerBeforeTheFrameTimeIsSampled) {
  ts->Trigger();
  EXPECT_TRUE(sleeps.empty());  // no wait step, no sleep

  ts->WaitDeltaT(0.05);
  EXPECT_DOUBLE_EQ(0.05, ts->GetWaitDeltaT());
  ts->EnableFrameTime();
  ts->Trigger();
  ts->Trigger();
  ASSERT_EQ(2u, sleeps.size());
  EXPECT_DOUBLE_EQ(0.05, sleeps[0]);
  EXPECT_DOUBLE_EQ(0.05, sleeps[1]);
  EXPECT_NEAR(0.1, ts->GetFrameTime(), 1e-9);

  // With a locked step both apply: the step advances the time, the wait paces it.
  ts->LockDeltaT(0.04);
  ts->Trigger();
  EXPECT_EQ(3u, sleeps.size());
  EXPECT_NEAR(0.14, ts->GetFrameTime(), 1e-9);

  ts->WaitDeltaT(0.0);
  ts->Trigger();
  EXPECT_EQ(3u, sleeps.size());
}

TEST_F(TimeServerTest, OutOfRangeTimesAreRefused) {
  Advance(3.0);
  const double bad[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, 1e13};
  for (double t : bad) {
    testing::internal::CaptureStdout();
    ts->SetTime(t);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("out of range")) << t;
    EXPECT_DOUBLE_EQ(3.0, ts->GetTime()) << t;
  }
}

TEST_F(TimeServerTest, NegativeStepsAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ts->LockDeltaT(-0.01), std::string(kAssertBanner) + "\nexpression: dt >= 0.0\n");
  EXPECT_DEATH(ts->WaitDeltaT(-1.0), std::string(kAssertBanner) + "\nexpression: dt >= 0.0\n");
  EXPECT_DEATH(new zTimeServer, std::string(kAssertBanner) + "\nexpression: 0 == Singleton\n");
}

TEST(TimeServerRealClockTest, FollowsTheSteadyClock) {
  // The server's time starts at 0 when it is made and never runs ahead of the steady clock, however long the
  // machine lets the test wait between two calls.
  const auto made = std::chrono::steady_clock::now();
  zTimeServer* ts = new zTimeServer;
  ts->AddRef();
  const double t0 = ts->GetTime();
  EXPECT_GE(t0, 0.0);
  EXPECT_LE(t0, ztest::SecondsSince(made) + 1e-3);
  ts->WaitDeltaT(0.03);
  const auto start = std::chrono::steady_clock::now();
  ts->Trigger();  // really sleeps
  EXPECT_GE(ztest::SecondsSince(start), 0.029);
  const double t1 = ts->GetTime();
  EXPECT_GE(t1 - t0, 0.029);
  EXPECT_LE(t1, ztest::SecondsSince(made) + 1e-3);
  ts->Release();
  EXPECT_EQ(nullptr, zTimeServer::Instance());
}

}  // namespace
