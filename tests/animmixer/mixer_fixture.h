// A kernel for timeline and mixer tests: the variable server, the Tcl server,
// the resource and animation servers and the mixer classes, plus a plain
// timeline class ("ztesttimeline") whose length and keys the test sets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animmixer/zanimtimeline.h"
#include "common/assertbanner.h"
#include "common/capturelog.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"
#include "variable/zvariableserver.h"

namespace mixertest {

// A timeline of a given length that writes fixed keys for its enabled bones.
class TestTimeline : public zAnimTimeline {
 public:
  // Sets the length of one loop.
  void SetLength(float len) { this->animLength = len; }
  // Writes keys[k] = pose[k] for every key of every enabled range (pose must hold them).
  void Sample(vector4* keys, int numKeys) override;
  // The keys written by Sample, indexed like the mixer's key buffer.
  std::vector<vector4> pose;
  // Number of Sample calls.
  int samples = 0;
};

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs Tcl text; its result (a failed script fails the test).
  std::string Tcl(const std::string& text);
  // A new object of a class at a path.
  template <class T>
  T* New(const char* cls, const char* path) {
    return dynamic_cast<T*>(this->ks->New(cls, path));
  }
  // Writes a file into the test's folder; its path.
  std::string Write(const std::string& name, const std::string& data);
  // Saves `obj` into the test folder, loads it back under /load and saves the copy again; both files' text.
  std::string SaveReloadSave(zRoot* obj, std::string& second, zRoot** reloaded = nullptr);

  zKernelServer* ks = nullptr;
  zVariableServer* vs = nullptr;
  zScriptServer* tcl = nullptr;
  zRoot* rs = nullptr;
  zRoot* as = nullptr;
  ztest::CaptureLog log;
  std::string dir;
};

}  // namespace mixertest
