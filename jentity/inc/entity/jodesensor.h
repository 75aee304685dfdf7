/*
  jODESensor and jODESensorTemplate: the ray sensors of the physics
  components. A template is what scripts and components ask for (where the
  ray starts and points in the body's frame, how long it is, and whether it
  acts as a spring); a sensor is the per-entity record made from it, kept in
  the entity's "physSensorList" and under the entity variable whose handle
  is the sensor's handle. The physics server's collision pass fills in the
  nearest hit of each step; the component's Process turns a spring sensor's
  hit into a force and clears the hit.
*/
#pragma once

#include <ode/ode.h>

#include "kernel/ztypes.h"
#include "mathlib/vector.h"
#include "opende/zopendelayer.h"

class jEntity;

struct jODESensorTemplate {
  int handle = 0;
  vector3 origin;
  vector3 direction;
  float length = 0.0f;
  bool spring = false;
  float restLength = 0.0f;
  float compressGain = 0.0f;
  float extendGain = 0.0f;
};

class jODESensor {
 public:
  jEntity* entity = nullptr;
  dGeomID rayGeomID = nullptr;
  // The geom transform that carries the ray on a body; null for static entities.
  dGeomID transformID = nullptr;
  bool spring = false;
  float restLength = 0.0f;
  float compressGain = 0.0f;
  float extendGain = 0.0f;
  bool hit = false;
  dBodyID hitBody = nullptr;
  // Distance of the hit from the ray's start.
  float hitDepth = 0.0f;
  vector3 hitPos;
  vector3 hitNormal;
  float length = 0.0f;
  int handle = 0;
  jODESensor* next = nullptr;

  // Sets the ray's start and direction (body frame on a body, world frame otherwise).
  void SetRay(const vector3& start, const vector3& dir) { z_assert(this->rayGeomID); zOpendeLayer::GeomRaySet(this->rayGeomID, start, dir); }
  // The ray's start and direction.
  void GetRay(vector3& start, vector3& dir) const { z_assert(this->rayGeomID); zOpendeLayer::GeomRayGet(this->rayGeomID, start, dir); }
  // Sets and stores the ray's length.
  void SetLength(float l) { z_assert(this->rayGeomID); zOpendeLayer::GeomRaySetLength(this->rayGeomID, l); this->length = l; }
  // The stored length.
  float GetLength() const { z_assert(this->rayGeomID); return this->length; }
};
