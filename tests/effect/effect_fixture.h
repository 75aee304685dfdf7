// The graphics test kernel with the shader and instance stream classes, the
// "fx:" assign on the test effects, and a 32 x 32 display on the recording
// device (or OpenGL offscreen).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common/gfxkernel.h"
#include "gfx2/zd3d9shader.h"
#include "gfx2/zinstancestream.h"

namespace fxtest {

using ztest::kAssertBanner;
using CaptureLog = ztest::CaptureLog;

class EffectTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  EffectTest() : GfxKernel({"zshader2", "zd3d9shader", "zinstancestream"}) {}
  void SetUp() override;
  void TearDown() override;
  // Opens the display on the recording device (or on OpenGL offscreen with `gl`).
  void Open(bool gl = false);
  // A shader loaded from `file`; null (released) when the load fails.
  zD3D9Shader* Load(const char* name, const char* file);
  // The words of uniform `name` in the program of pass `pass` of technique `tech`.
  static const float* Uniform(zD3D9Shader* shd, int tech, int pass, const char* name);

  std::vector<zResource*> held;  // released at tear-down
};

}  // namespace fxtest
