// zRpSection: validation of a section and the walk over its passes.
#include "renderpath/zrpsection.h"

#include "kernel/ztypes.h"
#include "renderpath/zrenderpath2.h"

zRpSection::zRpSection() : renderPath(nullptr), inBegin(false) {}

bool zRpSection::Validate() {
  z_assert(this->renderPath);
  if (!this->profiler.IsInitialized()) {
    zString profName;
    profName.Format("profRpSection_%s", this->name.Get());
    this->profiler.Initialize(profName.Get());
  }
  bool ok = true;
  // All passes are validated, even after one has failed.
  for (int i = 0; i < this->passes.Size(); i++) {
    zRpPass& pass = this->passes[i];
    pass.SetRenderPath(this->renderPath);
    pass.SetSection(this);
    if (!pass.Validate()) ok = false;
  }
  return ok;
}

// Each Begin validates the section again, and bypassed targets are updated only when validation
// succeeds. On failure Begin returns 0 passes but still sets inBegin, so End must still be called.
int zRpSection::Begin() {
  z_assert(!this->inBegin);
  this->profiler.Start();
  const bool ok = this->Validate();
  if (ok) this->renderPath->UpdateBypassedRenderTargets(*this);
  this->inBegin = true;
  return ok ? this->passes.Size() : 0;
}

void zRpSection::End() {
  z_assert(this->inBegin);
  this->inBegin = false;
  this->profiler.Stop();
}
