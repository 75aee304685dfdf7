// The chase camera's keep-in-view setting: the lookat entity seen past the terrain and inside the view, the camera
// above the terrain.
#include <cmath>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jodechasecamcomponent.h"
#include "entity/jodeserver.h"
#include "mathlib/zmath.h"

jODEServer* jODEChasecamComponent::Physics() {
  if (!this->refPhysics.isvalid() && this->parentManager) {
    this->refPhysics.set(dynamic_cast<jODEServer*>(this->parentManager->FindServer("jodeserver")));
  }
  return this->refPhysics.isvalid() ? this->refPhysics.getunsafe() : nullptr;
}

vector3 jODEChasecamComponent::KeepInView(const vector3& origin, const vector3& want, const vector3& seen) {
  jODEServer* physics = this->Physics();
  if (!physics) return want;
  float along = 0.0f;
  vector3 at = want;
  // A heightmap whose collision tree is still being built (the first frames) is left out, not waited for.
  // Hidden by static geometry: in along the ray, a step at a time, to the farthest place that sees the point.
  if (physics->CastStaticRay(seen, at, along, false)) {
    const vector3 ray = want - origin;
    const float len = ray.Length();
    if (len > ViewStep) {
      const vector3 dir = ray * (1.0f / len);
      for (float t = len - ViewStep; t > ViewStep; t -= ViewStep) {
        const vector3 q = origin + dir * t;
        if (!physics->CastStaticRay(seen, q, along, false)) {
          at = q;
          break;
        }
      }
    }
  }
  // Above the static geometry under it by the clearance; under a surface (nothing below), above that surface.
  const vector3 down(0.0f, -100.0f, 0.0f);
  if (physics->CastStaticRay(at, at + down, along, false)) {
    if (along < Clearance) at.y += Clearance - along;
  } else if (physics->CastStaticRay(at - down, at, along, false)) {
    at.y += -down.y - along + Clearance;
  }
  return at;
}

vector3 jODEChasecamComponent::FrameBody(jEntity* c, const vector3& top, const vector3& body) const {
  float half = 30.0f;
  if (c->IsVarValid(this->viewAngleHandle, jEntity::Float)) {
    const float a = c->GetF(this->viewAngleHandle);
    if (a > 10.0f && a < 180.0f) half = a / 2.0f;
  }
  const float limit = std::cos((half - 5.0f) * Z_PI / 180.0f);
  const vector3 eye = c->GetPosition();
  vector3 toBody = body - eye;
  const float bodyDist = toBody.Length();
  if (!(bodyDist > Z_TINY)) return top;
  toBody = toBody * (1.0f / bodyDist);
  // Whether the body lies within the limit of the way to a look point.
  const auto inView = [&](const vector3& p) {
    const vector3 d = p - eye;
    const float l = d.Length();
    return l > Z_TINY && d.Dot(toBody) / l >= limit;
  };
  if (inView(top)) return top;
  // Nearer the body the look point brings it further in: the least step down that does, to a thousandth.
  float lo = 0.0f, hi = 1.0f;
  for (int i = 0; i < 10; i++) {
    const float mid = (lo + hi) / 2.0f;
    if (inView(top + (body - top) * mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return top + (body - top) * hi;
}
