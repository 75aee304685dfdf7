/*
  zRef: a non-owning, typed reference to a zReferenced object.

  A zRef takes no count on its target. It links itself into the target's
  list of references, and the target clears it when it dies, so a zRef never
  dangles: it reads null (isvalid() false) as soon as the target is gone.
  Dereferencing an empty zRef is a fatal assertion; test isvalid() first
  where the target may be gone.

      zRef<zRoot> ref(obj);
      obj->Release();          // obj dies
      ref.isvalid();           // false
*/
#pragma once

#include "kernel/zreferenced.h"
#include "util/znode.h"

// The untyped part of every zRef: the link node and the target.
class zRefBase : public zNode {
 public:
  // No target.
  zRefBase() : targetObject(nullptr) {}
  // Unregisters from the target; the node must then be unlinked.
  ~zRefBase() { this->invalidate(); }
  // Unregisters from the target and clears it.
  void invalidate() {
    if (this->targetObject) {
      this->targetObject->RemObjectRef(this);
      this->targetObject = nullptr;
    }
  }
  // True while there is a target.
  bool isvalid() const { return this->targetObject != nullptr; }

  zRefBase(const zRefBase&) = delete;
  zRefBase& operator=(const zRefBase&) = delete;

 protected:
  // Clears any old target, then registers with `obj` (null allowed).
  void setBase(zReferenced* obj) {
    this->invalidate();
    this->targetObject = obj;
    if (obj) obj->AddObjectRef(this);
  }

  zReferenced* targetObject;
};

template <class TYPE>
class zRef : public zRefBase {
 public:
  // No target.
  zRef() {}
  // Targets `o` (asserted non-null).
  explicit zRef(TYPE* o) {
    z_assert(o);
    this->setBase(o);
  }
  // Drops the target.
  ~zRef() {}
  // Targets `obj` (null clears the reference).
  void set(TYPE* obj) { this->setBase(obj); }
  // Same as set.
  zRef& operator=(TYPE* obj) {
    this->setBase(obj);
    return *this;
  }
  // The target; an empty reference is a fatal assertion.
  TYPE* get() const {
    z_assert2(this->targetObject, "Null pointer access through zRef!");
    return static_cast<TYPE*>(this->targetObject);
  }
  // The target, or null without asserting.
  TYPE* getunsafe() const { return this->targetObject ? static_cast<TYPE*>(this->targetObject) : nullptr; }
  // Member access on the target (asserts a target).
  TYPE* operator->() const { return this->get(); }
  // The target object (asserts a target).
  TYPE& operator*() const { return *this->get(); }
};
