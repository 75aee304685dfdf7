// jWorldServer: the game clock's advance, wrap, stop and the refused day
// lengths; the scripting server only advances its elapsed time.
#include "entity_fixture.h"

#include "common/scriptcmd.h"
#include "entity/jworldserver.h"

namespace {

using ztest::ScriptCmd;

class WorldServerTest : public EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    this->world = static_cast<jWorldServer*>(this->em->NewServer("jworldserver", "world"));
    // Each test starts with a fresh world server named world, and the gameTime handle is cached
    // for Time().
    this->h = this->H("gameTime");
  }
  float Time() { return this->em->GetGlobalFloat(this->h); }
  jWorldServer* world = nullptr;
  int h = -1;
};

TEST_F(WorldServerTest, OpenResetsTheClockAndFramesAdvanceIt) {
  EXPECT_EQ(0.0f, this->Time());
  float expected = 0.0f;
  for (int i = 0; i < 60; i++) {
    this->em->Trigger(1.0f / 60.0f);
    // Each frame adds dt / 3600 at scale 1, so 60 frames of 1/60 sum to about 1/3600.
    expected = expected + (1.0f / 60.0f) / 3600.0f * 1.0f;
  }
  EXPECT_FLOAT_EQ(expected, this->Time());
  EXPECT_NEAR(1.0f / 3600.0f, this->Time(), 1e-7f);
  // a long frame reaches the server clamped
  this->world->SetTime(0.0f);
  this->world->SetTimeScale(3600.0f);
  // The 0.1 frame arrives clamped to 0.048; at scale 3600 that adds 0.048 * 3600 / 3600 = 0.048.
  this->em->Trigger(0.1f);
  EXPECT_FLOAT_EQ(0.048f, this->Time());
}

TEST_F(WorldServerTest, WrapsAtTheDayLengthBeforeAdding) {
  this->world->SetTimeScale(3600.0f);
  ScriptCmd(this->world, "settime").F(23.98f).Run();
  // Each 0.04 frame adds 0.04. 23.98 is not yet past 24, so the first frame gives 24.02; the next
  // wraps that to 0.02 before adding, giving 0.06, then 0.10.
  const float steps[] = {24.02f, 0.06f, 0.10f};
  for (float want : steps) {
    this->em->Trigger(0.04f);
    EXPECT_NEAR(want, this->Time(), 1e-4f);
  }
  ScriptCmd(this->world, "settimescale").F(1.0f).Run();
  ScriptCmd(this->world, "settime").F(30.0f).Run();
  EXPECT_EQ(30.0f, this->Time());
  this->em->Trigger(0.0f);
  // With no added time, 30 wraps by the 24 day length to 6.
  EXPECT_FLOAT_EQ(6.0f, this->Time());
  // a value far beyond the day length wraps without stepping through every day
  this->world->SetTime(1e30f);
  this->em->Trigger(0.0f);
  EXPECT_LE(this->Time(), 24.0f);
  EXPECT_GE(this->Time(), 0.0f);
}

TEST_F(WorldServerTest, StopFreezesTheClockButNotTheServer) {
  this->world->SetTimeScale(3600.0f);
  ScriptCmd(this->world, "stoptime").B(true).Run();
  this->em->Trigger(0.04f);
  // The stopped clock stays at 0, while the server's elapsed time still takes the 0.04.
  EXPECT_EQ(0.0f, this->Time());
  EXPECT_FLOAT_EQ(0.04f, (float)this->world->GetElapsedTime());
  ScriptCmd(this->world, "stoptime").B(false).Run();
  this->em->Trigger(0.04f);
  EXPECT_NEAR(0.04f, this->Time(), 1e-6f);
  // backwards, and not wrapped below 0
  this->world->SetTimeScale(-3600.0f);
  // Two 0.048 frames at scale -3600 take 0.04 down by 0.096 to -0.056, with no wrap below 0.
  this->em->Trigger(0.048f);
  this->em->Trigger(0.048f);
  EXPECT_NEAR(-0.056f, this->Time(), 1e-5f);
}

TEST_F(WorldServerTest, DayLengthsOfZeroOrLessAreRefused) {
  for (float bad : {0.0f, -5.0f}) {
    ScriptCmd(this->world, "setdaylength").F(bad).Run();
    // Both refusals keep the default 24, and each logs one message.
    EXPECT_EQ(24.0f, this->world->GetDayLength()) << bad;
  }
  EXPECT_EQ(2, this->log.Count("must be above 0"));
  ScriptCmd(this->world, "setdaylength").F(10.0f).Run();
  this->world->SetTime(12.0f);
  // With a day length of 10, a time of 12 wraps to 2.
  this->em->Trigger(0.0f);
  EXPECT_FLOAT_EQ(2.0f, this->Time());
}

TEST_F(WorldServerTest, ScriptingServerOnlyCountsTime) {
  jEntityServer* s = this->em->NewServer("jscriptingserver", "scripting");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(nullptr, s->GetClass()->GetCmdList());
  this->em->Trigger(0.02f);
  EXPECT_FLOAT_EQ(0.02f, (float)s->GetElapsedTime());
}

}  // namespace
