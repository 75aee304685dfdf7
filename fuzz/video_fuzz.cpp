// Film files opened by the FFmpeg film player and played to their end on a
// driven playback clock, every frame converted.
#include <cstdint>
#include <memory>
#include <string>

#include "common/fuzzenv.h"
#include "common/testenv.h"
#include "platform/zpvideo.h"
#include "video/filmwriter.h"

namespace {

double g_now = 0.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zpVideoPlayer::SetClockHook([] { return g_now; });
  std::string error;
  std::unique_ptr<zpVideoPlayer> player(zpOpenFFmpegVideoMemory(data, size, &error));
  if (!player) return 0;
  int w = 0, h = 0;
  if (player->GetVideoSize(w, h) && (w <= 0 || h <= 0 || w > zpVideoPlayer::MaxDimension ||
                                     h > zpVideoPlayer::MaxDimension)) {
    __builtin_trap();  // a refused size was let through
  }
  player->SetWindowPosition(0, 0, w, h);
  if (!player->Run(&error)) return 0;
  // A quarter second a step, at most 64 steps: long films stop there.
  for (int step = 0; step < 64; step++) {
    g_now += 0.25;
    int code = 0;
    int pitch = 0;
    const uint8_t* frame = player->GetFrame(pitch);
    if (frame && h > 0) {
      volatile uint8_t last = frame[size_t(h - 1) * size_t(pitch) + size_t(pitch) - 1];
      (void)last;
    }
    if (player->GetEvent(code)) break;
  }
  player->TakeError();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  const std::string tmp = zfuzz::TempDir();
  struct Seed {
    const char* name;
    int w, h, fps;
    vtest::Codec codec;
  };
  const Seed seeds[] = {
      {"mpeg4.avi", 16, 16, 8, vtest::Codec::Mpeg4},
      {"mjpeg.avi", 24, 8, 4, vtest::Codec::Mjpeg},
  };
  for (const Seed& s : seeds) {
    const std::string path = tmp + "/" + s.name;
    std::string error;
    if (!vtest::WriteFilm(path, s.w, s.h, s.fps, {0xffff0000u, 0xff00ff00u, 0xff0000ffu}, &error, s.codec)) {
      zfuzz::WriteSeed(dir, s.name, "");
      continue;
    }
    zfuzz::WriteSeed(dir, s.name, ztest::ReadFile(path));
  }
  const std::string wav = tmp + "/sound.wav";
  if (vtest::WriteSoundOnly(wav, 0.05)) zfuzz::WriteSeed(dir, "sound.wav", ztest::ReadFile(wav));
}
