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

  The first InlinePairs pairs live inside the block itself, so that a node's
  few arguments are read together with the node at draw time instead of from
  a separate allocation; a block that holds more moves its pairs to the heap
  (growing by 8) and keeps them there until it dies.
*/
#pragma once

#include "gfx2/zshaderarg.h"
#include "gfx2/zshaderstate.h"

class zShaderParams {
 public:
  // Pairs held inside the block before it takes heap storage.
  static constexpr int InlinePairs = 2;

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
  // The argument of a parameter, or null when the block holds none.
  const zShaderArg* FindArg(zShaderState::Param p) const {
    z_assert(p >= 0 && p < zShaderState::NumParameters);
    const int index = this->paramIndex[p];
    return -1 != index ? &this->paramArray[index].arg : nullptr;
  }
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
  // The cache line of the pair count and the first pair (for prefetching).
  const void* GetFirstPairsLine() const { return &this->paramArray; }

 private:
  // Appends a Void argument for a parameter that was not set.
  zShaderArg& AppendArg(zShaderState::Param p);

  // The ordered pairs: inline up to InlinePairs, on the heap beyond. It
  // starts a cache line, so that the count, the pair pointer and the first
  // pair's parameter, type and texture or small value share one.
  class alignas(64) PairArray {
   public:
    PairArray() : numElements(0), capacity(InlinePairs), elements(inlinePairs), heap(nullptr) {}
    PairArray(const PairArray& rhs) : PairArray() { *this = rhs; }
    ~PairArray() { delete[] this->heap; }
    // Copies the pairs in use.
    PairArray& operator=(const PairArray& rhs);
    // Number of pairs in use.
    int Size() const { return this->numElements; }
    // The i-th pair (unchecked: callers assert the index).
    ParamAndArg& operator[](int index) const { return this->elements[index]; }
    // Takes one more pair into use (growing first when full) and returns it.
    ParamAndArg& Grow();
    // Forgets every pair; the storage stays.
    void Reset() { this->numElements = 0; }

   private:
    // Room for at least n pairs, keeping those in use.
    void Reserve(int n);

    int numElements;
    int capacity;
    ParamAndArg* elements;  // inlinePairs or heap
    ParamAndArg inlinePairs[InlinePairs];
    ParamAndArg* heap;  // the heap pairs once the inline ones are too few
  };

  signed char paramIndex[zShaderState::NumParameters];
  // Last: a node's drawing fields follow its first pairs.
  PairArray paramArray;
};
