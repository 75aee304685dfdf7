// A kernel with the Direct3D 9 graphics server drawing offscreen on OpenGL
// (or on the recording device), the engine's shaders reachable under
// "shaders:", and helpers to read the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "common/gfxkernel.h"

namespace shapetest {

using ztest::kAssertBanner;
using CaptureLog = ztest::CaptureLog;

class GfxTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  enum { Size = 64 };
  GfxTest()
      : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh", "zfont2", "zd3d9font", "zinstancestream"}) {}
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
};

}  // namespace shapetest
