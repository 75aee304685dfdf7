// zStrList: a list of named nodes (zStrNode) with lookup by name.
//
// Find walks the list from the head and compares names case-sensitively; the
// first node of that name wins. Every node in a zStrList must have a name.
//
//   zStrList list;
//   list.AddTail(&node);
//   zStrNode* n = list.Find("gfx");
#pragma once

#include <cstring>

#include "util/zlist.h"
#include "util/zstrnode.h"

class zStrList : public zList {
 public:
  // First node, null when empty.
  zStrNode* GetHead() const;
  // Last node, null when empty.
  zStrNode* GetTail() const;
  // Unlinks and returns the first node, null when empty.
  zStrNode* RemHead();
  // Unlinks and returns the last node, null when empty.
  zStrNode* RemTail();
  // First node whose name equals str, null when absent.
  zStrNode* Find(const char* str) const;
};

inline zStrNode* zStrList::GetHead() const {
  return static_cast<zStrNode*>(zList::GetHead());
}

inline zStrNode* zStrList::GetTail() const {
  return static_cast<zStrNode*>(zList::GetTail());
}

inline zStrNode* zStrList::RemHead() {
  return static_cast<zStrNode*>(zList::RemHead());
}

inline zStrNode* zStrList::RemTail() {
  return static_cast<zStrNode*>(zList::RemTail());
}

inline zStrNode* zStrList::Find(const char* str) const {
  z_assert(str);
  for (zStrNode* n = this->GetHead(); n; n = n->GetSucc()) {
    const char* nodeName = n->GetName();
    z_assert(nodeName);
    if (0 == strcmp(str, nodeName)) return n;
  }
  return nullptr;
}
