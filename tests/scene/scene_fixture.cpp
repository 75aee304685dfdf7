#include "scene_fixture.h"

#include "kernel/zclass.h"
#include "kernel/zenv.h"
#include "kernel/zpersistserver.h"

Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zbinscriptserver);
Z_DECLARE_MODULE(zscenenode);
Z_DECLARE_MODULE(zsceneserver);
Z_DECLARE_MODULE(zshadowserver2);
Z_DECLARE_MODULE(zanimator);
Z_DECLARE_MODULE(ztransformnode);

namespace scenetest {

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

SceneTest::SceneTest() : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh", "ztexture2", "zd3d9texture"}) {
  Z_ADD_MODULE(this->ks, zvariableserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  Z_ADD_MODULE(this->ks, zbinscriptserver);
  Z_ADD_MODULE(this->ks, zscenenode);
  Z_ADD_MODULE(this->ks, zsceneserver);
  Z_ADD_MODULE(this->ks, zshadowserver2);
  Z_ADD_MODULE(this->ks, zanimator);
  Z_ADD_MODULE(this->ks, ztransformnode);
}

SceneTest::~SceneTest() {}

void SceneTest::SetUp() {
  this->dir = ztest::MakeTempDir("scene");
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

void SceneTest::OpenScene(zpBackend backend, const std::string& xml, int w, int h, const char* gfxClass) {
  const std::string file = this->Write("renderpath.xml", xml);
  ASSERT_NE(nullptr, this->NewServer(backend, gfxClass));
  this->gfx->SetDisplayMode(zDisplayMode2("scene test", zDisplayMode2::Windowed, 0, 0, (unsigned short)w,
                                          (unsigned short)h, false, true, "Icon"));
  this->scene->SetRenderPathFilename(file.c_str());
  ASSERT_TRUE(this->scene->Open()) << this->log.text;
}

std::string SceneTest::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

std::string SceneTest::SaveReloadSave(zRoot* node, const char* saverClass, std::string& second, zRoot** reloaded) {
  zPersistServer* ps = this->ks->GetPersistServer();
  ps->SetSaverClass(saverClass);
  const std::string first = this->dir + "/first.n2";
  const std::string again = this->dir + "/again.n2";
  EXPECT_TRUE(node->SaveAs(first.c_str())) << this->log.text;
  zRoot* load = this->ks->Lookup("/load");
  if (!load) load = this->ks->New("zroot", "/load");
  if (zRoot* old = load->Find(node->GetName())) old->Release();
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

std::string SceneTest::Tcl(const std::string& text) {
  zString result;
  EXPECT_TRUE(this->tcl->Run(text.c_str(), result)) << text << "\n" << result.Get() << "\n" << this->log.text;
  return result.Get() ? result.Get() : "";
}

int SceneTest::Stat(const char* name) {
  zEnv* env = dynamic_cast<zEnv*>(this->ks->Lookup((std::string("/sys/var/") + name).c_str()));
  EXPECT_NE(nullptr, env) << name;
  return env ? env->GetI() : -1;
}

}  // namespace scenetest
