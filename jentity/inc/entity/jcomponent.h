/*
  jComponent: the base of every entity component (script class
  "jcomponent"; never created itself, only its subclasses).

  A component object is shared: the entity manager creates one per
  component name under its "components" and any number of entities attach
  it. It keeps no per-entity state; it acts on its target entity and keeps
  what belongs to an entity in the entity's variables. A server drives a
  component for one entity like this:

      zRef<jEntity> old(comp->GetTargetEntity());
      if (comp->SetTargetEntity(entity, true)) comp->Process(dt, pass);
      comp->SetTargetEntity(old.getunsafe(), true);

  or, for a component acted on from inside another one, with jTargetScope:

      jTargetScope scope(comp, entity, false);
      if (scope.ok) comp->Process(dt, pass);  // the old target is back at the scope's end

  Type flags (GetType): 1 renderable, 2 portal, 4 physics, 8 AI.
  The target is held as a reference that clears itself when the entity dies.
*/
#pragma once

#include "entity/jentitymsg.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"

class jEntity;
class jEntityManager;

class jComponent : public zRoot {
 public:
  jComponent();
  // Frees the class handles.
  ~jComponent() override;

  // The component's type flags (0 here).
  virtual int GetType();
  // Sets the target entity: always with force, else only an entity that has this component attached.
  virtual bool SetTargetEntity(jEntity* entity, bool force);
  // Called once after the manager pointer and class handles are set (asserts the manager).
  virtual void Init();
  // Called before the manager releases the component.
  virtual void Shutdown();
  // Whether the entity has what this component needs (asserts "entity"). Also asked after another component
  // was detached, and while the entity is destroyed (jEntity::IsTearingDown): no failure message then.
  virtual bool CheckDependencies(jEntity* entity);
  // Counts one attachment (asserts "entity").
  virtual bool AttachToEntity(jEntity* entity);
  // Counts one attachment less.
  virtual void DetachFromEntity(jEntity* entity);
  // Handles an entity message; false when not handled.
  virtual bool HandleMsg(jEntityMsg* msg);
  // Works on the target entity (asserts it).
  virtual void Process(float dt, int pass);
  // The AI pass priority; 0 for components that are not AI components.
  virtual unsigned int GetPriority();

  // The entity currently acted on, or null.
  jEntity* GetTargetEntity() const;
  // True when the class-handle list holds `handle`.
  bool HasClassHandle(int handle) const;
  // Replaces the class-handle list (own class first, up to but not including "jcomponent").
  void SetClassHandles(const int* handles, int num);
  // Number of class handles.
  int GetNumClassHandles() const { return this->numClassHandles; }
  // Class handle i.
  int GetClassHandle(int i) const { return this->classHandles[i]; }
  // Number of current attachments.
  int GetAttachCount() const { return this->attachCount; }
  // Sets the owning manager.
  void SetManager(jEntityManager* m) { this->parentManager = m; }
  // The owning manager.
  jEntityManager* GetManager() const { return this->parentManager; }

 protected:
  jEntityManager* parentManager;
  zRef<jEntity> targetEntity;
  int numClassHandles;
  int attachCount;
  int* classHandles;
};

// Targets a component at an entity for one scope (SetTargetEntity with `force`)
// and gives the component its previous target back, with force, at the scope's end.
class jTargetScope {
 public:
  jTargetScope(jComponent* c, jEntity* e, bool force);
  ~jTargetScope();
  jTargetScope(const jTargetScope&) = delete;
  jTargetScope& operator=(const jTargetScope&) = delete;
  // Whether the component took the entity.
  bool ok;

 private:
  jComponent* comp;
  zRef<jEntity> old;
};
