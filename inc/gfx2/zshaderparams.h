/*
  zShaderParams: a block of shader arguments, at most one per parameter.

  Shader nodes, render contexts, render-path passes and sequences carry
  blocks of values for their shader; each shader keeps one as its record of
  what is set on the device. A block holds {parameter, argument} pairs in the
  order their parameters were first set since the last Clear; setting a
  parameter again overwrites its pair in place.

      zShaderParams params;
      params.SetArg(zShaderState::MatDiffuse, zShaderArg(vector4(1, 1, 1, 1)));
      params.SetArg(zShaderState::Time, zShaderArg(0.5f));
      for (int i = 0; i < params.GetNumValidParams(); i++)
        shader->SetArg(params.GetParamByIndex(i), params.GetArgByIndex(i));

  Parameters outside 0..119, reading an unset parameter and indices outside
  the pairs are fatal assertions.
*/
#pragma once

#include "gfx2/zshaderarg.h"
#include "gfx2/zshaderstate.h"
#include "util/zarray.h"

class zShaderParams {
 public:
  // One pair of the block.
  struct ParamAndArg {
    zShaderState::Param param = zShaderState::InvalidParameter;
    zShaderArg arg;
  };

  // An empty block.
  zShaderParams();
  // A copy of another block.
  zShaderParams(const zShaderParams& rhs);
  // Frees the pairs.
  ~zShaderParams();
  // Copies the indices and the pairs of another block.
  zShaderParams& operator=(const zShaderParams& rhs);

  // Sets the argument of a parameter: appended when first set, overwritten in place after.
  void SetArg(zShaderState::Param p, const zShaderArg& arg);
  // The argument of a parameter to be overwritten in place (its typed setters):
  // a Void one is appended when the parameter was not set.
  zShaderArg& ArgToSet(zShaderState::Param p) {
    z_assert(p >= 0 && p < zShaderState::NumParameters);
    const int index = this->paramIndex[p];
    return -1 != index ? this->paramArray[index].arg : this->AppendArg(p);
  }
  // True when the block holds an argument for the parameter.
  bool IsParameterValid(zShaderState::Param p) const {
    z_assert(p >= 0 && p < zShaderState::NumParameters);
    return -1 != this->paramIndex[p];
  }
  // The argument of a parameter that was set.
  const zShaderArg& GetArg(zShaderState::Param p) const;
  // Number of pairs.
  int GetNumValidParams() const { return this->paramArray.Size(); }
  // The parameter of the i-th pair.
  zShaderState::Param GetParamByIndex(int index) const {
    z_assert(index >= 0 && index < this->paramArray.Size());
    return this->paramArray[index].param;
  }
  // The argument of the i-th pair.
  const zShaderArg& GetArgByIndex(int index) const {
    z_assert(index >= 0 && index < this->paramArray.Size());
    return this->paramArray[index].arg;
  }
  // Forgets every pair; the storage stays for reuse.
  void Clear();

 private:
  // Appends a Void argument for a parameter that was not set.
  zShaderArg& AppendArg(zShaderState::Param p);

  signed char paramIndex[zShaderState::NumParameters];
  zArray<ParamAndArg> paramArray;
};
