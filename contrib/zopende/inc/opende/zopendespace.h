/*
  The collision spaces: zOpendeSpace ("zopendespace") adds the operations
  every ODE space has to the geom base (cleanup, adding, removing and
  querying geoms by path, counting them); zOpendeSimpleSpace
  ("zopendesimplespace"), zOpendeHashSpace ("zopendehashspace", with hash
  levels) and zOpendeQuadTreeSpace ("zopendequadtreespace", made by
  Create2 with centre, extents and depth) make the three kinds of ODE
  space. A space saves nothing. Geoms name their space by path in Create,
  so the space must exist and be created first.

      new zopendehashspace /phys/space
      /phys/space.Create none
      new zopendespheregeom /phys/ball_geom
      /phys/ball_geom.Create /phys/space

  A space never destroys geoms that geom objects own, whatever its cleanup
  flag says: it lets them go first, so each object still frees its own.
  Adds and removes ODE would abort on are refused with a log line.
*/
#pragma once

#include "opende/zopendegeom.h"

class zOpendeSpace : public zOpendeGeom {
 public:
  // Lets the owned geoms go, then destroys the ODE space.
  ~zOpendeSpace() override;
  // Writes nothing.
  bool SaveCmds(zPersistServer* ps) override;

  void SetCleanup(bool on);
  bool GetCleanup();
  // By path: the object must be a "zopendegeom" (fatal otherwise).
  void AddGeom(const char* path);
  void RemoveGeom(const char* path);
  bool ContainsGeom(const char* path);
  int GetNumGeoms();
  // By ODE handle.
  void AddGeomId(dGeomID g);
  void RemoveGeomId(dGeomID g);
  bool ContainsGeomId(dGeomID g);
  // The geom at `index`, null (logged) outside the space.
  dGeomID GetGeom(int index);
  void Collide(void* data, dNearCallback* callback);
  // The ODE space, null before Create.
  dSpaceID SpaceId() const { return reinterpret_cast<dSpaceID>(this->id); }

 protected:
  const char* IdAssertText() const override;
  // The geom object at `path` (fatal when there is none).
  zOpendeGeom* GeomAt(const char* path);
};

class zOpendeSimpleSpace : public zOpendeSpace {
 public:
  void Create(const char* spacePath) override;
};

class zOpendeHashSpace : public zOpendeSpace {
 public:
  void Create(const char* spacePath) override;
  // Refused (logged) when the minimum lies above the maximum.
  void SetLevels(int minLevel, int maxLevel);
  void GetLevels(int& minLevel, int& maxLevel);
};

class zOpendeQuadTreeSpace : public zOpendeSpace {
 public:
  // Fatal: a quad-tree space is made by Create2.
  void Create(const char* spacePath) override;
  // Depth 1 to 8, finite centre, extents not negative (refused, logged, otherwise).
  void Create2(const char* spacePath, const vector3& centre, const vector3& extents, int depth);
};
