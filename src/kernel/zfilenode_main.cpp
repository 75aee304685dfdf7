// zFileNode: a script-visible file.
#include "kernel/zfilenode.h"

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zFileNode, zfilenode, "zroot")

zFileNode::zFileNode() : file(nullptr) {}

// Closing here releases the file object, so destroying a node that still has a file open does not
// leave that object behind.
zFileNode::~zFileNode() {
  if (this->file) this->Close();
}

// Asks the file server for a fresh file object for each open; if opening fails, that object is
// released again and the node stays closed, so Open may be retried.
bool zFileNode::Open(const char* filename, const char* accessMode) {
  z_assert(!this->file);
  z_assert(filename && accessMode);
  zFileServer2* fs = zFileServer2::Instance();
  z_assert(fs);
  this->file = fs->NewFileObject();
  z_assert(this->file);
  if (!this->file->Open(filename, accessMode)) {
    this->file->Release();
    this->file = nullptr;
    return false;
  }
  return true;
}

// Requires an open file; afterwards IsOpen reports false and Open may be called again.
void zFileNode::Close() {
  z_assert(this->file);
  this->file->Close();
  this->file->Release();
  this->file = nullptr;
}

bool zFileNode::PutS(const char* buffer) {
  z_assert(this->file);
  z_assert(buffer);
  return this->file->PutS(buffer);
}
