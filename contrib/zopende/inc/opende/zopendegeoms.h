/*
  The primitive collision geoms, each wrapping one ODE geom class:
  zOpendeSphereGeom ("zopendespheregeom", radius 1), zOpendeBoxGeom
  ("zopendeboxgeom", sides 1), zOpendeCapsuleGeom ("zopendecapsulegeom",
  radius 1, length 1), zOpendePlaneGeom ("zopendeplanegeom", y = 0),
  zOpendeRayGeom ("zopenderaygeom", length 1) and zOpendeTransformGeom
  ("zopendetransformgeom", which offsets a geom named by path). Each adds
  its shape commands to those of zOpendeGeom and saves them after the
  base's. Negative sizes, zero directions and zero normals are refused
  with a log line and the shape is kept.

      new zopendeboxgeom /phys/crate_geom
      /phys/crate_geom.Create /phys/space
      /phys/crate_geom.SetLengths 1 2 1

  A transform never lets ODE destroy the geom it holds: that geom belongs
  to its own object, whichever of the two is released first.
*/
#pragma once

#include "opende/zopendegeom.h"

class zOpendeSphereGeom : public zOpendeGeom {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  void Create(const char* spacePath) override;
  void SetRadius(float r);
  float GetRadius();
  float PointDepth(const vector3& p);

 protected:
  const char* IdAssertText() const override;
};

class zOpendeBoxGeom : public zOpendeGeom {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  void Create(const char* spacePath) override;
  void SetLengths(const vector3& l);
  vector3 GetLengths();
  float PointDepth(const vector3& p);

 protected:
  const char* IdAssertText() const override;
};

class zOpendeCapsuleGeom : public zOpendeGeom {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  void Create(const char* spacePath) override;
  void SetParams(float radius, float length);
  void GetParams(float& radius, float& length);
  float PointDepth(const vector3& p);

 protected:
  const char* IdAssertText() const override;
};

class zOpendePlaneGeom : public zOpendeGeom {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  void Create(const char* spacePath) override;
  // The plane a x + b y + c z = d (ODE normalises the normal).
  void SetParams(float a, float b, float c, float d);
  void GetParams(float p[4]);
  float PointDepth(const vector3& p);

 protected:
  const char* IdAssertText() const override;
};

class zOpendeRayGeom : public zOpendeGeom {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  void Create(const char* spacePath) override;
  void SetLength(float length);
  float GetLength();
  void Set(const vector3& start, const vector3& dir);
  void Get(vector3& start, vector3& dir);
  void SetParams(bool firstContact, bool backfaceCull);
  void GetParams(bool& firstContact, bool& backfaceCull);
  void SetClosestHit(bool on);
  bool GetClosestHit();

 protected:
  const char* IdAssertText() const override;
};

class zOpendeTransformGeom : public zOpendeGeom {
 public:
  zOpendeTransformGeom();
  // Gives the held geom back to its object before the transform goes.
  ~zOpendeTransformGeom() override;
  bool SaveCmds(zPersistServer* ps) override;
  void Create(const char* spacePath) override;
  // Holds the geom at `path` ("none" releases it); refused (logged) for a geom in a space,
  // on a body, held elsewhere, without ODE geom, a space or the transform itself.
  void SetGeom(const char* path);
  const char* GetGeom() const { return this->geomPath.Get(); }
  // The same with an ODE geom handle; the recorded path is left alone.
  void SetGeomId(dGeomID g);
  dGeomID GetGeomId();
  void SetCleanup(bool on);
  bool GetCleanup();
  void SetInfo(int mode);
  int GetInfo();
  // Called by the held geom's object as it dies.
  void HeldGeomDestroyed(zOpendeGeom* g);

 protected:
  const char* IdAssertText() const override;

 private:
  // Takes the held geom out of the ODE transform without letting ODE destroy it.
  void ReleaseHeld();

  zString geomPath;
  zOpendeGeom* held = nullptr;
};
