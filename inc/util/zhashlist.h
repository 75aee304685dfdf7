// zHashList: a list of named nodes (zHashNode) that are also found by name
// through a hash table.
//
// Iteration runs in list order (insertion order); Find goes through the
// table, whose bucket count (16 unless the owner asks for another) is fixed.
// Among nodes of equal name Find answers the one added last.
//
//   zHashList cmds(32);
//   cmds.AddTail(proto);
//   zHashNode* n = cmds.Find("setname");
#pragma once

#include "kernel/ztypes.h"
#include "util/zhashnode.h"
#include "util/zhashtable.h"
#include "util/zlist.h"

class zHashList : public zList {
 public:
  // Empty list with 16 buckets.
  zHashList();
  // Empty list with hashsize buckets.
  explicit zHashList(int hashsize);

  // First node, null when empty.
  zHashNode* GetHead() const;
  // Last node, null when empty.
  zHashNode* GetTail() const;
  // Links a named node at the front of the list and into the table.
  void AddHead(zHashNode* n);
  // Links a named node at the back of the list and into the table.
  void AddTail(zHashNode* n);
  // Unlinks and returns the first node (list and table), null when empty.
  zHashNode* RemHead();
  // Unlinks and returns the last node (list and table), null when empty.
  zHashNode* RemTail();
  // The node of that name, null when absent.
  zHashNode* Find(const char* name) const;

 private:
  zHashTable h_table;
};

inline zHashList::zHashList() : h_table(16) {}

inline zHashList::zHashList(int hashsize) : h_table(hashsize) {}

inline zHashNode* zHashList::GetHead() const {
  return static_cast<zHashNode*>(zList::GetHead());
}

inline zHashNode* zHashList::GetTail() const {
  return static_cast<zHashNode*>(zList::GetTail());
}

inline void zHashList::AddHead(zHashNode* n) {
  z_assert(n);
  n->SetHashTable(&this->h_table);
  this->h_table.Add(&n->str_node);
  zList::AddHead(n);
}

inline void zHashList::AddTail(zHashNode* n) {
  z_assert(n);
  n->SetHashTable(&this->h_table);
  this->h_table.Add(&n->str_node);
  zList::AddTail(n);
}

inline zHashNode* zHashList::RemHead() {
  zHashNode* n = this->GetHead();
  if (n) n->Remove();
  return n;
}

inline zHashNode* zHashList::RemTail() {
  zHashNode* n = this->GetTail();
  if (n) n->Remove();
  return n;
}

inline zHashNode* zHashList::Find(const char* name) const {
  zStrNode* sn = this->h_table.Find(name);
  return sn ? static_cast<zHashNode*>(sn->GetPtr()) : nullptr;
}
