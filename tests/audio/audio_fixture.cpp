/*
 * Provides the shared fixtures for the audio tests. AudioTest builds a fresh kernel for each test,
 * sends its log into an AudioLog that keeps the text, registers the resource, audio and OpenAL
 * modules, creates the resource server and points the "sounds" assign at a temporary folder.
 * OpenALTest adds an opened OpenAL server on top, along with helpers that create loaded sounds and
 * read buffer and source properties back through the AL API. The TearDown methods undo their SetUp
 * in reverse: the audio server is released, then the resource server, then the log handler is
 * detached before the kernel is deleted.
 */
#include "audio_fixture.h"

#include <cstdio>

#include "audio3/zsoundresource.h"
#include "common/testenv.h"
#include "common/waitfor.h"
#include "kernel/zenv.h"
#include "kernel/zfileserver2.h"
#include "resource/zresourceloader.h"

namespace {
// The message is formatted into a fixed 4096-byte buffer, and vsnprintf truncates anything longer,
// so each call adds at most 4095 characters.
void Append(std::string& out, const char* msg, va_list args) {
  char buf[4096];
  std::vsnprintf(buf, sizeof(buf), msg, args);
  out += buf;
}
}  // namespace

void AudioLog::Print(const char* msg, va_list args) { Append(this->text, msg, args); }
void AudioLog::Message(const char* msg, va_list args) { Append(this->text, msg, args); }
void AudioLog::Error(const char* msg, va_list args) {
  va_list copy;
  // A va_list can be walked only once, so stderr gets a copy and the original is still unread when
  // Append uses it.
  va_copy(copy, args);
  // Errors are echoed to stderr because that is where EXPECT_DEATH matches its message.
  std::vfprintf(stderr, msg, copy);
  va_end(copy);
  Append(this->text, msg, args);
}
void AudioLog::OutputDebug(const char* msg, va_list args) { Append(this->text, msg, args); }

void RegisterAudioClasses(zKernelServer* ks) {
  ks->AddModule("zresource", zresource_init, zresource_new);
  ks->AddModule("zresourceloader", zresourceloader_init, zresourceloader_new);
  ks->AddModule("zresourceserver", zresourceserver_init, zresourceserver_new);
  ks->AddModule("zaudioserver3", zaudioserver3_init, zaudioserver3_new);
  ks->AddModule("zsound3", zsound3_init, zsound3_new);
  ks->AddModule("zsoundresource", zsoundresource_init, zsoundresource_new);
  zopenal_package(ks);
}

void AudioTest::SetUp() {
  this->ks = new zKernelServer;
  // The handler is set before the modules are registered and the resource server is created, so
  // messages from those steps are recorded too.
  this->ks->SetLogHandler(&this->log);
  RegisterAudioClasses(this->ks);
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  this->dir = ztest::MakeTempDir("audio");
  ASSERT_TRUE(zFileServer2::Instance()->SetAssign("sounds", this->dir.c_str()));
}

void AudioTest::TearDown() {
  if (this->rs) this->rs->Release();
  this->rs = nullptr;
  // The handler is detached before the kernel is deleted, so the kernel holds no pointer to it
  // afterwards.
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
  this->ks = nullptr;
}

std::string AudioTest::Write(const std::string& name, const std::string& data) {
  const std::string p = this->Path(name);
  EXPECT_TRUE(ztest::WriteFile(p, data)) << p;
  return p;
}

void OpenALTest::SetUp() {
  AudioTest::SetUp();
  // If the base SetUp failed fatally, for example because the assign could not be set, the OpenAL
  // server is not built and al stays null.
  if (HasFatalFailure()) return;
  // The window layer publishes the window handle here; the server needs it set.
  zEnv* hwnd = static_cast<zEnv*>(this->ks->New("zenv", "/sys/env/hwnd"));
  hwnd->SetI(1);
  this->al = static_cast<zOpenALServer*>(this->ks->New("zopenalserver", "/sys/servers/audio"));
  ASSERT_TRUE(this->al->Open());
}

void OpenALTest::TearDown() {
  // al is null when SetUp stopped early, so it is released only if it exists.
  if (this->al) this->al->Release();
  this->al = nullptr;
  AudioTest::TearDown();
}

zSound3* OpenALTest::NewLoaded(const std::string& filename, bool* ok, bool looping) {
  zSound3* s = this->al->NewSound();
  EXPECT_NE(nullptr, s);
  s->SetFilename(filename.c_str());
  s->SetLooping(looping);
  *ok = s->Load();
  return s;
}

ALint OpenALTest::BufferInt(zSound3* s, ALenum param) {
  zOpenALResource* r = static_cast<zOpenALObj*>(s)->GetSoundResource();
  // The answer is -1 both when the sound has no resource and when alGetBufferi leaves v unwritten.
  if (!r) return -1;
  ALint v = -1;
  alGetBufferi(r->GetBuffer(), param, &v);
  return v;
}

float OpenALTest::Gain(zSound3* s) {
  ALfloat g = -1.0f;
  alGetSourcef(Source(s), AL_GAIN, &g);
  return g;
}

bool OpenALTest::WaitStopped(zSound3* s, double seconds) {
  // The result is WaitFor's verdict: true once IsPlaying turns false within the given seconds.
  return ztest::WaitFor([s] { return !s->IsPlaying(); }, seconds, 5);
}
