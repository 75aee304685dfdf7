/*
  jEntity: a game object (script class "jentity"): a world transform, a
  bounding size, a place in one sector and in the manager's octree, typed
  variables and an ordered list of attached components.

  Entities are made and deleted only by the entity manager (NewEntity,
  DelEntity), which names each after its uid under "entities". The entity
  has no behaviour of its own: its components act on it and keep their
  per-entity state in its variables, which are at the same time the
  variables of its render context.

      int h = entity->GetVarHandleByName("speed");
      entity->SetF(h, 2.5f);
      entity->AddComponent("ai");            // a component under "components"
      entity->HandleMsg(&msg);               // offered to each component in turn

  Transforms are row-major: rows 0..2 are the entity's axes u, v, n and row 3
  its position; angles are degrees.
*/
#pragma once

#include <cstdint>

#include "entity/jentitymsg.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "mathlib/matrix44.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector.h"
#include "octree/zoctree.h"
#include "scene/zrendercontext.h"
#include "util/zlist.h"
#include "util/zstring.h"

class jComponent;
class jEntityManager;
class jSector;

// One attachment of a component to an entity; holds one reference on the component.
struct jComponentLink {
  int nameHandle;
  jComponent* component;
  zNode node;
};

class jEntity : public zRoot {
 public:
  // Variable type codes used by the entity.
  enum VarType { Void = 0, Int = 1, Float = 2, Float4 = 3, String = 4, Object = 5, ZolObj = 6 };

  jEntity();
  // Detaches every component (dependants first) and leaves the octree, sector and visible list.
  ~jEntity() override;

  // ---- variables ----
  void SetF(int handle, float v);
  void SetI(int handle, int v);
  void SetS(int handle, const char* v);
  void SetZ(int handle, zObject* v);
  void SetObj(int handle, void* v);
  void SetF4(int handle, const float4& v);
  float GetF(int handle) const;
  int GetI(int handle) const;
  const char* GetS(int handle) const;
  zObject* GetZ(int handle) const;
  void* GetObj(int handle) const;
  float4 GetF4(int handle) const;
  // Whether a non-void variable of the handle exists (of `type`, any for 0).
  bool IsVarValid(int handle, int type) const;
  // Makes the variable void (it keeps its handle).
  void RemVariable(int handle);
  // The manager's handle for the name.
  int GetVarHandleByName(const char* name);
  // Several lookups in one walk over the variables: out[i] is the variable of handles[i], or null.
  // The Var* readers below give what the getters give for the same handle.
  void FindVars(const int* handles, int n, zVariable** out) const;
  static int VarI(const zVariable* v) { return v && v->GetType() == zVariable::Int ? v->GetInt() : 0; }
  static float VarF(const zVariable* v) { return v && v->GetType() == zVariable::Float ? v->GetFloat() : 0.0f; }
  static void* VarObj(const zVariable* v) { return v && v->GetType() == zVariable::Object ? v->GetObj() : nullptr; }
  static float4 VarF4(const zVariable* v) { return v && v->GetType() == zVariable::Float4 ? v->GetFloat4() : float4{0.0f, 0.0f, 0.0f, 0.0f}; }
  // IsVarValid(handle, 0) for a variable found by FindVars.
  static bool VarValid(const zVariable* v) { return v && v->GetType() != zVariable::Void; }

  // ---- components ----
  // Attaches the component of that name under the manager's "components".
  bool AddComponent(const char* name);
  // Detaches the first attachment of that name, dependants first.
  bool RemComponent(const char* name);
  // The n-th (from 1) attached component whose class handles hold `handle`, or null.
  jComponent* GetComponentByClass(int handle, int n) const;
  // The n-th attached component whose name handle is `handle`, or null.
  jComponent* GetComponentByName(int handle, int n) const;
  // The n-th attached component whose type shares a bit with `flags`, or null.
  jComponent* GetComponentByType(int flags, int n) const;
  int CountComponentsByClass(int handle) const;
  int CountComponentsByName(int handle) const;
  int CountComponentsByType(int flags) const;
  // True when `comp` is attached.
  bool HasComponent(const jComponent* comp) const;
  // OR of the attached components' types.
  int GetTypeMask() const { return this->typeMask; }
  // Offers the message to the components in attach order; true when one handled it.
  bool HandleMsg(jEntityMsg* msg);
  // True while the destructor detaches the components: their dependency checks then only order the detaches
  // (dependants first) and are not failed attaches worth a message.
  bool IsTearingDown() const { return this->tearingDown; }

  // ---- transform and place ----
  void SetPosition(const vector3& p);
  vector3 GetPosition() const;
  const matrix44& GetTransform() const { return this->transform; }
  void RotU(float a);
  void RotV(float a);
  void RotN(float a);
  void RotX(float a);
  void RotY(float a);
  void RotZ(float a);
  void SetRot(const quaternion& q);
  quaternion GetRot() const;
  void ResetRot();
  void TransUVN(const vector3& d);
  void TransXYZ(const vector3& d);
  void LookAt(const vector3& target);
  // Moves the entity to the tail of `newSector`'s list (asserts "newSector").
  void SetSector(jSector* newSector);
  jSector* GetSector() const { return this->sector; }
  const char* GetEntityName() const { return this->entityName.Get(); }
  int GetEntityUID() const { return this->uid; }

  // ---- used by the manager and the servers ----
  void SetEntityName(const char* n) { this->entityName = n; }
  void SetUID(int id) { this->uid = id; }
  void SetManager(jEntityManager* m) { this->parentManager = m; }
  jEntityManager* GetManager() const { return this->parentManager; }
  void SetExtents(const vector3& e);
  const vector3& GetExtents() const { return this->extents; }
  float GetRadius() const { return this->radius; }
  zOctElement* GetOctElement() { return &this->octElement; }
  zRenderContext& GetRenderContext() { return this->renderContext; }
  jEntity* GetSectorPrev() const { return this->sectorPrev; }
  jEntity* GetSectorNext() const { return this->sectorNext; }
  void SetSectorLinks(jEntity* prev, jEntity* next) { this->sectorPrev = prev; this->sectorNext = next; }
  // Clears the sector pointer and links (the sector has unlinked the entity).
  void ClearSector() { this->sector = nullptr; this->sectorPrev = this->sectorNext = nullptr; }
  jEntity* GetNextVisible() const { return this->nextVisible; }
  void SetNextVisible(jEntity* e) { this->nextVisible = e; }
  bool IsVisible() const { return this->visible; }
  void SetVisible(bool b) { this->visible = b; }
  // Stamp of the last entity walk that reached this entity (see jEntityManager::BeginWalk).
  uint32_t walkStamp;
  // Stamp of the last visibility walk that listed or flagged this entity (a jEntityManager::BeginWalk value).
  uint32_t visibleStamp;

  // The two sectors a portal entity joins (set by the "PortalSetSectors" message); they clear when a sector dies.
  zRef<jSector> portalSectorA;
  zRef<jSector> portalSectorB;

 private:
  // The variable of the handle, or null.
  zVariable* FindVar(int handle) const;
  // The variable of the handle made to be of `type` (added when absent).
  zVariable* VarOfType(int handle, zVariable::Type type);
  // The variable of the handle when it has `type`, else null.
  zVariable* TypedVar(int handle, zVariable::Type type) const;
  // Unlinks one attachment: dependants first, then detach and release.
  void RemLink(jComponentLink* link);
  // Detaches the first component whose dependencies fail, repeatedly.
  void RemoveUnsatisfied();
  void UpdateTypeMask();

  zRenderContext renderContext;
  jEntityManager* parentManager;
  zList componentLinks;
  jEntity* sectorPrev;
  jEntity* sectorNext;
  jEntity* nextVisible;
  bool visible;
  bool tearingDown = false;
  jSector* sector;
  matrix44 transform;
  float radius;
  vector3 extents;
  zOctElement octElement;
  int typeMask;
  int uid;
  zString entityName;
};
