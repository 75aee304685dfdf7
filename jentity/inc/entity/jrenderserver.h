/*
  jRenderServer: the entity server that draws the world once per frame
  (script class "jrenderserver", no commands).

  Each Trigger first runs the particle and video servers' frame step, then,
  with a camera entity, sets the camera's angle and far plane from the
  camera entity's "viewAngle" and "viewRange", writes the globals
  "FogDistances" (0.1, range, 0, 0) and "CameraFocus" (0, range, 0, 0),
  opens the scene frame with the camera entity's transform, lets every
  renderable component of every entity on the manager's visible list attach
  its render context, ends and renders the scene, runs the capture server's
  frame step and presents. Open sets "FogColor" (0, 0, 0, 0), "FogDistances"
  (0.1, 1000, 0, 0) and "CameraFocus" (0, 0.1, 0, 0).

  "FogDistances" is the world's fog (the terrain reads it through the render
  path). A value someone else wrote there (the display adjustment window, a
  script) stays: the server writes it again only while it still holds what
  the server wrote last, or when the camera's range changes.

      em->NewServer("jvisiblecollector", "visible");
      em->NewServer("jrenderserver", "render");
      jServerMsg msg(em->GetVarHandleByName("SetCameraEntity"), jEntityMsg::FromPtr(camera));
      em->SendServerMsg(&msg);
      em->Trigger(dt);        // draws the frame

  Other viewer tools that keep render contexts of their own install a
  hook with SetToolHook; the render server calls it
  with its elapsed time and frame number while the scene frame is open,
  after the visible entities, so the tool can refresh and attach its
  contexts. The node list of the graphics browser (tools/znodelist.h) is
  driven directly: while it exists and is open, it is triggered with the
  time server's time and the frame count right after the hook, and its
  render contexts are attached.

  "ChangeControlMode" 1 shows the custom mouse cursor, 0 hides it. The
  camera entity is held by a reference that clears when the entity dies.
  Servers that are missing (no particle, video or capture server) are
  skipped; a scene server that is missing or not open counts as a failed
  BeginScene.
*/
#pragma once

#include <functional>

#include "entity/jentityserver.h"
#include "gfx2/zcamera2.h"
#include "kernel/zref.h"

class zSceneServer;

class jRenderServer : public jEntityServer {
 public:
  // Called inside the scene frame with the elapsed time, the frame number and the scene server.
  using ToolHook = std::function<void(double time, int frameId, zSceneServer* scene)>;

  jRenderServer();
  // Looks the handles up and sets the three globals.
  void Open() override;
  // Nothing of its own.
  void Close() override;
  // Draws one frame.
  void Trigger(float dt) override;
  // Handles "SetCameraEntity" and "ChangeControlMode"; always false.
  bool HandleMsg(jServerMsg* msg) override;

  // The camera entity, or null.
  jEntity* GetCameraEntity() const;
  // The number of frames triggered with a camera entity.
  int GetFrameCount() const { return this->frameCount; }
  // The camera handed to the graphics server.
  const zCamera2& GetCamera() const { return this->camera; }
  // Installs (or, with an empty hook, removes) the viewer tools' hook; returns the one it replaces.
  static ToolHook SetToolHook(ToolHook hook);

 private:
  // The particle server's frame step (its per-frame cleanup); skipped while there is none.
  void TriggerParticleServer();
  // The video server's frame step; skipped while there is none or it is closed.
  void TriggerVideoServer();
  // The capture server's frame step; skipped while there is none.
  void TriggerCaptureServer();
  // Triggers the open node list and attaches its render contexts.
  void AttachNodeList(zSceneServer* scene);
  // Drives the renderable components of the visible entities.
  void AttachVisible(float dt);

  zRef<jEntity> cameraEntity;
  zCamera2 camera;
  int frameCount;
  int viewAngleVar;
  int viewRangeVar;
  int setCameraEntityMsg;
  int changeControlModeMsg;
  int fogDistancesVar;
  int fogColorVar;
  int cameraFocusVar;
  bool loggedBadAngle;
  // What the server wrote into "FogDistances" last.
  vector4 lastFogDistances;
};
