/*
  zObject: the base of every scriptable class (script class "zobject").

  An object is reference-counted (zReferenced), knows its zClass, answers
  the script commands of its class and superclasses through Dispatch, and
  can carry signal bindings (kept for the signal module, see
  zsignalhooks.h). Objects are made by their class (zClass::NewObject, or
  the kernel's CreateObject / New by class name) and start with count 1.

  Every class derives from zObject through its first base, so a zObject
  pointer and the object's own pointer are the same address.

  Persistence: SaveCmds writes the object's state as its own script commands
  through the persistence server; SaveAs and Clone drive it.
*/
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zreferenced.h"

class zHashList;
class zKernelServer;
class zPersistServer;
class zSignalBindingSet;
template <class TYPE>
class zKeyArray;

class zObject : public zReferenced {
 public:
  // No class yet; the class sets it when it creates the object.
  zObject();
  // Drops the signal bindings and its class handle, then the counted base clears its zRefs.
  ~zObject() override;

  // Writes the object's state as script commands; the base writes nothing and returns true.
  virtual bool SaveCmds(zPersistServer* persistServer);
  // The instance size of the object's class.
  virtual int GetInstanceSize() const;
  // Saves the object into a file named `name` through the persistence server.
  virtual bool SaveAs(const char* name);
  // A copy of the object made through the persistence server's clone mode.
  virtual zObject* Clone(const char* name);

  // Sets the object's class (called by zClass::NewObject, which also takes a class handle that the object drops when it dies).
  void SetClass(zClass* cl) { this->instanceClass = cl; }
  // The object's class.
  zClass* GetClass() const { return this->instanceClass; }
  // True when the class or a superclass is `cl`.
  bool IsA(const zClass* cl) const;
  // True when the class or a superclass has that script name (false for an unknown name).
  bool IsA(const char* className) const;
  // True when the class is exactly `cl`.
  bool IsInstanceOf(const zClass* cl) const;
  // Runs a command of this object's class chain on this object; returns true.
  bool Dispatch(zCmd* cmd);
  // Adds one new zHashNode per command (class first, then superclasses), pointing at its prototype.
  void GetCmdProtos(zHashList* cmdList);

  // The signal binding sets of this object, kept for the signal module (null until a binding is made).
  zKeyArray<zSignalBindingSet*>* GetSignalBindings() const { return this->bindingSets; }
  // Hands the object its binding sets; the signal module's release hook frees them.
  void SetSignalBindings(zKeyArray<zSignalBindingSet*>* sets) { this->bindingSets = sets; }

  // A number that changes whenever an object dies, an object enters, leaves or moves within the
  // hierarchy or is renamed, or a class's commands change: whoever keeps what a path or a command
  // name resolved to (the Tcl server's resolved words) compares it before using it again.
  static uint64_t GetEpoch() { return epoch.load(std::memory_order_relaxed); }
  // Marks such a change.
  static void ChangeEpoch() { epoch.fetch_add(1, std::memory_order_relaxed); }

 private:
  static inline std::atomic<uint64_t> epoch{0};

 protected:
  zKeyArray<zSignalBindingSet*>* bindingSets;
  zClass* instanceClass;
};

// Class-init of "zobject": names the class, remembers the kernel, builds its commands.
bool zobject_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zobject".
void* zobject_new();
