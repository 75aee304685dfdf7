/*
  zSkinShapeNode2: a shape node drawn skinned on the GPU by the skeleton of
  an animation mixer (script class "zskinshapenode2", superclass
  "zshapenode").

  The entity that draws the node keeps its zAnimMixer in a render-context
  variable (an Object variable holding the mixer); the node names that
  variable, and each draw takes the mixer's skeleton from it and draws every
  fragment (a mesh group with its joint palette) through a zCharSkinRenderer:

      node->SetMesh("meshes:hero.zvx2");       // with Weights and JIndices
      node->SetAnimMixerVar("animMixer");
      node->GetFragments().BeginFragments(1);
      node->GetFragments().SetJointPalette(0, {1, 0});
      ...
      rc.AddVariable(zVariable(vs->GetVariableHandleByName("animMixer"), (void*)mixer));

  Until SetAnimMixerVar the variable is unset (InvalidHandle) and the node
  saves none. A render context without the variable, or whose variable holds
  no live mixer, draws nothing (logged once).
*/
#pragma once

#include <memory>

#include "character/zcharskinrenderer.h"
#include "scene/zshapenode.h"
#include "scene/zskinfragments.h"
#include "variable/zvariable.h"

class zAnimMixer;

class zSkinShapeNode2 : public zShapeNode {
 public:
  // No mixer variable, no fragments.
  zSkinShapeNode2();
  ~zSkinShapeNode2() override;
  // Writes setanimmixervar (when set) and the fragments after the shape node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Releases the mesh and the skin renderer that used it.
  void UnloadResources() override;
  // Prepares the skin renderer on the node's mesh (once); false without a skinnable mesh.
  bool ApplyGeometry(zSceneServer* sceneServer) override;
  // Draws every fragment with the skeleton of the render context's mixer; false when there is none.
  bool RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext) override;
  // WriteOnly | NeedsVertexShader (132).
  int GetMeshUsage() const override;

  // Sets the render-context variable that holds the mixer (asserted non-null).
  void SetAnimMixerVar(const char* varName);
  // The name of the mixer variable, null while unset.
  const char* GetAnimMixerVar() const;
  // The handle of the mixer variable (InvalidHandle while unset).
  zVariable::Handle GetAnimMixerVarHandle() const { return this->animMixerVarHandle; }
  // The fragments.
  zSkinFragments& GetFragments() { return this->fragments; }

  // The live mixer that the render context's variable `handle` holds, or null; `why` says what was missing.
  static zAnimMixer* FindAnimMixer(zRenderContext* renderContext, zVariable::Handle handle, const char** why);

 protected:
  zVariable::Handle animMixerVarHandle;
  zSkinFragments fragments;
  std::unique_ptr<zCharSkinRenderer> charSkinRenderer;
  bool loggedNoMixer;
  bool loggedNoSkin;
};

// Class-init of "zskinshapenode2".
bool zskinshapenode2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zskinshapenode2".
void* zskinshapenode2_new();
