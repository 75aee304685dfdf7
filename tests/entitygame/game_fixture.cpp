// The entity game tests' kernel.
#include "game_fixture.h"

#include <filesystem>

#include "audio/soundgen.h"
#include "audio3/zaudioserver3.h"
#include "audio3/zsoundresource.h"
#include "common/testenv.h"
#include "gui/zguipackage.h"
#include "kernel/zenv.h"
#include "kernel/zfileserver2.h"
#include "resource/zresource.h"
#include "resource/zresourceserver.h"
#include "zopenal/zopenalobj.h"

// Each class is registered only when the kernel does not already know it, so a registration made
// by the base fixture is kept. The order matters to the later steps: the resource server exists
// before the "sounds:" assign points at a fresh temporary folder, and the environment value at
// /sys/env/hwnd is set to 1 before the OpenAL server is made and opened. A failed assign or Open
// stops SetUp at the ASSERT, so `al` can still be null when TearDown runs.
void GameFixture::SetUp() {
  EntityFixture::SetUp();
  auto add = [this](const char* name, zClassInitFunc init, zClassNewFunc make) {
    if (!this->ks->FindClass(name)) this->ks->AddModule(name, init, make);
  };
  add("zresource", zresource_init, zresource_new);
  add("zresourceserver", zresourceserver_init, zresourceserver_new);
  add("zaudioserver3", zaudioserver3_init, zaudioserver3_new);
  add("zsound3", zsound3_init, zsound3_new);
  add("zsoundresource", zsoundresource_init, zsoundresource_new);
  zopenal_package(this->ks);
  zgui_package(this->ks);
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  this->dir = ztest::MakeTempDir("entitygame");
  ASSERT_TRUE(zFileServer2::Instance()->SetAssign("sounds", this->dir.c_str()));
  static_cast<zEnv*>(this->ks->New("zenv", "/sys/env/hwnd"))->SetI(1);
  this->al = static_cast<zOpenALServer*>(this->ks->New("zopenalserver", "/sys/servers/audio"));
  ASSERT_TRUE(this->al->Open());
}

// Each pointer is checked because SetUp may have stopped at a failed assertion before making it.
void GameFixture::TearDown() {
  // The entity servers and components release their sounds before the audio server goes.
  if (this->em) this->em->Release();
  // Cleared before EntityFixture::TearDown runs, so the base teardown does not see the server that
  // was just released.
  this->em = nullptr;
  // The audio server goes before the resource server, and both go before the base fixture tears
  // down the kernel.
  if (this->al) this->al->Release();
  if (this->rs) this->rs->Release();
  EntityFixture::TearDown();
}

std::string GameFixture::Sound(const std::string& name, const std::string& bytes) {
  const std::string path = this->dir + "/" + name;
  // Splitting at the last slash lets a name with folders get them made first; for example
  // "music/x.ogg" creates "<dir>/music".
  const size_t slash = path.rfind('/');
  std::filesystem::create_directories(path.substr(0, slash));
  // A failed write is only reported, and the "sounds:" path is still returned, so the test goes on
  // to fail where the sound is used.
  EXPECT_TRUE(ztest::WriteFile(path, bytes)) << path;
  return "sounds:" + name;
}

std::string GameFixture::ToneWav(double freq) {
  return soundgen::Wav(1, 22050, soundgen::Tone16(22050, 1, 22050, freq, 0.5));
}

// A null sound gives source 0, which Playing reads as not playing.
ALuint GameFixture::Source(zSound3* s) { return s ? static_cast<zOpenALObj*>(s)->GetSource() : 0; }

bool GameFixture::Playing(zSound3* s) {
  const ALuint src = Source(s);
  if (!src) return false;
  // Starts at AL_STOPPED, so a query that writes nothing reads as not playing.
  ALint state = AL_STOPPED;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

vector3 GameFixture::SourcePos(zSound3* s) {
  // The zeros remain when the query writes nothing, for example for source 0 from a null sound.
  ALfloat p[3] = {0, 0, 0};
  alGetSourcefv(Source(s), AL_POSITION, p);
  return vector3(p[0], p[1], p[2]);
}
