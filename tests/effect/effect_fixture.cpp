/*
 * Gives each effect test a graphics kernel with the shader and instance stream classes and an
 * "fx:" assign on the test fixtures folder. Open picks the recording device or OpenGL at 32 x 32.
 * Load and Uniform fetch shaders and the uploaded words of a uniform. Shaders kept in held are
 * released at TearDown, before the kernel closes and the global texture resolver is cleared.
 */
#include "effect_fixture.h"

#include "common/testenv.h"
#include "kernel/zfileserver2.h"

namespace fxtest {

void EffectTest::SetUp() {
  ASSERT_NE(nullptr, this->rs);
  zFileServer2::Instance()->SetAssign("fx", (ztest::SourceDir() + "/tests/effect/fixtures").c_str());
}

void EffectTest::Open(bool gl) { GfxKernel::Open(gl ? zpBackend::GL : zpBackend::Recording, 32, 32); }

zD3D9Shader* EffectTest::Load(const char* name, const char* file) {
  zShader2* s = this->gfx->NewShader(name);
  if (!s) return nullptr;
  zD3D9Shader* shd = dynamic_cast<zD3D9Shader*>(s);
  // A shader of that name that is already loaded is reused as it is. Either way it goes into held,
  // so each Load is matched by one Release at tear-down.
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
  this->Close();
  zEffect::SetTextureResolver(nullptr);
}

}  // namespace fxtest
