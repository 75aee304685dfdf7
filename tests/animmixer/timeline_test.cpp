// zAnimTimeline: play, pause, stop, loops, fades and weights as tables of
// steps; bone flags and key ranges; refused values; script commands and
// persistence.
#include <cmath>
#include <string>
#include <vector>

#include "common/scriptcmd.h"
#include "mixer_fixture.h"

namespace mixertest {
namespace {

// Each op is one call in RunSteps; PROC, IDEAL and REPEAT pass arg.
enum Op { PLAY, PAUSE, STOP, PROC, IDEAL, REPEAT };

struct Step {
  Op op;
  float arg = 0.0f;
};

// time is the position within the current loop and curTime the total time played: a 2 s endless
// loop after 5 s has time 1.0, curTime 5.0 and loopCounter 3, since 5 = 2*2 + 1.
struct Expect {
  bool playing;
  bool fadingIn;
  bool fadingOut;
  float weight;
  float time;
  float curTime;
  unsigned int loopCounter;
};

// The defaults describe a plain timeline: length 0 never ends, no fades, no looping, auto fade-out
// on and time scale 1.
struct Config {
  float length = 0.0f;
  bool looping = false;
  unsigned int loopCount = 0;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  bool fadeInPause = false;
  bool fadeOutPause = false;
  bool autoFadeOut = true;
  float timeScale = 1.0f;
};

struct Case {
  const char* name;
  Config setup;
  std::vector<Step> steps;
  Expect expect;
};

Config Len(float length) {
  Config s;
  s.length = length;
  return s;
}

const float kTol = 1e-5f;

class TimelineTest : public MixerTest {
 protected:
  // The setters that can refuse a value are checked, so a bad Config fails the test instead of
  // keeping the old value unnoticed.
  TestTimeline* NewTimeline(const Config& s, const char* path = "/usr/tl") {
    TestTimeline* tl = this->New<TestTimeline>("ztesttimeline", path);
    EXPECT_NE(nullptr, tl);
    tl->SetLength(s.length);
    tl->SetLoop(s.looping, s.loopCount);
    EXPECT_TRUE(tl->SetFadeIn(s.fadeIn));
    EXPECT_TRUE(tl->SetFadeOut(s.fadeOut));
    tl->SetFadeInPause(s.fadeInPause);
    tl->SetFadeOutPause(s.fadeOutPause);
    tl->SetAutoFadeOut(s.autoFadeOut);
    EXPECT_TRUE(tl->SetTimeScale(s.timeScale));
    return tl;
  }
};

void RunSteps(zAnimTimeline* tl, const std::vector<Step>& steps) {
  for (const Step& st : steps) {
    switch (st.op) {
      case PLAY: tl->Play(); break;
      case PAUSE: tl->Pause(); break;
      case STOP: tl->Stop(); break;
      case PROC: tl->Process(st.arg); break;
      case IDEAL: tl->SetIdealBlendWeight(st.arg); break;
      case REPEAT: tl->SetRepeatTime(st.arg); break;
    }
  }
}

// Fade values are rates per second, not durations: a fadeIn of 2 reaches 0.5 after 0.25 s, and
// with time scale 2 a fadeIn of 1 does the same, because the scale applies to the fade too.
TEST_F(TimelineTest, PlaybackTable) {
  Config fadeIn2;
  fadeIn2.fadeIn = 2.0f;
  Config fadeOut2 = Len(10.0f);
  fadeOut2.fadeOut = 2.0f;
  Config fadeInOut = fadeOut2;
  fadeInOut.fadeIn = 1.0f;
  Config scaled;
  scaled.fadeIn = 1.0f;
  scaled.timeScale = 2.0f;
  Config autoFade = Len(2.0f);
  autoFade.fadeOut = 1.0f;
  Config endless = Len(2.0f);
  endless.looping = true;
  // idealFade has only a fade-out rate, so lowering the ideal weight to 0.5 falls at that rate, 1
  // - 0.25 = 0.75 after 0.25 s; with no rate the weight jumps at once.
  Config idealFade;
  idealFade.fadeOut = 1.0f;
  Config counted = Len(1.0f);
  counted.looping = true;
  counted.loopCount = 2;
  Config countedHold = counted;
  countedHold.fadeOut = 1.0f;
  countedHold.fadeOutPause = true;
  countedHold.autoFadeOut = false;
  Config holdNoRate = Len(1.0f);
  holdNoRate.fadeOutPause = true;
  // fadeInHold keeps time at 0 while the weight climbs; in the row "time runs after fade-in" the
  // expected 0.5 s is the last step alone.
  Config fadeInHold;
  fadeInHold.fadeIn = 2.0f;
  fadeInHold.fadeInPause = true;

  // Worked rows: repeat time 0.1 is added on each Process, so 0 + 0.1, then + 0.2 + 0.1, gives
  // 0.4. autoFade (length 2, fade-out 1) starts fading 1 s before the end, so at 1.1 s the weight
  // is 1 - 0.1 = 0.9 and at 1.6 s it is 0.4. countedHold (1 s, 2 loops) holds time at 1.0 once the
  // loops end at 2.0 s and fades from there, so 0.25 s later the weight is 0.75.
  const std::vector<Case> cases = {
      {"new timeline", Config(), {}, {false, false, false, 0.0f, 0.0f, 0.0f, 1}},
      {"play without fades", Config(), {{PLAY}}, {true, false, false, 1.0f, 0.0f, 0.0f, 1}},
      {"fade-in halfway", fadeIn2, {{PLAY}, {PROC, 0.25f}}, {true, true, false, 0.5f, 0.25f, 0.25f, 1}},
      {"fade-in settles", fadeIn2, {{PLAY}, {PROC, 0.25f}, {PROC, 0.25f}}, {true, false, false, 1.0f, 0.5f, 0.5f, 1}},
      {"stop fades out", fadeOut2, {{PLAY}, {STOP}, {PROC, 0.25f}}, {true, false, true, 0.5f, 0.25f, 0.25f, 1}},
      {"fade-out ends", fadeOut2, {{PLAY}, {STOP}, {PROC, 0.25f}, {PROC, 0.25f}}, {false, false, true, 0.0f, 0.5f, 0.5f, 1}},
      {"stop while fading out", fadeOut2, {{PLAY}, {STOP}, {PROC, 0.1f}, {STOP}}, {false, false, false, 0.0f, 0.1f, 0.1f, 1}},
      {"play cancels fade-out", fadeOut2, {{PLAY}, {PROC, 1.0f}, {STOP}, {PROC, 0.25f}, {PLAY}},
       {true, false, false, 1.0f, 1.25f, 1.25f, 1}},
      {"play climbs back", fadeInOut, {{PLAY}, {PROC, 1.0f}, {STOP}, {PROC, 0.25f}, {PLAY}, {PROC, 0.25f}},
       {true, true, false, 0.75f, 1.5f, 1.5f, 1}},
      {"play during fade-in", fadeIn2, {{PLAY}, {PROC, 0.1f}, {PLAY}}, {true, false, false, 1.0f, 0.1f, 0.1f, 1}},
      {"time scale 2", scaled, {{PLAY}, {PROC, 0.25f}}, {true, true, false, 0.5f, 0.5f, 0.5f, 1}},
      {"negative delta", Config(), {{PLAY}, {PROC, 0.5f}, {PROC, -0.5f}}, {true, false, false, 1.0f, 0.5f, 0.5f, 1}},
      {"repeat time", Config(), {{PLAY}, {REPEAT, 0.1f}, {PROC, 0.0f}, {PROC, 0.2f}},
       {true, false, false, 1.0f, 0.4f, 0.4f, 1}},
      {"play clears repeat", Config(), {{REPEAT, 0.1f}, {PLAY}, {PROC, 0.2f}}, {true, false, false, 1.0f, 0.2f, 0.2f, 1}},
      {"auto fade-out not yet", autoFade, {{PLAY}, {PROC, 0.5f}}, {true, false, false, 1.0f, 0.5f, 0.5f, 1}},
      {"auto fade-out starts", autoFade, {{PLAY}, {PROC, 0.5f}, {PROC, 0.6f}}, {true, false, true, 0.9f, 1.1f, 1.1f, 1}},
      {"auto fade-out falls", autoFade, {{PLAY}, {PROC, 0.5f}, {PROC, 0.6f}, {PROC, 0.5f}},
       {true, false, true, 0.4f, 1.6f, 1.6f, 1}},
      {"auto fade-out ends", autoFade, {{PLAY}, {PROC, 0.5f}, {PROC, 0.6f}, {PROC, 0.5f}, {PROC, 0.5f}},
       {false, false, true, 0.4f, 0.1f, 0.1f, 1}},
      {"end without fade-out", Len(2.0f), {{PLAY}, {PROC, 2.5f}}, {false, false, false, 1.0f, 0.5f, 0.5f, 1}},
      {"endless in one step", endless, {{PLAY}, {PROC, 5.0f}}, {true, false, false, 1.0f, 1.0f, 5.0f, 3}},
      {"endless in steps", endless, {{PLAY}, {PROC, 1.0f}, {PROC, 1.5f}, {PROC, 2.5f}},
       {true, false, false, 1.0f, 1.0f, 5.0f, 3}},
      {"ideal lowered, fade-out 1", idealFade, {{PLAY}, {IDEAL, 0.5f}, {PROC, 0.25f}},
       {true, false, false, 0.75f, 0.25f, 0.25f, 1}},
      {"ideal lowered settles", idealFade, {{PLAY}, {IDEAL, 0.5f}, {PROC, 0.25f}, {PROC, 0.5f}},
       {true, false, false, 0.5f, 0.75f, 0.75f, 1}},
      {"ideal lowered, no rate", Config(), {{PLAY}, {IDEAL, 0.5f}, {PROC, 0.1f}}, {true, false, false, 0.5f, 0.1f, 0.1f, 1}},
      {"ideal raised, no rate", Config(), {{IDEAL, 2.0f}, {PLAY}, {PROC, 0.1f}}, {true, false, false, 2.0f, 0.1f, 0.1f, 1}},
      {"counted loops, second loop", counted, {{PLAY}, {PROC, 1.5f}}, {true, false, false, 1.0f, 0.5f, 1.5f, 2}},
      {"counted loops end", counted, {{PLAY}, {PROC, 1.5f}, {PROC, 0.6f}}, {false, false, false, 1.0f, 0.1f, 1.1f, 2}},
      {"end holds last frame", countedHold, {{PLAY}, {PROC, 2.25f}}, {true, false, true, 0.75f, 1.0f, 2.0f, 2}},
      {"held frame fades", countedHold, {{PLAY}, {PROC, 2.25f}, {PROC, 0.5f}}, {true, false, true, 0.25f, 1.0f, 2.0f, 2}},
      {"held frame stops", countedHold, {{PLAY}, {PROC, 2.25f}, {PROC, 0.5f}, {PROC, 0.5f}},
       {false, false, true, -0.25f, 1.0f, 2.0f, 2}},
      {"hold without rate stops", holdNoRate, {{PLAY}, {PROC, 1.5f}}, {false, false, false, 1.0f, 0.5f, 0.5f, 1}},
      {"pause holds", Config(), {{PLAY}, {PROC, 0.5f}, {PAUSE}, {PROC, 1.0f}}, {true, false, false, 1.0f, 0.5f, 0.5f, 1}},
      {"play resumes", Config(), {{PLAY}, {PROC, 0.5f}, {PAUSE}, {PROC, 1.0f}, {PLAY}, {PROC, 0.5f}},
       {true, false, false, 1.0f, 1.0f, 1.0f, 1}},
      {"pause before play", Config(), {{PAUSE}, {PLAY}, {PROC, 0.5f}}, {true, false, false, 1.0f, 0.5f, 0.5f, 1}},
      {"length 0 never ends", Config(), {{PLAY}, {PROC, 1000.0f}}, {true, false, false, 1.0f, 1000.0f, 1000.0f, 1}},
      {"fade-in pause holds time", fadeInHold, {{PLAY}, {PROC, 0.25f}}, {true, true, false, 0.5f, 0.0f, 0.0f, 1}},
      {"time runs after fade-in", fadeInHold, {{PLAY}, {PROC, 0.25f}, {PROC, 0.5f}, {PROC, 0.5f}},
       {true, false, false, 1.0f, 0.5f, 0.5f, 1}},
      {"stopped ignores process", Config(), {{PROC, 1.0f}}, {false, false, false, 0.0f, 0.0f, 0.0f, 1}},
  };
  // Each case builds its own timeline at /usr/tl and releases it, so no case sees another's state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTimeline* tl = this->NewTimeline(c.setup);
    ASSERT_NE(nullptr, tl);
    RunSteps(tl, c.steps);
    EXPECT_EQ(c.expect.playing, tl->IsPlaying());
    EXPECT_EQ(c.expect.fadingIn, tl->IsFadingIn());
    EXPECT_EQ(c.expect.fadingOut, tl->IsFadingOut());
    EXPECT_NEAR(c.expect.weight, tl->GetCurBlendWeight(), kTol);
    EXPECT_NEAR(c.expect.time, tl->GetTime(), kTol);
    EXPECT_NEAR(c.expect.curTime, tl->GetCurTime(), kTol);
    EXPECT_EQ(c.expect.loopCounter, tl->GetLoopCounter());
    tl->Release();
  }
}

// Play starts a fade-in at a tiny positive weight, not at exactly 0.
TEST_F(TimelineTest, FadeInStartsAboveZero) {
  Config s;
  s.fadeIn = 2.0f;
  TestTimeline* tl = this->NewTimeline(s);
  tl->Play();
  EXPECT_GT(tl->GetCurBlendWeight(), 0.0f);
  EXPECT_LT(tl->GetCurBlendWeight(), 1e-6f);
  tl->Release();
}

TEST_F(TimelineTest, ActualTimeCountsUnscaledDeltas) {
  Config s;
  s.timeScale = 2.0f;
  TestTimeline* tl = this->NewTimeline(s);
  tl->Play();
  tl->SetRepeatTime(0.1f);
  // With time scale 2 and repeat time 0.1, time is (0 + 0.1) * 2 = 0.2 and then 0.2 + (0.1 + 0.1)
  // * 2 = 0.6, while the actual time counts only the raw deltas, 0 and then 0.1.
  tl->Process(0.0f);
  EXPECT_NEAR(0.2f, tl->GetTime(), kTol);
  EXPECT_NEAR(0.0f, tl->GetActualTime(), kTol);
  tl->Process(0.1f);
  EXPECT_NEAR(0.6f, tl->GetTime(), kTol);
  EXPECT_NEAR(0.1f, tl->GetActualTime(), kTol);
  // A negative delta moves the actual time (0.1 - 0.5 = -0.4) but not the playback time.
  tl->Process(-0.5f);
  EXPECT_NEAR(0.6f, tl->GetTime(), kTol);
  EXPECT_NEAR(-0.4f, tl->GetActualTime(), kTol);
  // A non-finite step changes nothing at all.
  tl->Process(std::nanf(""));
  tl->Process(INFINITY);
  EXPECT_NEAR(0.6f, tl->GetTime(), kTol);
  EXPECT_NEAR(-0.4f, tl->GetActualTime(), kTol);
  tl->Release();
}

TEST_F(TimelineTest, RefusesBadRatesAndScales) {
  TestTimeline* tl = this->NewTimeline(Config());
  // Valid values are set first, so the checks below can show that refused calls keep them.
  ASSERT_TRUE(tl->SetFadeIn(1.5f));
  ASSERT_TRUE(tl->SetFadeOut(2.5f));
  ASSERT_TRUE(tl->SetTimeScale(3.0f));
  // Negative, tiny negative, NaN and infinite values are refused by all three setters; the time
  // scale also refuses 0.
  const float bad[] = {-1.0f, -1e-9f, std::nanf(""), INFINITY};
  for (float f : bad) {
    EXPECT_FALSE(tl->SetFadeIn(f));
    EXPECT_FALSE(tl->SetFadeOut(f));
    EXPECT_FALSE(tl->SetTimeScale(f));
  }
  EXPECT_FALSE(tl->SetTimeScale(0.0f));
  EXPECT_EQ(1.5f, tl->GetFadeIn());
  EXPECT_EQ(2.5f, tl->GetFadeOut());
  EXPECT_EQ(3.0f, tl->GetTimeScale());
  EXPECT_TRUE(this->log.Has("must be greater than 0"));
  // The same through the script commands.
  ztest::ScriptCmd(tl, "setfadein").F(-2.0f).Run();
  ztest::ScriptCmd(tl, "settimescale").F(-2.0f).Run();
  // setloop with a negative count is refused as a whole: the loop stays off with count 0 from
  // NewTimeline, not half applied.
  ztest::ScriptCmd(tl, "setloop").B(true).I(-3).Run();
  EXPECT_EQ(1.5f, tl->GetFadeIn());
  EXPECT_EQ(3.0f, tl->GetTimeScale());
  bool looping = true;
  unsigned int count = 7;
  tl->GetLoop(looping, count);
  EXPECT_FALSE(looping);
  EXPECT_EQ(0u, count);
  tl->Release();
}

TEST_F(TimelineTest, BoneFlagsAndKeyRanges) {
  // 20 bones with three keys each and bone 5 off: keys 0..14 are bones 0..4 and keys 18..59 are
  // bones 6..19, which is 14 * 3 = 42 keys.
  TestTimeline* tl = this->NewTimeline(Config());
  tl->SetNumBones(20);
  tl->SetBoneEnabled(5, false);
  std::vector<vector4> keys(60);
  tl->Sample(keys.data(), 60);
  ASSERT_EQ(2u, tl->GetKeyRanges().size());
  EXPECT_EQ(0, tl->GetKeyRanges()[0].firstKey);
  EXPECT_EQ(15, tl->GetKeyRanges()[0].numKeys);
  EXPECT_EQ(18, tl->GetKeyRanges()[1].firstKey);
  EXPECT_EQ(42, tl->GetKeyRanges()[1].numKeys);
  // A smaller count is ignored and the flags are kept.
  tl->SetNumBones(10);
  EXPECT_EQ(20u, tl->GetNumBones());
  EXPECT_FALSE(tl->IsBoneEnabled(5));
  // A larger count replaces the flags, all enabled.
  tl->SetNumBones(24);
  EXPECT_TRUE(tl->IsBoneEnabled(5));
  tl->SetAllBoneEnabled(false);
  tl->SetBoneEnabled(0, true);
  tl->SetBoneEnabled(23, true);
  // Ranges come from the bone count, not the buffer: bone 23 starts at key 69 although only 60
  // keys were passed.
  tl->Sample(keys.data(), 60);
  ASSERT_EQ(2u, tl->GetKeyRanges().size());
  EXPECT_EQ(0, tl->GetKeyRanges()[0].firstKey);
  EXPECT_EQ(3, tl->GetKeyRanges()[0].numKeys);
  EXPECT_EQ(69, tl->GetKeyRanges()[1].firstKey);
  EXPECT_EQ(3, tl->GetKeyRanges()[1].numKeys);
  // Zero bones leave no ranges.
  tl->SetNumBones(0);
  EXPECT_EQ(0u, tl->GetNumBones());
  tl->Sample(keys.data(), 60);
  EXPECT_TRUE(tl->GetKeyRanges().empty());
  tl->Release();
}

TEST_F(TimelineTest, BoneIndicesOutOfRangeAreReported) {
  TestTimeline* tl = this->NewTimeline(Config());
  tl->SetNumBones(4);
  // Index 4 equals the count of 4 and is refused with a log line; IsBoneEnabled on a bad index
  // answers false.
  tl->SetBoneEnabled(4, false);
  EXPECT_TRUE(this->log.Has(
      "zAnimTimeline::SetBoneEnabled() - Error: boneIndex 4 is beyond the current maximum of 4 bones, call failed.\n"));
  EXPECT_FALSE(tl->IsBoneEnabled(9));
  EXPECT_TRUE(this->log.Has(
      "zAnimTimeline::IsBoneEnabled() - Error: boneIndex 9 is beyond the current maximum of 4 bones, call failed.\n"));
  // Negative indices from script are refused too, so all four bones stay enabled.
  ztest::ScriptCmd(tl, "setboneenabled").I(-1).B(false).Run();
  ztest::ScriptCmd is(tl, "isboneenabled");
  is.I(-2).Run();
  EXPECT_FALSE(is.Out()->GetB());
  for (unsigned int b = 0; b < 4; b++) EXPECT_TRUE(tl->IsBoneEnabled(b));
  tl->Release();
}

TEST_F(TimelineTest, ScriptCommandsDriveTheTimeline) {
  TestTimeline* tl = this->NewTimeline(Len(2.0f), "/usr/tl");
  // With time scale 0.5, a 1 s step gives curtime 0.5 and actual time 1.0, and the fade-in at rate
  // 1 is still under way; the next 8 s add 4, so curtime is 4.5 on the endless loop.
  this->Tcl(
      "/usr/tl.setloop true 0\n"
      "/usr/tl.setfadein 1\n"
      "/usr/tl.settimescale 0.5\n"
      "/usr/tl.play\n"
      "/usr/tl.process 1\n");
  EXPECT_EQ("true", this->Tcl("/usr/tl.isplaying"));
  EXPECT_EQ("true", this->Tcl("/usr/tl.isfadingin"));
  EXPECT_EQ("0.5", this->Tcl("/usr/tl.getcurtime"));
  EXPECT_EQ("1.0", this->Tcl("/usr/tl.getactualtime"));
  EXPECT_EQ("2.0", this->Tcl("/usr/tl.getanimlength"));
  this->Tcl("/usr/tl.process 8");
  EXPECT_EQ("4.5", this->Tcl("/usr/tl.getcurtime"));
  EXPECT_EQ("true 0", this->Tcl("/usr/tl.getloop"));
  this->Tcl("/usr/tl.pause");
  EXPECT_EQ("true", this->Tcl("/usr/tl.ispaused"));
  // No fade-out is set, so stop ends playback at once and the weight drops to 0.
  this->Tcl("/usr/tl.stop");
  EXPECT_EQ("false", this->Tcl("/usr/tl.isplaying"));
  EXPECT_EQ("0.0", this->Tcl("/usr/tl.getcurblendweight"));
  tl->Release();
}

TEST_F(TimelineTest, SavesSettingsButNotPlayback) {
  TestTimeline* tl = this->New<TestTimeline>("ztesttimeline", "/usr/tl");
  ASSERT_NE(nullptr, tl);
  // Every setter gets a value other than its default and the timeline is playing, so the file
  // shows exactly what persists.
  tl->SetLoop(true, 3);
  tl->SetFadeIn(0.25f);
  tl->SetFadeOut(4.0f);
  tl->SetFadeInPause(true);
  tl->SetFadeOutPause(true);
  tl->SetAutoFadeOut(false);
  tl->SetTimeScale(1.5f);
  tl->SetIdealBlendWeight(0.75f);
  tl->SetRepeatTime(0.5f);
  tl->SetNumBones(3);
  tl->Play();
  std::string second;
  zRoot* copyRoot = nullptr;
  const std::string first = this->SaveReloadSave(tl, second, &copyRoot);
  EXPECT_EQ(first, second);
  const char* order[] = {"setloop", "setfadein", "setfadeout", "setfadeinpause", "setfadeoutpause",
                         "setautofadeout", "settimescale", "setidealblendweight"};
  size_t at = 0;
  // Each command must appear at or after the previous one, which checks the order of the saved
  // lines.
  for (const char* cmd : order) {
    const size_t found = first.find(std::string(".") + cmd + " ", at);
    ASSERT_NE(std::string::npos, found) << cmd << "\n" << first;
    at = found;
  }
  // Repeat time, playback state and the bone count are not saved, so the copy is stopped, has 0
  // bones and has repeat time 0.
  EXPECT_EQ(std::string::npos, first.find("setrepeattime"));
  EXPECT_EQ(std::string::npos, first.find("play"));
  TestTimeline* copy = dynamic_cast<TestTimeline*>(copyRoot);
  ASSERT_NE(nullptr, copy);
  bool looping = false;
  unsigned int count = 0;
  copy->GetLoop(looping, count);
  EXPECT_TRUE(looping);
  EXPECT_EQ(3u, count);
  EXPECT_EQ(0.25f, copy->GetFadeIn());
  EXPECT_EQ(4.0f, copy->GetFadeOut());
  EXPECT_TRUE(copy->GetFadeInPause());
  EXPECT_TRUE(copy->GetFadeOutPause());
  EXPECT_FALSE(copy->GetAutoFadeOut());
  EXPECT_EQ(1.5f, copy->GetTimeScale());
  EXPECT_EQ(0.75f, copy->GetIdealBlendWeight());
  EXPECT_FALSE(copy->IsPlaying());
  EXPECT_EQ(0u, copy->GetNumBones());
  EXPECT_EQ(0.0f, copy->GetRepeatTime());
  tl->Release();
}

}  // namespace
}  // namespace mixertest
