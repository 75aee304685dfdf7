// A graphics test kernel with the scene classes, the variable server, a
// shadow server and a scene server opened on a render path written by the
// test (effects from data/shaders).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/gfxkernel.h"
#include "common/testenv.h"
#include "kernel/zscriptserver.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "scene/ztransformnode.h"
#include "shadow2/zshadowserver2.h"
#include "variable/zvariableserver.h"

namespace scenetest {

// A render path: one section "default", one pass that clears, one phase
// with lighting `lightMode` drawing the bucket of shaders:shape.fx.
std::string SimpleRenderPath(const char* lightMode = "Off");

class SceneTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  SceneTest();
  ~SceneTest() override;
  // Variable, shadow and scene servers; the scene server not yet open.
  void SetUp() override;
  void TearDown() override;
  // Writes a render path into the test's folder and opens the scene server on it over `backend`.
  void OpenScene(zpBackend backend, const std::string& xml, int w = 64, int h = 48, const char* gfxClass = "zd3d9server");
  // Writes a file into the test's folder; its path.
  std::string Write(const std::string& name, const std::string& data);
  // A new node of a class at a path.
  template <class T>
  T* New(const char* cls, const char* path) {
    return dynamic_cast<T*>(this->ks->New(cls, path));
  }
  // Runs Tcl text; its result (a failed script fails the test).
  std::string Tcl(const std::string& text);
  // An int statistic under /sys/var.
  int Stat(const char* name);
  // Saves `node` with the saver class into the test folder, loads it back as a new
  // object under /load, saves that again; both files' bytes (the reload's in `second`).
  std::string SaveReloadSave(zRoot* node, const char* saverClass, std::string& second, zRoot** reloaded = nullptr);

  zVariableServer* vs = nullptr;
  zShadowServer2* shadow = nullptr;
  zSceneServer* scene = nullptr;
  zScriptServer* tcl = nullptr;
  std::string dir;
};

}  // namespace scenetest
