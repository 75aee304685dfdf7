// The chase camera's keep-in-view setting: the lookat entity seen past the terrain, the camera above it.
#include <cmath>

#include "entity/jentitymanager.h"
#include "entity/jodechasecamcomponent.h"
#include "entity/jodeserver.h"

jODEServer* jODEChasecamComponent::Physics() {
  if (!this->refPhysics.isvalid() && this->parentManager) {
    this->refPhysics.set(dynamic_cast<jODEServer*>(this->parentManager->FindServer("jodeserver")));
  }
  return this->refPhysics.isvalid() ? this->refPhysics.getunsafe() : nullptr;
}

vector3 jODEChasecamComponent::KeepInView(const vector3& origin, const vector3& want, const vector3& body) {
  jODEServer* physics = this->Physics();
  if (!physics) return want;
  const vector3 seen = body + vector3(0.0f, BodyHeight, 0.0f);
  float along = 0.0f;
  vector3 at = want;
  // Hidden by static geometry: in along the ray, a step at a time, to the farthest place that sees the body.
  if (physics->CastStaticRay(seen, at, along)) {
    const vector3 ray = want - origin;
    const float len = ray.Length();
    if (len > ViewStep) {
      const vector3 dir = ray * (1.0f / len);
      for (float t = len - ViewStep; t > ViewStep; t -= ViewStep) {
        const vector3 q = origin + dir * t;
        if (!physics->CastStaticRay(seen, q, along)) {
          at = q;
          break;
        }
      }
    }
  }
  // Above the static geometry under it by the clearance; under a surface (nothing below), above that surface.
  const vector3 down(0.0f, -100.0f, 0.0f);
  if (physics->CastStaticRay(at, at + down, along)) {
    if (along < Clearance) at.y += Clearance - along;
  } else if (physics->CastStaticRay(at - down, at, along)) {
    at.y += -down.y - along + Clearance;
  }
  return at;
}
