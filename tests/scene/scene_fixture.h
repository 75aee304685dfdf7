// A graphics test kernel with the scene classes, the variable server, a
// shadow server and a scene server opened on a render path written by the
// test (effects from data/shaders).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "common/gfxkernel.h"
#include "common/testenv.h"
#include "gfx2/zd3d9shader.h"
#include "scene/zlightnode.h"
#include "scene/zshapenode.h"

#include <vector>
#include "kernel/zscriptserver.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "scene/ztransformnode.h"
#include "shadow2/zshadowserver2.h"
#include "variable/zvariableserver.h"

namespace scenetest {

// What the recording classes below saw, in order.
extern std::vector<std::string> gEvents;
// Appends a formatted event.
void Event(const char* fmt, ...);

// A shader that records Begin, BeginPass and the AlphaBlendEnable and ModelLightPos values it is given
// (the latter as "model-space light vector x y z").
class RecShader : public zD3D9Shader {
 public:
  int Begin(bool saveState) override;
  void SetBool(zShaderState::Param p, bool val) override;
  void SetVector3(zShaderState::Param p, const vector3& val) override;
};

// A Direct3D 9 server whose shaders are RecShaders.
class RecGfx : public zD3D9Server {
 public:
  zShader2* NewShader(const char* rsrcName) override;
};

// A shape node that records the scene server's calls (with the group's model position).
class RecShape : public zShapeNode {
 public:
  bool ApplyShader(zSceneServer* s) override;
  bool ApplyGeometry(zSceneServer* s) override;
  bool RenderGeometry(zSceneServer* s, zRenderContext* rc) override;
};

// A light node that records RenderLight and ApplyLight.
class RecLight : public zLightNode {
 public:
  const zLight& RenderLight(zSceneServer* s, zRenderContext* rc, const matrix44& m, const vector4& mask) override;
  const zLight& ApplyLight(zSceneServer* s, zRenderContext* rc, const matrix44& m) override;
};

// True when each needle is found in `text` after the start of the one before it.
bool InOrder(const std::string& text, std::initializer_list<const char*> needles);
// The numbers of a whitespace-separated list (a Tcl list of numbers).
std::vector<float> Floats(const std::string& text);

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
  // Opens the scene server on a render path file over `backend`.
  void OpenSceneFile(zpBackend backend, const std::string& file, int w, int h, const char* gfxClass = "zd3d9server");
  // Writes a file into the test's folder; its path.
  std::string Write(const std::string& name, const std::string& data);
  // A new node of a class at a path.
  template <class T>
  T* New(const char* cls, const char* path) {
    return dynamic_cast<T*>(this->ks->New(cls, path));
  }
  // The projection directory: "proj:" is the source tree (data files live there).
  std::string SourceData() const { return ztest::SourceDir() + "/data"; }
  // A shape node of class `cls` at `path` with the cube mesh, the shader alias and the checker texture.
  zShapeNode* Cube(const char* path, const char* shader = "static", const char* cls = "zshapenode");
  // A directional light node of class `cls` at `path`: white, ambient `ambient`, range 100.
  zLightNode* Light(const char* path, const char* cls = "zlightnode", float ambient = 0.25f);
  // A loaded 4 x 4 texture resource `name` of one colour (0xAARRGGBB); null (a test failure) when it cannot be made.
  zTexture2* PlainTexture(const char* name, uint32_t argb);
  // Runs Tcl text; its result (a failed script fails the test).
  std::string Tcl(const std::string& text);
  // An int statistic under /sys/var.
  int Stat(const char* name);
  // One frame seen from `viewer`: begins the scene, attaches `contexts` in turn, ends, renders and presents it;
  // false (and nothing else done) when the scene does not begin.
  bool DrawFrame(const matrix44& viewer, std::initializer_list<zRenderContext*> contexts);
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
