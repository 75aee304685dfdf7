// Fixture of the video server tests: the graphics test kernel with the
// classes a film needs (shader, mesh, texture), the input server, and
// "zdshowserver" at /sys/servers/video, opened; the playback clock is driven
// by the test; Frame runs one application frame: the frame's input events,
// the video server's Trigger, a scene cleared to blue, PresentScene (where
// the film is drawn) and the back buffer read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "input/zinputserver.h"
#include "platform/zpimage.h"
#include "platform/zpvideo.h"
#include "platform/zpvideo_rec.h"
#include "video/zdshowserver.h"

namespace vtest {

// The clear colour of Frame.
const uint32_t kClearBlue = 0xff0000ffu;

// One input event of a frame.
struct Key {
  int type;  // zInputEventType
  int key;
};

class VideoTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  VideoTest();
  ~VideoTest() override;

  // Opens the display on `backend` at w x h and makes and opens the video server with `player` films.
  void Start(zpBackend backend, zpVideoBackend player, int w = 800, int h = 600);
  // One frame with the events; the back buffer after PresentScene.
  zpImage Frame(const std::vector<Key>& events = {});
  // True when the pixel of the image is near the ARGB colour.
  static bool Near(const zpImage& img, int x, int y, uint32_t argb, int tolerance = 12);

  zInputServer* is = nullptr;
  zDShowServer* video = nullptr;
  double now = 32.0;
  std::string dir;
};

}  // namespace vtest
