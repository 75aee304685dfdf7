// zList: the engine's intrusive doubly linked list of zNode.
//
// The list owns nothing: nodes are linked and unlinked by their owners, and a
// list must be empty when it dies (the destructor asserts it). Two sentinel
// nodes bound the list: the head sentinel has no predecessor, the tail
// sentinel no successor, so a node finds the ends of its list by itself.
//
//   zList list;
//   list.AddTail(&node);
//   while (zNode* n = list.RemHead()) ...
#pragma once

#include "kernel/ztypes.h"
#include "util/znode.h"

class zList {
 public:
  // Empty list.
  zList();
  // Asserts that the list is empty.
  ~zList();
  zList(const zList&) = delete;
  zList& operator=(const zList&) = delete;

  // True when the list holds no node.
  bool IsEmpty() const;
  // First node, null when empty.
  zNode* GetHead() const;
  // Last node, null when empty.
  zNode* GetTail() const;
  // Links a node at the front.
  void AddHead(zNode* n);
  // Links a node at the back.
  void AddTail(zNode* n);
  // Unlinks and returns the first node, null when empty.
  zNode* RemHead();
  // Unlinks and returns the last node, null when empty.
  zNode* RemTail();

 private:
  zNode headSentinel;  // succ: first node (or the tail sentinel); pred: always null
  zNode tailSentinel;  // pred: last node (or the head sentinel); succ: always null
};

inline zList::zList() {
  this->headSentinel.succ = &this->tailSentinel;
  this->tailSentinel.pred = &this->headSentinel;
}

inline zList::~zList() {
  // the first node is the tail sentinel (no successor) exactly when empty
  if (this->headSentinel.succ->succ) z_assert_failed("0 == this->head->succ", __FILE__, __LINE__);
  this->headSentinel.succ = nullptr;
  this->tailSentinel.pred = nullptr;
}

inline bool zList::IsEmpty() const {
  return (nullptr == this->headSentinel.succ->succ);
}

inline zNode* zList::GetHead() const {
  zNode* n = this->headSentinel.succ;
  return n->succ ? n : nullptr;
}

inline zNode* zList::GetTail() const {
  zNode* n = this->tailSentinel.pred;
  return n->pred ? n : nullptr;
}

inline void zList::AddHead(zNode* n) {
  n->InsertAfter(&this->headSentinel);
}

inline void zList::AddTail(zNode* n) {
  n->InsertBefore(&this->tailSentinel);
}

inline zNode* zList::RemHead() {
  zNode* n = this->GetHead();
  if (n) n->Remove();
  return n;
}

inline zNode* zList::RemTail() {
  zNode* n = this->GetTail();
  if (n) n->Remove();
  return n;
}
