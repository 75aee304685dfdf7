// The OpenAL back end on OpenAL Soft's null output: loading generated WAV
// and Ogg files into buffers, playing, looping and stopping, category
// volumes on the sources, the slot table's limits and reuse, and files
// that must fail to load without leaving anything behind.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "common/testenv.h"
#include "kernel/zenv.h"
#include "soundgen.h"

using namespace soundgen;

namespace {

// Fixture helpers that write a generated sound into the test folder and return its name in the
// "sounds:" form that NewLoaded takes.
class OpenALServerTest : public OpenALTest {
 protected:
  // A mono 16-bit WAV tone in the test folder.
  std::string ToneWav(const std::string& name, int channels, int rate, int frames) {
    // The tone is 440 Hz at half amplitude, and Tone16 gives frames x channels 16-bit samples, so
    // the data chunk is frames x channels x 2 bytes.
    Write(name, Wav(channels, rate, Tone16(frames, channels, rate, 440.0, 0.5)));
    return "sounds:" + name;
  }
  std::string ToneOgg(const std::string& name, int channels, int rate, int frames) {
    // EXPECT rather than ASSERT, so a failed encode is recorded but the name is still returned and
    // the load that follows shows the failure as well.
    EXPECT_TRUE(EncodeOgg(Path(name), channels, rate, frames, Sine(rate, 440.0, 0.5)));
    return "sounds:" + name;
  }
};

}  // namespace

// Each case generates a file, loads it and checks the OpenAL buffer's size, channels, bits and
// rate against what was generated, so each decoder must deliver every frame as 16-bit PCM.
// Example: stereo.ogg has 3001 frames x 2 channels x 2 bytes = 12004 bytes, and the odd frame
// count shows whether a last partial block is dropped.
TEST_F(OpenALServerTest, GeneratedFilesLoadWithExactBufferSizes) {
  struct Case {
    const char* name;
    int channels;
    int rate;
    int frames;
  } cases[] = {
      {"mono.wav", 1, 22050, 1000}, {"stereo.wav", 2, 44100, 1500},
      {"mono.ogg", 1, 44100, 5000}, {"stereo.ogg", 2, 22050, 3001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name(c.name);
    // The extension picks the writer: a name containing ".wav" gets a WAV file, any other name an
    // Ogg file.
    const std::string file = name.find(".wav") != std::string::npos ? ToneWav(name, c.channels, c.rate, c.frames)
                                                                    : ToneOgg(name, c.channels, c.rate, c.frames);
    bool ok = false;
    zSound3* s = NewLoaded(file, &ok);
    ASSERT_TRUE(ok) << Log();
    EXPECT_TRUE(s->IsValid());
    EXPECT_EQ(c.frames * c.channels * 2, BufferInt(s, AL_SIZE));
    EXPECT_EQ(c.channels, BufferInt(s, AL_CHANNELS));
    EXPECT_EQ(16, BufferInt(s, AL_BITS));
    EXPECT_EQ(c.rate, BufferInt(s, AL_FREQUENCY));
    // The resource must report the same byte size as the buffer, and the source must have exactly
    // that resource's buffer attached.
    zOpenALResource* r = static_cast<zOpenALObj*>(s)->GetSoundResource();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(c.frames * c.channels * 2, r->GetByteSize());
    ALint attached = 0;
    alGetSourcei(Source(s), AL_BUFFER, &attached);
    EXPECT_EQ((ALint)r->GetBuffer(), attached);
    s->Release();
  }
  // Every instance was released inside the loop, so no buffer or source slot may remain.
  EXPECT_EQ(0, al->GetNumBuffers());
  EXPECT_EQ(0, al->GetNumSources());
}

TEST_F(OpenALServerTest, AWavWithAListChunkBeforeItsDataLoads) {
  // The LIST chunk is placed between fmt and data through Wav's `before` argument, so the loader
  // must step over a chunk it does not use. The expected 1600 bytes are 800 frames x 1 channel x
  // 2.
  const std::string list = Chunk("LIST", "INFOICMT" + Le32(7) + "a note");
  Write("list.wav", Wav(1, 8000, Tone16(800, 1, 8000, 300.0, 0.4), list));
  bool ok = false;
  zSound3* s = NewLoaded("sounds:list.wav", &ok);
  ASSERT_TRUE(ok) << Log();
  EXPECT_EQ(1600, BufferInt(s, AL_SIZE));
  s->Release();
}

TEST_F(OpenALServerTest, PlaysToItsEndLoopsAndStops) {
  bool ok = false;
  // One second: still playing when it is looked at right after its start, however late that look comes.
  zSound3* shortOne = NewLoaded(ToneWav("short.wav", 1, 22050, 22050), &ok);
  ASSERT_TRUE(ok);
  // 2205 frames at 22050 Hz is 100 ms, far shorter than the 300 ms wait below.
  zSound3* looped = NewLoaded(ToneOgg("loop.ogg", 2, 22050, 2205), &ok, true);  // 100 ms, looping
  ASSERT_TRUE(ok);
  EXPECT_FALSE(shortOne->IsPlaying());

  al->StartSound(shortOne);
  al->StartSound(looped);
  EXPECT_TRUE(shortOne->IsPlaying());
  EXPECT_TRUE(looped->IsPlaying());
  // The one-second sound must stop by itself within the wait.
  EXPECT_TRUE(WaitStopped(shortOne, 30.0));
  // 300 ms is three lengths of the looped sound, so if it still plays it restarted rather than
  // ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(looped->IsPlaying());

  // Reset stops what plays.
  al->Reset();
  EXPECT_FALSE(looped->IsPlaying());

  // A looping flag set on the instance reaches the source with Update.
  shortOne->SetLooping(true);
  // Translation, velocity and the looping flag are set on the instance only; the source is checked
  // after UpdateSound to show that call carries them over.
  matrix44 m;
  m.SetTranslation(vector3(3, 4, 5));
  shortOne->SetTransform(m);
  shortOne->SetVelocity(vector3(1, 0, -1));
  al->UpdateSound(shortOne);
  ALint loop = 0;
  alGetSourcei(Source(shortOne), AL_LOOPING, &loop);
  EXPECT_EQ(AL_TRUE, loop);
  ALfloat pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
  alGetSourcefv(Source(shortOne), AL_POSITION, pos);
  alGetSourcefv(Source(shortOne), AL_VELOCITY, vel);
  EXPECT_FLOAT_EQ(3.0f, pos[0]);
  EXPECT_FLOAT_EQ(4.0f, pos[1]);
  EXPECT_FLOAT_EQ(5.0f, pos[2]);
  EXPECT_FLOAT_EQ(-1.0f, vel[2]);
  al->StartSound(shortOne);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(shortOne->IsPlaying());
  // StopSound takes effect at once: IsPlaying is checked without waiting.
  al->StopSound(shortOne);
  EXPECT_FALSE(shortOne->IsPlaying());

  shortOne->Release();
  looped->Release();
}

// The source gain is expected to be the instance volume times its category's master volume: 0.8 x
// 0.5 = 0.4 for music, while the effect, left at its defaults, stays at 1.0. Mute drives every
// gain to 0 and Unmute brings back the same products.
TEST_F(OpenALServerTest, CategoryVolumesAndMuteReachTheSources) {
  bool ok = false;
  const std::string file = ToneWav("v.wav", 1, 22050, 500);
  zSound3* music = NewLoaded(file, &ok);
  ASSERT_TRUE(ok);
  zSound3* effect = NewLoaded(file, &ok);
  ASSERT_TRUE(ok);
  music->SetCategory(zAudioServer3::Music);
  music->SetVolume(0.8f);
  EXPECT_FLOAT_EQ(0.8f, music->GetVolume());
  EXPECT_NEAR(0.8f, Gain(music), 1e-6);

  al->SetMasterVolume(zAudioServer3::Music, 0.5f);
  EXPECT_NEAR(0.4f, Gain(music), 1e-6);
  EXPECT_NEAR(1.0f, Gain(effect), 1e-6);

  al->Mute();
  EXPECT_NEAR(0.0f, Gain(music), 1e-6);
  EXPECT_NEAR(0.0f, Gain(effect), 1e-6);
  al->Unmute();
  EXPECT_NEAR(0.4f, Gain(music), 1e-6);
  EXPECT_NEAR(1.0f, Gain(effect), 1e-6);

  // A sound moved to another category takes that category's volume at its next update.
  al->SetMasterVolume(zAudioServer3::Ambient, 0.25f);
  // The master volume is set before the category change, and the gain is read only after
  // UpdateSound, which is where the new category is applied.
  effect->SetCategory(zAudioServer3::Ambient);
  al->UpdateSound(effect);
  EXPECT_NEAR(0.25f, Gain(effect), 1e-6);
  music->Release();
  effect->Release();
}

// Each load of the same file takes its own buffer and source slot; a freed slot index is handed
// out again, and Close empties every slot.
TEST_F(OpenALServerTest, SlotsAreReusedAndCountsAreZeroAfterClose) {
  const std::string file = ToneWav("c.wav", 1, 8000, 100);
  bool ok = false;
  zSound3* a = NewLoaded(file, &ok);
  ASSERT_TRUE(ok);
  zSound3* b = NewLoaded(file, &ok);
  ASSERT_TRUE(ok);
  zSound3* c = NewLoaded(file, &ok);
  ASSERT_TRUE(ok);
  // Two sounds of one file take two slots each with its own source.
  EXPECT_EQ(3, al->GetNumBuffers());
  EXPECT_EQ(3, al->GetNumSources());
  EXPECT_NE(Source(a), Source(b));
  // b's slot index is remembered so the next load can be checked to receive that same index back.
  const int freed = static_cast<zOpenALObj*>(b)->GetIndex();
  b->Release();
  EXPECT_EQ(2, al->GetNumBuffers());
  zSound3* d = NewLoaded(file, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(freed, static_cast<zOpenALObj*>(d)->GetIndex());
  EXPECT_EQ(3, al->GetNumSources());

  al->StartSound(a);
  ClearLog();
  // Close runs while a is playing; the log must hold no "releasing slot" message.
  al->Close();
  // Sources go before the buffers they play: no slot reports an OpenAL error.
  EXPECT_EQ(std::string::npos, Log().find("releasing slot")) << Log();
  EXPECT_EQ(0, al->GetNumBuffers());
  EXPECT_EQ(0, al->GetNumSources());
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_FALSE(d->IsLoaded());
  EXPECT_FALSE(a->IsPlaying());
  // The resource server's byte count for sound resources falls to 0 as well.
  EXPECT_EQ(0, rs->GetResourceByteSize(zResource::SoundResource));
  // Stop of a sound that is not loaded does nothing.
  a->Stop();
  for (zSound3* s : {a, c, d}) s->Release();
  ASSERT_TRUE(al->Open());  // TearDown closes it again
}

// MaxBufSrc loads fill the table (256 by the counts checked below); one more load must fail and
// change no count.
TEST_F(OpenALServerTest, The257thSimultaneousLoadFailsCleanly) {
  const std::string file = ToneWav("m.wav", 1, 8000, 16);
  std::vector<zSound3*> sounds;
  bool ok = false;
  for (int i = 0; i < zOpenALServer::MaxBufSrc; i++) {
    sounds.push_back(NewLoaded(file, &ok));
    ASSERT_TRUE(ok) << "load " << i << ": " << Log();
  }
  EXPECT_EQ(256, al->GetNumSources());
  ClearLog();
  zSound3* extra = NewLoaded(file, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(extra->IsLoaded());
  // A failed load leaves the instance with index -1, holding no slot.
  EXPECT_EQ(-1, static_cast<zOpenALObj*>(extra)->GetIndex());
  EXPECT_EQ(256, al->GetNumBuffers());
  EXPECT_EQ(256, al->GetNumSources());
  EXPECT_NE(std::string::npos, Log().find("all 256 buffer and source slots are in use")) << Log();
  // The failed load left no resource of its own behind.
  EXPECT_EQ(256, rs->GetNumResources(zResource::SoundResource));

  // After one slot is freed, the same failed instance loads by calling Load again, and the source
  // count is back at 256.
  sounds.back()->Release();
  sounds.pop_back();
  EXPECT_TRUE(extra->Load());
  EXPECT_EQ(256, al->GetNumSources());
  extra->Release();
  for (zSound3* s : sounds) s->Release();
  EXPECT_EQ(0, al->GetNumSources());
}

// Each bad file must fail the load, log its message exactly once, and leave no buffer, source or
// sound resource. Cases with `write` false either have no file at all or, for six.ogg, use the
// six-channel file encoded before the loop.
TEST_F(OpenALServerTest, BadFilesFailTheLoadAndLeaveNothingBehind) {
  const std::string good = Wav(1, 8000, Tone16(400, 1, 8000, 440, 0.5));
  ASSERT_TRUE(EncodeOgg(Path("six.ogg"), 6, 8000, 2000, Sine(8000, 300, 0.3)));
  struct Case {
    const char* name;
    std::string data;  // not written when empty and `write` is false
    bool write;
    const char* message;
  } cases[] = {
      {"missing.wav", "", false, "alutLoadWAVFile"},
      {"garbage.wav", std::string(300, 'z'), true, "alutLoadWAVFile"},
      {"truncated.wav", good.substr(0, good.size() - 100), true, "alutLoadWAVFile"},
      {"notriff.wav", "RIFX" + good.substr(4), true, "alutLoadWAVFile"},
      {"upper.WAV", good, true, "Unknown format: 'WAV'"},
      {"noext", good, true, "Unknown format: ''"},
      {"missing.ogg", "", false, "zOpenALResource unable to load"},
      {"garbage.ogg", std::string(5000, 'q'), true, "OggVorbis error: ov_open_callbacks() said OV_ENOTVORBIS"},
      {"wav-inside.ogg", good, true, "OggVorbis error: ov_open_callbacks() said"},
      {"six.ogg", "", false, "only mono and stereo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write) Write(c.name, c.data);
    ClearLog();
    // ok starts true, so the false checked below must come from NewLoaded.
    bool ok = true;
    zSound3* s = NewLoaded(std::string("sounds:") + c.name, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(s->IsLoaded());
    EXPECT_NE(std::string::npos, Log().find(c.message)) << Log();
    // find and rfind give the same position only when the message appears once.
    EXPECT_EQ(Log().find(c.message), Log().rfind(c.message)) << "said once:\n" << Log();
    // A sound that did not load has nothing to play, and updating or stopping it does nothing.
    EXPECT_EQ(0u, Source(s));
    EXPECT_EQ(0u, static_cast<zOpenALObj*>(s)->GetBuffer());
    al->UpdateSound(s);
    al->StopSound(s);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(0, al->GetNumBuffers());
    EXPECT_EQ(0, al->GetNumSources());
    EXPECT_EQ(0, rs->GetNumResources(zResource::SoundResource));
    s->Release();
  }
}

// Noise keeps the file large (above 20000 bytes) so a 300-byte damaged stretch 60% of the way in
// lies well inside the audio. 88200 frames at 44100 Hz is two seconds of stereo; the loaded size
// must be above 0, below the full 88200 x 4 = 352800 bytes, and a multiple of 4, that is whole
// stereo 16-bit frames.
TEST_F(OpenALServerTest, AnOggDamagedInTheMiddleLoadsWhatCanBeDecoded) {
  ASSERT_TRUE(EncodeOgg(Path("d.ogg"), 2, 44100, 88200, Noise(0.3)));
  std::string bytes = ztest::ReadFile(Path("d.ogg"));
  ASSERT_GT(bytes.size(), 20000u);
  Damage(bytes, bytes.size() * 6 / 10, 300);
  Write("d.ogg", bytes);
  bool ok = false;
  zSound3* s = NewLoaded("sounds:d.ogg", &ok);
  ASSERT_TRUE(ok) << Log();
  const ALint size = BufferInt(s, AL_SIZE);
  EXPECT_GT(size, 0);
  EXPECT_LT(size, 88200 * 4);
  EXPECT_EQ(0, size % 4);
  s->Release();
}

// The listener position comes from the translation and its orientation from the matrix rows: the
// "at" vector is the negated third row and the "up" vector the second row; x and z of "at" and y
// of "up" are checked.
TEST_F(OpenALServerTest, ListenerFollowsTheTransform) {
  zAudioListener l;
  matrix44 m;
  m.RotateY(0.5f);
  m.SetTranslation(vector3(7, 8, 9));
  l.SetTransform(m);
  l.SetVelocity(vector3(0.5f, 0, 0));
  al->UpdateListener(l);
  ALfloat pos[3], vel[3], ori[6];
  alGetListenerfv(AL_POSITION, pos);
  alGetListenerfv(AL_VELOCITY, vel);
  alGetListenerfv(AL_ORIENTATION, ori);
  EXPECT_FLOAT_EQ(7.0f, pos[0]);
  EXPECT_FLOAT_EQ(9.0f, pos[2]);
  EXPECT_FLOAT_EQ(0.5f, vel[0]);
  EXPECT_FLOAT_EQ(-m.m[2][0], ori[0]);
  EXPECT_FLOAT_EQ(-m.m[2][2], ori[2]);
  EXPECT_FLOAT_EQ(m.m[1][1], ori[4]);
}

// NewSoundResource with an existing name returns the same object, and each of the two handles is
// released once.
TEST_F(OpenALServerTest, SoundsAreMadeByClassThroughTheResourceServer) {
  zSound3* s = al->NewSound();
  EXPECT_TRUE(s->IsA("zopenalobj"));
  EXPECT_TRUE(s->IsA("zsound3"));
  EXPECT_EQ(s->GetParent(), rs->GetResourcePool(zResource::SoundInstance));
  zSoundResource* r1 = al->NewSoundResource("shared");
  zSoundResource* r2 = al->NewSoundResource("shared");
  EXPECT_EQ(r1, r2);
  EXPECT_TRUE(r1->IsA("zopenalresource"));
  r1->Release();
  r2->Release();
  EXPECT_FALSE(s->IsPlaying());
  s->Stop();  // never loaded: nothing happens
  s->Release();
  // The server made by the fixture is the one Instance returns.
  EXPECT_EQ(al, zOpenALServer::Instance());
}

using OpenALDeathTest = AudioTest;

// Open dies with this message when "/sys/env/hwnd" is not set; the wave output test sets it to 1
// before opening.
TEST_F(OpenALDeathTest, OpenNeedsTheWindowHandle) {
  EXPECT_DEATH(
      {
        zOpenALServer* al = static_cast<zOpenALServer*>(ks->New("zopenalserver", "/sys/servers/audio"));
        al->Open();
      },
      "/sys/env/hwnd is NULL -- perhaps zWin32LogHandler::OpenWindow\\(\\) has not been called.");
}

