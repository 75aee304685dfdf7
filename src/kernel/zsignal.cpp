// zSignal and zSignalRegistry: signal prototypes, their per-class lists and
// the module's hook installation.
#include "kernel/zsignal.h"

#include <cctype>
#include <cstring>

#include "kernel/zclass.h"
#include "kernel/zobject.h"
#include "kernel/zsignalbinding.h"
#include "kernel/zsignalhooks.h"

// The signal script commands of "zobject" (zsignal_cmds.cpp).
void zsignal_addobjectcmds(zClass* cl);

namespace {

// Drops every binding of an object that dies.
void ReleaseObjectBindings(zObject* obj) {
  // A temporary emitter on the dying object reaches all of its bindings.
  zSignalEmitter(obj).UnbindAllSignals();
}

// Frees the signal registry of a class that is deleted.
void ReleaseClassSignals(zClass* cl) {
  delete cl->GetSignalRegistry();
  // Clears the pointer so that the class keeps no freed registry. Deleting a class that has no
  // registry deletes null, which does nothing.
  cl->SetSignalRegistry(nullptr);
}

// The hooks are in place before any kernel is built (static initialisation).
const bool hooksInstalled = (zsignal_installhooks(), true);

}  // namespace

void zsignal_installhooks() {
  // Setting the hooks again stores the same values. ForClass therefore calls this too, which
  // covers registries created before this file's static initialisation has run.
  z_signalhooks.releaseObjectBindings = ReleaseObjectBindings;
  z_signalhooks.releaseClassSignals = ReleaseClassSignals;
  z_signalhooks.addObjectCmds = zsignal_addobjectcmds;
}

//------------------------------------------------------------------------------
// zSignal

zSignal::zSignal(const char* def, zFourCC signalId) : zCmdProto(def, signalId) {
  // Signals are found by their lower-case name.
  char lower[zCmdProto::MaxNameLength + 1];
  const char* name = this->GetName();
  int n = 0;
  // Copies at most MaxNameLength characters, so a longer name is cut short. Example: "OnClick"
  // becomes "onclick". A null name becomes empty.
  for (; name && name[n] && n < zCmdProto::MaxNameLength; n++) lower[n] = (char)tolower((unsigned char)name[n]);
  lower[n] = 0;
  this->SetName(lower);
}

zSignal::~zSignal() {}

bool zSignal::Dispatch(zObject* obj, zCmd* cmd) {
  z_assert(obj);
  z_assert(cmd);
  // Always returns true. An object with no bindings for this signal runs nothing.
  zSignalBindingSet* set = zSignalEmitter(obj).GetBindingSet(this->GetId());
  if (set) set->Dispatch(cmd);
  return true;
}

void zSignal::Delete() {
  // Signals are freed through Delete, as the registry destructor and AddSignal do.
  delete this;
}

bool zSignal::Emit(zObject* emitter, ...) {
  va_list args;
  va_start(args, emitter);
  const bool result = this->EmitArgs(emitter, args);
  va_end(args);
  return result;
}

bool zSignal::EmitArgs(zObject* emitter, va_list& args) {
  z_assert(emitter);
  // The command is built from this signal's prototype and filled with the variadic inputs. It goes
  // through the emitter's own Dispatch and is returned with RelCmd; the result is always true.
  zCmd* cmd = this->NewCmd();
  z_assert(cmd);
  cmd->SetInArgsFromVarArgs(args);
  emitter->Dispatch(cmd);
  this->RelCmd(cmd);
  return true;
}

zSignal* zSignal::Find(zObject* obj, const char* name) {
  z_assert(obj);
  if (!name) return nullptr;
  // Stops at the first class in the chain that has a registry. That registry's lookup then
  // continues through the superclasses itself, and classes without a registry are skipped.
  for (const zClass* cl = obj->GetClass(); cl; cl = cl->GetSuperClass()) {
    zSignalRegistry* reg = zSignalRegistry::Of(cl);
    if (reg) return reg->FindSignalByName(name);
  }
  return nullptr;
}

zSignal* zSignal::Find(zObject* obj, zFourCC signalId) {
  z_assert(obj);
  for (const zClass* cl = obj->GetClass(); cl; cl = cl->GetSuperClass()) {
    zSignalRegistry* reg = zSignalRegistry::Of(cl);
    if (reg) return reg->FindSignalById(signalId);
  }
  return nullptr;
}

bool zSignal::SameArgTypes(const zCmdProto* a, const zCmdProto* b, bool outputsToo) {
  z_assert(a);
  z_assert(b);
  char outA[zCmd::MaxArgs + 1], inA[zCmd::MaxArgs + 1], nameA[zCmdProto::MaxNameLength + 1];
  char outB[zCmd::MaxArgs + 1], inB[zCmd::MaxArgs + 1], nameB[zCmdProto::MaxNameLength + 1];
  if (!zCmdProto::ParseProtoDef(a->GetProtoDef(), outA, nameA, inA)) return false;
  if (!zCmdProto::ParseProtoDef(b->GetProtoDef(), outB, nameB, inB)) return false;
  // Names never count; only the parsed type strings do. Example: "v_clicked_i" and "b_pressed_i"
  // match unless outputsToo is set. A prototype that fails to parse never matches.
  if (0 != strcmp(inA, inB)) return false;
  if (outputsToo && 0 != strcmp(outA, outB)) return false;
  return true;
}

//------------------------------------------------------------------------------
// zSignalRegistry

zSignalRegistry::zSignalRegistry(zClass* owner) : ownerClass(owner), signalList(nullptr), numSignals(0) {
  z_assert(owner);
}

zSignalRegistry::~zSignalRegistry() {
  if (this->signalList) {
    zHashNode* node;
    while ((node = this->signalList->RemHead())) static_cast<zSignal*>(node)->Delete();
    delete this->signalList;
    this->signalList = nullptr;
  }
  this->numSignals = 0;
}

zSignalRegistry* zSignalRegistry::ForClass(zClass* cl) {
  z_assert(cl);
  zSignalRegistry* reg = cl->GetSignalRegistry();
  if (!reg) {
    // The registry is created on first use. Installing the hooks here ensures the release hook
    // frees it when its class is deleted.
    zsignal_installhooks();
    reg = new zSignalRegistry(cl);
    cl->SetSignalRegistry(reg);
  }
  return reg;
}

zSignalRegistry* zSignalRegistry::Of(const zClass* cl) {
  return cl ? cl->GetSignalRegistry() : nullptr;
}

void zSignalRegistry::BeginSignals(int numBuckets) {
  z_assert(!this->signalList);
  // A list made earlier by AddSignal also trips the assert. A zero or negative bucket count falls
  // back to 5.
  this->signalList = new zHashList(numBuckets > 0 ? numBuckets : 5);
}

bool zSignalRegistry::AddSignal(const char* def, zFourCC signalId) {
  if (!def) return false;
  char outTypes[zCmd::MaxArgs + 1];
  char inTypes[zCmd::MaxArgs + 1];
  char name[zCmdProto::MaxNameLength + 1];
  if (!zCmdProto::ParseProtoDef(def, outTypes, name, inTypes)) return false;
  // Lower-cases the name so that it matches the stored name, which the zSignal constructor
  // lower-cases too; duplicates are thereby found regardless of case. Since the lookups also
  // search superclasses, a signal inherited by name or by id can't be added again.
  for (char* p = name; *p; p++) *p = (char)tolower((unsigned char)*p);
  if (0 == signalId) return false;
  if (this->FindSignalByName(name) || this->FindSignalById(signalId)) return false;
  zSignal* signal = new zSignal(def, signalId);
  // The second AddSignal repeats the checks, and on rejection the new signal is freed here.
  if (!this->AddSignal(signal)) {
    signal->Delete();
    return false;
  }
  return true;
}

bool zSignalRegistry::AddSignal(zSignal* signal) {
  z_assert(signal);
  if (0 == signal->GetId()) return false;
  if (this->FindSignalByName(signal->GetName()) || this->FindSignalById(signal->GetId())) return false;
  // Creates the list lazily when BeginSignals was not called. With no signals counted it uses 5
  // buckets.
  if (!this->signalList) this->signalList = new zHashList(this->numSignals == 0 ? 5 : this->numSignals);
  this->signalList->AddTail(signal);
  this->numSignals++;
  return true;
}

zSignal* zSignalRegistry::FindSignalByName(const char* name) const {
  z_assert(name);
  if (this->signalList) {
    zHashNode* n = this->signalList->Find(name);
    if (n) return static_cast<zSignal*>(n);
  }
  // Falls back to the nearest superclass that has a registry, whose lookup continues further up.
  for (const zClass* cl = this->ownerClass->GetSuperClass(); cl; cl = cl->GetSuperClass()) {
    const zSignalRegistry* reg = Of(cl);
    if (reg) return reg->FindSignalByName(name);
  }
  return nullptr;
}

zSignal* zSignalRegistry::FindSignalById(zFourCC signalId) const {
  if (this->signalList) {
    // Searches the signals one by one, because the list is hashed by name rather than by id.
    for (zHashNode* n = this->signalList->GetHead(); n; n = n->GetSucc()) {
      zSignal* s = static_cast<zSignal*>(n);
      if (s->GetId() == signalId) return s;
    }
  }
  for (const zClass* cl = this->ownerClass->GetSuperClass(); cl; cl = cl->GetSuperClass()) {
    const zSignalRegistry* reg = Of(cl);
    if (reg) return reg->FindSignalById(signalId);
  }
  return nullptr;
}
