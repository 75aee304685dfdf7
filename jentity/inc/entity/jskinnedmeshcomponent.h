/*
  jSkinnedMeshComponent: a renderable component that draws every entity it
  is attached to with one node tree loaded from an object file (script
  class "jskinnedmeshcomponent"). The tree hangs below the component's own
  transform node "rootnode"; each entity draws it through its own render
  context, so its "time" variable (advanced by the frame time whenever the
  entity is drawn) drives the tree's animators for that entity alone.

      /sys/servers/entity.newcomponent jskinnedmeshcomponent guard
      set c /sys/servers/entity/components/guard
      $c.loadshape "home:gfx/guard.n2"       ;# only while no entity holds it
      $c.setrendercutoff 40                   ;# stored squared: getrendercutoff -> 1600
      $e.addcomponent guard

  Entities at or beyond the cut-off distance from the camera entity are not
  drawn; a cut-off of 0 draws every distance.
*/
#pragma once

#include "entity/jrenderablecomponent.h"
#include "kernel/zref.h"

class zTransformNode;
class zSceneNode;

class jSkinnedMeshComponent : public jRenderableComponent {
 public:
  jSkinnedMeshComponent() : renderCutoff(0.0f), timeHandle(-1) {}
  // Makes "rootnode" and looks "time" up.
  void Init() override;
  // Counts the attachment and registers the entity's render context with the root node.
  bool AttachToEntity(jEntity* entity) override;
  // Unregisters the entity's render context, then counts one attachment less.
  void DetachFromEntity(jEntity* entity) override;
  // Nothing handled.
  bool HandleMsg(jEntityMsg* msg) override;
  // Advances "time" and attaches the target's render context with the root node.
  void Process(float dt, int pass) override;
  // True when there is no cut-off or the entity is nearer to the camera than it.
  bool IsVisible(jEntity* camera, jEntity* entity) override;

  // Replaces the loaded tree by an object file (only while no entity holds the component).
  void LoadShape(const char* filename);
  // The cut-off as distance x distance.
  void SetRenderCutoff(float distance) { this->renderCutoff = distance * distance; }
  // The cut-off as stored (squared).
  float GetRenderCutoff() const { return this->renderCutoff; }
  // The root node "rootnode" (made when missing), or null when it cannot be made.
  zTransformNode* GetRootNode();
  // The loaded tree (the root node's first child), or null.
  zSceneNode* GetShape();

 private:
  zRef<zTransformNode> refRootNode;
  float renderCutoff;
  int timeHandle;
};
