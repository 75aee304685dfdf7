// Films played as the program plays them: the video server's PlayFile opens
// the file by its path through the FFmpeg player (its own reading and
// seeking, the name given to format detection), and the frame loop triggers
// the server and draws its overlay (every due frame decoded, converted and
// uploaded) on the recording device, on a driven playback clock, until the
// film ends or 64 frames of a quarter second have passed.
//
// Input: one byte choosing the file's extension (avi, mpg, mkv, mp4, ogv,
// wav, none), then the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/testenv.h"
#include "gfx2/zd3d9server.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "packages/zdshowpackage.h"
#include "platform/zpvideo.h"
#include "video/filmwriter.h"
#include "video/zdshowserver.h"

namespace {

double g_now = 0.0;

zDShowServer* Video() {
  static zDShowServer* video = nullptr;
  if (!video) {
    zfuzz::Graphics();
    zKernelServer* ks = zfuzz::Kernel();
    ks->AddPackage(zdshow_package);
    zFileServer2::Instance()->SetAssign("shaders", (zfuzz::SourceDir() + "/data/shaders").c_str());
    zpVideoPlayer::SetDefaultBackend(zpVideoBackend::FFmpeg);
    zpVideoPlayer::SetClockHook([] { return g_now; });
    video = dynamic_cast<zDShowServer*>(ks->New("zdshowserver", "/sys/servers/video"));
    if (!video || !video->Open()) {
      fprintf(stderr, "video: the video server did not open\n");
      abort();
    }
  }
  return video;
}

// One frame of the program's loop: the video server, then the frame with its overlays.
void Frame(zDShowServer* video, zD3D9Server* gfx) {
  video->Trigger();
  if (!gfx->BeginFrame()) return;
  if (gfx->BeginScene()) gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zDShowServer* video = Video();
  zD3D9Server* gfx = zfuzz::Graphics();
  static const char* const names[] = {"input.avi", "input.mpg", "input.mkv", "input.mp4",
                                      "input.ogv", "input.wav", "input"};
  const std::string path = zfuzz::WriteInput(data + 1, size - 1, names[data[0] % 7]);
  if (!video->PlayFile(path.c_str())) {
    zfuzz::EndGraphicsInput();
    return 0;
  }
  for (int step = 0; step < 64 && video->IsPlaying(); step++) {
    Frame(video, gfx);
    g_now += 0.25;
  }
  if (video->IsPlaying()) video->Stop();
  zfuzz::EndGraphicsInput();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  const std::string tmp = zfuzz::TempDir();
  struct Seed {
    const char* name;
    char selector;
    int w, h, fps;
    vtest::Codec codec;
  };
  const Seed seeds[] = {
      {"mpeg4.avi", 0, 16, 16, 8, vtest::Codec::Mpeg4},
      {"mjpeg.avi", 0, 24, 8, 4, vtest::Codec::Mjpeg},
      {"mpeg4-named-mkv", 2, 8, 8, 8, vtest::Codec::Mpeg4},
  };
  for (const Seed& s : seeds) {
    const std::string path = tmp + "/" + s.name + ".avi";
    std::string error;
    if (!vtest::WriteFilm(path, s.w, s.h, s.fps, {0xffff0000u, 0xff00ff00u, 0xff0000ffu}, &error, s.codec)) {
      fprintf(stderr, "video seeds: %s: %s\n", s.name, error.c_str());
      exit(1);
    }
    zfuzz::WriteSeed(dir, s.name, std::string(1, s.selector) + ztest::ReadFile(path));
  }
  const std::string wav = tmp + "/sound.wav";
  if (vtest::WriteSoundOnly(wav, 0.05)) zfuzz::WriteSeed(dir, "sound.wav", std::string(1, 5) + ztest::ReadFile(wav));
}
