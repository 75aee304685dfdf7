// A graphics test kernel with the engine, octree, entity and application
// resource packages, the variable and Tcl servers, an entity manager, and a
// scene server (of the test's class) opened on a one-pass render path whose
// phase draws the "shape" shader unlit; plus recording classes that note their calls in
// the recording device's log:
//   "ztestrecscene"       a scene server noting BeginScene (which a test can make fail), Attach,
//                         EndScene, RenderScene and PresentScene;
//   "ztestrecvideo"       a video server noting Trigger;
//   "jtestrecrenderable"  a renderable component noting Process (entity, camera, frame id).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "entity/jentitymanager.h"
#include "entity/jrenderablecomponent.h"
#include "scene/zsceneserver.h"
#include "video/zvideoserver.h"

class jEntity;
class jSector;
class zScriptServer;
class zVariableServer;

namespace rendertest {

// Notes a line in the recording device's log (nothing on another device).
void Note(const std::string& line);

class RecScene : public zSceneServer {
 public:
  bool BeginScene(const matrix44& viewer) override;
  void Attach(zRenderContext* rc) override;
  void EndScene() override;
  void RenderScene() override;
  void PresentScene() override;
  bool failBegin = false;
};

class RecVideo : public zVideoServer {
 public:
  void Trigger() override;
};

class RecRenderable : public jRenderableComponent {
 public:
  void Process(float dt, int pass) override;
  // Called after the note with the target entity, when set (a test's own side effects).
  static std::function<void(jEntity*)> onProcess;
};

class RenderTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  RenderTest();
  void SetUp() override;
  void TearDown() override;
  // Makes the scene server of `sceneClass` and opens it over `backend` on a w x h window, on the
  // fixture's render path or on the render path file `renderPath`.
  void OpenScene(zpBackend backend, int w, int h, const char* sceneClass = "zsceneserver", const char* renderPath = nullptr);
  // Writes a file into the test's folder; its full path.
  std::string Write(const std::string& name, const std::string& data);
  // Saves a shape node drawing the procedural `mesh` in `color` with the "shape" shader as `file` in the test's folder.
  std::string SaveShape(const char* file, const char* mesh, const vector4& color);
  // A camera entity at `pos` looking along -z, with "viewAngle" and "viewRange".
  jEntity* Camera(jSector* sector, const vector3& pos, float angle, float range);
  // Sends "SetCameraEntity" with `e` to every entity server.
  void SetCamera(jEntity* e);
  // The recording device's log lines that start with one of the prefixes.
  std::vector<std::string> Lines(std::initializer_list<const char*> prefixes);
  // The handle of a name.
  int H(const char* name) { return this->em->GetVarHandleByName(name); }
  // Runs Tcl text; its result (a failed script fails the test).
  std::string Tcl(const std::string& text);

  zVariableServer* vs = nullptr;
  zScriptServer* tcl = nullptr;
  zSceneServer* scene = nullptr;
  jEntityManager* em = nullptr;
  std::string dir;
};

}  // namespace rendertest
