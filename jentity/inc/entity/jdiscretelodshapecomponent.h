/*
  jDiscreteLODShapeComponent: a renderable component that draws each
  entity with one of three scene-node trees chosen by the squared distance
  to the camera entity (script class "jdiscretelodshapecomponent").

  The near shape is drawn nearer than the near cut-off, the mid shape
  nearer than the mid cut-off, the far shape otherwise; a level whose shape
  is not loaded falls through to the next. The shapes are object files
  loaded as children of the component, only while no entity holds it:

      /sys/servers/entity.newcomponent jdiscretelodshapecomponent tree
      set c /sys/servers/entity/components/tree
      $c.loadnearshape "home:gfx/tree_near.n2"
      $c.loadfarshape "home:gfx/tree_far.n2"
      $c.setnearcutoff 10                     ;# stored squared: getnearcutoff -> 100
      $e.addcomponent tree

  Every Process also adds dt to the entity's Float variable "time".
*/
#pragma once

#include "entity/jrenderablecomponent.h"
#include "kernel/zref.h"

class zSceneNode;

class jDiscreteLODShapeComponent : public jRenderableComponent {
 public:
  // The three levels.
  enum Level { Near = 0, Mid = 1, Far = 2 };

  jDiscreteLODShapeComponent() : nearCutoff(0.0f), midCutoff(0.0f), timeHandle(-1) {}
  // Looks "time" up.
  void Init() override;
  // The base attach count.
  bool AttachToEntity(jEntity* entity) override;
  // The base attach count.
  void DetachFromEntity(jEntity* entity) override;
  // Nothing handled.
  bool HandleMsg(jEntityMsg* msg) override;
  // Advances "time" and attaches the target's render context with the chosen shape.
  void Process(float dt, int pass) override;

  // Loads the near shape from an object file (only while no entity holds the component).
  void LoadNearShape(const char* filename);
  // Loads the mid shape likewise.
  void LoadMidShape(const char* filename);
  // Loads the far shape likewise.
  void LoadFarShape(const char* filename);
  // The near cut-off as distance x distance.
  void SetNearCutoff(float distance) { this->nearCutoff = distance * distance; }
  // The near cut-off as stored (squared).
  float GetNearCutoff() const { return this->nearCutoff; }
  // The mid cut-off as distance x distance.
  void SetMidCutoff(float distance) { this->midCutoff = distance * distance; }
  // The mid cut-off as stored (squared).
  float GetMidCutoff() const { return this->midCutoff; }
  // The shape of a level, or null.
  zSceneNode* GetShape(Level level) const;
  // The shape drawn for an entity at squared distance `d2` from the camera, or null.
  zSceneNode* ChooseShape(float d2) const;

 private:
  // Loads one level's object file; `who` names the operation in the refusal message.
  void LoadShape(zRef<zSceneNode>& ref, const char* filename, const char* who);

  zRef<zSceneNode> refNearShape;
  zRef<zSceneNode> refMidShape;
  zRef<zSceneNode> refFarShape;
  float nearCutoff;
  float midCutoff;
  int timeHandle;
};
