/*
  zShadowSkinShapeNode: a transform node that casts the stencil shadow of a
  skinned character (script class "zshadowskinshapenode", superclass
  "ztransformnode").

  Loading its resources makes the node its own skinned shadow caster from
  the mesh file (bind pose with weights and joint indices). In the shadow
  pass, when the viewer is nearer than 30.0, the node runs its skin
  animator (a path relative to the node) with itself as the current object;
  the animator poses the character and hands the skeleton over through
  SetCharSkeleton; then the caster goes to the shadow server.

      node->SetMesh("meshes:hero_shadow.zvx2");
      node->SetSkinAnimator("../skinanim");

  A character posed by an animation mixer instead (the entity keeps its
  zAnimMixer in a render-context variable, as for zSkinShapeNode2) names
  that variable; a node without a skin animator then hands the mixer's
  skeleton to the caster before it casts. A render context without a live
  mixer casts nothing (logged once).

      node->SetAnimMixerVar("animmixer");
*/
#pragma once

#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "scene/zanimator.h"
#include "scene/ztransformnode.h"
#include "shadow2/zskinnedshadowcaster2.h"
#include "util/zstring.h"
#include "variable/zvariable.h"

class zCharSkeleton;

class zShadowSkinShapeNode : public zTransformNode {
 public:
  // No mesh, no animator, no mixer variable, group 0.
  zShadowSkinShapeNode();
  // Releases the caster.
  ~zShadowSkinShapeNode() override;
  // Writes setmesh, then setskinanimator and setanimmixervar when set, after the transform node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Makes and loads the node's skinned caster; false (logged) when it cannot load.
  bool LoadResources() override;
  // Releases the caster.
  void UnloadResources() override;
  // True.
  bool HasShadow() const override;
  // Poses the caster (skin animator, else mixer) and hands it to the shadow server when the viewer is nearer than 30.0; true.
  bool RenderShadow(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& modelMatrix) override;

  // Sets the shadow mesh file.
  void SetMesh(const char* name) { this->meshName = name ? name : ""; }
  // The shadow mesh file ("" when none).
  const char* GetMesh() const { return this->meshName.Get() ? this->meshName.Get() : ""; }
  // Sets the path of the skin animator (asserted non-null).
  void SetSkinAnimator(const char* path);
  // The path of the skin animator, or null.
  const char* GetSkinAnimator() const { return this->refSkinAnimator.getname(); }
  // Sets the render-context variable that holds the character's mixer (asserted non-null).
  void SetAnimMixerVar(const char* varName);
  // The name of the mixer variable, null while unset.
  const char* GetAnimMixerVar() const;
  // Hands the posed skeleton to the caster (asserted non-null).
  void SetCharSkeleton(const zCharSkeleton* charSkeleton);
  // The caster while resources are loaded, or null.
  zSkinnedShadowCaster2* GetShadowCaster() const { return this->refShadowCaster.getunsafe(); }

 protected:
  zString meshName;
  int groupIndex;
  zDynAutoRef<zRoot> refSkinAnimator;
  zRef<zSkinnedShadowCaster2> refShadowCaster;
  zVariable::Handle animMixerVarHandle;
  bool loggedNoMixer;
};

// Class-init of "zshadowskinshapenode".
bool zshadowskinshapenode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zshadowskinshapenode".
void* zshadowskinshapenode_new();
