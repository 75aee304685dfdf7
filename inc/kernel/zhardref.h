/*
  zHardRef and zHardRefServer: references by path that the kernel resolves
  when the named object is created.

  A hard reference is registered with the kernel's hard-reference server.
  When the object already exists it is resolved at once; otherwise it waits
  in the server's pending list until the kernel creates an object at that
  path (zKernelServer::New reports every new object to the server), or
  until Resolve is called.

      zHardRef<zRoot> ref;
      ref.Initialize(ks, "/usr/scene/light");     // pending or resolved
      ...
      if (ref.isvalid()) ref->GetName();

  Like every zRef it takes no count and reads empty when the target dies.
*/
#pragma once

#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "util/zlist.h"
#include "util/zstring.h"
#include "util/zstrnode.h"

class zKernelServer;
class zHardRefServer;

// The untyped part of a hard reference.
class zHardRefBase : public zRef<zRoot> {
 public:
  // No kernel, no path.
  zHardRefBase();
  // Leaves the pending list.
  ~zHardRefBase();
  zHardRefBase(const zHardRefBase&) = delete;
  zHardRefBase& operator=(const zHardRefBase&) = delete;

  // Stores the path and registers with the kernel's hard-reference server.
  void Initialize(zKernelServer* kernelServer, const char* path);
  // While valid the target's full name, else the stored path.
  zString GetPath() const;
  // Looks the path up when not yet valid (the object must exist); returns isvalid().
  bool Resolve();
  // Leaves the pending list and forgets the stored path.
  void Unregister();
  // The node that links the reference into the pending list (name: the path).
  zStrNode* GetNode() { return &this->strNode; }
  // The kernel the reference resolves through.
  zKernelServer* GetKernelServer() const { return this->kernelServer; }

 protected:
  friend class zHardRefServer;
  // Stores kernel and path without registering.
  void SetPath(zKernelServer* kernelServer, const char* path);

  zKernelServer* kernelServer;
  zStrNode strNode;
};

template <class TYPE>
class zHardRef : public zHardRefBase {
 public:
  // The target, typed (asserts a target).
  TYPE* get() const { return static_cast<TYPE*>(zHardRefBase::get()); }
  // Member access on the target (asserts a target).
  TYPE* operator->() const { return this->get(); }
};

class zHardRefServer {
 public:
  // An empty pending list.
  zHardRefServer();
  // Drops every pending entry.
  ~zHardRefServer();
  zHardRefServer(const zHardRefServer&) = delete;
  zHardRefServer& operator=(const zHardRefServer&) = delete;

  // Resolves the reference at once when its object exists, else keeps it pending.
  void RegisterHardRef(zKernelServer* kernelServer, zHardRefBase* hardRef);
  // Resolves every pending reference whose path is the object's full name.
  void ObjectCreated(zRoot* obj);
  // The number of pending references.
  int GetNumPending() const;

 private:
  zList strList;
};
