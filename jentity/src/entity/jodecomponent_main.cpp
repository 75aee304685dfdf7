// The physics component: templates, attaching and detaching.
#include "entity/jodecomponent.h"

#include <cmath>
#include <vector>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jodedeferredmesh.h"
#include "entity/jodeheightmap.h"
#include "entity/jodeserver.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "kernel/zkernelserver.h"

// Declares jODEComponent to the kernel class system by script name, with jcomponent as its parent
// class name.
Z_IMPLEMENT_CLASS(jODEComponent, jodecomponent, "jcomponent")

namespace {
// Frees all mesh data a template owns: the deferred mesh, the tri-mesh collision data and the
// vertex and index copies. Each pointer is reset to null, so a second call frees nothing.
// Primitive templates have all of them null and pass through unchanged.
void FreeTemplateMesh(jODEGeomTemplate* t) {
  delete t->deferred;
  t->deferred = nullptr;
  if (t->trimeshDataID) zOpendeLayer::GeomTriMeshDataDestroy(t->trimeshDataID);
  delete[] t->vertices;
  delete[] t->indices;
  t->trimeshDataID = nullptr;
  t->vertices = nullptr;
  t->indices = nullptr;
}

// Takes the first node of the singly linked list at `link` that `match` accepts out of
// the list and returns it (null when none does).
template <class Node, class Match>
Node* Unlink(Node** link, Match match) {
  // Walks the link slots rather than the nodes, so unlinking the head and unlinking an inner node
  // are the same assignment. For A->B->C with B matching, link ends at &A->next, which is then set
  // to C.
  for (; *link; link = &(*link)->next) {
    Node* n = *link;
    if (!match(n)) continue;
    *link = n->next;
    return n;
  }
  return nullptr;
}
}  // namespace

// Removes the list's nodes one at a time and deletes the collision record each one holds.
jODECollisionList::~jODECollisionList() {
  while (zNode* n = this->list.RemHead()) delete static_cast<jODECollisionRecord*>(n->GetPtr());
}

// Handles start at -1 until Init looks them up. Ids start at 1: limb id 0 means the main body, and
// 0 is the failure result of the geom adds.
jODEComponent::jODEComponent()
    : tempBodyID(nullptr),
      targetBodyType(0),
      targetLimb(nullptr),
      targetCollisionList(nullptr),
      geomListHandle(-1),
      limbListHandle(-1),
      sensorListHandle(-1),
      collisionListHandle(-1),
      enabled(true),
      boxLengths(1.0f, 1.0f, 1.0f),
      twistLock(false),
      bodyType(0),
      mass(0.0f),
      friction(0.0f),
      gravityAffected(true),
      geomTemplates(nullptr),
      sensorTemplates(nullptr),
      limbTemplates(nullptr),
      bodyIDHandle(-1),
      bodyTypeHandle(-1),
      twistLockHandle(-1),
      frictionHandle(-1),
      origPosHandle(-1),
      origRotHandle(-1),
      nextGeomUIDHandle(-1),
      nextLimbUIDHandle(-1),
      classHandle(-1),
      nextGeomID(1),
      nextLimbID(1),
      templateTargetLimb(0) {}

// Frees the three template lists, and each geom template's mesh data before the template itself.
// Records on entities are not touched here; DetachFromEntity frees them.
jODEComponent::~jODEComponent() {
  while (jODEGeomTemplate* t = this->geomTemplates) {
    this->geomTemplates = t->next;
    FreeTemplateMesh(t);
    delete t;
  }
  while (jODESensorTemplateNode* s = this->sensorTemplates) {
    this->sensorTemplates = s->next;
    delete s;
  }
  while (jODELimbTemplate* l = this->limbTemplates) {
    this->limbTemplates = l->next;
    delete l;
  }
}

int jODEComponent::GetType() { return jComponent::GetType() | 4; }

// Must run before any attach or template call. Every entity variable used below is addressed by
// these handles, which the constructor leaves at -1. The parent manager is dereferenced without a
// check.
void jODEComponent::Init() {
  jComponent::Init();
  jEntityManager* em = this->parentManager;
  this->bodyTypeHandle = em->GetVarHandleByName("physBodyType");
  this->bodyIDHandle = em->GetVarHandleByName("physBodyID");
  this->twistLockHandle = em->GetVarHandleByName("physTwistLock");
  this->geomListHandle = em->GetVarHandleByName("physGeomList");
  this->limbListHandle = em->GetVarHandleByName("physLimbList");
  this->sensorListHandle = em->GetVarHandleByName("physSensorList");
  this->collisionListHandle = em->GetVarHandleByName("physCollisionList");
  this->frictionHandle = em->GetVarHandleByName("physStaticFriction");
  this->origPosHandle = em->GetVarHandleByName("physStaticOrigPos");
  this->origRotHandle = em->GetVarHandleByName("physStaticOrigRot");
  this->nextGeomUIDHandle = em->GetVarHandleByName("physNextGeomUID");
  this->nextLimbUIDHandle = em->GetVarHandleByName("physNextLimbUID");
  this->classHandle = em->GetVarHandleByName("jodecomponent");
}

// Returns true, after logging, when attachCount is above zero and the caller must stop. Entities
// copy the template when attached, so template edits are refused while any copy exists.
bool jODEComponent::RefuseWhileAttached(const char* op) {
  if (this->attachCount <= 0) return false;
  z_printf("jODEComponent::%s() - Error: component is currently attached to another entity.  You must detach this "
           "component from all entities before making modifications to the base component itself.\n",
           op);
  return true;
}

// Points the following calls at an entity's physics state, or back at the template when entity is
// null. When the base call fails, the cached body, body type and collision list are cleared so
// nothing from the previous target stays reachable.
bool jODEComponent::SetTargetEntity(jEntity* entity, bool force) {
  if (!jComponent::SetTargetEntity(entity, force)) {
    z_printf("jODEComponent::SetTargetEntity: Call failed.\n");
    this->tempBodyID = nullptr;
    this->targetBodyType = 0;
    this->targetCollisionList = nullptr;
    return false;
  }
  // A limb choice never carries over to a new target. Callers pick a limb again with
  // SetTargetLimb.
  this->templateTargetLimb = 0;
  this->targetLimb = nullptr;
  this->targetLimbID = 0;
  if (!entity) {
    this->tempBodyID = nullptr;
    this->targetBodyType = 0;
    this->targetCollisionList = nullptr;
    return true;
  }
  // Called for every entity on every step: one walk over the entity's variables.
  const int handles[3] = {this->bodyTypeHandle, this->bodyIDHandle, this->collisionListHandle};
  zVariable* vars[3];
  entity->FindVars(handles, 3, vars);
  // Only type 0 entities store a main body (see AttachToEntity). Any other type leaves tempBodyID
  // null.
  this->targetBodyType = jEntity::VarI(vars[0]);
  this->tempBodyID = this->targetBodyType == 0 ? static_cast<dBodyID>(jEntity::VarObj(vars[1])) : nullptr;
  this->targetCollisionList = static_cast<jODECollisionList*>(jEntity::VarObj(vars[2]));
  return true;
}

void jODEComponent::SetTargetLimb(int id) {
  jEntity* e = this->GetTargetEntity();
  if (!e) {
    // Template mode: the limb must exist in the template (or be the main body).
    if (id != 0) {
      bool known = false;
      // Linear search of the template limbs that stops at the first matching id.
      for (jODELimbTemplate* l = this->limbTemplates; l && !known; l = l->next) known = l->id == id;
      if (!known) {
        z_printf("jODEComponent::SetTargetLimb() - Error: limb ID '%i' is not in the template.  Call failed.\n", id);
        return;
      }
    }
    // Geoms added to the template afterwards record this value as their limb.
    this->templateTargetLimb = id;
    this->targetLimb = nullptr;
    return;
  }
  if (id != 0) {
    jODELimbRecord* l = this->FindLimb(id);
    if (!l) {
      z_printf("jODEComponent::SetTargetLimb() - Error: limb ID '%i' was not found on the targetted entity.  Call failed.\n", id);
      return;
    }
    // The limb's body becomes the body that body commands act on until the target changes.
    this->targetLimb = l;
    this->targetLimbID = id;
    this->tempBodyID = l->bodyID;
    return;
  }
  // Limb 0 goes back to the main body. It is read fresh from the entity, and only for type 0
  // entities.
  this->tempBodyID = this->targetBodyType == 0 ? static_cast<dBodyID>(e->GetObj(this->bodyIDHandle)) : nullptr;
  this->targetLimb = nullptr;
  this->targetLimbID = 0;
}

// ---- template building ----

int jODEComponent::AddPrimitive(int kind, float a, float b, float c, const vector3& pos, const quaternion& rot, int notify,
                                int nameHandle) {
  // Indexed by kind for log messages, so entry order must follow the kind values of Box, Sphere
  // and CCylinder; entry 0 is unused.
  static const char* const names[] = {"", "AddBox", "AddSphere", "AddCCylinder"};
  // Unused sizes arrive as 0, so 0 must pass the check; a sphere, for example, passes b = c = 0.
  if (!zOpendeLayer::IsValidSize(a) || !zOpendeLayer::IsValidSize(b) || !zOpendeLayer::IsValidSize(c)) {
    z_printf("jODEComponent::%s() - Error: sizes must be finite and not negative.  Call failed.\n", names[kind]);
    return 0;
  }
  jEntity* e = this->GetTargetEntity();
  // With an entity targeted, the geom is built on that entity at once instead of going into the
  // template.
  if (e) {
    jODEServer* server = this->GetServer();
    if (!server) return 0;
    dGeomID geom = nullptr;
    // With a targeted body, the geom is made outside any space and MakeGeomRecord puts it, or its
    // transform, into the dynamic space. Without a body it goes straight into the static space.
    dSpaceID space = this->tempBodyID ? nullptr : server->GetStaticSpace();
    // A box uses a, b and c as its side lengths. A capsule uses a as radius and c as length, and
    // ignores b.
    if (kind == jODEGeomTemplate::Box) geom = zOpendeLayer::CreateBox(space, vector3(a, b, c));
    else if (kind == jODEGeomTemplate::Sphere) geom = zOpendeLayer::CreateSphere(space, a);
    else geom = zOpendeLayer::CreateCCylinder(space, a, c);
    // Entity ids come from the physNextGeomUID variable, which AttachToEntity seeds from the
    // template's next id, so live ids continue after the template's.
    const int id = e->GetI(this->nextGeomUIDHandle);
    // false selects the rotation product rot * entity rotation for a bodyless geom, the reverse of
    // the order the attach path uses.
    jODEGeomRecord* rec = this->MakeGeomRecord(e, geom, this->tempBodyID, id, notify, nameHandle, pos, rot, false);
    jODEGeomRecord* head = static_cast<jODEGeomRecord*>(e->GetObj(this->geomListHandle));
    // Appending at the tail keeps the entity's list in the order the geoms were added.
    if (!head) {
      e->SetObj(this->geomListHandle, rec);
    } else {
      while (head->next) head = head->next;
      head->next = rec;
    }
    e->SetI(this->nextGeomUIDHandle, id + 1);
    return id;
  }
  if (this->RefuseWhileAttached(names[kind])) return 0;
  jODEGeomTemplate* t = new jODEGeomTemplate;
  t->kind = kind;
  // Template ids rise from 1 and are not handed out again after RemGeom.
  t->id = this->nextGeomID++;
  t->limb = this->templateTargetLimb;
  t->notify = notify;
  t->nameHandle = nameHandle;
  t->position = pos;
  t->rotation = rot;
  t->a = a;
  t->b = b;
  t->c = c;
  // Tail append keeps the templates in id order, and AttachToEntity builds an entity's geoms in
  // that order.
  jODEGeomTemplate** tail = &this->geomTemplates;
  while (*tail) tail = &(*tail)->next;
  *tail = t;
  return t->id;
}

int jODEComponent::AddSphere(float radius, const vector3& pos, const quaternion& rot, int notify, int nameHandle) {
  return this->AddPrimitive(jODEGeomTemplate::Sphere, radius, 0.0f, 0.0f, pos, rot, notify, nameHandle);
}

int jODEComponent::AddBox(const vector3& l, const vector3& pos, const quaternion& rot, int notify, int nameHandle) {
  return this->AddPrimitive(jODEGeomTemplate::Box, l.x, l.y, l.z, pos, rot, notify, nameHandle);
}

int jODEComponent::AddCCylinder(float radius, float length, const vector3& pos, const quaternion& rot, int notify,
                                int nameHandle) {
  return this->AddPrimitive(jODEGeomTemplate::CCylinder, radius, 0.0f, length, pos, rot, notify, nameHandle);
}

int jODEComponent::AddHeightmap(const char* path, float hscale, float vscale, const vector3& pos, const quaternion& rot,
                                int notify, int nameHandle) {
  if (this->GetTargetEntity()) {
    z_printf("jODEComponent::AddHeightmap() - Error: Trimesh geoms can only be added to an untargetted jODEComponent.  "
             "This is because certain data they depend on is stateless, and must exist as part of the overall "
             "jODEComponent's geom template.  Call failed.\n");
    return 0;
  }
  if (this->RefuseWhileAttached("AddHeightmap")) return 0;
  // The id is taken before loading, so a failed load still uses one up.
  const int id = this->nextGeomID++;
  jODEHeightmap hm;
  // hm is a local loader. Its vectors are either moved into the deferred mesh or copied into the
  // template, and whatever is left is freed when it goes out of scope.
  if (!path || !hm.Load(zKernelServer::Instance(), path, hscale, vscale)) {
    z_printf("jODEComponent::AddHeightmap() - Error: Given heightmap file '%s' appears to be invalid.  Call failed\n",
             path ? path : "");
    return 0;
  }
  jODEGeomTemplate* t = new jODEGeomTemplate;
  t->kind = jODEGeomTemplate::TriMesh;
  t->id = id;
  t->limb = this->templateTargetLimb;
  t->notify = notify;
  t->nameHandle = nameHandle;
  t->position = pos;
  t->rotation = rot;
  t->numVertices = (int)hm.vertices.size();
  t->numIndices = (int)hm.indices.size();
  // Heightmaps that Fits accepts take the deferred path. The others build their collision data
  // here, on the calling thread.
  if (jODEDeferredMesh::Fits(hm.width, hm.height, hscale)) {
    // The collision tree is built on a worker thread; geoms take it when a collision first needs it.
    t->deferred = new jODEDeferredMesh(std::move(hm.vertices), std::move(hm.indices), hm.width, hm.height, hscale);
    jODEGeomTemplate** tail = &this->geomTemplates;
    while (*tail) tail = &(*tail)->next;
    *tail = t;
    return id;
  }
  // Owned copies are made because ODE tri-mesh data refers to the buffers it is built from without
  // copying them, so the buffers must live as long as the template.
  t->vertices = new vector3[t->numVertices];
  t->indices = new unsigned int[t->numIndices];
  std::copy(hm.vertices.begin(), hm.vertices.end(), t->vertices);
  std::copy(hm.indices.begin(), hm.indices.end(), t->indices);
  t->trimeshDataID = zOpendeLayer::GeomTriMeshDataCreate();
  z_assert(t->trimeshDataID);
  static_assert(sizeof(vector3) == 12, "tri-mesh vertices are three packed floats");
  // Vertex stride 12 is one packed vector3. Index stride 12 is three unsigned ints, one triangle.
  if (!zOpendeLayer::GeomTriMeshDataBuildSingle(t->trimeshDataID, &t->vertices[0].x, 12, t->numVertices, t->indices,
                                                t->numIndices, 12)) {
    // Everything allocated so far is freed; the id taken above stays used.
    FreeTemplateMesh(t);
    delete t;
    return 0;
  }
  jODEGeomTemplate** tail = &this->geomTemplates;
  while (*tail) tail = &(*tail)->next;
  *tail = t;
  return id;
}

int jODEComponent::AddTrimesh(const char* path, const vector3& pos, const quaternion& rot, int notify, int nameHandle) {
  if (this->GetTargetEntity()) {
    z_printf("jODEComponent::AddTrimesh() - Error: Trimesh geoms can only be added to an untargetted jODEComponent.  "
             "This is because certain data they depend on is stateless, and must exist as part of the overall "
             "jODEComponent's geom template.  Call failed.\n");
    return 0;
  }
  if (this->RefuseWhileAttached("AddTrimesh")) return 0;
  const int id = this->nextGeomID++;
  auto fail = [path]() {
    z_printf("jODEComponent::AddTrimesh() - Error: jODEComponent was unabled to load '%s' as trimesh collision data.  "
             "Call failed.\n",
             path ? path : "");
    return 0;
  };
  // The graphics server is needed only to load the mesh file. Without it the add fails.
  zGfxServer2* gfx = this->parentManager->refGfxServer.isvalid() ? this->parentManager->refGfxServer.get() : nullptr;
  if (!path || !gfx) return fail();
  zString name(path);
  name.Append("_2");
  // The mesh resource is named after the path plus a suffix. If a mesh of that name is already
  // loaded, it is used as is rather than loaded again.
  zMesh2* mesh = gfx->NewMesh(name.Get());
  z_assert(mesh);
  if (!mesh->IsLoaded()) {
    mesh->SetFilename(path);
    mesh->SetUsage(zMesh2::ReadOnly);
    if (!mesh->Load()) {
      mesh->Release();
      return fail();
    }
  }
  // width is the vertex stride in floats. The loop below takes the first three floats of each
  // vertex as its position.
  const int numVertices = mesh->GetNumVertices(), numIndices = mesh->GetNumIndices(), width = mesh->GetVertexWidth();
  // Mesh files are outside input: positions must lead every vertex.
  if (!(mesh->GetVertexComponents() & zMesh2::Coord) || width < 3 || numVertices < 3 || numIndices < 3) {
    mesh->Release();
    return fail();
  }
  jODEGeomTemplate* t = new jODEGeomTemplate;
  t->kind = jODEGeomTemplate::TriMesh;
  t->id = id;
  t->limb = this->templateTargetLimb;
  t->notify = notify;
  t->nameHandle = nameHandle;
  t->position = pos;
  t->rotation = rot;
  t->numVertices = numVertices;
  t->numIndices = numIndices;
  t->vertices = new vector3[numVertices];
  t->indices = new unsigned int[numIndices];
  const float* loadedVerts = mesh->LockVertices();
  z_assert(loadedVerts);
  for (int i = 0; i < numVertices; i++) {
    // For example, with width 8, vertex 2 starts at float 16.
    const float* v = loadedVerts + (size_t)i * width;
    t->vertices[i].Set(v[0], v[1], v[2]);
  }
  mesh->UnlockVertices();
  const unsigned short* loadedIndices = mesh->LockIndices();
  z_assert(loadedIndices);
  // Indices are 16-bit in the mesh and widened to 32-bit for the collision data, so at most 65536
  // vertices can be addressed.
  for (int i = 0; i < numIndices; i++) t->indices[i] = loadedIndices[i];
  mesh->UnlockIndices();
  // The data are copied: the mesh is not needed any more.
  mesh->Release();
  t->trimeshDataID = zOpendeLayer::GeomTriMeshDataCreate();
  z_assert(t->trimeshDataID);
  if (!zOpendeLayer::GeomTriMeshDataBuildSingle(t->trimeshDataID, &t->vertices[0].x, 12, t->numVertices, t->indices,
                                                t->numIndices, 12)) {
    FreeTemplateMesh(t);
    delete t;
    return fail();
  }
  jODEGeomTemplate** tail = &this->geomTemplates;
  while (*tail) tail = &(*tail)->next;
  *tail = t;
  return id;
}

// Removes a live geom record on the targeted entity, or otherwise a template, which is refused
// while attached. Returns false when nothing has the id.
bool jODEComponent::RemGeom(int id) {
  jEntity* e = this->GetTargetEntity();
  if (e) {
    jODEGeomRecord* head = static_cast<jODEGeomRecord*>(e->GetObj(this->geomListHandle));
    // Unlinks through a local copy of the head and writes it back, since the removed record may
    // have been the first one.
    jODEGeomRecord* r = Unlink(&head, [id](const jODEGeomRecord* n) { return n->id == id; });
    if (!r) return false;
    e->SetObj(this->geomListHandle, head);
    // The server's ForgetGeom is called while the geom still exists, before GeomDestroy.
    if (jODEServer* s = this->GetServer()) s->ForgetGeom(r->geomID);
    zOpendeLayer::GeomDestroy(r->geomID);
    delete r;
    return true;
  }
  if (this->RefuseWhileAttached("RemGeom")) return false;
  jODEGeomTemplate* t = Unlink(&this->geomTemplates, [id](const jODEGeomTemplate* n) { return n->id == id; });
  if (!t) return false;
  FreeTemplateMesh(t);
  delete t;
  return true;
}

bool jODEComponent::RemSensor(int handle) {
  jEntity* e = this->GetTargetEntity();
  if (e) {
    jODESensor* head = static_cast<jODESensor*>(e->GetObj(this->sensorListHandle));
    jODESensor* s = Unlink(&head, [handle](const jODESensor* n) { return n->handle == handle; });
    if (!s) return false;
    // An emptied list removes the variable rather than storing null.
    if (head) e->SetObj(this->sensorListHandle, head);
    else e->RemVariable(this->sensorListHandle);
    // Each sensor also has its own entity variable under its handle, set in AttachToEntity, which
    // is removed as well.
    e->RemVariable(s->handle);
    this->DestroySensor(s);
    return true;
  }
  if (this->RefuseWhileAttached("RemSensor")) return false;
  jODESensorTemplateNode* n =
      Unlink(&this->sensorTemplates, [handle](const jODESensorTemplateNode* x) { return x->t.handle == handle; });
  if (!n) return false;
  delete n;
  return true;
}

jODESensor* jODEComponent::NewSensor(jEntity* e, const jODESensorTemplate& t) {
  jODESensor* s = new jODESensor;
  s->entity = e;
  s->handle = t.handle;
  s->length = t.length;
  // hitDepth starts equal to the ray length.
  s->hitDepth = t.length;
  s->spring = t.spring;
  s->restLength = t.restLength;
  s->compressGain = t.compressGain;
  s->extendGain = t.extendGain;
  return s;
}

void jODEComponent::DestroySensor(jODESensor* s) {
  if (s->transformID) {
    // The transform does not clean up its ray: destroy both.
    zOpendeLayer::GeomDestroy(s->transformID);
  }
  zOpendeLayer::GeomDestroy(s->rayGeomID);
  delete s;
}

void jODEComponent::SetPhysType(int type) {
  if (this->RefuseWhileAttached("SetPhysType")) return;
  // Only 0 (a main body is made at attach) and 1 (no body; the original pose is stored) are
  // accepted.
  if (type != 0 && type != 1) {
    z_printf("jODEComponent::SetPhysType - Error: '%i' is not a valid phys type.  Call failed.\n", type);
    return;
  }
  this->bodyType = type;
}

// ---- attaching ----

jODEGeomRecord* jODEComponent::MakeGeomRecord(jEntity* e, dGeomID geom, dBodyID body, int id, int notify, int nameHandle,
                                              const vector3& pos, const quaternion& rot, bool staticAttachOrder) {
  // Builds one entity-side record and places its geom in one of three ways: directly on the body,
  // inside a transform on the body, or posed in world space when there is no body. In each case
  // the geom's data points back to the record.
  jODEGeomRecord* rec = new jODEGeomRecord;
  rec->id = id;
  rec->entity = e;
  rec->notify = notify;
  rec->nameHandle = nameHandle;
  // The position and identity-rotation tests are exact, so any nonzero offset takes the transform
  // path; geomsInTransforms forces that path too.
  if (body && !this->geomsInTransforms && pos.LengthSquared() == 0.0f && rot == quaternion()) {
    // A geom at the body's origin needs no transform: it sits on the body itself, which spares the
    // collision pass a pose composition per test.
    rec->geomID = geom;
    zOpendeLayer::GeomSetData(geom, rec);
    zOpendeLayer::SpaceAdd(this->GetServer()->GetDynamicSpace(), geom);
    zOpendeLayer::GeomSetBody(geom, body);
  } else if (body) {
    dGeomID transform = zOpendeLayer::CreateGeomTransform(this->GetServer()->GetDynamicSpace());
    // With cleanup on, destroying the transform also destroys the wrapped geom, which is why the
    // record keeps only the transform.
    zOpendeLayer::GeomTransformSetCleanup(transform, true);
    // Info mode 1 makes contacts report the transform rather than the inner geom. Both carry the
    // record as their data.
    zOpendeLayer::GeomTransformSetInfo(transform, 1);
    rec->geomID = transform;
    zOpendeLayer::GeomSetData(transform, rec);
    zOpendeLayer::GeomSetData(geom, rec);
    zOpendeLayer::GeomTransformSetGeom(transform, geom);
    zOpendeLayer::GeomSetBody(transform, body);
    // The inner geom's pose is its offset relative to the body.
    zOpendeLayer::GeomSetPosition(geom, pos);
    zOpendeLayer::GeomSetQuaternion(geom, rot);
  } else {
    rec->geomID = geom;
    zOpendeLayer::GeomSetData(geom, rec);
    const quaternion er = e->GetRot();
    // A bodyless geom is placed once, at the entity position plus the offset turned by the entity
    // rotation. For example, an entity at (10,0,0) with identity rotation and offset (0,2,0) gives
    // (10,2,0).
    zOpendeLayer::GeomSetPosition(geom, e->GetPosition() + er.Rotate(pos));
    // The attach path composes entity * geom, while live adds compose geom * entity.
    zOpendeLayer::GeomSetQuaternion(geom, staticAttachOrder ? er * rot : rot * er);
  }
  return rec;
}

bool jODEComponent::AttachToEntity(jEntity* entity) {
  // The server is looked up on the first attach and cached in refPhysServer for later calls.
  if (!this->refPhysServer.isvalid()) {
    this->refPhysServer.set(static_cast<jODEServer*>(this->parentManager->FindServer("jodeserver")));
    if (!this->refPhysServer.isvalid()) {
      z_printf("jODEComponent::AttachToEntity: Component was unable to find an attached jODEServer.  Attach failed.\n");
      return false;
    }
  }
  // Only one such component is allowed per entity. The check runs before the base attach, so a
  // refusal leaves nothing to undo.
  if (entity->GetComponentByClass(this->classHandle, 1)) {
    z_printf("jODEComponent::AttachToEntity - Error: Entity '%s' already has an jodecomponent-derived component "
             "attached.  Only one of this type of component may be attached at a time.  Call failed.\n",
             entity->GetEntityName());
    return false;
  }
  if (!jComponent::AttachToEntity(entity)) return false;
  jODEServer* server = this->refPhysServer.getunsafe();
  dWorldID world = server->GetWorld();
  const vector3 epos = entity->GetPosition();
  const quaternion erot = entity->GetRot();

  dBodyID mainBody = nullptr;
  // A type 0 entity gets a main body with a box mass from mass and boxLengths. The body carries
  // the entity as its data.
  if (this->bodyType == 0) {
    mainBody = zOpendeLayer::BodyCreate(world);
    dMass m;
    zOpendeLayer::MassSetZero(&m);
    zOpendeLayer::MassSetBoxTotal(&m, this->mass, this->boxLengths);
    zOpendeLayer::BodySetMass(mainBody, &m);
    zOpendeLayer::BodySetGravityMode(mainBody, this->gravityAffected);
    zOpendeLayer::BodySetData(mainBody, entity);
  }
  entity->SetI(this->bodyTypeHandle, this->bodyType);
  if (this->bodyType == 0) entity->SetObj(this->bodyIDHandle, mainBody);
  // The twist lock variable is stored only when the lock is on.
  if (this->twistLock) entity->SetF(this->twistLockHandle, 1.0f);
  entity->SetF(this->frictionHandle, this->friction);
  if (this->bodyType == 0) {
    zOpendeLayer::BodySetPosition(mainBody, epos);
    zOpendeLayer::BodySetQuaternion(mainBody, erot);
  } else {
    // A type 1 entity records its pose at attach time, with the fourth position component set to
    // 0.
    entity->SetF4(this->origPosHandle, float4{epos.x, epos.y, epos.z, 0.0f});
    entity->SetF4(this->origRotHandle, float4{erot.x, erot.y, erot.z, erot.w});
  }
  if (mainBody && !this->enabled) zOpendeLayer::BodyDisable(mainBody);

  // Sensors: the entity's list runs in reverse template order.
  jODESensor* sensors = nullptr;
  for (jODESensorTemplateNode* n = this->sensorTemplates; n; n = n->next) {
    const jODESensorTemplate& t = n->t;
    jODESensor* s = NewSensor(entity, t);
    // On a body, the ray sits inside a transform fixed to the body, so it moves with it. The ray
    // itself is made without a space; the transform goes into the dynamic space.
    if (mainBody) {
      s->rayGeomID = zOpendeLayer::CreateRay(nullptr, t.length);
      s->transformID = zOpendeLayer::CreateGeomTransform(server->GetDynamicSpace());
      zOpendeLayer::GeomTransformSetGeom(s->transformID, s->rayGeomID);
      zOpendeLayer::GeomRaySet(s->rayGeomID, t.origin, t.direction);
      zOpendeLayer::GeomSetBody(s->transformID, mainBody);
      zOpendeLayer::GeomSetData(s->transformID, s);
    } else {
      // With no main body, the ray is posed once in world space from the entity pose.
      s->rayGeomID = zOpendeLayer::CreateRay(server->GetDynamicSpace(), t.length);
      zOpendeLayer::GeomRaySet(s->rayGeomID, epos + erot.Rotate(t.origin), erot.Rotate(t.direction));
    }
    zOpendeLayer::GeomRaySetClosestHit(s->rayGeomID, true);
    zOpendeLayer::GeomSetData(s->rayGeomID, s);
    // Each sensor is also stored under its own handle, so it can be reached by name as well as
    // through the list.
    entity->SetObj(s->handle, s);
    s->next = sensors;
    sensors = s;
  }
  if (sensors) entity->SetObj(this->sensorListHandle, sensors);

  // Limbs: bodies indexed by limb id, entry 0 the main body.
  std::vector<dBodyID> bodies((size_t)this->nextLimbID, nullptr);
  bodies[0] = mainBody;
  jODELimbRecord* limbs = nullptr;
  jODELimbRecord** limbTail = &limbs;
  for (jODELimbTemplate* t = this->limbTemplates; t; t = t->next) {
    jODELimbRecord* curLimb = new jODELimbRecord;
    curLimb->id = t->id;
    curLimb->bodyID = zOpendeLayer::BodyCreate(world);
    z_assert(curLimb->bodyID);
    if (!t->enabled) zOpendeLayer::BodyDisable(curLimb->bodyID);
    // A limb's pose is its template pose taken relative to the entity: the offset is turned by the
    // entity rotation, and the rotations are composed entity first.
    const quaternion lrot = erot * t->rotation;
    zOpendeLayer::BodySetPosition(curLimb->bodyID, epos + erot.Rotate(t->position));
    zOpendeLayer::BodySetQuaternion(curLimb->bodyID, lrot);
    // Each limb gets a universal joint to its parent. Parent 0 is the main body, which is null for
    // a static entity; ODE then joins the limb to the world.
    curLimb->parentJointID = zOpendeLayer::JointCreateUniversal(world, nullptr);
    z_assert(curLimb->parentJointID);
    // Template parents are earlier limbs (ids are handed out in order), so the entry exists.
    const dBodyID parent = (t->parent >= 0 && t->parent < (int)bodies.size()) ? bodies[(size_t)t->parent] : nullptr;
    zOpendeLayer::JointAttach(curLimb->parentJointID, parent, curLimb->bodyID);
    zOpendeLayer::JointSetUniversalAnchor(curLimb->parentJointID, epos + erot.Rotate(t->anchor));
    // Axes are given in limb space and turned into world space by the limb's world rotation.
    zOpendeLayer::JointSetUniversalAxes(curLimb->parentJointID, lrot.Rotate(t->axis1), lrot.Rotate(t->axis2));
    zOpendeLayer::JointSetUniversalParam(curLimb->parentJointID, dParamLoStop, t->loStop);
    zOpendeLayer::JointSetUniversalParam(curLimb->parentJointID, dParamHiStop, t->hiStop);
    zOpendeLayer::JointSetUniversalParam(curLimb->parentJointID, dParamLoStop2, t->loStop2);
    zOpendeLayer::JointSetUniversalParam(curLimb->parentJointID, dParamHiStop2, t->hiStop2);
    // Target velocity 0 with a maximum force of 10 makes the joint motor resist motion, up to that
    // force.
    zOpendeLayer::JointSetUniversalParam(curLimb->parentJointID, dParamVel, 0.0f);
    zOpendeLayer::JointSetUniversalParam(curLimb->parentJointID, dParamFMax, 10.0f);
    zOpendeLayer::BodySetGravityMode(curLimb->bodyID, this->gravityAffected);
    dMass m;
    zOpendeLayer::MassSetZero(&m);
    zOpendeLayer::MassSetBoxTotal(&m, t->mass, t->boxLengths);
    zOpendeLayer::BodySetMass(curLimb->bodyID, &m);
    zOpendeLayer::BodySetData(curLimb->bodyID, entity);
    // Stored so that later limbs and geoms can find this body by its limb id.
    if (t->id > 0 && t->id < (int)bodies.size()) bodies[(size_t)t->id] = curLimb->bodyID;
    *limbTail = curLimb;
    limbTail = &curLimb->next;
  }
  if (limbs) entity->SetObj(this->limbListHandle, limbs);

  // Geoms.
  jODEGeomRecord* geoms = nullptr;
  jODEGeomRecord** geomTail = &geoms;
  for (jODEGeomTemplate* t = this->geomTemplates; t; t = t->next) {
    // Geoms of a type 0 entity are made without a space because MakeGeomRecord adds them to the
    // dynamic space. Type 1 geoms go straight into the static space.
    dSpaceID space = mainBody || this->bodyType == 0 ? nullptr : server->GetStaticSpace();
    dGeomID geom = nullptr;
    switch (t->kind) {
      case jODEGeomTemplate::Box: geom = zOpendeLayer::CreateBox(space, vector3(t->a, t->b, t->c)); break;
      case jODEGeomTemplate::Sphere: geom = zOpendeLayer::CreateSphere(space, t->a); break;
      case jODEGeomTemplate::CCylinder: geom = zOpendeLayer::CreateCCylinder(space, t->a, t->c); break;
      case jODEGeomTemplate::TriMesh:
        if (!t->deferred) {
          geom = zOpendeLayer::CreateTriMesh(space, t->trimeshDataID);
        } else {
          // A geom on a body waits for the tree; a static one starts with the stand-in.
          geom = zOpendeLayer::CreateTriMesh(space, space ? t->deferred->GetStandIn() : t->deferred->GetData());
        }
        break;
      default:
        z_error("jODEComponent::AttachToEntity - Error: Attachment to entity '%s' has introduced an invalid geom type.  "
                "This is a big deal, damnit, fix it!\n",
                entity->GetEntityName());
    }
    // The template's limb was checked when the geom was added; a static entity has no bodies at all.
    const dBodyID body = this->bodyType == 0 && t->limb >= 0 && t->limb < (int)bodies.size() ? bodies[(size_t)t->limb] : nullptr;
    jODEGeomRecord* rec = this->MakeGeomRecord(entity, geom, body, t->id, t->notify, t->nameHandle, t->position,
                                               t->rotation, true);
    // Only deferred geoms created in the static space are handed to the server here. Their record
    // points at the template's deferred mesh.
    if (t->deferred && space) {
      rec->deferred = t->deferred;
      server->AddStandIn(rec);
    }
    *geomTail = rec;
    geomTail = &rec->next;
  }
  // The geom list is stored even when empty, and DetachFromEntity removes it.
  entity->SetObj(this->geomListHandle, geoms);
  // The entity's id counters start where the template's stop, so ids issued later with the entity
  // targeted follow the template ids.
  entity->SetI(this->nextGeomUIDHandle, this->nextGeomID);
  entity->SetI(this->nextLimbUIDHandle, this->nextLimbID);
  return true;
}

void jODEComponent::DetachFromEntity(jEntity* entity) {
  // The base detach runs first. Physics state is then freed in this order: geoms, sensors, limbs
  // (each joint before its body), collision list, main body.
  jComponent::DetachFromEntity(entity);
  jODEServer* server = this->GetServer();
  // Without the server its world and spaces are gone, and with them every body, joint and geom made in them:
  // only the records and variables are left to free.
  const bool live = server != nullptr;
  for (jODEGeomRecord* r = static_cast<jODEGeomRecord*>(entity->GetObj(this->geomListHandle)); r;) {
    jODEGeomRecord* next = r->next;
    if (live) {
      // The server's ForgetGeom is called before the geom is destroyed.
      server->ForgetGeom(r->geomID);
      zOpendeLayer::GeomDestroy(r->geomID);
    }
    delete r;
    r = next;
  }
  entity->RemVariable(this->geomListHandle);
  for (jODESensor* s = static_cast<jODESensor*>(entity->GetObj(this->sensorListHandle)); s;) {
    jODESensor* next = s->next;
    // Sensor handle variables are removed whether or not the server still exists.
    entity->RemVariable(s->handle);
    if (live) this->DestroySensor(s);
    else delete s;
    s = next;
  }
  entity->RemVariable(this->sensorListHandle);
  for (jODELimbRecord* l = static_cast<jODELimbRecord*>(entity->GetObj(this->limbListHandle)); l;) {
    jODELimbRecord* next = l->next;
    if (live) {
      if (l->parentJointID) zOpendeLayer::JointDestroy(l->parentJointID);
      server->ForgetBody(l->bodyID);
      zOpendeLayer::BodyDestroy(l->bodyID);
    }
    delete l;
    l = next;
  }
  entity->RemVariable(this->limbListHandle);
  // The cached pointer is cleared when it refers to this list, so a later read does not reach the
  // freed list through it.
  if (jODECollisionList* cl = static_cast<jODECollisionList*>(entity->GetObj(this->collisionListHandle))) {
    delete cl;
    entity->RemVariable(this->collisionListHandle);
    if (this->targetCollisionList == cl) this->targetCollisionList = nullptr;
  }
  // The stored body type tells what attach saved: type 0 a main body, type 1 the original pose.
  const int type = entity->GetI(this->bodyTypeHandle);
  if (type == 0) {
    dBodyID bodyID = static_cast<dBodyID>(entity->GetObj(this->bodyIDHandle));
    z_assert(bodyID);
    if (live) {
      server->ForgetBody(bodyID);
      zOpendeLayer::BodyDestroy(bodyID);
    }
    // Clears the cached target body when it was this entity's main body.
    if (this->tempBodyID == bodyID) this->tempBodyID = nullptr;
    entity->RemVariable(this->bodyTypeHandle);
    entity->RemVariable(this->bodyIDHandle);
  } else if (type == 1) {
    entity->RemVariable(this->origPosHandle);
    entity->RemVariable(this->origRotHandle);
    entity->RemVariable(this->bodyTypeHandle);
  }
  entity->RemVariable(this->twistLockHandle);
  entity->RemVariable(this->nextGeomUIDHandle);
  entity->RemVariable(this->nextLimbUIDHandle);
  entity->RemVariable(this->frictionHandle);
  entity->RemVariable(this->origPosHandle);
  entity->RemVariable(this->origRotHandle);
}

// Null when the server reference is not valid, including before the first attach has looked it up.
jODEServer* jODEComponent::GetServer() const {
  return this->refPhysServer.isvalid() ? this->refPhysServer.getunsafe() : nullptr;
}
