/*
  jODEVisComponent: draws an entity's collision geoms as coloured primitive
  shapes, for debugging (script class "jodeviscomponent", a renderable
  component with no commands of its own).

  It needs a physics component ("jodecomponent" or a subclass) on the entity
  and is detached before it when that goes. On attach it builds "physvisroot"
  under the entity: one shape node per geom, loaded from
  "shapes:stubs/physvis.z2" and named with the geom id, with a procedural mesh
  of the geom's size ("sphere_...", "box_...", "cylinder_..." plus two end
  caps "sphereposz" / "spherenegz"; none for tri-meshes) and a random
  "MatAmbient" colour. Each render pass it moves the nodes to the geoms'
  poses (relative to the entity) and attaches the graph with the entity's
  render context; a geom added or removed meanwhile rebuilds the graph.

      entity->AddComponent("crate");        // a jodecomponent
      entity->AddComponent("physvis");      // a jodeviscomponent
*/
#pragma once

#include <ode/ode.h>

#include "entity/jcomponent.h"
#include "util/zstring.h"

class jODEComponent;

class jODEVisComponent : public jComponent {
 public:
  jODEVisComponent();
  // The base flags with the renderable bit (1).
  int GetType() override;
  // Takes the class handle of "jodecomponent".
  void Init() override;
  // False unless the entity carries a physics component.
  bool CheckDependencies(jEntity* entity) override;
  // Refused (logged) without a physics component; builds the graph.
  bool AttachToEntity(jEntity* entity) override;
  // Releases the graph.
  void DetachFromEntity(jEntity* entity) override;
  // Poses the graph (rebuilding it when the geoms changed) and attaches it for drawing.
  void Process(float dt, int pass) override;

  // Builds "physvisroot" under the target entity from the geoms of `odeComp` (targeted at that entity).
  void BuildVis(jODEComponent* odeComp);
  // Releases the target entity's "physvisroot"; nothing when there is none.
  void DestroyVis();
  // The mesh name the view gives a geom (the inner geom of a transform), "" for classes without one.
  static zString MeshName(dGeomID geom);

 private:
  // The entity's physics component, or null.
  jODEComponent* FindODE(jEntity* entity) const;

  int odeClassHandle;
};
