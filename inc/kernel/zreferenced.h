/*
  zReferenced: the reference-counted base of every scriptable object.

  An object is born with count 0; the class that creates it gives the
  creator the first reference (count 1). Every holder that keeps the object
  calls AddRef and later Release; the Release that drops the count to 0
  deletes the object. Beside the counted references the object keeps a list
  of the non-owning zRef references that point at it, and clears them all
  when it dies, so they read null afterwards.
*/
#pragma once

#include "kernel/ztypes.h"
#include "util/zlist.h"

class zRefBase;

class zReferenced {
 public:
  // Count 0, no zRef pointing here.
  zReferenced();
  // Asserts a count of 0, then clears every zRef that points here.
  virtual ~zReferenced();
  // Drops one reference; deletes the object at 0 and returns true, else false.
  virtual bool Release();
  // Adds one reference.
  void AddRef() { this->refCount++; }
  // The current count.
  int GetRefCount() const { return this->refCount; }
  // Links a zRef that now points here (called by zRef).
  void AddObjectRef(zRefBase* ref);
  // Unlinks a zRef that no longer points here (called by zRef).
  void RemObjectRef(zRefBase* ref);
  // Clears every zRef that points here.
  void InvalidateAllRefs();

  zReferenced(const zReferenced&) = delete;
  zReferenced& operator=(const zReferenced&) = delete;

 protected:
  zList refs;
  int refCount;
};
