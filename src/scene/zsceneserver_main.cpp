// zSceneServer: opening, closing, the frame protocol and the group stack.
#include "scene/zsceneserver.h"

#include <algorithm>
#include <iterator>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zocclusionquery.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "scene/zrendercontext.h"
#include "scene/zscenenode.h"
#include "shadow2/zshadowserver2.h"

Z_IMPLEMENT_CLASS(zSceneServer, zsceneserver, "zroot")

zSceneServer* zSceneServer::Singleton = nullptr;

namespace {

// The shadow server, found by path like the other servers; null when there is none.
zShadowServer2* FindShadowServer() {
  // The shadow server is looked up by path on every call rather than kept. It is null when there
  // is no kernel server or when the path holds an object of another class.
  zKernelServer* ks = zKernelServer::Instance();
  return ks ? dynamic_cast<zShadowServer2*>(ks->Lookup("/sys/servers/shadow2")) : nullptr;
}

}  // namespace

// Defaults: occlusion queries and draw batching start on; light links, debug drawing and skipping
// black lights start off. Each logged flag limits its warning to once per server.
zSceneServer::zSceneServer()
    : lightNodeClass(nullptr),
      isOpen(false),
      inBeginScene(false),
      obeyLightLinks(false),
      gfxServerInBeginScene(false),
      gfxServerInBeginFrame(false),
      ffpLightsSet(false),
      renderDebug(false),
      doOcclusionQuery(true),
      skipBlackLights(false),
      drawBatching(true),
      openedShadowServer(false),
      loggedSpotLight(false),
      loggedDepth(false),
      loggedGroups(false),
      loggedSection(false),
      stackDepth(0),
      groupStack(MaxHierarchyDepth),
      rootArray(0, 64),
      shadowArray(0, 64),
      cameraArray(0, 4),
      shapeBucket(0, 1024),
      dbgNumInstanceGroups("sceneInstanceGroups", zArg::Int),
      dbgNumInstances("sceneInstances", zArg::Int),
      dbgNumOccluded("sceneNumOccluded", zArg::Int),
      dbgNumNotOccluded("sceneNumNotOccluded", zArg::Int),
      dbgNumOccludeViewerInBox("sceneNumOccludeViewerInBox", zArg::Int),
      occlusionQuery(nullptr) {
  // Only one scene server may exist at a time; Instance hands out this pointer until the
  // destructor clears it.
  z_assert(0 == Singleton);
  Singleton = this;
  // Light groups are recognised with IsA against this class, both in asserts and in
  // IssueOcclusionQuery.
  this->lightNodeClass = zKernelServer::Instance()->FindClass("zlightnode");
  this->groupStack.Clear(0);
  this->rootArray.SetFlags(zArray<unsigned short>::DoubleGrowSize);
  this->shadowArray.SetFlags(zArray<unsigned short>::DoubleGrowSize);
  this->profFrame.Initialize("profSceneFrame");
  this->profAttach.Initialize("profSceneAttach");
  this->profValidateResources.Initialize("profSceneValidateResources");
  this->profSplitNodes.Initialize("profSceneSplitNodes");
  this->profComputeScissors.Initialize("profSceneComputeScissors");
  this->profSortNodes.Initialize("profSceneSortNodes");
  this->profRenderShadow.Initialize("profSceneRenderShadow");
  this->profOcclusion.Initialize("profSceneOcclusion");
  this->profTextBuffer.Initialize("profEndScene_TextBuffer");
  this->profEndScene.Initialize("profEndScene_EndScene");
  this->profPresentScene.Initialize("profEndScene_PresentScene");
  this->profEndFrame.Initialize("profEndScene_EndFrame");
}

zSceneServer::~zSceneServer() {
  // The query is released here as well, for a server destroyed without Close.
  z_assert(!this->inBeginScene);
  z_assert(Singleton);
  if (this->occlusionQuery) this->occlusionQuery->Release();
  this->occlusionQuery = nullptr;
  Singleton = nullptr;
}

zSceneServer* zSceneServer::Instance() {
  z_assert(Singleton);
  return Singleton;
}

// Steps: read the render path XML, point the shaders assign at it, open the display if needed,
// open the shadow server if it is closed, build the path, then create the occlusion query. A
// failure logs, fills openError and undoes only what this call opened.
bool zSceneServer::Open() {
  z_assert(!this->isOpen);
  zGfxServer2* gfx = zGfxServer2::Instance();
  // Cleared first, so a successful Open leaves no stale message.
  this->openError.Delete();

  // The render path file is outside input: a file that cannot be read or
  // built is logged and the server stays closed.
  if (!this->renderPath.OpenXml()) {
    z_printf("zSceneServer could not open render path file '%s'!\n", this->renderPath.GetFilename().Get());
    this->openError.Format("render path '%s': %s", this->renderPath.GetFilename().Get(),
                           this->renderPath.GetError().IsEmpty() ? "unusable" : this->renderPath.GetError().Get());
    return false;
  }
  // The assign is set before the render path is built below, so its shader names resolve through
  // it.
  zKernelServer::Instance()->GetFileServer()->SetAssign("shaders", this->renderPath.GetShaderPath().Get());
  // Only a display opened by this call is closed again on failure. One that was already open is
  // left open.
  bool displayOpenedHere = false;
  if (!gfx->IsDisplayOpen()) {
    if (!gfx->OpenDisplay()) {
      z_printf("zSceneServer: could not open the display!\n");
      const zDisplayMode2& mode = gfx->GetDisplayMode();
      this->openError.Format("could not open the display of %u x %u pixels", (unsigned)mode.GetWidth(),
                             (unsigned)mode.GetHeight());
      this->renderPath.CloseXml();
      return false;
    }
    displayOpenedHere = true;
  }
  zShadowServer2* shadow = FindShadowServer();
  // Close and the failure path close the shadow server only when this flag says this server opened
  // it.
  this->openedShadowServer = false;
  if (shadow && !shadow->IsOpen()) {
    shadow->Open();
    this->openedShadowServer = true;
  }
  const bool renderPathOpened = this->renderPath.Open();
  // The XML is closed after the build whatever the outcome; a failed build leaves nothing more to
  // release.
  this->renderPath.CloseXml();
  bool ok = renderPathOpened;
  if (!renderPathOpened) {
    z_printf("zSceneServer: render path '%s' could not be built!\n", this->renderPath.GetFilename().Get());
    this->openError.Format("render path '%s': %s", this->renderPath.GetFilename().Get(),
                           this->renderPath.GetError().IsEmpty() ? "it could not be built"
                                                                 : this->renderPath.GetError().Get());
  } else if (this->renderPath.GetNumShaders() > MaxShaderBuckets) {
    z_printf("zSceneServer: render path '%s' has %d shaders, at most %d are allowed!\n",
             this->renderPath.GetFilename().Get(), this->renderPath.GetNumShaders(), (int)MaxShaderBuckets);
    this->openError.Format("render path '%s': %d shaders, at most %d are allowed", this->renderPath.GetFilename().Get(),
                           this->renderPath.GetNumShaders(), (int)MaxShaderBuckets);
    this->renderPath.Close();
    ok = false;
  }
  if (!ok) {
    if (this->openedShadowServer && shadow) shadow->Close();
    this->openedShadowServer = false;
    if (displayOpenedHere) gfx->CloseDisplay();
    return false;
  }
  // The query may be null; RenderOcclusionPass then draws nothing. It is created only after every
  // check has passed.
  this->occlusionQuery = gfx->NewOcclusionQuery();
  this->isOpen = true;
  return true;
}

// The display is closed whenever it is open, even one that was open before Open. The shadow server
// is closed only when this server opened it.
void zSceneServer::Close() {
  z_assert(this->isOpen);
  if (this->occlusionQuery) this->occlusionQuery->Release();
  this->occlusionQuery = nullptr;
  this->renderPath.Close();
  if (this->openedShadowServer) {
    zShadowServer2* shadow = FindShadowServer();
    if (shadow && shadow->IsOpen()) shadow->Close();
    this->openedShadowServer = false;
  }
  zGfxServer2* gfx = zGfxServer2::Instance();
  if (gfx->IsDisplayOpen()) gfx->CloseDisplay();
  this->isOpen = false;
}

// Resets all per-frame state and sets the view. It returns whether the graphics frame began.
// profFrame runs until PresentScene and profAttach until EndScene, and each frame must pass
// BeginScene, Attach, EndScene, RenderScene and PresentScene in that order.
bool zSceneServer::BeginScene(const matrix44& viewer) {
  z_assert(this->isOpen);
  z_assert(!this->inBeginScene);
  this->profFrame.Start();
  this->profAttach.Start();

  this->stackDepth = 0;
  this->groupStack.Clear(0);
  this->shapeBucket.Clear();
  this->groupArray.clear();
  this->lightArray.clear();
  this->shadowLightArray.clear();
  this->shadowArray.Reset();
  this->cameraArray.Reset();
  this->rootArray.Reset();
  this->rootContexts.clear();
  // With numSplit at zero, BeginGroup splits each group as soon as it is begun.
  this->numSplit = 0;
  // Parameter sharing between equal blocks therefore spans only the groups of a single frame.
  std::fill(std::begin(this->lastParams), std::end(this->lastParams), nullptr);

  zGfxServer2* gfx = zGfxServer2::Instance();
  matrix44 view = viewer;
  // The viewer matrix places the camera in the world; its affine inverse is the view transform.
  view.InvertAffine();
  gfx->SetTransform(zGfxServer2::View, view);

  this->dbgNumInstanceGroups->SetI(0);
  this->dbgNumInstances->SetI(0);
  this->dbgNumOccluded->SetI(0);
  this->dbgNumNotOccluded->SetI(0);
  this->dbgNumOccludeViewerInBox->SetI(0);

  // The final scene starts only in RenderScene. The frame flag mirrors BeginFrame, so PresentScene
  // ends only a frame that began.
  this->gfxServerInBeginScene = false;
  this->inBeginScene = gfx->BeginFrame();
  this->gfxServerInBeginFrame = this->inBeginScene;
  return this->inBeginScene;
}

void zSceneServer::Attach(zRenderContext* renderContext) {
  z_assert(renderContext);
  zSceneNode* root = renderContext->GetRootNode();
  // The root entry is the index the next begun group will get. If the root's Attach begins no
  // group, the entry names a later context's group or lies past the end. For example, with 5
  // groups, two contexts both record 5. RenderOcclusionPass detects this through rootContexts. The
  // cast fits because BeginGroup stops at MaxGroups.
  this->rootArray.Append((unsigned short)this->groupArray.size());
  this->rootContexts.push_back(renderContext);
  // Occluded is cleared every frame; only the occlusion pass sets it again.
  renderContext->SetFlag(zRenderContext::Occluded, false);
  root->Attach(this, renderContext);
}

// Returns the node's RenderTransform result, or false when the group is refused. A refused group
// pushes nothing, so the stack stays balanced only if no EndGroup follows a refusal.
bool zSceneServer::BeginGroup(zSceneNode* sceneNode, zRenderContext* renderContext) {
  z_assert(sceneNode);
  z_assert(renderContext);
  // Trees deeper than the stack and frames with more groups than 16-bit
  // indices can name come from data: such groups are refused (and their
  // subtrees left out), logged once per server.
  if (this->stackDepth >= MaxHierarchyDepth) {
    if (!this->loggedDepth) {
      z_printf("zSceneServer: node '%s' nests deeper than %d groups, left out\n", sceneNode->GetName(),
               (int)MaxHierarchyDepth);
      this->loggedDepth = true;
    }
    return false;
  }
  if (this->groupArray.size() >= (size_t)MaxGroups) {
    if (!this->loggedGroups) {
      z_printf("zSceneServer: more than %d groups in a frame, node '%s' left out\n", (int)MaxGroups,
               sceneNode->GetName());
      this->loggedGroups = true;
    }
    return false;
  }
  Group group;
  // A root group has parent -1 and takes its parent transform from its render context; any other
  // group takes the group on top of the stack.
  group.parentIndex = (0 == this->stackDepth) ? -1 : this->groupStack[this->stackDepth - 1];
  group.renderContext = renderContext;
  group.sceneNode = sceneNode;
  const int index = (int)this->groupArray.size();
  // The context remembers its group, and ApplyLinkedFFPLights checks that the group still names
  // this context.
  renderContext->SetSceneGroupIndex(index);
  this->groupArray.push_back(group);
  this->groupStack[this->stackDepth] = index;
  this->stackDepth++;
  // The parent transform is copied, so it stays valid even if groupArray reallocates while
  // RenderTransform runs.
  const matrix44 parent = group.parentIndex < 0 ? renderContext->GetTransform()
                                                : this->groupArray[(size_t)group.parentIndex].modelTransform;
  const bool done = sceneNode->RenderTransform(this, renderContext, parent);
  // Split while the attach has the node's lines in the caches (a walk of its own would fetch every node again).
  if (this->numSplit == index) this->SplitGroup(index);
  return done;
}

void zSceneServer::EndGroup() {
  z_assert(this->stackDepth > 0);
  // Popping ends the group's nesting but keeps it in groupArray for the rest of the frame.
  this->stackDepth--;
}

// Closes only the attach phase; drawing happens in RenderScene and PresentScene. The group stack
// must be empty here.
void zSceneServer::EndScene() {
  z_assert(0 == this->stackDepth);
  this->inBeginScene = false;
  this->profAttach.Stop();
}

// The order matters: the split fills the buckets and lights, light geometry needs the lights,
// sorting needs the buckets, and camera sections draw before the default section.
void zSceneServer::RenderScene() {
  this->SplitNodes();
  this->ComputeLightGeometry();
  this->SortNodes();
  this->RenderCameras();
  const int sectionIndex = this->renderPath.IsOpen() ? this->renderPath.FindSectionIndex("default") : -1;
  if (-1 != sectionIndex) {
    this->DoRenderPath(this->renderPath.GetSection(sectionIndex));
  } else if (!this->loggedSection) {
    z_printf("zSceneServer: render path '%s' has no section 'default', nothing drawn\n",
             this->renderPath.GetFilename().Get());
    this->loggedSection = true;
  }
  // This opens the final scene for debug lines and the text buffer. PresentScene ends and presents
  // it only if it began.
  this->gfxServerInBeginScene = zGfxServer2::Instance()->BeginScene();
}

void zSceneServer::PresentScene() {
  zGfxServer2* gfx = zGfxServer2::Instance();
  if (this->gfxServerInBeginScene) {
    // The scissor outlines are drawn inside the final scene, before the text buffer.
    if (this->renderDebug) this->RenderLightDebug();
    this->profTextBuffer.Start();
    gfx->DrawTextBuffer();
    this->profTextBuffer.Stop();
    this->profEndScene.Start();
    gfx->EndScene();
    this->profEndScene.Stop();
    this->profPresentScene.Start();
    gfx->PresentScene();
    this->profPresentScene.Stop();
  }
  // The frame ends whenever it began, even when the final scene could not.
  if (this->gfxServerInBeginFrame) {
    this->profEndFrame.Start();
    gfx->EndFrame();
    this->profEndFrame.Stop();
  }
  // Both flags are cleared, so a second call in the same frame only stops the profiler.
  this->gfxServerInBeginScene = false;
  this->gfxServerInBeginFrame = false;
  this->profFrame.Stop();
}
