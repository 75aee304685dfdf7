// The render server: the frame order of the world's drawing.
#include "entity/jrenderserver.h"

#include <cmath>

#include "entity/jcomponent.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jrenderablecomponent.h"
#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"
#include "particle/zparticleserver.h"
#include "scene/zsceneserver.h"
#include "variable/zvariableserver.h"
#include "video/zcaptureserver.h"
#include "tools/znodelist.h"
#include "video/zvideoserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(jRenderServer, jrenderserver, "jentityserver")

namespace {
// The viewer tools' hook; empty until a tool installs one.
jRenderServer::ToolHook& Hook() {
  // A function-local static is built on first use and shared by every render server; it stays
  // empty until SetToolHook stores a hook.
  static jRenderServer::ToolHook hook;
  return hook;
}
}  // namespace

// Returns the hook it replaces, so a tool can put that one back when it is done.
jRenderServer::ToolHook jRenderServer::SetToolHook(ToolHook hook) {
  ToolHook old = Hook();
  Hook() = std::move(hook);
  return old;
}

// The handles start at -1 and get their values in Open; until then no message type matches them.
jRenderServer::jRenderServer()
    : frameCount(0),
      viewAngleVar(-1),
      viewRangeVar(-1),
      setCameraEntityMsg(-1),
      changeControlModeMsg(-1),
      fogDistancesVar(-1),
      fogColorVar(-1),
      cameraFocusVar(-1),
      loggedBadAngle(false) {}

void jRenderServer::Open() {
  jEntityServer::Open();
  jEntityManager* em = this->parentManager;
  this->viewAngleVar = em->GetVarHandleByName("viewAngle");
  this->viewRangeVar = em->GetVarHandleByName("viewRange");
  this->setCameraEntityMsg = em->GetVarHandleByName("SetCameraEntity");
  this->changeControlModeMsg = em->GetVarHandleByName("ChangeControlMode");
  this->fogDistancesVar = em->GetVarHandleByName("FogDistances");
  this->fogColorVar = em->GetVarHandleByName("FogColor");
  this->cameraFocusVar = em->GetVarHandleByName("CameraFocus");
  em->SetGlobalVector(this->fogColorVar, vector4(0.0f, 0.0f, 0.0f, 0.0f));
  // lastFogDistances mirrors what this server last wrote to the fog distances, and Trigger
  // compares against it.
  this->lastFogDistances = vector4(0.1f, 1000.0f, 0.0f, 0.0f);
  em->SetGlobalVector(this->fogDistancesVar, this->lastFogDistances);
  em->SetGlobalVector(this->cameraFocusVar, vector4(0.0f, 0.1f, 0.0f, 0.0f));
}

void jRenderServer::Close() {}

bool jRenderServer::HandleMsg(jServerMsg* msg) {
  // The base handles the message first; this method returns false in every case, even for the two
  // messages it acts on.
  jEntityServer::HandleMsg(msg);
  if (msg->type == this->setCameraEntityMsg) {
    this->cameraEntity.set(jEntityMsg::ToPtr<jEntity>(msg->arg1));
    // Each new camera entity gets its own single warning about a bad view angle.
    this->loggedBadAngle = false;
  } else if (msg->type == this->changeControlModeMsg) {
    zGfxServer2* gfx = this->parentManager->refGfxServer.check();
    // An arg1 of 1 selects the custom cursor and 0 hides it; other values, or a missing graphics
    // server, change nothing.
    if (gfx && 1 == msg->arg1) gfx->SetCursorVisibility(zGfxServer2::Custom);
    else if (gfx && 0 == msg->arg1) gfx->SetCursorVisibility(zGfxServer2::None);
  }
  return false;
}

void jRenderServer::TriggerParticleServer() {
  zParticleServer* particles = dynamic_cast<zParticleServer*>(this->parentManager->refParticleServer.check());
  if (particles) particles->Trigger();
}

void jRenderServer::TriggerVideoServer() {
  zVideoServer* video = dynamic_cast<zVideoServer*>(this->parentManager->refVideoServer.check());
  if (video && video->IsOpen()) video->Trigger();
}

void jRenderServer::TriggerCaptureServer() {
  zCaptureServer* capture = dynamic_cast<zCaptureServer*>(this->parentManager->refCaptureServer.check());
  if (capture) capture->Trigger();
}

void jRenderServer::Trigger(float dt) {
  zVariableServer::Instance();
  jEntityServer::Trigger(dt);
  this->TriggerParticleServer();
  this->TriggerVideoServer();

  jEntity* cam = this->cameraEntity.getunsafe();
  // Without a camera entity the frame ends here: nothing is drawn, frameCount does not advance and
  // the kernel is not triggered.
  if (!cam) return;
  jEntityManager* em = this->parentManager;

  // The camera follows the camera entity's variables every frame.
  const float angle = cam->GetF(this->viewAngleVar);
  const float range = cam->GetF(this->viewRangeVar);
  // Only angles strictly between 0 and 180 are applied; 0, 180 or NaN keep the previous angle and
  // log once for this camera entity.
  if (angle > 0.0f && angle < 180.0f) {
    this->camera.SetAngleOfView(angle);
  } else if (!this->loggedBadAngle) {
    z_printf("jRenderServer: camera entity '%s' has view angle %g, the last usable angle is kept\n",
             cam->GetEntityName(), (double)angle);
    this->loggedBadAngle = true;
  }
  // A non-finite range leaves the far plane as it was.
  if (std::isfinite(range)) this->camera.SetFarPlane(range);
  // The fog follows the range, unless someone else set it since the last write (and the range stayed).
  const vector4 fog(0.1f, range, 0.0f, 0.0f);
  // The fog is rewritten when the range changed since the last write, or when the global still
  // holds that write. Example: the last write is (0.1, 1000), a script sets (0.1, 500) and the
  // range stays 1000; neither test holds, so the script's fog stays. Once the range becomes 800,
  // the fog is overwritten.
  if (fog != this->lastFogDistances || em->GlobalVectorHolds(this->fogDistancesVar, this->lastFogDistances)) {
    em->SetGlobalVector(this->fogDistancesVar, fog);
    this->lastFogDistances = fog;
  }
  // The camera focus is written every frame, with the range as its second component.
  em->SetGlobalVector(this->cameraFocusVar, vector4(0.0f, range, 0.0f, 0.0f));

  if (zGfxServer2* gfx = em->refGfxServer.check()) gfx->SetCamera(this->camera);

  zSceneServer* scene = em->refSceneServer.check();
  // A scene server that is missing or closed cannot begin a frame.
  if (scene && scene->IsOpen() && scene->BeginScene(cam->GetTransform())) {
    // Entities are attached first, then the tool hook sees the open scene, then the node list; all
    // of this happens between BeginScene and EndScene.
    this->AttachVisible(dt);
    if (Hook()) Hook()(this->elapsedTime, this->frameCount, scene);
    this->AttachNodeList(scene);
    scene->EndScene();
    scene->RenderScene();
    // The capture server is triggered after RenderScene and before PresentScene.
    this->TriggerCaptureServer();
    scene->PresentScene();
  }
  // The counter advances on every frame that has a camera entity, whether or not a scene frame
  // began.
  this->frameCount++;
  zKernelServer::Instance()->Trigger();
}

void jRenderServer::AttachNodeList(zSceneServer* scene) {
  zNodeList* nl = zNodeList::InstanceOrNull();
  if (!nl || !nl->IsOpen()) return;
  zTimeServer* ts = zTimeServer::Instance();
  // Without a time server the node list gets time 0.
  nl->Trigger(ts ? ts->GetTime() : 0.0, this->frameCount);
  for (int i = 0; i < nl->GetNumNodes(); i++) {
    zRenderContext* rc = nl->GetRenderContextAt(i);
    // Render contexts without a root node are skipped.
    if (rc && rc->HasRootNode()) scene->Attach(rc);
  }
}

void jRenderServer::AttachVisible(float dt) {
  jEntityManager* em = this->parentManager;
  // The walk follows each entity's next-visible link, starting from the manager's first visible
  // entity.
  jEntity* e = em->firstVisible;
  while (e) {
    // Components may delete entities: hold this one and remember where the list goes on.
    e->AddRef();
    zRef<jEntity> after;
    after.set(e->GetNextVisible());
    // Bit 1 of the type mask marks entities with renderable components; other entities are only
    // stepped past.
    if (e->GetTypeMask() & 1) {
      zRenderContext& rc = e->GetRenderContext();
      rc.SetFrameId(this->frameCount);
      rc.SetTransform(e->GetTransform());
      // The count is taken once, and components are addressed by a 1-based index within type 1.
      const int n = e->CountComponentsByType(1);
      for (int i = 1; i <= n; i++) {
        jComponent* comp = e->GetComponentByType(1, i);
        if (!comp) break;  // a component detached components while it ran
        comp->AddRef();
        zRef<jEntity> old;
        // The component's previous target is held and restored after Process, so a component
        // shared by many entities ends up targeting what it targeted before.
        old.set(comp->GetTargetEntity());
        comp->SetTargetEntity(e, true);
        if (jRenderableComponent* rcomp = dynamic_cast<jRenderableComponent*>(comp)) {
          rcomp->SetCameraEntity(this->cameraEntity.getunsafe());
        }
        // Process is called with pass 1.
        comp->Process(dt, 1);
        comp->SetTargetEntity(old.getunsafe(), true);
        comp->Release();
        if (e->GetManager() != em) break;  // deleted by its own component: nothing more is drawn of it
      }
    }
    // Still listed: go on from it; taken off the list meanwhile: from the one after it, if still listed.
    jEntity* next = nullptr;
    if (e->IsVisible()) next = e->GetNextVisible();
    else if (after.isvalid() && after->IsVisible()) next = after.get();
    // The reference taken at the top is dropped only after next is chosen, because IsVisible and
    // GetNextVisible read e.
    e->Release();
    e = next;
  }
}

jEntity* jRenderServer::GetCameraEntity() const { return this->cameraEntity.getunsafe(); }
