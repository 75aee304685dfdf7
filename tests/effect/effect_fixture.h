// A kernel with the resource server and the Direct3D 9 graphics server on the
// recording device (or OpenGL offscreen), the "shaders:" assign on
// data/shaders and "fx:" on the test effects.
#pragma once

#include "common/capturelog.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "gfx2/zd3d9server.h"
#include "gfx2/zd3d9shader.h"
#include "gfx2/zinstancestream.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "platform/zpdevicecaps.h"
#include "platform/zpdevicerec.h"
#include "resource/zresourceserver.h"

namespace fxtest {

extern const char* const kAssertBanner;

using CaptureLog = ztest::CaptureLog;

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the display on the recording device (or on OpenGL offscreen with `gl`).
  void Open(bool gl = false);
  // A shader loaded from `file`; null (released) when the load fails.
  zD3D9Shader* Load(const char* name, const char* file);
  // The recording device.
  zpRecordingDevice* Rec() { return static_cast<zpRecordingDevice*>(this->gfx->GetDevice()); }
  // The device.
  zpDevice* Dev() { return this->gfx->GetDevice(); }
  // The words of uniform `name` in the program of pass `pass` of technique `tech`.
  static const float* Uniform(zD3D9Shader* shd, int tech, int pass, const char* name);

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  zD3D9Server* gfx = nullptr;
  zpTableCapsProvider table;
  CaptureLog log;
  std::vector<zResource*> held;  // released at tear-down
};

}  // namespace fxtest
