// Sound files made into DirectSound sounds: a static sound of two copies and
// a stream of four small blocks, played and refilled on the recording sound
// device. An input starting with "OggS" is read as Ogg Vorbis, anything else
// as WAV.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/soundgen.h"
#include "audio3/dsutil.h"
#include "common/fuzzenv.h"
#include "platform/zpsound_rec.h"

namespace {

// The recording device made last by NewRec; the input's calls to Advance move its playback clock
// so that the sounds play and drain.
zpRecSound* g_rec = nullptr;

zpSound* NewRec() {
  g_rec = new zpRecSound(256);
  g_rec->keepOutput = false;
  return g_rec;
}

}  // namespace

// The WAV or Ogg reader is chosen by file name, so the input is written under the name its first
// bytes point to; an input under 4 bytes is always read as WAV.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Kernel();
  const bool ogg = size >= 4 && memcmp(data, "OggS", 4) == 0;
  const std::string path = zfuzz::WriteInput(data, size, ogg ? "input.ogg" : "input.wav");
  // Installed before the manager is made, so the devices it opens are recording ones that g_rec
  // reaches.
  zpSetSoundFactory(NewRec);
  CSoundManager mgr;
  if (mgr.Initialize(1, zpDSSCL_PRIORITY) < 0) return 0;
  mgr.SetPrimaryBufferFormat(2, 22050, 16);

  CStaticSound* snd = nullptr;
  if (mgr.Create(&snd, path.c_str(), zpDSBCAPS_CTRLVOLUME | zpDSBCAPS_CTRLFREQUENCY, zpDS3DALG_DEFAULT, 2) >= 0 && snd) {
    snd->Play(0, 0, -300, 30000, 0, nullptr);
    snd->Play(0, zpDSBPLAY_LOOPING, 0, -1, 0, nullptr);
    g_rec->Advance(1000);
    delete snd;
  }
  // Two passes over the same file, the first without looping (looped 0) and the second with it,
  // since that flag goes to both the first fill and every refill.
  for (int looped = 0; looped < 2; looped++) {
    CStreamSound* s = nullptr;
    if (mgr.CreateStreaming(&s, path.c_str(), zpDSBCAPS_CTRLVOLUME, zpDS3DALG_DEFAULT, 4, 1024) < 0 || !s) continue;
    s->ResetAll();
    s->FillBufferWithSound(s->GetBuffer(0), looped != 0);
    s->Play(0, zpDSBPLAY_LOOPING, 0, -1, 0, nullptr);
    // At most 64 steps of 64, ending early once the stream stops playing.
    for (int i = 0; i < 64 && s->IsSoundPlaying(0); i++) {
      g_rec->Advance(64);
      if (s->NeedsRefill()) s->RefillNextBlock(looped != 0);
    }
    delete s;
  }
  // Cleared so that nothing later in the process opens a recording device.
  zpSetSoundFactory(nullptr);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  using namespace soundgen;
  zfuzz::WriteSeed(dir, "mono.wav", Wav(1, 22050, Tone16(300, 1, 22050, 440, 0.5)));
  zfuzz::WriteSeed(dir, "stereo.wav", Wav(2, 11025, Tone16(200, 2, 11025, 220, 0.3)));
  // The RIFF size of 42 counts "WAVE" (4), the fmt header (8) and body (16), the data header (8)
  // and its 6 bytes.
  zfuzz::WriteSeed(dir, "eight-bit.wav",
                   "RIFF" + Le32(4 + 8 + 16 + 8 + 6) + "WAVE" + Chunk("fmt ", FmtBody(1, 8000, 8)) +
                       Chunk("data", std::string("\x80\x90\xa0\x70\x60\x80", 6)));
  zfuzz::WriteSeed(dir, "empty-data.wav", Wav(1, 22050, ""));
  if (!EncodeOgg(dir + "/mono.ogg", 1, 8000, 900, Sine(8000, 440, 0.5), 0.1f)) {
    fprintf(stderr, "dsound seeds: encoding failed\n");
    exit(1);
  }
}
