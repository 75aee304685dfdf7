// zVariableContext: a small set of variables looked up by handle.
#include "variable/zvariablecontext.h"

zVariableContext::zVariableContext() : varArray(4, 4) {}

zVariableContext::~zVariableContext() {}

zVariable* zVariableContext::GetVariable(zVariable::Handle handle) const {
  const int num = this->varArray.Size();
  for (int i = 0; i < num; i++) {
    zVariable& var = this->varArray[i];
    if (var.GetHandle() == handle) return &var;
  }
  return nullptr;
}

void zVariableContext::GetVariables(const zVariable::Handle* handles, int n, zVariable** out) const {
  for (int k = 0; k < n; k++) out[k] = nullptr;
  // Without branches on the match (which handle matches changes from variable to variable): the first match stays.
  const int num = this->varArray.Size();
  for (int i = 0; i < num; i++) {
    zVariable* var = &this->varArray[i];
    const zVariable::Handle h = var->GetHandle();
    for (int k = 0; k < n; k++) out[k] = (out[k] == nullptr && handles[k] == h) ? var : out[k];
  }
}

void zVariableContext::AddVariable(const zVariable& var) {
  this->varArray.Append(var);
}

int zVariableContext::GetNumVariables() const {
  return this->varArray.Size();
}

zVariable& zVariableContext::GetVariableAt(int index) const {
  z_assert((index >= 0) && (index < this->varArray.Size()));
  return this->varArray[index];
}

void zVariableContext::Clear() {
  this->varArray.Clear();
}
