/*
  zSkinShapeNode: a shape node drawn skinned on the GPU by the skeleton of a
  skin animator (script class "zskinshapenode", superclass "zshapenode").

  The node names its zSkinAnimator by a path relative to itself. Each draw
  runs the animator with the node as the kernel's current object; the
  animator poses the render context's character (once per frame) and hands
  its skeleton over through SetCharSkeleton; then every fragment (a mesh
  group with its joint palette) is drawn through a zCharSkinRenderer:

      node->SetMesh("meshes:hero.zvx2");       // with Weights and JIndices
      node->SetSkinAnimator("../skinanim");
      node->GetFragments().BeginFragments(1);
      node->GetFragments().SetJointPalette(0, {0, 1, 2});

  A node whose animator has not handed over a skeleton in this draw (no
  animator at the path, or none yet) draws nothing (logged once). The
  skeleton belongs to a render context's character: the node forgets it when
  that render context is destroyed.
*/
#pragma once

#include <memory>

#include "character/zcharskinrenderer.h"
#include "kernel/zautoref.h"
#include "scene/zshapenode.h"
#include "scene/zskinfragments.h"

class zAnimator;
class zCharSkeleton;

class zSkinShapeNode : public zShapeNode {
 public:
  // No animator path, no skeleton, no fragments.
  zSkinShapeNode();
  ~zSkinShapeNode() override;
  // Writes setskinanimator (when set) and the fragments after the shape node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // Releases the mesh and the skin renderer that used it.
  void UnloadResources() override;
  // Forgets the skeleton when it belongs to this render context's character, then tells the children.
  void RenderContextDestroyed(zRenderContext* renderContext) override;
  // Prepares the skin renderer on the node's mesh (once); false without a skinnable mesh.
  bool ApplyGeometry(zSceneServer* sceneServer) override;
  // Runs the skin animator, then draws every fragment with the skeleton it handed over; false without one.
  bool RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext) override;
  // WriteOnce | NeedsVertexShader (129).
  int GetMeshUsage() const override;

  // Sets the path of the skin animator (asserted non-null).
  void SetSkinAnimator(const char* path);
  // The path of the skin animator, or null.
  const char* GetSkinAnimator() const { return this->refSkinAnimator.getname(); }
  // The skin animator object, its path taken relative to this node; null without a path or animator.
  zAnimator* FindSkinAnimator();
  // Takes the skeleton posed by the skin animator (asserted non-null; not owned).
  void SetCharSkeleton(const zCharSkeleton* charSkeleton);
  // The skeleton last handed over, or null.
  const zCharSkeleton* GetCharSkeleton() const { return this->charSkeleton; }
  // The fragments.
  zSkinFragments& GetFragments() { return this->fragments; }

 protected:
  zDynAutoRef<zRoot> refSkinAnimator;
  const zCharSkeleton* charSkeleton;
  // The render context whose character owns charSkeleton.
  const zRenderContext* skeletonContext;
  zSkinFragments fragments;
  std::unique_ptr<zCharSkinRenderer> charSkinRenderer;
  bool loggedNoSkeleton;
  bool loggedNoSkin;
};

// Class-init of "zskinshapenode".
bool zskinshapenode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zskinshapenode".
void* zskinshapenode_new();
