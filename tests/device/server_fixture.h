// The graphics test kernel, with
// the caps provider, the device backend and the window backend chosen per
// test, and a resource class that counts what the server does to it.
#pragma once

#include <gtest/gtest.h>

#include "common/gfxkernel.h"
#include "gfx2/zd3d9server.h"
#include "platform/zpdevicecaps.h"
#include "platform/zpwindow_fake.h"
#include "resource/zresource.h"

namespace devtest {

using ztest::kAssertBanner;

using CaptureLog = ztest::CaptureLog;

// A device resource that counts the calls of the resource server's walks.
class CountingResource : public zResource {
 public:
  int loads = 0;
  int unloads = 0;
  int losts = 0;
  int restores = 0;

 protected:
  bool LoadResource() override;
  void UnloadResource() override;
  void OnLost() override;
  void OnRestored() override;
};

// Answers as a shader model 3 device with every format of the buffer format table.
void FillDx9Table(zpTableCapsProvider& table);

class ServerTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates the server at /sys/servers/gfx with the current provider and backend;
  // `fakeWindow` gives it the recording window backend instead of SDL.
  void MakeServer(bool fakeWindow);
  // A windowed (or fullscreen) display mode of that size.
  static zDisplayMode2 Mode(int w, int h, bool fullscreen = false);

  zpFakeWindow* fake = nullptr;  // owned by the window handler
  zpTableCapsProvider& table = this->caps;  // empty at the start of each test
};

}  // namespace devtest
