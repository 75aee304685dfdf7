/*
  zSignal, zSignalRegistry, zSignalEmitter: signals of scriptable objects.

  A signal is a command prototype that belongs to a class. Every object of
  that class (and of its subclasses) can emit it; an emission runs, in
  ascending priority, the commands that were bound to that signal on that
  very object. The emitter does not know who listens.

  A class keeps its own signals in a zSignalRegistry (made on first use and
  held by the zClass). Signals are found by their lower-case name or by
  their four-character code, first in the class, then up the superclasses:

      zSignalRegistry* reg = zSignalRegistry::ForClass(obj->GetClass());
      reg->AddSignal("v_onhit_i", Z_FOURCC('H', 'I', 'T', 'S'));
      zSignal* hit = zSignal::Find(obj, "onhit");

  zSignalEmitter is the per-object view of the bindings: it binds a signal
  of the object to a command of a target object, unbinds, and queues a
  delayed emission through the signal server. The binding sets live in the
  object (zObject::GetSignalBindings) until UnbindAllSignals or the object's
  death:

      zSignalEmitter(obj).BindSignal("onhit", target, "sethealth", 1);
      hit->Emit(obj, 25);                     // runs target.sethealth 25
      zSignalEmitter(obj).UnbindTargetObject(target);

  Scripts reach the same operations through the seven signal commands that
  every object answers (bindsignal, unbindsignal, unbindsignalobject,
  unbindobject, unbindall, getsignals, addsignal) and through the Tcl
  commands "emit" and "post". The module plugs itself into the kernel's
  signal hooks (zsignalhooks.h) when the program starts. Main thread only.
*/
#pragma once

#include <cstdarg>

#include "kernel/zcmdproto.h"
#include "util/zarray.h"
#include "util/zhashlist.h"

class zClass;
class zObject;
class zSignalBinding;
class zSignalBindingSet;

class zSignal : public zCmdProto {
 public:
  // Parses the prototype text (fatal when invalid); the name is kept in lower case.
  zSignal(const char* protoDef, zFourCC id);
  // Nothing beyond the prototype; the owner unlinks the signal first.
  ~zSignal() override;
  // Runs the bindings of this signal on `obj` with the inputs of `cmd`; returns true.
  bool Dispatch(zObject* obj, zCmd* cmd) override;
  // Deletes the signal object.
  virtual void Delete();
  // Emits the signal on `emitter`: inputs taken from the variable arguments in prototype order; true.
  virtual bool Emit(zObject* emitter, ...);
  // Same as Emit with an argument cursor.
  bool EmitArgs(zObject* emitter, va_list& args);

  // The signal of that lower-case name in the object's class chain, or null.
  static zSignal* Find(zObject* obj, const char* name);
  // The signal of that code in the object's class chain, or null.
  static zSignal* Find(zObject* obj, zFourCC id);
  // True when the two prototypes have the same input types and, with `outputsToo`, the same output types.
  static bool SameArgTypes(const zCmdProto* a, const zCmdProto* b, bool outputsToo);
};

class zSignalRegistry {
 public:
  // An empty registry of the signals of class `owner`; the list is made on demand.
  explicit zSignalRegistry(zClass* owner);
  // Deletes the class's own signals.
  ~zSignalRegistry();
  zSignalRegistry(const zSignalRegistry&) = delete;
  zSignalRegistry& operator=(const zSignalRegistry&) = delete;

  // The registry of `cl`, created and handed to the class when it has none yet.
  static zSignalRegistry* ForClass(zClass* cl);
  // The registry of `cl` or null, without creating one.
  static zSignalRegistry* Of(const zClass* cl);

  // Starts the signal list with `numBuckets` hash buckets (asserts that none exists).
  void BeginSignals(int numBuckets);
  // Parses the text and adds a new signal; false when unparsable or when the name or code is taken in the chain.
  bool AddSignal(const char* protoDef, zFourCC id);
  // Adds an existing signal with the same checks (the registry takes ownership on success).
  bool AddSignal(zSignal* signal);
  // Ends the signal declarations (nothing to do).
  void EndSignals() {}

  // The signal whose lower-case name equals `name`, here or in a superclass, or null.
  zSignal* FindSignalByName(const char* name) const;
  // The signal with that code, here or in a superclass, or null.
  zSignal* FindSignalById(zFourCC id) const;
  // The class's own signals in the order they were added (null before the first one).
  zHashList* GetSignalList() const { return this->signalList; }
  // The number of the class's own signals.
  int GetNumSignals() const { return this->numSignals; }
  // The class the registry belongs to.
  zClass* GetClass() const { return this->ownerClass; }

 private:
  zClass* ownerClass;
  zHashList* signalList;
  int numSignals;
};

class zSignalEmitter {
 public:
  // A view of the signal bindings of `obj` (asserted non-null).
  explicit zSignalEmitter(zObject* obj);

  // Adds `binding` to the set of signal `signalId`; false when the signal is unknown, the command is missing or the types differ.
  bool Bind(zFourCC signalId, zSignalBinding* binding);
  // Binds the signal to the command prototype `cmdProto` of `target`.
  bool BindSignal(zFourCC signalId, zObject* target, zCmdProto* cmdProto, int priority);
  // Binds the signal to the command with code `cmdId` of `target`; `resolveLate` looks the code up at each use.
  bool BindSignal(zFourCC signalId, zObject* target, zFourCC cmdId, int priority, bool resolveLate);
  // Binds the signal to the command named `cmdName` of `target`; `resolveLate` looks the name up at each use.
  bool BindSignal(zFourCC signalId, zObject* target, const char* cmdName, int priority, bool resolveLate);
  // Binds the signal named `signalName` to the command named `cmdName` of `target` (looked up now).
  bool BindSignal(const char* signalName, zObject* target, const char* cmdName, int priority);

  // Deletes `binding` when it is in the signal's set; true when deleted.
  bool UnbindSignal(zFourCC signalId, zSignalBinding* binding);
  // Deletes every binding of the signal to `target` and that prototype; true when any was deleted.
  bool UnbindSignal(zFourCC signalId, zObject* target, zCmdProto* cmdProto);
  // Deletes every binding of the signal to `target` and the command with that code.
  bool UnbindSignal(zFourCC signalId, zObject* target, zFourCC cmdId);
  // Deletes every binding of the signal to `target` and the command of that name.
  bool UnbindSignal(zFourCC signalId, zObject* target, const char* cmdName);
  // Deletes every binding of the named signal to `target` and the command of that name.
  bool UnbindSignal(const char* signalName, zObject* target, const char* cmdName);
  // Deletes every binding of the signal to `target`; true when any was deleted.
  bool UnbindTargetObject(zFourCC signalId, zObject* target);
  // Deletes every binding of the named signal to `target`.
  bool UnbindTargetObject(const char* signalName, zObject* target);
  // Deletes every binding of every signal to `target`.
  bool UnbindTargetObject(zObject* target);
  // Deletes every binding set with its bindings (run when the object dies).
  void UnbindAllSignals();

  // Queues an emission of `signal` on the object after `delay` seconds through the signal server.
  bool PostSignal(double delay, zSignal* signal, ...);
  // Appends every signal of the object's class and its superclasses (own class first).
  void GetSignals(zArray<zSignal*>& signals) const;
  // The binding set of that signal, or null.
  zSignalBindingSet* GetBindingSet(zFourCC signalId) const;
  // The number of binding sets the object holds.
  int GetNumBindingSets() const;
  // The object this view works on.
  zObject* GetObject() const { return this->emitterObject; }

 private:
  // The set of that signal, created when missing.
  zSignalBindingSet* GetOrCreateBindingSet(zFourCC signalId);

  zObject* emitterObject;
};

// Plugs the signal module into the kernel's hooks (idempotent); runs by itself at program start.
void zsignal_installhooks();
