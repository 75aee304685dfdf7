// zSignalBinding, zSignalBindingCmdProto, zSignalBindingSet: bound commands
// of one signal on one object and their dispatch.
#include "kernel/zsignalbinding.h"

#include <cstring>

#include "kernel/zclass.h"
#include "kernel/zobject.h"

//------------------------------------------------------------------------------
// zSignalBinding

zSignalBinding::zSignalBinding() : priority(0), removed(false), bindingSet(nullptr) {}

// Unlinking here means a binding deleted directly also drops out of its set's list.
zSignalBinding::~zSignalBinding() {
  if (this->IsLinked()) this->Remove();
  this->bindingSet = nullptr;
}

// The base answers no to every query, so a plain binding matches no unbind, has no command and
// therefore fails Bind.
bool zSignalBinding::IsBoundWithObject(const zObject* /*obj*/) const {
  return false;
}

bool zSignalBinding::IsBoundWithCmdProto(const zCmdProto* /*cmdProto*/) const {
  return false;
}

bool zSignalBinding::IsBoundWithCmdName(const char* /*name*/) const {
  return false;
}

bool zSignalBinding::IsBoundWithCmdId(zFourCC /*id*/) const {
  return false;
}

// False means a dispatch removes the binding instead of invoking it.
bool zSignalBinding::IsValid() const {
  return false;
}

zCmdProto* zSignalBinding::GetCmdProto() const {
  return nullptr;
}

//------------------------------------------------------------------------------
// zSignalBindingCmdProto

zSignalBindingCmdProto::zSignalBindingCmdProto(zObject* object, zCmdProto* cmdp, int prio)
    : bindType(BindProto), cmdProto(cmdp), cmdId(0) {
  z_assert(object);
  z_assert(cmdp);
  this->target.set(object);
  this->SetPriority(prio);
}

// Id mode stores no command; GetCmdProto looks it up by id on each call.
zSignalBindingCmdProto::zSignalBindingCmdProto(zObject* object, zFourCC id, int prio)
    : bindType(BindId), cmdProto(nullptr), cmdId(id) {
  z_assert(object);
  this->target.set(object);
  this->SetPriority(prio);
}

zSignalBindingCmdProto::zSignalBindingCmdProto(zObject* object, const char* name, int prio)
    : bindType(BindName), cmdProto(nullptr), cmdId(0) {
  z_assert(object);
  z_assert(name);
  this->target.set(object);
  this->cmdName = name;
  this->SetPriority(prio);
}

zSignalBindingCmdProto::~zSignalBindingCmdProto() {
  this->target.invalidate();
}

// Proto mode returns the stored pointer; id and name modes search the target's current class every
// time and give null if the target or its class is gone.
zCmdProto* zSignalBindingCmdProto::GetCmdProto() const {
  if (BindProto == this->bindType) return this->cmdProto;
  zObject* obj = this->target.getunsafe();
  if (!obj || !obj->GetClass()) return nullptr;
  if (BindId == this->bindType) return obj->GetClass()->FindCmdById(this->cmdId);
  return obj->GetClass()->FindCmdByName(this->cmdName.Get());
}

void zSignalBindingCmdProto::Run(zCmdProto* proto, zCmd* cmd) {
  // The bound command's outputs are discarded.
  zObject* obj = this->target.getunsafe();
  // With no target the command is not run, but it is still released.
  if (obj) obj->Dispatch(cmd);
  // Released through the same proto that created it in Invoke or InvokeArgs.
  proto->RelCmd(cmd);
}

bool zSignalBindingCmdProto::Invoke(zCmd* signalCmd) {
  z_assert(signalCmd);
  zCmdProto* proto = this->GetCmdProto();
  // Checked before NewCmd, so nothing needs releasing on refusal.
  if (!proto || !this->target.isvalid()) return false;
  zCmd* cmd = proto->NewCmd();
  z_assert(cmd);
  // A command looked up late may have changed since the binding was checked:
  // a mismatch is reported and skipped instead of reaching the copy's assertions.
  bool match = (cmd->GetNumInArgs() == signalCmd->GetNumInArgs());
  // Inputs follow outputs in the argument list: a command with 1 output and 2 inputs has its
  // inputs at 1 and 2, compared with the signal's arguments at its own output count plus 0 and 1.
  const int firstIn = cmd->GetNumOutArgs();
  const int firstSignalIn = signalCmd->GetNumOutArgs();
  for (int k = 0; match && k < cmd->GetNumInArgs(); k++) {
    match = (cmd->GetArg(firstIn + k)->GetType() == signalCmd->GetArg(firstSignalIn + k)->GetType());
  }
  if (!match) {
    z_printf("zSignalBindingCmdProto: command '%s' does not take the inputs of signal '%s', not run\n",
             proto->GetProtoDef(), signalCmd->GetProto() ? signalCmd->GetProto()->GetProtoDef() : "?");
    proto->RelCmd(cmd);
    return false;
  }
  cmd->CopyInArgsFrom(signalCmd);
  this->Run(proto, cmd);
  return true;
}

bool zSignalBindingCmdProto::InvokeArgs(va_list& args) {
  zCmdProto* proto = this->GetCmdProto();
  if (!proto || !this->target.isvalid()) return false;
  zCmd* cmd = proto->NewCmd();
  z_assert(cmd);
  // Unlike Invoke, no type check is made here; the va_list is consumed, which is why DispatchArgs
  // passes a copy.
  cmd->SetInArgsFromVarArgs(args);
  this->Run(proto, cmd);
  return true;
}

const char* zSignalBindingCmdProto::GetProtoDef() const {
  zCmdProto* proto = this->GetCmdProto();
  return proto ? proto->GetProtoDef() : nullptr;
}

bool zSignalBindingCmdProto::IsBoundWithObject(const zObject* objectPtr) const {
  z_assert(objectPtr);
  // Only the pointers are compared; the target is not dereferenced.
  return this->target.getunsafe() == objectPtr;
}

bool zSignalBindingCmdProto::IsBoundWithCmdProto(const zCmdProto* cmdp) const {
  z_assert(cmdp);
  // For id and name bindings the command is resolved first, so one that no longer resolves matches
  // no proto.
  return this->GetCmdProto() == cmdp;
}

bool zSignalBindingCmdProto::IsBoundWithCmdName(const char* name) const {
  z_assert(name);
  zCmdProto* proto = this->GetCmdProto();
  return proto && proto->GetName() && 0 == strcmp(proto->GetName(), name);
}

bool zSignalBindingCmdProto::IsBoundWithCmdId(zFourCC id) const {
  zCmdProto* proto = this->GetCmdProto();
  return proto && proto->GetId() == id;
}

bool zSignalBindingCmdProto::IsValid() const {
  return this->target.isvalid();
}

//------------------------------------------------------------------------------
// zSignalBindingSet

zSignalBindingSet::zSignalBindingSet(zFourCC id) : signalId(id), dispatchDepth(0), destroyed(false) {}

zSignalBindingSet::~zSignalBindingSet() {
  // Deleting while dispatching would free bindings still held in a snapshot; Destroy and
  // EndDispatch delete only at depth 0.
  z_assert(0 == this->dispatchDepth);
  zNode* n;
  while ((n = this->bindings.RemHead())) {
    zSignalBinding* b = static_cast<zSignalBinding*>(n);
    // Cleared before delete so the dying binding no longer claims membership of this set.
    b->bindingSet = nullptr;
    delete b;
  }
}

void zSignalBindingSet::AddBinding(zSignalBinding* binding) {
  z_assert(binding);
  z_assert(!binding->IsLinked());
  binding->bindingSet = this;
  binding->removed = false;
  // Before the first binding of equal or higher priority: among equals the
  // newest runs first.
  for (zNode* n = this->bindings.GetHead(); n; n = n->GetSucc()) {
    if (static_cast<zSignalBinding*>(n)->priority >= binding->priority) {
      binding->InsertBefore(n);
      return;
    }
  }
  this->bindings.AddTail(binding);
}

bool zSignalBindingSet::Contains(const zSignalBinding* binding) const {
  // A binding pending deletion counts as absent, so unbinding it twice during one dispatch returns
  // false the second time.
  return binding && binding->bindingSet == this && !binding->removed;
}

bool zSignalBindingSet::RemoveBinding(zSignalBinding* binding) {
  if (!this->Contains(binding)) return false;
  if (this->dispatchDepth > 0) {
    // The running dispatch still walks its snapshot: delete afterwards.
    binding->removed = true;
  } else {
    delete binding;
  }
  return true;
}

// Bindings pending deletion are not counted, so the result equals what the next dispatch will run.
int zSignalBindingSet::GetNumBindings() const {
  int num = 0;
  for (zNode* n = this->bindings.GetHead(); n; n = n->GetSucc()) {
    if (!static_cast<zSignalBinding*>(n)->removed) num++;
  }
  return num;
}

void zSignalBindingSet::BeginDispatch(zArray<zSignalBinding*>& snapshot) {
  // The depth is a count so a bound command that raises the same signal again nests safely;
  // deletions wait for the outermost end.
  this->dispatchDepth++;
  for (zNode* n = this->bindings.GetHead(); n; n = n->GetSucc()) {
    zSignalBinding* b = static_cast<zSignalBinding*>(n);
    if (!b->removed) snapshot.Append(b);
  }
}

void zSignalBindingSet::EndDispatch(zSignalBindingSet* set) {
  z_assert(set->dispatchDepth > 0);
  // Only the outermost dispatch cleans up.
  if (--set->dispatchDepth > 0) return;
  // A set destroyed during dispatch is deleted whole; its destructor frees every binding, marked
  // or not.
  if (set->destroyed) {
    delete set;
    return;
  }
  zNode* n = set->bindings.GetHead();
  while (n) {
    zNode* next = n->GetSucc();
    zSignalBinding* b = static_cast<zSignalBinding*>(n);
    // next is read first because deleting the binding unlinks its node.
    if (b->removed) delete b;
    n = next;
  }
}

void zSignalBindingSet::Dispatch(zCmd* cmd) {
  z_assert(cmd);
  zArray<zSignalBinding*> snapshot;
  this->BeginDispatch(snapshot);
  for (int k = 0; k < snapshot.Size(); k++) {
    zSignalBinding* b = snapshot[k];
    if (b->removed) continue;  // unbound by an earlier binding of this dispatch
    if (!b->IsValid()) {
      this->RemoveBinding(b);  // its target died
      continue;
    }
    // The result is ignored: an unresolvable or mismatched command only skips this binding.
    b->Invoke(cmd);
  }
  // Called in static form because it may delete this; nothing touches members afterwards.
  EndDispatch(this);
}

void zSignalBindingSet::DispatchArgs(va_list& args) {
  zArray<zSignalBinding*> snapshot;
  this->BeginDispatch(snapshot);
  for (int k = 0; k < snapshot.Size(); k++) {
    zSignalBinding* b = snapshot[k];
    if (b->removed) continue;
    if (!b->IsValid()) {
      this->RemoveBinding(b);
      continue;
    }
    // Every binding reads the same arguments.
    va_list copy;
    // Each binding gets a fresh copy, and the caller's list stays unread.
    va_copy(copy, args);
    b->InvokeArgs(copy);
    va_end(copy);
  }
  EndDispatch(this);
}

void zSignalBindingSet::Destroy(zSignalBindingSet* set) {
  if (!set) return;
  if (set->dispatchDepth > 0) {
    set->destroyed = true;
    // Marking every binding makes the rest of the running snapshot skip them and makes Contains
    // refuse them; EndDispatch then deletes the set.
    for (zNode* n = set->bindings.GetHead(); n; n = n->GetSucc()) static_cast<zSignalBinding*>(n)->removed = true;
    return;
  }
  delete set;
}
