// zObject: class membership, command dispatch and the signal-binding hook.
#include "kernel/zobject.h"

#include "kernel/zkernelserver.h"
#include "kernel/zsignalhooks.h"

// All three hooks start null; code here calls a hook only after checking it, and the destructor
// asserts the release hook whenever an object holds binding sets.
zSignalHooks z_signalhooks = {nullptr, nullptr, nullptr};

void zobject_initcmds(zClass* cl);

// Registers the class under its proper name with the size of a plain zObject, keeps the kernel
// server, then installs the commands; it never fails.
bool zobject_init(zClass* cl, zKernelServer* ks) {
  cl->SetProperName("zObject");
  cl->SetInstanceSize((int)sizeof(zObject));
  kernelServer = ks;
  zobject_initcmds(cl);
  return true;
}

void* zobject_new() {
  return static_cast<zObject*>(new zObject());
}

zObject::zObject() : bindingSets(nullptr), instanceClass(nullptr) {}

// Binding sets can only be freed through the signal module's hook, so an object holding them
// asserts that the hook is set; the instance class gets its RemRef last.
zObject::~zObject() {
  ChangeEpoch();
  if (this->bindingSets) {
    z_assert(z_signalhooks.releaseObjectBindings);
    z_signalhooks.releaseObjectBindings(this);
    this->bindingSets = nullptr;
  }
  if (this->instanceClass) this->instanceClass->RemRef();
  this->instanceClass = nullptr;
}

bool zObject::SaveCmds(zPersistServer* /*persistServer*/) {
  return true;
}

int zObject::GetInstanceSize() const {
  z_assert(this->instanceClass);
  return this->instanceClass->GetInstanceSize();
}

// Compares pointers up the superclass chain, own class first; a null class never matches, since
// the walk stops before it could compare against null.
bool zObject::IsA(const zClass* cl) const {
  for (const zClass* c = this->instanceClass; c; c = c->GetSuperClass()) {
    if (c == cl) return true;
  }
  return false;
}

bool zObject::IsA(const char* className) const {
  zKernelServer* ks = zKernelServer::ks;
  if (!ks || !className) return false;
  zClass* cl = ks->FindClass(className);
  if (!cl) return false;
  return this->IsA(cl);
}

// Only the exact class counts; a superclass gives false.
bool zObject::IsInstanceOf(const zClass* cl) const {
  return this->instanceClass == cl;
}

// The command is rewound both before and after the handler runs; the result is always true,
// whatever the handler did.
bool zObject::Dispatch(zCmd* cmd) {
  z_assert(cmd->GetProto());
  cmd->Rewind();
  cmd->GetProto()->Dispatch(this, cmd);
  cmd->Rewind();
  return true;
}

// Appends a new node for each command of each class from the own class upward, so a name defined
// in several classes appears once per class; each node points at the shared prototype.
void zObject::GetCmdProtos(zHashList* cmdList) {
  z_assert(cmdList);
  for (zClass* cl = this->instanceClass; cl; cl = cl->GetSuperClass()) {
    zHashList* own = cl->GetCmdList();
    if (!own) continue;
    for (zNode* n = own->GetHead(); n; n = n->GetSucc()) {
      zCmdProto* cp = static_cast<zCmdProto*>(static_cast<zHashNode*>(n));
      zHashNode* entry = new zHashNode(cp->GetName());
      entry->SetPtr(cp);
      cmdList->AddTail(entry);
    }
  }
}
