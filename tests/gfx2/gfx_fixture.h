// A kernel with a resource server and a recording graphics server derived
// from zGfxServer2, so that the base class's state keeping and protocol
// checks can be observed, and script commands dispatched by name.
#pragma once

#include "common/assertbanner.h"
#include "common/scriptcmd.h"
#include "common/capturelog.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "gfx2/zgfxserver2.h"
#include "kernel/zcmdproto.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "resource/zresource.h"
#include "resource/zresourceserver.h"

namespace gfxtest {

using ztest::kAssertBanner;

using CaptureLog = ztest::CaptureLog;

// A device class that records what the base class hands to the device and
// measures text as 0.1 per character of its widest line.
class RecordingGfx : public zGfxServer2 {
 public:
  zDisplayMode2 mode;
  int adjustGammaCalls = 0;
  int restoreGammaCalls = 0;
  std::string lastScreenshot;
  bool skipMsgLoop = false;
  FeatureSet featureSet = dx9;
  float charWidth = 0.1f;

  void SetDisplayMode(const zDisplayMode2& m) override { this->mode = m; }
  const zDisplayMode2& GetDisplayMode() const override { return this->mode; }
  FeatureSet GetFeatureSet() override { return this->featureSet; }
  void AdjustGamma() override { this->adjustGammaCalls++; }
  void RestoreGamma() override { this->restoreGammaCalls++; }
  bool SaveScreenshot(const char* fileName) override {
    this->lastScreenshot = fileName;
    return true;
  }
  void SetSkipMsgLoop(bool b) override { this->skipMsgLoop = b; }
  vector2 GetTextExtent(const char* text) override;
  // A plain resource from the texture pool, standing for a texture of the device.
  zTexture2* NewTexture(const char* rsrcName) override;
  // The accumulating profiler of BreakLines.
  const zProfiler& GetProfGUIBreakLines() const { return this->profGUIBreakLines; }
  // Overwrites a matrix directly, to see whether a later set recomputes it.
  void Plant(TransformType t, const matrix44& m) { this->transform[t] = m; }
  // Lets a test play the device that applied the cursor.
  void ClearCursorDirty() { this->cursorDirty = false; }
};

using ScriptCmd = ztest::ScriptCmd;

// The kernel, the resource server and "ztestgfxserver" at /sys/servers/gfx.
class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A plain resource in the pool of `type`; the caller owns one reference.
  zResource* NewPlainResource(const char* name, zResource::Type type);
  // A resource handed to the server as an object of a class it knows by name only.
  template <class T>
  static T* As(zResource* res) {
    return zFwdRefTarget<T>(res);
  }

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  RecordingGfx* gfx = nullptr;
  CaptureLog log;
};

}  // namespace gfxtest
