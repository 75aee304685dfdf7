// Fixture of the engine Tcl command tests: a kernel with the Tcl server at
// /sys/servers/script, a class with commands of every argument type, and a
// log handler that records what the engine prints.
#pragma once

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <vector>

#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/zroot.h"
#include "script/ztclserver.h"

// A hierarchy object whose commands cover every argument type; it records
// what its handlers received.
class zCmdsTestObj : public zRoot {
 public:
  int calls = 0;              // handlers run on this object
  int lastInt = 0;            // last int input
  float lastFloat = 0.0f;     // last float input
  bool lastBool = false;      // last bool input
  bool lastStringNull = false;  // last string input was null
  std::string lastString;     // last string input (when not null)
  zObject* lastObject = nullptr;  // last object input
  std::vector<int> order;     // values recorded by "record", in call order
};

// Registers "zcmdstestobj" (superclass "zroot") with its commands.
void zcmdstest_package(zKernelServer* ks);

// Records printed output; errors go to standard error, the rest is dropped.
class CmdsLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override;
  void Error(const char* msg, va_list args) override;
  std::string text;
};

class CmdsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Evaluates a script; returns the Tcl code and stores the result text.
  int Eval(const std::string& script);
  // Evaluates a script that must succeed; returns its result text.
  std::string Ok(const std::string& script);
  // Evaluates a script that must fail; returns its error text.
  std::string Err(const std::string& script);
  // A new test object at `path`.
  zCmdsTestObj* Obj(const char* path);

  zKernelServer* ks = nullptr;
  zTclServer* server = nullptr;
  Tcl_Interp* interp = nullptr;
  CmdsLog log;
  std::string result;
};
