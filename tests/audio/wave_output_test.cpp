// Listens to the OpenAL back end: OpenAL Soft's wave-file writer records
// what the device plays, and the recording must hold the tone that was
// played, at its length and pitch.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio3/zwavfile.h"
#include "audio_fixture.h"
#include "common/testenv.h"
#include "common/waitfor.h"
#include "kernel/zenv.h"
#include "soundgen.h"

using namespace soundgen;

namespace {

class WaveOutputTest : public AudioTest {
 protected:
  void SetUp() override {
    // The output driver is read once, at the first OpenAL call of the process.
    confDir = ztest::MakeTempDir("alsoft");
    outFile = confDir + "/out.wav";
    const std::string conf = confDir + "/alsoft.conf";
    ASSERT_TRUE(ztest::WriteFile(conf,
                                 "[general]\n"
                                 "drivers = wave\n"
                                 "channels = stereo\n"
                                 "sample-type = int16\n"
                                 "frequency = 44100\n"
                                 "dither = false\n"
                                 "output-limiter = false\n"
                                 "hrtf = false\n"
                                 "[wave]\n"
                                 "file = " + outFile + "\n"));
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    AudioTest::SetUp();
  }

  // The bytes written to the output file so far.
  uintmax_t FileSize() const {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(outFile, ec);
    return ec ? 0 : size;
  }

  std::string confDir;
  std::string outFile;
};

}  // namespace

TEST_F(WaveOutputTest, APlayedToneIsInTheWrittenFile) {
  const int rate = 44100;
  const int frames = rate / 4;  // 0.25 s
  const double freq = 440.0;
  Write("tone.wav", Wav(1, rate, Tone16(frames, 1, rate, freq, 0.5)));

  static_cast<zEnv*>(ks->New("zenv", "/sys/env/hwnd"))->SetI(1);
  zOpenALServer* al = static_cast<zOpenALServer*>(ks->New("zopenalserver", "/sys/servers/audio"));
  ASSERT_TRUE(al->Open());
  zSound3* s = al->NewSound();
  s->SetFilename("sounds:tone.wav");
  ASSERT_TRUE(s->Load()) << Log();
  // The device writes as it plays: silence before the tone, and after it.
  const uintmax_t tenth = 44100 / 10 * 4;
  EXPECT_TRUE(ztest::WaitFor([&] { return FileSize() > tenth; })) << FileSize();
  al->StartSound(s);
  EXPECT_TRUE(ztest::WaitFor([&] { return !s->IsPlaying(); }));
  const uintmax_t atEnd = FileSize();
  EXPECT_TRUE(ztest::WaitFor([&] { return FileSize() > atEnd + tenth; })) << FileSize();
  s->Release();
  al->Close();  // closing the device finishes the file
  al->Release();

  zWavFile out;
  ASSERT_TRUE(out.Open(outFile.c_str())) << Log();
  const zWaveFormatEx* fmt = out.GetFormat();
  ASSERT_EQ(2, fmt->nChannels);
  ASSERT_EQ(16, fmt->wBitsPerSample);
  ASSERT_EQ(44100u, fmt->nSamplesPerSec);
  std::vector<short> pcm((size_t)out.GetSize() / 2);
  ASSERT_EQ(out.GetSize(), out.Read(pcm.data(), out.GetSize()));
  out.Close();

  // The frames where the tone is audible (either channel above a threshold).
  const size_t total = pcm.size() / 2;
  long first = -1, last = -1;
  int peak = 0;
  for (size_t f = 0; f < total; f++) {
    const int a = std::max(std::abs((int)pcm[2 * f]), std::abs((int)pcm[2 * f + 1]));
    peak = std::max(peak, a);
    if (a > 1000) {
      if (first < 0) first = (long)f;
      last = (long)f;
    }
  }
  ASSERT_GE(first, 0) << "the recording is silent";
  EXPECT_GT(peak, 5000);
  const long span = last - first + 1;
  EXPECT_NEAR(frames, span, 150) << "tone from frame " << first << " to " << last << " of " << total;
  EXPECT_GT((long)total, span);  // silence around the tone

  // Its pitch: sign changes of the left channel over the span.
  int crossings = 0;
  for (long f = first + 1; f <= last; f++) {
    if ((pcm[2 * f - 2] < 0) != (pcm[2 * f] < 0)) crossings++;
  }
  EXPECT_NEAR(2.0 * freq * frames / rate, crossings, 6.0);
}
