// Shared pieces of the window tests: a kernel with a recording input server
// at "/sys/servers/input", and the graphics device server's classes.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "gfx2/zwin32windowhandler.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/zroot.h"
#include "platform/zpwindow_fake.h"

// "ztestinputsink": takes the window's input the way the input server does
// and keeps everything it was handed.
class zTestInputSink : public zRoot, public zWindowInputSink {
 public:
  bool PutWindowEvent(const zWindowInputEvent& e) override {
    if (this->refuseEvents) return false;
    this->events.push_back(e);
    return true;
  }
  void OnWindowFocus(bool obtained) override { this->focus.push_back(obtained); }
  void PutWindowRawEvent(const zpWindowEvent& e) override { this->raw.push_back(e); }

  std::vector<zWindowInputEvent> events;
  std::vector<bool> focus;  // true: obtained, false: lost
  std::vector<zpWindowEvent> raw;
  bool refuseEvents = false;  // behaves like an input server out of events
};

Z_DECLARE_MODULE(ztestinputsink);

// Registers "ztestinputsink".
void zwindowtest_package(zKernelServer* ks);
// Registers the graphics device server classes ("zgfxserver2", "zd3d9server").
void zwindowgfxtest_package(zKernelServer* ks);

// A kernel for each test, with the recording input server class registered.
class WindowKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ks = new zKernelServer;
    ks->AddPackage(zwindowtest_package);
  }
  void TearDown() override {
    delete ks;
    ks = nullptr;
  }
  // Creates the recording input server at "/sys/servers/input".
  zTestInputSink* NewSink() {
    return dynamic_cast<zTestInputSink*>(ks->New("ztestinputsink", "/sys/servers/input"));
  }

  zKernelServer* ks = nullptr;
};
