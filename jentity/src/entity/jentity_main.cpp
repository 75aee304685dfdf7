// The entity: construction and destruction, variables, components and messages.
#include "entity/jentity.h"

#include <vector>

#include "entity/jcomponent.h"
#include "entity/jentitymanager.h"
#include "entity/jsector.h"
#include "kernel/zkernelserver.h"
#include "variable/zvariableserver.h"

// Registers jEntity as a script class under the parent class "zroot".
Z_IMPLEMENT_CLASS(jEntity, jentity, "zroot")

jEntity::jEntity()
    : walkStamp(0),
      visibleStamp(0),
      parentManager(nullptr),
      sectorPrev(nullptr),
      sectorNext(nullptr),
      nextVisible(nullptr),
      visible(false),
      sector(nullptr),
      radius(0.0f),
      typeMask(0),
      uid(0) {
  // Points the spatial element back at its entity.
  this->octElement.SetPtr(this);
}

jEntity::~jEntity() {
  // Components first, dependants before what they depend on. The dependency checks of the cascade see the
  // entity tearing down and stay quiet.
  this->tearingDown = true;
  while (zNode* n = this->componentLinks.GetHead()) this->RemLink(static_cast<jComponentLink*>(n->GetPtr()));
  // Unlinking from the manager follows the component removals; clearing the render context last
  // drops the entity's variables.
  if (this->parentManager) this->parentManager->UnlinkEntity(this);
  this->renderContext.Clear();
}

// ---- variables ----

zVariable* jEntity::FindVar(int handle) const { return this->renderContext.GetVariable(handle); }

// Resolves n handles in one call, writing one variable pointer per handle into out.
void jEntity::FindVars(const int* handles, int n, zVariable** out) const {
  this->renderContext.GetVariables(handles, n, out);
}

// Null for a missing variable and for a type mismatch, which covers removed (Void) variables, so
// the getters fall back to their defaults.
zVariable* jEntity::TypedVar(int handle, zVariable::Type type) const {
  zVariable* v = this->FindVar(handle);
  return (v && v->GetType() == type) ? v : nullptr;
}

// Creates the variable on first use and retypes an existing one. For example, SetI(h, 5) followed
// by SetF(h, 2.5) leaves a Float, and GetI(h) then returns 0.
zVariable* jEntity::VarOfType(int handle, zVariable::Type type) {
  zVariable* v = this->FindVar(handle);
  if (!v) {
    zVariable fresh;
    fresh.SetHandle(handle);
    this->renderContext.AddVariable(fresh);
    v = this->FindVar(handle);
  }
  if (v->GetType() != type) v->SetType(type);
  return v;
}

void jEntity::SetF(int h, float v) { this->VarOfType(h, zVariable::Float)->SetFloat(v); }
void jEntity::SetI(int h, int v) { this->VarOfType(h, zVariable::Int)->SetInt(v); }
void jEntity::SetS(int h, const char* v) { this->VarOfType(h, zVariable::String)->SetString(v); }
void jEntity::SetZ(int h, zObject* v) { this->VarOfType(h, zVariable::ZolObj)->SetZolObj(v); }
void jEntity::SetObj(int h, void* v) { this->VarOfType(h, zVariable::Object)->SetObj(v); }
void jEntity::SetF4(int h, const float4& v) { this->VarOfType(h, zVariable::Float4)->SetFloat4(v); }

float jEntity::GetF(int h) const {
  zVariable* v = this->TypedVar(h, zVariable::Float);
  return v ? v->GetFloat() : 0.0f;
}

int jEntity::GetI(int h) const {
  zVariable* v = this->TypedVar(h, zVariable::Int);
  return v ? v->GetInt() : 0;
}

const char* jEntity::GetS(int h) const {
  zVariable* v = this->TypedVar(h, zVariable::String);
  return v ? v->GetString() : nullptr;
}

zObject* jEntity::GetZ(int h) const {
  zVariable* v = this->TypedVar(h, zVariable::ZolObj);
  return v ? v->GetZolObj() : nullptr;
}

void* jEntity::GetObj(int h) const {
  zVariable* v = this->TypedVar(h, zVariable::Object);
  return v ? v->GetObj() : nullptr;
}

float4 jEntity::GetF4(int h) const {
  zVariable* v = this->TypedVar(h, zVariable::Float4);
  return v ? v->GetFloat4() : float4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Type 0 means any type; a Void variable is never valid.
bool jEntity::IsVarValid(int h, int type) const {
  zVariable* v = this->FindVar(h);
  if (!v || v->GetType() == zVariable::Void) return false;
  return 0 == type || (int)v->GetType() == type;
}

void jEntity::RemVariable(int h) {
  zVariable* v = this->FindVar(h);
  // The slot is kept and marked Void; a later setter revives it by retyping it.
  if (v) v->SetType(zVariable::Void);
}

int jEntity::GetVarHandleByName(const char* name) {
  if (!this->parentManager) {
    // A deleted entity (off its manager) still detaches its components when its last reference goes, and
    // their detaches name variables: the handles come from the variable server the manager used.
    zVariableServer* vs = dynamic_cast<zVariableServer*>(zKernelServer::Instance()->Lookup("/sys/servers/variable"));
    z_assert(vs);
    return vs->GetVariableHandleByName(name);
  }
  z_assert(this->parentManager->refVariableServer.isvalid());
  return this->parentManager->GetVarHandleByName(name);
}

// ---- components ----

bool jEntity::AddComponent(const char* name) {
  // Components are shared objects found by name under the manager; each entity that adds one
  // raises its attach count and its reference count.
  zRoot* all = this->parentManager ? this->parentManager->GetComponents() : nullptr;
  jComponent* comp = all ? dynamic_cast<jComponent*>(all->Find(name)) : nullptr;
  if (!comp) {
    z_printf("jEntity::AddComponent() - Error: jEntity was unable to add component name '%s' - a component of that name was not found in parent entity server.\n", name);
    return false;
  }
  if (!comp->CheckDependencies(this)) {
    z_printf("jEntity::AddComponent() - Error: component '%s' failed its dependency check.\n", name);
    return false;
  }
  if (!comp->AttachToEntity(this)) return false;
  jComponentLink* link = new jComponentLink;
  // The link keys on the handle of the component's name, which RemComponent and GetComponentByName
  // match against.
  link->nameHandle = this->GetVarHandleByName(comp->GetName());
  link->component = comp;
  link->node.SetPtr(link);
  this->componentLinks.AddTail(&link->node);
  this->UpdateTypeMask();
  comp->AddRef();
  return true;
}

bool jEntity::RemComponent(const char* name) {
  if (!this->parentManager) return false;
  // Only the first link with a matching name is removed; a duplicate takes another call.
  const int h = this->GetVarHandleByName(name);
  jComponentLink* found = nullptr;
  for (zNode* n = this->componentLinks.GetHead(); n; n = n->GetSucc()) {
    jComponentLink* link = static_cast<jComponentLink*>(n->GetPtr());
    if (link->nameHandle == h) {
      found = link;
      break;
    }
  }
  if (!found) return false;
  this->RemLink(found);
  return true;
}

void jEntity::RemLink(jComponentLink* link) {
  // The link is unlinked before the dependency check, so the remaining components are checked
  // without it.
  link->node.Remove();
  // Any component that now fails its check is removed first, recursively, so dependants detach
  // before what they depend on.
  this->RemoveUnsatisfied();
  jComponent* comp = link->component;
  comp->DetachFromEntity(this);
  delete link;
  this->UpdateTypeMask();
  // The release comes last, so DetachFromEntity runs on a component that is still held.
  comp->Release();
}

void jEntity::RemoveUnsatisfied() {
  // Removes one failing component and stops, since RemLink changes the list; RemLink's own call
  // here rechecks the remaining links until every one passes.
  for (zNode* n = this->componentLinks.GetHead(); n; n = n->GetSucc()) {
    jComponentLink* link = static_cast<jComponentLink*>(n->GetPtr());
    if (!link->component->CheckDependencies(this)) {
      this->RemLink(link);
      return;
    }
  }
}

void jEntity::UpdateTypeMask() {
  // The mask is the OR of the components' types; the base type 0 adds no bits.
  int mask = 0;
  for (zNode* n = this->componentLinks.GetHead(); n; n = n->GetSucc()) {
    mask |= static_cast<jComponentLink*>(n->GetPtr())->component->GetType();
  }
  this->typeMask = mask;
}

namespace {

// Walks the links and returns the n-th component that `match` accepts.
template <class F>
jComponent* NthMatch(const zList& links, int n, F match) {
  // n counts from 1: n = 2 returns the second match, and n of 0 or less returns null.
  int count = 0;
  for (zNode* node = links.GetHead(); node; node = node->GetSucc()) {
    jComponentLink* link = static_cast<jComponentLink*>(node->GetPtr());
    if (match(link) && ++count == n) return link->component;
  }
  return nullptr;
}

// Counts the links that `match` accepts.
template <class F>
int CountMatches(const zList& links, F match) {
  int count = 0;
  for (zNode* node = links.GetHead(); node; node = node->GetSucc()) {
    if (match(static_cast<jComponentLink*>(node->GetPtr()))) count++;
  }
  return count;
}

}  // namespace

jComponent* jEntity::GetComponentByClass(int handle, int n) const {
  return NthMatch(this->componentLinks, n, [handle](jComponentLink* l) { return l->component->HasClassHandle(handle); });
}

jComponent* jEntity::GetComponentByName(int handle, int n) const {
  return NthMatch(this->componentLinks, n, [handle](jComponentLink* l) { return l->nameHandle == handle; });
}

jComponent* jEntity::GetComponentByType(int flags, int n) const {
  return NthMatch(this->componentLinks, n, [flags](jComponentLink* l) { return 0 != (l->component->GetType() & flags); });
}

int jEntity::CountComponentsByClass(int handle) const {
  return CountMatches(this->componentLinks, [handle](jComponentLink* l) { return l->component->HasClassHandle(handle); });
}

int jEntity::CountComponentsByName(int handle) const {
  return CountMatches(this->componentLinks, [handle](jComponentLink* l) { return l->nameHandle == handle; });
}

int jEntity::CountComponentsByType(int flags) const {
  return CountMatches(this->componentLinks, [flags](jComponentLink* l) { return 0 != (l->component->GetType() & flags); });
}

bool jEntity::HasComponent(const jComponent* comp) const {
  // Matches by object identity, not by name.
  return 0 < CountMatches(this->componentLinks, [comp](jComponentLink* l) { return l->component == comp; });
}

bool jEntity::HandleMsg(jEntityMsg* msg) {
  msg->receiver = this;
  // A component may detach components, or have the entity deleted, while it
  // handles the message. The entity is held for the whole call, and the message
  // goes to the components attached at the start, held, as long as they stay
  // attached and the entity has not been deleted meanwhile.
  this->AddRef();
  jEntityManager* const manager = this->parentManager;
  std::vector<jComponent*> comps;
  for (zNode* n = this->componentLinks.GetHead(); n; n = n->GetSucc()) {
    jComponent* c = static_cast<jComponentLink*>(n->GetPtr())->component;
    c->AddRef();
    comps.push_back(c);
  }
  bool handled = false;
  for (jComponent* c : comps) {
    // A changed parentManager means the entity was deleted during an earlier handler; delivery
    // also stops at the first component that handles the message.
    if (handled || this->parentManager != manager) break;
    // The recheck skips components that an earlier handler detached.
    if (this->HasComponent(c) && c->HandleMsg(msg)) handled = true;
  }
  for (jComponent* c : comps) c->Release();
  this->Release();
  return handled;
}

// ---- sector ----

void jEntity::SetSector(jSector* newSector) {
  z_assert(newSector);
  // Leaving the old sector first keeps the entity listed in exactly one sector; a null sector is
  // not allowed.
  if (this->sector) this->sector->RemEntity(this);
  newSector->AddEntity(this);
  this->sector = newSector;
}

void jEntity::SetExtents(const vector3& e) {
  this->extents = e;
  // The radius is half the extents' length: extents (3, 4, 0) give length 5 and radius 2.5.
  this->radius = e.Length() / 2.0f;
}
