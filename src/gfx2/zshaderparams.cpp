// zShaderParams: the parameter block with its index table and ordered pairs.
#include "gfx2/zshaderparams.h"

#include <algorithm>
#include <cstring>

// memset with -1 sets every byte of the table, so each slot reads as -1, which marks a parameter
// that has no pair yet.
zShaderParams::zShaderParams() { memset(this->paramIndex, -1, sizeof(this->paramIndex)); }

// The pair array and the index table are copied together so that each stored index still names the
// same position.
zShaderParams::zShaderParams(const zShaderParams& rhs) : paramArray(rhs.paramArray) {
  memcpy(this->paramIndex, rhs.paramIndex, sizeof(this->paramIndex));
}

zShaderParams::~zShaderParams() {}

zShaderParams& zShaderParams::operator=(const zShaderParams& rhs) {
  if (this != &rhs) {
    memcpy(this->paramIndex, rhs.paramIndex, sizeof(this->paramIndex));
    this->paramArray = rhs.paramArray;
  }
  return *this;
}

namespace {

// Pairs added to a full heap array at a time.
constexpr int kGrowPairs = 8;

}  // namespace

// Existing storage is reused when it is large enough. Pairs are copied one by one by assignment.
zShaderParams::PairArray& zShaderParams::PairArray::operator=(const PairArray& rhs) {
  if (this == &rhs) return *this;
  this->Reserve(rhs.numElements);
  for (int i = 0; i < rhs.numElements; i++) this->elements[i] = rhs.elements[i];
  this->numElements = rhs.numElements;
  return *this;
}

void zShaderParams::PairArray::Reserve(int n) {
  if (n <= this->capacity) return;
  // Growth is at least kGrowPairs. For example, capacity 8 with n = 9 gives 16, and capacity 0
  // with n = 20 gives 20.
  const int newCapacity = std::max(n, this->capacity + kGrowPairs);
  ParamAndArg* grown = new ParamAndArg[(size_t)newCapacity];
  // Old pairs are copied into the new array before the old heap array is deleted, so elements must
  // not be used until it is repointed on the next lines.
  for (int i = 0; i < this->numElements; i++) grown[i] = this->elements[i];
  delete[] this->heap;
  this->heap = grown;
  this->elements = grown;
  this->capacity = newCapacity;
}

zShaderParams::ParamAndArg& zShaderParams::PairArray::Grow() {
  // The returned reference points into the array and is invalidated by the next growth.
  this->Reserve(this->numElements + 1);
  ParamAndArg& pair = this->elements[this->numElements++];
  // A slot reused after Reset may hold an old argument: it starts Void again.
  pair.param = zShaderState::InvalidParameter;
  pair.arg = zShaderArg();
  return pair;
}

void zShaderParams::SetArg(zShaderState::Param p, const zShaderArg& arg) {
  z_assert(p >= 0 && p < zShaderState::NumParameters);
  // When the parameter already has a pair it is overwritten in place. Otherwise a new pair is
  // appended and its position is recorded in paramIndex.
  const int index = this->paramIndex[p];
  if (-1 != index) {
    ParamAndArg& pair = this->paramArray[index];
    pair.param = p;
    pair.arg = arg;
    return;
  }
  // `arg` may be a pair of this block, which growing moves: copied first.
  const zShaderArg value(arg);
  ParamAndArg& pair = this->paramArray.Grow();
  this->paramIndex[p] = (signed char)(this->paramArray.Size() - 1);
  pair.param = p;
  pair.arg = value;
}

zShaderArg& zShaderParams::AppendArg(zShaderState::Param p) {
  // The parameter must not be present yet. The returned argument starts as Void and is only valid
  // until the array grows again.
  z_assert(-1 == this->paramIndex[p]);
  ParamAndArg& pair = this->paramArray.Grow();
  this->paramIndex[p] = (signed char)(this->paramArray.Size() - 1);
  pair.param = p;
  return pair.arg;
}

const zShaderArg& zShaderParams::GetArg(zShaderState::Param p) const {
  z_assert(p >= 0 && p < zShaderState::NumParameters);
  const int index = this->paramIndex[p];
  // Reading a parameter that was never set is an assertion failure, not a default value.
  z_assert2(index != -1, "Shader parameter wasn't set!");
  return this->paramArray[index].arg;
}

void zShaderParams::Clear() {
  // Every parameter is marked unset and the pair array is emptied; Grow resets any slot it reuses.
  memset(this->paramIndex, -1, sizeof(this->paramIndex));
  this->paramArray.Reset();
}
