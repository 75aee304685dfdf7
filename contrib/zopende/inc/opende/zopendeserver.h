/*
  zOpendeServer (script class "zopendeserver"): the one server of the
  scriptable ODE objects. It keeps the shared collision meshes
  (zOpendeTriMesh) by id for the triangle-mesh geoms, and a table of named
  contact surfaces that code running a near callback looks up by name.
  A script creates it; it holds ODE initialised while it lives.

      new zopendeserver /sys/servers/opende
      /sys/servers/opende.NewTriMesh floor data:level.zvx2 1
      /sys/servers/opende.BeginSurfaces 2
      /sys/servers/opende.AddSurface 0 ground
      /sys/servers/opende.SetSurfParam 0 mu 0.8
      /sys/servers/opende.EnableSurfParam 0 approxfboth
      /sys/servers/opende.EndSurfaces

      // in a near callback:
      zOpendeServer* s = zOpendeServer::Instance();
      contact.surface = *s->GetSurface(s->GetSurfaceIndex("ground"));

  A surface entry is a zero-initialised dSurfaceParameters; flag and
  parameter names set ODE's named mode bits. Meshes that cannot be loaded
  are logged and not registered; table sizes are capped (MaxSurfaces) and
  indices outside the table are refused with a log line. Destroying the
  server destroys every mesh: the geoms using one forget it and leave
  collision. Only the first server is the instance; meshes and surfaces
  are not saved.
*/
#pragma once

#include "kernel/zroot.h"
#include "opende/zopendelayer.h"
#include "opende/zopendetrimesh.h"
#include "util/zhashlist.h"
#include "util/zstring.h"

class zOpendeServer : public zRoot {
 public:
  // Largest surface table BeginSurfaces makes.
  static const int MaxSurfaces = 1024;

  // Initialises ODE (paired with the close in the destructor) and becomes the instance when there is none.
  zOpendeServer();
  // Destroys every mesh (their geoms forget them), the table, then lets ODE close.
  ~zOpendeServer() override;
  // The server geoms and code use, or null.
  static zOpendeServer* Instance() { return instance; }

  // Registers the mesh `id` loaded from `group` of `filename`; an id already registered keeps its mesh.
  // A file that does not load is logged ("failed to load mesh") and nothing is registered.
  void NewTriMesh(const char* id, const char* filename, int group);
  // Destroys the unused mesh `id`; an unknown id does nothing; a mesh in use is fatal.
  void DeleteTriMesh(const char* id);
  // The registered mesh `id`, or null.
  zOpendeTriMesh* FindTriMesh(const char* id);
  // Number of registered meshes.
  int GetNumTriMeshes() const;

  // Makes the table of `num` entries (1 .. MaxSurfaces, refused otherwise); a second table is fatal.
  void BeginSurfaces(int num);
  // Names entry `index`.
  void AddSurface(int index, const char* name);
  // ORs the mode bit of `flag` ("fdir1", "approxfdir1", "approxfdir2", "approxfboth") into the entry.
  void EnableSurfaceParam(int index, const char* flag);
  // Stores `value` as `param` ("mu", "mu2", "cfm", "erp", "bounce", "bvel", "motion1", "motion2", "slip1",
  // "slip2") and ORs its mode bit; a negative "mu" or "mu2" stores 3.4028235e38.
  void SetSurfaceParam(int index, const char* param, float value);
  // Changes nothing; the table stays usable.
  void EndSurfaces();
  // The first entry named `name`, or -1.
  int GetSurfaceIndex(const char* name);
  // The ODE parameters of entry `index` (null, logged, outside the table).
  dSurfaceParameters* GetSurface(int index);
  // Number of entries (0 without table).
  int GetNumSurfaces() const { return this->numSurfaces; }

 private:
  struct Surface {
    dSurfaceParameters params{};
    zString name;
  };
  // Asserts the table; false (logged) for an index outside it.
  bool CheckSurface(int index, const char* who);

  static zOpendeServer* instance;
  zOpendeUse odeUse;
  zHashList meshes{16};
  bool inBeginSurfaces = false;
  Surface* surfaces = nullptr;
  int numSurfaces = 0;
};
