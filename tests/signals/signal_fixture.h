// A kernel with small test classes whose commands record every call in one
// shared log, a fake clock for the time server, and helpers that run script
// commands by name the way the script servers do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/zkernelserver.h"
#include "kernel/zroot.h"
#include "kernel/zsignal.h"
#include "kernel/zsignalbinding.h"
#include "kernel/zsignalserver.h"
#include "kernel/ztimeserver.h"

// "zsigtestnode" (superclass "zroot"): commands that append
// "<name>.<command> <inputs>" to SignalTest::log.
class zSigTestNode : public zRoot {};
// "zsigtestleaf" (superclass "zsigtestnode"): no commands of its own.
class zSigTestLeaf : public zSigTestNode {};

Z_DECLARE_MODULE(zsigtestnode);
Z_DECLARE_MODULE(zsigtestleaf);

#define SIGTEST_HIT_ID Z_FOURCC('T', 'H', 'I', 'T')
#define SIGTEST_HITB_ID Z_FOURCC('T', 'H', 'I', 'B')

class SignalTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new test object at `path` of class `cls` (count 1).
  zRoot* Make(const char* path, const char* cls = "zsigtestnode");
  // Adds a signal to the class of that script name; asserts success.
  zSignal* AddSignal(const char* cls, const char* protoDef, zFourCC id);
  // Moves the fake clock on by `seconds`.
  static void Advance(double seconds);

  // Runs the command `name` on `obj` with inputs set by `fill`; returns the command (caller hands it back).
  template <class FILL>
  zCmd* Run(zObject* obj, const char* name, FILL fill) {
    zCmdProto* proto = obj->GetClass()->FindCmdByName(name);
    EXPECT_NE(nullptr, proto) << name;
    if (!proto) return nullptr;
    zCmd* cmd = proto->NewCmd();
    fill(cmd);
    obj->Dispatch(cmd);
    return cmd;
  }
  // Runs a command with a bool output and returns that output.
  template <class FILL>
  bool RunB(zObject* obj, const char* name, FILL fill) {
    zCmd* cmd = Run(obj, name, fill);
    if (!cmd) return false;
    const bool result = cmd->Out()->GetB();
    cmd->GetProto()->RelCmd(cmd);
    return result;
  }

  zKernelServer* ks = nullptr;
  zTimeServer* ts = nullptr;

 public:
  // Every call of a test command, in order.
  static std::vector<std::string> log;
  static int64_t fakeCounter;
};
