// Fixture of the Tcl server tests: a kernel with the file server, the Tcl
// server at /sys/servers/script, two small hierarchy classes with commands
// that the text writer saves, an assign "test:" for a fresh folder and a log
// handler that records what the engine prints.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/zroot.h"
#include "script/ztclserver.h"

// A transform-like object: a position, a text, a flag and a target object.
class zTclTestXform : public zRoot {
 public:
  float pos[3] = {0.0f, 0.0f, 0.0f};
  std::string text;        // last text set (empty for a null text)
  bool textNull = false;   // the last text was null
  bool flag = false;
  zObject* target = nullptr;
};

// A shape-like object with a group index.
class zTclTestShape : public zRoot {
 public:
  int groupIndex = -1;
};

// Records printed output; errors also go to standard error (death tests read it there).
class TclLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override;
  void Message(const char* msg, va_list args) override;
  void Error(const char* msg, va_list args) override;
  std::string text;
};

class TclServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Path of a file in the test folder, written with the "test:" assign.
  static std::string TestPath(const std::string& name) { return "test:" + name; }
  // Writes a file into the test folder.
  void Write(const std::string& name, const std::string& text);
  // Reads a file of the test folder.
  std::string Read(const std::string& name);

  zKernelServer* ks = nullptr;
  zTclServer* tcl = nullptr;
  zRoot* ownFileServer = nullptr;
  std::string dir;
  TclLog log;
};
