// zRpShader: the alias of an effect file, its bucket index and the shader
// resource loaded for it.
#include "renderpath/zrpshader.h"

#include "gfx2/zgfxserver2.h"
#include "kernel/ztypes.h"

zRpShader::zRpShader() : bucketIndex(-1) {}

// Copies share the shader object and each takes its own reference; the error text is copied too.
zRpShader::zRpShader(const zRpShader& rhs)
    : name(rhs.name), filename(rhs.filename), error(rhs.error), bucketIndex(rhs.bucketIndex) {
  if (zShader2* shd = rhs.GetShader()) {
    shd->AddRef();
    this->refShader = shd;
  }
}

zRpShader::~zRpShader() { this->ReleaseShader(); }

zRpShader& zRpShader::operator=(const zRpShader& rhs) {
  if (this != &rhs) {
    zShader2* shd = rhs.GetShader();
    if (shd) shd->AddRef();
    this->ReleaseShader();
    this->refShader = shd;
    this->name = rhs.name;
    this->filename = rhs.filename;
    this->error = rhs.error;
    this->bucketIndex = rhs.bucketIndex;
  }
  return *this;
}

void zRpShader::ReleaseShader() {
  if (zShader2* shd = this->refShader.getunsafe()) {
    this->refShader.invalidate();
    shd->Release();
  }
}

bool zRpShader::Validate() {
  // error is cleared first so that it only ever describes the latest failed Validate.
  this->error.Delete();
  zShader2* shd = this->refShader.getunsafe();
  if (!shd) {
    if (this->filename.IsEmpty()) {
      z_printf("zRpShader: shader '%s' names no file!\n", this->name.Get());
      this->error.Format("shader '%s' names no file", this->name.Get());
      return false;
    }
    zGfxServer2* gfx = zGfxServer2::Instance();
    // When there is no shader object, one is made by file name. A shader that is already loaded
    // returns early below without being reloaded.
    shd = gfx->NewShader(this->filename.Get());
    if (!shd) {
      z_printf("zRpShader: the graphics server made no shader for '%s'!\n", this->filename.Get());
      this->error.Format("effect '%s': the graphics server made no shader for it", this->filename.Get());
      return false;
    }
    this->refShader = shd;
  }
  if (shd->IsLoaded()) return true;
  shd->SetFilename(this->filename);
  if (!shd->Load()) {
    // The load error is read before ReleaseShader, which may free the shader, and an empty message
    // falls back to a generic one. After a failure refShader is empty, so the next Validate starts
    // again with NewShader.
    const zString why = shd->GetLoadError();
    this->ReleaseShader();
    z_printf("zRpShader: could not load shader file '%s'!\n", this->filename.Get());
    this->error.Format("effect '%s': %s", this->filename.Get(), why.IsEmpty() ? "it could not be loaded" : why.Get());
    return false;
  }
  return true;
}
