// zHardRef and zHardRefServer: path references resolved on object creation.
#include <cstring>

#include "kernel/zhardref.h"
#include "kernel/zkernelserver.h"

// strNode points back at this reference, which lets the server get from a pending list node to its
// reference.
zHardRefBase::zHardRefBase() : kernelServer(nullptr), strNode(static_cast<void*>(this)) {}

zHardRefBase::~zHardRefBase() {
  // Unlinks the node, so the server's pending list never keeps a node of a destroyed reference.
  if (this->strNode.IsLinked()) this->strNode.Remove();
}

void zHardRefBase::SetPath(zKernelServer* k, const char* path) {
  this->kernelServer = k;
  this->strNode.SetName(path);
}

void zHardRefBase::Initialize(zKernelServer* k, const char* path) {
  z_assert(k);
  this->SetPath(k, path);
  k->GetHardRefServer()->RegisterHardRef(k, this);
}

zString zHardRefBase::GetPath() const {
  // A resolved reference reports the object's current full name; a pending one reports the stored
  // path.
  if (this->isvalid()) return zRef<zRoot>::get()->GetFullName();
  const char* name = this->strNode.GetName();
  return zString(name ? name : "");
}

// Does nothing once resolved or after the path was cleared. Otherwise the object must exist, as
// the assert requires, and resolving removes the reference from the pending list and clears its
// path.
bool zHardRefBase::Resolve() {
  const char* path = this->strNode.GetName();
  if (this->isvalid() || !path) return this->isvalid();
  z_assert(this->kernelServer);
  zRoot* objPointer = this->kernelServer->Lookup(path);
  z_assert(objPointer);
  this->Unregister();
  this->set(objPointer);
  return true;
}

void zHardRefBase::Unregister() {
  if (this->strNode.IsLinked()) this->strNode.Remove();
  this->strNode.SetName(nullptr);
}

zHardRefServer::zHardRefServer() {}

zHardRefServer::~zHardRefServer() {
  zNode* n;
  // Clearing each name makes later Resolve calls return false instead of looking up a path after
  // the server is gone.
  while ((n = this->strList.RemHead())) {
    zHardRefBase* hardRef = static_cast<zHardRefBase*>(static_cast<zStrNode*>(n)->GetPtr());
    if (hardRef) hardRef->strNode.SetName(nullptr);
  }
}

// An object that already exists is resolved at once. Otherwise the reference is queued, and the
// IsLinked check keeps a repeated registration from adding the node twice.
void zHardRefServer::RegisterHardRef(zKernelServer* k, zHardRefBase* hardRef) {
  z_assert(hardRef);
  z_assert(!hardRef->isvalid());
  z_assert(k);
  zString name(hardRef->GetNode()->GetName());
  z_assert(!name.IsEmpty());
  hardRef->kernelServer = k;
  if (k->Lookup(name.Get())) {
    hardRef->Resolve();
  } else if (!hardRef->GetNode()->IsLinked()) {
    this->strList.AddTail(hardRef->GetNode());
  }
}

void zHardRefServer::ObjectCreated(zRoot* obj) {
  z_assert(obj);
  if (this->strList.IsEmpty()) return;
  const zString fullName = obj->GetFullName();
  zNode* n = this->strList.GetHead();
  while (n) {
    // The successor is read before Resolve, because Resolve unlinks the current node from this
    // list.
    zNode* next = n->GetSucc();
    zStrNode* sn = static_cast<zStrNode*>(n);
    const char* name = sn->GetName();
    if (name && 0 == strcmp(name, fullName.Get())) {
      zHardRefBase* hardRef = static_cast<zHardRefBase*>(sn->GetPtr());
      z_assert(hardRef);
      hardRef->Resolve();
    }
    n = next;
  }
}

// Counts by walking the whole list, so the cost grows with the number of pending references.
int zHardRefServer::GetNumPending() const {
  int num = 0;
  for (zNode* n = this->strList.GetHead(); n; n = n->GetSucc()) num++;
  return num;
}
