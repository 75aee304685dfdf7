/*
  jODEComponent: gives entities a physical presence in the physics server's
  world (script class "jodecomponent"). Like every component, one instance
  serves all entities of its kind:

  - Untargeted (template mode) scripts build a template: body type (0
    dynamic with a main body, 1 static), mass, friction, geoms (spheres,
    boxes, capped cylinders, tri-meshes, TGA heightmaps), limbs (bodies
    joined to a parent by a universal joint) and ray sensors. The template
    can change only while the component is attached to no entity.
  - AttachToEntity builds the entity's bodies, geoms, joints and sensors from
    the template and keeps them in entity variables ("physBodyType",
    "physBodyID", "physGeomList", ...; see jodeserver.h); DetachFromEntity
    destroys them and removes every variable of the family.
  - Targeted (SetTargetEntity) the same building operations, forces and
    getters act on that entity; the physics server targets each physics
    entity before calling Process once per 0.01 s step.

      jODEComponent* c = (jODEComponent*)em->NewComponent("jodecomponent", "crate");
      c->SetPhysType(0);
      c->SetMass(2.0f, vector3(1, 1, 1));
      c->AddBox(vector3(1, 1, 1), vector3(0, 0, 0), quaternion(), 0, 0);
      entity->AddComponent("crate");                  // attaches: body + geom
      c->SetTargetEntity(entity, true);
      c->AddImpulse(vector3(0, 100, 0));

  Ids of geoms and limbs start at 1 (limb 0 is the main body); unknown limb
  ids are refused with a log line. Destroying a body or geom first purges
  other entities' sensor hits and collision records that name it.
*/
#pragma once

#include <ode/ode.h>

#include "entity/jcomponent.h"
#include "entity/jodesensor.h"
#include "kernel/zref.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector.h"
#include "util/zlist.h"

class jODEServer;

class jODEDeferredMesh;

struct jODEGeomTemplate {
  enum Kind { Box = 1, Sphere = 2, CCylinder = 3, TriMesh = 4 };
  int kind = 0;
  int id = 0;
  int limb = 0;
  int notify = 0;
  int nameHandle = 0;
  vector3 position;
  quaternion rotation;
  dTriMeshDataID trimeshDataID = nullptr;
  // A heightmap's triangles whose tree is still being built (then trimeshDataID and the arrays are null).
  jODEDeferredMesh* deferred = nullptr;
  vector3* vertices = nullptr;
  unsigned int* indices = nullptr;
  int numVertices = 0;
  int numIndices = 0;
  float a = 0.0f, b = 0.0f, c = 0.0f;
  jODEGeomTemplate* next = nullptr;
};

struct jODELimbTemplate {
  int id = 0;
  int parent = 0;
  int jointType = 0;
  vector3 position;
  vector3 anchor;
  bool enabled = true;
  float mass = 1.0f;
  vector3 boxLengths{1.0f, 1.0f, 1.0f};
  quaternion rotation;
  vector3 axis1{1.0f, 0.0f, 0.0f};
  vector3 axis2{0.0f, 0.0f, 1.0f};
  float loStop = -3.14f, hiStop = 3.14f, loStop2 = -3.14f, hiStop2 = 3.14f;
  jODELimbTemplate* next = nullptr;
};

struct jODESensorTemplateNode {
  jODESensorTemplate t;
  jODESensorTemplateNode* next = nullptr;
};

// One geom of an entity; the ODE user data of the geom (and its transform).
struct jODEGeomRecord {
  dGeomID geomID = nullptr;
  int id = 0;
  jEntity* entity = nullptr;
  int notify = 0;
  int nameHandle = 0;
  // Set while the geom carries the stand-in of a heightmap's triangles (jodedeferredmesh.h).
  jODEDeferredMesh* deferred = nullptr;
  jODEGeomRecord* next = nullptr;
};

// One limb of an entity: a body joined to its parent.
struct jODELimbRecord {
  dBodyID bodyID = nullptr;
  int id = 0;
  unsigned int restCounter = 0;
  dJointID parentJointID = nullptr;
  jODELimbRecord* next = nullptr;
};

// What one notify-only geom of an entity touches.
struct jODECollisionRecord {
  zNode node;
  int stamp = 0;
  // 0 new, 1 continuing, 2 stale (a whole step without report).
  int state = 0;
  dGeomID ownGeom = nullptr;
  dGeomID otherGeom = nullptr;
  vector3 position;
};

// The collision list of an entity ("physCollisionList").
struct jODECollisionList {
  zList list;
  // Frees every record.
  ~jODECollisionList();
};

class jODEComponent : public jComponent {
 public:
  jODEComponent();
  // Frees the templates.
  ~jODEComponent() override;

  int GetType() override;
  bool SetTargetEntity(jEntity* entity, bool force) override;
  void Init() override;
  bool AttachToEntity(jEntity* entity) override;
  void DetachFromEntity(jEntity* entity) override;
  void Process(float dt, int pass) override;
  // Keeps the collision records of the entity's notify-only geom; true.
  virtual bool HandleCollision(jEntity* entity, dGeomID geom, jEntity* other, const dContactGeom& contact);

  // ---- geoms, limbs and sensors (template untargeted, the entity's own targeted) ----
  int AddSphere(float radius, const vector3& pos, const quaternion& rot, int notify, int nameHandle);
  int AddBox(const vector3& lengths, const vector3& pos, const quaternion& rot, int notify, int nameHandle);
  int AddCCylinder(float radius, float length, const vector3& pos, const quaternion& rot, int notify, int nameHandle);
  int AddTrimesh(const char* path, const vector3& pos, const quaternion& rot, int notify, int nameHandle);
  int AddHeightmap(const char* path, float hscale, float vscale, const vector3& pos, const quaternion& rot, int notify,
                   int nameHandle);
  bool RemGeom(int id);
  int AddUJointLimb(int parent, const vector3& pos, const quaternion& rot, const vector3& anchor);
  bool SetUJointLimbArgs(int id, vector3& axis1, vector3& axis2, float lo, float hi, float lo2, float hi2);
  int AddBallJointLimb(int ignored, const vector3& pos, const quaternion& rot, const vector3& anchor);
  void SetTargetLimb(int id);
  // The selected limb: of the target entity when targeted (0: the main body), else of the template.
  int GetTargetLimb() const { return this->GetTargetEntity() ? this->targetLimbID : this->templateTargetLimb; }
  bool AddSensor(const jODESensorTemplate& t);
  bool RemSensor(int handle);

  // ---- settings ----
  void SetPhysType(int type);
  int GetPhysType() const { return this->bodyType; }
  void SetEnabled(bool b);
  bool GetEnabled();
  void SetMass(float mass, const vector3& lengths);
  float GetMass();
  void SetFriction(float f);
  float GetFriction();
  void SetGravityAffected(bool b);
  bool GetGravityAffected();
  void SetTwistLock(bool b);
  vector3 GetVelocity();
  vector3 GetAngularVelocity();

  // ---- forces on the target body (limbs are woken first) ----
  void AddImpulse(const vector3& f);
  void AddRelImpulse(const vector3& f);
  void AddImpulseAtPos(const vector3& f, const vector3& p);
  void AddImpulseAtRelPos(const vector3& f, const vector3& p);
  void AddRelImpulseAtRelPos(const vector3& f, const vector3& p);
  void AddTwist(const vector3& t);
  void AddRelTwist(const vector3& t);

  // ---- the target entity's records ----
  int GetNumGeoms();
  jODEGeomRecord* GetGeomAt(int n);
  jODEGeomRecord* FindGeom(int id);
  // The record with that id in the geom list starting at `head` (read once for many lookups), or null.
  static jODEGeomRecord* FindGeomIn(jODEGeomRecord* head, int id);
  jODESensor* FindSensor(int handle);
  jODELimbRecord* FindLimb(int id);
  // The body that run-time operations act on (main body or the selected limb's).
  dBodyID GetTempBody() const { return this->tempBodyID; }
  // The physics server, resolved at the first attach (null before).
  jODEServer* GetServer() const;

 protected:
  // True (and logged with the operation's name) when the template may not change now.
  bool RefuseWhileAttached(const char* op);
  // Appends a primitive template or builds the target entity's geom.
  int AddPrimitive(int kind, float a, float b, float c, const vector3& pos, const quaternion& rot, int notify, int nameHandle);
  // Makes an entity geom record for `geom` on `body` (or static at the entity pose).
  jODEGeomRecord* MakeGeomRecord(jEntity* e, dGeomID geom, dBodyID body, int id, int notify, int nameHandle,
                                 const vector3& pos, const quaternion& rot, bool staticAttachOrder);
  // Enables the limbs and tempBodyID before a force; false (logged) without a body.
  bool PrepareForce(const char* op);
  // Destroys one sensor's geoms and frees it.
  void DestroySensor(jODESensor* s);
  // A new sensor of `e` with the template's handle, length and spring settings (no geoms yet).
  static jODESensor* NewSensor(jEntity* e, const jODESensorTemplate& t);
  // A new limb record of `e` with the entity's next limb id and a fresh body in the server's world.
  jODELimbRecord* NewLimb(jEntity* e, jODEServer* server);
  // Appends the limb to the entity's limb list, advances the next limb id and returns the limb's id.
  int AppendLimb(jEntity* e, jODELimbRecord* limb);
  // Sets the velocity and force state used by the limb rest detection.
  void ProcessSprings(jEntity* e, jODESensor* sensors, float dt);
  void ProcessLimbs(jEntity* e, jODELimbRecord* limbs);
  void AgeCollisions();

  dBodyID tempBodyID;
  int targetBodyType;
  jODELimbRecord* targetLimb;
  jODECollisionList* targetCollisionList;
  int geomListHandle, limbListHandle, sensorListHandle, collisionListHandle;
  zRef<jODEServer> refPhysServer;
  bool enabled;
  vector3 boxLengths;
  bool twistLock;
  int bodyType;
  float mass;
  float friction;
  bool gravityAffected;
  jODEGeomTemplate* geomTemplates;
  jODESensorTemplateNode* sensorTemplates;
  jODELimbTemplate* limbTemplates;
  int bodyIDHandle, bodyTypeHandle, twistLockHandle, frictionHandle, origPosHandle, origRotHandle;
  int nextGeomUIDHandle, nextLimbUIDHandle, classHandle;
  int nextGeomID;
  int nextLimbID;
  int templateTargetLimb;
  // Id of the target entity's selected limb (0: the main body).
  int targetLimbID = 0;
  // Every geom on a body goes into a transform, also at the body's origin (geoms that are posed relative to the body).
  bool geomsInTransforms = false;
};
