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
  int left = n;
  const int num = this->varArray.Size();
  for (int i = 0; i < num && left > 0; i++) {
    zVariable& var = this->varArray[i];
    for (int k = 0; k < n; k++) {
      if (out[k] || handles[k] != var.GetHandle()) continue;
      out[k] = &var;
      left--;
    }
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
