/*
  zSignalBinding, zSignalBindingCmdProto, zSignalBindingSet: what a signal
  runs when it is emitted.

  A binding set holds the bindings of one signal on one object, in
  ascending priority (a new binding goes before those of equal priority, so
  among equals the one added last runs first). The only binding kind binds
  to a command of a target object, kept as its prototype, its code or its
  name (the last two looked up in the target's class at each use). The
  target is held by a zRef, so a binding whose target died reads invalid and
  the next dispatch of its signal drops it.

  Bindings are made and removed through zSignalEmitter (zsignal.h). A set
  may be changed while it is being dispatched (a bound command may unbind,
  or release the emitter): removals during a dispatch only mark the
  bindings, and the set deletes them, or itself, once the outermost dispatch
  has finished.
*/
#pragma once

#include <cstdarg>

#include "kernel/zcmdproto.h"
#include "kernel/zref.h"
#include "util/zarray.h"
#include "util/zlist.h"
#include "util/znode.h"
#include "util/zstring.h"

class zObject;
class zSignalBindingSet;

class zSignalBinding : public zNode {
 public:
  // An unlinked binding with priority 0.
  zSignalBinding();
  // Unlinks the binding from its set.
  virtual ~zSignalBinding();
  // Runs the bound command with inputs taken from the argument cursor; true when it ran.
  virtual bool InvokeArgs(va_list& args) = 0;
  // Runs the bound command with the inputs of the signal command `cmd`; true when it ran.
  virtual bool Invoke(zCmd* cmd) = 0;
  // The bound prototype's text, or null.
  virtual const char* GetProtoDef() const = 0;
  // True when bound to `obj`.
  virtual bool IsBoundWithObject(const zObject* obj) const;
  // True when bound to prototype `cmdProto`.
  virtual bool IsBoundWithCmdProto(const zCmdProto* cmdProto) const;
  // True when bound to the command named `name`.
  virtual bool IsBoundWithCmdName(const char* name) const;
  // True when bound to the command with code `id`.
  virtual bool IsBoundWithCmdId(zFourCC id) const;
  // True while the binding can run (its target lives).
  virtual bool IsValid() const;
  // The bound command's prototype, resolved now, or null.
  virtual zCmdProto* GetCmdProto() const;

  // Sets the priority (lower runs first); only before the binding is bound.
  void SetPriority(int p) { this->priority = p; }
  // The priority.
  int GetPriority() const { return this->priority; }
  // True when the binding was removed during a dispatch and waits to be deleted.
  bool IsRemoved() const { return this->removed; }
  // The set the binding is in, or null.
  zSignalBindingSet* GetBindingSet() const { return this->bindingSet; }

 private:
  friend class zSignalBindingSet;
  int priority;
  bool removed;
  zSignalBindingSet* bindingSet;
};

class zSignalBindingCmdProto : public zSignalBinding {
 public:
  // How the bound command is kept.
  enum BindType {
    BindProto = 0,  // the prototype itself
    BindId = 1,     // the code, looked up in the target's class at each use
    BindName = 2,   // the name (owned copy), looked up at each use
  };

  // Binds to the prototype `cmdProto` of `target` (both asserted).
  zSignalBindingCmdProto(zObject* target, zCmdProto* cmdProto, int priority);
  // Binds to the command with code `id` of `target`, resolved at each use.
  zSignalBindingCmdProto(zObject* target, zFourCC id, int priority);
  // Binds to the command named `name` of `target`, resolved at each use (asserted "name").
  zSignalBindingCmdProto(zObject* target, const char* name, int priority);
  // Drops the target reference.
  ~zSignalBindingCmdProto() override;

  // Takes a command from the bound prototype, fills its inputs from `args`, runs it on the target.
  bool InvokeArgs(va_list& args) override;
  // Takes a command from the bound prototype, copies the signal's inputs, runs it on the target (a missing command or an input mismatch skips the call).
  bool Invoke(zCmd* cmd) override;
  // The bound prototype's text, or null when it cannot be resolved.
  const char* GetProtoDef() const override;
  // True when the target is `obj` (asserted non-null).
  bool IsBoundWithObject(const zObject* obj) const override;
  // True when the resolved prototype is `cmdProto` (asserted non-null).
  bool IsBoundWithCmdProto(const zCmdProto* cmdProto) const override;
  // True when the resolved prototype's name equals `name` exactly (asserted non-null).
  bool IsBoundWithCmdName(const char* name) const override;
  // True when the resolved prototype's code is `id`.
  bool IsBoundWithCmdId(zFourCC id) const override;
  // True while the target lives.
  bool IsValid() const override;
  // The stored prototype, or the target class's command of the stored code or name.
  zCmdProto* GetCmdProto() const override;

  // The target, or null once it died.
  zObject* GetTarget() const { return this->target.getunsafe(); }
  // How the command is kept.
  BindType GetBindType() const { return this->bindType; }

 private:
  // Dispatches `cmd` (taken from `proto`) on the target and hands it back.
  void Run(zCmdProto* proto, zCmd* cmd);

  zRef<zObject> target;
  BindType bindType;
  zCmdProto* cmdProto;
  zFourCC cmdId;
  zString cmdName;
};

class zSignalBindingSet {
 public:
  // An empty set for the signal with that code.
  explicit zSignalBindingSet(zFourCC signalId);
  // Deletes every binding (asserts that no dispatch runs).
  ~zSignalBindingSet();
  zSignalBindingSet(const zSignalBindingSet&) = delete;
  zSignalBindingSet& operator=(const zSignalBindingSet&) = delete;

  // The signal's code.
  zFourCC GetSignalId() const { return this->signalId; }
  // Links `binding` before the first binding of equal or higher priority.
  void AddBinding(zSignalBinding* binding);
  // Deletes `binding` when it is in this set (marks it while a dispatch runs); true when found.
  bool RemoveBinding(zSignalBinding* binding);
  // True when `binding` is a live member of this set.
  bool Contains(const zSignalBinding* binding) const;
  // The first binding (lowest priority), or null; marked bindings are included.
  zSignalBinding* GetHead() const { return static_cast<zSignalBinding*>(this->bindings.GetHead()); }
  // The number of live (unmarked) bindings.
  int GetNumBindings() const;

  // Runs every valid binding with the inputs of `cmd`, dropping those whose target died.
  void Dispatch(zCmd* cmd);
  // Runs every valid binding with inputs from the argument cursor.
  void DispatchArgs(va_list& args);

  // Deletes the set now, or marks all its bindings and deletes it after the running dispatch.
  static void Destroy(zSignalBindingSet* set);

 private:
  // Starts a dispatch: a snapshot of the live bindings.
  void BeginDispatch(zArray<zSignalBinding*>& snapshot);
  // Ends a dispatch: deletes marked bindings (and the set when it was destroyed meanwhile).
  static void EndDispatch(zSignalBindingSet* set);

  zFourCC signalId;
  zList bindings;
  int dispatchDepth;
  bool destroyed;
};
