/*
  jVisibleCollector: the entity server that decides once per frame which
  entities are drawn (script class "jvisiblecollector", no commands).

  Starting in the camera entity's sector it tests every renderable entity's
  box against a five-plane frustum (left, right, bottom, top, far; no near
  plane) made from the camera entity's transform and its "viewAngle" and
  "viewRange" variables, and walks on through visible portal entities into
  the sectors behind them, to a depth of 20. The result is threaded through
  the entities (jEntity::GetNextVisible) and handed to the manager as
  `firstVisible`, where the render server reads it in the same frame:

      em->NewServer("jvisiblecollector", "visible");   // before the render server
      jServerMsg msg(em->GetVarHandleByName("SetCameraEntity"), jEntityMsg::FromPtr(camera));
      em->SendServerMsg(&msg);
      em->Trigger(dt);                                 // em->firstVisible ...

  Every entity reached in a frame carries that frame's stamp, so a ring of
  sectors or two portals into the same sector never list an entity twice.
  On the collector's first frame nothing is listed: the entities of the
  camera's sector are only flagged visible, and each keeps that flag until
  it has once been listed (the frame after that takes it off, as for every
  listed entity), so the character animation, which reads the flag, runs
  for them until they have been drawn. The camera angle and range are read when the camera is
  set; a camera whose angle is not between 0 and 180 degrees sees nothing.
*/
#pragma once

#include <cstdint>

#include "entity/jentityserver.h"
#include "kernel/zref.h"
#include "mathlib/vector.h"

class jSector;

class jVisibleCollector : public jEntityServer {
 public:
  enum { MaxClipPlanes = 32, DefaultMaxPortalDepth = 20 };

  jVisibleCollector();
  // Looks up the handles of "jrenderablecomponent" and "SetCameraEntity".
  void Open() override;
  // Nothing of its own.
  void Close() override;
  // Builds this frame's visible list.
  void Trigger(float dt) override;
  // Handles "SetCameraEntity" (asserts an entity); always false.
  bool HandleMsg(jServerMsg* msg) override;
  // Drops a deleted camera entity.
  void EntityDeleted(jEntity* entity) override;

  // Stores the camera entity and copies its "viewRange" and "viewAngle".
  void SetCameraEntity(jEntity* entity);
  // The camera entity, or null.
  jEntity* GetCameraEntity() const;
  // Clip plane i (a, b, c, d), normalised.
  const vector4& GetClipPlane(int i) const { return this->clipPlanes[i]; }
  // The number of planes in use.
  int GetNumPlanes() const { return (int)this->numPlanes; }
  // The view range copied from the camera entity.
  float GetViewRange() const { return this->viewRange; }
  // The view angle in degrees copied from the camera entity.
  float GetViewAngle() const { return this->viewAngle; }
  // The deepest portal recursion.
  unsigned int GetMaxPortalDepth() const { return this->maxPortalDepth; }
  // The deepest portal depth the last frame reached.
  unsigned int GetLastDepthReached() const { return this->lastDepthReached; }
  // True when the box centred on `centre` with half size `half` is outside a used plane.
  bool BoxOutside(const vector3& centre, const vector3& half) const;

 private:
  // Computes the five planes from the camera entity (asserts it); false for an unusable angle.
  bool ComputeClipPlanes();
  // Lists the visible entities of `sector` and walks on through its visible portals.
  void WalkSector(jSector* sector, unsigned int depth);
  // Appends `entity` to the list being built.
  void Append(jEntity* entity);

  jEntity* visibleHead;
  jEntity* visibleTail;
  zRef<jEntity> cameraEntity;
  vector4 clipPlanes[MaxClipPlanes];
  float viewRange;
  float viewAngle;
  int planeMask;
  unsigned int maxPortalDepth;
  float numPlanes;
  int renderableClassHandle;
  int setCameraEntityMsg;
  uint32_t frameStamp;
  unsigned int lastDepthReached;
  bool loggedBadAngle;
};
