// The "ztimeserver" class and its script commands, dispatched the way the
// script servers dispatch them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"

namespace {

// One million fake ticks make one second, so each tick is a microsecond.
const int64_t kCmdFrequency = 1000000;
int64_t cmdFakeCounter = 0;

class TimeServerCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset for every test so no test inherits another's clock.
    cmdFakeCounter = 42;
    zTimeServer::SetCounterHook([] { return cmdFakeCounter; }, kCmdFrequency);
    // The sleep hook advances the fake counter instead of sleeping, so a waitdeltat sleep moves
    // time by exactly the requested amount.
    zTimeServer::SetSleepHook([](double s) { Advance(s); });
    ks = new zKernelServer;
    // The kernel package creates the server once it registers the class;
    // until then the test registers and creates it itself.
    if (!ks->FindClass("ztimeserver")) Z_ADD_MODULE(ks, ztimeserver);
    // An existing server at the path is reused. ownServer records whether this test created it, so
    // TearDown releases only its own.
    ts = static_cast<zTimeServer*>(ks->Lookup("/sys/servers/time"));
    if (!ts) {
      ts = static_cast<zTimeServer*>(ks->New("ztimeserver", "/sys/servers/time"));
      ownServer = true;
    }
    ASSERT_NE(nullptr, ts);
    ASSERT_EQ(ts, zTimeServer::Instance());
  }
  void TearDown() override {
    // The server is released before the kernel server is deleted, and the hooks are cleared only
    // after both are gone.
    if (ownServer) ts->Release();
    delete ks;
    zTimeServer::SetCounterHook(nullptr, 0);
    zTimeServer::SetSleepHook(nullptr);
  }
  // For example, 0.5 s becomes llround(500000.0) = 500000 ticks.
  static void Advance(double seconds) { cmdFakeCounter += (int64_t)std::llround(seconds * kCmdFrequency); }

  // Runs a command by name with an optional float input; returns its float
  // output (0 for commands without one).
  float Call(const char* name, float in = std::numeric_limits<float>::signaling_NaN(), bool hasIn = false) {
    zCmdProto* proto = ts->GetClass()->FindCmdByName(name);
    EXPECT_NE(nullptr, proto) << name;
    if (!proto) return 0.0f;
    // Each call gets a fresh command from its prototype, and RelCmd hands it back after its output
    // has been read.
    zCmd* cmd = proto->NewCmd();
    if (hasIn) cmd->In()->SetF(in);
    ts->Dispatch(cmd);
    float out = 0.0f;
    // Commands with no output arguments return 0.
    if (proto->GetNumOutArgs() > 0) out = cmd->Out()->GetF();
    proto->RelCmd(cmd);
    return out;
  }
  float CallF(const char* name, float in) { return Call(name, in, true); }

  zKernelServer* ks = nullptr;
  zTimeServer* ts = nullptr;
  bool ownServer = false;
};

TEST_F(TimeServerCmdTest, ClassDerivesFromZrootAndKnowsEveryCommandByCode) {
  zClass* cl = ts->GetClass();
  ASSERT_NE(nullptr, cl);
  EXPECT_STREQ("ztimeserver", cl->GetName());
  EXPECT_STREQ("zTimeServer", cl->GetProperName());
  EXPECT_TRUE(cl->IsA("zroot"));
  EXPECT_TRUE(ts->IsA("zobject"));
  struct Case {
    const char* proto;
    zFourCC id;
  };
  const Case cases[] = {
      {"v_resettime_v", Z_FOURCC('R', 'E', 'S', 'T')},       {"v_stoptime_v", Z_FOURCC('S', 'T', 'O', 'P')},
      {"v_starttime_v", Z_FOURCC('S', 'T', 'R', 'T')},       {"f_gettime_v", Z_FOURCC('G', 'E', 'T', 'T')},
      {"v_settime_f", Z_FOURCC('S', 'E', 'T', 'T')},         {"v_lockdeltat_f", Z_FOURCC('L', 'D', 'L', 'T')},
      {"v_waitdeltat_f", Z_FOURCC('W', 'T', 'D', 'T')},      {"f_getlockdeltat_v", Z_FOURCC('G', 'L', 'D', 'T')},
      {"f_getwaitdeltat_v", Z_FOURCC('G', 'W', 'D', 'T')},   {"v_enableframetime_v", Z_FOURCC('E', 'N', 'F', 'T')},
      {"v_disableframetime_v", Z_FOURCC('D', 'S', 'F', 'T')}, {"f_getframetime_v", Z_FOURCC('G', 'T', 'F', 'T')},
  };
  for (const Case& c : cases) {
    // Each four-character code must find a prototype whose definition string matches the expected
    // one.
    zCmdProto* proto = cl->FindCmdById(c.id);
    ASSERT_NE(nullptr, proto) << c.proto;
    EXPECT_STREQ(c.proto, proto->GetProtoDef());
  }
  // Inherited commands still answer.
  EXPECT_NE(nullptr, cl->FindCmdByName("getname"));
  // The object's name is the last component of its path, /sys/servers/time.
  EXPECT_STREQ("time", ts->GetName());
}

TEST_F(TimeServerCmdTest, GetTimeReturnsThe32BitFloat) {
  const double t = 1234.567891;
  ts->SetTime(t);
  const float got = Call("gettime");
  // Near 1234 a float step is 2^-13, about 0.000122, so the six-decimal value cannot survive the
  // conversion unchanged.
  EXPECT_EQ((float)t, got);
  EXPECT_NE(t, (double)got);  // it really went through a float
}

TEST_F(TimeServerCmdTest, ClockIsDrivenByScriptCommands) {
  CallF("settime", 10.0f);
  // Once the clock is stopped, advancing the counter 3 s leaves the time at 10.
  Call("stoptime");
  Advance(3.0);
  EXPECT_FLOAT_EQ(10.0f, Call("gettime"));
  Call("starttime");
  Advance(0.5);
  EXPECT_FLOAT_EQ(10.5f, Call("gettime"));

  // With a locked step of 0.04, time stays frozen between triggers even after a full second
  // passes. Each Trigger adds exactly 0.04, giving 10.54.
  CallF("lockdeltat", 0.04f);
  EXPECT_FLOAT_EQ(0.04f, Call("getlockdeltat"));
  Advance(1.0);
  EXPECT_FLOAT_EQ(10.5f, Call("gettime"));
  ts->Trigger();
  EXPECT_NEAR(10.54, Call("gettime"), 1e-5);
  // A step of 0 switches the lock off again.
  CallF("lockdeltat", 0.0f);

  // The wait step makes each Trigger sleep 0.25 s through the hook, which moves the counter by
  // 250000 ticks.
  CallF("waitdeltat", 0.25f);
  EXPECT_FLOAT_EQ(0.25f, Call("getwaitdeltat"));
  Call("enableframetime");
  const float frame = Call("getframetime");
  ts->Trigger();  // sleeps 0.25 s on the injected clock, then samples
  EXPECT_NEAR(frame + 0.25f, Call("getframetime"), 1e-4);
  Advance(1.0);
  // While frame time is enabled it stays fixed between triggers, even as the clock runs on.
  EXPECT_NEAR(frame + 0.25f, Call("getframetime"), 1e-4);
  Call("disableframetime");
  // Disabling it returns live time: frame + 0.25 from the trigger + 1.0 advanced since.
  EXPECT_NEAR(frame + 1.25f, Call("getframetime"), 1e-4);

  Call("resettime");
  EXPECT_FLOAT_EQ(0.0f, Call("gettime"));
}

TEST_F(TimeServerCmdTest, BadScriptValuesAreRefusedNotFatal) {
  // Valid values are set first so the test can check that each rejected value leaves them
  // unchanged.
  CallF("lockdeltat", 0.5f);
  CallF("waitdeltat", 0.1f);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative values, both infinities and NaN are refused. Zero is accepted, since it is used to
  // switch the step off.
  const float badSteps[] = {-0.01f, -inf, inf, nan};
  for (float v : badSteps) {
    // The refusal messages are printed to stdout, which is captured here for inspection.
    testing::internal::CaptureStdout();
    CallF("lockdeltat", v);
    CallF("waitdeltat", v);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("ztimeserver.lockdeltat: invalid step")) << v;
    EXPECT_NE(std::string::npos, out.find("ztimeserver.waitdeltat: invalid step")) << v;
    EXPECT_FLOAT_EQ(0.5f, Call("getlockdeltat")) << v;
    EXPECT_FLOAT_EQ(0.1f, Call("getwaitdeltat")) << v;
  }
  CallF("lockdeltat", 0.0f);
  CallF("settime", 3.0f);
  // 3e38 is a finite float but is still refused. The check accepts either the invalid-time or the
  // out-of-range message.
  const float badTimes[] = {inf, -inf, nan, 3e38f};
  for (float v : badTimes) {
    testing::internal::CaptureStdout();
    CallF("settime", v);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.find("invalid time") != std::string::npos || out.find("out of range") != std::string::npos)
        << v << ": " << out;
    EXPECT_FLOAT_EQ(3.0f, Call("gettime")) << v;
  }
}

}  // namespace
