// The chase camera: a camera entity on a ray sensor behind the lookat entity.
#include "entity/jodechasecamcomponent.h"

#include <cmath>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jodecomponent.h"
#include "entity/jodeserver.h"
#include "kernel/zkernelserver.h"
#include "mathlib/quaternion.h"
#include "mathlib/zmath.h"

Z_IMPLEMENT_CLASS(jODEChasecamComponent, jodechasecamcomponent, "jaicomponent")

jODEChasecamComponent::jODEChasecamComponent()
    : physClassHandle(-1),
      lookatVarHandle(-1),
      sensorHandle(-1),
      isAliveHandle(-1),
      isRotatableHandle(-1),
      lookSpeedHoriHandle(-1),
      lookSpeedVertHandle(-1),
      zoomOutMsg(-1),
      zoomInMsg(-1),
      lookHoriMsg(-1),
      lookVertMsg(-1),
      zoomScale(1.0f),
      yawHandle(-1) {}

int jODEChasecamComponent::GetType() { return 8; }

// The group variable is set before the handles are looked up. chasecamYaw and viewAngle are read
// on the camera entity.
void jODEChasecamComponent::Init() {
  jAIComponent::Init();
  this->SetGroupVar("aiODEChasecamCurGroup");
  jEntityManager* em = this->parentManager;
  this->physClassHandle = em->GetVarHandleByName("jodecomponent");
  this->lookatVarHandle = em->GetVarHandleByName("chasecamLookatEntity");
  this->sensorHandle = em->GetVarHandleByName("chasecamSensor");
  this->isAliveHandle = em->GetVarHandleByName("isAlive");
  this->isRotatableHandle = em->GetVarHandleByName("isRotatable");
  this->lookSpeedHoriHandle = em->GetVarHandleByName("lookSpeedHori");
  this->lookSpeedVertHandle = em->GetVarHandleByName("lookSpeedVert");
  this->zoomOutMsg = em->GetVarHandleByName("LookZoomOut");
  this->zoomInMsg = em->GetVarHandleByName("LookZoomIn");
  this->lookHoriMsg = em->GetVarHandleByName("LookHori");
  this->lookVertMsg = em->GetVarHandleByName("LookVert");
  this->yawHandle = em->GetVarHandleByName("chasecamYaw");
  this->viewAngleHandle = em->GetVarHandleByName("viewAngle");
}

bool jODEChasecamComponent::SetZoomLimits(float nearest, float farthest) {
  // The negated comparisons also turn NaN away. (2, 1) is refused, while (1, 1) is taken and pins
  // the ray length. Refused limits leave the old values and the flag unchanged.
  if (!std::isfinite(nearest) || !std::isfinite(farthest) || !(nearest > 0.0f) || !(nearest <= farthest)) {
    z_printf("jODEChasecamComponent::SetZoomLimits() - Error: limits %g..%g refused; they must be finite, above 0 and in "
             "order.\n",
             double(nearest), double(farthest));
    return false;
  }
  this->zoomNearest = nearest;
  this->zoomFarthest = farthest;
  this->hasZoomLimits = true;
  return true;
}

bool jODEChasecamComponent::CheckDependencies(jEntity* entity) {
  // Accepts any entity; only a null one trips the assertion.
  z_assert(entity);
  return true;
}

// The ray starts LookHeight above the lookat entity's origin and points along its local +z;
// Process places the camera along it.
jODESensorTemplate jODEChasecamComponent::SensorTemplate() const {
  jODESensorTemplate t;
  t.handle = this->sensorHandle;
  t.origin = vector3(0.0f, LookHeight, 0.0f);
  t.direction = vector3(0.0f, 0.0f, 1.0f);
  t.length = SensorLength;
  return t;
}

jODEComponent* jODEChasecamComponent::PhysicsOf(jEntity* e) const {
  // Finds the lookat's component by the jodecomponent class handle; anything that is not a
  // jODEComponent yields null.
  return dynamic_cast<jODEComponent*>(e->GetComponentByClass(this->physClassHandle, 1));
}

// The lookat is kept as a full name in a string variable on the camera and looked up again on each
// call. A name that no longer resolves, or an empty one, gives null.
jEntity* jODEChasecamComponent::FindLookat(jEntity* camera) const {
  if (!camera || !camera->IsVarValid(this->lookatVarHandle, jEntity::String)) return nullptr;
  const char* path = camera->GetS(this->lookatVarHandle);
  if (!path || !*path) return nullptr;
  return dynamic_cast<jEntity*>(zKernelServer::Instance()->Lookup(path));
}

jODESensor* jODEChasecamComponent::FindSensor(jEntity* lookat) const {
  if (!lookat || !this->PhysicsOf(lookat)) return nullptr;
  // The sensor is read from the lookat's object variable under the sensor handle, and only while
  // the lookat still has a physics component.
  return static_cast<jODESensor*>(lookat->GetObj(this->sensorHandle));
}

void jODEChasecamComponent::SetLookatEntity(jEntity* entity) {
  z_assert(entity);
  jEntity* c = this->GetTargetEntity();
  // Before the component is attached the entity is only remembered, and AttachToEntity adds its
  // sensor later.
  if (!c) {
    this->pendingLookat = entity;
    return;
  }
  if (jEntity* old = this->FindLookat(c)) {
    // The old lookat loses the camera's sensor inside a jTargetScope on its physics component.
    c->RemVariable(this->lookatVarHandle);
    if (jODEComponent* phys = this->PhysicsOf(old)) {
      jTargetScope scope(phys, old, false);
      phys->RemSensor(this->sensorHandle);
    } else {
      z_printf("jODEChasecamComponent::SetLookatEntity(): Old lookat entity '%s' apparently had its jODEComponent "
               "removed before the chase cam sensor could be removed.  Entity has extraneous data attached, results "
               "indeterminant.\n",
               old->GetEntityName());
    }
  }
  jODEComponent* phys = this->PhysicsOf(entity);
  if (!phys) {
    z_printf("jODEChasecamComponent::SetLookatEntity: Error - lookat entity '%s' has no jODEComponent.  This is "
             "required before it can be a lookat entity for attached-to-component entity '%s'.  Call failed.\n",
             entity->GetEntityName(), c->GetEntityName());
    return;
  }
  c->SetS(this->lookatVarHandle, entity->GetFullName().Get());
  jTargetScope scope(phys, entity, false);
  if (scope.ok) phys->AddSensor(this->SensorTemplate());
}

// A pending lookat gets its sensor now. If that cannot happen, the base attach is undone and false
// is returned. The pending reference is cleared only on success.
bool jODEChasecamComponent::AttachToEntity(jEntity* entity) {
  if (!jAIComponent::AttachToEntity(entity)) return false;
  jEntity* lookat = this->pendingLookat.getunsafe();
  if (!lookat) return true;
  jODEComponent* phys = this->PhysicsOf(lookat);
  if (!phys) {
    z_printf("jODEChasecamComponent::AttachToEntity: Error - target lookat entity '%s' no longer has an "
             "jODEComponent.  This is required before it can be a lookat entity for attempted-attach-to entity '%s'.  "
             "Attach failed.\n",
             lookat->GetEntityName(), entity->GetEntityName());
    jAIComponent::DetachFromEntity(entity);
    return false;
  }
  {
    jTargetScope scope(phys, lookat, false);
    if (!scope.ok) {
      jAIComponent::DetachFromEntity(entity);
      return false;
    }
    phys->AddSensor(this->SensorTemplate());
  }
  entity->SetS(this->lookatVarHandle, lookat->GetFullName().Get());
  this->pendingLookat.invalidate();
  return true;
}

void jODEChasecamComponent::DetachFromEntity(jEntity* entity) {
  // The base detach runs first; the lookat name is still read from the camera entity afterwards to
  // find and remove the sensor.
  jAIComponent::DetachFromEntity(entity);
  jEntity* lookat = this->FindLookat(entity);
  if (!lookat) return;
  if (jODEComponent* phys = this->PhysicsOf(lookat)) {
    jTargetScope scope(phys, lookat, false);
    phys->RemSensor(this->sensorHandle);
  } else {
    z_printf("jODEChasecamComponent::DetachFromEntity(): Lookat entity '%s' apparently had its jODEComponent removed "
             "before the chase cam sensor could be removed.  Entity has extraneous data attached, results "
             "indeterminant.\n",
             lookat->GetEntityName());
  }
}

// Turns dir about the world x axis by -radians and keeps the result within MaxTiltDegrees of
// level. A turn that flips the horizontal heading, or climbs past the bound, is replaced by the
// ray at exactly the bound: in the old heading if flipped, else in the new one. A degenerate
// result returns dir unchanged.
vector3 jODEChasecamComponent::Tilt(const vector3& dir, float radians) {
  vector3 flat(dir.x, 0.0f, dir.z);
  // A vertical dir with no horizontal part takes +z as its heading.
  flat = flat.Length() > Z_TINY ? flat * (1.0f / flat.Length()) : vector3(0.0f, 0.0f, 1.0f);
  quaternion q;
  q.SetRotateAxisAngle(vector3(1.0f, 0.0f, 0.0f), -radians);
  vector3 d = q.Rotate(dir);
  const float len = d.Length();
  if (!(len > Z_TINY) || !std::isfinite(len)) return dir;
  d = d * (1.0f / len);
  const float maxTilt = MaxTiltDegrees * Z_PI / 180.0f;
  const vector3 newFlat(d.x, 0.0f, d.z);
  const bool overTheTop = newFlat.Dot(flat) <= 0.0f;
  if (!overTheTop && std::fabs(d.y) <= std::sin(maxTilt)) return d;
  // Past the bound (or over the vertical): the steepest allowed ray in the old heading.
  const vector3 heading = overTheTop ? flat : newFlat * (1.0f / newFlat.Length());
  const float up = d.y >= 0.0f ? 1.0f : -1.0f;
  return heading * std::cos(maxTilt) + vector3(0.0f, up * std::sin(maxTilt), 0.0f);
}

bool jODEChasecamComponent::HandleMsg(jEntityMsg* msg) {
  if (jAIComponent::HandleMsg(msg)) return true;
  jEntity* c = msg->receiver;
  jEntity* lookat = this->FindLookat(c);
  if (!lookat) return false;
  jODESensor* s = this->FindSensor(lookat);
  if (msg->type == this->zoomOutMsg) {
    // Zoom messages act only with a nonzero arg1; each step adds zoomScale, clamped to the limits
    // when they are set.
    if (s && msg->arg1 != 0) {
      float len = s->GetLength() + this->zoomScale;
      if (this->hasZoomLimits) len = std::fmin(std::fmax(len, this->zoomNearest), this->zoomFarthest);
      s->SetLength(len);
    }
  } else if (msg->type == this->zoomInMsg) {
    if (s && msg->arg1 != 0) {
      const float len = s->GetLength();
      if (this->hasZoomLimits) {
        s->SetLength(std::fmin(std::fmax(len - this->zoomScale, this->zoomNearest), this->zoomFarthest));
      } else {
        // Without limits, a step that would reach zero or below sets MinLength: length 3 with
        // scale 1 becomes 2, while length 0.8 becomes MinLength.
        s->SetLength(len <= this->zoomScale ? MinLength : len - this->zoomScale);
      }
    }
  } else if (msg->type == this->lookHoriMsg) {
    // arg1, read as an int, divided by 100000 and multiplied by lookSpeedHori gives degrees: arg1
    // = 50000 with speed 2 turns 1 degree.
    const float degrees = (float)(int)msg->arg1 / 100000.0f * c->GetF(this->lookSpeedHoriHandle);
    // A dead lookat with followDead set turns the camera's yaw in radians, and only once
    // CircleDead has created it. Otherwise the lookat is turned only when isRotatable is set.
    if (this->followDead && !lookat->IsVarValid(this->isAliveHandle, 0)) {
      // The camera goes round the body; the body is not turned.
      if (c->IsVarValid(this->yawHandle, 0)) c->SetF(this->yawHandle, c->GetF(this->yawHandle) + degrees * Z_PI / 180.0f);
    } else if (lookat->IsVarValid(this->isRotatableHandle, 0)) {
      lookat->RotV(degrees);
    }
  } else if (msg->type == this->lookVertMsg) {
    if (s) {
      // Vertical look uses a divisor of 10000000 and hands the result to Tilt as radians, changing
      // the ray's direction but not its origin.
      const float v = (float)(int)msg->arg1 / 10000000.0f * c->GetF(this->lookSpeedVertHandle);
      vector3 origin, dir;
      s->GetRay(origin, dir);
      s->SetRay(origin, Tilt(dir, v));
    }
  }
  // Every message is passed on as unhandled.
  return false;
}

void jODEChasecamComponent::Process(float dt, int pass) {
  jAIComponent::Process(dt, pass);
  // A state may have deleted the camera entity.
  jEntity* c = this->GetTargetEntity();
  // FindLookat returns null for a null target, which ends the step here.
  jEntity* lookat = this->FindLookat(c);
  if (!lookat) return;
  if (lookat->IsVarValid(this->isAliveHandle, 0)) {
    if (jODESensor* s = this->FindSensor(lookat)) {
      vector3 origin, dir;
      s->GetRay(origin, dir);
      // The ray is taken from the lookat's frame into the world by its rotation and position.
      dir = lookat->GetRot().Rotate(dir);
      origin = origin + lookat->GetPosition();
      const float dirLen = dir.Length();
      if (dirLen > Z_TINY) dir = dir * (1.0f / dirLen);
      // On a hit the camera sits 1 in front of it, never nearer than MinLength: hitDepth 4 gives
      // 3. Without a hit it sits at the full ray length.
      const float len = s->hit ? std::fmax(s->hitDepth - 1.0f, MinLength) : s->GetLength();
      const vector3 at = origin + dir * len;
      const vector3 seen = lookat->GetPosition() + vector3(0.0f, BodyHeight, 0.0f);
      c->SetPosition(this->keepInView ? this->KeepInView(origin, at, seen) : at);
    }
    // While the lookat lives the yaw is dropped, so a later death starts circling from wherever
    // the camera then is.
    if (c->IsVarValid(this->yawHandle, 0)) c->RemVariable(this->yawHandle);
  } else if (this->followDead) {
    if (jODESensor* s = this->FindSensor(lookat)) this->CircleDead(c, lookat, s);
  }
  const vector3 top = lookat->GetPosition() + vector3(0.0f, LookHeight, 0.0f);
  // The look point is LookHeight above the lookat, and with keepInView FrameBody may move it
  // toward the body.
  c->LookAt(this->keepInView ? this->FrameBody(c, top, lookat->GetPosition()) : top);
}

void jODEChasecamComponent::CircleDead(jEntity* c, jEntity* lookat, jODESensor* s) {
  const vector3 top = lookat->GetPosition() + vector3(0.0f, LookHeight, 0.0f);
  if (!c->IsVarValid(this->yawHandle, 0)) {
    // The heading the camera has now: it goes on from where the death left it.
    const vector3 away = c->GetPosition() - top;
    // Yaw is measured with atan2(x, z), so 0 faces +z: a camera straight along +x from the body
    // starts at pi/2, and one directly above starts at 0.
    c->SetF(this->yawHandle, (away.x * away.x + away.z * away.z > Z_TINY) ? std::atan2(away.x, away.z) : 0.0f);
  }
  const float yaw = c->GetF(this->yawHandle);
  // The ray's tilt from its direction in the lookat entity's frame (the body's frame turns as it falls).
  vector3 origin, dir;
  s->GetRay(origin, dir);
  const float level = std::sqrt(dir.x * dir.x + dir.z * dir.z);
  // The ray's tilt is kept and its heading replaced by the yaw: dir (0, 0.6, 0.8) with yaw pi/2
  // gives (0.8, 0.6, 0).
  vector3 d(std::sin(yaw) * level, dir.y, std::cos(yaw) * level);
  const float dl = d.Length();
  if (dl > Z_TINY) d = d * (1.0f / dl);
  // In front of the static geometry the ray meets (the terrain), as the living camera is in front of its hit.
  float len = s->GetLength();
  float along = 0.0f;
  jODEServer* physics = this->Physics();
  // Without a physics server or a static hit, the full sensor length is used.
  if (physics && physics->CastStaticRay(top, top + d * len, along)) len = std::fmax(along - 1.0f, MinLength);
  const vector3 at = top + d * len;
  // KeepInView tests sight to LyingHeight above the body instead of BodyHeight.
  const vector3 seen = lookat->GetPosition() + vector3(0.0f, LyingHeight, 0.0f);
  c->SetPosition(this->keepInView ? this->KeepInView(top, at, seen) : at);
}
