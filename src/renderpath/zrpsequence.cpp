// zRpSequence: validation against the render path's shaders, the constant
// arguments and variable bindings handed to the shader, and Begin/End
// around the bucket the scene server draws.
#include "renderpath/zrpsequence.h"

#include "gfx2/zgfxserver2.h"
#include "gfx2/zshader2.h"
#include "kernel/ztypes.h"
#include "renderpath/zrenderpath2.h"

// shaderUpdates defaults to true, so Begin hands this sequence's parameters to the shader unless
// the XML turns it off.
zRpSequence::zRpSequence()
    : renderPath(nullptr),
      rpShaderIndex(-1),
      firstLightAlpha(false),
      shaderUpdates(true),
      mvpOnly(false),
      section(nullptr),
      pass(nullptr),
      phase(nullptr) {}

bool zRpSequence::Validate() {
  z_assert(this->renderPath);
  // No profiler is set up here. A resolved index is kept across calls, so later validations skip
  // the lookup.
  if (-1 == this->rpShaderIndex) {
    if (this->shaderAlias.IsEmpty()) {
      z_printf("zRpSequence::Validate(): a sequence names no shader in render path xml file!\n");
      return false;
    }
    this->rpShaderIndex = this->renderPath->FindShaderIndex(this->shaderAlias.Get());
    if (-1 == this->rpShaderIndex) {
      z_printf("zRpSequence::Validate(): couldn't find shader alias '%s' in render path xml file!\n",
               this->shaderAlias.Get());
      zString why;
      why.Format("no shader has the alias '%s'", this->shaderAlias.Get());
      this->renderPath->NoteError(why.Get());
      return false;
    }
  }
  return true;
}

int zRpSequence::GetShaderBucketIndex() const {
  z_assert(-1 != this->rpShaderIndex);
  z_assert(this->renderPath);
  return this->renderPath->GetShader(this->rpShaderIndex).GetBucketIndex();
}

zShader2* zRpSequence::GetShader() const {
  z_assert(-1 != this->rpShaderIndex);
  z_assert(this->renderPath);
  return this->renderPath->GetShader(this->rpShaderIndex).GetShader();
}

int zRpSequence::Begin() {
  z_assert(-1 != this->rpShaderIndex);
  z_assert(this->renderPath);
  // The MvpOnly hint is set before the shader is looked up, so it is set even when Begin returns
  // 0; End clears it in every case.
  zGfxServer2::Instance()->SetHint(zGfxServer2::MvpOnly, this->mvpOnly);
  zShader2* shd = this->GetShader();
  if (!shd) return 0;
  if (this->shaderUpdates) {
    // UpdateVariableShaderParams gets the bindings and shaderParams before SetParams, so the
    // shader receives whatever it has written into shaderParams.
    zRenderPath2::UpdateVariableShaderParams(this->varContext, this->shaderParams, "zRpSequence");
    shd->SetParams(this->shaderParams);
  }
  if (!this->technique.IsEmpty()) shd->SetTechnique(this->technique.Get());
  // Returns the shader's pass count; BeginPass takes pass indices from 0 upward.
  return shd->Begin(false);
}

void zRpSequence::BeginPass(int p) {
  z_assert(p >= 0);
  if (zShader2* shd = this->GetShader()) shd->BeginPass(p);
}

void zRpSequence::EndPass() {
  if (zShader2* shd = this->GetShader()) shd->EndPass();
}

void zRpSequence::End() {
  if (zShader2* shd = this->GetShader()) shd->End();
  // The hint is reset to false, not to the value it had before Begin.
  zGfxServer2::Instance()->SetHint(zGfxServer2::MvpOnly, false);
}
