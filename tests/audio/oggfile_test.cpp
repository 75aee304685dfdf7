// COggFile: packet-level decoding that, read in any piece size, gives
// exactly what vorbisfile decodes; end of stream, rewinding, broken files
// and clipping.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "audio3/zoggfile.h"
#include "common/testenv.h"
#include "audio_fixture.h"
#include "soundgen.h"

using namespace soundgen;

namespace {

// Fixture helpers that encode a sine tone into the test folder and read a COggFile to its end, as
// the tests below use them.
class OggFileTest : public AudioTest {
 protected:
  // Encodes a tone into the test folder; returns the native path.
  std::string Tone(const std::string& name, int channels, int rate, int frames, double amplitude = 0.5) {
    // The file written at this native path is opened by the tests as "sounds:" plus the same name.
    const std::string p = Path(name);
    EXPECT_TRUE(EncodeOgg(p, channels, rate, frames, Sine(rate, 440.0, amplitude)));
    return p;
  }

  // Reads the whole stream in pieces of `piece` bytes.
  static std::vector<short> ReadAll(COggFile& ogg, int piece) {
    std::vector<short> all;
    std::vector<char> buf((size_t)piece);
    // Whole frames are required of every read, e.g. 4 bytes for stereo 16-bit; a zero-byte read at
    // the end passes the check as well.
    const int frameBytes = ogg.GetFormat()->nBlockAlign;
    for (;;) {
      const int n = ogg.Read(buf.data(), piece);
      EXPECT_EQ(0, n % frameBytes);
      // The frame check comes first so the final, empty read is checked too.
      if (n <= 0) break;
      const short* s = reinterpret_cast<const short*>(buf.data());
      // Each sample is 2 bytes, so n bytes give n / 2 shorts.
      all.insert(all.end(), s, s + n / 2);
    }
    return all;
  }
};

}  // namespace

// Each case decodes one encoded tone twice, with vorbisfile and with COggFile read in the given
// piece size. A piece of 1001 bytes for stereo is no whole number of 4-byte frames, so each read
// can return at most 1000; a piece of 2 for mono reads one sample at a time.
TEST_F(OggFileTest, PiecesConcatenateToWhatVorbisfileDecodes) {
  struct Case {
    int channels;
    int rate;
    int frames;
    int piece;
  } cases[] = {
      {2, 44100, 20000, 8192}, {2, 44100, 20000, 1001}, {1, 22050, 9000, 4096}, {1, 22050, 9000, 2}, {2, 8000, 700, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.frames << " frames, pieces of " << c.piece);
    const std::string p = Tone("t.ogg", c.channels, c.rate, c.frames);
    int refChannels = 0;
    long long total = 0;
    const std::vector<short> ref = DecodeReference(p, &refChannels, &total);
    ASSERT_EQ(c.channels, refChannels);
    ASSERT_EQ(c.frames, total);
    ASSERT_EQ((size_t)c.frames * c.channels, ref.size());

    COggFile ogg;
    ASSERT_TRUE(ogg.Open("sounds:t.ogg"));
    const zWaveFormatEx* fmt = ogg.GetFormat();
    EXPECT_EQ(1, fmt->wFormatTag);
    EXPECT_EQ(c.channels, fmt->nChannels);
    EXPECT_EQ((uint32_t)c.rate, fmt->nSamplesPerSec);
    EXPECT_EQ(16, fmt->wBitsPerSample);
    EXPECT_EQ(c.channels * 2, fmt->nBlockAlign);
    EXPECT_EQ((uint32_t)(c.channels * 2 * c.rate), fmt->nAvgBytesPerSec);
    EXPECT_EQ(0, ogg.GetSize());

    const std::vector<short> got = ReadAll(ogg, c.piece);
    ASSERT_EQ(ref.size(), got.size());
    // Samples must match exactly, not just closely.
    EXPECT_TRUE(ref == got);
    EXPECT_TRUE(ogg.IsDone());
    ogg.Close();
  }
}

TEST_F(OggFileTest, StereoReadsGiveWholePiecesThenTheRestThenNothing) {
  Tone("s.ogg", 2, 44100, 5000);
  COggFile ogg;
  ASSERT_TRUE(ogg.Open("sounds:s.ogg"));
  std::vector<char> buf(8192);
  // 8192 bytes over 4 bytes per stereo frame is 2048 frames.
  EXPECT_EQ(8192, ogg.Read(buf.data(), 8192));  // 2048 frames
  EXPECT_EQ(8192, ogg.Read(buf.data(), 8192));  // 4096 frames
  // The 0x55 fill shows that Read zeroes the part of the buffer past the data: 904 frames are
  // left, giving 3616 bytes and 4576 zero bytes after them.
  memset(buf.data(), 0x55, buf.size());
  const int rest = ogg.Read(buf.data(), 8192);
  EXPECT_EQ((5000 - 4096) * 4, rest);
  for (size_t i = (size_t)rest; i < buf.size(); i++) ASSERT_EQ(0, buf[i]) << "byte " << i;
  // Once the stream has ended, every further read returns 0.
  EXPECT_EQ(0, ogg.Read(buf.data(), 8192));
  EXPECT_EQ(0, ogg.Read(buf.data(), 8192));
  // A buffer at an odd address is filled as well.
  ASSERT_TRUE(ogg.Reset());
  // 4001 bytes round down to 1000 whole stereo frames, or 4000 bytes.
  EXPECT_EQ(4000, ogg.Read(buf.data() + 1, 4001));
  ogg.Close();
}

TEST_F(OggFileTest, ResetStartsOverWithTheSameSamples) {
  Tone("r.ogg", 1, 22050, 6000);
  COggFile ogg;
  ASSERT_TRUE(ogg.Open("sounds:r.ogg"));
  const std::vector<short> first = ReadAll(ogg, 3000);
  ASSERT_TRUE(ogg.Reset());
  std::vector<char> buf(1000);
  // 1000 bytes are the first 500 mono samples, compared byte for byte with the first full read.
  ASSERT_EQ(1000, ogg.Read(buf.data(), 1000));
  EXPECT_EQ(0, memcmp(buf.data(), first.data(), 1000));
  ASSERT_TRUE(ogg.Reset());
  // Pieces of 1554 bytes are 777 mono frames, so the reads end in a short last piece.
  EXPECT_TRUE(first == ReadAll(ogg, 777 * 2));
  ogg.Close();
}

TEST_F(OggFileTest, FilesThatAreNoVorbisStreamsFailToOpen) {
  const std::string good = [&] {
    Tone("g.ogg", 1, 8000, 4000);
    return ztest::ReadFile(Path("g.ogg"));
  }();
  ASSERT_GT(good.size(), 200u);
  // The end of the first page (27-byte header, one lacing value, the identification packet).
  const size_t firstPage = 27 + 1 + (unsigned char)good[27];
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  } cases[] = {
      {"a WAV file", Wav(1, 8000, Tone16(100, 1, 8000, 440, 0.5)), "Input does not appear to be an Ogg bitstream."},
      {"an empty file", "", "Input does not appear to be an Ogg bitstream."},
      {"only the first page", good.substr(0, firstPage), "End of file before finding all Vorbis headers!"},
      {"a broken identification packet", good.substr(0, 28) + std::string(firstPage - 28, 'x') + good.substr(firstPage),
       nullptr},
  };
  // The case with a broken identification packet checks only that Open fails, not which message is
  // logged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("bad.ogg", c.file);
    // The log is cleared so that a message match can come only from this Open.
    ClearLog();
    COggFile ogg;
    EXPECT_FALSE(ogg.Open("sounds:bad.ogg"));
    EXPECT_FALSE(ogg.IsOpen());
    if (c.message) {
      EXPECT_NE(std::string::npos, Log().find(c.message)) << Log();
    }
  }
}

TEST_F(OggFileTest, CorruptDataInsideTheStreamIsSkipped) {
  ASSERT_TRUE(EncodeOgg(Path("c.ogg"), 2, 44100, 88200, Noise(0.3)));
  std::string bytes = ztest::ReadFile(Path("c.ogg"));
  ASSERT_GT(bytes.size(), 20000u);
  // 300 bytes at 60% of the file are damaged, well past the headers, so Open can still succeed.
  Damage(bytes, bytes.size() * 6 / 10, 300);
  Write("c.ogg", bytes);
  COggFile ogg;
  ASSERT_TRUE(ogg.Open("sounds:c.ogg")) << bytes.size() << Log();
  const std::vector<short> got = ReadAll(ogg, 8192);
  EXPECT_GT(got.size(), 0u);
  // A full decode would be 88200 stereo frames, or 176400 samples.
  EXPECT_LT(got.size(), 88200u * 2);  // the broken page's audio is lost, the rest decodes
  EXPECT_NE(std::string::npos, Log().find("Corrupt or missing data in bitstream; continuing...")) << Log();
  ogg.Close();
}

// Samples are scaled by 32767 and truncated toward zero, so 0.5 gives 16383.5, which becomes
// 16383. Only values below -1 can reach -32768, and those are flagged as clipped. NaN gives 0 and
// is not flagged.
TEST_F(OggFileTest, SamplesBecome16BitsTruncatedAndClipped) {
  struct Case {
    float in;
    short out;
    bool clipped;
  } cases[] = {
      {1.0f, 32767, false},     {-1.0f, -32767, false},  {0.0f, 0, false},         {-0.5f, -16383, false},
      {0.5f, 16383, false},     {-1.5f, -32768, true},   {2.0f, 32767, true},      {1e30f, 32767, true},
      {-1e30f, -32768, true},   {std::numeric_limits<float>::quiet_NaN(), 0, false},
  };
  for (const Case& c : cases) {
    bool clipped = false;
    EXPECT_EQ(c.out, COggFile::FloatToPcm16(c.in, clipped)) << c.in;
    EXPECT_EQ(c.clipped, clipped) << c.in;
  }
}

// An amplitude of 1.5 pushes decoded samples past full scale, while 0.3 stays within range, so
// only the loud file should log clipping.
TEST_F(OggFileTest, ClippingIsLoggedOnlyWhenItHappens) {
  Tone("quiet.ogg", 1, 22050, 8000, 0.3);
  Tone("loud.ogg", 1, 22050, 8000, 1.5);
  for (const char* name : {"sounds:quiet.ogg", "sounds:loud.ogg"}) {
    ClearLog();
    COggFile ogg;
    ASSERT_TRUE(ogg.Open(name));
    const std::vector<short> all = ReadAll(ogg, 4096);
    ogg.Close();
    const bool loud = strstr(name, "loud") != nullptr;
    EXPECT_EQ(loud, Log().find("Clipping in frame ") != std::string::npos) << name;
    if (loud) {
      int extremes = 0;
      for (short s : all) extremes += (s == 32767 || s == -32768);
      // More than 100 samples at the limits show that the clipped samples land on 32767 and
      // -32768.
      EXPECT_GT(extremes, 100);
    }
  }
}

// Open logs the stream's comment tags, its channel count and rate, and the encoder line.
TEST_F(OggFileTest, LogsWhatItFindsInTheHeaders) {
  Tone("h.ogg", 2, 32000, 1000);
  COggFile ogg;
  ASSERT_TRUE(ogg.Open("sounds:h.ogg"));
  EXPECT_NE(std::string::npos, Log().find("COggFile::Open:TITLE=test tone\n")) << Log();
  EXPECT_NE(std::string::npos, Log().find("COggFile::Open:\nBitstream is 2 channel, 32000Hz\n")) << Log();
  EXPECT_NE(std::string::npos, Log().find("COggFile::Open:Encoded by: ")) << Log();
  ogg.Close();
}
