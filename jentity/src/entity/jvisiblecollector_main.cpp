// The visible collector: the camera's frustum, the walk through sectors and
// portals, and the visible list threaded through the entities.
#include "entity/jvisiblecollector.h"

#include <cmath>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jrenderablecomponent.h"
#include "entity/jsector.h"
#include "gfx2/zcamera2.h"
#include "kernel/zkernelserver.h"
#include "mathlib/matrix44.h"

Z_IMPLEMENT_CLASS_NOCMDS(jVisibleCollector, jvisiblecollector, "jentityserver")

jVisibleCollector::jVisibleCollector()
    : visibleHead(nullptr),
      visibleTail(nullptr),
      viewRange(0.0f),
      viewAngle(0.0f),
      planeMask(0),
      maxPortalDepth(DefaultMaxPortalDepth),
      numPlanes(0.0f),
      renderableClassHandle(-1),
      setCameraEntityMsg(-1),
      frameStamp(0),
      lastDepthReached(0),
      loggedBadAngle(false) {
  for (vector4& p : this->clipPlanes) p = vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

void jVisibleCollector::Open() {
  jEntityServer::Open();
  this->renderableClassHandle = this->parentManager->GetVarHandleByName("jrenderablecomponent");
  this->setCameraEntityMsg = this->parentManager->GetVarHandleByName("SetCameraEntity");
}

void jVisibleCollector::Close() {}

bool jVisibleCollector::HandleMsg(jServerMsg* msg) {
  jEntityServer::HandleMsg(msg);
  if (msg->type == this->setCameraEntityMsg) {
    if (!msg->arg1) z_assert_failed("msg.arg1", __FILE__, __LINE__);
    this->SetCameraEntity(jEntityMsg::ToPtr<jEntity>(msg->arg1));
  }
  return false;
}

void jVisibleCollector::EntityDeleted(jEntity* entity) {
  if (this->cameraEntity.getunsafe() == entity) this->cameraEntity.invalidate();
  // The manager has already taken the entity off the list it heads (also while the list is being built).
  if (this->visibleHead == entity || this->visibleTail == entity) {
    this->visibleHead = this->parentManager->firstVisible;
    this->visibleTail = this->visibleHead;
    while (this->visibleTail && this->visibleTail->GetNextVisible()) this->visibleTail = this->visibleTail->GetNextVisible();
  }
}

void jVisibleCollector::SetCameraEntity(jEntity* entity) {
  this->cameraEntity.set(entity);
  this->loggedBadAngle = false;
  if (!entity) return;
  this->viewRange = entity->GetF(entity->GetVarHandleByName("viewRange"));
  this->viewAngle = entity->GetF(entity->GetVarHandleByName("viewAngle"));
}

bool jVisibleCollector::ComputeClipPlanes() {
  if (!this->cameraEntity.isvalid()) z_assert_failed("this->cameraEntity", __FILE__, __LINE__);
  // An angle of 0 (or 180 and above) has no finite projection: such a camera sees nothing.
  if (!(this->viewAngle > 0.0f && this->viewAngle < 180.0f) || !std::isfinite(this->viewRange)) {
    if (!this->loggedBadAngle) {
      z_printf("jVisibleCollector: camera entity '%s' has view angle %g and range %g, nothing is visible\n",
               this->cameraEntity->GetEntityName(), (double)this->viewAngle, (double)this->viewRange);
      this->loggedBadAngle = true;
    }
    this->numPlanes = 0.0f;
    return false;
  }
  zCamera2 camera;
  camera.SetAngleOfView(this->viewAngle);
  camera.SetFarPlane(this->viewRange);
  matrix44 view = this->cameraEntity->GetTransform();
  view.InvertAffine();
  const matrix44 m = view * camera.GetProjection();
  // Column c of the view-projection matrix.
  auto col = [&m](int c) { return vector4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]); };
  const vector4 c0 = col(0), c1 = col(1), c2 = col(2), c3 = col(3);
  this->clipPlanes[0] = c3 + c0;
  this->clipPlanes[1] = c3 - c0;
  this->clipPlanes[2] = c3 + c1;
  this->clipPlanes[3] = c3 - c1;
  this->clipPlanes[4] = c3 - c2;
  for (int i = 0; i < 5; i++) {
    vector4& p = this->clipPlanes[i];
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (len > 0.0f) p = p * (1.0f / len);
  }
  this->numPlanes = 5.0f;
  return true;
}

bool jVisibleCollector::BoxOutside(const vector3& c, const vector3& h) const {
  for (int i = 0; i < (int)this->numPlanes; i++) {
    if (0 == (this->planeMask & (1 << i))) continue;
    const vector4& p = this->clipPlanes[i];
    const float r = h.x * std::fabs(p.x) + h.y * std::fabs(p.y) + h.z * std::fabs(p.z);
    const float s = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
    if (s + r < 0.0f) return true;
  }
  return false;
}

void jVisibleCollector::Append(jEntity* entity) {
  entity->SetNextVisible(nullptr);
  if (this->visibleHead && this->visibleTail) {
    this->visibleTail->SetNextVisible(entity);
  } else {
    this->visibleHead = entity;
    // The manager heads the list while it grows, so that an entity deleted meanwhile leaves it.
    this->parentManager->firstVisible = entity;
  }
  this->visibleTail = entity;
  entity->SetVisible(true);
}

void jVisibleCollector::Trigger(float dt) {
  jEntityServer::Trigger(dt);
  jEntityManager* em = this->parentManager;

  // Dismantle the previous list.
  jEntity* e = em->firstVisible;
  while (e) {
    jEntity* next = e->GetNextVisible();
    e->SetVisible(false);
    e->SetNextVisible(nullptr);
    e = next;
  }
  em->firstVisible = nullptr;
  this->visibleHead = this->visibleTail = nullptr;
  // Entities that a first frame only flagged are on no list: they keep the
  // flag until a frame lists them and the next one takes it off, so what
  // reads the flag (the character animation) runs for them until they have
  // once been drawn.
  this->lastDepthReached = 0;

  jEntity* camera = this->cameraEntity.getunsafe();
  if (!camera) return;
  const bool planes = this->ComputeClipPlanes();
  this->planeMask = 0;
  for (int i = 0; i < (int)this->numPlanes; i++) this->planeMask |= (1 << i);
  this->frameStamp = em->BeginWalk();

  if (this->elapsedTime == (double)dt) {
    // The first frame only flags the camera sector's entities; nothing is drawn.
    if (jSector* s = camera->GetSector()) {
      for (jEntity* f = s->GetFirstEntity(); f; f = f->GetSectorNext()) {
        f->SetVisible(true);
        f->visibleStamp = this->frameStamp;
      }
    }
  } else if (planes && camera->GetSector()) {
    this->WalkSector(camera->GetSector(), 0);
  }
  em->firstVisible = this->visibleHead;
}

void jVisibleCollector::WalkSector(jSector* sector, unsigned int depth) {
  if (depth > this->lastDepthReached) this->lastDepthReached = depth;
  for (jEntity* e = sector->GetFirstEntity(); e; e = e->GetSectorNext()) {
    if (0 == (e->GetTypeMask() & 1)) continue;
    // Reached already this frame (a ring of sectors, two portals into one sector).
    if (e->visibleStamp == this->frameStamp) continue;
    // The class handle of "jrenderablecomponent" is held only by its subclasses. Other components
    // may carry the renderable flag too (the physics debug view): without a renderable component
    // the entity is only tested against the frustum.
    jRenderableComponent* comp = static_cast<jRenderableComponent*>(e->GetComponentByClass(this->renderableClassHandle, 1));
    e->visibleStamp = this->frameStamp;
    // A component may delete entities while it answers: this one is held, and when it went the
    // sector's links through it are gone, so the walk of this sector ends.
    e->AddRef();
    const bool shown = comp ? comp->IsVisible(this->cameraEntity.getunsafe(), e) : true;
    const bool deleted = e->GetManager() != this->parentManager;
    e->Release();
    if (deleted) break;
    if (!shown) continue;
    const vector3 half = e->GetExtents() * 0.5f;
    if (this->BoxOutside(e->GetPosition(), half)) continue;
    this->Append(e);
    if ((e->GetTypeMask() & 2) && depth < this->maxPortalDepth) {
      jSector* a = e->portalSectorA.getunsafe();
      jSector* b = e->portalSectorB.getunsafe();
      if (a == sector) {
        if (b) this->WalkSector(b, depth + 1);
      } else if (b == sector) {
        if (a) this->WalkSector(a, depth + 1);
      }
    }
  }
}

jEntity* jVisibleCollector::GetCameraEntity() const { return this->cameraEntity.getunsafe(); }
