// zAudioServer3: master volumes per category, mute, script commands, the
// scene bracket and Reset selecting sounds by IsPlaying.
#include <string>

#include "audio_fixture.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"

namespace {

// A sound whose playing state the test sets; counts Stop and Update.
class TestSound : public zSound3 {
 public:
  // Tests set playing directly, and Stop clears it, so the effect of the server's Reset can be
  // observed.
  bool playing = false;
  int stops = 0;
  int updates = 0;
  bool IsPlaying() override { return this->playing; }
  void Stop() override {
    this->stops++;
    this->playing = false;
  }
  void Update() override { this->updates++; }
};

}  // namespace

// Registers TestSound as class "ztestsound" derived from "zsound3", with no script commands.
Z_IMPLEMENT_CLASS_NOCMDS(TestSound, ztestsound, "zsound3")

namespace {

class AudioServerTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    if (HasFatalFailure()) return;
    // The module is added in every test because each test gets a fresh kernel.
    ks->AddModule("ztestsound", ztestsound_init, ztestsound_new);
    // zAudioServer3 is a singleton, as OrderAndSingletonAreChecked shows, so each test releases
    // its server in TearDown before the next test creates one.
    server = static_cast<zAudioServer3*>(ks->New("zaudioserver3", "/sys/servers/audio"));
  }
  void TearDown() override {
    server->Release();
    AudioTest::TearDown();
  }
  // Runs a script command by name with a string and an optional float; returns its float output.
  float Call(const char* name, const char* s, float f = 0.0f) {
    zCmdProto* proto = server->GetClass()->FindCmdByName(name);
    EXPECT_NE(nullptr, proto) << name;
    if (!proto) return -1.0f;
    zCmd* cmd = proto->NewCmd();
    // Inputs are filled according to the command's arity: "getmastervolume" gets only the string,
    // while "setmastervolume" also gets the float, for example 0.5.
    if (proto->GetNumInArgs() > 0) cmd->In()->SetS(s);
    if (proto->GetNumInArgs() > 1) cmd->In()->SetF(f);
    server->Dispatch(cmd);
    float out = 0.0f;
    // Commands without an output, such as setmastervolume or reset, make Call return 0.
    if (proto->GetNumOutArgs() > 0) out = cmd->Out()->GetF();
    proto->RelCmd(cmd);
    return out;
  }
  TestSound* NewTestSound() {
    // The sound is created through the resource server as a sound instance, which is how the
    // server's Reset and UpdateAllSounds reach it.
    return static_cast<TestSound*>(rs->NewResource("ztestsound", nullptr, zResource::SoundInstance));
  }

  zAudioServer3* server = nullptr;
};

}  // namespace

TEST_F(AudioServerTest, NewServerHasFullVolumeEverywhereAndEveryCategoryChanged) {
  EXPECT_EQ(server, zAudioServer3::Instance());
  EXPECT_FALSE(server->IsOpen());
  EXPECT_FALSE(server->IsMuted());
  for (int c = 0; c < zAudioServer3::NumCategorys; c++) {
    EXPECT_FLOAT_EQ(1.0f, server->GetMasterVolume(c));
    // A new server starts with every category marked as changed.
    EXPECT_TRUE(server->IsCategoryChanged(c));
  }
  EXPECT_TRUE(server->GetClass()->IsA("zroot"));
  // The base server answers null for both; it creates no sounds or resources itself.
  EXPECT_EQ(nullptr, server->NewSound());
  EXPECT_EQ(nullptr, server->NewSoundResource("x"));
}

TEST_F(AudioServerTest, CategoryNamesMapBothWays) {
  // Category indices follow this order: effect 0, music 1, speech 2, ambient 3.
  const char* names[] = {"effect", "music", "speech", "ambient"};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(i, zAudioServer3::StringToCategory(names[i]));
    EXPECT_STREQ(names[i], zAudioServer3::CategoryToString(i));
  }
  // Lookup is case-sensitive. FindCategory answers InvalidCategory for an unknown name, while
  // StringToCategory stops the program.
  EXPECT_EQ(zAudioServer3::InvalidCategory, zAudioServer3::FindCategory("Music"));
  EXPECT_DEATH(zAudioServer3::StringToCategory("voice"), "zAudioServer3: Invalid category string 'voice'.");
  EXPECT_DEATH(zAudioServer3::CategoryToString(4), "zAudioServer3: Invalid Category: 4!");
}

TEST_F(AudioServerTest, ScriptCommandsSetAndGetByName) {
  Call("setmastervolume", "music", 0.5f);
  EXPECT_FLOAT_EQ(0.5f, Call("getmastervolume", "music"));
  EXPECT_FLOAT_EQ(0.5f, server->GetMasterVolume(zAudioServer3::Music));
  EXPECT_FLOAT_EQ(1.0f, Call("getmastervolume", "effect"));
  // An unknown name from a script is logged and changes nothing.
  Call("setmastervolume", "voice", 0.1f);
  EXPECT_NE(std::string::npos, Log().find("zAudioServer3: Invalid category string 'voice'.")) << Log();
  // The getter outputs 0 for an unknown name instead of a volume.
  EXPECT_FLOAT_EQ(0.0f, Call("getmastervolume", "voice"));
  // Only index 1, music, holds 0.5.
  for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(c == 1 ? 0.5f : 1.0f, server->GetMasterVolume(c));
}

TEST_F(AudioServerTest, VolumeChangesAreMarkedWithTheSceneTime) {
  // The marks are cleared first, so only the change made inside the scene shows.
  for (int c = 0; c < 4; c++) server->ClearCategoryChanged(c);
  ASSERT_TRUE(server->Open());
  ASSERT_TRUE(server->BeginScene(12.5));
  server->SetMasterVolume(zAudioServer3::Speech, 0.25f);
  server->EndScene();
  EXPECT_TRUE(server->IsCategoryChanged(zAudioServer3::Speech));
  EXPECT_FALSE(server->IsCategoryChanged(zAudioServer3::Music));
  // The change time is the time that was passed to BeginScene.
  EXPECT_DOUBLE_EQ(12.5, server->GetCategoryChangeTime(zAudioServer3::Speech));
  server->Close();
}

TEST_F(AudioServerTest, UnmuteRestoresWhatWasSetBeforeMute) {
  server->SetMasterVolume(zAudioServer3::Effect, 0.7f);
  server->SetMasterVolume(zAudioServer3::Ambient, 0.2f);
  // Mute sets every category to 0 and keeps the previous values for Unmute.
  server->Mute();
  EXPECT_TRUE(server->IsMuted());
  for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(0.0f, server->GetMasterVolume(c));
  server->SetMasterVolume(zAudioServer3::Music, 0.9f);  // overwritten by Unmute
  server->Unmute();
  EXPECT_FALSE(server->IsMuted());
  EXPECT_FLOAT_EQ(0.7f, server->GetMasterVolume(zAudioServer3::Effect));
  // Music comes back as 1.0, its value at Mute, not the 0.9 set while muted.
  EXPECT_FLOAT_EQ(1.0f, server->GetMasterVolume(zAudioServer3::Music));
  EXPECT_FLOAT_EQ(1.0f, server->GetMasterVolume(zAudioServer3::Speech));
  EXPECT_FLOAT_EQ(0.2f, server->GetMasterVolume(zAudioServer3::Ambient));
  // Unmuting a server that is not muted trips the isMuted assertion.
  EXPECT_DEATH(server->Unmute(), ZTEST_ASSERT_BANNER "\nexpression: this->isMuted");
}

TEST_F(AudioServerTest, ResetStopsOnlyPlayingSoundsAndUpdateAllUpdatesThem) {
  TestSound* a = NewTestSound();
  TestSound* b = NewTestSound();
  a->playing = true;
  // Only a, which reports playing, gets updated.
  server->UpdateAllSounds();
  EXPECT_EQ(1, a->updates);
  EXPECT_EQ(0, b->updates);
  // Reset runs through the script command with no argument; it stops a and leaves b alone, since b
  // was not playing.
  Call("reset", "");
  EXPECT_EQ(1, a->stops);
  EXPECT_EQ(0, b->stops);
  EXPECT_FALSE(a->playing);
  a->Release();
  b->Release();
}

TEST_F(AudioServerTest, SoundDefaultsAndCategoryCheck) {
  zSound3* s = static_cast<zSound3*>(rs->NewResource("zsound3", nullptr, zResource::SoundInstance));
  EXPECT_EQ(5, s->GetNumTracks());
  EXPECT_FLOAT_EQ(1.0f, s->GetVolume());
  EXPECT_FLOAT_EQ(10.0f, s->GetMinDist());
  EXPECT_FLOAT_EQ(100.0f, s->GetMaxDist());
  EXPECT_EQ(0, s->GetInsideConeAngle());
  EXPECT_EQ(360, s->GetOutsideConeAngle());
  EXPECT_EQ(zAudioServer3::Effect, s->GetCategory());
  EXPECT_FALSE(s->IsPlaying());
  // The dirty flag is cleared first, so the test can see SetTransform set it again.
  s->Set3DPropertiesDirty(false);
  matrix44 m;
  m.SetTranslation(vector3(1, 2, 3));
  s->SetTransform(m);
  EXPECT_TRUE(s->Get3DPropertiesDirty());
  // The translation of the transform becomes the sound's position.
  EXPECT_TRUE(s->GetPosition().IsEqual(vector3(1, 2, 3), 0.0f));
  // Category 4 is one past the last valid index.
  EXPECT_DEATH(s->SetCategory(4), ZTEST_ASSERT_BANNER "\nexpression: c >= 0 && c < zAudioServer3::NumCategorys");
  s->Release();
}

TEST_F(AudioServerTest, OrderAndSingletonAreChecked) {
  EXPECT_DEATH(server->BeginScene(0.0), ZTEST_ASSERT_BANNER "\nexpression: this->isOpen");
  ASSERT_TRUE(server->Open());
  // The trailing newline in the expected banner keeps "s" from matching a longer expression.
  EXPECT_DEATH(server->StartSound(nullptr), ZTEST_ASSERT_BANNER "\nexpression: s\n");
  // Being open is not enough: UpdateListener also needs BeginScene.
  EXPECT_DEATH(server->UpdateListener(zAudioListener()), ZTEST_ASSERT_BANNER "\nexpression: this->inBeginScene");
  // Creating a second audio server while this one exists trips the singleton check.
  EXPECT_DEATH(ks->New("zaudioserver3", "/sys/servers/audio2"), ZTEST_ASSERT_BANNER "\nexpression: 0 == Singleton");
  server->Close();
}
