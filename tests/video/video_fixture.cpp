/*
 * Builds the video test fixture on the graphics test kernel. The constructor registers three
 * server modules, points the player's clock hook at the fixture's `now`, empties the recording
 * player's films and log, and makes the input server. Start must run before Frame: it opens the
 * display, picks the player backend, then makes and opens the video server. Frame feeds one
 * frame's key events, triggers the video server, presents a blue-cleared scene and reads the back
 * buffer back. The destructor releases the servers and restores the hook and default backend.
 */
#include "video_fixture.h"

#include <cstdlib>

#include "common/testenv.h"
#include "kernel/zclass.h"

Z_DECLARE_MODULE(zinputserver);
Z_DECLARE_MODULE(zvideoserver);
Z_DECLARE_MODULE(zdshowserver);

namespace vtest {

VideoTest::VideoTest() : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh", "ztexture2", "zd3d9texture"}) {
  Z_ADD_MODULE(this->ks, zinputserver);
  Z_ADD_MODULE(this->ks, zvideoserver);
  Z_ADD_MODULE(this->ks, zdshowserver);
  // The hook reads `now` through `this`, so the destructor must clear it before the fixture is
  // gone.
  zpVideoPlayer::SetClockHook([this] { return this->now; });
  // Both are static on the class, so films and log left by an earlier test would otherwise carry
  // over.
  zpRecordingVideoPlayer::ClearFilms();
  zpRecordingVideoPlayer::ClearLog();
  this->dir = ztest::MakeTempDir("video");
  this->is = static_cast<zInputServer*>(this->ks->New("zinputserver", "/sys/servers/input"));
}

VideoTest::~VideoTest() {
  // `video` stays null when Start was never called or its first assertion failed, so it is checked
  // before use.
  if (this->video) {
    if (this->video->IsOpen()) this->video->Close();
    this->video->Release();
  }
  if (this->is) this->is->Release();
  this->Close();
  zpVideoPlayer::SetClockHook(nullptr);
  // SetDefaultBackend is process-wide and Start changes it, so each test starts again from FFmpeg.
  zpVideoPlayer::SetDefaultBackend(zpVideoBackend::FFmpeg);
  zpRecordingVideoPlayer::ClearFilms();
}

void VideoTest::Start(zpBackend backend, zpVideoBackend player, int w, int h) {
  this->Open(backend, w, h);
  zpVideoPlayer::SetDefaultBackend(player);
  this->video = dynamic_cast<zDShowServer*>(this->ks->New("zdshowserver", "/sys/servers/video"));
  // A failed ASSERT returns from Start at once, leaving `video` null for the destructor's check.
  ASSERT_NE(nullptr, this->video);
  ASSERT_TRUE(this->video->Open());
}

// Events are linked before Trigger so the video server sees this frame's keys, and flushed at the
// end so the next Frame starts with only its own.
zpImage VideoTest::Frame(const std::vector<Key>& events) {
  for (const Key& k : events) {
    zInputEvent* e = this->is->NewEvent();
    e->SetType(k.type);
    e->SetDeviceId(Z_INPUT_DEV_KEYB);
    e->SetKey(k.key);
    this->is->LinkEvent(e);
  }
  this->video->Trigger();
  zpImage img;
  EXPECT_TRUE(this->gfx->BeginFrame());
  // When BeginScene fails the clear is skipped, but PresentScene and the read-back still run.
  if (this->gfx->BeginScene()) {
    this->gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0);
    this->gfx->EndScene();
  }
  this->gfx->PresentScene();
  zpDevice* dev = this->gfx->GetDevice();
  EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  this->gfx->EndFrame();
  this->is->FlushEvents();
  return img;
}

// Only the blue, green and red bytes are compared (shifts 0, 8, 16); alpha is ignored. Example:
// 0xff0a00f5 against kClearBlue differs by 10 in blue and 10 in red, so it passes at tolerance 12.
bool VideoTest::Near(const zpImage& img, int x, int y, uint32_t argb, int tolerance) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return false;
  const uint32_t p = img.GetARGB(x, y);
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((p >> shift) & 0xff) - int((argb >> shift) & 0xff)) > tolerance) return false;
  }
  return true;
}

}  // namespace vtest
