/*
  jODEChasecamComponent: a camera that follows an entity from behind (script
  class "jodechasecamcomponent", an AI component run after the states of the
  group in "aiODEChasecamCurGroup"). The followed entity, the lookat entity,
  carries a ray sensor of its physics component ("chasecamSensor"): from
  (0, 3.5, 0) in its own frame, backwards along its n axis, 15 long. Each
  frame the camera entity is put on that ray, just in front of the first
  thing the ray hits (at least 0.01 along it) or at its end, and looks at a
  point 3.5 above the lookat entity; it follows the ray only while the lookat
  entity has "isAlive", and looks at it in any case.

      set cc [$em.newcomponent jodechasecamcomponent chasecam]
      $cc.setlookatentity $player        ;# remembered until the next attach
      $cam.addcomponent chasecam         ;# adds the sensor to $player

  "LookHori", "LookVert", "LookZoomIn" and "LookZoomOut" reaching the camera
  entity turn the lookat entity (while it has "isRotatable"), tilt the ray
  (at most 80 degrees from the horizontal) and lengthen or shorten it. The
  camera entity keeps the lookat entity's path in "chasecamLookatEntity"; a
  lookat entity that lost its sensor (or its physics component) is looked at
  but not followed, zoomed or tilted.

  Two settings a world may ask for, off by default:
    $cc.setzoomlimits 8 40   ;# the ray's length stays within 8..40: a step
                             ;# past a limit is not counted
    $cc.setfollowdead true   ;# a dead lookat entity is still circled: the
                             ;# camera keeps the heading it had at the death
                             ;# ("chasecamYaw" of the camera entity, radians),
                             ;# which LookHori turns, and the ray's tilt and
                             ;# length, which LookVert and the zoom change
    $cc.setkeepinview true   ;# the camera keeps the lookat entity in view:
                             ;# where static geometry (the terrain) hides its
                             ;# upper body, 0.5 above its middle (0.2 lying
                             ;# dead), the camera
                             ;# comes in along its ray until it is seen; it
                             ;# stays 0.5 above the static geometry under it;
                             ;# and where the point it looks at would leave
                             ;# the entity's middle out of the view (a camera
                             ;# low beside it), it looks lower, as little as
                             ;# brings the middle 5 degrees inside the view
  Without limits the ray is at least 0.01 long and has no upper bound;
  without follow-dead the camera stays where it was when the lookat entity
  died and only looks at it. Circling a dead lookat entity, the camera stops
  in front of the static geometry its ray meets, as the living one stops in
  front of what its sensor hits.
*/
#pragma once

#include "entity/jaicomponent.h"
#include "entity/jodesensor.h"
#include "kernel/zref.h"

class jEntity;

class jODEChasecamComponent : public jAIComponent {
 public:
  // Length of the ray sensor.
  static constexpr float SensorLength = 15.0f;
  // Height of the ray's origin and of the point looked at, above the lookat entity.
  static constexpr float LookHeight = 3.5f;
  // Steepest angle of the ray from the horizontal, in degrees.
  static constexpr float MaxTiltDegrees = 80.0f;
  // Shortest ray length.
  static constexpr float MinLength = 0.01f;
  // Keeping in view: the height above its middle of the lookat entity's point that must be seen (living, and lying
  // dead), the camera's least height over static geometry, and the steps by which it comes in along its ray.
  static constexpr float BodyHeight = 0.5f;
  static constexpr float LyingHeight = 0.2f;
  static constexpr float Clearance = 0.5f;
  static constexpr float ViewStep = 0.25f;

  jODEChasecamComponent();
  // 8 (AI).
  int GetType() override;
  // The AI Init, the group variable "aiODEChasecamCurGroup" and the handles.
  void Init() override;
  // True for an entity (asserts "entity").
  bool CheckDependencies(jEntity* entity) override;
  // The base attach; then the pending lookat entity gets its sensor. False (base attach undone) when refused.
  bool AttachToEntity(jEntity* entity) override;
  // The base detach; then the lookat entity loses its sensor.
  void DetachFromEntity(jEntity* entity) override;
  // Zoom, turn and tilt; always false.
  bool HandleMsg(jEntityMsg* msg) override;
  // The states, then places the camera on the ray and looks at the lookat entity.
  void Process(float dt, int pass) override;

  // Remembers the entity (no target) or moves the sensor to it (the target is the camera).
  void SetLookatEntity(jEntity* entity);
  // The length change of one zoom step.
  void SetZoomScale(float s) { this->zoomScale = s; }
  float GetZoomScale() const { return this->zoomScale; }
  // Holds the ray's length within [nearest, farthest]; false (logged) unless 0 < nearest <= farthest, finite.
  bool SetZoomLimits(float nearest, float farthest);
  // Turns the zoom limits off (0.01 at the nearest, no farthest).
  void ClearZoomLimits() { this->hasZoomLimits = false; }
  bool HasZoomLimits() const { return this->hasZoomLimits; }
  float GetZoomNearest() const { return this->hasZoomLimits ? this->zoomNearest : MinLength; }
  float GetZoomFarthest() const { return this->zoomFarthest; }
  // Whether a dead lookat entity is still circled by the camera (mouse and zoom still work).
  void SetFollowDead(bool b) { this->followDead = b; }
  bool GetFollowDead() const { return this->followDead; }
  // Whether the camera keeps the lookat entity in view and stays above the static geometry.
  void SetKeepInView(bool b) { this->keepInView = b; }
  bool GetKeepInView() const { return this->keepInView; }
  // The entity remembered for the next attach, or null.
  jEntity* GetPendingLookat() const { return this->pendingLookat.getunsafe(); }
  // The sensor's template: origin, direction, length, no spring.
  jODESensorTemplate SensorTemplate() const;
  // The lookat entity named by the camera entity's "chasecamLookatEntity", or null.
  jEntity* FindLookat(jEntity* camera) const;
  // The lookat entity's sensor, or null when it has none (or no physics component).
  jODESensor* FindSensor(jEntity* lookat) const;
  // The ray's direction tilted by `radians` about the x axis, kept at most 80 degrees from the horizontal.
  static vector3 Tilt(const vector3& dir, float radians);

 private:
  // The lookat entity's physics component, or null.
  class jODEComponent* PhysicsOf(jEntity* e) const;
  // The camera's place around a dead lookat entity: the heading kept in "chasecamYaw" (taken from where the
  // camera is when it is first asked), the ray's tilt and length.
  void CircleDead(jEntity* c, jEntity* lookat, jODESensor* s);
  // The physics server (the static geometry), or null.
  class jODEServer* Physics();
  // The camera's place `want`, on the ray from `origin`, kept in sight of the lookat entity's point `seen` and
  // above the static geometry (jodechasecamcomponent_view.cpp).
  vector3 KeepInView(const vector3& origin, const vector3& want, const vector3& seen);
  // The point camera `c` looks at: `top`, or, where the lookat entity's middle `body` would lie outside the view
  // (the camera's "viewAngle", 5 degrees inside), the point nearest `top` on the way down to `body` that brings it in.
  vector3 FrameBody(jEntity* c, const vector3& top, const vector3& body) const;

  int physClassHandle;
  int lookatVarHandle;
  int sensorHandle;
  int isAliveHandle;
  int isRotatableHandle;
  int lookSpeedHoriHandle;
  int lookSpeedVertHandle;
  int zoomOutMsg;
  int zoomInMsg;
  int lookHoriMsg;
  int lookVertMsg;
  zRef<jEntity> pendingLookat;
  float zoomScale;
  int yawHandle;
  bool hasZoomLimits = false;
  float zoomNearest = MinLength;
  float zoomFarthest = 0.0f;
  bool followDead = false;
  bool keepInView = false;
  int viewAngleHandle = -1;
  zRef<class jODEServer> refPhysics;
};
