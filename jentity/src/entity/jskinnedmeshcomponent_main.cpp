// The skinned mesh component: the root node, the loaded tree, the cut-off and drawing.
#include "entity/jskinnedmeshcomponent.h"

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"
#include "scene/zsceneserver.h"
#include "scene/ztransformnode.h"

void jSkinnedMeshComponent::Init() {
  jRenderableComponent::Init();
  this->timeHandle = this->parentManager->GetVarHandleByName("time");
  // Creates the root node now, and the assert stops here if it could not be made.
  this->GetRootNode();
  z_assert(this->refRootNode.isvalid());
}

zTransformNode* jSkinnedMeshComponent::GetRootNode() {
  // The node is made once and kept through refRootNode, so later calls return that same node.
  if (!this->refRootNode.isvalid()) {
    // Made below the component once it is in the object tree; the root node lives as its child.
    zKernelServer* ks = zKernelServer::Instance();
    // The working object is this component only for the New call and is restored right after, so
    // other code's working object is left as it was.
    ks->PushCwd(this);
    zTransformNode* node = dynamic_cast<zTransformNode*>(ks->New("ztransformnode", "rootnode"));
    ks->PopCwd();
    if (node) this->refRootNode.set(node);
  }
  return this->refRootNode.getunsafe();
}

zSceneNode* jSkinnedMeshComponent::GetShape() {
  zTransformNode* root = this->GetRootNode();
  // The shape is the root's first child, or null when nothing has been loaded.
  return root ? dynamic_cast<zSceneNode*>(root->GetHead()) : nullptr;
}

bool jSkinnedMeshComponent::AttachToEntity(jEntity* entity) {
  if (!jRenderableComponent::AttachToEntity(entity)) return false;
  zTransformNode* root = this->GetRootNode();
  if (root) {
    zRenderContext& rc = entity->GetRenderContext();
    rc.SetRootNode(root);
    root->RenderContextCreated(&rc);
  }
  return true;
}

void jSkinnedMeshComponent::DetachFromEntity(jEntity* entity) {
  // The root is told the context is going away before the base detach runs.
  if (zTransformNode* root = this->refRootNode.getunsafe()) root->RenderContextDestroyed(&entity->GetRenderContext());
  jRenderableComponent::DetachFromEntity(entity);
}

bool jSkinnedMeshComponent::HandleMsg(jEntityMsg* msg) { return jRenderableComponent::HandleMsg(msg); }

void jSkinnedMeshComponent::Process(float dt, int pass) {
  jRenderableComponent::Process(dt, pass);
  jEntity* e = this->targetEntity.get();
  // Adds dt to the entity's "time" variable on each pass; for example, three passes of 0.02
  // starting from 1.0 give 1.06.
  e->SetF(this->timeHandle, e->GetF(this->timeHandle) + dt);
  zTransformNode* root = this->GetRootNode();
  zSceneServer* scene = this->parentManager->refSceneServer.check();
  if (!root || !scene) return;
  zRenderContext& rc = e->GetRenderContext();
  // On every pass the root node is set again on the render context and the context is attached to
  // the scene.
  rc.SetRootNode(root);
  scene->Attach(&rc);
}

bool jSkinnedMeshComponent::IsVisible(jEntity* camera, jEntity* entity) {
  if (!jRenderableComponent::IsVisible(camera, entity)) return false;
  // A cutoff of 0 turns the distance test off, and so does a missing camera or entity.
  if (0.0f == this->renderCutoff) return true;
  if (!camera || !entity) return true;
  const vector3 d = entity->GetPosition() - camera->GetPosition();
  // The squared distance is compared with the cutoff as it stands, so a cutoff of 100 keeps
  // entities that are closer than 10 units.
  return d.x * d.x + d.y * d.y + d.z * d.z < this->renderCutoff;
}

void jSkinnedMeshComponent::LoadShape(const char* filename) {
  // Refused while the reference count is above one.
  if (this->GetRefCount() > 1) {
    z_printf("jSkinnedMeshComponent::LoadShape() - Error: can not be called on jSkinnedMeshComponent until all entities have been detached.\n");
    return;
  }
  zTransformNode* root = this->GetRootNode();
  if (!root) return;
  // The current shape is released before loading, so the new file's nodes become the root's
  // children.
  if (zRoot* old = root->GetHead()) old->Release();
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(root);
  ks->Load(filename);
  ks->PopCwd();
}
