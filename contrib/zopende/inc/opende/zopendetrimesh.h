/*
  Collision triangle meshes and the triangle-mesh geom.

  zOpendeTriMesh is one collision mesh: the coordinates and triangles of one
  group of a z3d2 or zvx2 mesh file (or of data a caller fills with
  Begin/SetVertex/SetTriangle/End), built into ODE triangle data. The server
  (zopendeserver.h) keeps meshes by id; zOpendeTriMeshGeom (script class
  "zopendetrimeshgeom") uses one of them by id, so many geoms share one
  mesh, and the last geom that lets a mesh go destroys it.

      new zopendeserver /sys/servers/opende
      /sys/servers/opende.NewTriMesh floor data:floor.zvx2 1
      new zopendetrimeshgeom /phys/floor_geom
      /phys/floor_geom.Create /phys/space
      /phys/floor_geom.SetMesh floor

  Mesh files are outside input: Load takes a group only whole (the group
  exists, its ranges lie inside the file, its index count is a multiple of
  3, every index lies inside the group's own vertices, which it is rebased
  to, and the vertices are three coordinates); anything else is logged and
  refused before the mesh allocates or copies anything.

  A geom without a mesh has no shape: it stays out of its space until
  SetMesh gives it data, and leaves it again when its mesh goes (also when
  the server is destroyed under it). Its AABB, triangle and point queries
  are refused while it has no mesh.
*/
#pragma once

#include <vector>

#include "opende/zopendegeom.h"
#include "util/zhashnode.h"

class zFileServer2;
class zOpendeTriMeshGeom;

class zOpendeTriMesh : public zHashNode {
 public:
  // What Load checks in a group before it takes it (see CheckGroup).
  struct GroupRange {
    int numGroups = 0;          // groups in the file
    int group = 0;              // the group asked for
    int fileVertices = 0;       // vertices in the file
    int fileIndices = 0;        // indices in the file
    int firstVertex = 0;        // the group's first vertex
    int numVertices = 0;        // the group's vertex count
    int firstIndex = 0;         // the group's first index
    int numIndices = 0;         // the group's index count
    int components = 0;         // the file's vertex components
    int vertexWidth = 0;        // floats per vertex in the file
  };

  explicit zOpendeTriMesh(const char* id);
  // Destroys the ODE data and the arrays; asserts that no geom uses the mesh.
  ~zOpendeTriMesh();
  zOpendeTriMesh(const zOpendeTriMesh&) = delete;
  zOpendeTriMesh& operator=(const zOpendeTriMesh&) = delete;

  int AddRef() { return ++this->refCount; }
  int Release();
  int GetRef() const { return this->refCount; }
  bool IsLoaded() const { return this->isLoaded; }
  void Begin(int numVertices, int numFaces);
  void SetVertex(int index, const vector3& v);
  void SetTriangle(int index, int p0, int p1, int p2);
  // Builds the ODE data from the arrays.
  void End();
  // Loads one group of a z3d2 or zvx2 file; false (logged) for an unknown format, an unreadable file or a group
  // that is not whole.
  bool Load(zFileServer2* fs, const char* filename, int group);
  // Null when the group may be loaded, else the reason (the texts Load logs).
  static const char* CheckGroup(const GroupRange& r);

  int GetNumVertices() const { return this->numVertices; }
  int GetNumFaces() const { return this->numFaces; }
  const float* GetVertexData() const { return this->vertexData; }
  const int* GetFaceData() const { return this->faceData; }
  dTriMeshDataID GetData() const { return this->data; }

  // The geoms using the mesh (kept by the geoms' SetMesh and release).
  void AddUser(zOpendeTriMeshGeom* g) { this->users.push_back(g); }
  void RemoveUser(zOpendeTriMeshGeom* g);
  // Every geom using the mesh forgets it (the server is going away); the count drops to 0.
  void DropUsers();

 private:
  dTriMeshDataID data = nullptr;
  int refCount = 0;
  int numVertices = 0;
  int numFaces = 0;
  float* vertexData = nullptr;
  int* faceData = nullptr;
  bool isLoaded = false;
  std::vector<zOpendeTriMeshGeom*> users;
};

class zOpendeTriMeshGeom : public zOpendeGeom {
 public:
  // Lets the mesh go.
  ~zOpendeTriMeshGeom() override;
  // The base's commands, 'SMSH' with the mesh id when a mesh is in use, four 'ETC_'.
  bool SaveCmds(zPersistServer* ps) override;
  // Makes the ODE geom without data and out of any space (it joins the recorded space in SetMesh).
  void Create(const char* spacePath) override;
  // Uses the mesh `id` of the server's registry; refused (logged) without server or geom;
  // fatal when the id names no mesh. The geom's own mesh is kept.
  void SetMesh(const char* id);
  // The id of the mesh in use, or "none".
  const char* GetMesh() const;
  zOpendeTriMesh* GetTriMesh() const { return this->triMesh; }
  // Temporal coherence by class name ("sphere", "box", "cylinder", "capsule", "ray", "plane", "trimesh",
  // "transform"; any other name is fatal). Only sphere, box and capsule have it: the others change
  // nothing and read false.
  void EnableTC(const char* geomClass, bool on);
  bool IsTCEnabled(const char* geomClass);
  // The same by class number (0 sphere, 1 box, 2 capsule, 3 cylinder, 4 plane, 5 ray, 6 transform, 7 trimesh).
  void EnableTCByClass(int geomClass, bool on);
  bool IsTCEnabledByClass(int geomClass);
  void ClearTCCache();
  // The corners of triangle `index`; refused (logged, zeros) without mesh or outside it.
  void GetTriangle(int index, vector3& v0, vector3& v1, vector3& v2);
  // The point at (u, v) of triangle `index`; refused (logged, zero) without mesh or outside it.
  vector3 GetPoint(int index, float u, float v);
  // ODE's callbacks and data of a triangle-mesh geom (for code).
  void SetCallback(dTriCallback* cb);
  dTriCallback* GetCallback();
  void SetArrayCallback(dTriArrayCallback* cb);
  dTriArrayCallback* GetArrayCallback();
  void SetRayCallback(dTriRayCallback* cb);
  dTriRayCallback* GetRayCallback();
  // Data ODE should collide with: the geom leaves its space when it is null (and the mesh in use stays).
  void SetTriMeshData(dTriMeshDataID d);

  // Called by a mesh going away under the geom: forget it and leave collision.
  void MeshDestroyed(zOpendeTriMesh* m);
  // False (logged, naming `who`) while no mesh gives the geom a shape.
  bool HasShape(const char* who) override;
  // The recorded space still exists (the geom sits outside it while it has no mesh).
  bool SpaceAlive() override;

 protected:
  const char* IdAssertText() const override;

 private:
  // Gives up the mesh in use (destroying it with its last user) and leaves collision.
  void ReleaseMesh();
  // Joins the recorded space when the geom has data and is in none.
  void JoinSpace();
  // Leaves the space, data cleared and out of a transform.
  void LeaveCollision();
  // The ODE class of a class number, -1 for none.
  static int TcClass(int geomClass);

  zOpendeTriMesh* triMesh = nullptr;
};
