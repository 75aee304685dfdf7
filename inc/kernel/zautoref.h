/*
  zAutoRef and zDynAutoRef: references that find their target by hierarchy
  path on first use.

  A server can keep a reference to another server before that one exists:
  the reference stores the path and looks it up (zKernelServer::Lookup) the
  first time it is used; later uses cost one null test. Like every zRef it
  takes no count and reads empty when its target dies; the next use then
  looks the path up again, so a new object at the same path is found.

      zAutoRef<zTimeServer> refTime("/sys/servers/time");   // literal path, not copied
      if (refTime.isvalid()) refTime->GetTime();

      zDynAutoRef<zRoot> ref;                               // keeps its own copy
      ref.set("/usr/scene");
      ref->GetName();

  A relative path is taken from the kernel's current working object at the
  moment of the lookup. get() and -> on a path that names no object (or an
  object of another type) end the program with
  "zAutoRef: no target object '%s'!".
*/
#pragma once

#include <cstdlib>

#include "kernel/zkernelserver.h"
#include "kernel/zref.h"
#include "util/zstrfuncs.h"

template <class TYPE>
class zAutoRef : public zRef<TYPE> {
 public:
  // An empty reference without path.
  zAutoRef() : path(nullptr) {}
  // An empty reference keeping the path pointer (the text must outlive the reference).
  explicit zAutoRef(const char* p) : path(p) {}
  // Drops the target.
  ~zAutoRef() {}

  // The target, looking the path up when there is none; null when nothing is found.
  TYPE* check() {
    if (!this->targetObject && this->path) {
      zKernelServer* k = zKernelServer::ks;
      if (!k) return nullptr;
      zRoot* obj = k->Lookup(this->path);
      // An object of another type at the path is no target.
      TYPE* typed = obj ? dynamic_cast<TYPE*>(obj) : nullptr;
      if (typed) this->setBase(typed);
    }
    return static_cast<TYPE*>(this->targetObject);
  }
  // True when check finds a target.
  bool isvalid() { return this->check() != nullptr; }
  // The target; fatal when none can be found.
  TYPE* get() {
    TYPE* t = this->check();
    if (!t) z_error("zAutoRef: no target object '%s'!\n", this->path ? this->path : "NOT INITIALIZED");
    return t;
  }
  // Member access on the target; fatal when none can be found.
  TYPE* operator->() { return this->get(); }
  // The target object; fatal when none can be found.
  TYPE& operator*() { return *this->get(); }
  // Targets `obj` directly, without a lookup.
  void set(TYPE* obj) { this->setBase(obj); }
  // The path, or null.
  const char* getname() const { return this->path; }

 protected:
  const char* path;
};

template <class TYPE>
class zDynAutoRef : public zAutoRef<TYPE> {
 public:
  // No path.
  zDynAutoRef() {}
  // Keeps a copy of `p` (null: no path).
  explicit zDynAutoRef(const char* p) { this->set(p); }
  // Frees the path copy.
  ~zDynAutoRef() { this->freePath(); }
  zDynAutoRef(const zDynAutoRef&) = delete;
  zDynAutoRef& operator=(const zDynAutoRef&) = delete;

  // Drops the target and keeps a copy of the new path (null: no path).
  void set(const char* p) {
    this->invalidate();
    char* copy = p ? z_strdup(p) : nullptr;
    this->freePath();
    this->path = copy;
  }
  // Same as set.
  zDynAutoRef& operator=(const char* p) {
    this->set(p);
    return *this;
  }

 private:
  void freePath() {
    if (this->path) free(const_cast<char*>(this->path));
    this->path = nullptr;
  }
};
