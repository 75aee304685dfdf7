// zShadowServer2: the server object, opening and closing, casters and the shadow passes.
#include "shadow2/zshadowserver2.h"

#include "gfx2/zgfxserver2.h"
#include "gfx2/zshader2.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"
#include "shadow2/zshadowcaster2.h"

Z_IMPLEMENT_CLASS(zShadowServer2, zshadowserver2, "zroot")

zShadowServer2* zShadowServer2::Singleton = nullptr;

// Only one server may exist at a time, and the assert catches a second one. Shadows and the z-fail
// method both start on.
zShadowServer2::zShadowServer2()
    : isOpen(false), inBeginScene(false), inBeginLight(false), useZFail(true), enableShadows(true), numPasses(0) {
  z_assert(0 == Singleton);
  Singleton = this;
}

// If the owner never called Close, the shader is released here. Clearing Singleton lets a new
// server be made afterwards.
zShadowServer2::~zShadowServer2() {
  if (this->isOpen) this->Close();
  Singleton = nullptr;
}

zShadowServer2* zShadowServer2::Instance() {
  z_assert(Singleton);
  return Singleton;
}

// Open always returns true. A shader that the graphics server hands back already loaded is used as
// it is. One that fails to load is released and treated as missing.
bool zShadowServer2::Open() {
  z_assert(!this->isOpen);
  const char* file = "shaders:shadow.fx";
  zShader2* shd = zGfxServer2::Instance()->NewShader(file);
  if (shd) {
    shd->SetFilename(file);
    if (!shd->IsLoaded() && !shd->Load()) {
      shd->Release();
      shd = nullptr;
    }
  }
  if (shd) {
    this->refShader.set(shd);
  } else {
    // Shadows need the effect; without it the server still opens, with shadows off.
    z_printf("zShadowServer2: could not load '%s', shadows disabled\n", file);
    this->enableShadows = false;
  }
  this->isOpen = true;
  return true;
}

void zShadowServer2::Close() {
  z_assert(this->isOpen);
  // The reference is emptied before the release, so it never points at a freed shader.
  if (zShader2* shd = this->refShader.getunsafe()) {
    this->refShader.invalidate();
    shd->Release();
  }
  this->isOpen = false;
}

zShadowCaster2* zShadowServer2::NewShadowCaster(CasterType type, const char* rsrcName) {
  const char* cls = nullptr;
  switch (type) {
    case Static: cls = "zstaticshadowcaster2"; break;
    case Skinned: cls = "zskinnedshadowcaster2"; break;
    default: z_error("zShadowServer2::NewShadowCaster(): invalid caster type %d!", (int)type);
  }
  // The caster is made through the resource server as a mesh resource named rsrcName. The cast
  // yields null if that resource is not a zShadowCaster2.
  zResource* r = zResourceServer::Instance()->NewResource(cls, rsrcName, zResource::Mesh);
  return dynamic_cast<zShadowCaster2*>(r);
}

bool zShadowServer2::BeginScene() {
  z_assert(!this->inBeginScene);
  zGfxServer2* gfx = zGfxServer2::Instance();
  zShader2* shd = this->refShader.getunsafe();
  // Returning false leaves inBeginScene unset. The caller must then skip BeginLight,
  // RenderShadowCaster and EndScene, whose asserts need it.
  if (!this->enableShadows || !shd || gfx->GetNumStencilBits() < 1 ||
      zGfxServer2::Intel82865G == gfx->GetDeviceIdentifier()) {
    return false;
  }
  // Direct3D's stencil operation numbers: 1 keep, 7 increment (wrap), 8 decrement (wrap).
  if (this->useZFail) {
    shd->SetInt(zShaderState::StencilFrontZFailOp, 8);
    shd->SetInt(zShaderState::StencilFrontPassOp, 1);
    shd->SetInt(zShaderState::StencilBackZFailOp, 7);
    shd->SetInt(zShaderState::StencilBackPassOp, 1);
  } else {
    shd->SetInt(zShaderState::StencilFrontZFailOp, 1);
    shd->SetInt(zShaderState::StencilFrontPassOp, 7);
    shd->SetInt(zShaderState::StencilBackZFailOp, 1);
    shd->SetInt(zShaderState::StencilBackPassOp, 8);
  }
  this->inBeginScene = true;
  return true;
}

void zShadowServer2::BeginLight(const zLight& light) {
  z_assert(this->inBeginScene);
  z_assert(!this->inBeginLight);
  zGfxServer2* gfx = zGfxServer2::Instance();
  zShader2* shd = this->refShader.getunsafe();
  z_assert(shd);
  shd->SetInt(zShaderState::LightType, (int)light.GetType());
  shd->SetFloat(zShaderState::LightRange, light.GetRange());
  gfx->SetShader(shd);
  this->numPasses = shd->Begin(true);
  // With a single pass, the pass stays open from here across every caster until EndLight. With
  // more passes, each caster opens and closes all of them itself.
  if (1 == this->numPasses) shd->BeginPass(0);
  this->currentLight = light;
  this->inBeginLight = true;
}

void zShadowServer2::RenderShadowCaster(zShadowCaster2* caster, const matrix44& modelMatrix) {
  z_assert(caster);
  z_assert(this->inBeginLight);
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->SetTransform(zGfxServer2::Model, modelMatrix);
  // The model matrix is set first so that the inverse read here belongs to this caster. The
  // product puts the light into the caster's model space, where a directional light is given by
  // its Z axis and any other light by its position.
  const matrix44 lightMatrix = this->currentLight.GetTransform() * gfx->GetTransform(zGfxServer2::InvModel);
  const vector3 v =
      (zLight::Directional == this->currentLight.GetType()) ? lightMatrix.ZAxis() : lightMatrix.Position();
  zShader2* shd = this->refShader.getunsafe();
  shd->SetVector3(zShaderState::ModelLightPos, v);
  caster->SetupShadowVolume(this->currentLight, lightMatrix);
  if (1 == this->numPasses) {
    // The pass is already open, so the light position set above only reaches the shader through
    // CommitChanges.
    shd->CommitChanges();
    caster->RenderShadowVolume();
  } else {
    for (int i = 0; i < this->numPasses; i++) {
      shd->BeginPass(i);
      caster->RenderShadowVolume();
      shd->EndPass();
    }
  }
}

void zShadowServer2::EndLight() {
  z_assert(this->inBeginScene);
  z_assert(this->inBeginLight);
  zShader2* shd = this->refShader.getunsafe();
  // Closes the single pass that BeginLight opened.
  if (1 == this->numPasses) shd->EndPass();
  shd->End();
  this->inBeginLight = false;
}

void zShadowServer2::EndScene() {
  z_assert(this->inBeginScene);
  z_assert(!this->inBeginLight);
  this->inBeginScene = false;
}
