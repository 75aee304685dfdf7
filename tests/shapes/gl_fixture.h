// A kernel with the Direct3D 9 graphics server drawing offscreen on OpenGL
// (or on the recording device), the engine's shaders reachable under
// "shaders:", and helpers to read the back buffer.
#pragma once

#include "common/capturelog.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "gfx2/zd3d9server.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "platform/zpdevicecaps.h"
#include "resource/zresourceserver.h"

namespace shapetest {

extern const char* const kAssertBanner;

using CaptureLog = ztest::CaptureLog;

class GfxTest : public ::testing::Test {
 protected:
  enum { Size = 64 };
  void SetUp() override;
  void TearDown() override;
  // Opens a Size x Size display on the GL device (or the recording device).
  void Open(bool gl);
  // Starts a frame and scene and clears to black with depth 1.
  void BeginDraw();
  // Ends the scene and frame.
  void EndDraw();
  // Reads the back buffer.
  zpImage Read();
  // True when the pixel has the colour's red, green and blue (within 8 steps).
  static bool Is(const zpImage& img, int x, int y, uint32_t rgb);

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  zD3D9Server* gfx = nullptr;
  zpTableCapsProvider table;
  CaptureLog log;
};

}  // namespace shapetest
