#include "effect_fixture.h"

#include <cstdio>

#include "common/testenv.h"
#include "kernel/zfileserver2.h"
#include "platform/zpwindow_fake.h"

Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zd3d9server);
Z_DECLARE_MODULE(zshader2);
Z_DECLARE_MODULE(zd3d9shader);
Z_DECLARE_MODULE(zinstancestream);

namespace fxtest {

const char* const kAssertBanner = "\\*\\*\\* ZOLVAN ASSERTION \\*\\*\\*";

void EffectTest::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zgfxserver2);
  Z_ADD_MODULE(this->ks, zd3d9server);
  Z_ADD_MODULE(this->ks, zshader2);
  Z_ADD_MODULE(this->ks, zd3d9shader);
  Z_ADD_MODULE(this->ks, zinstancestream);
  zFileServer2* fs = zFileServer2::Instance();
  fs->SetAssign("shaders", (ztest::SourceDir() + "/data/shaders").c_str());
  fs->SetAssign("fx", (ztest::SourceDir() + "/tests/effect/fixtures").c_str());
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  ASSERT_NE(nullptr, this->rs);
}

void EffectTest::Open(bool gl) {
  if (gl) {
    zpSetCapsProvider(nullptr);
    zpDevice::SetDefaultBackend(zpBackend::GL);
  } else {
    this->table.FillShaderModel3({zpFormat::D24S8, zpFormat::D16});
    zpSetCapsProvider(&this->table);
    zpDevice::SetDefaultBackend(zpBackend::Recording);
  }
  this->gfx = dynamic_cast<zD3D9Server*>(this->ks->New("zd3d9server", "/sys/servers/gfx"));
  ASSERT_NE(nullptr, this->gfx);
  if (!gl) this->gfx->GetWindowHandler().SetWindowBackend(new zpFakeWindow);
  this->gfx->SetDisplayMode(zDisplayMode2("effect test", zDisplayMode2::Windowed, 0, 0, 32, 32, false, true, "Icon"));
  ASSERT_TRUE(this->gfx->OpenDisplay());
}

zD3D9Shader* EffectTest::Load(const char* name, const char* file) {
  zShader2* s = this->gfx->NewShader(name);
  if (!s) return nullptr;
  zD3D9Shader* shd = dynamic_cast<zD3D9Shader*>(s);
  if (!shd->IsLoaded()) {
    shd->SetFilename(file);
    if (!shd->Load()) {
      shd->Release();
      return nullptr;
    }
  }
  this->held.push_back(shd);
  return shd;
}

const float* EffectTest::Uniform(zD3D9Shader* shd, int tech, int pass, const char* name) {
  zpProgram* prog = shd->GetEffect()->GetProgram(tech, pass);
  if (!prog) return nullptr;
  const int u = prog->FindUniform(name);
  if (u < 0) return nullptr;
  return reinterpret_cast<const float*>(prog->GetWords(u));
}

void EffectTest::TearDown() {
  for (zResource* r : this->held) r->Release();
  this->held.clear();
  if (this->gfx) this->gfx->Release();
  if (this->rs) this->rs->Release();
  zpSetCapsProvider(nullptr);
  zpDevice::SetDefaultBackend(zpBackend::GL);
  zEffect::SetTextureResolver(nullptr);
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
}

}  // namespace fxtest
