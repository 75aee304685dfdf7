// The physics debug view: building, posing and releasing the shape graph of an entity's geoms.
#include "entity/jodeviscomponent.h"

#include <cstdio>
#include <cstdlib>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jodecomponent.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "mathlib/zmath.h"
#include "opende/zopendelayer.h"
#include "scene/zsceneserver.h"
#include "scene/zshapenode.h"
#include "scene/ztransformnode.h"

// Shows the physics geoms of an entity as a "physvisroot" transform node under that entity. The
// root holds one stub shape node per geom record of the entity's jODEComponent, named by the
// record id, coloured at random and meshed according to the geom's class. Each Process call poses
// every child relative to the entity. It rebuilds the graph when the root is missing, a child's id
// has no geom or the child count differs from the geom count, and then hands the root to the
// entity's render context. The ODE component's target is switched to this entity while its geoms
// are read and is restored afterwards. Attach and Detach do the same with this component's own
// target.
Z_IMPLEMENT_CLASS_NOCMDS(jODEVisComponent, jodeviscomponent, "jcomponent")

namespace {

// Every shape node, including each capsule cap, is loaded from this stub and then given its own
// mesh.
const char* const kStub = "shapes:stubs/physvis.z2";

// A pose as a row-vector matrix.
matrix44 PoseMatrix(const quaternion& q, const vector3& p) {
  // Rotation first, then the position as translation, so the matrix maps local points into the
  // parent frame.
  matrix44 m;
  m.SetFromQuaternion(q);
  m.SetTranslation(p);
  return m;
}

// The drawn geom of a record: the geom itself, or the one inside its transform (`encapsulated` set).
dGeomID DrawnGeom(dGeomID g, bool& encapsulated) {
  // A transform geom is unwrapped one level only.
  encapsulated = zOpendeLayer::GeomGetClass(g) == dGeomTransformClass;
  return encapsulated ? zOpendeLayer::GeomTransformGetGeom(g) : g;
}

// The pose of the record's geom relative to the entity whose inverse transform is `invEntity`.
matrix44 GeomPose(dGeomID record, const matrix44& invEntity) {
  bool encapsulated = false;
  dGeomID g = DrawnGeom(record, encapsulated);
  // For a plain geom this is already its world pose.
  matrix44 m = PoseMatrix(zOpendeLayer::GeomGetQuaternion(g), zOpendeLayer::GeomGetPosition(g));
  if (encapsulated) {
    // The inner geom's pose is relative to its transform, which rides on the body.
    dBodyID geomBody = zOpendeLayer::GeomGetBody(record);
    if (geomBody) {
      // Row vectors apply the left factor first: the inner offset, then the body's world pose.
      m *= PoseMatrix(zOpendeLayer::BodyGetQuaternion(geomBody), zOpendeLayer::BodyGetPosition(geomBody));
    } else {
      m *= PoseMatrix(zOpendeLayer::GeomGetQuaternion(record), zOpendeLayer::GeomGetPosition(record));
    }
  }
  // The entity's inverse makes the pose local to the entity, because the shape nodes hang under
  // it.
  m *= invEntity;
  return m;
}

vector4 RandomColour() {
  // Each channel is one of 0.00 to 0.99 in steps of 0.01, and alpha is always 1.
  const float r = float(z_rand() % 100) / 100.0f;
  const float g = float(z_rand() % 100) / 100.0f;
  const float b = float(z_rand() % 100) / 100.0f;
  return vector4(r, g, b, 1.0f);
}

}  // namespace

jODEVisComponent::jODEVisComponent() : odeClassHandle(-1) {}

// Adds bit 1 to whatever the base type returns.
int jODEVisComponent::GetType() { return jComponent::GetType() | 1; }

void jODEVisComponent::Init() {
  jComponent::Init();
  // This handle is the class key that FindODE passes to GetComponentByClass.
  this->odeClassHandle = this->parentManager->GetVarHandleByName("jodecomponent");
}

jODEComponent* jODEVisComponent::FindODE(jEntity* entity) const {
  // Null when the entity has no such component, or when the found component is not a
  // jODEComponent.
  return dynamic_cast<jODEComponent*>(entity->GetComponentByClass(this->odeClassHandle, 1));
}

bool jODEVisComponent::CheckDependencies(jEntity* entity) {
  return jComponent::CheckDependencies(entity) && this->FindODE(entity) != nullptr;
}

bool jODEVisComponent::AttachToEntity(jEntity* entity) {
  jODEComponent* odeComp = this->FindODE(entity);
  if (!odeComp) {
    z_printf("jODEVisComponent::AttachToEntity() - Error: Entity '%s' has no attached jodecomponent, therefore "
             "jODEVisComponent can not be attached.  Attach failed.\n",
             entity->GetFullName().Get());
    return false;
  }
  if (!jComponent::AttachToEntity(entity)) return false;
  // Both old targets are held in references, so they can be restored after the build.
  zRef<jEntity> oldOde;
  oldOde.set(odeComp->GetTargetEntity());
  zRef<jEntity> old;
  old.set(this->GetTargetEntity());
  this->SetTargetEntity(entity, true);
  // The graph is built only if the ODE component accepts the entity. Attach still succeeds
  // otherwise, and Process builds the graph once the root is found missing.
  if (odeComp->SetTargetEntity(entity, false)) this->BuildVis(odeComp);
  odeComp->SetTargetEntity(oldOde.getunsafe(), true);
  this->SetTargetEntity(old.getunsafe(), true);
  return true;
}

void jODEVisComponent::DetachFromEntity(jEntity* entity) {
  zRef<jEntity> old;
  old.set(this->GetTargetEntity());
  // DestroyVis works on the current target, so the target is swapped in for the call and restored
  // afterwards.
  this->SetTargetEntity(entity, true);
  this->DestroyVis();
  this->SetTargetEntity(old.getunsafe(), true);
  jComponent::DetachFromEntity(entity);
}

// Radius 0.5 gives "sphere_0.500000_16_16" with a trailing newline. A capsule becomes a cylinder
// with both radii equal and the caps added separately. Any other class gives an empty name.
zString jODEVisComponent::MeshName(dGeomID g) {
  char buf[256] = "";
  switch (zOpendeLayer::GeomGetClass(g)) {
    case dSphereClass:
      std::snprintf(buf, sizeof(buf), "sphere_%f_16_16\n", (double)zOpendeLayer::GeomSphereGetRadius(g));
      break;
    case dBoxClass: {
      const vector3 l = zOpendeLayer::GeomBoxGetLengths(g);
      std::snprintf(buf, sizeof(buf), "box_%f_%f_%f\n", (double)l.x, (double)l.y, (double)l.z);
      break;
    }
    case dCapsuleClass: {
      float radius = 0.0f, length = 0.0f;
      zOpendeLayer::GeomCCylinderGetParams(g, radius, length);
      std::snprintf(buf, sizeof(buf), "cylinder_%f_%f_%f_16_16\n", (double)radius, (double)radius, (double)length);
      break;
    }
    default:
      break;
  }
  return zString(buf);
}

void jODEVisComponent::BuildVis(jODEComponent* odeComp) {
  z_assert(odeComp->GetTargetEntity());
  jEntity* e = this->GetTargetEntity();
  z_assert(e);
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(e);
  // The root is created under the entity, with the name DestroyVis and Process look up.
  zTransformNode* root = dynamic_cast<zTransformNode*>(ks->New("ztransformnode", "physvisroot"));
  ks->PopCwd();
  z_assert2(root, "this->kernelServer->New(\"ztransformnode\", \"physvisroot\")");
  // Inverted once and shared by every record in the loop.
  matrix44 invEntity = e->GetTransform();
  invEntity.InvertAffine();
  ks->PushCwd(root);
  for (jODEGeomRecord* rec = odeComp->GetGeomAt(0); rec; rec = rec->next) {
    char name[32];
    // The decimal record id becomes the node name, and Process reads it back with atoi to find the
    // geom.
    std::snprintf(name, sizeof(name), "%d", rec->id);
    zShapeNode* shapeNode = dynamic_cast<zShapeNode*>(ks->LoadAs(kStub, name));
    if (!shapeNode) {
      z_printf("jODEVisComponent::BuildVis() - Error: '%s' did not load as a shape node; geom %d is not shown.\n", kStub,
               rec->id);
      continue;
    }
    const vector4 colour = RandomColour();
    shapeNode->SetVector(zShaderState::MatAmbient, colour);
    const matrix44 pose = GeomPose(rec->geomID, invEntity);
    shapeNode->SetQuat(pose.GetQuaternion());
    shapeNode->SetPosition(pose.Position());
    bool encapsulated = false;
    dGeomID g = DrawnGeom(rec->geomID, encapsulated);
    const zString mesh = MeshName(g);
    // A geom of another class keeps the stub's mesh but still has its colour and pose set.
    if (mesh.IsEmpty()) continue;
    shapeNode->SetMesh(mesh.Get());
    if (zOpendeLayer::GeomGetClass(g) != dCapsuleClass) continue;
    float radius = 0.0f, length = 0.0f;
    zOpendeLayer::GeomCCylinderGetParams(g, radius, length);
    char capMesh[128];
    std::snprintf(capMesh, sizeof(capMesh), "sphere_%f_16_16\n", (double)radius);
    ks->PushCwd(shapeNode);
    const struct {
      const char* name;
      float z;
    } caps[] = {{"sphereposz", length / 2.0f}, {"spherenegz", -length / 2.0f}};
    for (const auto& cap : caps) {
      zShapeNode* sphereNode = dynamic_cast<zShapeNode*>(ks->LoadAs(kStub, cap.name));
      if (!sphereNode) {
        z_printf("jODEVisComponent::BuildVis() - Error: '%s' did not load as a shape node; a cap of geom %d is not shown.\n",
                 kStub, rec->id);
        continue;
      }
      sphereNode->SetPosition(vector3(0.0f, 0.0f, cap.z));
      sphereNode->SetVector(zShaderState::MatAmbient, colour);
      sphereNode->SetMesh(capMesh);
    }
    ks->PopCwd();
  }
  ks->PopCwd();
  // The render context is created only after every child exists.
  root->RenderContextCreated(&e->GetRenderContext());
}

void jODEVisComponent::DestroyVis() {
  jEntity* e = this->GetTargetEntity();
  if (!e) return;
  zRoot* physVisRoot = e->Find("physvisroot");
  if (!physVisRoot) return;
  // The render context is torn down before the root is released.
  if (zSceneNode* node = dynamic_cast<zSceneNode*>(physVisRoot)) node->RenderContextDestroyed(&e->GetRenderContext());
  physVisRoot->Release();
}

void jODEVisComponent::Process(float dt, int pass) {
  jComponent::Process(dt, pass);
  jEntity* e = this->GetTargetEntity();
  jODEComponent* odeComp = this->FindODE(e);
  z_assert(odeComp);
  zRef<jEntity> oldOde;
  oldOde.set(odeComp->GetTargetEntity());
  // If the ODE component refuses the entity, its old target is restored and nothing is drawn this
  // frame.
  if (!odeComp->SetTargetEntity(e, false)) {
    odeComp->SetTargetEntity(oldOde.getunsafe(), true);
    return;
  }
  zTransformNode* physVisRoot = dynamic_cast<zTransformNode*>(e->Find("physvisroot"));
  // A graph released by a script (or never built) is built again.
  bool rebuild = physVisRoot == nullptr;
  if (physVisRoot) {
    matrix44 invEntity = e->GetTransform();
    invEntity.InvertAffine();
    // The entity's geom list, read once per frame for all shapes.
    jODEGeomRecord* geoms = odeComp->GetGeomAt(0);
    int numGeoms = 0;
    for (jODEGeomRecord* r = geoms; r; r = r->next) numGeoms++;
    int children = 0;
    for (zRoot* c = physVisRoot->GetHead(); c; c = c->GetSucc()) {
      children++;
      // The child's name is parsed back into the record id assigned by BuildVis.
      jODEGeomRecord* rec = jODEComponent::FindGeomIn(geoms, std::atoi(c->GetName()));
      if (!rec) {
        // A geom gone: the graph is built afresh (already posed); its old children are released.
        rebuild = true;
        break;
      }
      // Children that are not transform nodes are still counted but are not posed.
      if (zTransformNode* node = dynamic_cast<zTransformNode*>(c)) {
        const matrix44 pose = GeomPose(rec->geomID, invEntity);
        node->SetQuat(pose.GetQuaternion());
        node->SetPosition(pose.Position());
      }
    }
    // This catches added geoms. For example, 3 geoms and 2 children force a rebuild.
    if (!rebuild && children != numGeoms) rebuild = true;
  }
  if (rebuild) {
    this->DestroyVis();
    this->BuildVis(odeComp);
    // Looked up again because DestroyVis released the old root.
    physVisRoot = dynamic_cast<zTransformNode*>(e->Find("physvisroot"));
    z_assert(physVisRoot);
  }
  // The ODE target is restored before the scene is touched, whatever path was taken above.
  odeComp->SetTargetEntity(oldOde.getunsafe(), true);
  zRenderContext& rc = e->GetRenderContext();
  rc.SetRootNode(physVisRoot);
  // The context is attached only while the manager's scene server still exists.
  if (zSceneServer* scene = this->parentManager->refSceneServer.check()) scene->Attach(&rc);
}
