/*
  zSceneNode: the base of every node of a scene graph (script class
  "zscenenode", superclass "zroot").

  Scene graphs are ordinary objects in the named hierarchy; a node's
  children are its scene children. The scene server walks a node tree once
  per render context and frame: Attach lets transform nodes open groups,
  the Has* queries say what a node contributes (geometry, shader, light,
  shadow, camera), and the Apply/Render hooks draw it. The base answers
  false everywhere and forwards Attach, RenderContextCreated/Destroyed and
  GatherInstanceParams to its children in child order.

  A node also keeps a local bounding box, a render priority (-127..127, the
  first sort key inside a shader bucket), hint bits, and a list of animators
  named by path relative to the node:

      node->AddAnimator("../anim");              // resolved when used
      node->InvokeAnimators(zAnimator::Transform, renderContext);

  Resources (meshes, textures, shaders) are loaded by LoadResources and
  released by UnloadResources; the last Release unloads them first.
*/
#pragma once

#include <memory>
#include <vector>

#include "gfx2/zinstancestream.h"
#include "gfx2/zlight.h"
#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "mathlib/bbox3.h"
#include "mathlib/matrix44.h"
#include "mathlib/vector4.h"

class zMesh2;
class zRenderContext;
class zSceneServer;
class zShader2;
class zShaderParams;
class zPersistServer;

class zSceneNode : public zRoot {
 public:
  // Zero box, priority 0, no hints, no animators, resources not loaded.
  zSceneNode();
  // Releases the animator list.
  ~zSceneNode() override;
  // The last reference unloads the resources first, then releases as zRoot.
  bool Release() override;
  // Writes priority, box, hints and animators after zRoot's commands.
  bool SaveCmds(zPersistServer* ps) override;

  // Sets the valid flag; subclasses load first, then call this.
  virtual bool LoadResources();
  // Clears the valid flag; subclasses release first.
  virtual void UnloadResources();
  // Tells every child that a render context will draw the tree.
  virtual void RenderContextCreated(zRenderContext* renderContext);
  // Tells every child that a render context is done with the tree.
  virtual void RenderContextDestroyed(zRenderContext* renderContext);
  // Attaches every child for a render context.
  virtual void Attach(zSceneServer* sceneServer, zRenderContext* renderContext);
  // The children that are scene nodes, in child order. Kept from call to call while nothing in the
  // object hierarchy changed (zObject's epoch): a frame's attach walks an array, not a linked list.
  const std::vector<zSceneNode*>& GetSceneChildren();
  // True for transform nodes.
  virtual bool HasTransform() const;
  // True for shape nodes.
  virtual bool HasGeometry() const;
  // True for material nodes.
  virtual bool HasShader() const;
  // True for light nodes.
  virtual bool HasLight() const;
  // True for shadow nodes.
  virtual bool HasShadow() const;
  // True for camera nodes (none in this program).
  virtual bool HasCamera() const;
  // Computes the node's world matrix into the current group; base false.
  virtual bool RenderTransform(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& parentMatrix);
  // Sets the geometry for a run of groups; base false.
  virtual bool ApplyGeometry(zSceneServer* sceneServer);
  // Draws the geometry for one instance; base false.
  virtual bool RenderGeometry(zSceneServer* sceneServer, zRenderContext* renderContext);
  // Makes the shader current for a run of groups; base false.
  virtual bool ApplyShader(zSceneServer* sceneServer);
  // Sets the per-instance shader parameters; base false.
  virtual bool RenderShader(zSceneServer* sceneServer, zRenderContext* renderContext);
  // Fills and registers the light; base: a default light.
  virtual const zLight& RenderLight(zSceneServer* sceneServer, zRenderContext* renderContext,
                                    const matrix44& lightMatrix, const vector4& shadowLightMask);
  // Sets the light transform for the next draw; base: a default light.
  virtual const zLight& ApplyLight(zSceneServer* sceneServer, zRenderContext* renderContext,
                                   const matrix44& lightMatrix);
  // Not called by the scene server; base false.
  virtual bool ApplyShadow(zSceneServer* sceneServer);
  // Hands the shadow caster to the shadow server; base false.
  virtual bool RenderShadow(zSceneServer* sceneServer, zRenderContext* renderContext, const matrix44& modelMatrix);
  // Computes view and projection for a camera; base false.
  virtual bool RenderCamera(const matrix44& modelMatrix, const matrix44& viewMatrix, const matrix44& projMatrix);
  // Lets every child add its instance parameters.
  virtual void GatherInstanceParams(zInstanceStream::Declaration& decl);
  // The shader bucket a shape group is sorted into (material nodes load first); base -1: not drawn.
  virtual int GetShaderBucketIndex();
  // What a plain draw of the node reads: make the shader current, bind the mesh and its group's ranges,
  // set the parameter block (then the instance's overrides) and draw the group as a triangle list.
  struct PlainDraw {
    zShader2* shader = nullptr;
    zMesh2* mesh = nullptr;
    const zShaderParams* params = nullptr;
    int meshGroup = 0;
  };
  // Fills `draw` and returns true when the node's ApplyShader, ApplyGeometry, RenderShader and
  // RenderGeometry do exactly a plain draw as things stand (asked once a frame, after the node's
  // resources were loaded): the scene server then draws it from `draw` without reading the node again.
  // Base: false, the server calls the hooks.
  virtual bool GetPlainDraw(PlainDraw& draw) const;
  // The cache lines besides its first one (null: none) that the frame's split reads of the node (its
  // shader, mesh and parameter block), which the scene server prefetches a few groups ahead; base: none.
  virtual void GetSplitLines(const void* lines[2]) const;
  // Fetches the cache lines an attach of this node reads (a parent calls it a few children ahead).
  void PrefetchAttachLines() const;

  // True while the resources are loaded.
  bool GetResourcesValid() const { return this->resourcesValid; }
  // Sets the local bounding box.
  void SetLocalBox(const bbox3& b) { this->localBox = b; }
  // The local bounding box.
  const bbox3& GetLocalBox() const { return this->localBox; }
  // Sets the render priority (asserted -127..127).
  void SetRenderPri(int pri);
  // The render priority.
  int GetRenderPri() const { return this->renderPri; }
  // Sets hint bits.
  void AddHints(int h) { this->hints = (unsigned short)(this->hints | h); }
  // Clears hint bits.
  void ClearHints(int h) { this->hints = (unsigned short)(this->hints & ~h); }
  // The hint bits.
  unsigned short GetHints() const { return this->hints; }
  // True when every bit of `h` (as 16 bits) is set.
  bool HasHints(int h) const { return (this->hints & (unsigned short)h) == (unsigned short)h; }
  // Appends an animator path (asserted non-null).
  void AddAnimator(const char* relPath);
  // Removes the first animator whose object has that name (resolved from this node).
  void RemoveAnimator(const char* relPath);
  // The number of animators.
  int GetNumAnimators() const { return (int)this->animatorArray.size(); }
  // The path of the animator at an index (asserted).
  const char* GetAnimatorAt(int index) const;
  // Runs the animators of one type for a render context, resolved from this node.
  void InvokeAnimators(int animatorType, zRenderContext* renderContext);

 protected:
  // Called after an animator was added or removed; subclasses that keep a
  // summary of the animators next to their drawing fields refresh it here.
  virtual void AnimatorsChanged() {}

  bbox3 localBox;
  std::vector<std::unique_ptr<zDynAutoRef<zRoot>>> animatorArray;
  int renderPri;
  bool resourcesValid;
  unsigned short hints;
  // GetSceneChildren's array and the epoch it was made in.
  uint64_t sceneChildrenEpoch;
  std::vector<zSceneNode*> sceneChildren;
};

// Class-init of "zscenenode".
bool zscenenode_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zscenenode".
void* zscenenode_new();
