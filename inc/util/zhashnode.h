// zHashNode: a named node of a zHashList.
//
// The node itself is linked into the hash list's list (insertion order); an
// embedded zStrNode carries the name and is linked into one bucket of the
// list's hash table, its user pointer pointing back at the hash node.
// Renaming a linked node moves it to the bucket of its new name.
//
//   class zCmdProto : public zHashNode { ... };
//   hashList.AddTail(proto);  hashList.Find("getname");
#pragma once

#include "kernel/ztypes.h"
#include "util/zhashtable.h"
#include "util/znode.h"
#include "util/zstrnode.h"

class zHashNode : public zNode {
 public:
  // Unlinked node without name or table.
  zHashNode();
  // Unlinked node with a name.
  explicit zHashNode(const char* name);
  // Copy: an unlinked node with the same name and user pointer, in no table.
  zHashNode(const zHashNode& rhs);
  // Copies name and user pointer; the links and the table stay as they are.
  zHashNode& operator=(const zHashNode& rhs);

  // Next node of the hash list, null at the end.
  zHashNode* GetSucc() const;
  // Previous node of the hash list, null at the start.
  zHashNode* GetPred() const;
  // Unlinks the node from its bucket and its list; forgets the table.
  void Remove();
  // Sets the owning table (done by zHashList::AddTail).
  void SetHashTable(zHashTable* t);
  // Renames the node; a linked node moves to its new bucket.
  void SetName(const char* name);
  // The name, null when empty.
  const char* GetName() const;

 private:
  friend class zHashList;
  zStrNode str_node;
  zHashTable* h_table;
};

inline zHashNode::zHashNode() : str_node(static_cast<void*>(this)), h_table(nullptr) {}

inline zHashNode::zHashNode(const char* name) : str_node(name, static_cast<void*>(this)), h_table(nullptr) {}

inline zHashNode::zHashNode(const zHashNode& rhs)
    : zNode(rhs), str_node(rhs.str_node.GetName(), static_cast<void*>(this)), h_table(nullptr) {}

inline zHashNode& zHashNode::operator=(const zHashNode& rhs) {
  if (this != &rhs) {
    zNode::operator=(rhs);
    this->SetName(rhs.GetName());
  }
  return *this;
}

inline zHashNode* zHashNode::GetSucc() const {
  return static_cast<zHashNode*>(zNode::GetSucc());
}

inline zHashNode* zHashNode::GetPred() const {
  return static_cast<zHashNode*>(zNode::GetPred());
}

inline void zHashNode::Remove() {
  if (this->str_node.IsLinked()) this->str_node.Remove();
  zNode::Remove();
  this->h_table = nullptr;
}

inline void zHashNode::SetHashTable(zHashTable* t) {
  this->h_table = t;
}

inline void zHashNode::SetName(const char* name) {
  if (this->IsLinked()) {
    z_assert(this->h_table);
    if (this->str_node.IsLinked()) this->str_node.Remove();
    this->str_node.SetName(name);
    this->h_table->Add(&this->str_node);
  } else {
    this->str_node.SetName(name);
  }
}

inline const char* zHashNode::GetName() const {
  return this->str_node.GetName();
}
