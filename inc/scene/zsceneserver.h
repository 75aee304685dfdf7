/*
  zSceneServer: turns the render contexts attached in a frame into draw
  calls (script class "zsceneserver", superclass "zroot"; the singleton at
  "/sys/servers/scene").

  The application sets the render path file, opens the server once (which
  reads the render path, sets the "shaders" assign, opens the display, the
  shadow server and the render path), and drives one frame protocol per
  frame:

      if (scene->BeginScene(cameraWorldMatrix)) {
        for each visible instance: scene->Attach(&renderContext);
        scene->EndScene();
        scene->RenderScene();      // validate, split, sort, draw the "default" section
        scene->PresentScene();
      }

  While a context is attached its node tree describes itself through
  BeginGroup/EndGroup: every active transform node opens a group holding the
  node, the context and the node's world matrix. RenderScene loads the
  frame's node resources, sorts shape groups into one bucket per render path
  shader (by priority, node, then distance, farther first), and walks the
  render path's passes, phases and sequences, drawing each bucket with the
  phase's lighting mode (Off, FFP with at most eight lights, or Shader with
  one pass per light). On request (SetSkipBlackLights, off by default; the
  demo's render set-up turns it on) a light whose colours are all black, one
  that only casts shadows, gets no pass while a directional light with colour
  draws every shape: that is the same picture only for effects whose light
  pass scales with the light's colour, not for one that adds an emissive or
  other light-independent term in every light pass.

  Every light gets a scissor rectangle and clip planes that bound what it
  can reach (directional lights: the whole screen, no planes). A render path
  pass with a shadow setting (Simple: one light, MultiLight: up to four into
  a render target's channels) chooses the shadow lights (directional first,
  then the nearest relative to their range) and has the shadow server draw
  every shadow node's volume into the stencil buffer, light by light, inside
  the light's rectangle; later passes test the stencil. A Simple pass that
  names a render target draws its volumes and quad into it (a scene drawn
  into a target of its own; the back buffer while the render path bypasses
  that target) and binds the back buffer again after. A pass marked for
  occlusion queries tests the box of every attached instance against the
  depth drawn so far; hidden instances are marked Occluded and later passes
  skip them (until their next Attach).

  Spot lights are not supported: one is logged once and treated as a point
  light.
*/
#pragma once

#include <vector>

#include "gfx2/zlight.h"
#include "gfx2/zprofiler.h"
#include "kernel/zroot.h"
#include "mathlib/matrix44.h"
#include "mathlib/rectangle.h"
#include "mathlib/vector4.h"
#include "misc/zwatched.h"
#include "renderpath/zrenderpath2.h"
#include "scene/zscenenode.h"
#include "util/zarray.h"
#include "util/zbucket.h"
#include "util/zfixedarray.h"

class zClass;
class zLightNode;
class zOcclusionQuery;
class zRenderContext;
class zRpPass;
class zRpPhase;
class zRpSection;
class zSceneNode;

class zSceneServer : public zRoot {
 public:
  enum {
    MaxHierarchyDepth = 64,  // groups open at once
    MaxShaderBuckets = 64,   // render path shaders a frame can sort into
    MaxGroups = 65535,       // groups per frame (indices are 16-bit)
  };

  // One group opened in the frame. A group fills two whole cache lines and holds all a plain draw reads
  // (see zSceneNode::GetPlainDraw): the draw of a plain shape reads no node.
  struct alignas(64) Group {
    zRenderContext* renderContext = nullptr;
    zSceneNode* sceneNode = nullptr;
    matrix44 modelTransform;
    int lightPassCount = 0;
    int parentIndex = -1;
    float sortDistance = 0.0f;  // squared distance to the viewer, set by the sort
    int renderPri = 0;  // the node's render priority of a shape group, set by the split for the sort
    // A shape group's plain draw, set by the split from the node as it stands in this frame; a null
    // parameter block: the node's hooks draw it. Shapes whose blocks hold the same values share one block
    // (the first of them in the bucket), which stays in the caches from one draw to the next.
    zSceneNode::PlainDraw plain;
  };
  static_assert(sizeof(Group) == 128, "a group fills two cache lines");

  // One light group of the frame.
  struct LightInfo {
    unsigned short groupIndex = 0;
    rectangle scissorRect;
    vector4 shadowLightMask;
    zArray<vector4> clipPlanes;
  };

  // Registers the singleton (asserted unique) and finds the light node class.
  zSceneServer();
  // Asserts no frame is open; clears the singleton.
  ~zSceneServer() override;
  // The singleton (asserted).
  static zSceneServer* Instance();
  // True while a scene server exists.
  static bool HasInstance() { return nullptr != Singleton; }

  // Reads the render path, opens display, shadow server and render path; false (logged) on failure.
  virtual bool Open();
  // Why the last Open failed, in one line naming the file ("" when it did not fail).
  const zString& GetOpenError() const { return this->openError; }
  // Closes render path, shadow server and display.
  virtual void Close();
  // Starts a frame with the camera's world matrix; false when no frame can be drawn.
  virtual bool BeginScene(const matrix44& viewer);
  // Adds an instance to the frame.
  virtual void Attach(zRenderContext* renderContext);
  // Ends the attach phase (asserts no open group).
  virtual void EndScene();
  // Validates, splits, sorts and draws the frame.
  virtual void RenderScene();
  // Finishes and presents the frame.
  virtual void PresentScene();
  // Opens a group for a node and context and computes its world matrix; the node's RenderTransform result.
  virtual bool BeginGroup(zSceneNode* sceneNode, zRenderContext* renderContext);
  // Closes the innermost group.
  virtual void EndGroup();

  // Sets the world matrix of the group opened last.
  void SetModelTransform(const matrix44& m) {
    z_assert(!this->groupArray.empty());
    this->groupArray.back().modelTransform = m;
  }
  // True between Open and Close.
  bool IsOpen() const { return this->isOpen; }
  // True between a successful BeginScene and EndScene.
  bool IsInBeginScene() const { return this->inBeginScene; }
  // Sets whether shapes are lit only by their linked lights.
  void SetObeyLightLinks(bool b) { this->obeyLightLinks = b; }
  // True when shapes are lit only by their linked lights.
  bool GetObeyLightLinks() const { return this->obeyLightLinks; }
  // Sets whether PresentScene draws the light rectangles.
  void SetRenderDebug(bool b) { this->renderDebug = b; }
  // True when PresentScene draws the light rectangles.
  bool GetRenderDebug() const { return this->renderDebug; }
  // Sets whether occlusion passes test instances.
  void SetOcclusionQuery(bool b) { this->doOcclusionQuery = b; }
  // True when occlusion passes test instances.
  bool GetOcclusionQuery() const { return this->doOcclusionQuery; }
  // Sets whether a Shader-mode phase skips the pass of a light whose colours are all black (one that only casts
  // shadows) while a directional light with colour draws every shape; off by default. The picture is the same
  // only where every effect's light pass adds nothing for a black light (no emissive or other light-independent
  // term), so turn it on only for data known to be drawn so.
  void SetSkipBlackLights(bool b) { this->skipBlackLights = b; }
  // True when black lights' lit passes are skipped where they add nothing.
  bool GetSkipBlackLights() const { return this->skipBlackLights; }
  // Sets whether runs of plain shapes that share a shader, mesh and parameters go to the device as instanced
  // draws (where the shader's pass allows it); on by default. The picture is the same.
  void SetDrawBatching(bool b) { this->drawBatching = b; }
  // True when runs of plain shapes are drawn as instanced draws.
  bool GetDrawBatching() const { return this->drawBatching; }
  // Sets the render path file.
  void SetRenderPathFilename(const char* name) { this->renderPath.SetFilename(name); }
  // The render path file.
  const char* GetRenderPathFilename() const { return this->renderPath.GetFilename().Get(); }
  // The render path.
  zRenderPath2& GetRenderPath() { return this->renderPath; }
  // The depth of the group stack.
  int GetStackDepth() const { return this->stackDepth; }

  // The frame's groups, in opening order.
  const std::vector<Group>& GetGroups() const { return this->groupArray; }
  // The index of every attached context's first group.
  const zArray<unsigned short>& GetRootArray() const { return this->rootArray; }
  // The frame's light entries.
  const std::vector<LightInfo>& GetLights() const { return this->lightArray; }
  // The shadow lights chosen by the last shadow pass of the frame.
  const std::vector<LightInfo>& GetShadowLights() const { return this->shadowLightArray; }
  // The shadow caster groups.
  const zArray<unsigned short>& GetShadowArray() const { return this->shadowArray; }
  // The shape groups of one shader bucket, sorted after RenderScene.
  zArray<unsigned short>& GetShapeBucket(int i) { return this->shapeBucket[i]; }

  static zSceneServer* Singleton;

 protected:
  // Loads the resources of every node of the frame that has none and sorts the groups into shape buckets, lights,
  // shadow casters and cameras: each group as it is begun (its node's lines are in the caches then), and any
  // group not split yet when the frame is rendered.
  void SplitNodes();
  // Splits group `i`, the next one not split (see SplitNodes).
  void SplitGroup(int i);
  // Gives every light its scissor rectangle and clip planes.
  void ComputeLightGeometry();
  // The screen rectangle (0..1, y down) a light can reach.
  void ComputeLightScissors(LightInfo& info);
  // The clip-space planes of a point light's box.
  void ComputeLightClipPlanes(LightInfo& info);
  // The light type used for a light node: spot lights become point lights (logged once).
  zLight::LightType EffectiveLightType(zLightNode* lightNode);
  // Picks up to four shadow lights with their masks into shadowLightArray.
  void ChooseShadowLights();
  // A pass with a shadow setting: the volumes of every shadow node per shadow light.
  void RenderShadowPass(zRpPass& pass);
  // A pass marked for occlusion queries: marks hidden instances Occluded.
  void RenderOcclusionPass(zRpPass& pass);
  // Queries the box of the instance whose first group is `groupIndex`.
  void IssueOcclusionQuery(int groupIndex, const vector3& viewer);
  // Sorts every shape bucket.
  void SortNodes();
  // Renders the section of every camera group.
  void RenderCameras();
  // Walks one render path section.
  void DoRenderPath(zRpSection& section);
  // Runs a phase's sequences with the given way of drawing a group.
  void RenderPhaseSequences(zRpPhase& phase, int lightIndex);
  // A phase with lighting off.
  void RenderPhaseLightModeOff(zRpPhase& phase);
  // A phase with fixed-function lighting.
  void RenderPhaseLightModeFFP(zRpPhase& phase);
  // A phase with one pass per light.
  void RenderPhaseLightModeShader(zRpPhase& phase);
  // True when a directional light that adds colour lights every shape of the frame (no light links), so that a
  // black light's lit pass adds nothing.
  bool DrawsEveryShapeWithColour();
  // Sets up to eight fixed-function lights from a shape's links.
  void ApplyLinkedFFPLights(zRenderContext* shapeContext);
  // True when a shape context links the light context.
  static bool LinksLight(zRenderContext* shapeContext, zRenderContext* lightContext);
  // Draws the debug rectangles of the lights.
  void RenderLightDebug();

  zClass* lightNodeClass;
  bool isOpen;
  bool inBeginScene;
  bool obeyLightLinks;
  bool gfxServerInBeginScene;
  bool gfxServerInBeginFrame;
  bool ffpLightsSet;
  bool renderDebug;
  bool doOcclusionQuery;
  bool skipBlackLights;
  bool drawBatching;
  bool openedShadowServer;
  bool loggedSpotLight;
  bool loggedDepth;
  bool loggedGroups;
  bool loggedSection;
  int stackDepth;
  zRenderPath2 renderPath;
  zString openError;
  zFixedArray<int> groupStack;
  std::vector<Group> groupArray;
  std::vector<LightInfo> lightArray;
  std::vector<LightInfo> shadowLightArray;
  zArray<unsigned short> rootArray;
  std::vector<zRenderContext*> rootContexts;  // the context of each rootArray entry
  zArray<unsigned short> shadowArray;
  zArray<unsigned short> cameraArray;
  zBucket<unsigned short, MaxShaderBuckets> shapeBucket;
  // What the sort compares, copied out of the groups and nodes once per
  // shape so that the comparisons touch no node; reused from frame to frame.
  struct SortKey {
    int renderPri;
    const zSceneNode* node;
    float distance;
    unsigned short group;
  };
  std::vector<SortKey> sortKeys;
  // Each bucket's groups as split last frame and in the order they were
  // drawn: a frame whose bucket holds the same groups tries that order first
  // and keeps it when its keys, computed afresh, are still sorted.
  struct LastOrder {
    std::vector<unsigned short> split;
    std::vector<unsigned short> sorted;
  };
  LastOrder lastOrder[MaxShaderBuckets];
  // The groups split so far this frame, and each bucket's last distinct parameter block of a plain draw
  // (a shape whose block holds the same values draws with that one).
  int numSplit = 0;
  const zShaderParams* lastParams[MaxShaderBuckets] = {};
  zWatched dbgNumInstanceGroups;
  zWatched dbgNumInstances;
  zWatched dbgNumOccluded;
  zWatched dbgNumNotOccluded;
  zWatched dbgNumOccludeViewerInBox;
  zOcclusionQuery* occlusionQuery;
  zProfiler profFrame;
  zProfiler profAttach;
  zProfiler profValidateResources;
  zProfiler profSplitNodes;
  zProfiler profComputeScissors;
  zProfiler profSortNodes;
  zProfiler profRenderShadow;
  zProfiler profOcclusion;
  zProfiler profTextBuffer;
  zProfiler profEndScene;
  zProfiler profPresentScene;
  zProfiler profEndFrame;
};

// Class-init of "zsceneserver".
bool zsceneserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zsceneserver".
void* zsceneserver_new();
