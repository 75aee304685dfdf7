/*
 * Builds the scene test fixture. It registers the scene, animator, shadow and recording modules
 * with the test kernel, creates the variable, shadow, script and scene servers for each test, and
 * offers helpers that write render paths, build cubes, lights and textures, run Tcl and draw
 * frames. The recording shader, shape and light subclasses append lines to the shared gEvents list
 * and then forward to their base class. Tests can then check call order with InOrder. SetUp must
 * run before OpenScene, and TearDown releases the servers and the test trees before closing the
 * kernel.
 */
#include "scene_fixture.h"

#include <cstdarg>
#include <sstream>

#include "gfx2/ztexture2.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zenv.h"
#include "kernel/zpersistserver.h"

// Each module declared here is added to the kernel in the SceneTest constructor, in the same
// order.
Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zbinscriptserver);
Z_DECLARE_MODULE(zscenenode);
Z_DECLARE_MODULE(zsceneserver);
Z_DECLARE_MODULE(zshadowserver2);
Z_DECLARE_MODULE(zanimator);
Z_DECLARE_MODULE(ztransformnode);
Z_DECLARE_MODULE(zabstractshadernode);
Z_DECLARE_MODULE(zattachmentnode);
Z_DECLARE_MODULE(zattachmentnode2);
Z_DECLARE_MODULE(zlightnode);
Z_DECLARE_MODULE(zmaterialnode);
Z_DECLARE_MODULE(zshapenode);
Z_DECLARE_MODULE(zswingshapenode);
Z_DECLARE_MODULE(zshadowcaster2);
Z_DECLARE_MODULE(zstaticshadowcaster2);
Z_DECLARE_MODULE(zskinnedshadowcaster2);
Z_DECLARE_MODULE(zshadownode);
Z_DECLARE_MODULE(zshadowskinshapenode);
Z_DECLARE_MODULE(zskinshapenode);
Z_DECLARE_MODULE(zskinshapenode2);
Z_DECLARE_MODULE(zshaderanimator);
Z_DECLARE_MODULE(zskinanimator);
Z_DECLARE_MODULE(zfloatanimator);
Z_DECLARE_MODULE(zintanimator);
Z_DECLARE_MODULE(zvectoranimator);
Z_DECLARE_MODULE(ztransformanimator);
Z_DECLARE_MODULE(ztransformcurveanimator);
Z_DECLARE_MODULE(zuvanimator);
Z_DECLARE_MODULE(ztextureanimator);
Z_DECLARE_MODULE(ztestrecshader);
Z_DECLARE_MODULE(ztestrecgfx);
Z_DECLARE_MODULE(ztestrecshape);
Z_DECLARE_MODULE(ztestreclight);

namespace scenetest {

// Shared by every recording class and cleared in SetUp, so each test sees only its own events.
std::vector<std::string> gEvents;

// Formats through ztest::FormatV and appends one entry per call. va_end must follow the copy,
// because args is not used after it.
void Event(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  gEvents.push_back(ztest::FormatV(fmt, args));
  va_end(args);
}

// The event is recorded before the base Begin runs, so it appears even when Begin fails.
int RecShader::Begin(bool saveState) {
  Event("%s.Begin", this->GetFilename().Get());
  return zD3D9Shader::Begin(saveState);
}

void RecShader::SetBool(zShaderState::Param p, bool val) {
  // Only AlphaBlendEnable is recorded; every other boolean parameter passes through without an
  // event.
  if (zShaderState::AlphaBlendEnable == p) Event("AlphaBlendEnable %s", val ? "true" : "false");
  zD3D9Shader::SetBool(p, val);
}

void RecShader::SetVector3(zShaderState::Param p, const vector3& val) {
  // %g drops trailing zeros, so (0, 0, 1) is logged as "model-space light vector 0 0 1".
  if (zShaderState::ModelLightPos == p) Event("model-space light vector %g %g %g", val.x, val.y, val.z);
  zD3D9Shader::SetVector3(p, val);
}

zShader2* RecGfx::NewShader(const char* rsrcName) {
  // Asks for resources of class ztestrecshader, so every shader this server makes records its
  // calls. The static_cast depends on that class being registered with zd3d9shader as its
  // superclass.
  return static_cast<zShader2*>(zResourceServer::Instance()->NewResource("ztestrecshader", rsrcName, zResource::Shader));
}

bool RecShape::ApplyShader(zSceneServer* s) {
  Event("%s.ApplyShader", this->GetName());
  return zShapeNode::ApplyShader(s);
}

bool RecShape::ApplyGeometry(zSceneServer* s) {
  Event("%s.ApplyGeometry", this->GetName());
  return zShapeNode::ApplyGeometry(s);
}

bool RecShape::RenderGeometry(zSceneServer* s, zRenderContext* rc) {
  // Reads the model transform and light array from the graphics server at draw time. The event
  // therefore shows where the group is drawn and how many lights are bound for it.
  const vector3 p = zGfxServer2::Instance()->GetTransform(zGfxServer2::Model).Position();
  Event("%s.Render %g %g %g lights %d", this->GetName(), p.x, p.y, p.z,
        zGfxServer2::Instance()->GetLightArray().Size());
  return zShapeNode::RenderGeometry(s, rc);
}

const zLight& RecLight::RenderLight(zSceneServer* s, zRenderContext* rc, const matrix44& m, const vector4& mask) {
  Event("%s.RenderLight", this->GetName());
  return zLightNode::RenderLight(s, rc, m, mask);
}

const zLight& RecLight::ApplyLight(zSceneServer* s, zRenderContext* rc, const matrix44& m) {
  Event("%s.ApplyLight", this->GetName());
  return zLightNode::ApplyLight(s, rc, m);
}

// Each search starts one past the previous match's start, so matches may overlap. With "aa" and
// needles {"a", "a"}: 0, then 1, giving true. With {"a", "a", "a"} the third search from 2 fails,
// giving false. An empty needle list gives true.
bool InOrder(const std::string& text, std::initializer_list<const char*> needles) {
  size_t at = 0;
  for (const char* n : needles) {
    const size_t p = text.find(n, at);
    if (std::string::npos == p) return false;
    at = p + 1;
  }
  return true;
}

// Stops at the first token that does not parse as a float: "1 2 x 3" gives {1, 2}.
std::vector<float> Floats(const std::string& text) {
  std::vector<float> out;
  std::istringstream in(text);
  float f;
  while (in >> f) out.push_back(f);
  return out;
}

// The shaders folder is built from the source directory. lightMode is spliced into the attribute
// as given, without escaping.
std::string SimpleRenderPath(const char* lightMode) {
  const std::string shaders = ztest::SourceDir() + "/data/shaders";
  return std::string("<RenderPath name=\"scene\" shaderPath=\"") + shaders +
         "\">\n"
         "  <Shader name=\"shape\" file=\"shaders:shape.fx\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"main\" clearColor=\"0 0 0 1\" clearDepth=\"1\">\n"
         "      <Phase name=\"shapes\" shader=\"shape\" sort=\"BackToFront\" lightMode=\"" +
         lightMode +
         "\">\n"
         "        <Sequence shader=\"shape\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

// Hands GfxKernel the six resource class names. The constructor body then adds every declared
// module before any server is created.
SceneTest::SceneTest() : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh", "ztexture2", "zd3d9texture"}) {
  Z_ADD_MODULE(this->ks, zvariableserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  Z_ADD_MODULE(this->ks, zbinscriptserver);
  Z_ADD_MODULE(this->ks, zscenenode);
  Z_ADD_MODULE(this->ks, zsceneserver);
  Z_ADD_MODULE(this->ks, zshadowserver2);
  Z_ADD_MODULE(this->ks, zanimator);
  Z_ADD_MODULE(this->ks, ztransformnode);
  Z_ADD_MODULE(this->ks, zabstractshadernode);
  Z_ADD_MODULE(this->ks, zattachmentnode);
  Z_ADD_MODULE(this->ks, zattachmentnode2);
  Z_ADD_MODULE(this->ks, zlightnode);
  Z_ADD_MODULE(this->ks, zmaterialnode);
  Z_ADD_MODULE(this->ks, zshapenode);
  Z_ADD_MODULE(this->ks, zswingshapenode);
  Z_ADD_MODULE(this->ks, zshadowcaster2);
  Z_ADD_MODULE(this->ks, zstaticshadowcaster2);
  Z_ADD_MODULE(this->ks, zskinnedshadowcaster2);
  Z_ADD_MODULE(this->ks, zshadownode);
  Z_ADD_MODULE(this->ks, zshadowskinshapenode);
  Z_ADD_MODULE(this->ks, zskinshapenode);
  Z_ADD_MODULE(this->ks, zskinshapenode2);
  Z_ADD_MODULE(this->ks, zshaderanimator);
  Z_ADD_MODULE(this->ks, zskinanimator);
  Z_ADD_MODULE(this->ks, zfloatanimator);
  Z_ADD_MODULE(this->ks, zintanimator);
  Z_ADD_MODULE(this->ks, zvectoranimator);
  Z_ADD_MODULE(this->ks, ztransformanimator);
  Z_ADD_MODULE(this->ks, ztransformcurveanimator);
  Z_ADD_MODULE(this->ks, zuvanimator);
  Z_ADD_MODULE(this->ks, ztextureanimator);
  Z_ADD_MODULE(this->ks, ztestrecshader);
  Z_ADD_MODULE(this->ks, ztestrecgfx);
  Z_ADD_MODULE(this->ks, ztestrecshape);
  Z_ADD_MODULE(this->ks, ztestreclight);
  // Lets "proj:data/..." paths, as used by Cube, resolve under the source directory.
  zFileServer2::Instance()->SetAssign("proj", ztest::SourceDir().c_str());
}

SceneTest::~SceneTest() {}

void SceneTest::SetUp() {
  gEvents.clear();
  this->dir = ztest::MakeTempDir("scene");
  // An ASSERT failure returns from SetUp and leaves the later members null, which TearDown's null
  // checks allow for.
  this->vs = dynamic_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
  ASSERT_NE(nullptr, this->vs);
  this->shadow = dynamic_cast<zShadowServer2*>(this->ks->New("zshadowserver2", "/sys/servers/shadow2"));
  ASSERT_NE(nullptr, this->shadow);
  this->tcl = dynamic_cast<zScriptServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  ASSERT_NE(nullptr, this->tcl);
  this->tcl->SetFailOnError(false);
  this->scene = dynamic_cast<zSceneServer*>(this->ks->New("zsceneserver", "/sys/servers/scene"));
  ASSERT_NE(nullptr, this->scene);
}

// The scene is closed and released before the shadow server. The /usr and /load trees are released
// next, then the current directory is reset. SaveReloadSave pushes /load as the current directory,
// which is why the reset is needed. The script and variable servers follow, and Close comes last.
void SceneTest::TearDown() {
  if (this->scene) {
    if (this->scene->IsOpen()) this->scene->Close();
    this->scene->Release();
    this->scene = nullptr;
  }
  if (this->shadow) this->shadow->Release();
  this->shadow = nullptr;
  if (zRoot* usr = this->ks->Lookup("/usr")) usr->Release();
  if (zRoot* load = this->ks->Lookup("/load")) load->Release();
  this->ks->SetCwd(nullptr);
  if (this->tcl) this->tcl->Release();
  this->tcl = nullptr;
  if (this->vs) this->vs->Release();
  this->vs = nullptr;
  this->Close();
}

// Always writes to renderpath.xml, so a second call in one test overwrites the first file.
void SceneTest::OpenScene(zpBackend backend, const std::string& xml, int w, int h, const char* gfxClass) {
  this->OpenSceneFile(backend, this->Write("renderpath.xml", xml), w, h, gfxClass);
}

void SceneTest::OpenSceneFile(zpBackend backend, const std::string& file, int w, int h, const char* gfxClass) {
  // Width and height are cast to unsigned short, so values above 65535 wrap.
  ASSERT_NE(nullptr, this->NewServer(backend, gfxClass));
  this->gfx->SetDisplayMode(zDisplayMode2("scene test", zDisplayMode2::Windowed, 0, 0, (unsigned short)w,
                                          (unsigned short)h, false, true, "Icon"));
  this->scene->SetRenderPathFilename(file.c_str());
  ASSERT_TRUE(this->scene->Open()) << this->log.text;
}

// Uses EXPECT rather than ASSERT, so the path is returned even when the write failed.
std::string SceneTest::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

// Restores the saver class to "ztclserver" afterwards, whatever class was passed in. When the load
// fails, again.n2 is not rewritten, so `second` holds whatever ReadFile returns for that path.
std::string SceneTest::SaveReloadSave(zRoot* node, const char* saverClass, std::string& second, zRoot** reloaded) {
  zPersistServer* ps = this->ks->GetPersistServer();
  ps->SetSaverClass(saverClass);
  const std::string first = this->dir + "/first.n2";
  const std::string again = this->dir + "/again.n2";
  EXPECT_TRUE(node->SaveAs(first.c_str())) << this->log.text;
  zRoot* load = this->ks->Lookup("/load");
  if (!load) load = this->ks->New("zroot", "/load");
  // Releases a copy left by an earlier call, so LoadAs can reuse the node's name under /load.
  if (zRoot* old = load->Find(node->GetName())) old->Release();
  // LoadAs creates relative to the current directory, so the copy lands at /load/<name>.
  this->ks->PushCwd(load);
  zRoot* copy = this->ks->LoadAs(first.c_str(), node->GetName());
  this->ks->PopCwd();
  EXPECT_NE(nullptr, copy) << this->log.text;
  if (copy) {
    EXPECT_TRUE(copy->SaveAs(again.c_str())) << this->log.text;
  }
  if (reloaded) *reloaded = copy;
  second = ztest::ReadFile(again);
  ps->SetSaverClass("ztclserver");
  return ztest::ReadFile(first);
}

zShapeNode* SceneTest::Cube(const char* path, const char* shader, const char* cls) {
  // The result is null when cls does not derive from zShapeNode. The failure is recorded, and null
  // is returned before any setter runs.
  zShapeNode* n = dynamic_cast<zShapeNode*>(this->ks->New(cls, path));
  EXPECT_NE(nullptr, n);
  if (!n) return nullptr;
  n->SetShader(shader);
  n->SetMesh("proj:data/meshes/cube.zvx2");
  n->SetTexture(zShaderState::DiffMap0, "proj:data/textures/checker.tga");
  return n;
}

zLightNode* SceneTest::Light(const char* path, const char* cls, float ambient) {
  zLightNode* l = dynamic_cast<zLightNode*>(this->ks->New(cls, path));
  EXPECT_NE(nullptr, l);
  if (!l) return nullptr;
  // Directional with range 100, white diffuse and specular. An ambient of 0.25 gives (0.25, 0.25,
  // 0.25, 1).
  l->SetType(zLight::Directional);
  l->SetFloat(zShaderState::LightRange, 100.0f);
  l->SetVector(zShaderState::LightDiffuse, vector4(1.0f, 1.0f, 1.0f, 1.0f));
  l->SetVector(zShaderState::LightSpecular, vector4(1.0f, 1.0f, 1.0f, 1.0f));
  l->SetVector(zShaderState::LightAmbient, vector4(ambient, ambient, ambient, 1.0f));
  return l;
}

zTexture2* SceneTest::PlainTexture(const char* name, uint32_t argb) {
  zTexture2* t = gfx->NewTexture(name);
  EXPECT_NE(nullptr, t);
  if (!t) return nullptr;
  t->SetUsage(zTexture2::CreateEmpty);
  t->SetType(zTexture2::TEXTURE_2D);
  t->SetFormat(zTexture2::A8R8G8B8);
  t->SetWidth(4);
  t->SetHeight(4);
  zTexture2::LockInfo info;
  // Lock runs only after Load succeeds. Either failure records a test failure and returns null
  // without unlocking.
  if (!t->Load() || !t->Lock(zTexture2::WriteOnly, 0, info)) {
    ADD_FAILURE() << "texture " << name << " cannot be made";
    return nullptr;
  }
  for (int y = 0; y < 4; y++) {
    // surfPitch is in bytes and may exceed 4 × 4, so each row starts at surfPointer + y × pitch:
    // row 2 begins 2 × pitch bytes in.
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<char*>(info.surfPointer) + y * info.surfPitch);
    for (int x = 0; x < 4; x++) row[x] = argb;
  }
  t->Unlock(0);
  return t;
}

std::string SceneTest::Tcl(const std::string& text) {
  zString result;
  EXPECT_TRUE(this->tcl->Run(text.c_str(), result)) << text << "\n" << result.Get() << "\n" << this->log.text;
  // A null result becomes an empty string.
  return result.Get() ? result.Get() : "";
}

// Contexts are attached only between BeginScene and EndScene. When BeginScene fails, nothing else
// is called.
bool SceneTest::DrawFrame(const matrix44& viewer, std::initializer_list<zRenderContext*> contexts) {
  if (!this->scene->BeginScene(viewer)) return false;
  for (zRenderContext* rc : contexts) this->scene->Attach(rc);
  this->scene->EndScene();
  this->scene->RenderScene();
  this->scene->PresentScene();
  return true;
}

// Looks up /sys/var/<name> as a zEnv. Returns -1, after recording a failure, when it is missing or
// of another class.
int SceneTest::Stat(const char* name) {
  zEnv* env = dynamic_cast<zEnv*>(this->ks->Lookup((std::string("/sys/var/") + name).c_str()));
  EXPECT_NE(nullptr, env) << name;
  return env ? env->GetI() : -1;
}

}  // namespace scenetest

// Registers the four recording classes under the names that ks->New and NewResource use, each with
// its base class.
Z_IMPLEMENT_CLASS_NOCMDS(scenetest::RecShader, ztestrecshader, "zd3d9shader")
Z_IMPLEMENT_CLASS_NOCMDS(scenetest::RecGfx, ztestrecgfx, "zd3d9server")
Z_IMPLEMENT_CLASS_NOCMDS(scenetest::RecShape, ztestrecshape, "zshapenode")
Z_IMPLEMENT_CLASS_NOCMDS(scenetest::RecLight, ztestreclight, "zlightnode")
