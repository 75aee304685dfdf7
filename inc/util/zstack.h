// zStack: a stack of values kept in a zList of nodes.
//
// Push allocates a node holding a copy of the value and puts it on top (the
// list head); Pop frees the top node and gives back its value, or a default
// value (null for pointers) when the stack is empty. Top asserts that the
// stack is not empty. Nodes left on the stack are freed with it.
//
//   zStack<zRoot*> cwdStack;
//   cwdStack.Push(cwd);
//   cwd = cwdStack.Pop();
#pragma once

#include "kernel/ztypes.h"
#include "util/zlist.h"
#include "util/znode.h"

template <class TYPE>
class zStackNode : public zNode {
 public:
  // Unlinked node holding a copy of value.
  explicit zStackNode(const TYPE& value) : value(value) {}
  // The held value.
  TYPE& Get() { return this->value; }

 private:
  TYPE value;
};

template <class TYPE>
class zStack {
 public:
  // Empty stack.
  zStack() = default;
  // Frees every node still on the stack.
  ~zStack();
  zStack(const zStack&) = delete;
  zStack& operator=(const zStack&) = delete;

  // Puts a copy of value on top.
  void Push(const TYPE& value);
  // Removes the top value and returns it; a default value when empty.
  TYPE Pop();
  // The top value; asserts that the stack is not empty.
  TYPE Top() const;
  // True when the stack holds nothing.
  bool IsEmpty() const;

 private:
  zList list;
};

template <class TYPE>
zStack<TYPE>::~zStack() {
  while (zNode* n = this->list.RemHead()) delete static_cast<zStackNode<TYPE>*>(n);
}

template <class TYPE>
void zStack<TYPE>::Push(const TYPE& value) {
  this->list.AddHead(new zStackNode<TYPE>(value));
}

template <class TYPE>
TYPE zStack<TYPE>::Pop() {
  zStackNode<TYPE>* sn = static_cast<zStackNode<TYPE>*>(this->list.RemHead());
  if (!sn) return TYPE();
  TYPE value = sn->Get();
  delete sn;
  return value;
}

template <class TYPE>
TYPE zStack<TYPE>::Top() const {
  zStackNode<TYPE>* sn = static_cast<zStackNode<TYPE>*>(this->list.GetHead());
  z_assert(sn);
  return sn->Get();
}

template <class TYPE>
bool zStack<TYPE>::IsEmpty() const {
  return this->list.IsEmpty();
}
