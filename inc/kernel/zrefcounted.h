/*
  zRefCounted: a light reference-counted base for objects that live outside
  the named hierarchy (files, occlusion queries).

  The count starts at 0, which means "exactly one owner". Every further
  holder calls AddRef; every holder calls Release once when done. Release
  returns the count left, and deletes the object when it was already 0.

      zFile* f = fileServer->NewFileObject();   // count 0: one owner
      f->AddRef();                              // a second holder
      f->Release();                             // 0 again, still alive
      f->Release();                             // deleted
*/
#pragma once

#include "kernel/ztypes.h"

class zRefCounted {
 public:
  // Count 0: one owner.
  zRefCounted();
  // Asserts that no extra holder is left.
  virtual ~zRefCounted();
  // One more holder.
  void AddRef() { this->refCount++; }
  // One holder less; deletes the object when it had no extra holder. Returns the count left.
  int Release();
  // The number of extra holders.
  int GetRefCount() const { return this->refCount; }

  zRefCounted(const zRefCounted&) = delete;
  zRefCounted& operator=(const zRefCounted&) = delete;

 protected:
  int refCount;
};
