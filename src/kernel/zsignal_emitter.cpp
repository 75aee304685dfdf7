// zSignalEmitter: binding, unbinding and posting signals of one object.
#include <cmath>

#include "kernel/zclass.h"
#include "kernel/zobject.h"
#include "kernel/zsignal.h"
#include "kernel/zsignalbinding.h"
#include "kernel/zsignalserver.h"
#include "util/zkeyarray.h"

namespace {

// The object's binding sets by signal code. A key array cannot grow, so the
// table remembers its capacity and is rebuilt 5 larger when full.
struct zSignalSetTable : public zKeyArray<zSignalBindingSet*> {
  explicit zSignalSetTable(int cap) : zKeyArray<zSignalBindingSet*>(cap), capacity(cap) {}
  int capacity;
};

// The cast relies on the object's signal-binding slot holding either null or a table made by
// GetOrCreateBindingSet; UnbindAllSignals sets it back to null.
zSignalSetTable* TableOf(const zObject* obj) {
  return static_cast<zSignalSetTable*>(obj->GetSignalBindings());
}

// Deletes every binding in `set` for which `match` answers true; the count of deleted ones.
template <class MATCH>
int RemoveMatching(zSignalBindingSet* set, MATCH match) {
  if (!set) return 0;
  int removed = 0;
  zNode* n = set->GetHead();
  while (n) {
    // The successor is read before matching, because RemoveBinding deletes n at once when no
    // dispatch of the set is running.
    zNode* next = n->GetSucc();
    zSignalBinding* b = static_cast<zSignalBinding*>(n);
    // Bindings already marked removed during a dispatch are skipped, so they are not counted
    // twice; a binding counts only if RemoveBinding accepted it.
    if (!b->IsRemoved() && match(b) && set->RemoveBinding(b)) removed++;
    n = next;
  }
  return removed;
}

}  // namespace

zSignalEmitter::zSignalEmitter(zObject* obj) : emitterObject(obj) {
  z_assert(obj);
}

// Only looks up; returns null when the object has no table yet or no set for this code, and never
// creates either.
zSignalBindingSet* zSignalEmitter::GetBindingSet(zFourCC signalId) const {
  zSignalSetTable* table = TableOf(this->emitterObject);
  if (!table) return nullptr;
  zSignalBindingSet* set = nullptr;
  if (table->Find((int)signalId, set)) return set;
  return nullptr;
}

int zSignalEmitter::GetNumBindingSets() const {
  zSignalSetTable* table = TableOf(this->emitterObject);
  return table ? table->Size() : 0;
}

zSignalBindingSet* zSignalEmitter::GetOrCreateBindingSet(zFourCC signalId) {
  zSignalBindingSet* set = this->GetBindingSet(signalId);
  if (set) return set;
  // The hooks are installed only on the path that is about to create a set, after the lookup has
  // missed.
  zsignal_installhooks();
  zSignalSetTable* table = TableOf(this->emitterObject);
  if (!table) {
    zSignalRegistry* reg = zSignalRegistry::Of(this->emitterObject->GetClass());
    // The first table gets one slot per signal in the registry of the object's own class, at least
    // 1; for example, no registry or 0 signals gives capacity 1.
    const int own = reg ? reg->GetNumSignals() : 0;
    table = new zSignalSetTable(own > 0 ? own : 1);
    this->emitterObject->SetSignalBindings(table);
  } else if (table->Size() >= table->capacity) {
    zSignalSetTable* bigger = new zSignalSetTable(table->capacity + 5);
    for (int k = 0; k < table->Size(); k++) bigger->Add(table->GetKeyAt(k), table->GetElementAt(k));
    delete table;
    table = bigger;
    this->emitterObject->SetSignalBindings(table);
  }
  // The new set is added only after the capacity check, so Add always has a free slot.
  set = new zSignalBindingSet(signalId);
  table->Add((int)signalId, set);
  return set;
}

// On false nothing is added and the caller still owns the binding, which is why the BindSignal
// overloads delete it; on true the set owns it and deletes it on removal or destruction.
bool zSignalEmitter::Bind(zFourCC signalId, zSignalBinding* binding) {
  z_assert(binding);
  zSignal* signal = zSignal::Find(this->emitterObject, signalId);
  if (!signal) return false;
  // For a late binding this already resolves the command by id or name on the target's class, so a
  // command that is missing at bind time makes the bind fail even with resolveLate.
  zCmdProto* proto = binding->GetCmdProto();
  if (!proto) return false;
  // The signal and command argument types are compared once, here; the binding is added only if
  // all checks pass.
  if (!zSignal::SameArgTypes(signal, proto, true)) return false;
  this->GetOrCreateBindingSet(signalId)->AddBinding(binding);
  return true;
}

bool zSignalEmitter::BindSignal(zFourCC signalId, zObject* object, zCmdProto* cmdProto, int priority) {
  z_assert(object);
  z_assert(cmdProto);
  zSignalBinding* binding = new zSignalBindingCmdProto(object, cmdProto, priority);
  if (this->Bind(signalId, binding)) return true;
  delete binding;
  return false;
}

bool zSignalEmitter::BindSignal(zFourCC signalId, zObject* object, zFourCC cmdId, int priority, bool resolveLate) {
  z_assert(object);
  zSignalBinding* binding = nullptr;
  // With resolveLate only the id is stored and the command is looked up again on every
  // GetCmdProto; otherwise an unknown id fails here before anything is allocated.
  if (resolveLate) {
    binding = new zSignalBindingCmdProto(object, cmdId, priority);
  } else {
    zCmdProto* proto = object->GetClass()->FindCmdById(cmdId);
    if (!proto) return false;
    binding = new zSignalBindingCmdProto(object, proto, priority);
  }
  if (this->Bind(signalId, binding)) return true;
  delete binding;
  return false;
}

bool zSignalEmitter::BindSignal(zFourCC signalId, zObject* object, const char* cmdName, int priority,
                                bool resolveLate) {
  z_assert(object);
  z_assert(cmdName);
  zSignalBinding* binding = nullptr;
  if (resolveLate) {
    binding = new zSignalBindingCmdProto(object, cmdName, priority);
  } else {
    zCmdProto* proto = object->GetClass()->FindCmdByName(cmdName);
    if (!proto) return false;
    binding = new zSignalBindingCmdProto(object, proto, priority);
  }
  if (this->Bind(signalId, binding)) return true;
  delete binding;
  return false;
}

bool zSignalEmitter::BindSignal(const char* signalName, zObject* object, const char* cmdName, int priority) {
  z_assert(signalName);
  z_assert(object);
  z_assert(cmdName);
  zSignal* signal = zSignal::Find(this->emitterObject, signalName);
  if (!signal) return false;
  // The name form resolves the signal to its id and always resolves the command at once
  // (resolveLate false).
  return this->BindSignal(signal->GetId(), object, cmdName, priority, false);
}

bool zSignalEmitter::UnbindSignal(zFourCC signalId, zSignalBinding* binding) {
  z_assert(binding);
  zSignalBindingSet* set = this->GetBindingSet(signalId);
  // False when no set exists for the code or the binding is not an active member of it; the
  // binding is deleted now or when the running dispatch ends.
  return set && set->RemoveBinding(binding);
}

bool zSignalEmitter::UnbindSignal(zFourCC signalId, zObject* object, zCmdProto* cmdProto) {
  z_assert(object);
  z_assert(cmdProto);
  // Every binding of this signal to that object and command is removed, not just the first one;
  // the result is true if at least one was.
  return RemoveMatching(this->GetBindingSet(signalId), [&](zSignalBinding* b) {
           return b->IsBoundWithObject(object) && b->IsBoundWithCmdProto(cmdProto);
         }) > 0;
}

bool zSignalEmitter::UnbindSignal(zFourCC signalId, zObject* object, zFourCC cmdId) {
  z_assert(object);
  return RemoveMatching(this->GetBindingSet(signalId), [&](zSignalBinding* b) {
           // The id is compared with the command resolved now, so a late binding whose command no
           // longer resolves cannot be unbound this way.
           return b->IsBoundWithObject(object) && b->IsBoundWithCmdId(cmdId);
         }) > 0;
}

bool zSignalEmitter::UnbindSignal(zFourCC signalId, zObject* object, const char* cmdName) {
  z_assert(object);
  z_assert(cmdName);
  return RemoveMatching(this->GetBindingSet(signalId), [&](zSignalBinding* b) {
           // The name is compared with the resolved command's name, not with the name stored in a
           // late binding.
           return b->IsBoundWithObject(object) && b->IsBoundWithCmdName(cmdName);
         }) > 0;
}

bool zSignalEmitter::UnbindSignal(const char* signalName, zObject* object, const char* cmdName) {
  z_assert(signalName);
  z_assert(object);
  z_assert(cmdName);
  zSignal* signal = zSignal::Find(this->emitterObject, signalName);
  if (!signal) return false;
  return this->UnbindSignal(signal->GetId(), object, cmdName);
}

bool zSignalEmitter::UnbindTargetObject(zFourCC signalId, zObject* object) {
  z_assert(object);
  // Limited to the one signal; the overload that takes only an object walks all sets.
  return RemoveMatching(this->GetBindingSet(signalId), [&](zSignalBinding* b) { return b->IsBoundWithObject(object); }) >
         0;
}

bool zSignalEmitter::UnbindTargetObject(const char* signalName, zObject* object) {
  z_assert(signalName);
  z_assert(object);
  zSignal* signal = zSignal::Find(this->emitterObject, signalName);
  if (!signal) return false;
  return this->UnbindTargetObject(signal->GetId(), object);
}

bool zSignalEmitter::UnbindTargetObject(zObject* object) {
  z_assert(object);
  zSignalSetTable* table = TableOf(this->emitterObject);
  if (!table) return false;
  int removed = 0;
  // Sets stay in the table even when this empties them.
  for (int k = 0; k < table->Size(); k++) {
    removed += RemoveMatching(table->GetElementAt(k), [&](zSignalBinding* b) { return b->IsBoundWithObject(object); });
  }
  return removed > 0;
}

void zSignalEmitter::UnbindAllSignals() {
  zSignalSetTable* table = TableOf(this->emitterObject);
  if (!table) return;
  // Detach first, so that nothing reached from a set's destruction sees a half-cleared table.
  this->emitterObject->SetSignalBindings(nullptr);
  // A set that is being dispatched is not freed here; Destroy marks it and its bindings, and the
  // dispatch's end frees it.
  for (int k = 0; k < table->Size(); k++) zSignalBindingSet::Destroy(table->GetElementAt(k));
  // After this GetBindingSet returns null until a new bind builds a fresh table.
  delete table;
}

bool zSignalEmitter::PostSignal(double delay, zSignal* signal, ...) {
  z_assert(signal);
  zSignalServer* server = zSignalServer::Instance();
  if (!server) {
    z_printf("zSignalEmitter::PostSignal(): no signal server, signal '%s' not posted\n", signal->GetName());
    return false;
  }
  // On success the server keeps the command; it is released through the signal only when PostCmd
  // refuses it.
  zCmd* cmd = signal->NewCmd();
  z_assert(cmd);
  va_list args;
  // The variadic arguments follow signal and are read as the command's inputs, so their count and
  // types must match the signal's inputs.
  va_start(args, signal);
  cmd->SetInArgsFromVarArgs(args);
  va_end(args);
  // PostCmd refuses a non-finite delay, a missing time server or a full queue.
  if (server->PostCmd(delay, this->emitterObject, cmd)) return true;
  signal->RelCmd(cmd);
  return false;
}

void zSignalEmitter::GetSignals(zArray<zSignal*>& signals) const {
  // Signals of the most-derived class are appended first, then those of each superclass; the array
  // is appended to, not cleared.
  for (const zClass* cl = this->emitterObject->GetClass(); cl; cl = cl->GetSuperClass()) {
    zSignalRegistry* reg = zSignalRegistry::Of(cl);
    if (!reg || !reg->GetSignalList()) continue;
    for (zHashNode* n = reg->GetSignalList()->GetHead(); n; n = n->GetSucc()) {
      signals.Append(static_cast<zSignal*>(n));
    }
  }
}
