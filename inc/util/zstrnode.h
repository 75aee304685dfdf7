// zStrNode: a list node with a name.
//
// The node's user pointer points at the object the node stands for; the name
// is what zStrList::Find and the hash tables look up. GetName() is null while
// the name is empty.
//
//   zStrNode node("gfx", gfxServer);
//   list.AddTail(&node);
#pragma once

#include "util/znode.h"
#include "util/zstring.h"

class zStrNode : public zNode {
 public:
  // Unlinked node without name or user pointer.
  zStrNode();
  // Unlinked node with an empty name and a user pointer.
  explicit zStrNode(void* ptr);
  // Unlinked node with a name.
  explicit zStrNode(const char* name);
  // Unlinked node with a name and a user pointer.
  zStrNode(const char* name, void* ptr);
  // Copy: an unlinked node with the same name and user pointer.
  zStrNode(const zStrNode& rhs) = default;
  // Copies name and user pointer; the links stay as they are.
  zStrNode& operator=(const zStrNode& rhs) = default;

  // Sets the name.
  void SetName(const char* str);
  // The name, null when empty.
  const char* GetName() const;
  // Next node, null at the end.
  zStrNode* GetSucc() const;
  // Previous node, null at the start.
  zStrNode* GetPred() const;

 private:
  zString name;
};

inline zStrNode::zStrNode() {}

inline zStrNode::zStrNode(void* ptr) : zNode(ptr) {}

inline zStrNode::zStrNode(const char* name) : name(name) {}

inline zStrNode::zStrNode(const char* name, void* ptr) : zNode(ptr), name(name) {}

inline void zStrNode::SetName(const char* str) {
  this->name = str;
}

inline const char* zStrNode::GetName() const {
  return this->name.IsEmpty() ? nullptr : this->name.Get();
}

inline zStrNode* zStrNode::GetSucc() const {
  return static_cast<zStrNode*>(zNode::GetSucc());
}

inline zStrNode* zStrNode::GetPred() const {
  return static_cast<zStrNode*>(zNode::GetPred());
}
