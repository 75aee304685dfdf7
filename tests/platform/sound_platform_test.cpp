// The sound device's buffers and mixer on the recording backend (whose clock
// the tests advance), and the SDL backend on SDL's dummy driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/waitfor.h"
#include "platform/zpsound.h"
#include "platform/zpsound_rec.h"
#include "platform/zpsound_sdl.h"

namespace {

const double Pi = 3.14159265358979323846;

// 16-bit samples of a sine tone, every channel the same.
std::vector<int16_t> Tone(int frames, int channels, int rate, double freq, double amp) {
  std::vector<int16_t> s((size_t)frames * channels);
  for (int i = 0; i < frames; i++) {
    const int16_t v = (int16_t)std::lround(amp * std::sin(2.0 * Pi * freq * i / rate));
    for (int c = 0; c < channels; c++) s[(size_t)i * channels + c] = v;
  }
  return s;
}

// The largest magnitude of one channel of interleaved stereo output in [from, to) frames.
int Peak(const std::vector<int16_t>& out, int channel, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < to && i * 2 + channel < out.size(); i++) peak = std::max(peak, std::abs((int)out[i * 2 + channel]));
  return peak;
}

// Sign changes of one channel.
int ZeroCrossings(const std::vector<int16_t>& out, int channel) {
  int n = 0;
  for (size_t i = 1; i * 2 + channel < out.size(); i++) {
    if ((out[(i - 1) * 2 + channel] < 0) != (out[i * 2 + channel] < 0)) n++;
  }
  return n;
}

class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(zpDS_OK, this->dev.Initialise());
    ASSERT_EQ(zpDS_OK, this->dev.SetCooperativeLevel(1, zpDSSCL_PRIORITY));
  }
  void TearDown() override {
    for (zpSoundBuffer* b : this->made) delete b;
  }
  // A buffer holding `samples` in that layout, with those creation flags.
  zpSoundBuffer* Make(const std::vector<int16_t>& samples, int channels, int rate, uint32_t flags) {
    const zpSoundFormat fmt = zpMakeSoundFormat(channels, rate, 16);
    zpSoundBufferDesc desc;
    desc.flags = flags;
    desc.bufferBytes = (uint32_t)(samples.size() * 2);
    desc.format = &fmt;
    zpSoundBuffer* b = nullptr;
    EXPECT_EQ(zpDS_OK, this->dev.CreateSoundBuffer(desc, &b));
    if (!b) return nullptr;
    this->made.push_back(b);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    EXPECT_EQ(zpDS_OK, b->Lock(0, 0, &p1, &n1, nullptr, nullptr, zpDSBLOCK_ENTIREBUFFER));
    memcpy(p1, samples.data(), n1);
    EXPECT_EQ(zpDS_OK, b->Unlock(p1, n1, nullptr, 0));
    return b;
  }
  // The primary buffer with the 3D listener.
  zpSoundBuffer* Primary3D() {
    zpSoundBufferDesc desc;
    desc.flags = zpDSBCAPS_PRIMARYBUFFER | zpDSBCAPS_CTRL3D;
    zpSoundBuffer* p = nullptr;
    EXPECT_EQ(zpDS_OK, this->dev.CreateSoundBuffer(desc, &p));
    this->made.push_back(p);
    return p;
  }

  zpRecSound dev;
  std::vector<zpSoundBuffer*> made;
};

// A 1 kHz tone at the mix rate and volume 0 comes out bit for bit, stereo as
// it is and mono on both channels.
TEST_F(SoundDeviceTest, AToneAtTheMixRateComesOutBitExact) {
  const std::vector<int16_t> stereo = Tone(2205, 2, 22050, 1000.0, 12000.0);
  zpSoundBuffer* b = this->Make(stereo, 2, 22050, zpDSBCAPS_CTRLVOLUME);
  ASSERT_EQ(zpDS_OK, b->SetVolume(0));
  ASSERT_EQ(zpDS_OK, b->Play(0, 0, zpDSBPLAY_LOOPING));
  this->dev.Advance(2205 * 3 + 100);
  ASSERT_EQ((2205u * 3 + 100) * 2, this->dev.output.size());
  for (size_t i = 0; i < this->dev.output.size(); i++) {
    ASSERT_EQ(stereo[i % stereo.size()], this->dev.output[i]) << "sample " << i;
  }
  b->Stop();

  this->dev.output.clear();
  const std::vector<int16_t> mono = Tone(2205, 1, 22050, 1000.0, 12000.0);
  zpSoundBuffer* m = this->Make(mono, 1, 22050, 0);
  ASSERT_EQ(zpDS_OK, m->Play(0, 0, 0));
  this->dev.Advance(2205 + 50);
  for (size_t i = 0; i < 2205; i++) {
    ASSERT_EQ(mono[i], this->dev.output[i * 2]);
    ASSERT_EQ(mono[i], this->dev.output[i * 2 + 1]);
  }
  // Played to its end without looping: stopped, silence after it.
  uint32_t status = 0;
  m->GetStatus(&status);
  EXPECT_EQ(0u, status & zpDSBSTATUS_PLAYING);
  EXPECT_EQ(0, Peak(this->dev.output, 0, 2205));
}

// Volume and pan: 10^(hundredths / 2000) on each side, a pan lowering the other side.
TEST_F(SoundDeviceTest, VolumeAndPanGains) {
  struct Case {
    int32_t volume;
    int32_t pan;
    double left;
    double right;
  };
  const Case cases[] = {
      {0, 0, 1.0, 1.0},       {-2000, 0, 0.1, 0.1},   {-600, 0, 0.5012, 0.5012},
      {0, -10000, 1.0, 0.0},  {0, 10000, 0.0, 1.0},   {0, -2000, 1.0, 0.1},
      {0, 4000, 0.01, 1.0},   {-10000, 0, 0.0, 0.0},  {-2000, 2000, 0.01, 0.1},
  };
  const std::vector<int16_t> tone = Tone(2205, 2, 22050, 1000.0, 20000.0);
  const int ref = Peak(std::vector<int16_t>(tone.begin(), tone.end()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    this->dev.output.clear();
    zpSoundBuffer* b = this->Make(tone, 2, 22050, zpDSBCAPS_CTRLVOLUME | zpDSBCAPS_CTRLPAN);
    ASSERT_EQ(zpDS_OK, b->SetVolume(c.volume));
    ASSERT_EQ(zpDS_OK, b->SetPan(c.pan));
    ASSERT_EQ(zpDS_OK, b->Play(0, 0, 0));
    this->dev.Advance(2205);
    EXPECT_NEAR(c.left, (double)Peak(this->dev.output, 0) / ref, 0.002);
    EXPECT_NEAR(c.right, (double)Peak(this->dev.output, 1) / ref, 0.002);
    b->Stop();
  }
}

// Frequency 44,100 on a 22,050 Hz buffer plays it twice as fast: twice the zero crossings.
TEST_F(SoundDeviceTest, FrequencyResamples) {
  const std::vector<int16_t> tone = Tone(22050, 1, 22050, 500.0, 10000.0);
  zpSoundBuffer* b = this->Make(tone, 1, 22050, zpDSBCAPS_CTRLFREQUENCY);
  ASSERT_EQ(zpDS_OK, b->Play(0, 0, zpDSBPLAY_LOOPING));
  this->dev.AdvanceMs(200);
  const int original = ZeroCrossings(this->dev.output, 0);
  this->dev.output.clear();
  ASSERT_EQ(zpDS_OK, b->SetFrequency(44100));
  uint32_t f = 0;
  b->GetFrequency(&f);
  EXPECT_EQ(44100u, f);
  this->dev.AdvanceMs(200);
  const int doubled = ZeroCrossings(this->dev.output, 0);
  EXPECT_NEAR(200, original, 2);  // 500 Hz over 0.2 s
  EXPECT_NEAR(2 * original, doubled, 2);
  // The cursor moved twice as far: 0.2 s at 22,050 then 0.2 s at 44,100 frames a second.
  uint32_t play = 0;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ((4410u + 8820u) * 2 % (22050u * 2), play);
  // Linear interpolation keeps the amplitude.
  EXPECT_NEAR(10000, Peak(this->dev.output, 0), 150);
  // 0 is the format's own rate again; out of range is refused.
  EXPECT_EQ(zpDS_OK, b->SetFrequency(0));
  b->GetFrequency(&f);
  EXPECT_EQ(22050u, f);
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->SetFrequency(99));
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->SetFrequency(200001));
}

// 3D: full gain at the minimum distance, min / (min + rolloff (d - min))
// beyond it, held or muted beyond the maximum, louder on the listener's side,
// the cone between its angles.
TEST_F(SoundDeviceTest, ThreeDGains) {
  struct Case {
    const char* what;
    zpSoundVec position;
    uint32_t flags;
    float rolloff;
    zpSoundVec front;
    uint32_t inside, outside;
    zpSoundVec cone;
    int32_t coneVolume;
    double left, right;
  };
  const zpSoundVec ahead{0, 0, 1};
  const zpSoundVec up{0, 1, 0};
  const float g2 = 0.5f;               // at twice the minimum distance
  const double held = 1.0 / (1.0 + 9.0);  // min 1, max 10
  const double far = std::pow(10.0, -1.0);
  const double cone = std::pow(10.0, -2000.0 * (2.0 / 3.0) / 2000.0);
  const Case cases[] = {
      {"at the minimum distance", {0, 0, 1}, 0, 1.0f, ahead, 360, 360, ahead, 0, 1.0, 1.0},
      {"inside the minimum distance", {0, 0, 0.5f}, 0, 1.0f, ahead, 360, 360, ahead, 0, 1.0, 1.0},
      {"at twice it", {0, 0, 2}, 0, 1.0f, ahead, 360, 360, ahead, 0, g2, g2},
      {"at twice it, rolloff 2", {0, 0, 2}, 0, 2.0f, ahead, 360, 360, ahead, 0, 1.0 / 3.0, 1.0 / 3.0},
      {"behind, at twice it", {0, 0, -2}, 0, 1.0f, ahead, 360, 360, ahead, 0, g2, g2},
      {"beyond the maximum, held", {0, 0, 20}, 0, 1.0f, ahead, 360, 360, ahead, 0, held, held},
      {"beyond the maximum, muted", {0, 0, 20}, zpDSBCAPS_MUTE3DATMAXDISTANCE, 1.0f, ahead, 360, 360, ahead, 0, 0, 0},
      {"at the maximum with the mute flag", {0, 0, 10}, zpDSBCAPS_MUTE3DATMAXDISTANCE, 1.0f, ahead, 360, 360, ahead, 0,
       held, held},
      {"on the right", {1, 0, 0}, 0, 1.0f, ahead, 360, 360, ahead, 0, far, 1.0},
      {"on the left", {-1, 0, 0}, 0, 1.0f, ahead, 360, 360, ahead, 0, 1.0, far},
      {"on the right of a listener facing +x", {0, 0, -1}, 0, 1.0f, {1, 0, 0}, 360, 360, ahead, 0, far, 1.0},
      {"cone pointing at the listener", {0, 0, 1}, 0, 1.0f, ahead, 60, 240, {0, 0, -1}, -2000, 1.0, 1.0},
      {"cone pointing away", {0, 0, 1}, 0, 1.0f, ahead, 60, 240, {0, 0, 1}, -2000, 0.1, 0.1},
      {"cone across, between the angles", {0, 0, 1}, 0, 1.0f, ahead, 60, 240, {1, 0, 0}, -2000, cone, cone},
  };
  const std::vector<int16_t> tone = Tone(2205, 1, 22050, 1000.0, 20000.0);
  int ref = 0;
  for (int16_t v : tone) ref = std::max(ref, std::abs((int)v));
  zpSoundBuffer* primary = this->Primary3D();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    this->dev.output.clear();
    zpDS3DListener lis;
    lis.orientFront = c.front;
    lis.orientTop = up;
    lis.rolloffFactor = c.rolloff;
    ASSERT_EQ(zpDS_OK, primary->SetListenerParameters(lis, zpDS3D_IMMEDIATE));
    zpSoundBuffer* b = this->Make(tone, 1, 22050, zpDSBCAPS_CTRL3D | zpDSBCAPS_CTRLVOLUME | c.flags);
    zpDS3DBuffer p;
    p.position = c.position;
    p.minDistance = 1.0f;
    p.maxDistance = 10.0f;
    p.insideConeAngle = c.inside;
    p.outsideConeAngle = c.outside;
    p.coneOrientation = c.cone;
    p.coneOutsideVolume = c.coneVolume;
    ASSERT_EQ(zpDS_OK, b->Set3DParameters(p, zpDS3D_IMMEDIATE));
    ASSERT_EQ(zpDS_OK, b->Play(0, 0, 0));
    this->dev.Advance(2205);
    EXPECT_NEAR(c.left, (double)Peak(this->dev.output, 0) / ref, 0.003);
    EXPECT_NEAR(c.right, (double)Peak(this->dev.output, 1) / ref, 0.003);
    b->Stop();
  }
  // At the minimum distance straight ahead the sound is untouched, bit for bit.
  this->dev.output.clear();
  ASSERT_EQ(zpDS_OK, primary->SetListenerParameters(zpDS3DListener(), zpDS3D_IMMEDIATE));
  zpSoundBuffer* b = this->Make(tone, 1, 22050, zpDSBCAPS_CTRL3D);
  zpDS3DBuffer p;
  p.position = zpSoundVec{0, 0, 1};
  ASSERT_EQ(zpDS_OK, b->Set3DParameters(p, zpDS3D_IMMEDIATE));
  b->Play(0, 0, 0);
  this->dev.Advance(2205);
  for (size_t i = 0; i < tone.size(); i++) ASSERT_EQ(tone[i], this->dev.output[i * 2 + 1]);
}

// Deferred 3D settings wait for CommitDeferredSettings; bad records are refused.
TEST_F(SoundDeviceTest, ThreeDSettingsDeferredAndChecked) {
  zpSoundBuffer* primary = this->Primary3D();
  zpSoundBuffer* b = this->Make(Tone(441, 1, 22050, 1000.0, 1000.0), 1, 22050, zpDSBCAPS_CTRL3D);
  zpDS3DBuffer p;
  p.position = zpSoundVec{3, 0, 0};
  ASSERT_EQ(zpDS_OK, b->Set3DParameters(p, zpDS3D_DEFERRED));
  zpDS3DBuffer got;
  b->Get3DParameters(&got);
  EXPECT_EQ(0.0f, got.position.x);
  zpDS3DListener lis;
  lis.rolloffFactor = 2.0f;
  ASSERT_EQ(zpDS_OK, primary->SetListenerParameters(lis, zpDS3D_DEFERRED));
  EXPECT_EQ(1.0f, this->dev.GetListener().rolloffFactor);
  this->dev.CommitDeferredSettings();
  b->Get3DParameters(&got);
  EXPECT_EQ(3.0f, got.position.x);
  EXPECT_EQ(2.0f, this->dev.GetListener().rolloffFactor);

  zpDS3DBuffer bad = p;
  bad.size = 60;
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->Set3DParameters(bad, zpDS3D_IMMEDIATE));
  bad = p;
  bad.position.x = NAN;
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->Set3DParameters(bad, zpDS3D_IMMEDIATE));
  bad = p;
  bad.outsideConeAngle = 361;
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->Set3DParameters(bad, zpDS3D_IMMEDIATE));
  zpDS3DListener badLis;
  badLis.rolloffFactor = 11.0f;
  EXPECT_EQ(zpDSERR_INVALIDPARAM, primary->SetListenerParameters(badLis, zpDS3D_IMMEDIATE));
  // A buffer without 3D control has no 3D parameters; a secondary buffer no listener.
  zpSoundBuffer* plain = this->Make(Tone(441, 1, 22050, 1000.0, 1000.0), 1, 22050, 0);
  EXPECT_EQ(zpDSERR_CONTROLUNAVAIL, plain->Set3DParameters(p, zpDS3D_IMMEDIATE));
  EXPECT_EQ(zpE_NOINTERFACE, plain->SetListenerParameters(lis, zpDS3D_IMMEDIATE));
}

// Cursors: after 100 ms the play cursor moved 100 ms of bytes (modulo the
// size) and the write cursor leads it by one mixer period.
TEST_F(SoundDeviceTest, PlayAndWriteCursors) {
  struct Case {
    int channels;
    uint32_t bytes;
  };
  const Case cases[] = {{2, 4 * 0x8000}, {2, 4096}, {1, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    zpSoundBuffer* b = this->Make(std::vector<int16_t>(c.bytes / 2, 0), c.channels, 22050, 0);
    uint32_t play = 1;
    uint32_t write = 1;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(0u, play);
    EXPECT_EQ(0u, write);  // stopped: both at the position
    ASSERT_EQ(zpDS_OK, b->Play(0, 0, zpDSBPLAY_LOOPING));
    this->dev.AdvanceMs(100);
    b->GetCurrentPosition(&play, &write);
    const uint32_t align = 2u * c.channels;
    EXPECT_EQ(2205u * align % c.bytes, play);
    EXPECT_EQ((2205u + (uint32_t)this->dev.GetPeriodFrames()) * align % c.bytes, write);
    b->Stop();
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, write);
  }
}

// Lock hands out two regions where the range wraps, the whole buffer, or
// from the write cursor; bad ranges are refused.
TEST_F(SoundDeviceTest, LockRegions) {
  zpSoundBuffer* b = this->Make(std::vector<int16_t>(500, 0), 1, 22050, 0);  // 1000 bytes
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0;
  uint32_t n2 = 0;
  ASSERT_EQ(zpDS_OK, b->Lock(900, 300, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(100u, n1);
  EXPECT_EQ(200u, n2);
  EXPECT_EQ(static_cast<uint8_t*>(p2) + 900, static_cast<uint8_t*>(p1));
  memset(p1, 1, n1);
  memset(p2, 2, n2);
  EXPECT_EQ(zpDS_OK, b->Unlock(p1, n1, p2, n2));
  ASSERT_EQ(zpDS_OK, b->Lock(0, 0, &p1, &n1, &p2, &n2, zpDSBLOCK_ENTIREBUFFER));
  EXPECT_EQ(1000u, n1);
  EXPECT_EQ(0u, n2);
  EXPECT_EQ(1, static_cast<uint8_t*>(p1)[950]);
  EXPECT_EQ(2, static_cast<uint8_t*>(p1)[150]);
  EXPECT_EQ(0, static_cast<uint8_t*>(p1)[250]);
  b->Unlock(p1, n1, nullptr, 0);
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->Unlock(static_cast<uint8_t*>(p1) + 999, 2, nullptr, 0));
  // From the write cursor of a playing buffer.
  b->Play(0, 0, zpDSBPLAY_LOOPING);
  this->dev.Advance(100);
  uint32_t play = 0;
  uint32_t write = 0;
  b->GetCurrentPosition(&play, &write);
  uint8_t* base = static_cast<uint8_t*>(p1);
  ASSERT_EQ(zpDS_OK, b->Lock(0, 10, &p1, &n1, nullptr, nullptr, zpDSBLOCK_FROMWRITECURSOR));
  EXPECT_EQ(base + write, static_cast<uint8_t*>(p1));
  b->Unlock(p1, n1, nullptr, 0);
  // Without the second pointer only the first region is handed out.
  ASSERT_EQ(zpDS_OK, b->Lock(990, 20, &p1, &n1, nullptr, nullptr, 0));
  EXPECT_EQ(10u, n1);
  b->Unlock(p1, n1, nullptr, 0);
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->Lock(1000, 10, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->Lock(0, 0, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->SetCurrentPosition(1000));
}

// Duplicates share the data but play with their own position and settings.
TEST_F(SoundDeviceTest, DuplicatesShareTheirData) {
  const std::vector<int16_t> tone = Tone(2205, 2, 22050, 1000.0, 8000.0);
  zpSoundBuffer* b = this->Make(std::vector<int16_t>(tone.size(), 0), 2, 22050, zpDSBCAPS_CTRLVOLUME);
  b->SetVolume(-2000);
  zpSoundBuffer* dup = nullptr;
  ASSERT_EQ(zpDS_OK, this->dev.DuplicateSoundBuffer(b, &dup));
  this->made.push_back(dup);
  int32_t v = 0;
  dup->GetVolume(&v);
  EXPECT_EQ(-2000, v);
  dup->SetVolume(0);
  // Written through the original, played through the duplicate.
  void* p1 = nullptr;
  uint32_t n1 = 0;
  b->Lock(0, 0, &p1, &n1, nullptr, nullptr, zpDSBLOCK_ENTIREBUFFER);
  memcpy(p1, tone.data(), n1);
  b->Unlock(p1, n1, nullptr, 0);
  dup->Play(0, 0, 0);
  this->dev.Advance(2205);
  for (size_t i = 0; i < tone.size(); i++) ASSERT_EQ(tone[i], this->dev.output[i]);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(0u, status & zpDSBSTATUS_PLAYING);
  // Effects buffers cannot be duplicated.
  zpSoundFormat fmt = zpMakeSoundFormat(1, 22050, 16);
  zpSoundBufferDesc desc;
  desc.flags = zpDSBCAPS_CTRLFX;
  desc.bufferBytes = 100;
  desc.format = &fmt;
  zpSoundBuffer* fx = nullptr;
  ASSERT_EQ(zpDS_OK, this->dev.CreateSoundBuffer(desc, &fx));
  this->made.push_back(fx);
  zpSoundBuffer* none = nullptr;
  EXPECT_EQ(zpDSERR_INVALIDCALL, this->dev.DuplicateSoundBuffer(fx, &none));
}

// A buffer marked lost stops, refuses Lock and Play, and comes back through Restore.
TEST_F(SoundDeviceTest, LostBuffers) {
  zpSoundBuffer* b = this->Make(Tone(441, 1, 22050, 1000.0, 1000.0), 1, 22050, 0);
  b->Play(0, 0, zpDSBPLAY_LOOPING);
  this->dev.MarkLost(b, 2);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ((uint32_t)zpDSBSTATUS_BUFFERLOST, status);
  void* p1 = nullptr;
  uint32_t n1 = 0;
  EXPECT_EQ(zpDSERR_BUFFERLOST, b->Lock(0, 0, &p1, &n1, nullptr, nullptr, zpDSBLOCK_ENTIREBUFFER));
  EXPECT_EQ(zpDSERR_BUFFERLOST, b->Play(0, 0, 0));
  EXPECT_EQ(zpDSERR_BUFFERLOST, b->Restore());
  EXPECT_EQ(zpDSERR_BUFFERLOST, b->Restore());
  EXPECT_EQ(zpDS_OK, b->Restore());
  b->GetStatus(&status);
  EXPECT_EQ(0u, status);
  EXPECT_EQ(zpDS_OK, b->Lock(0, 0, &p1, &n1, nullptr, nullptr, zpDSBLOCK_ENTIREBUFFER));
  b->Unlock(p1, n1, nullptr, 0);
}

// What a buffer may be made of, and with which controls.
TEST_F(SoundDeviceTest, CreationRules) {
  struct Case {
    const char* what;
    int channels, rate, bits;
    uint16_t tag;
    uint32_t flags;
    uint32_t bytes;
    int algorithm;
    int32_t result;
  };
  const Case cases[] = {
      {"mono 8 bit", 1, 8000, 8, 1, 0, 100, 0, zpDS_OK},
      {"stereo 16 bit at 44,100", 2, 44100, 16, 1, 0, 400, 0, zpDS_OK},
      {"3 channels", 3, 22050, 16, 1, 0, 600, 0, zpDSERR_BADFORMAT},
      {"24 bit", 1, 22050, 24, 1, 0, 600, 0, zpDSERR_BADFORMAT},
      {"not PCM", 1, 22050, 16, 2, 0, 600, 0, zpDSERR_BADFORMAT},
      {"rate 99", 1, 99, 16, 1, 0, 600, 0, zpDSERR_BADFORMAT},
      {"stereo in 3D", 2, 22050, 16, 1, zpDSBCAPS_CTRL3D, 400, 0, zpDSERR_INVALIDPARAM},
      {"3D with pan", 1, 22050, 16, 1, zpDSBCAPS_CTRL3D | zpDSBCAPS_CTRLPAN, 400, 0, zpDSERR_INVALIDPARAM},
      {"3 bytes", 1, 22050, 8, 1, 0, 3, 0, zpDSERR_INVALIDPARAM},
      {"too big", 1, 22050, 8, 1, 0, zpDSBSIZE_MAX + 1, 0, zpDSERR_INVALIDPARAM},
      {"HRTF in 3D", 1, 22050, 16, 1, zpDSBCAPS_CTRL3D, 400, zpDS3DALG_HRTF_FULL, zpDS_NO_VIRTUALIZATION},
      {"HRTF without 3D", 1, 22050, 16, 1, 0, 400, zpDS3DALG_HRTF_LIGHT, zpDS_OK},
      {"in hardware", 1, 22050, 16, 1, zpDSBCAPS_LOCHARDWARE, 400, 0, zpDSERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zpSoundFormat fmt = zpMakeSoundFormat(c.channels, c.rate, c.bits);
    fmt.formatTag = c.tag;
    zpSoundBufferDesc desc;
    desc.flags = c.flags;
    desc.bufferBytes = c.bytes;
    desc.format = &fmt;
    desc.algorithm = c.algorithm;
    zpSoundBuffer* b = nullptr;
    EXPECT_EQ(c.result, this->dev.CreateSoundBuffer(desc, &b));
    EXPECT_EQ(c.result >= 0, b != nullptr);
    delete b;
  }
  // Controls the buffer was not made with are unavailable.
  zpSoundBuffer* b = this->Make(std::vector<int16_t>(100, 0), 1, 22050, 0);
  EXPECT_EQ(zpDSERR_CONTROLUNAVAIL, b->SetVolume(-100));
  EXPECT_EQ(zpDSERR_CONTROLUNAVAIL, b->SetPan(100));
  EXPECT_EQ(zpDSERR_CONTROLUNAVAIL, b->SetFrequency(11025));
  EXPECT_EQ(zpDSERR_INVALIDPARAM, b->Play(0, 5, 0));  // a priority needs a deferred buffer
  zpSoundBuffer* v = this->Make(std::vector<int16_t>(100, 0), 1, 22050, zpDSBCAPS_CTRLVOLUME);
  EXPECT_EQ(zpDSERR_INVALIDPARAM, v->SetVolume(1));
  EXPECT_EQ(zpDSERR_INVALIDPARAM, v->SetVolume(-10001));
}

// The primary format sets the output (priority level needed); 8-bit mono output mixes down.
TEST_F(SoundDeviceTest, PrimaryFormat) {
  zpSoundBufferDesc desc;
  desc.flags = zpDSBCAPS_PRIMARYBUFFER;
  zpSoundBuffer* primary = nullptr;
  ASSERT_EQ(zpDS_OK, this->dev.CreateSoundBuffer(desc, &primary));
  this->made.push_back(primary);
  zpSoundFormat fmt;
  primary->GetFormat(&fmt);
  EXPECT_EQ(2, fmt.channels);
  EXPECT_EQ(22050u, fmt.samplesPerSec);
  EXPECT_EQ(16, fmt.bitsPerSample);
  this->dev.SetCooperativeLevel(1, zpDSSCL_NORMAL);
  EXPECT_EQ(zpDSERR_PRIOLEVELNEEDED, primary->SetFormat(zpMakeSoundFormat(1, 11025, 8)));
  this->dev.SetCooperativeLevel(1, zpDSSCL_PRIORITY);
  EXPECT_EQ(zpDSERR_BADFORMAT, primary->SetFormat(zpMakeSoundFormat(6, 11025, 8)));
  ASSERT_EQ(zpDS_OK, primary->SetFormat(zpMakeSoundFormat(1, 11025, 8)));
  EXPECT_EQ(11025u, this->dev.GetOutputFormat().samplesPerSec);

  // A constant stereo buffer at the output rate: left 8192, right 0 averages to 4096, cut to 8 bits.
  std::vector<int16_t> s(200);
  for (size_t i = 0; i < s.size(); i += 2) s[i] = 8192;
  zpSoundBuffer* b = this->Make(s, 2, 11025, 0);
  b->Play(0, 0, 0);
  this->dev.Advance(100);
  ASSERT_EQ(100u, this->dev.output.size());
  for (int16_t v : this->dev.output) ASSERT_EQ(4096, v);
}

// The mixer sums every playing buffer and clips the sum.
TEST_F(SoundDeviceTest, BuffersAreSummedAndClipped) {
  zpSoundBuffer* a = this->Make(std::vector<int16_t>(200, 20000), 2, 22050, 0);
  zpSoundBuffer* b = this->Make(std::vector<int16_t>(200, 15000), 2, 22050, 0);
  zpSoundBuffer* c = this->Make(std::vector<int16_t>(200, -30000), 2, 22050, 0);
  a->Play(0, 0, 0);
  b->Play(0, 0, 0);
  this->dev.Advance(10);
  EXPECT_EQ(32767, this->dev.output[0]);
  c->Play(0, 0, 0);
  this->dev.Advance(10);
  EXPECT_EQ(5000, this->dev.output[20]);
}

// A device that goes away leaves its buffers inert.
TEST(SoundDevice, BuffersOutliveTheirDevice) {
  zpRecSound* dev = new zpRecSound;
  ASSERT_EQ(zpDS_OK, dev->Initialise());
  dev->SetCooperativeLevel(0, zpDSSCL_NORMAL);
  const zpSoundFormat fmt = zpMakeSoundFormat(1, 22050, 16);
  zpSoundBufferDesc desc;
  desc.bufferBytes = 100;
  desc.format = &fmt;
  zpSoundBuffer* b = nullptr;
  ASSERT_EQ(zpDS_OK, dev->CreateSoundBuffer(desc, &b));
  EXPECT_EQ(1, dev->GetNumBuffers());
  delete dev;
  EXPECT_EQ(zpDSERR_UNINITIALIZED, b->Play(0, 0, 0));
  EXPECT_EQ(nullptr, b->GetDevice());
  delete b;
}

// Without an audio device the recording backend and SDL (with a driver that does not exist) fail to start.
TEST(SoundDevice, NoDevice) {
  zpRecSound rec;
  rec.failInit = true;
  EXPECT_EQ(zpDSERR_NODRIVER, rec.Initialise());
  EXPECT_FALSE(rec.IsInitialised());
  zpSoundBufferDesc desc;
  zpSoundBuffer* b = nullptr;
  EXPECT_EQ(zpDSERR_UNINITIALIZED, rec.CreateSoundBuffer(desc, &b));

  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  zpSound* sdl = zpNewSdlSound();
  EXPECT_EQ(zpDSERR_NODRIVER, sdl->Initialise());
  delete sdl;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// On SDL's dummy driver a playing buffer's play cursor advances in real time.
TEST(SoundDevice, SdlDummyDriverPlaysInRealTime) {
  zpSound* dev = zpNewSdlSound();
  ASSERT_EQ(zpDS_OK, dev->Initialise());
  ASSERT_EQ(zpDS_OK, dev->SetCooperativeLevel(1, zpDSSCL_PRIORITY));
  const zpSoundFormat fmt = zpMakeSoundFormat(2, 22050, 16);
  zpSoundBufferDesc desc;
  desc.bufferBytes = 22050 * 4 * 4;  // four seconds
  desc.format = &fmt;
  zpSoundBuffer* b = nullptr;
  ASSERT_EQ(zpDS_OK, dev->CreateSoundBuffer(desc, &b));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(zpDS_OK, b->Play(0, 0, zpDSBPLAY_LOOPING));
  // The cursor moves on, and never ahead of the time that passed by more than a few periods.
  uint32_t play = 0;
  uint32_t write = 0;
  double played = 0.0;
  bool ahead = false;
  EXPECT_TRUE(ztest::WaitFor([&] {
    b->GetCurrentPosition(&play, &write);
    played = play / (22050.0 * 4);
    ahead = ahead || played > ztest::SecondsSince(start) + 0.2;
    return played > 0.25;
  })) << played;
  EXPECT_FALSE(ahead);
  EXPECT_EQ((play + (uint32_t)dev->GetPeriodFrames() * 4) % desc.bufferBytes, write);
  // Setting the primary format reopens the output, which keeps playing.
  zpSoundBufferDesc pd;
  pd.flags = zpDSBCAPS_PRIMARYBUFFER;
  zpSoundBuffer* primary = nullptr;
  ASSERT_EQ(zpDS_OK, dev->CreateSoundBuffer(pd, &primary));
  EXPECT_EQ(zpDS_OK, primary->SetFormat(zpMakeSoundFormat(2, 44100, 16)));
  uint32_t before = 0;
  b->GetCurrentPosition(&before, nullptr);
  EXPECT_TRUE(ztest::WaitFor([&] {
    uint32_t after = 0;
    b->GetCurrentPosition(&after, nullptr);
    return after != before;
  }));
  delete primary;
  delete b;
  delete dev;
}

}  // namespace
