// zClass: class registry entry, command lists and the command table by code.
#include "kernel/zclass.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/zkernelserver.h"
#include "kernel/zobject.h"
#include "kernel/zsignalhooks.h"

// Every member is set before initFunction runs, because it receives this half-built class and the
// kernel server and may register commands on it.
zClass::zClass(const char* scriptName, zKernelServer* ks, zClassInitFunc initFunc, zClassNewFunc newFunc)
    : zHashNode(scriptName),
      signalRegistry(nullptr),
      kernelServer(ks),
      superClass(nullptr),
      cmdList(nullptr),
      cmdTable(nullptr),
      scriptCmdList(nullptr),
      refCount(0),
      instanceSize(0),
      initFunction(initFunc),
      newFunction(newFunc) {
  if (this->initFunction) this->initFunction(this, ks);
}

zClass::~zClass() {
  // ChangeEpoch also runs whenever a command is added. Here it runs once more before this class's
  // command lists are deleted.
  zObject::ChangeEpoch();
  // RemSubClass drops the reference that AddSubClass took on the superclass and clears superClass,
  // which the next assertion needs.
  if (this->superClass) this->superClass->RemSubClass(this);
  z_assert(0 == this->superClass);
  // refCount counts subclasses and live objects, so all of them must have let go of this class
  // before it is destroyed.
  z_assert(0 == this->refCount);
  DeleteCmdList(this->cmdList);
  delete this->cmdTable;
  this->cmdTable = nullptr;
  DeleteCmdList(this->scriptCmdList);
  if (this->signalRegistry) {
    z_assert(z_signalhooks.releaseClassSignals);
    z_signalhooks.releaseClassSignals(this);
    this->signalRegistry = nullptr;
  }
}

// The list is taken by reference so the member ends up null. A null list does nothing. Each node
// is cast to zCmdProto and deleted, so only prototypes may be stored in these lists.
void zClass::DeleteCmdList(zHashList*& list) {
  if (!list) return;
  zHashNode* node;
  while ((node = static_cast<zHashNode*>(list->RemHead()))) {
    delete static_cast<zCmdProto*>(node);
  }
  delete list;
  list = nullptr;
}

void zClass::AddSubClass(zClass* sub) {
  // Each subclass holds one reference on its superclass until RemSubClass releases it through
  // RemRef.
  this->refCount++;
  sub->superClass = this;
}

void zClass::RemSubClass(zClass* sub) {
  this->RemRef();
  sub->superClass = nullptr;
}

void zClass::RemRef() {
  // An unbalanced release trips here before the count could go below zero.
  z_assert(this->refCount > 0);
  this->refCount--;
}

zObject* zClass::NewObject() {
  zObject* obj = static_cast<zObject*>(this->newFunction ? this->newFunction() : nullptr);
  // A class without newFunction gets null here and fails this assertion.
  z_assert(obj);
  obj->AddRef();
  obj->SetClass(this);
  // Every live object holds its class, so the kernel's shutdown check finds
  // objects that were never released.
  this->AddRef();
  return obj;
}

// This must run once before any AddCmd and before EndCmds. It allots 16 buckets per class in the
// chain, this one included: a class with two ancestors gets 48.
void zClass::BeginCmds() {
  z_assert(0 == this->cmdTable);
  z_assert(0 == this->cmdList);
  int depth = 0;
  for (const zClass* cl = this; cl; cl = cl->superClass) depth++;
  this->cmdList = new zHashList(16 * depth);
}

void zClass::AddCmd(const char* protoDef, zFourCC id, zCmdProc cmdProc) {
  z_assert(protoDef);
  z_assert(id);
  z_assert(cmdProc);
  z_assert(this->cmdList);
  // For example "v_seti_i" becomes one output type (none), the name "seti" and one int input.
  zCmdProtoNative* cp = new zCmdProtoNative(protoDef, id, cmdProc);
  z_assert(cp);
  this->AddCmdProto(cp);
}

void zClass::AddCmdProto(zCmdProto* cmdProto) {
  z_assert(cmdProto);
  z_assert(this->cmdList);
  // AddTail keeps the order of definition, which is also the order EndCmds collects commands in.
  this->cmdList->AddTail(cmdProto);
  zObject::ChangeEpoch();
}

// The table merges this class's commands with those of every superclass. So superclasses must have
// finished their lists first, and commands added to any list later do not reach the table.
void zClass::EndCmds() {
  z_assert(0 == this->cmdTable);
  z_assert(this->cmdList);
  zObject::ChangeEpoch();

  // The first pass only counts, so that the vector and the key array are sized exactly.
  int num = 0;
  for (const zClass* cl = this; cl; cl = cl->superClass) {
    if (!cl->cmdList) continue;
    for (zNode* n = cl->cmdList->GetHead(); n; n = n->GetSucc()) num++;
  }

  // Added in code order (a stable sort keeps the order of equal codes), so
  // every Add appends: a class with hundreds of inherited commands is
  // registered in linear time.
  std::vector<zCmdProto*> protos;
  protos.reserve((size_t)num);
  // This class comes first, then each superclass. In a collision the stable sort therefore keeps
  // the subclass's command ahead of the inherited one.
  for (const zClass* cl = this; cl; cl = cl->superClass) {
    if (!cl->cmdList) continue;
    for (zNode* n = cl->cmdList->GetHead(); n; n = n->GetSucc()) {
      protos.push_back(static_cast<zCmdProto*>(static_cast<zHashNode*>(n)));
    }
  }
  std::stable_sort(protos.begin(), protos.end(),
                   [](const zCmdProto* a, const zCmdProto* b) { return (int)a->GetId() < (int)b->GetId(); });
  this->cmdTable = new zKeyArray<zCmdProto*>(num);
  for (zCmdProto* cp : protos) this->cmdTable->Add((int)cp->GetId(), cp);

  // After sorting, equal codes sit next to each other, so comparing neighbours finds every
  // collision: codes 5, 7, 7 are reported at k = 2.
  for (int k = 1; k < this->cmdTable->Size(); k++) {
    zCmdProto* a = this->cmdTable->GetElementAt(k - 1);
    zCmdProto* b = this->cmdTable->GetElementAt(k);
    if (a->GetId() == b->GetId()) {
      z_error("Command id collision in class '%s'\ncmd '%s' and cmd '%s' both have id '0x%x'\n", this->GetName(),
              a->GetName(), b->GetName(), (unsigned int)a->GetId());
    }
  }
}

// The search goes up from this class. In each class the native list is searched before the script
// list, and the first hit wins, so a subclass command shadows an inherited one of the same name.
// It returns null if no class has the name.
zCmdProto* zClass::FindCmdByName(const char* name) const {
  z_assert(name);
  for (const zClass* cl = this; cl; cl = cl->superClass) {
    if (cl->cmdList) {
      zHashNode* n = cl->cmdList->Find(name);
      if (n) return static_cast<zCmdProto*>(n);
    }
    if (cl->scriptCmdList) {
      zHashNode* n = cl->scriptCmdList->Find(name);
      if (n) return static_cast<zCmdProto*>(n);
    }
  }
  return nullptr;
}

zCmdProto* zClass::FindCmdById(zFourCC id) const {
  // The first class with a table answers alone, since that table already holds the inherited
  // commands. A miss there returns null without looking further up. Script commands are never in a
  // table.
  for (const zClass* cl = this; cl; cl = cl->superClass) {
    if (cl->cmdTable) {
      zCmdProto* cp = nullptr;
      if (cl->cmdTable->Find((int)id, cp)) return cp;
      return nullptr;
    }
  }
  return nullptr;
}

bool zClass::IsA(const char* className) const {
  z_assert(className);
  for (const zClass* cl = this; cl; cl = cl->superClass) {
    // The match is exact and case-sensitive, and the class's own name counts.
    if (0 == strcmp(cl->GetName(), className)) return true;
  }
  return false;
}

void zClass::BeginScriptCmds(int numBuckets) {
  z_assert(!this->scriptCmdList);
  // A count of zero or less falls back to 16 buckets. This may run only once per class.
  this->scriptCmdList = new zHashList(numBuckets > 0 ? numBuckets : 16);
}

void zClass::AddScriptCmd(zCmdProto* cmdProto) {
  z_assert(this->scriptCmdList);
  z_assert(cmdProto);
  // Script commands are found by name only: EndCmds never puts them into the code table.
  this->scriptCmdList->AddTail(cmdProto);
  zObject::ChangeEpoch();
}
