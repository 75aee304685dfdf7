// The OpenAL back end on a machine without a sound device: OpenAL Soft is
// given only an output driver that does not exist, so no device opens. The
// server opens silent instead of stopping the program, and every sound loads
// and plays nothing.
#include <cstdlib>
#include <string>

#include "audio_fixture.h"
#include "kernel/zenv.h"
#include "soundgen.h"

namespace {

class OpenALNoDeviceTest : public AudioTest {
 protected:
  void SetUp() override {
    // The output drivers are read once, at the first OpenAL call of the process.
    setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
    AudioTest::SetUp();
    if (HasFatalFailure()) return;
    static_cast<zEnv*>(this->ks->New("zenv", "/sys/env/hwnd"))->SetI(1);
    this->al = static_cast<zOpenALServer*>(this->ks->New("zopenalserver", "/sys/servers/audio"));
  }
  void TearDown() override {
    if (this->al) this->al->Release();
    this->al = nullptr;
    AudioTest::TearDown();
  }

  zOpenALServer* al = nullptr;
};

TEST_F(OpenALNoDeviceTest, TheServerOpensSilentAndItsSoundsLoadAndPlayNothing) {
  EXPECT_FALSE(this->al->Open());
  EXPECT_TRUE(this->al->IsOpen());
  EXPECT_TRUE(this->al->IsSilent());
  EXPECT_NE(std::string::npos, this->Log().find("zOpenALServer: no sound (Default sound device not present)"))
      << this->Log();

  this->Write("tone.wav", soundgen::Wav(1, 22050, soundgen::Tone16(2205, 1, 22050, 440.0, 0.5)));
  EXPECT_TRUE(soundgen::EncodeOgg(this->Path("music.ogg"), 2, 22050, 4410, soundgen::Sine(22050, 220.0, 0.5)));
  zSound3* sounds[2] = {this->al->NewSound(), this->al->NewSound()};
  sounds[0]->SetFilename("sounds:tone.wav");
  sounds[1]->SetFilename("sounds:music.ogg");
  sounds[1]->SetLooping(true);
  sounds[1]->SetCategory(zAudioServer3::Music);
  for (zSound3* s : sounds) {
    ASSERT_TRUE(s->Load()) << s->GetFilename().Get() << "\n" << this->Log();
    zOpenALObj* obj = static_cast<zOpenALObj*>(s);
    EXPECT_EQ(-1, obj->GetIndex());
    EXPECT_EQ(0u, obj->GetSource());
    EXPECT_EQ(0u, obj->GetBuffer());
  }
  EXPECT_EQ(0, this->al->GetNumBuffers());
  EXPECT_EQ(0, this->al->GetNumSources());

  // What a frame of the world does with its sounds and its listener.
  for (zSound3* s : sounds) {
    this->al->StartSound(s);
    this->al->UpdateSound(s);
    EXPECT_FALSE(s->IsPlaying());
  }
  zAudioListener listener;
  this->al->UpdateListener(listener);
  this->al->SetMasterVolume(zAudioServer3::Music, 0.5f);
  this->al->Mute();
  this->al->Unmute();
  EXPECT_FLOAT_EQ(0.5f, this->al->GetMasterVolume(zAudioServer3::Music));
  for (zSound3* s : sounds) this->al->StopSound(s);
  // Silence is said once, at open: not per sound or per frame.
  EXPECT_EQ(std::string::npos, this->Log().find("no source to play")) << this->Log();
  EXPECT_EQ(std::string::npos, this->Log().find("alListenerfv")) << this->Log();

  this->al->Close();
  EXPECT_FALSE(this->al->IsOpen());
  EXPECT_FALSE(this->al->IsSilent());
  for (zSound3* s : sounds) {
    EXPECT_FALSE(s->IsLoaded());
    s->Release();
  }
}

}  // namespace
