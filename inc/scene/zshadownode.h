/*
  zShadowNode: a transform node that casts a stencil shadow volume from a
  static mesh (script class "zshadownode", superclass "ztransformnode").

  Loading its resources makes the node its own static shadow caster from the
  mesh file and group; the scene server's shadow pass calls RenderShadow,
  which hands the caster to the shadow server unless the node is small
  (local box diagonal below 3.0) and farther than 30.0 from the viewer.

      node->SetMesh("meshes:box_shadow.zvx2");
      node->SetGroupIndex(0);

  A mesh that cannot cast (no file, a bad group) is logged; the node then
  casts nothing.
*/
#pragma once

#include "kernel/zref.h"
#include "scene/ztransformnode.h"
#include "shadow2/zshadowcaster2.h"
#include "util/zstring.h"

class zShadowNode : public zTransformNode {
 public:
  // No mesh, group 0.
  zShadowNode();
  // Releases the caster.
  ~zShadowNode() override;
  // Writes setmesh and setgroupindex after the transform node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Makes and loads the node's static caster; false (logged) when it cannot load.
  bool LoadResources() override;
  // Releases the caster.
  void UnloadResources() override;
  // True.
  bool HasShadow() const override;
  // Hands the caster to the shadow server (the distance rule above); true.
  bool RenderShadow(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& modelMatrix) override;

  // Sets the shadow mesh file.
  void SetMesh(const char* name) { this->meshName = name ? name : ""; }
  // The shadow mesh file ("" when none).
  const char* GetMesh() const { return this->meshName.Get() ? this->meshName.Get() : ""; }
  // Sets the mesh group that casts.
  void SetGroupIndex(int i) { this->groupIndex = i; }
  // The mesh group that casts.
  int GetGroupIndex() const { return this->groupIndex; }
  // The caster while resources are loaded, or null.
  zShadowCaster2* GetShadowCaster() const { return this->refShadowCaster.getunsafe(); }

 protected:
  zString meshName;
  int groupIndex;
  zRef<zShadowCaster2> refShadowCaster;
};

// Class-init of "zshadownode".
bool zshadownode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zshadownode".
void* zshadownode_new();
