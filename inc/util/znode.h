// zNode: the node of the engine's intrusive doubly linked list (zList).
//
// A node carries its links (successor, predecessor) and an untyped user
// pointer. It is linked exactly when its successor is set. Nodes are linked
// and unlinked by their owners; a node must be unlinked before it dies (the
// destructor asserts it). zStrNode, zHashNode, stack nodes and many engine
// classes derive from it.
//
//   for (zNode* n = list.GetHead(); n; n = n->GetSucc()) ...
#pragma once

#include "kernel/ztypes.h"

class zList;

class zNode {
 public:
  // Unlinked node with an optional user pointer.
  zNode();
  // Unlinked node with a user pointer.
  explicit zNode(void* ptr);
  // Copy: an unlinked node with the same user pointer.
  zNode(const zNode& rhs);
  // Copies only the user pointer; the links stay as they are.
  zNode& operator=(const zNode& rhs);
  // Asserts that the node is unlinked.
  ~zNode();

  // Next node, null when this is the last one.
  zNode* GetSucc() const;
  // Previous node, null when this is the first one.
  zNode* GetPred() const;
  // Links this unlinked node in front of succ.
  void InsertBefore(zNode* succ);
  // Links this unlinked node behind pred.
  void InsertAfter(zNode* pred);
  // Unlinks the node and clears both links.
  void Remove();
  // Sets the user pointer.
  void SetPtr(void* p);
  // Returns the user pointer.
  void* GetPtr() const;
  // True when the node is in a list.
  bool IsLinked() const;

 private:
  friend class zList;
  zNode* succ;
  zNode* pred;
  void* ptr;
};

inline zNode::zNode() : succ(nullptr), pred(nullptr), ptr(nullptr) {}

inline zNode::zNode(void* ptr) : succ(nullptr), pred(nullptr), ptr(ptr) {}

inline zNode::zNode(const zNode& rhs) : succ(nullptr), pred(nullptr), ptr(rhs.ptr) {}

inline zNode& zNode::operator=(const zNode& rhs) {
  this->ptr = rhs.ptr;
  return *this;
}

inline zNode::~zNode() {
  z_assert(!this->succ);
}

inline zNode* zNode::GetSucc() const {
  z_assert(this->succ);
  // the tail sentinel is the only node without a successor
  if (this->succ->succ) return this->succ;
  return nullptr;
}

inline zNode* zNode::GetPred() const {
  z_assert(this->pred);
  // the head sentinel is the only node without a predecessor
  if (this->pred->pred) return this->pred;
  return nullptr;
}

inline void zNode::InsertBefore(zNode* succ) {
  z_assert(succ->pred);
  z_assert(!this->succ);
  zNode* pred = succ->pred;
  this->pred = pred;
  this->succ = succ;
  pred->succ = this;
  succ->pred = this;
}

inline void zNode::InsertAfter(zNode* pred) {
  z_assert(pred->succ);
  z_assert(!this->succ);
  zNode* succ = pred->succ;
  this->pred = pred;
  this->succ = succ;
  pred->succ = this;
  succ->pred = this;
}

inline void zNode::Remove() {
  z_assert(this->succ);
  this->succ->pred = this->pred;
  this->pred->succ = this->succ;
  this->succ = nullptr;
  this->pred = nullptr;
}

inline void zNode::SetPtr(void* p) {
  this->ptr = p;
}

inline void* zNode::GetPtr() const {
  return this->ptr;
}

inline bool zNode::IsLinked() const {
  return (nullptr != this->succ);
}
