/*
  jRenderableComponent: the base of every component that draws an entity
  (script class "jrenderablecomponent"; only its subclasses are created).

  It adds the renderable type flag (1), the camera entity of the frame being
  drawn, and a visibility question that the visible collector asks before it
  tests an entity against the view frustum. The render server drives each
  renderable component of every visible entity like this:

      comp->SetTargetEntity(entity, true);
      comp->SetCameraEntity(camera);
      comp->Process(dt, 1);        // sets the render context's root node and attaches it

  A subclass's Process attaches the target entity's render context to the
  scene server, or attaches nothing when it has nothing to draw.
*/
#pragma once

#include "entity/jcomponent.h"
#include "kernel/zref.h"

class jRenderableComponent : public jComponent {
 public:
  jRenderableComponent() {}
  // The base flags with the renderable bit (1).
  int GetType() override;
  // Whether `entity` is to be drawn for `camera`; true here.
  virtual bool IsVisible(jEntity* camera, jEntity* entity);

  // Sets the camera entity of the frame being drawn (the render server, before each Process).
  void SetCameraEntity(jEntity* camera);
  // The camera entity of the frame being drawn, or null.
  jEntity* GetCameraEntity() const;

 protected:
  zRef<jEntity> cameraEntity;
};
