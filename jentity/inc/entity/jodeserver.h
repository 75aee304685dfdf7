/*
  jODEServer: the entity physics server (script class "jodeserver"). It
  owns the one ODE world every entity is simulated in, a hash space for the
  geoms of moving entities and ray sensors and one for static geometry.
  Trigger(dt) advances the world in fixed steps of 0.01 s (time left over
  waits for the next frame): before each step every physics entity's
  physics component runs its Process (springs, twist lock, limb rest,
  ageing of collision records); then moving geoms are collided against
  static ones and against each other, and the world takes a quick step.
  After the steps every dynamic entity takes its body's pose and every
  static one is put back to its attach-time pose.

      em->NewServer("jodeserver", "physics");
      em->NewComponent("jodecomponent", "crate");     // see jodecomponent.h
      em->Trigger(0.048f);                            // four steps

  World bounds, off until a script sets them ("setworldbounds minx minz
  maxx maxz floor"): after each step every moving body (main bodies and
  ragdoll limbs) is held inside the box [minx, maxx] x [minz, maxz], its
  speed out of it taken away, and an entity whose main body falls below
  `floor`, or any of whose bodies is no longer at a finite place, is put
  back, with all its bodies and at rest, where its main body was when the
  server first stepped it under bounds ("physStartPos"); the first such
  return of each entity is logged, each is counted in its
  "physReturnCount".

  CastStaticRay(from, to, along) finds the first static geom on a segment
  (the chase camera keeps out of the terrain with it). A heightmap the
  segment may touch gets its collision tree first, waiting for the build;
  with `waitForTrees` false one whose tree is still being built is left out
  instead (the camera's keep-in-view does not hold the first frames).

  Geom user data: every non-ray geom carries its jODEGeomRecord (owning
  entity, notify flag), every ray (and its transform) its jODESensor. The
  server also purges what other entities keep of a body or geom that is
  about to be destroyed (sensor hits, collision records), so no raw handle
  outlives its object.
*/
#pragma once

#include <ode/ode.h>

#include <vector>

#include "entity/jentityserver.h"
#include "mathlib/vector.h"
#include "opende/zopendelayer.h"

class jEntity;

class jODEServer : public jEntityServer {
 public:
  // Most contacts made between one pair of geoms.
  static constexpr int MaxContacts = 24;
  // The fixed step, in seconds.
  static constexpr float StepLength = 0.01f;

  jODEServer();
  ~jODEServer() override;
  // Looks up the variable and class handles.
  void Open() override;
  // Steps the world in fixed steps and writes the poses back.
  void Trigger(float dt) override;
  // Always false.
  bool HandleMsg(jServerMsg* msg) override;

  void SetGravity(const vector3& g);
  const vector3& GetGravity() const { return this->gravity; }
  dWorldID GetWorld() const { return this->world; }
  dSpaceID GetDynamicSpace() const { return this->dynamicSpace; }
  dSpaceID GetStaticSpace() const { return this->staticSpace; }
  // Number of 0.01 s steps taken since construction.
  int GetStepCount() const { return this->stepCount; }
  // Time not yet simulated.
  double GetAccumulator() const { return this->accumulator; }

  // Holds moving bodies inside [minX, maxX] x [minZ, maxZ] and returns what falls below `floor` to its start.
  // Refused (logged, false) unless minX < maxX and minZ < maxZ, all finite.
  bool SetWorldBounds(float minX, float minZ, float maxX, float maxZ, float floor);
  // Turns the world bounds off.
  void ClearWorldBounds() { this->hasBounds = false; }
  bool HasWorldBounds() const { return this->hasBounds; }
  // The bounds last set: min x, min z, max x, max z, floor.
  void GetWorldBounds(float& minX, float& minZ, float& maxX, float& maxZ, float& floor) const;

  // The first static geom (not notify-only) on the segment from `from` to `to`: true with its distance from
  // `from` in `along`; false when the segment is clear (or not finite). Heightmaps still carrying their
  // stand-in get their triangles first where the segment may touch them.
  bool CastStaticRay(const vector3& from, const vector3& to, float& along, bool waitForTrees = true);

  // Clears every sensor hit that names `body` (it is about to be destroyed).
  void ForgetBody(dBodyID body);
  // Drops every collision record that names `geom` (it is about to be destroyed).
  void ForgetGeom(dGeomID geom);
  // Keeps `rec` (a static geom carrying a heightmap's stand-in, jodedeferredmesh.h) until a step may
  // need its triangles; ForgetGeom drops it.
  void AddStandIn(struct jODEGeomRecord* rec);

 private:
  // ODE's near callback: contacts, sensor hits and collision reports.
  static void NearCallback(void* data, dGeomID g1, dGeomID g2);
  void Collide(dGeomID g1, dGeomID g2);
  // A ray against another geom: the nearest hit per step is kept in the sensor.
  void RayHit(dGeomID ray, dGeomID other);
  // Gives the real triangles to every static heightmap geom that still carries its stand-in and that
  // a geom of the dynamic space may touch in this step's collide passes, or whose tree is built.
  void ResolveStandIns();
  // ODE's near callback of CastStaticRay.
  static void ProbeCallback(void* data, dGeomID g1, dGeomID g2);
  // One fixed step.
  void Step();
  // Writes the bodies' poses into the entities.
  void WriteBack();
  // Holds every moving body inside the world bounds and returns the entities that fell below the floor.
  void KeepInside();
  // Holds one body inside the bounds (its speed outwards taken away).
  void HoldBody(dBodyID body) const;
  // True when a body of `e` (its main body `main` or a limb) is not at a finite place.
  bool IsStray(jEntity* e, dBodyID main) const;
  // Puts every body of `e` back so that its main body is at `to`, at rest (a rotation that is no number is reset).
  void ReturnEntity(jEntity* e, dBodyID main, const vector3& to);

  zOpendeUse odeUse;
  int bodyTypeHandle;
  int bodyIDHandle;
  int twistLockHandle;
  int frictionHandle;
  int classHandle;
  int origPosHandle;
  int origRotHandle;
  int sensorListHandle;
  int collisionListHandle;
  dWorldID world;
  dSpaceID dynamicSpace;
  std::vector<struct jODEGeomRecord*> standIns;
  dSpaceID staticSpace;
  dContact* contacts;
  dJointGroupID contactGroup;
  double accumulator;
  vector3 gravity;
  int stepCount;
  bool hasBounds = false;
  float boundsMinX = 0.0f, boundsMinZ = 0.0f, boundsMaxX = 0.0f, boundsMaxZ = 0.0f, boundsFloor = 0.0f;
  int limbListHandle = -1;
  int startPosHandle = -1;
  int returnCountHandle = -1;
  int strayCountHandle = -1;
  dGeomID probeRay = nullptr;  // CastStaticRay's ray, in no space
  float probeHit = 0.0f;       // the nearest hit of the current probe (its length when none)
};
