// RIFF WAVE files opened and read through the WAV reader.
#include <cstdint>
#include <string>

#include "audio/soundgen.h"
#include "audio3/zwavfile.h"
#include "common/fuzzenv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Kernel();
  const std::string path = zfuzz::WriteInput(data, size, "input.wav");
  zWavFile wav;
  if (wav.Open(path.c_str())) {
    char buf[1024];
    wav.GetFormat();
    wav.GetSize();
    // The loop reads until Read returns 0 or less, which drains the data to its end.
    while (wav.Read(buf, sizeof(buf)) > 0) {
    }
    // After the end, a rewind and a 7-byte read, a count that need not match whole samples.
    if (wav.Reset()) wav.Read(buf, 7);
    wav.Close();
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  using namespace soundgen;
  zfuzz::WriteSeed(dir, "mono.wav", Wav(1, 22050, Tone16(64, 1, 22050, 440, 0.5)));
  zfuzz::WriteSeed(dir, "stereo-list.wav",
                   Wav(2, 44100, Tone16(32, 2, 44100, 220, 0.3), Chunk("LIST", "INFOISFT\4\0\0\0fuzz")));
  zfuzz::WriteSeed(dir, "eight-bit.wav",
                   "RIFF" + Le32(4 + 8 + 16 + 8 + 6) + "WAVE" + Chunk("fmt ", FmtBody(1, 8000, 8)) +
                       Chunk("data", std::string("\x80\x90\xa0\x70\x60\x80", 6)));
}
