// The signal server's queue of delayed commands, driven by the time
// server's fake clock.
#include "common/assertbanner.h"
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "signal_fixture.h"

namespace {

using Log = std::vector<std::string>;

using ztest::kAssertBanner;

// Each test gets a signal server made through the kernel at /sys/servers/signal and two test
// nodes, /a and /b, whose "hit" command appends "<name>.hit <value>" to the shared log.
class SignalServerTest : public SignalTest {
 protected:
  void SetUp() override {
    SignalTest::SetUp();
    ss = static_cast<zSignalServer*>(ks->New("zsignalserver", "/sys/servers/signal"));
    ASSERT_NE(nullptr, ss);
    // The new server must also be the one Instance() returns, because the other tests reach it
    // through that call as well as through ss.
    ASSERT_EQ(ss, zSignalServer::Instance());
    a = Make("/a");
    b = Make("/b");
  }
  // Queues "<obj>.hit value" after `delay` seconds; the result of PostCmd.
  bool PostHit(double delay, zObject* obj, int value) {
    zCmdProto* proto = obj->GetClass()->FindCmdByName("hit");
    zCmd* cmd = proto->NewCmd();
    cmd->In()->SetI(value);
    // When PostCmd accepts, the server holds the command; only a refused command is handed back to
    // its prototype here.
    if (ss->PostCmd(delay, obj, cmd)) return true;
    proto->RelCmd(cmd);
    return false;
  }
  // Moves the clock on and runs what is due at the frame time.
  void Step(double seconds) {
    Advance(seconds);
    // Trigger gets the time server's frame time rather than a clock value of its own, so the fake
    // clock decides what is due.
    ss->Trigger(ts->GetFrameTime());
  }

  zSignalServer* ss = nullptr;
  zRoot* a = nullptr;
  zRoot* b = nullptr;
};

TEST_F(SignalServerTest, PostedCommandsRunWhenDueInDueOrder) {
  // Clock 10.0, so the due times are 10.5, 10.2, 10.5 and 9.0 and the next is 9.0; steps to 10.0,
  // 10.1, 10.2, 10.49 and 10.5 run b.hit 4, nothing, a.hit 2, nothing, then both 10.5 entries, and
  // an empty queue reports -1.0.
  Advance(10.0);
  ASSERT_TRUE(PostHit(0.5, a, 1));
  ASSERT_TRUE(PostHit(0.2, a, 2));
  ASSERT_TRUE(PostHit(0.5, b, 3));  // same time as the first: runs before it
  ASSERT_TRUE(PostHit(-1.0, b, 4));  // already due
  EXPECT_EQ(4, ss->GetNumQueued());
  EXPECT_DOUBLE_EQ(9.0, ss->GetNextDueTime());

  Step(0.0);
  EXPECT_EQ((Log{"b.hit 4"}), log);
  Step(0.1);
  EXPECT_EQ(1u, log.size());
  Step(0.1);
  EXPECT_EQ((Log{"b.hit 4", "a.hit 2"}), log);
  Step(0.29);
  EXPECT_EQ(2u, log.size());
  Step(0.01);
  EXPECT_EQ((Log{"b.hit 4", "a.hit 2", "b.hit 3", "a.hit 1"}), log);
  EXPECT_EQ(0, ss->GetNumQueued());
  EXPECT_DOUBLE_EQ(-1.0, ss->GetNextDueTime());
}

TEST_F(SignalServerTest, DueTimeCountsFromTheSampledFrameTime) {
  // The due time counts from the frame time sampled at 2.0, not from the clock's 3.0: 2.0 + 0.5 =
  // 2.5, and Trigger runs an entry when the given time equals its due time.
  Advance(2.0);
  ts->EnableFrameTime();  // frame time 2.0
  Advance(1.0);           // the clock reads 3.0
  ASSERT_TRUE(PostHit(0.5, a, 1));
  EXPECT_DOUBLE_EQ(2.5, ss->GetNextDueTime());
  ss->Trigger(2.49);
  EXPECT_TRUE(log.empty());
  ss->Trigger(2.5);
  EXPECT_EQ((Log{"a.hit 1"}), log);
  ts->DisableFrameTime();
}

TEST_F(SignalServerTest, FullQueueRefusesAndChangesNothing) {
  // Due times 1.000 to 1.511 fill the queue, which the test expects to hold 512; the refused post
  // at 0.0 leaves the next due time at 1.0, and one step to 2.0 runs them earliest first.
  for (int k = 0; k < zSignalServer::MaxEntries; k++) ASSERT_TRUE(PostHit(1.0 + k * 0.001, a, k)) << k;
  EXPECT_EQ(512, ss->GetNumQueued());
  EXPECT_FALSE(PostHit(0.0, b, -1));
  EXPECT_EQ(512, ss->GetNumQueued());
  EXPECT_DOUBLE_EQ(1.0, ss->GetNextDueTime());
  Step(2.0);
  ASSERT_EQ(512u, log.size());
  EXPECT_EQ("a.hit 0", log.front());
  EXPECT_EQ("a.hit 511", log.back());
  // Every entry is free again.
  EXPECT_TRUE(PostHit(0.0, b, 7));
}

TEST_F(SignalServerTest, CommandOfDeadObjectIsDroppedUnrun) {
  ASSERT_TRUE(PostHit(0.1, b, 1));
  ASSERT_TRUE(PostHit(0.2, a, 2));
  // b dies before its 0.1 due time; Trigger drops its command without running it, and the queue
  // still ends empty.
  b->Release();
  Step(1.0);
  EXPECT_EQ((Log{"a.hit 2"}), log);
  EXPECT_EQ(0, ss->GetNumQueued());
}

TEST_F(SignalServerTest, PostedSignalRunsItsBindingsLater) {
  zSignal* hit = AddSignal("zsigtestnode", "v_onhit_i", Z_FOURCC('H', 'I', 'T', 'S'));
  zRoot* emitter = Make("/emitter");
  zSignalEmitter em(emitter);
  // The binding sends the posted signal's integer, 9, to a's hit command once the 0.25 delay has
  // passed.
  ASSERT_TRUE(em.BindSignal("onhit", a, "hit", 0));
  ASSERT_TRUE(em.PostSignal(0.25, hit, 9));
  EXPECT_TRUE(log.empty());
  Step(0.2);
  EXPECT_TRUE(log.empty());
  Step(0.05);
  EXPECT_EQ((Log{"a.hit 9"}), log);
}

TEST_F(SignalServerTest, CommandPostedDuringTriggerWaitsForTheNextOne) {
  zCmdProto* proto = a->GetClass()->FindCmdByName("repost");
  zCmd* cmd = proto->NewCmd();
  cmd->In()->SetF(0.0f);
  // repost, run with input 0.0, posts a new command for a; that command stays queued after the
  // Trigger that ran repost and runs only on the next one.
  ASSERT_TRUE(ss->PostCmd(0.0, a, cmd));
  Step(0.0);
  EXPECT_EQ((Log{"a.repost"}), log);
  EXPECT_EQ(1, ss->GetNumQueued());
  Step(0.0);
  EXPECT_EQ(2u, log.size());
}

TEST_F(SignalServerTest, DyingServerReturnsQueuedCommands) {
  zCmdProto* proto = a->GetClass()->FindCmdByName("hit");
  zCmd* cmd = proto->NewCmd();  // the prototype's own template
  cmd->In()->SetI(1);
  // While either command is queued, the prototype's template stays locked; destroying the server
  // unlocks it, clears the instance and runs nothing.
  ASSERT_TRUE(ss->PostCmd(5.0, a, cmd));
  ASSERT_TRUE(PostHit(5.0, a, 2));  // a copy
  EXPECT_TRUE(proto->IsCmdLocked());
  ss->Release();
  ss = nullptr;
  EXPECT_FALSE(proto->IsCmdLocked());
  EXPECT_EQ(nullptr, zSignalServer::Instance());
  EXPECT_TRUE(log.empty());
}

TEST_F(SignalServerTest, DelayThatIsNotANumberIsRefused) {
  // Neither NaN nor infinity is accepted as a delay, and PostHit hands each command back to its
  // prototype.
  EXPECT_FALSE(PostHit(std::numeric_limits<double>::quiet_NaN(), a, 1));
  EXPECT_FALSE(PostHit(std::numeric_limits<double>::infinity(), a, 2));
  EXPECT_EQ(0, ss->GetNumQueued());
}

TEST_F(SignalServerTest, SecondServerIsFatal) {
  // Creating a second zsignalserver fails an assertion, and the death output must contain the
  // assert banner.
  EXPECT_DEATH(ks->New("zsignalserver", "/sys/servers/signal2"), kAssertBanner);
}

}  // namespace
