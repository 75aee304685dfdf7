/*
  zMsgNode: a list node that carries its own copy of a message.

  The constructor copies the bytes, so the sender may reuse its buffer at
  once; the copy is freed with the node. The node's user pointer (GetPtr)
  carries a caller's tag, for example the id of the client that sent it.
  Used by zThread's message list and the message servers.
*/
#pragma once

#include "util/znode.h"

class zMsgNode : public zNode {
 public:
  // Copies `size` bytes from `buf` (both must be given, size > 0).
  zMsgNode(const void* buf, int size);
  // Frees the copy; the node must be unlinked.
  ~zMsgNode();
  zMsgNode(const zMsgNode&) = delete;
  zMsgNode& operator=(const zMsgNode&) = delete;

  // The node's copy of the message bytes.
  void* GetMsgPtr() const;
  // Size of the message in bytes.
  int GetMsgSize() const;

 private:
  void* msgBuf;
  int msgSize;
};
