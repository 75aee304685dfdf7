// Fixture of the DirectInput server tests: a kernel with "zinputserver" and
// "zdi8server" registered, /sys/env/hwnd set to 7, a server at
// /sys/servers/input on the recording input backend, and a frame helper
// that triggers the server and returns the frame's events.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "input/zdi8server.h"
#include "input_fixture.h"
#include "kernel/zkernelserver.h"
#include "platform/zpinput_fake.h"

// One event of a frame, as the tests compare it.
struct DI8Ev {
  int type;
  int dev;
  int axis;
  float value;
};

class DI8Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the server (and the fake backend unless `withFake` is false); not opened.
  void NewServer(bool withFake = true);
  // Triggers the server at `time` and returns the frame's events (then flushed).
  std::vector<DI8Ev> Frame(double time);
  // Sets /sys/env/hwnd.
  void SetHwnd(int hwnd);

  zKernelServer* ks = nullptr;
  zDI8Server* is = nullptr;
  zpFakeInput* fake = nullptr;
  InputLog log;
};

// The button events (type, button number) of one device in order.
std::vector<std::pair<int, int>> ButtonsOf(const std::vector<DI8Ev>& evs, int dev);
// The value of the last axis event of a device on half-axis `axis`, or -1 when there is none.
float AxisOf(const std::vector<DI8Ev>& evs, int dev, int axis);
