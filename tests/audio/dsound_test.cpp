// The DirectSound back end: the sound manager with its static and streaming
// sounds, and zDSoundServer3 with its sounds and resources, on the sound
// device's recording backend (the tests advance its clock and read what was
// mixed), plus SDL's dummy driver where real time matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio3/dsutil.h"
#include "audio3/zdsound3.h"
#include "audio3/zdsoundresource.h"
#include "audio3/zdsoundserver3.h"
#include "audio_fixture.h"
#include "common/waitfor.h"
#include "kernel/ztimeserver.h"
#include "mathlib/zmath.h"
#include "platform/zpsound_rec.h"
#include "soundgen.h"

namespace {

using soundgen::Chunk;
using soundgen::FmtBody;
using soundgen::Le32;

zpRecSound* g_rec = nullptr;
bool g_failInit = false;

zpSound* NewRecSound() {
  g_rec = new zpRecSound;
  g_rec->failInit = g_failInit;
  return g_rec;
}

// A PCM WAV file of any sample size.
std::string WavBits(int channels, int rate, int bits, const std::string& data) {
  const std::string body = std::string("WAVE") + Chunk("fmt ", FmtBody(channels, rate, bits)) + Chunk("data", data);
  return std::string("RIFF") + Le32((uint32_t)body.size()) + body;
}

// The 16-bit samples of a byte string.
std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// The bytes of a whole buffer.
std::string BufferBytes(zpSoundBuffer* b) {
  void* p = nullptr;
  uint32_t n = 0;
  if (b->Lock(0, 0, &p, &n, nullptr, nullptr, zpDSBLOCK_ENTIREBUFFER) < 0) return "";
  std::string s(static_cast<const char*>(p), n);
  b->Unlock(p, n, nullptr, 0);
  return s;
}

class DSoundTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    if (HasFatalFailure()) return;
    zdsound_package(this->ks);
    g_rec = nullptr;
    g_failInit = false;
    zpSetSoundFactory(NewRecSound);
  }
  void TearDown() override {
    for (zSound3* s : this->sounds) s->Release();
    this->sounds.clear();
    delete this->mgr;
    this->mgr = nullptr;
    if (this->ds) this->ds->Release();
    this->ds = nullptr;
    zpSetSoundFactory(nullptr);
    zTimeServer::SetCounterHook(nullptr, 0);
    AudioTest::TearDown();
  }

  // A sound manager on the recording backend.
  CSoundManager* Manager() {
    this->mgr = new CSoundManager;
    EXPECT_EQ(zpDS_OK, this->mgr->Initialize(1, zpDSSCL_PRIORITY));
    EXPECT_EQ(zpDS_OK, this->mgr->SetPrimaryBufferFormat(2, 22050, 16));
    return this->mgr;
  }
  // The DirectSound server at /sys/servers/audio, opened; what Open answered.
  bool OpenServer() {
    this->ds = static_cast<zDSoundServer3*>(this->ks->New("zdsoundserver3", "/sys/servers/audio"));
    return this->ds->Open();
  }
  // A new sound of the server with that file and flags; `ok` tells whether it loaded.
  zSound3* NewSound(const std::string& file, bool ambient, bool streaming, bool looping, bool* ok, int tracks = 5) {
    zSound3* s = this->ds->NewSound();
    this->sounds.push_back(s);
    s->SetFilename(file.c_str());
    s->SetAmbient(ambient);
    s->SetStreaming(streaming);
    s->SetLooping(looping);
    s->SetNumTracks(tracks);
    *ok = s->Load();
    return s;
  }
  // Lets the clock run in periods, refilling the stream whenever it needs it, until it stops or `maxFrames` pass.
  void Pump(CStreamSound* s, bool looped, int maxFrames) {
    const int period = g_rec->GetPeriodFrames();
    for (int done = 0; done < maxFrames; done += period) {
      g_rec->Advance(period);
      if (!s->IsSoundPlaying(0)) break;
      if (s->NeedsRefill()) s->RefillNextBlock(looped);
    }
  }
  // Starts a stream as the server does: rewound, filled from the start, played looping.
  void StartStream(CStreamSound* s, bool looped) {
    ASSERT_EQ(zpDS_OK, s->ResetAll());
    ASSERT_EQ(zpDS_OK, s->FillBufferWithSound(s->GetBuffer(0), looped));
    ASSERT_EQ(zpDS_OK, s->Play(0, zpDSBPLAY_LOOPING, 0, -1, 0, nullptr));
  }
  // One channel of the mixed output.
  static std::vector<int16_t> Channel(int c) {
    std::vector<int16_t> out;
    for (size_t i = (size_t)c; i < g_rec->output.size(); i += 2) out.push_back(g_rec->output[i]);
    return out;
  }

  CSoundManager* mgr = nullptr;
  zDSoundServer3* ds = nullptr;
  std::vector<zSound3*> sounds;
};

// Volumes in hundredths of a decibel: (0.6 v + 0.4) x 10000 - 10000 of master x sound volume.
TEST_F(DSoundTest, VolumeConversion) {
  ASSERT_TRUE(this->OpenServer());
  struct Case {
    float master;
    float volume;
    int32_t expected;
  };
  const Case cases[] = {{1.0f, 1.0f, 0},     {0.5f, 1.0f, -3000}, {1.0f, 0.5f, -3000}, {1.0f, 0.0f, -10000},
                        {0.0f, 1.0f, -10000}, {0.5f, 0.5f, -4500}, {1.0f, -1.0f, -10000}, {1.0f, 2.0f, 0}};
  zDSound3* s = static_cast<zDSound3*>(this->ds->NewSound());
  this->sounds.push_back(s);
  s->SetCategory(zAudioServer3::Speech);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.master << " x " << c.volume);
    this->ds->SetMasterVolume(zAudioServer3::Speech, c.master);
    s->SetVolume(c.volume);
    EXPECT_EQ(c.expected, s->GetDSoundVolume());
  }
}

// A WAV of 100 data bytes gives 150-byte copies with silence after the data
// (128 for 8-bit sound); the copies share the data.
TEST_F(DSoundTest, ShortStaticSoundsGet150ByteBuffers) {
  this->Manager();
  struct Case {
    const char* name;
    int bits;
    char silence;
  };
  const Case cases[] = {{"s16.wav", 16, 0}, {"s8.wav", 8, (char)128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data(100, '\0');
    for (int i = 0; i < 100; i++) data[(size_t)i] = (char)(i + 1);
    this->Write(c.name, WavBits(1, 22050, c.bits, data));
    CStaticSound* snd = nullptr;
    ASSERT_EQ(zpDS_OK, this->mgr->Create(&snd, (std::string("sounds:") + c.name).c_str(), zpDSBCAPS_CTRLVOLUME,
                                         zpDS3DALG_DEFAULT, 5));
    ASSERT_NE(nullptr, snd);
    EXPECT_EQ(150, snd->GetBufferSize());
    EXPECT_EQ(5, snd->GetNumBuffers());
    for (int i = 0; i < 5; i++) {
      EXPECT_EQ(data + std::string(50, c.silence), BufferBytes(snd->GetBuffer(i))) << "copy " << i;
    }
    delete snd;
  }
}

// With 5 copies playing, a sixth play restarts the copy the seeded generator picks.
TEST_F(DSoundTest, ASixthPlayRestartsARandomCopy) {
  this->Manager();
  this->Write("tone.wav", soundgen::Wav(1, 22050, soundgen::Tone16(2000, 1, 22050, 440.0, 0.5)));
  CStaticSound* snd = nullptr;
  ASSERT_EQ(zpDS_OK, this->mgr->Create(&snd, "sounds:tone.wav", zpDSBCAPS_CTRLVOLUME, zpDS3DALG_DEFAULT, 5));
  for (int i = 0; i < 5; i++) {
    int index = -1;
    ASSERT_EQ(zpDS_OK, snd->Play(0, zpDSBPLAY_LOOPING, 0, -1, 0, &index));
    EXPECT_EQ(i, index);  // the first free copy
  }
  g_rec->Advance(100);
  z_srand(4242);
  const int expected = z_rand() % 5;
  z_srand(4242);
  int index = -1;
  ASSERT_EQ(zpDS_OK, snd->Play(0, zpDSBPLAY_LOOPING, 0, -1, 0, &index));
  EXPECT_EQ(expected, index);
  for (int i = 0; i < 5; i++) {
    uint32_t play = 0;
    snd->GetBuffer(i)->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(i == expected ? 0u : 200u, play) << "copy " << i;
    EXPECT_TRUE(snd->IsSoundPlaying(i));
  }
  // Stopping one frees it for the next play.
  snd->Stop(3);
  EXPECT_FALSE(snd->IsSoundPlaying(3));
  snd->Play(0, 0, 0, -1, 0, &index);
  EXPECT_EQ(3, index);
  EXPECT_EQ(zpE_INVALIDARG, snd->Stop(5));
  EXPECT_FALSE(snd->IsSoundPlaying(-1));
  snd->StopAll();
  EXPECT_FALSE(snd->IsAnyPlaying());
  delete snd;
}

// Readers are chosen by the extension in lower case; other kinds, missing
// and undecodable files fail the creation with a log line.
TEST_F(DSoundTest, ReaderChoiceAndBadFiles) {
  this->Manager();
  const std::string wav = soundgen::Wav(1, 22050, soundgen::Tone16(300, 1, 22050, 440.0, 0.5));
  this->Write("upper.WAV", wav);
  this->Write("music.mp3", wav);
  this->Write("garbage.ogg", std::string(5000, 'x'));
  this->Write("garbage.wav", std::string(5000, 'x'));
  CStaticSound* snd = nullptr;
  ASSERT_EQ(zpDS_OK, this->mgr->Create(&snd, "sounds:upper.WAV", 0, zpDS3DALG_DEFAULT, 1));
  EXPECT_EQ(600, snd->GetBufferSize());
  delete snd;
  snd = nullptr;

  struct Case {
    const char* file;
    const char* logged;
  };
  const Case cases[] = {{"sounds:music.mp3", "Audio file format not supported: sounds:music.mp3\n"},
                        {"sounds:noext", "Audio file format not supported: sounds:noext\n"},
                        {"sounds:missing.wav", "cannot read the sound file 'sounds:missing.wav'"},
                        {"sounds:garbage.ogg", "cannot read the sound file 'sounds:garbage.ogg'"},
                        {"sounds:garbage.wav", "cannot read the sound file 'sounds:garbage.wav'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    this->ClearLog();
    EXPECT_LT(this->mgr->Create(&snd, c.file, 0, zpDS3DALG_DEFAULT, 1), 0);
    EXPECT_EQ(nullptr, snd);
    CStreamSound* stream = nullptr;
    EXPECT_LT(this->mgr->CreateStreaming(&stream, c.file, 0, zpDS3DALG_DEFAULT, 4, 0x8000), 0);
    EXPECT_EQ(nullptr, stream);
    EXPECT_NE(std::string::npos, this->Log().find(c.logged)) << this->Log();
  }
  EXPECT_EQ(0, g_rec->GetNumBuffers());
}

// Copy counts come from data: 1 to 64; a static sound holds at most 64 MiB.
TEST_F(DSoundTest, CopyCountsAndSizesAreChecked) {
  this->Manager();
  this->Write("tone.wav", soundgen::Wav(1, 22050, soundgen::Tone16(300, 1, 22050, 440.0, 0.5)));
  struct Case {
    int copies;
    int32_t result;
  };
  const Case cases[] = {{0, zpE_INVALIDARG}, {-1, zpE_INVALIDARG}, {65, zpE_INVALIDARG}, {1, zpDS_OK}, {64, zpDS_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    CStaticSound* snd = nullptr;
    EXPECT_EQ(c.result, this->mgr->Create(&snd, "sounds:tone.wav", 0, zpDS3DALG_DEFAULT, c.copies));
    if (snd) {
      EXPECT_EQ(c.copies, snd->GetNumBuffers());
    }
    delete snd;
  }
  EXPECT_NE(std::string::npos, this->Log().find("65 copies of 'sounds:tone.wav' asked for"));

  // One byte pair over 64 MiB of sample data.
  {
    const uint32_t n = (uint32_t)zDSMaxStaticBytes + 2;
    const std::string header = std::string("RIFF") + Le32(36 + n) + "WAVE" + Chunk("fmt ", FmtBody(1, 22050, 16)) +
                               "data" + Le32(n);
    FILE* f = fopen(this->Path("huge.wav").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(header.data(), 1, header.size(), f);
    const std::vector<char> zeros(1 << 20, 0);
    for (uint32_t left = n; left > 0;) {
      const uint32_t k = left < zeros.size() ? left : (uint32_t)zeros.size();
      fwrite(zeros.data(), 1, k, f);
      left -= k;
    }
    fclose(f);
  }
  this->ClearLog();
  CStaticSound* snd = nullptr;
  EXPECT_EQ(zpE_INVALIDARG, this->mgr->Create(&snd, "sounds:huge.wav", 0, zpDS3DALG_DEFAULT, 1));
  EXPECT_NE(std::string::npos, this->Log().find("'sounds:huge.wav' holds more than 67108864 bytes"));
  EXPECT_EQ(0, g_rec->GetNumBuffers());
}

// A static Ogg sound holds every decoded byte (the reader cannot tell its size before decoding).
TEST_F(DSoundTest, OggStaticSoundsHoldTheWholeSound) {
  this->Manager();
  const std::string path = this->Path("tone.ogg");
  ASSERT_TRUE(soundgen::EncodeOgg(path, 2, 22050, 6000, soundgen::Sine(22050, 440.0, 0.5)));
  int channels = 0;
  long long total = 0;
  const std::vector<short> ref = soundgen::DecodeReference(path, &channels, &total);
  ASSERT_EQ(12000u, ref.size());
  CStaticSound* snd = nullptr;
  ASSERT_EQ(zpDS_OK, this->mgr->Create(&snd, "sounds:tone.ogg", 0, zpDS3DALG_DEFAULT, 2));
  EXPECT_EQ((int)ref.size() * 2, snd->GetBufferSize());
  EXPECT_EQ(0, memcmp(ref.data(), BufferBytes(snd->GetBuffer(1)).data(), ref.size() * 2));
  // And plays it bit for bit at the mix rate.
  snd->Play(0, 0, 0, -1, 0, nullptr);
  g_rec->Advance(6100);
  for (size_t i = 0; i < ref.size(); i++) ASSERT_EQ(ref[i], g_rec->output[i]) << i;
  EXPECT_FALSE(snd->IsAnyPlaying());
  delete snd;
}

// A short non-looping stream plays whole, then silence, and stops once the
// bytes played reach the bytes read; a longer one plays every byte across refills.
TEST_F(DSoundTest, NonLoopingStreamsPlayWholeThenStop) {
  this->Manager();
  const int lengths[] = {11025, 77175};  // 0.5 s (inside the buffer) and 3.5 s (more than it holds)
  for (int frames : lengths) {
    SCOPED_TRACE(frames);
    const std::string data = soundgen::Tone16(frames, 1, 22050, 440.0, 0.5);
    this->Write("stream.wav", soundgen::Wav(1, 22050, data));
    CStreamSound* s = nullptr;
    ASSERT_EQ(zpDS_OK, this->mgr->CreateStreaming(&s, "sounds:stream.wav", zpDSBCAPS_CTRLVOLUME, zpDS3DALG_DEFAULT, 4,
                                                  0x8000));
    g_rec->output.clear();
    this->StartStream(s, false);
    this->Pump(s, false, 22050 * 10);
    EXPECT_FALSE(s->IsSoundPlaying(0));
    EXPECT_TRUE(s->IsFillingSilence());
    EXPECT_EQ((int64_t)data.size(), s->GetBytesRead());
    EXPECT_GE(s->GetBytesPlayed(), s->GetBytesRead());
    const std::vector<int16_t> left = Channel(0);
    const std::vector<int16_t> pcm = Samples(data);
    ASSERT_GE(left.size(), pcm.size());
    for (size_t i = 0; i < pcm.size(); i++) ASSERT_EQ(pcm[i], left[i]) << i;
    for (size_t i = pcm.size(); i < left.size(); i++) ASSERT_EQ(0, left[i]) << i;
    // It stopped at the first refill after the end of the sound had played:
    // within a block and a period of the end, or of the first lap for a short sound.
    EXPECT_LT(left.size(), std::max<size_t>(pcm.size(), 4 * 0x8000 / 2) + 0x8000 / 2 + 512);
    delete s;
  }
}

// A looping stream repeats its file without a gap; a file without sound data loops as silence.
TEST_F(DSoundTest, LoopingStreamsRepeatWithoutAGap) {
  this->Manager();
  const std::string data = soundgen::Tone16(7000, 1, 22050, 440.0, 0.5);
  this->Write("loop.wav", soundgen::Wav(1, 22050, data));
  CStreamSound* s = nullptr;
  ASSERT_EQ(zpDS_OK, this->mgr->CreateStreaming(&s, "sounds:loop.wav", 0, zpDS3DALG_DEFAULT, 4, 0x8000));
  this->StartStream(s, true);
  this->Pump(s, true, 22050 * 5);
  EXPECT_TRUE(s->IsAnyPlaying());
  const std::vector<int16_t> left = Channel(0);
  const std::vector<int16_t> pcm = Samples(data);
  ASSERT_GE(left.size(), 22050u * 5);
  for (size_t i = 0; i < left.size(); i++) ASSERT_EQ(pcm[i % pcm.size()], left[i]) << i;
  delete s;

  this->Write("empty.wav", soundgen::Wav(1, 22050, ""));
  ASSERT_EQ(zpDS_OK, this->mgr->CreateStreaming(&s, "sounds:empty.wav", 0, zpDS3DALG_DEFAULT, 4, 0x8000));
  g_rec->output.clear();
  this->StartStream(s, true);
  this->Pump(s, true, 22050 * 3);
  EXPECT_TRUE(s->IsAnyPlaying());
  for (int16_t v : g_rec->output) ASSERT_EQ(0, v);
  delete s;
}

// An Ogg stream (whose reader cannot tell its size) plays to its last sample.
TEST_F(DSoundTest, OggStreamsPlayToTheirLastSample) {
  this->Manager();
  const std::string path = this->Path("music.ogg");
  ASSERT_TRUE(soundgen::EncodeOgg(path, 2, 22050, 66150, soundgen::Sine(22050, 330.0, 0.5)));
  int channels = 0;
  long long total = 0;
  const std::vector<short> ref = soundgen::DecodeReference(path, &channels, &total);
  ASSERT_EQ(66150u * 2, ref.size());
  CStreamSound* s = nullptr;
  ASSERT_EQ(zpDS_OK, this->mgr->CreateStreaming(&s, "sounds:music.ogg", 0, zpDS3DALG_DEFAULT, 4, 0x8000));
  this->StartStream(s, false);
  this->Pump(s, false, 22050 * 10);
  EXPECT_FALSE(s->IsSoundPlaying(0));
  EXPECT_EQ((int64_t)ref.size() * 2, s->GetBytesRead());
  ASSERT_GE(g_rec->output.size(), ref.size());
  for (size_t i = 0; i < ref.size(); i++) ASSERT_EQ(ref[i], g_rec->output[i]) << i;
  for (size_t i = ref.size(); i < g_rec->output.size(); i++) ASSERT_EQ(0, g_rec->output[i]) << i;
  delete s;
}

// "Needs refill" holds exactly while the write cursor lies in the block filled last.
TEST_F(DSoundTest, NeedsRefillFollowsTheWriteCursor) {
  this->Manager();
  this->Write("long.wav", soundgen::Wav(1, 22050, soundgen::Tone16(22050 * 6, 1, 22050, 440.0, 0.5)));
  CStreamSound* s = nullptr;
  ASSERT_EQ(zpDS_OK, this->mgr->CreateStreaming(&s, "sounds:long.wav", 0, zpDS3DALG_DEFAULT, 4, 0x8000));
  this->StartStream(s, false);
  const int period = g_rec->GetPeriodFrames();
  const int blockFrames = 0x8000 / 2;  // mono 16 bit
  // Filled whole: the block filled last is the fourth; the write cursor is a period into the first.
  EXPECT_EQ(3 * 0x8000, s->GetLastBlockStart());
  EXPECT_EQ(0, s->GetNextWriteOffset());
  EXPECT_FALSE(s->NeedsRefill());
  g_rec->Advance(3 * blockFrames - period - 1);
  EXPECT_FALSE(s->NeedsRefill());
  g_rec->Advance(1);  // the write cursor enters the fourth block
  EXPECT_TRUE(s->NeedsRefill());
  ASSERT_EQ(zpDS_OK, s->RefillNextBlock(false));
  EXPECT_EQ(0, s->GetLastBlockStart());
  EXPECT_EQ(0x8000, s->GetNextWriteOffset());
  EXPECT_FALSE(s->NeedsRefill());
  g_rec->Advance(blockFrames - 1);
  EXPECT_FALSE(s->NeedsRefill());
  g_rec->Advance(1);  // the write cursor wraps into the first block
  EXPECT_TRUE(s->NeedsRefill());
  uint32_t play = 0;
  uint32_t write = 0;
  s->GetBuffer(0)->GetCurrentPosition(&play, &write);
  EXPECT_EQ(0u, write);
  EXPECT_EQ((uint32_t)(4 * blockFrames - period) * 2, play);
  delete s;
}

// A buffer marked lost is restored and refilled from its file before it plays.
TEST_F(DSoundTest, LostBuffersAreRestoredAndRefilled) {
  this->Manager();
  const std::string data = soundgen::Tone16(1000, 1, 22050, 440.0, 0.5);
  this->Write("tone.wav", soundgen::Wav(1, 22050, data));
  CStaticSound* snd = nullptr;
  ASSERT_EQ(zpDS_OK, this->mgr->Create(&snd, "sounds:tone.wav", 0, zpDS3DALG_DEFAULT, 2));
  g_rec->MarkLost(snd->GetBuffer(0), 1);
  int index = -1;
  ASSERT_EQ(zpDS_OK, snd->Play(0, 0, 0, -1, 0, &index));
  EXPECT_EQ(0, index);
  EXPECT_EQ(data, BufferBytes(snd->GetBuffer(0)));
  g_rec->Advance(1000);
  const std::vector<int16_t> pcm = Samples(data);
  for (size_t i = 0; i < pcm.size(); i++) ASSERT_EQ(pcm[i], g_rec->output[i * 2]) << i;
  delete snd;

  // A stream's buffer is refilled whole from the start of its file.
  CStreamSound* s = nullptr;
  ASSERT_EQ(zpDS_OK, this->mgr->CreateStreaming(&s, "sounds:tone.wav", 0, zpDS3DALG_DEFAULT, 4, 0x8000));
  this->StartStream(s, false);
  g_rec->Advance(300);
  g_rec->MarkLost(s->GetBuffer(0));
  ASSERT_EQ(zpDS_OK, s->RefillNextBlock(false));
  EXPECT_EQ(data + std::string(4 * 0x8000 - data.size(), '\0'), BufferBytes(s->GetBuffer(0)));
  EXPECT_EQ(0, s->GetNextWriteOffset());
  delete s;
}

// Two sounds of one file share one resource; a sixth start of five tracks reuses a copy.
TEST_F(DSoundTest, SoundsOfOneFileShareAResource) {
  ASSERT_TRUE(this->OpenServer());
  this->Write("shot.wav", soundgen::Wav(1, 22050, soundgen::Tone16(4000, 1, 22050, 440.0, 0.5)));
  bool ok = false;
  zDSound3* a = static_cast<zDSound3*>(this->NewSound("sounds:shot.wav", true, false, true, &ok));
  ASSERT_TRUE(ok);
  zDSound3* b = static_cast<zDSound3*>(this->NewSound("sounds:shot.wav", true, false, true, &ok));
  ASSERT_TRUE(ok);
  EXPECT_EQ(a->GetSoundResource(), b->GetSoundResource());
  EXPECT_EQ(1, this->rs->GetNumResources(zResource::SoundResource));
  EXPECT_EQ(5, a->GetSoundResource()->GetStaticSound()->GetNumBuffers());

  std::vector<zDSound3*> all = {a, b};
  for (int i = 0; i < 4; i++) all.push_back(static_cast<zDSound3*>(this->NewSound("sounds:shot.wav", true, false, true, &ok)));
  for (int i = 0; i < 5; i++) {
    this->ds->StartSound(all[(size_t)i]);
    EXPECT_EQ(i, all[(size_t)i]->GetBufferIndex());
    EXPECT_TRUE(all[(size_t)i]->IsPlaying());
  }
  z_srand(99);
  const int expected = z_rand() % 5;
  z_srand(99);
  this->ds->StartSound(all[5]);
  EXPECT_EQ(expected, all[5]->GetBufferIndex());
  this->ds->StopSound(all[5]);
  EXPECT_EQ(-1, all[5]->GetBufferIndex());
  EXPECT_FALSE(all[5]->IsPlaying());
  // The copy it took stopped; the others play on.
  EXPECT_FALSE(all[(size_t)expected]->IsPlaying());
  // Reset stops the sounds that play.
  this->ds->Reset();
  for (zDSound3* s : all) EXPECT_FALSE(s->IsPlaying());
}

// A "music" volume change reaches every playing music sound at the next EndScene and clears the mark.
TEST_F(DSoundTest, CategoryVolumesReachPlayingSoundsAtEndScene) {
  ASSERT_TRUE(this->OpenServer());
  this->Write("music.wav", soundgen::Wav(1, 22050, soundgen::Tone16(4000, 1, 22050, 440.0, 0.5)));
  this->Write("fx.wav", soundgen::Wav(1, 22050, soundgen::Tone16(4000, 1, 22050, 880.0, 0.5)));
  bool ok = false;
  zDSound3* m1 = static_cast<zDSound3*>(this->NewSound("sounds:music.wav", true, false, true, &ok));
  zDSound3* m2 = static_cast<zDSound3*>(this->NewSound("sounds:music.wav", true, false, true, &ok));
  zDSound3* idle = static_cast<zDSound3*>(this->NewSound("sounds:music.wav", true, false, true, &ok));
  zDSound3* fx = static_cast<zDSound3*>(this->NewSound("sounds:fx.wav", true, false, true, &ok));
  ASSERT_TRUE(ok);
  for (zDSound3* s : {m1, m2, idle}) s->SetCategory(zAudioServer3::Music);
  this->ds->BeginScene(0.0);
  this->ds->EndScene();  // the marks of the new server are cleared
  for (zDSound3* s : {m1, m2, fx}) this->ds->StartSound(s);
  auto volumeOf = [](zDSound3* s) {
    int32_t v = 1;
    s->GetSoundResource()->GetStaticSound()->GetBuffer(s->GetBufferIndex())->GetVolume(&v);
    return v;
  };
  EXPECT_EQ(0, volumeOf(m1));
  this->ds->SetMasterVolume(zAudioServer3::Music, 0.5f);
  EXPECT_TRUE(this->ds->IsCategoryChanged(zAudioServer3::Music));
  EXPECT_EQ(0, volumeOf(m1));  // not before EndScene
  this->ds->BeginScene(0.1);
  this->ds->EndScene();
  EXPECT_FALSE(this->ds->IsCategoryChanged(zAudioServer3::Music));
  EXPECT_EQ(-3000, volumeOf(m1));
  EXPECT_EQ(-3000, volumeOf(m2));
  EXPECT_EQ(0, volumeOf(fx));
  EXPECT_FALSE(idle->IsPlaying());
}

// Without an audio device Open answers false, the server counts as open, and
// Start and Update do nothing.
TEST_F(DSoundTest, WithoutADeviceTheServerRunsSilent) {
  g_failInit = true;
  EXPECT_FALSE(this->OpenServer());
  EXPECT_TRUE(this->ds->IsOpen());
  EXPECT_TRUE(this->ds->IsSilent());
  EXPECT_NE(std::string::npos, this->Log().find("no sound device"));
  this->Write("shot.wav", soundgen::Wav(1, 22050, soundgen::Tone16(400, 1, 22050, 440.0, 0.5)));
  bool ok = true;
  zSound3* s = this->NewSound("sounds:shot.wav", true, false, false, &ok);
  EXPECT_FALSE(ok);  // nothing to play it on: logged and left unloaded
  EXPECT_NE(std::string::npos, this->Log().find("Creating static sound 'sounds:shot.wav' failed!"));
  this->ds->StartSound(s);
  this->ds->UpdateSound(s);
  this->ds->StopSound(s);
  this->ds->StartSound(nullptr);  // returns before it looks at the sound
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(this->ds->BeginScene(1.0));
  this->ds->UpdateListener(zAudioListener());
  this->ds->EndScene();
  EXPECT_FALSE(this->ds->InBeginScene());
  this->ds->Close();
  EXPECT_FALSE(this->ds->IsOpen());
}

// The same on the real SDL backend when SDL's audio driver does not exist:
// the server runs silent, nothing stops the program.
TEST_F(DSoundTest, WithSdlsAudioDriverMissingTheServerRunsSilent) {
  zpSetSoundFactory(nullptr);
  const char* old = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
  const bool opened = this->OpenServer();
  if (old) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  EXPECT_FALSE(opened);
  EXPECT_TRUE(this->ds->IsOpen());
  EXPECT_TRUE(this->ds->IsSilent());
  EXPECT_NE(std::string::npos, this->Log().find("no sound device")) << this->Log();
  this->Write("shot.wav", soundgen::Wav(1, 22050, soundgen::Tone16(400, 1, 22050, 440.0, 0.5)));
  bool ok = true;
  zSound3* s = this->NewSound("sounds:shot.wav", true, false, false, &ok);
  this->ds->StartSound(s);
  this->ds->UpdateListener(zAudioListener());
  EXPECT_FALSE(s->IsPlaying());
  this->ds->Close();
  EXPECT_FALSE(this->ds->IsOpen());
}

// Sound resources refuse files the sound manager cannot use, with the load messages; the sound stays unloaded.
TEST_F(DSoundTest, BadFilesFailTheLoad) {
  ASSERT_TRUE(this->OpenServer());
  this->Write("music.mp3", "ID3");
  this->Write("stereo.wav", soundgen::Wav(2, 22050, soundgen::Tone16(400, 2, 22050, 440.0, 0.5)));
  struct Case {
    const char* file;
    bool ambient;
    bool streaming;
    const char* logged;
  };
  const Case cases[] = {
      {"sounds:music.mp3", true, false, "zDSoundServer::LoadResource(): Creating static sound 'sounds:music.mp3' failed!"},
      {"sounds:music.mp3", true, true, "zDSoundServer::LoadResource(): Creating streaming sound 'sounds:music.mp3' failed!"},
      {"sounds:none.ogg", true, true, "Creating streaming sound 'sounds:none.ogg' failed!"},
      // Positioned sounds are 3D buffers, which take mono sound only.
      {"sounds:stereo.wav", false, false, "a stereo sound cannot be played as a 3D sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    this->ClearLog();
    bool ok = true;
    zSound3* s = this->NewSound(c.file, c.ambient, c.streaming, false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(s->IsLoaded());
    EXPECT_NE(std::string::npos, this->Log().find(c.logged)) << this->Log();
  }
}

// Positioned sounds start in 3D with the sound's position and distances; the listener comes from its record.
TEST_F(DSoundTest, PositionedSoundsPlayIn3D) {
  ASSERT_TRUE(this->OpenServer());
  const std::string data = soundgen::Tone16(2205, 1, 22050, 1000.0, 0.6);
  this->Write("bell.wav", soundgen::Wav(1, 22050, data));
  bool ok = false;
  zDSound3* s = static_cast<zDSound3*>(this->NewSound("sounds:bell.wav", false, false, false, &ok));
  ASSERT_TRUE(ok);
  s->SetMinDist(1.0f);
  s->SetMaxDist(10.0f);
  matrix44 m;
  m.m[3][2] = 2.0f;  // twice the minimum distance straight ahead
  s->SetTransform(m);
  zAudioListener lis;
  this->ds->UpdateListener(lis);
  EXPECT_EQ(1.0f, g_rec->GetListener().rolloffFactor);
  EXPECT_EQ(1.0f, g_rec->GetListener().orientFront.z);
  this->ds->StartSound(s);
  ASSERT_NE(-1, s->GetBufferIndex());
  zpDS3DBuffer p;
  ASSERT_EQ(zpDS_OK, s->GetSoundResource()->GetStaticSound()->GetBuffer(s->GetBufferIndex())->Get3DParameters(&p));
  EXPECT_EQ(2.0f, p.position.z);
  EXPECT_EQ(1.0f, p.minDistance);
  EXPECT_EQ(10.0f, p.maxDistance);
  EXPECT_FALSE(s->Get3DPropertiesDirty());
  g_rec->Advance(2205);
  int peak = 0;
  int ref = 0;
  const std::vector<int16_t> pcm = Samples(data);
  for (size_t i = 0; i < pcm.size(); i++) {
    peak = std::max(peak, std::abs((int)g_rec->output[i * 2]));
    ref = std::max(ref, std::abs((int)pcm[i]));
  }
  EXPECT_NEAR(0.5, (double)peak / ref, 0.003);
  EXPECT_FALSE(s->IsPlaying());  // played to its end
}

// Streams are refilled from EndScene every 0.02 s: an Ogg stream started
// through the server plays to its end and stops.
TEST_F(DSoundTest, TheServerRefillsStreamsAtEndScene) {
  static int64_t ticks = 0;
  ticks = 0;
  zTimeServer::SetCounterHook([] { return ticks; }, 22050);
  zTimeServer::Instance()->ResetTime();
  ASSERT_TRUE(this->OpenServer());
  const std::string path = this->Path("music.ogg");
  ASSERT_TRUE(soundgen::EncodeOgg(path, 1, 22050, 88200, soundgen::Sine(22050, 330.0, 0.5)));
  int channels = 0;
  long long total = 0;
  const std::vector<short> ref = soundgen::DecodeReference(path, &channels, &total);
  bool ok = false;
  zSound3* s = this->NewSound("sounds:music.ogg", true, true, false, &ok);
  ASSERT_TRUE(ok);
  this->ds->StartSound(s);
  EXPECT_TRUE(s->IsPlaying());
  CStreamSound* stream = static_cast<zDSound3*>(s)->GetSoundResource()->GetStreamingSound();
  const int period = g_rec->GetPeriodFrames();
  for (int i = 0; i < 22050 * 8 / period && stream->IsSoundPlaying(0); i++) {
    g_rec->Advance(period);
    ticks += period;
    this->ds->BeginScene((double)ticks / 22050);
    this->ds->EndScene();
  }
  EXPECT_FALSE(stream->IsSoundPlaying(0));
  EXPECT_FALSE(s->IsPlaying());
  const std::vector<int16_t> left = Channel(0);
  ASSERT_GE(left.size(), ref.size());
  for (size_t i = 0; i < ref.size(); i++) ASSERT_EQ(ref[i], left[i]) << i;
  for (size_t i = ref.size(); i < left.size(); i++) ASSERT_EQ(0, left[i]) << i;
}

// On SDL's dummy driver a started sound's play cursor advances in real time.
TEST_F(DSoundTest, OnSdlsDummyDriverSoundsPlayInRealTime) {
  zpSetSoundFactory(nullptr);
  ASSERT_TRUE(this->OpenServer());
  this->Write("hum.wav", soundgen::Wav(1, 22050, soundgen::Tone16(22050 * 4, 1, 22050, 110.0, 0.3)));
  bool ok = false;
  zDSound3* s = static_cast<zDSound3*>(this->NewSound("sounds:hum.wav", true, false, true, &ok));
  ASSERT_TRUE(ok);
  const auto start = std::chrono::steady_clock::now();
  this->ds->StartSound(s);
  zpSoundBuffer* b = s->GetSoundResource()->GetStaticSound()->GetBuffer(s->GetBufferIndex());
  // The cursor moves on, and never ahead of the time that passed by more than a few periods.
  double played = 0.0;
  bool ahead = false;
  EXPECT_TRUE(ztest::WaitFor([&] {
    uint32_t pos = 0;
    b->GetCurrentPosition(&pos, nullptr);
    played = (double)pos / (22050 * 2);
    ahead = ahead || played > ztest::SecondsSince(start) + 0.2;
    return played > 0.2;
  })) << played;
  EXPECT_FALSE(ahead);
  EXPECT_TRUE(s->IsPlaying());
  this->ds->StopSound(s);
  EXPECT_FALSE(s->IsPlaying());
}

}  // namespace

namespace {

// Sounds from memory are not offered: the program stops with the message.
TEST(DSoundDeathTest, CreatingFromMemoryIsNotImplemented) {
  CSoundManager mgr;
  EXPECT_DEATH(mgr.CreateFromMemory(), "Sorry - not implemented yet");
}

}  // namespace
