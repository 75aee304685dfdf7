// Ogg Vorbis files opened and decoded through the Ogg reader.
#include <cstdint>
#include <string>

#include "audio/soundgen.h"
#include "audio3/zoggfile.h"
#include "common/fuzzenv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Kernel();
  const std::string path = zfuzz::WriteInput(data, size, "input.ogg");
  COggFile ogg;
  if (ogg.Open(path.c_str())) {
    char buf[4096];
    ogg.GetFormat();
    // Bounded: a crafted stream may decode to far more samples than it has bytes.
    for (int i = 0; i < 256 && ogg.Read(buf, sizeof(buf)) > 0; i++) {
    }
    if (ogg.Reset()) ogg.Read(buf, 64);
    ogg.Close();
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  using namespace soundgen;
  if (!EncodeOgg(dir + "/mono.ogg", 1, 8000, 800, Sine(8000, 440, 0.5), 0.1f) ||
      !EncodeOgg(dir + "/stereo.ogg", 2, 11025, 600, Sine(11025, 220, 0.4), 0.1f)) {
    fprintf(stderr, "ogg seeds: encoding failed\n");
    exit(1);
  }
}
