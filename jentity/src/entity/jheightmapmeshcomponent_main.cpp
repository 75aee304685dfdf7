// The heightmap mesh component: the root node, attaching, and the per-frame
// move of the level-of-detail loader.
#include "entity/jheightmapmeshcomponent.h"

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jrenderserver.h"
#include "gfx2/zgfxserver2.h"
#include "jresource/jheightmaploader.h"
#include "kernel/zkernelserver.h"
#include "scene/zrendercontext.h"
#include "scene/zsceneserver.h"
#include "scene/zshapenode.h"
#include "variable/zvariableserver.h"

// refLoader is bound to LoaderPath. Each logged flag limits its missing-resource message to once
// per stretch of absence.
jHeightmapMeshComponent::jHeightmapMeshComponent()
    : refLoader(LoaderPath),
      gridScale(1.0f),
      heightScale(1.0f),
      fogColorHandle(-1),
      loggedNoLoader(false),
      loggedNoCamera(false),
      loggedNoFog(false) {
  zKernelServer* ks = zKernelServer::Instance();
  // Pushing the component as the current directory makes the node its child "rootnode"; PopCwd
  // restores the directory.
  ks->PushCwd(this);
  this->refRootNode.set(dynamic_cast<zShapeNode*>(ks->New("zshapenode", "rootnode")));
  ks->PopCwd();
  // dynamic_cast gives null if the created object is no zshapenode, and the assert catches that.
  z_assert(this->refRootNode.isvalid());
  zShapeNode* node = this->refRootNode.get();
  node->SetScale(vector3(1.0f, 1.0f, 1.0f));
  node->SetPosition(vector3(0.0f, 0.0f, 0.0f));
  node->SetEuler(vector3(0.0f, 0.0f, 0.0f));
  node->SetVector(zShaderState::MatAmbient, vector4(1.0f, 1.0f, 1.0f, 1.0f));
  // The node gets its mesh from the loader at LoaderPath, using the name that Process sets.
  node->SetMeshResourceLoader(LoaderPath);
  node->SetShader("terrain");
}

jHeightmapMeshComponent::~jHeightmapMeshComponent() {
  // Released only while the reference is still valid.
  if (this->refRootNode.isvalid()) this->refRootNode->Release();
}

void jHeightmapMeshComponent::Init() {
  jRenderableComponent::Init();
  zGfxServer2* gfx = this->parentManager->refGfxServer.check();
  // With the dx9 feature set the mesh is write-only; any other set, or no graphics server, gives
  // system dynamic.
  const bool dx9 = gfx && zGfxServer2::dx9 == gfx->GetFeatureSet();
  this->refRootNode->SetMeshUsage(dx9 ? zMesh2::WriteOnly : zMesh2::SystemDynamic);
}

bool jHeightmapMeshComponent::AttachToEntity(jEntity* entity) {
  if (!jRenderableComponent::AttachToEntity(entity)) return false;
  zGfxServer2* gfx = this->parentManager->refGfxServer.check();
  const zGfxServer2::FeatureSet fs = gfx ? gfx->GetFeatureSet() : zGfxServer2::InvalidFeatureSet;
  // Makes the choice again at attach time and also covers dx9flt; other sets keep the usage chosen
  // in Init.
  if (zGfxServer2::dx9 == fs || zGfxServer2::dx9flt == fs) this->refRootNode->SetMeshUsage(zMesh2::WriteOnly);
  zRenderContext& rc = entity->GetRenderContext();
  rc.SetRootNode(this->refRootNode.get());
  this->refRootNode->RenderContextCreated(&rc);
  // The handle is looked up once here; Process checks each frame whether the variable exists.
  this->fogColorHandle = this->parentManager->GetVarHandleByName("fogColor");
  return true;
}

void jHeightmapMeshComponent::DetachFromEntity(jEntity* entity) { jRenderableComponent::DetachFromEntity(entity); }

bool jHeightmapMeshComponent::HandleMsg(jEntityMsg* msg) { return jRenderableComponent::HandleMsg(msg); }

void jHeightmapMeshComponent::SetMaterial(int i, const char* name) {
  static const zShaderState::Param layers[4] = {zShaderState::DiffMap0, zShaderState::DiffMap1, zShaderState::DiffMap2,
                                                zShaderState::DiffMap3};
  // i counts from 1: for example, 3 sets DiffMap2. An out-of-range i is ignored silently, while an
  // empty name is reported.
  if (i < 1 || i > 4) return;
  if (!name || !*name) {
    z_printf("jHeightmapMeshComponent::SetMaterial() - Error: material %d needs a texture name.  Call failed.\n", i);
    return;
  }
  this->refRootNode->SetTexture(layers[i - 1], name);
}

jEntity* jHeightmapMeshComponent::FindCamera() {
  // The render server is looked up on first use and cached, and found again only after the
  // reference becomes invalid.
  if (!this->refRenderServer.isvalid()) {
    this->refRenderServer.set(dynamic_cast<jRenderServer*>(this->parentManager->FindServer("jrenderserver")));
  }
  jRenderServer* render = this->refRenderServer.getunsafe();
  return render ? render->GetCameraEntity() : nullptr;
}

// Does nothing until both files are set. It then feeds the loader its scales, names the mesh once,
// centres the detail windows on the camera, sets the fog and attaches the render context to the
// scene.
void jHeightmapMeshComponent::Process(float dt, int pass) {
  jRenderableComponent::Process(dt, pass);
  if (this->heightmapFile.IsEmpty() || this->splatFile.IsEmpty()) return;

  // The loader and the camera come from scripts: without either, nothing is drawn (said once).
  jHeightmapLoader* loader = this->refLoader.check();
  if (!loader) {
    if (!this->loggedNoLoader) {
      z_printf("jHeightmapMeshComponent::Process() - Error: no heightmap loader at '%s', the terrain is not drawn.\n", LoaderPath);
      this->loggedNoLoader = true;
    }
    return;
  }
  // Resetting the flag lets the message appear again if the loader later goes away.
  this->loggedNoLoader = false;
  jEntity* camera = this->FindCamera();
  if (!camera) {
    if (!this->loggedNoCamera) {
      z_printf("jHeightmapMeshComponent::Process() - Error: the render server has no camera entity, the terrain is not drawn.\n");
      this->loggedNoCamera = true;
    }
    return;
  }
  this->loggedNoCamera = false;

  jEntity* e = this->targetEntity.get();
  loader->SetGridScale(this->gridScale);
  loader->SetHeightScale(this->heightScale);

  // The mesh is named once, and loaded at once, before the windows move: a loader without data ignores
  // SetCenter, so a mesh left to load when the scene is drawn would show its windows at the map's corner
  // (with holes where the finer levels are not) for the whole first frame.
  zShapeNode* node = this->refRootNode.get();
  if (!node->GetMesh()) {
    // The mesh name joins the two files with "|": heightmap h and splat s give "h|s".
    zString name = this->heightmapFile;
    name += "|";
    name += this->splatFile;
    node->SetMesh(name.Get());
    node->SetGroupIndex(0);
    if (!node->GetResourcesValid()) node->LoadResources();
  }

  // The camera's position relative to the entity is used in x and z only. For example, a camera at
  // (100, 5, 40) and an entity at (20, 0, 10) give centre (80, 30).
  const vector3 centre = camera->GetPosition() - e->GetPosition();
  // All five levels are centred on the same point before the loader updates.
  for (int level = 0; level < 5; level++) loader->SetCenter(level, centre.x, centre.z);
  loader->Update();

  // "fogColor" exists once a sky was attached or a script set it; until then the fog is black.
  vector4 fog(0.0f, 0.0f, 0.0f, 1.0f);
  zVariableServer* vs = this->parentManager->refVariableServer.check();
  if (vs && vs->FindGlobalVariable(this->fogColorHandle)) {
    fog = this->parentManager->GetGlobalVector(this->fogColorHandle);
  } else if (!this->loggedNoFog) {
    z_printf("jHeightmapMeshComponent::Process() - no global 'fogColor' yet (no sky attached), fog colour (0, 0, 0, 1) used.\n");
    this->loggedNoFog = true;
  }
  node->SetVector(zShaderState::FogColor, fog);
  // The fog distances are fixed at 5000 and 10000 regardless of the colour.
  node->SetVector(zShaderState::FogDistances, vector4(5000.0f, 10000.0f, 0.0f, 0.0f));

  zSceneServer* scene = this->parentManager->refSceneServer.check();
  // The render context is attached only on frames that reach this point, so the early returns
  // above keep the terrain from being drawn.
  if (scene) scene->Attach(&e->GetRenderContext());
}
