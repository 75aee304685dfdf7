// zRpPhase: validation of a phase and its Begin/End: the phase shader's
// single pass open around the sequences, with the phase's lighting mode.
#include "renderpath/zrpphase.h"

#include <cstring>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zshader2.h"
#include "kernel/ztypes.h"
#include "mathlib/rectangle.h"
#include "renderpath/zrenderpath2.h"

// rpShaderIndex stays -1 until Validate resolves the shader alias. Begin and End assert that it
// has been resolved, so Validate must succeed first.
zRpPhase::zRpPhase()
    : renderPath(nullptr),
      inBegin(false),
      rpShaderIndex(-1),
      sortingOrder(FrontToBack),
      lightMode(Off),
      section(nullptr),
      pass(nullptr),
      shaderPassOpen(false) {}

// Matches are exact and case-sensitive, so "frontToBack" or a null string yields
// InvalidSortingOrder, which ParsePhase reports as an error.
zRpPhase::SortingOrder zRpPhase::StringToSortingOrder(const char* str) {
  if (!str) return InvalidSortingOrder;
  if (0 == strcmp(str, "None")) return None;
  if (0 == strcmp(str, "FrontToBack")) return FrontToBack;
  if (0 == strcmp(str, "BackToFront")) return BackToFront;
  return InvalidSortingOrder;
}

zRpPhase::LightMode zRpPhase::StringToLightMode(const char* str) {
  if (!str) return InvalidLightMode;
  if (0 == strcmp(str, "Off")) return Off;
  if (0 == strcmp(str, "FFP")) return FFP;
  if (0 == strcmp(str, "Shader")) return Shader;
  return InvalidLightMode;
}

bool zRpPhase::Validate() {
  z_assert(this->renderPath);
  z_assert(this->section);
  z_assert(this->pass);
  // The profiler is named only once, from the section, pass and phase names (e.g.
  // profRpPhase_main_scene_opaque). Later Validate calls keep that name even if a name has
  // changed.
  if (!this->profiler.IsInitialized()) {
    zString profName;
    profName.Format("profRpPhase_%s_%s_%s", this->section->GetName().Get(), this->pass->GetName().Get(),
                    this->name.Get());
    this->profiler.Initialize(profName.Get());
  }
  bool ok = true;
  // Every sequence gets the render path and its parents and is validated, even after an earlier
  // one has failed, so all bad aliases are reported in one run.
  for (int i = 0; i < this->sequences.Size(); i++) {
    zRpSequence& seq = this->sequences[i];
    seq.SetRenderPath(this->renderPath);
    seq.SetParents(this->section, this->pass, this);
    if (!seq.Validate()) ok = false;
  }
  // A resolved index is kept, so repeated validation skips the alias lookup; zRpSection::Begin
  // validates on every call.
  if (-1 == this->rpShaderIndex) {
    if (this->shaderAlias.IsEmpty()) {
      z_printf("zRpPhase::Validate(): phase '%s' names no shader in render path xml file!\n", this->name.Get());
      return false;
    }
    this->rpShaderIndex = this->renderPath->FindShaderIndex(this->shaderAlias.Get());
    if (-1 == this->rpShaderIndex) {
      z_printf("zRpPhase::Validate(): couldn't find shader alias '%s' in render path xml file!\n",
               this->shaderAlias.Get());
      zString why;
      why.Format("no shader has the alias '%s'", this->shaderAlias.Get());
      this->renderPath->NoteError(why.Get());
      return false;
    }
  }
  return ok;
}

int zRpPhase::Begin() {
  z_assert(!this->inBegin);
  z_assert(-1 != this->rpShaderIndex);
  z_assert(this->renderPath);
  this->profiler.Start();
  zGfxServer2* gfx = zGfxServer2::Instance();
  // The scissor rectangle is reset to the whole (0,0)-(1,1) area so that a rectangle left by
  // earlier drawing does not clip this phase.
  gfx->SetScissorRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
  zShader2* shd = this->renderPath->GetShader(this->rpShaderIndex).GetShader();
  if (shd) {
    if (!this->technique.IsEmpty()) shd->SetTechnique(this->technique.Get());
    gfx->SetShader(shd);
    const int numShaderPasses = shd->Begin(true);
    if (1 != numShaderPasses) {
      z_printf("zRpPhase: shader '%s' of phase '%s' has %d passes, expected 1!\n", this->shaderAlias.Get(),
               this->name.Get(), numShaderPasses);
    }
    // A pass count other than one is only logged. With zero passes the shader is ended at once and
    // shaderPassOpen stays false, so End will not call EndPass.
    if (numShaderPasses >= 1) {
      shd->BeginPass(0);
      this->shaderPassOpen = true;
    } else {
      shd->End();
    }
  }
  this->inBegin = true;
  // The caller walks this many sequences between Begin and End.
  return this->sequences.Size();
}

void zRpPhase::End() {
  z_assert(this->inBegin);
  z_assert(-1 != this->rpShaderIndex);
  zShader2* shd = this->renderPath->GetShader(this->rpShaderIndex).GetShader();
  // EndPass and End run only when Begin opened a pass, which matches the zero-pass case in Begin.
  if (shd && this->shaderPassOpen) {
    shd->EndPass();
    shd->End();
  }
  this->shaderPassOpen = false;
  this->inBegin = false;
  this->profiler.Stop();
}
