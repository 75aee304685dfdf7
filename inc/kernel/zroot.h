/*
  zRoot: the base of every object in the named hierarchy (script class
  "zroot", superclass "zobject").

  A zRoot has a name, a parent and an ordered list of children, and owns its
  children: destroying it destroys them, whatever their counts. The kernel
  server owns the root "/" and creates objects at paths (zKernelServer::New),
  naming each new object, linking it at the tail of its parent's children and
  calling its Initialize. Paths join names with "/"; "." is the object
  itself and ".." its parent.

      zRoot* gfx = kernel->Lookup("/sys/servers/gfx");
      gfx->GetFullName();            // "/sys/servers/gfx"
      gfx->GetRelPath(other);        // e.g. "../../d"

  Each object also has its own mutex: a loader thread holds it while it
  loads the object, and the Release that drops the last reference takes it
  before deleting, so an object never dies under a running load.
*/
#pragma once

#include "kernel/zmutex.h"
#include "kernel/zobject.h"
#include "util/zlist.h"
#include "util/zstring.h"

class zRoot : public zObject {
 public:
  // Unlinked, unnamed, no children.
  zRoot();
  // Destroys the children, unlinks from the parent, moves the kernel's current object off this one.
  ~zRoot() override;
  // Drops one reference; at 0 takes the object's mutex, deletes it and returns true.
  bool Release() override;
  // Saves the object and its children into a file named `name`.
  bool SaveAs(const char* name) override;
  // A copy of the object and its children named `name`, relative to the current object.
  zObject* Clone(const char* name) override;
  // Called once by the kernel after the new object is named and linked; empty here.
  virtual void Initialize();

  // Sets the name (siblings are neither re-sorted nor checked).
  void SetName(const char* str) {
    this->name = str;
    ChangeEpoch();
  }
  // The name.
  const char* GetName() const { return this->name.Get(); }
  // The parent, null at the root and for unlinked objects.
  zRoot* GetParent() const { return this->parent; }
  // The first child, or null.
  zRoot* GetHead() const;
  // The last child, or null.
  zRoot* GetTail() const;
  // The next sibling, or null.
  zRoot* GetSucc() const;
  // The previous sibling, or null.
  zRoot* GetPred() const;
  // Links `child` as the first child.
  void AddHead(zRoot* child);
  // Links `child` as the last child.
  void AddTail(zRoot* child);
  // Unlinks the object from its parent.
  void Remove();
  // "." this object, ".." the parent, else the first child of that name; null when none.
  zRoot* Find(const char* str);
  // The absolute path, as "/sys/servers/gfx".
  zString GetFullName() const;
  // The path from this object to `other`, as "../../d".
  zString GetRelPath(const zRoot* other) const;
  // Orders the children by name (ascending strcmp).
  void Sort();
  // The instance sizes of this object and its whole subtree.
  int GetTreeSize() const;
  // Saves under the object's own name.
  bool Save();

  // Takes the object's own mutex.
  void LockMutex() { this->mutex.Lock(); }
  // Gives the object's own mutex back.
  void UnlockMutex() { this->mutex.Unlock(); }

 protected:
  zNode siblingNode;
  zString name;
  zRoot* parent;
  zList children;
  zMutex mutex;
};

// Class-init of "zroot".
bool zroot_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zroot".
void* zroot_new();
