// zReferenced: counted base that clears its zRefs when it dies.
#include "kernel/zreferenced.h"

#include "kernel/zref.h"

zReferenced::zReferenced() : refCount(0) {}

zReferenced::~zReferenced() {
  z_assert(this->refCount == 0);
  this->InvalidateAllRefs();
}

// Returns true when this drop reached zero and deleted the object; the caller must not touch it
// afterwards.
bool zReferenced::Release() {
  z_assert(this->refCount > 0);
  this->refCount--;
  if (this->refCount == 0) {
    delete this;
    return true;
  }
  return false;
}

void zReferenced::AddObjectRef(zRefBase* ref) {
  this->refs.AddTail(ref);
}

void zReferenced::RemObjectRef(zRefBase* ref) {
  ref->Remove();
}

// The loop ends only because each invalidate takes its node off the list.
void zReferenced::InvalidateAllRefs() {
  zNode* n;
  while ((n = this->refs.GetHead())) {
    static_cast<zRefBase*>(n)->invalidate();
  }
}
