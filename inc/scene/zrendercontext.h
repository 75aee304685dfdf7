/*
  zRenderContext: one drawn instance of a scene node tree.

  A node tree says how something looks; a render context says where and as
  what it is drawn this frame: its world transform, its variables (time,
  wind and the like, read by animators and shaders), its visibility flags,
  the light contexts linked to it and the per-instance values node classes
  keep for it. The owner (an entity) makes one, gives it a root node, calls
  the root's RenderContextCreated once, and every frame sets the frame id
  and transform and hands it to the scene server:

      zRenderContext rc;
      rc.SetRootNode(root);
      root->RenderContextCreated(&rc);
      ... every frame:
      rc.SetFrameId(frame); rc.SetTransform(world);
      sceneServer->Attach(&rc);
      ... when done:
      root->RenderContextDestroyed(&rc);

  The scene server writes the group and light indices and the Occluded flag
  while it sorts a frame. The root node is held by a zRef: a root node that
  dies clears it, and GetRootNode then fails the reference's assertion.
*/
#pragma once

#include "gfx2/zshaderparams.h"
#include "kernel/zref.h"
#include "mathlib/bbox3.h"
#include "mathlib/matrix44.h"
#include "util/zarray.h"
#include "variable/zvariablecontext.h"

class zSceneNode;

class zRenderContext : public zVariableContext {
 public:
  // Flag bits.
  enum Flag : int {
    ShapeVisible = (1 << 0),
    ShadowVisible = (1 << 1),
    Occluded = (1 << 2),
    CastShadows = (1 << 3),
    DoOcclusionQuery = (1 << 4),
  };

  // Frame -1, flags 27, indices -1, identity, box -1000..1000, intensity 1, no root.
  zRenderContext()
      : frameId(-1),
        flags(ShapeVisible | ShadowVisible | CastShadows | DoOcclusionQuery),
        sceneGroupIndex(-1),
        sceneLightIndex(-1),
        globalBox(vector3(0.0f, 0.0f, 0.0f), vector3(1000.0f, 1000.0f, 1000.0f)),
        shadowIntensity(1.0f),
        links(0, 4) {
    this->links.SetFlags(zArray<zRenderContext*>::DoubleGrowSize);
  }
  // Releases overrides, local variables, links, the root reference and the variables.
  ~zRenderContext() {
    this->shaderOverrides.Clear();
    this->localVars.Clear();
    this->links.Clear();
    this->rootNode.invalidate();
  }
  zRenderContext(const zRenderContext&) = delete;
  zRenderContext& operator=(const zRenderContext&) = delete;

  // Sets the frame number of the owner's last refresh.
  void SetFrameId(int id) { this->frameId = id; }
  // The frame number of the owner's last refresh.
  int GetFrameId() const { return this->frameId; }
  // Sets (on) or clears every bit of the mask.
  void SetFlag(int mask, bool on) {
    if (on) this->flags |= mask;
    else this->flags &= ~mask;
  }
  // True when any bit of the mask is set.
  bool GetFlag(int mask) const { return 0 != (this->flags & mask); }
  // All flag bits.
  int GetFlags() const { return this->flags; }
  // Sets the index of the scene group most recently opened for this context.
  void SetSceneGroupIndex(int i) { this->sceneGroupIndex = i; }
  // The index of the scene group most recently opened for this context.
  int GetSceneGroupIndex() const { return this->sceneGroupIndex; }
  // Sets the index of this context's light entry in the frame's light list.
  void SetSceneLightIndex(int i) { this->sceneLightIndex = i; }
  // The index of this context's light entry in the frame's light list.
  int GetSceneLightIndex() const { return this->sceneLightIndex; }
  // Sets the world transform.
  void SetTransform(const matrix44& m) { this->transform = m; }
  // The world transform.
  const matrix44& GetTransform() const { return this->transform; }
  // Sets the world-space bounding box.
  void SetGlobalBox(const bbox3& b) { this->globalBox = b; }
  // The world-space bounding box.
  const bbox3& GetGlobalBox() const { return this->globalBox; }
  // Points the root reference at a node (asserted non-null).
  void SetRootNode(zSceneNode* node);
  // The root node; fails the reference's assertion when none is set.
  zSceneNode* GetRootNode() const;
  // True while a root node is set and alive.
  bool HasRootNode() const { return this->rootNode.isvalid(); }
  // Sets the shadow weight.
  void SetShadowIntensity(float f) { this->shadowIntensity = f; }
  // The shadow weight.
  float GetShadowIntensity() const { return this->shadowIntensity; }
  // Links a light's render context.
  void AddLink(zRenderContext* lightContext) { this->links.Append(lightContext); }
  // Removes every light link.
  void ClearLinks() { this->links.Clear(); }
  // The number of linked light contexts.
  int GetNumLinks() const { return this->links.Size(); }
  // The linked light context at an index (asserted).
  zRenderContext* GetLinkAt(int i) const { return this->links[i]; }
  // Appends a copy of a per-instance value; its index.
  int AddLocalVar(const zVariable& v) {
    this->localVars.Append(v);
    return this->localVars.Size() - 1;
  }
  // The per-instance value at an index (asserted).
  zVariable& GetLocalVar(int i) const { return this->localVars[i]; }
  // The number of per-instance values.
  int GetNumLocalVars() const { return this->localVars.Size(); }
  // The per-instance shader parameters.
  zShaderParams& GetShaderOverrides() { return this->shaderOverrides; }

 private:
  int frameId;
  int flags;
  int sceneGroupIndex;
  int sceneLightIndex;
  matrix44 transform;
  bbox3 globalBox;
  zRef<zSceneNode> rootNode;
  float shadowIntensity;
  zArray<zRenderContext*> links;
  zArray<zVariable> localVars;
  zShaderParams shaderOverrides;
};
