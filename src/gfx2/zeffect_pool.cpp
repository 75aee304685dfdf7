// The shared parameter pool: value slots (zEffectSlot) that every effect
// declaring a parameter shared uses in common, and their version numbers;
// the texture resolver every effect uses.
#include "gfx2/zeffect.h"

#include <algorithm>
#include <cstring>

namespace {

// What the draws read: the pool's address (constant-initialised, so no guard is checked per call).
struct PoolGlobals {
  zEffectPool* pool = nullptr;
};
constinit PoolGlobals g_globals;

}  // namespace

// zEffect's texture resolver

void zEffect::SetTextureResolver(zEffectTextureResolver fn) { textureResolver = fn; }

// zEffectSlot

int zEffectSlot::WordsOf(Kind k) {
  // Kinds not listed, including bool, int, float and the texture kinds, take one word.
  switch (k) {
    case Float2: return 2;
    case Float3: return 3;
    case Float4: return 4;
    case Float4x4: return 16;
    default: return 1;
  }
}

static const char* const kKindNames[] = {"bool",   "int",      "float",   "float2",     "float3",
                                         "float4", "float4x4", "texture", "texturecube"};

zEffectSlot::Kind zEffectSlot::KindOf(const char* name) {
  for (int i = 0; i < NumKinds; i++) {
    // A null name matches nothing, and an unknown or null name yields NumKinds.
    if (name && strcmp(kKindNames[i], name) == 0) return Kind(i);
  }
  return NumKinds;
}

// Kinds out of range are named "?".
const char* zEffectSlot::NameOf(Kind k) { return (k >= 0 && k < NumKinds) ? kKindNames[k] : "?"; }

void zEffectSlot::Allocate(int n) {
  // A negative count becomes 0, giving an empty slot.
  n = n < 0 ? 0 : n;
  if (n > InlineWords) {
    // Words beyond the inline capacity go on the heap, value-initialised to zero.
    this->heapWords.reset(new uint32_t[size_t(n)]());
    this->words = this->heapWords.get();
  } else {
    this->heapWords.reset();
    this->words = this->inlineWords;
    // The inline words are zeroed, so each Allocate starts from all zeros.
    std::fill(this->inlineWords, this->inlineWords + InlineWords, 0u);
  }
  this->numWords = n;
}

// zEffectPool

zEffectPool* zEffectPool::Instance() {
  // Made at the first call and kept for the life of the process.
  if (!g_globals.pool) g_globals.pool = new zEffectPool;
  return g_globals.pool;
}

std::shared_ptr<zEffectSlot> zEffectPool::Acquire(const std::string& name, zEffectSlot::Kind kind, int arraySize,
                                                  const std::vector<uint32_t>* defaults, std::string* error) {
  // operator[] inserts an empty entry for an unknown name, so lock yields null and a new slot is
  // made below.
  std::shared_ptr<zEffectSlot> slot = this->slots[name].lock();
  if (slot) {
    // An existing slot is shared only when kind and array size both match; otherwise null is
    // returned and error, if given, explains the clash.
    if (slot->kind != kind || slot->arraySize != arraySize) {
      if (error) {
        *error = "shared parameter '" + name + "' is " + zEffectSlot::NameOf(slot->kind) + "[" +
                 std::to_string(slot->arraySize) + "] in the pool, not " + zEffectSlot::NameOf(kind) + "[" +
                 std::to_string(arraySize) + "]";
      }
      return nullptr;
    }
    return slot;
  }
  slot = std::make_shared<zEffectSlot>();
  slot->kind = kind;
  slot->arraySize = arraySize;
  // Example: float4[8] gives 4 × 8 = 32 words.
  slot->Allocate(zEffectSlot::WordsOf(kind) * arraySize);
  if (defaults) std::copy(defaults->begin(), defaults->begin() + std::min(defaults->size(), size_t(slot->numWords)),
                          slot->words);
  slot->Touch();
  // The pool holds only a weak reference; the slot lives while some effect holds it.
  this->slots[name] = slot;
  return slot;
}

std::shared_ptr<zEffectSlot> zEffectPool::Find(const std::string& name) {
  auto it = this->slots.find(name);
  // Unlike Acquire, an unknown name is not inserted; an expired slot yields null.
  return it == this->slots.end() ? nullptr : it->second.lock();
}

int zEffectPool::GetNumLive() {
  int n = 0;
  for (auto it = this->slots.begin(); it != this->slots.end();) {
    if (it->second.expired()) {
      // Entries whose slot has died are pruned while counting.
      it = this->slots.erase(it);
    } else {
      n++;
      ++it;
    }
  }
  return n;
}

void zEffectPool::SetRefresher(zEffectRefresher fn, void* context) {
  this->refresher = fn;
  // Clearing the refresher also drops its context.
  this->refresherContext = fn ? context : nullptr;
}

void zEffectPool::Refresh() const {
  // Without a refresher, stale slots stay as they are.
  if (this->refresher) this->refresher(this->refresherContext);
}
