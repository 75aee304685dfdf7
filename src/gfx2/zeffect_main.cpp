// zEffect: construction, unloading, and the parameters and techniques as the
// shader wrapper asks for them. Reading, compiling, the shared pool (with the
// texture resolver) and the pass run time live in zeffect_{parse,compile,pool,pass}.cpp.
#include "gfx2/zeffect.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/ztypes.h"

zEffect::zEffect() {}

// Unload does all the teardown, so destroying a loaded effect frees its programs and gives back
// its reader counts on shared slots.
zEffect::~zEffect() { this->Unload(); }

// Ends a running pass sequence first, while its programs still exist, then deletes each pass's
// program and batch program and clears every table. On an empty or already unloaded effect the
// loops are empty and pool is null, so only the fields are reset.
void zEffect::Unload() {
  if (this->active) this->End();
  for (Technique& t : this->techniques) {
    for (Pass& p : t.passes) {
      delete p.program;
      p.program = nullptr;
      delete p.batchForm.program;
      p.batchForm.program = nullptr;
    }
  }
  this->techniques.clear();
  for (Param& p : this->params) {
    // Only parameters marked counted when loading took a reader, so only they give one back; a
    // shared but unused parameter leaves the count alone.
    if (p.counted) p.slot->readers--;
  }
  // The pool hears about the changed reader counts before pool is cleared, so a second Unload
  // skips this call.
  if (this->pool) this->pool->TouchReaders();
  this->params.clear();
  this->slots.clear();
  this->pool = nullptr;
  this->namedShaders.clear();
  this->code.clear();
  this->loaded = false;
  this->curTechnique = 0;
  this->pass = nullptr;
}

// Zeroes the upload versions, bound textures and state stamps of every pass, so the next use of
// each pass sets them again instead of relying on what was bound before.
void zEffect::Invalidate() {
  for (Technique& t : this->techniques) {
    for (Pass& p : t.passes) {
      for (UniformBinding& b : p.uniforms) b.uploaded = 0;
      for (TextureBinding& b : p.textures) {
        b.bound = nullptr;
        b.boundAt = 0;
      }
      p.statesAt = 0;
    }
  }
}

// Exact, case-sensitive match by linear search; a null name gives -1 like an unknown one. Parsing
// refuses duplicate names, so the first match is the only one.
int zEffect::FindParameter(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < this->params.size(); i++) {
    if (this->params[i].name == name) return int(i);
  }
  return -1;
}

const char* zEffect::GetParameterName(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].name.c_str();
}

zEffectSlot::Kind zEffect::GetParameterKind(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].slot->kind;
}

int zEffect::GetParameterArraySize(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].slot->arraySize;
}

bool zEffect::IsParameterShared(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  return this->params[size_t(i)].shared;
}

bool zEffect::IsParameterUsed(int i) const {
  if (i < 0 || i >= this->GetNumParameters()) return false;
  // A shared parameter counts as used: other effects read it from the pool.
  return this->params[size_t(i)].used || this->params[size_t(i)].shared;
}

// Returns the value of the first annotation with that name, or null when there is none or the name
// is null.
const char* zEffect::GetAnnotation(int i, const char* name) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  for (const auto& a : this->params[size_t(i)].annotations) {
    if (name && a.first == name) return a.second.c_str();
  }
  return nullptr;
}

// A shared parameter counts as read while any loaded effect reads it (its slot has readers); a
// private one only when this effect's used flag is set.
bool zEffect::IsParameterRead(int i) const {
  if (i < 0 || i >= this->GetNumParameters()) return false;
  const Param& p = this->params[size_t(i)];
  return p.shared ? p.slot->readers > 0 : p.used;
}

// For a shared parameter the pool is asked to Refresh before the slot is returned.
const zEffectSlot* zEffect::GetSlot(int i) const {
  z_assert(i >= 0 && i < this->GetNumParameters());
  if (this->params[size_t(i)].shared && this->pool) this->pool->Refresh();
  return this->params[size_t(i)].slot.get();
}

// Indexes slots, not params. Writes at most numWords values and drops the rest; for example a Bool
// slot given {5, 0} stores 1 and 0, and a float slot given 3 stores the bits of 3.0f.
bool zEffect::SetInts(int i, const int* values, int count) {
  if (i < 0 || i >= int(this->slots.size()) || !values || count <= 0) return false;
  zEffectSlot& s = *this->slots[size_t(i)];
  if (zEffectSlot::IsTexture(s.kind)) return false;
  const int n = std::min(count, s.numWords);
  uint32_t changed = 0;
  for (int k = 0; k < n; k++) {
    // Integer parameters take the values, float parameters their float form.
    const uint32_t w = zEffectSlot::IsInteger(s.kind)
                           ? uint32_t(s.kind == zEffectSlot::Bool ? (values[k] != 0) : values[k])
                           : std::bit_cast<uint32_t>(float(values[k]));
    // XOR keeps any bit that differs, so changed is nonzero exactly when some word took a new
    // value.
    changed |= s.words[k] ^ w;
    s.words[k] = w;
  }
  // setWords only grows: a shorter later call leaves the count set by an earlier, longer one.
  s.setWords = std::max(s.setWords, n);
  s.stale = false;
  // The same value again leaves the version: nothing goes to the programs or render states.
  if (changed) s.Touch();
  return true;
}

bool zEffect::SetFloats(int i, const float* values, int count) {
  if (i < 0 || i >= int(this->slots.size()) || !values || count <= 0) return false;
  zEffectSlot& s = *this->slots[size_t(i)];
  if (zEffectSlot::IsTexture(s.kind)) return false;
  // Float parameters take the bits as they are (a matrix per shape: the common case).
  s.SetFloats(values, count);
  return true;
}

// Float values for an integer slot: Bool stores 1 for any nonzero value, other kinds truncate
// toward zero, so 2.7 becomes 2 and -1.5 becomes -1. Only a real change bumps the version.
void zEffectSlot::SetIntegerFloats(const float* values, int n) {
  bool changed = false;
  for (int k = 0; k < n; k++) {
    const uint32_t w = this->kind == Bool ? uint32_t(values[k] != 0.0f) : uint32_t(int(values[k]));
    changed |= this->words[k] != w;
    this->words[k] = w;
  }
  this->setWords = std::max(this->setWords, n);
  this->stale = false;
  if (changed) this->Touch();
}

zEffectSlot* zEffect::GetValueSlot(int i) {
  // Null for a texture slot or an index out of range, so only value slots are handed out for
  // writing.
  if (i < 0 || i >= int(this->slots.size()) || zEffectSlot::IsTexture(this->slots[size_t(i)]->kind)) return nullptr;
  return this->slots[size_t(i)];
}

// Unlike the value setters this always touches the slot, even when the same texture is set again.
bool zEffect::SetTexture(int i, zResource* texture) {
  if (i < 0 || i >= int(this->slots.size())) return false;
  zEffectSlot& s = *this->slots[size_t(i)];
  if (!zEffectSlot::IsTexture(s.kind)) return false;
  s.texture.set(texture);
  s.Touch();
  return true;
}

int zEffect::FindTechnique(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < this->techniques.size(); i++) {
    if (this->techniques[i].name == name) return int(i);
  }
  return -1;
}

const char* zEffect::GetTechniqueName(int i) const {
  z_assert(i >= 0 && i < this->GetNumTechniques());
  return this->techniques[size_t(i)].name.c_str();
}

bool zEffect::SetTechnique(int i) {
  // Refused while the effect is active, so the technique cannot change between passes of one run;
  // only the index is stored.
  if (i < 0 || i >= this->GetNumTechniques() || this->active) return false;
  this->curTechnique = i;
  return true;
}

int zEffect::GetNumPasses(int i) const {
  if (i < 0 || i >= this->GetNumTechniques()) return 0;
  return int(this->techniques[size_t(i)].passes.size());
}

zpProgram* zEffect::GetProgram(int tech, int pass) const {
  // GetNumPasses gives 0 for a bad technique index, so this check also guards tech before it is
  // used to index.
  if (pass < 0 || pass >= this->GetNumPasses(tech)) return nullptr;
  return this->techniques[size_t(tech)].passes[size_t(pass)].program;
}
