// zWavFile: chunks found by name through the engine's files, sizes checked
// against the file, malformed files refused.
#include <cstring>
#include <string>
#include <vector>

#include "audio3/zwavfile.h"
#include "audio_fixture.h"
#include "soundgen.h"

using namespace soundgen;

namespace {

// AudioTest as it is; the tests need nothing more.
class WavFileTest : public AudioTest {};

// 1000 bytes whose values follow their position, to see where a read starts.
std::string Ramp(int n) {
  // Byte i is i x 7 + 3 modulo 256 (byte 0 is 3, byte 1 is 10), so a read that starts at the wrong
  // offset fails the memcmp.
  std::string s((size_t)n, '\0');
  for (int i = 0; i < n; i++) s[(size_t)i] = (char)(i * 7 + 3);
  return s;
}

}  // namespace

// 1000 data bytes are read as 600, then the remaining 400, then 0 at the end; Reset goes back to
// the first data byte.
TEST_F(WavFileTest, PlainPcmReadsInPiecesAndRewinds) {
  const std::string data = Ramp(1000);
  const std::string file = Wav(2, 22050, data);
  // 12 bytes of RIFF header, 24 of fmt chunk, 8 of data chunk header.
  ASSERT_EQ(44u + 1000u, file.size());  // the classic 44-byte header
  Write("plain.wav", file);

  zWavFile wav;
  ASSERT_TRUE(wav.Open("sounds:plain.wav"));
  EXPECT_TRUE(wav.IsOpen());
  EXPECT_EQ(1000, wav.GetSize());
  const zWaveFormatEx* fmt = wav.GetFormat();
  ASSERT_NE(nullptr, fmt);
  EXPECT_EQ(1, fmt->wFormatTag);
  EXPECT_EQ(2, fmt->nChannels);
  EXPECT_EQ(22050u, fmt->nSamplesPerSec);
  EXPECT_EQ(4, fmt->nBlockAlign);
  EXPECT_EQ(16, fmt->wBitsPerSample);
  EXPECT_EQ(0, fmt->cbSize);

  std::vector<char> buf(600);
  ASSERT_EQ(600, wav.Read(buf.data(), 600));
  EXPECT_EQ(0, memcmp(buf.data(), data.data(), 600));
  ASSERT_EQ(400, wav.Read(buf.data(), 600));
  EXPECT_EQ(0, memcmp(buf.data(), data.data() + 600, 400));
  EXPECT_EQ(0, wav.Read(buf.data(), 600));

  ASSERT_TRUE(wav.Reset());
  ASSERT_EQ(600, wav.Read(buf.data(), 600));
  EXPECT_EQ(0, memcmp(buf.data(), data.data(), 600));
  wav.Close();
  EXPECT_FALSE(wav.IsOpen());
}

// Chunks are found by id, so their order is free: a LIST chunk before fmt and data before fmt both
// read. The hand-built files write 0 as the RIFF size, so the reader must not depend on that
// field.
TEST_F(WavFileTest, OtherChunksAreSkippedWhereverTheyStand) {
  const std::string data = Ramp(300);
  // The body is 4 + 4 + 4 + 5 = 17 bytes, so Chunk adds a pad byte that the reader must skip.
  const std::string list = Chunk("LIST", "INFOISFT" + Le32(5) + "zolv");  // odd-sized: padded
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"list between fmt and data", Wav(1, 8000, data, list)},
      {"list and fact", Wav(1, 8000, data, list + Chunk("fact", Le32(150)))},
      {"list before fmt", std::string("RIFF") + Le32(0) + "WAVE" + list + Chunk("fmt ", FmtBody(1, 8000, 16)) +
                              Chunk("data", data)},
      {"data before fmt", std::string("RIFF") + Le32(0) + "WAVE" + Chunk("data", data) +
                              Chunk("fmt ", FmtBody(1, 8000, 16))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("x.wav", c.file);
    zWavFile wav;
    ASSERT_TRUE(wav.Open("sounds:x.wav"));
    EXPECT_EQ(300, wav.GetSize());
    EXPECT_EQ(8000u, wav.GetFormat()->nSamplesPerSec);
    std::vector<char> buf(300);
    // Asking for 1000 bytes returns 300: a read stops at the end of the data chunk.
    ASSERT_EQ(300, wav.Read(buf.data(), 1000));
    EXPECT_EQ(0, memcmp(buf.data(), data.data(), 300));
    wav.Close();
  }
}

// 0xFFFE is WAVE_FORMAT_EXTENSIBLE; cbSize 22 follows the 16 standard bytes, and the 22 extra
// bytes must be kept in memory directly after the format structure.
TEST_F(WavFileTest, ExtensibleFormatKeepsItsExtraBytes) {
  const std::string extra = Le16(16) + Le32(3) + std::string(16, 'g');  // 22 bytes
  const std::string fmt = FmtBody(2, 44100, 16, 0xFFFE) + Le16(22) + extra;
  Write("ext.wav", std::string("RIFF") + Le32(0) + "WAVE" + Chunk("fmt ", fmt) + Chunk("data", Ramp(8)));
  zWavFile wav;
  ASSERT_TRUE(wav.Open("sounds:ext.wav"));
  const zWaveFormatEx* f = wav.GetFormat();
  EXPECT_EQ(0xFFFE, f->wFormatTag);
  ASSERT_EQ(22, f->cbSize);
  EXPECT_EQ(0, memcmp(f + 1, extra.data(), 22));
  wav.Close();
}

// Each case must fail with the same log line, and the same object must then open a good file, so a
// failed Open leaves nothing that blocks the next one. The size cases write chunk sizes far beyond
// the file's end.
TEST_F(WavFileTest, MalformedFilesAreRefused) {
  const std::string data = Ramp(100);
  const std::string fmt = Chunk("fmt ", FmtBody(1, 8000, 16));
  const std::string good = Wav(1, 8000, data);
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty file", ""},
      {"not RIFF", "RIFX" + good.substr(4)},
      {"form not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
      {"truncated data", good.substr(0, good.size() - 10)},
      {"data size beyond the file", std::string("RIFF") + Le32(0) + "WAVE" + fmt + Chunk("data", data, 0x7ffffff0)},
      {"no data chunk", std::string("RIFF") + Le32(0) + "WAVE" + fmt},
      {"no fmt chunk", std::string("RIFF") + Le32(0) + "WAVE" + Chunk("data", data)},
      {"fmt shorter than 16", std::string("RIFF") + Le32(0) + "WAVE" + Chunk("fmt ", FmtBody(1, 8000, 16).substr(0, 14)) +
                                  Chunk("data", data)},
      {"fmt running past the file", std::string("RIFF") + Le32(0) + "WAVE" + Chunk("fmt ", FmtBody(1, 8000, 16), 4000)},
      {"zero channels", std::string("RIFF") + Le32(0) + "WAVE" + Chunk("fmt ", FmtBody(0, 8000, 16)) + Chunk("data", data)},
      {"extra size beyond the fmt chunk",
       std::string("RIFF") + Le32(0) + "WAVE" + Chunk("fmt ", FmtBody(1, 8000, 16, 0xFFFE) + Le16(200)) +
           Chunk("data", data)},
      {"huge chunk before data", std::string("RIFF") + Le32(0) + "WAVE" + fmt + Chunk("LIST", "abcd", 0xfffffff0) +
                                     Chunk("data", data)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("bad.wav", c.file);
    ClearLog();
    zWavFile wav;
    EXPECT_FALSE(wav.Open("sounds:bad.wav"));
    EXPECT_FALSE(wav.IsOpen());
    EXPECT_NE(std::string::npos, Log().find("zWavFile::Open(): not a wav file (sounds:bad.wav)!")) << Log();
    // The same reader opens a good file afterwards.
    Write("good.wav", good);
    ASSERT_TRUE(wav.Open("sounds:good.wav"));
    EXPECT_EQ(100, wav.GetSize());
    wav.Close();
  }
}

// A missing file logs a message and returns false instead of aborting.
TEST_F(WavFileTest, MissingFileIsReportedNotFatal) {
  zWavFile wav;
  EXPECT_FALSE(wav.Open("sounds:nothing.wav"));
  EXPECT_NE(std::string::npos, Log().find("zWavFile::Open(): failed to open file 'sounds:nothing.wav'!")) << Log();
}

// Read before Open and Open with an empty name both hit the engine's assertion; the second also
// checks the failed expression's text.
TEST_F(WavFileTest, WrongCallOrderIsFatal) {
  EXPECT_DEATH(
      {
        zWavFile wav;
        char buf[4];
        wav.Read(buf, 4);
      },
      ZTEST_ASSERT_BANNER);
  EXPECT_DEATH(
      {
        zWavFile wav;
        wav.Open("");
      },
      ZTEST_ASSERT_BANNER "\nexpression: filename.IsValid\\(\\)");
}
