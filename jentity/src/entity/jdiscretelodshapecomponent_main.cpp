// The level-of-detail shape component: the choice of shape and the loading of the three levels.
#include "entity/jdiscretelodshapecomponent.h"

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"
#include "scene/zscenenode.h"
#include "scene/zsceneserver.h"

// Resolves the "time" handle once; Process advances that variable on every call.
void jDiscreteLODShapeComponent::Init() {
  jRenderableComponent::Init();
  this->timeHandle = this->parentManager->GetVarHandleByName("time");
}

bool jDiscreteLODShapeComponent::AttachToEntity(jEntity* entity) { return jRenderableComponent::AttachToEntity(entity); }

void jDiscreteLODShapeComponent::DetachFromEntity(jEntity* entity) { jRenderableComponent::DetachFromEntity(entity); }

bool jDiscreteLODShapeComponent::HandleMsg(jEntityMsg* msg) { return jRenderableComponent::HandleMsg(msg); }

// Returns the stored shape for the level without loading anything; a level outside the enum yields
// null.
zSceneNode* jDiscreteLODShapeComponent::GetShape(Level level) const {
  switch (level) {
    case Near: return this->refNearShape.getunsafe();
    case Mid: return this->refMidShape.getunsafe();
    case Far: return this->refFarShape.getunsafe();
  }
  return nullptr;
}

// d2 is a squared distance. With nearCutoff 100, midCutoff 400 and d2 250, the mid shape is
// chosen; if no mid shape is loaded, the far one is returned instead, and that may be null.
zSceneNode* jDiscreteLODShapeComponent::ChooseShape(float d2) const {
  if (d2 < this->nearCutoff && this->refNearShape.isvalid()) return this->refNearShape.getunsafe();
  if (d2 < this->midCutoff && this->refMidShape.isvalid()) return this->refMidShape.getunsafe();
  return this->refFarShape.getunsafe();
}

void jDiscreteLODShapeComponent::Process(float dt, int pass) {
  jRenderableComponent::Process(dt, pass);
  jEntity* e = this->targetEntity.get();
  // Time advances even for frames that render nothing, because the camera check comes after it.
  e->SetF(this->timeHandle, e->GetF(this->timeHandle) + dt);
  jEntity* camera = this->cameraEntity.getunsafe();
  if (!camera) return;
  const vector3 d = e->GetPosition() - camera->GetPosition();
  // Squared distance, which avoids a square root; the cutoffs must be given in squared units.
  zSceneNode* shape = this->ChooseShape(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!shape) return;
  zSceneServer* scene = this->parentManager->refSceneServer.check();
  if (!scene) return;
  // Each frame, the entity's render context gets the chosen shape as its root and is attached to
  // the scene.
  zRenderContext& rc = e->GetRenderContext();
  rc.SetRootNode(shape);
  scene->Attach(&rc);
}

void jDiscreteLODShapeComponent::LoadShape(zRef<zSceneNode>& ref, const char* filename, const char* who) {
  // Every attached entity holds a reference (AddComponent calls AddRef), so a count above one
  // means entities are still attached.
  if (this->GetRefCount() > 1) {
    z_printf("jDiscreteLODShapeComponent::%s() - Error: can not be called on jDiscreteLODShapeComponent until all entities have been detached.\n", who);
    return;
  }
  // The old shape is released before the load, so a failed load leaves the level empty.
  if (ref.isvalid()) ref->Release();
  ref.invalidate();
  zKernelServer* ks = zKernelServer::Instance();
  // The load runs with this object as the current directory, so relative names resolve beneath it;
  // PopCwd restores the directory afterwards.
  ks->PushCwd(this);
  zObject* obj = ks->Load(filename);
  ks->PopCwd();
  zSceneNode* node = dynamic_cast<zSceneNode*>(obj);
  // A loaded object that is no scene node is released, and the level stays empty; a null load
  // leaves it empty without a message.
  if (obj && !node) {
    z_printf("jDiscreteLODShapeComponent::%s() - '%s' holds no scene node, the level stays empty\n", who, filename);
    obj->Release();
    return;
  }
  ref.set(node);
}

void jDiscreteLODShapeComponent::LoadNearShape(const char* filename) { this->LoadShape(this->refNearShape, filename, "LoadNearShape"); }

void jDiscreteLODShapeComponent::LoadMidShape(const char* filename) { this->LoadShape(this->refMidShape, filename, "LoadMidShape"); }

void jDiscreteLODShapeComponent::LoadFarShape(const char* filename) { this->LoadShape(this->refFarShape, filename, "LoadFarShape"); }
