// The component base: target entity, class handles and attachment count.
#include "entity/jcomponent.h"

#include <cstring>

#include "entity/jentity.h"
#include "kernel/zkernelserver.h"

// Registers jComponent as a script class whose parent class is "zroot".
Z_IMPLEMENT_CLASS(jComponent, jcomponent, "zroot")

jComponent::jComponent() : parentManager(nullptr), numClassHandles(0), attachCount(0), classHandles(nullptr) {}

// The handle array is owned by the component: SetClassHandles allocates it and this frees it.
jComponent::~jComponent() { delete[] this->classHandles; }

int jComponent::GetType() { return 0; }

// Accepts the entity when forced, when clearing to null, or when the entity already has this very
// component linked; otherwise it logs, keeps the current target and returns false.
bool jComponent::SetTargetEntity(jEntity* entity, bool force) {
  if (force || !entity || entity->HasComponent(this)) {
    this->targetEntity.set(entity);
    return true;
  }
  z_printf("jComponent::SetTargetEntity() - target entity did not have a required component attached, therefore %s's call to SetTargetEntity() failed\n", this->GetName());
  return false;
}

// Init must only run after the manager has set parentManager.
void jComponent::Init() { z_assert(this->parentManager); }

void jComponent::Shutdown() {}

bool jComponent::CheckDependencies(jEntity* entity) {
  z_assert(entity);
  return true;
}

bool jComponent::AttachToEntity(jEntity* entity) {
  z_assert(entity);
  // One count per entity that attaches; the base class accepts every non-null entity.
  this->attachCount++;
  return true;
}

void jComponent::DetachFromEntity(jEntity* entity) { this->attachCount--; }

bool jComponent::HandleMsg(jEntityMsg* msg) { return false; }

// Process needs a target set beforehand, normally through SetTargetEntity or jTargetScope.
void jComponent::Process(float dt, int pass) { z_assert(this->targetEntity.isvalid()); }

unsigned int jComponent::GetPriority() { return 0; }

// Linear search over the copied handles; with no handles set, every lookup returns false.
bool jComponent::HasClassHandle(int handle) const {
  for (int i = 0; i < this->numClassHandles; i++) {
    if (this->classHandles[i] == handle) return true;
  }
  return false;
}

// Copies the caller's array, so the caller keeps its own; num of zero or less leaves no array.
void jComponent::SetClassHandles(const int* handles, int num) {
  delete[] this->classHandles;
  this->classHandles = num > 0 ? new int[(size_t)num] : nullptr;
  if (num > 0) std::memcpy(this->classHandles, handles, sizeof(int) * (size_t)num);
  this->numClassHandles = num;
}

jEntity* jComponent::GetTargetEntity() const { return this->targetEntity.getunsafe(); }

// Saves the current target, then tries the new one; ok tells whether SetTargetEntity accepted it.
jTargetScope::jTargetScope(jComponent* c, jEntity* e, bool force) : ok(false), comp(c) {
  this->old.set(c->GetTargetEntity());
  this->ok = c->SetTargetEntity(e, force);
}

// Restores with force, so the restore succeeds even if the old entity has since lost this
// component.
jTargetScope::~jTargetScope() { this->comp->SetTargetEntity(this->old.getunsafe(), true); }
