// zEffect, running: Begin/End with state saving, and per pass the program,
// the uniforms whose slots moved, the textures and the render states.
#include "gfx2/zeffect.h"

#include <algorithm>
#include <bit>
#include <set>

#include "kernel/ztypes.h"

// Runs the current technique of a loaded effect. Begin saves the device state its passes will
// touch: render states, the program, and texture units with their samplers, each unless a flag
// turns it off. End puts back only the values that now differ. Between them, BeginPass and
// CommitChanges bind a pass's program and call Upload and ApplyStates. These send only what moved,
// judged by slot version numbers and the device's render-state and texture-state version counters.
// Stale shared slots are first refreshed through the pool. Calls nest as Begin, BeginPass,
// CommitChanges, EndPass, End, and the batching calls only answer while a pass is current.
int zEffect::Begin(unsigned flags) {
  // When nothing is loaded or a Begin is still open, no pass is reported and the saved lists keep
  // their contents.
  if (!this->loaded) return 0;
  if (this->active) {
    z_printf("zEffect: Begin() while the effect is already begun\n");
    return 0;
  }
  Technique& tech = this->techniques[size_t(this->curTechnique)];
  this->beginFlags = flags;
  // Lists saved by an earlier Begin are dropped so that End restores only what this Begin saved.
  this->savedStates.clear();
  this->savedTextures.clear();
  this->savedSamplers.clear();
  this->savedProgram = nullptr;
  // Each render state set by any pass of the technique is saved once, with the value it had before
  // the technique ran.
  if (!(flags & DontSaveState)) {
    for (const Pass& p : tech.passes) {
      for (const StateSet& s : p.states) {
        auto same = std::find_if(this->savedStates.begin(), this->savedStates.end(),
                                 [&](const std::pair<zpRS, uint32_t>& o) { return o.first == s.state; });
        if (same == this->savedStates.end()) {
          this->savedStates.emplace_back(s.state, this->device->GetRenderState(s.state));
        }
      }
    }
  }
  if (!(flags & DontSaveShaderState)) this->savedProgram = this->device->GetProgram();
  if (!(flags & DontSaveSamplerState)) {
    // A set, so a unit used by several passes is saved once, in ascending unit order.
    std::set<int> units;
    for (const Pass& p : tech.passes) {
      for (const TextureBinding& b : p.textures) units.insert(b.unit);
    }
    for (int u : units) {
      this->savedTextures.emplace_back(u, this->device->GetTexture(u));
      std::vector<uint32_t> ss;
      // Every sampler state of the unit is saved in zpSS order, so End can restore it by index k.
      for (int k = 0; k < int(zpSS::Count); k++) ss.push_back(this->device->GetSamplerState(u, zpSS(k)));
      this->savedSamplers.emplace_back(u, std::move(ss));
    }
  }
  this->active = true;
  // No pass is current until BeginPass; CommitChanges does nothing until then.
  this->pass = nullptr;
  // The caller loops BeginPass over 0 up to this count minus 1.
  return int(tech.passes.size());
}

uint32_t zEffect::StateValue(const StateSet& s) const {
  // A negative param means a fixed value stored in the state itself.
  if (s.param < 0) return s.value;
  const zEffectSlot& slot = *this->slots[size_t(s.param)];
  if (slot.stale && this->pool) this->pool->Refresh();
  const uint32_t w = slot.numWords > 0 ? slot.words[0] : 0;
  const bool floatState = s.state == zpRS::DepthBias || s.state == zpRS::SlopeScaleDepthBias ||
                          s.state == zpRS::PointSize;
  // Values are converted between integer and float forms to fit the state. An integer slot holding
  // 3 gives PointSize the bits of 3.0f, while other states receive 3 as is. A float slot holding
  // 2.7 goes unchanged to the float states, but an integer state receives 2, truncated.
  if (zEffectSlot::IsInteger(slot.kind)) return floatState ? std::bit_cast<uint32_t>(float(int(w))) : w;
  return floatState ? w : uint32_t(int(std::bit_cast<float>(w)));
}

void zEffect::Upload(Pass& pass, bool all) {
  for (UniformBinding& b : pass.uniforms) {
    const zEffectSlot& s = *b.slot;
    // A shared value the graphics server left for later is made now.
    if (s.stale && this->pool) this->pool->Refresh();
    // Unless all is asked, a binding whose uploaded version matches the slot's version is skipped.
    if (!all && b.uploaded == s.version) continue;
    // The first upload sends the defaults too; later ones the words ever set.
    const int count = (all || 0 == b.uploaded) ? s.numWords : std::min(s.numWords, s.setWords);
    pass.program->SetWords(b.uniform, s.words, count);
    b.uploaded = s.version;
  }
  if (pass.textures.empty()) return;
  const zEffectTextureResolver resolve = GetTextureResolver();
  for (TextureBinding& b : pass.textures) {
    zpTexture* tex = nullptr;
    zResource* res = b.slot->texture.getunsafe();
    // With no resource or no resolver the unit is bound to no texture.
    if (res && resolve) tex = resolve(res);
    // No stage changed since this binding set the same texture: the unit still holds it and its samplers.
    if (!all && b.bound == tex && b.boundAt == this->device->GetTextureStateVersion()) continue;
    // The device calls are made only where the current value differs, and each sampler state comes
    // from the binding's parameter.
    if (this->device->GetTexture(b.unit) != tex) this->device->SetTexture(b.unit, tex);
    for (const auto& ss : this->params[size_t(b.param)].samplerStates) {
      if (this->device->GetSamplerState(b.unit, ss.first) != ss.second) {
        this->device->SetSamplerState(b.unit, ss.first, ss.second);
      }
    }
    b.bound = tex;
    // The texture-state version is read after the sets above, so this binding's own changes do not
    // make it look out of date next time.
    b.boundAt = this->device->GetTextureStateVersion();
  }
}

void zEffect::ApplyStates(Pass& pass) {
  const auto apply = [this](const StateSet& s) {
    const uint32_t v = this->StateValue(s);
    if (this->device->GetRenderState(s.state) != v) this->device->SetRenderState(s.state, v);
  };
  // No render state changed since the pass last set its states: the fixed
  // ones still hold, and so do those whose parameter kept its value.
  const bool held = pass.statesAt == this->device->GetRenderStateVersion();
  if (!held) {
    // Every state is applied when any render state changed since; apply still skips values the
    // device already holds.
    for (const StateSet& s : pass.states) apply(s);
  }
  for (ParamState& ps : pass.paramStates) {
    const zEffectSlot& slot = *ps.slot;
    if (slot.stale && this->pool) this->pool->Refresh();
    // When held, only states whose slot version moved are applied again. In every case readAt is
    // brought up to the slot's version.
    if (held && slot.version == ps.readAt) continue;
    if (held) apply(pass.states[size_t(ps.state)]);
    ps.readAt = slot.version;
  }
  // The version is taken after this pass's own sets, so a later call with no outside change counts
  // as held.
  pass.statesAt = this->device->GetRenderStateVersion();
}

bool zEffect::BeginPass(int pass) {
  if (!this->active) {
    z_printf("zEffect: BeginPass() outside Begin/End\n");
    return false;
  }
  Technique& tech = this->techniques[size_t(this->curTechnique)];
  if (pass < 0 || pass >= int(tech.passes.size())) {
    z_printf("zEffect: BeginPass(%d): no such pass\n", pass);
    return false;
  }
  Pass& p = tech.passes[size_t(pass)];
  this->pass = &p;
  // The program is set every time a pass begins, while CommitChanges only sets it when another has
  // replaced it.
  this->device->SetProgram(p.program);
  // Only changed uniforms and textures are sent, never all of them.
  this->Upload(p, false);
  this->ApplyStates(p);
  return true;
}

void zEffect::CommitChanges() {
  if (!this->active || !this->pass) return;
  Pass& p = *this->pass;
  // A nested effect may have replaced the program.
  if (this->device->GetProgram() != p.program) this->device->SetProgram(p.program);
  this->Upload(p, false);
  this->ApplyStates(p);
}

void zEffect::EndPass() { this->pass = nullptr; }

void zEffect::End() {
  if (!this->active) return;
  // Each restore call is made only when the device now holds another value.
  for (const auto& s : this->savedStates) {
    if (this->device->GetRenderState(s.first) != s.second) this->device->SetRenderState(s.first, s.second);
  }
  // The program is restored only if Begin saved it, judged by the flags Begin was given.
  if (!(this->beginFlags & DontSaveShaderState) && this->device->GetProgram() != this->savedProgram) {
    this->device->SetProgram(this->savedProgram);
  }
  for (const auto& t : this->savedTextures) {
    if (this->device->GetTexture(t.first) != t.second) this->device->SetTexture(t.first, t.second);
  }
  for (const auto& s : this->savedSamplers) {
    for (int k = 0; k < int(zpSS::Count); k++) {
      if (this->device->GetSamplerState(s.first, zpSS(k)) != s.second[size_t(k)]) {
        this->device->SetSamplerState(s.first, zpSS(k), s.second[size_t(k)]);
      }
    }
  }
  this->savedStates.clear();
  this->savedTextures.clear();
  this->savedSamplers.clear();
  this->savedProgram = nullptr;
  this->active = false;
  // The effect is left ready for another Begin.
  this->pass = nullptr;
}

// ---- batched draws ----

bool zEffect::CommitsOnlyVertexValues() {
  if (!this->active || !this->pass) return false;
  Pass& p = *this->pass;
  // Only a pass batching 2 or more draws, whose program is still bound, can answer yes.
  if (p.batch < 2 || this->device->GetProgram() != p.program) return false;
  // A render state would be set again, or a state's parameter moved.
  if (p.statesAt != this->device->GetRenderStateVersion()) return false;
  for (const ParamState& ps : p.paramStates) {
    if (ps.slot->stale && this->pool) this->pool->Refresh();
    if (ps.slot->version != ps.readAt) return false;
  }
  // A uniform of its own would be sent.
  for (const UniformBinding& b : p.uniforms) {
    const zEffectSlot& s = *b.slot;
    if (s.stale && this->pool) this->pool->Refresh();
    // Packed uniforms are left out: their values go out through GetVertexValues in the vertex
    // array. Any other changed uniform forces a full commit.
    if (!b.packed && b.uploaded != s.version) return false;
  }
  // A texture unit would be bound again.
  if (!p.textures.empty()) {
    const zEffectTextureResolver resolve = GetTextureResolver();
    const uint64_t texturesAt = this->device->GetTextureStateVersion();
    for (const TextureBinding& b : p.textures) {
      zResource* res = b.slot->texture.getunsafe();
      zpTexture* tex = (res && resolve) ? resolve(res) : nullptr;
      // A texture that resolves differently, or any texture stage change since the binding, means
      // a rebind.
      if (b.bound != tex || b.boundAt != texturesAt) return false;
    }
  }
  return true;
}

const uint32_t* zEffect::GetVertexValues(zpProgram*& program, int& uniform, int& words) const {
  if (!this->active || !this->pass || this->pass->batch < 2) return nullptr;
  const Pass& p = *this->pass;
  program = p.program;
  uniform = p.packedUniform;
  // The packed array is counted in 4-word elements, so 8 elements give 32 words.
  words = p.packedElements * 4;
  // Returns the pass program's own word store for the packed uniform, with program and uniform
  // filled in for the caller.
  return p.program->GetWords(p.packedUniform);
}

const zEffect::BatchForm* zEffect::GetBatchForm() const {
  // Unlike GetVertexValues, this does not check that the effect is begun.
  return (this->pass && this->pass->batch > 1) ? &this->pass->batchForm : nullptr;
}

zpProgram* zEffect::MakeBatchProgram() {
  if (!this->pass || this->pass->batch < 2) return nullptr;
  Pass& p = *this->pass;
  BatchForm& form = p.batchForm;
  // The batched program is built once per pass. A failed link is remembered, so it is not retried,
  // and every later call returns null.
  if (form.program || p.batchFailed) return form.program;
  std::string log;
  form.program = this->device->CreateProgram(p.batchVertex.c_str(), p.batchFragment.c_str(), &log);
  if (!form.program) {
    p.batchFailed = true;
    z_printf("zEffect: a pass's batched program does not link, its batches are drawn one by one:\n%s\n", log.c_str());
    return nullptr;
  }
  form.uniforms.clear();
  // Every uniform of the pass's program the batched one has, but the views into the packed array (which
  // have no location: the array itself is taken whole).
  const std::vector<zpProgram::Uniform>& own = p.program->GetUniforms();
  for (size_t i = 0; i < own.size(); i++) {
    if (own[i].location < 0) continue;
    const int u = form.program->FindUniform(own[i].name.c_str());
    // Each entry pairs the index into the pass program's uniforms with the batched program's
    // uniform.
    if (u >= 0) form.uniforms.emplace_back(int(i), u);
  }
  return form.program;
}
