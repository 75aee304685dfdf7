// Sound files loaded by the program's audio server, the OpenAL one, on
// OpenAL Soft's null output: a sound whose file ends in ".wav" is checked by
// the WAV reader and decoded by ALUT, one ending in ".ogg" is decoded through
// vorbisfile reading the engine's file with the resource's own callbacks and
// sized by the resource. A sound that loads is started, updated and stopped.
//
// Input: one byte choosing the file name (even: "input.wav", odd:
// "input.ogg"), then the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/soundgen.h"
#include "audio3/zsound3.h"
#include "common/fuzzenv.h"
#include "common/testenv.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"
#include "zopenal/zopenalserver.h"

namespace {

zOpenALServer* Audio() {
  static zOpenALServer* al = nullptr;
  if (!al) {
    zKernelServer* ks = zfuzz::Kernel();
    zfuzz::Resources();
    ks->AddPackage(zopenal_package);
    // The window layer publishes the window handle there; the server needs it set.
    static_cast<zEnv*>(ks->New("zenv", "/sys/env/hwnd"))->SetI(1);
    al = static_cast<zOpenALServer*>(ks->New("zopenalserver", "/sys/servers/audio"));
    if (!al->Open()) {
      fprintf(stderr, "openal: the audio server did not open\n");
      abort();
    }
  }
  return al;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zOpenALServer* al = Audio();
  const char* name = (data[0] & 1) ? "input.ogg" : "input.wav";
  const std::string path = zfuzz::WriteInput(data + 1, size - 1, name);
  zSound3* sound = al->NewSound();
  sound->SetFilename(path.c_str());
  if (sound->Load()) {
    al->StartSound(sound);
    al->UpdateSound(sound);
    al->StopSound(sound);
  }
  sound->Release();
  if (al->GetNumBuffers() != 0 || al->GetNumSources() != 0) {
    fprintf(stderr, "openal: a released sound left %d buffers and %d sources\n", al->GetNumBuffers(),
            al->GetNumSources());
    abort();
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  using namespace soundgen;
  const std::string wav(1, '\0'), ogg(1, '\1');
  zfuzz::WriteSeed(dir, "mono.wav", wav + Wav(1, 22050, Tone16(64, 1, 22050, 440, 0.5)));
  zfuzz::WriteSeed(dir, "stereo-list.wav",
                   wav + Wav(2, 44100, Tone16(32, 2, 44100, 220, 0.3), Chunk("LIST", "INFOISFT\4\0\0\0fuzz")));
  zfuzz::WriteSeed(dir, "eight-bit.wav",
                   wav + "RIFF" + Le32(4 + 8 + 16 + 8 + 6) + "WAVE" + Chunk("fmt ", FmtBody(1, 8000, 8)) +
                       Chunk("data", std::string("\x80\x90\xa0\x70\x60\x80", 6)));
  const std::string tmp = zfuzz::TempDir();
  struct Ogg {
    const char* name;
    int channels, rate, frames;
  };
  for (const Ogg& o : {Ogg{"mono.ogg", 1, 8000, 800}, Ogg{"stereo.ogg", 2, 11025, 600}}) {
    const std::string path = tmp + "/" + o.name;
    if (!EncodeOgg(path, o.channels, o.rate, o.frames, Sine(o.rate, 440, 0.5), 0.1f)) {
      fprintf(stderr, "openal seeds: encoding failed\n");
      exit(1);
    }
    zfuzz::WriteSeed(dir, o.name, ogg + ztest::ReadFile(path));
  }
  // The program's own sounds (as far as the input length takes them).
  zfuzz::WriteSeed(dir, "block.wav", wav + ztest::ReadFile(zfuzz::SourceDir() + "/data/sounds/entity/block.wav"));
  zfuzz::WriteSeed(dir, "music.ogg", ogg + ztest::ReadFile(zfuzz::SourceDir() + "/data/sounds/music/desert_music.ogg"));
}
