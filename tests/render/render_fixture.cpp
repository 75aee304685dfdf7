/*
 * Implements the render fixture and its recording classes. Each recording override notes a line
 * through Note and then calls its base, so the log order follows the real call order. Note writes
 * only when the graphics server is a D3D9 server whose device is a recording device. The
 * constructor registers the packages and recording modules; SetUp makes the temporary folder and
 * the variable, Tcl and entity servers; TearDown releases these and any video, loader, scene and
 * /usr objects. OpenScene and the file helpers need the folder SetUp made.
 */
#include "render_fixture.h"

#include <cstring>

#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jentitypackage.h"
#include "entity/jsector.h"
#include "gfx2/zdisplaymode2.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zscriptserver.h"
#include "octree/zoctreepackage.h"
#include "packages/zd3d9package.h"
#include "packages/zmainpackage.h"
#include "platform/zpdevicerec.h"
#include "scene/zshapenode.h"
#include "variable/zvariableserver.h"

namespace rendertest {

// On the OpenGL backend, or a D3D9 device that does not record, one of the casts yields null and
// nothing is noted.
void Note(const std::string& line) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  auto* d3d = dynamic_cast<zD3D9Server*>(gfx);
  auto* rec = d3d ? dynamic_cast<zpRecordingDevice*>(d3d->GetDevice()) : nullptr;
  if (rec) rec->Note(line);
}

bool RecScene::BeginScene(const matrix44& viewer) {
  Note("scene.BeginScene");
  // The note comes before the failure check, so a refused BeginScene still shows in the log while
  // the base is not called.
  if (this->failBegin) return false;
  return zSceneServer::BeginScene(viewer);
}

void RecScene::Attach(zRenderContext* rc) {
  // A context without a root node is noted as "none".
  Note(std::string("scene.Attach ") + (rc->GetRootNode() ? rc->GetRootNode()->GetName() : "none"));
  zSceneServer::Attach(rc);
}

void RecScene::EndScene() {
  Note("scene.EndScene");
  zSceneServer::EndScene();
}

void RecScene::RenderScene() {
  Note("scene.RenderScene");
  zSceneServer::RenderScene();
}

void RecScene::PresentScene() {
  Note("scene.PresentScene");
  zSceneServer::PresentScene();
}

void RecVideo::Trigger() {
  Note("video.Trigger");
  zVideoServer::Trigger();
}

// Empty by default, so Process calls no hook until a test sets one.
std::function<void(jEntity*)> RecRenderable::onProcess;

void RecRenderable::Process(float dt, int pass) {
  // The base runs first, so the note and the hook see the state it leaves.
  jRenderableComponent::Process(dt, pass);
  jEntity* e = this->GetTargetEntity();
  jEntity* cam = this->GetCameraEntity();
  // The line has the form "process <component> <entity> pass 1 camera <entity or none> frame
  // <id>".
  Note(std::string("process ") + this->GetName() + " " + e->GetEntityName() + " pass " + std::to_string(pass) + " camera " +
       (cam ? cam->GetEntityName() : "none") + " frame " + std::to_string(e->GetRenderContext().GetFrameId()));
  if (onProcess) onProcess(e);
}

}  // namespace rendertest

Z_IMPLEMENT_CLASS_NOCMDS(rendertest::RecScene, ztestrecscene, "zsceneserver")
Z_IMPLEMENT_CLASS_NOCMDS(rendertest::RecVideo, ztestrecvideo, "zvideoserver")
Z_IMPLEMENT_CLASS_NOCMDS(rendertest::RecRenderable, jtestrecrenderable, "jrenderablecomponent")

namespace rendertest {

namespace {

// One pass that clears to black; the "shape" shader draws its bucket unlit.
const char* const kRenderPath = R"(<RenderPath name="world" shaderPath="proj:data/shaders">
  <Shader name="passes" file="shaders:passes.fx"/>
  <Shader name="shape" file="shaders:shape.fx"/>
  <Section name="default">
    <Pass name="scene" shader="passes" clearColor="0 0 0 1" clearDepth="1" clearStencil="0">
      <Phase name="shapes" shader="passes" sort="FrontToBack" lightMode="Off">
        <Sequence shader="shape"/>
      </Phase>
    </Pass>
  </Section>
</RenderPath>
)";

}  // namespace

// The constructor adds the packages before the three recording modules. It assigns "proj" to the
// source folder, which the render paths' shaderPath uses.
RenderTest::RenderTest() : GfxKernel({}) {
  this->ks->AddPackage(zmain_package);
  this->ks->AddPackage(zd3d9_package);
  this->ks->AddPackage(zoctree_package);
  this->ks->AddPackage(jentity_package);
  this->ks->AddPackage(jresource_package);
  Z_ADD_MODULE(this->ks, ztestrecscene);
  Z_ADD_MODULE(this->ks, ztestrecvideo);
  Z_ADD_MODULE(this->ks, jtestrecrenderable);
  zFileServer2::Instance()->SetAssign("proj", ztest::SourceDir().c_str());
}

void RenderTest::SetUp() {
  this->dir = ztest::MakeTempDir("render");
  this->vs = dynamic_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
  ASSERT_NE(nullptr, this->vs);
  this->tcl = dynamic_cast<zScriptServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  ASSERT_NE(nullptr, this->tcl);
  // Tcl() checks Run's return value itself and reports the script and its result.
  this->tcl->SetFailOnError(false);
  this->em = dynamic_cast<jEntityManager*>(this->ks->New("jentitymanager", "/sys/servers/entity"));
  ASSERT_NE(nullptr, this->em);
}

void RenderTest::TearDown() {
  // The entity manager is released before the video, loader and scene objects.
  if (this->em) this->em->Release();
  this->em = nullptr;
  for (const char* path : {"/sys/servers/capture", "/sys/servers/video", "/sys/loaders", "/usr"}) {
    zRoot* o = this->ks->Lookup(path);
    // Paths with no object give null here and are skipped; open video servers are closed before
    // release.
    if (auto* video = dynamic_cast<zVideoServer*>(o)) {
      if (video->IsOpen()) video->Close();
    }
    if (o) o->Release();
  }
  if (this->scene) {
    if (this->scene->IsOpen()) this->scene->Close();
    this->scene->Release();
    this->scene = nullptr;
  }
  this->ks->SetCwd(nullptr);
  if (this->tcl) this->tcl->Release();
  this->tcl = nullptr;
  if (this->vs) this->vs->Release();
  this->vs = nullptr;
  this->Close();
}

void RenderTest::OpenScene(zpBackend backend, int w, int h, const char* sceneClass, const char* renderPath) {
  this->scene = dynamic_cast<zSceneServer*>(this->ks->New(sceneClass, "/sys/servers/scene"));
  ASSERT_NE(nullptr, this->scene);
  ASSERT_NE(nullptr, this->NewServer(backend));
  this->gfx->SetDisplayMode(zDisplayMode2("render test", zDisplayMode2::Windowed, 0, 0, (unsigned short)w, (unsigned short)h,
                                          false, true, "Icon"));
  // Without a file name, kRenderPath is written to renderpath.xml in the test's folder. The
  // temporary path string lives until the call returns.
  this->scene->SetRenderPathFilename(renderPath ? renderPath : this->Write("renderpath.xml", kRenderPath).c_str());
  ASSERT_TRUE(this->scene->Open()) << this->log.text;
}

std::string RenderTest::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

std::string RenderTest::SaveShape(const char* file, const char* mesh, const vector4& color) {
  // The loader is made once and later calls reuse it.
  if (!this->ks->Lookup("/sys/loaders/shapes")) this->ks->New("jstdshapeloader", "/sys/loaders/shapes");
  // The prototype at /usr/proto is released after saving, so the next call can make a fresh one.
  auto* node = dynamic_cast<zShapeNode*>(this->ks->New("zshapenode", "/usr/proto"));
  EXPECT_NE(nullptr, node);
  node->SetShader("shape");
  node->SetMesh(mesh);
  node->SetMeshResourceLoader("/sys/loaders/shapes");
  node->SetVector(zShaderState::MatDiffuse, color);
  const std::string path = this->dir + "/" + file;
  EXPECT_TRUE(node->SaveAs(path.c_str())) << this->log.text;
  node->Release();
  return path;
}

jEntity* RenderTest::Camera(jSector* sector, const vector3& pos, float angle, float range) {
  jEntity* cam = this->em->NewEntity("camera", sector, pos, vector3(1, 1, 1));
  cam->SetF(H("viewAngle"), angle);
  cam->SetF(H("viewRange"), range);
  return cam;
}

void RenderTest::SetCamera(jEntity* e) {
  // The entity travels in the message as a pointer.
  jServerMsg msg(H("SetCameraEntity"), jEntityMsg::FromPtr(e));
  this->em->SendServerMsg(&msg);
}

std::vector<std::string> RenderTest::Lines(std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const std::string& line : this->Rec()->GetLog()) {
    for (const char* p : prefixes) {
      // compare returns 0 only when the line starts with p; a line shorter than p never matches.
      // With {"scene.", "video."}, "scene.Attach none" and "video.Trigger" are kept and "process
      // ..." is dropped.
      if (0 == line.compare(0, std::strlen(p), p)) {
        out.push_back(line);
        // The break keeps a line once even when several prefixes match.
        break;
      }
    }
  }
  return out;
}

std::string RenderTest::Tcl(const std::string& text) {
  zString result;
  EXPECT_TRUE(this->tcl->Run(text.c_str(), result)) << text << "\n" << (result.Get() ? result.Get() : "") << "\n" << this->log.text;
  // A null result becomes an empty string.
  return result.Get() ? result.Get() : "";
}

}  // namespace rendertest
