/*
  zVariableContext: a small set of typed variables looked up by handle.

  Render contexts and entities carry one of these; the variable server keeps
  one as its global context. Lookups walk the variables from the front, so a
  context is meant to hold a handful of values.

      zVariableContext ctx;
      ctx.AddVariable(zVariable(timeHandle, 0.0f));
      if (zVariable* v = ctx.GetVariable(timeHandle)) v->SetFloat(1.0f);

  AddVariable always appends, even when a variable with the same handle is
  already present; GetVariable then finds the first one.
*/
#pragma once

#include "util/zarray.h"
#include "variable/zvariable.h"

class zVariableContext {
 public:
  // Empty context (room for 4 variables, grows by 4).
  zVariableContext();
  // Destroys the variables.
  ~zVariableContext();

  // The first variable with that handle, null when there is none.
  zVariable* GetVariable(zVariable::Handle handle) const;
  // GetVariable for `n` handles in one walk: out[i] is the first variable with handles[i], or null.
  void GetVariables(const zVariable::Handle* handles, int n, zVariable** out) const;
  // Appends a copy of `var` (no check for a variable with the same handle).
  void AddVariable(const zVariable& var);
  // The number of variables.
  int GetNumVariables() const;
  // The variable at `index` (asserted to be in range).
  zVariable& GetVariableAt(int index) const;
  // Destroys every variable; the context is empty afterwards.
  void Clear();

 private:
  zArray<zVariable> varArray;
};
