/*
  zFwdRef: a zRef for a class that the using code may know by name only.

  The graphics server refers to textures, meshes, mesh arrays, shaders, fonts
  and instance streams, whose classes live in headers that build on the
  server's own header. A plain zRef needs the complete class to convert
  between the target and its zReferenced base; zFwdRef does not, because
  every scriptable class derives from zObject (and so from zReferenced)
  through its first base (see zobject.h): an object's own pointer and its
  zReferenced pointer are the same address.

  It behaves like a zRef: it takes no count, links itself into the target's
  reference list and reads empty as soon as the target dies.

      class zTexture2;                          // declared only
      zFwdRef<zTexture2> refTex;
      refTex.set(tex);
      zFwdRefBase(tex)->AddRef();               // counted hold without the full class
      if (refTex.isvalid()) use(refTex.get());

  Only classes that derive from zObject may be used with it.
*/
#pragma once

#include "kernel/zref.h"

// The zReferenced base of an object whose class may be only declared here.
template <class TYPE>
inline zReferenced* zFwdRefBase(TYPE* obj) {
  return reinterpret_cast<zReferenced*>(obj);
}

// The object of class TYPE behind a zReferenced pointer known to be one.
template <class TYPE>
inline TYPE* zFwdRefTarget(zReferenced* obj) {
  return reinterpret_cast<TYPE*>(obj);
}

template <class TYPE>
class zFwdRef : public zRefBase {
 public:
  // No target.
  zFwdRef() {}
  // Drops the target.
  ~zFwdRef() {}
  // Targets `obj` (null clears the reference).
  void set(TYPE* obj) { this->setBase(zFwdRefBase(obj)); }
  // Same as set.
  zFwdRef& operator=(TYPE* obj) {
    this->set(obj);
    return *this;
  }
  // The target; an empty reference is a fatal assertion.
  TYPE* get() const {
    z_assert2(this->targetObject, "Null pointer access through zRef!");
    return zFwdRefTarget<TYPE>(this->targetObject);
  }
  // The target, or null without asserting.
  TYPE* getunsafe() const { return this->targetObject ? zFwdRefTarget<TYPE>(this->targetObject) : nullptr; }
  // The target's zReferenced base, or null.
  zReferenced* getbase() const { return this->targetObject; }
  // Member access on the target (asserts a target).
  TYPE* operator->() const { return this->get(); }
};
