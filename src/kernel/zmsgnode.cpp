// zMsgNode: a list node owning a heap copy of a message.
#include "kernel/zmsgnode.h"

#include <cstdlib>
#include <cstring>

#include "kernel/ztypes.h"

zMsgNode::zMsgNode(const void* buf, int size) : msgBuf(nullptr), msgSize(0) {
  z_assert(buf);
  z_assert(size > 0);
  this->msgBuf = malloc((size_t)size);
  z_assert(this->msgBuf);
  memcpy(this->msgBuf, buf, (size_t)size);
  this->msgSize = size;
}

zMsgNode::~zMsgNode() {
  free(this->msgBuf);
  this->msgBuf = nullptr;
}

void* zMsgNode::GetMsgPtr() const { return this->msgBuf; }

int zMsgNode::GetMsgSize() const { return this->msgSize; }
