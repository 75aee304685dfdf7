// zShadowServer2: the server object, opening and closing.
#include "shadow2/zshadowserver2.h"

#include "gfx2/zgfxserver2.h"
#include "gfx2/zshader2.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zShadowServer2, zshadowserver2, "zroot")

zShadowServer2* zShadowServer2::Singleton = nullptr;

zShadowServer2::zShadowServer2()
    : isOpen(false), inBeginScene(false), inBeginLight(false), useZFail(true), enableShadows(true), numPasses(0) {
  z_assert(0 == Singleton);
  Singleton = this;
}

zShadowServer2::~zShadowServer2() {
  if (this->isOpen) this->Close();
  Singleton = nullptr;
}

zShadowServer2* zShadowServer2::Instance() {
  z_assert(Singleton);
  return Singleton;
}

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
  if (zShader2* shd = this->refShader.getunsafe()) {
    this->refShader.invalidate();
    shd->Release();
  }
  this->isOpen = false;
}
