// Fixture of the input tests: a kernel with the Tcl server and an input
// server at /sys/servers/input, a log handler that records what is printed,
// and helpers that put the events of one frame into the list and run it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "input/zinputserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "script/ztclserver.h"

// Records printed output; errors also go to standard error (death tests read it there).
class InputLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override;
  void Message(const char* msg, va_list args) override;
  void Error(const char* msg, va_list args) override;
  std::string text;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Links a key event of keyb0 (type key down or key up).
  zInputEvent* PutKey(int type, int key);
  // Links a window mouse button event of mouse0.
  zInputEvent* PutButton(int type, int button);
  // Links an axis event of a device.
  zInputEvent* PutAxis(int deviceId, int axis, float value);
  // Links a window mouse move to relative position x, y.
  zInputEvent* PutMouseMove(float x, float y);
  // Triggers the server at `time`, then flushes the events (the end of a frame).
  void Frame(double time);
  // Runs Tcl text through the script server; the result text, or the error text after a failure.
  std::string Tcl(const std::string& script, bool* ok = nullptr);
  // Publishes a channel zEnv with that text at /sys/share/input/devs/<dev>/channels/<chn>.
  void PublishChannel(const char* dev, const char* chn, const char* text);
  // Begins a declaration, maps each (event text, state text) pair, ends it; each map must succeed.
  void Declare(std::initializer_list<std::pair<const char*, const char*>> maps);

  zKernelServer* ks = nullptr;
  zTclServer* tcl = nullptr;
  zInputServer* is = nullptr;
  InputLog log;
};
