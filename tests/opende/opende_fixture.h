// Fixture of the scriptable ODE object tests: a kernel with every package
// the script tools register (the physics wrapper among them), the Tcl server,
// an assign "test:" for a fresh folder and a log that keeps what is printed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/capturelog.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendebody.h"
#include "opende/zopendejoints.h"
#include "opende/zopendeworld.h"
#include "script/ztclserver.h"
#include "zscripthost_packages.h"

// One saved command: its four-character code and its inputs as written.
struct SavedCmd {
  zFourCC id;
  std::vector<std::string> args;
};

class OpendeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new object of `cls` at `path`.
  template <class T>
  T* New(const char* cls, const char* path) {
    return static_cast<T*>(this->ks->New(cls, path));
  }
  // A world at `path`.
  zOpendeWorld* World(const char* path = "/w") { return New<zOpendeWorld>("zopendeworld", path); }
  // A body created in `world` at `path`.
  zOpendeBody* Body(const char* path, const char* world = "/w");
  // Runs Tcl code; fails the test on an error and answers the result.
  std::string Tcl(const std::string& code);
  // Saves `obj` as "test:<name>" and answers its commands in order.
  std::vector<SavedCmd> Save(zRoot* obj, const char* name);
  // Saves `obj` in the binary format (exact floats) and loads it as a new object at `path`.
  zRoot* SaveBinaryAndLoad(zRoot* obj, const char* name, const char* path);
  // Loads "test:<name>" as a new object at `path`.
  zRoot* Load(const char* name, const char* path);
  // Releases the object at `path`, if any.
  void Release(const char* path);

  zKernelServer* ks = nullptr;
  zScriptHostState host;
  ztest::CaptureLog log;
  std::string dir;
};

// Every number of a Tcl list, in order, as floats.
std::vector<float> Nums(const std::string& list);
// The commands of `cmds` with code `id`.
std::vector<SavedCmd> WithCode(const std::vector<SavedCmd>& cmds, zFourCC id);
// The codes of `cmds` in order.
std::vector<zFourCC> Codes(const std::vector<SavedCmd>& cmds);
