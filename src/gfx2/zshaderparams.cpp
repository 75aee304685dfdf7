// zShaderParams: the parameter block with its index table and ordered pairs.
#include "gfx2/zshaderparams.h"

#include <cstring>

zShaderParams::zShaderParams() : paramArray(0, 8) { memset(this->paramIndex, -1, sizeof(this->paramIndex)); }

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

void zShaderParams::SetArg(zShaderState::Param p, const zShaderArg& arg) {
  z_assert(p >= 0 && p < zShaderState::NumParameters);
  const int index = this->paramIndex[p];
  if (-1 == index) {
    ParamAndArg pair;
    pair.param = p;
    pair.arg = arg;
    this->paramIndex[p] = (signed char)this->paramArray.Size();
    this->paramArray.Append(pair);
  } else {
    ParamAndArg& pair = this->paramArray[index];
    pair.param = p;
    pair.arg = arg;
  }
}

zShaderArg& zShaderParams::AppendArg(zShaderState::Param p) {
  z_assert(-1 == this->paramIndex[p]);
  this->paramIndex[p] = (signed char)this->paramArray.Size();
  ParamAndArg pair;
  pair.param = p;
  this->paramArray.Append(pair);
  return this->paramArray[this->paramArray.Size() - 1].arg;
}

const zShaderArg& zShaderParams::GetArg(zShaderState::Param p) const {
  z_assert(p >= 0 && p < zShaderState::NumParameters);
  const int index = this->paramIndex[p];
  z_assert2(index != -1, "Shader parameter wasn't set!");
  return this->paramArray[index].arg;
}

void zShaderParams::Clear() {
  memset(this->paramIndex, -1, sizeof(this->paramIndex));
  this->paramArray.Reset();
}
