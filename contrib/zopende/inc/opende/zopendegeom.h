/*
  zOpendeGeom (script class "zopendegeom"): the base of the scriptable
  collision geoms. It owns one ODE geom (`id`, made by a subclass's Create
  in the space named by path, or in no space for "none"), may be attached
  to a body by path, forwards the geom calls every class shares and saves
  itself as 'CREA', 'SBOD', 'SPOS', 'SQUA', 'SCTB', 'SCLB', 'ENBL'/'DSBL'.
  A plain "zopendegeom" creates no ODE geom. Planes have no pose and no
  body: those commands are refused (logged) for them and a plane saves
  neither. Every command but Create asserts the handle.

      new zopendespheregeom /phys/ball_geom
      /phys/ball_geom.Create none
      /phys/ball_geom.SetBody /phys/ball
      /phys/ball_geom.SetRadius 0.5

  Code collides geoms through `id` (zOpendeLayer::Collide) or Collide2.
*/
#pragma once

#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "mathlib/matrix33.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector.h"
#include "opende/zopendelayer.h"
#include "util/zstring.h"

class zOpendeTransformGeom;

class zOpendeGeom : public zRoot {
 public:
  zOpendeGeom();
  // Takes the geom out of a transform holding it, then destroys the ODE geom.
  ~zOpendeGeom() override;
  // The base commands (planes: without 'SBOD', 'SPOS', 'SQUA').
  bool SaveCmds(zPersistServer* ps) override;

  // Records the space path (once); subclasses then make their ODE geom in it.
  virtual void Create(const char* spacePath);
  // Attaches to the body at `path` ("none" detaches); refused (logged) for planes and bodies without ODE body.
  void SetBody(const char* path);
  const char* GetBody() const { return this->bodyPath.Get(); }
  void SetPosition(const vector3& p);
  // Refused (logged) for a matrix ODE cannot use as a rotation.
  void SetRotation(const matrix33& m);
  // Refused (logged) for a zero or non-finite quaternion.
  void SetQuaternion(const quaternion& q);
  vector3 GetPosition();
  matrix33 GetRotation();
  quaternion GetQuaternion();
  // "sphere", "box", ..., "uknown" for spaces and unnamed classes.
  const char* GetGeomClassName();
  // min x, max x, min y, max y, min z, max z (refused, zeros, without a shape).
  virtual void GetAABB(float aabb[6]);
  // 32 script bits, sign-extended to ODE's 64 (-1 is all ones).
  void SetCategoryBits(int bits);
  void SetCollideBits(int bits);
  int GetCategoryBits();
  int GetCollideBits();
  void Enable();
  void Disable();
  bool IsEnabled();

  // The ODE space of the recorded path (null for "none"); fatal when the path names no space.
  dSpaceID GetSpaceId();
  void SetBodyId(dBodyID body);
  dBodyID GetBodyId();
  void SetData(void* data);
  void* GetData();
  int GetGeomClass();
  // The ODE space holding the geom (no handle assertion).
  dSpaceID GetSpace();
  void Collide2(dGeomID other, void* data, dNearCallback* callback);

  // True when the geom has a shape ODE can collide (false, logged naming `who`, for a triangle-mesh geom
  // without mesh).
  virtual bool HasShape(const char* /*who*/) { return true; }
  // True when the geom lies in the space it was created for (saved as that space's path, else "none").
  virtual bool SpaceAlive() { return this->GetSpace() != nullptr; }

  // True when `g` is the ODE geom (or space) of a live geom object.
  static bool IsOwned(dGeomID g);

  // Called by a transform taking or releasing this geom.
  void SetHolder(zOpendeTransformGeom* t) { this->holder = t; }
  zOpendeTransformGeom* GetHolder() const { return this->holder; }

  dGeomID id = nullptr;
  zDynAutoRef<zRoot> ref_Space;

 protected:
  // Asserts the handle with the class's own text.
  void CheckId() const;
  // The assertion expression of the class ("this->id && \"<Class>::id not valid!\"").
  virtual const char* IdAssertText() const;
  // Stores the handle a subclass's Create made and marks it as owned by this object.
  void Own(dGeomID g);
  // True for geoms with a pose and a body (logs a refusal naming `who` otherwise).
  bool Placeable(const char* who) const;

  zString bodyPath;

 private:
  // Keeps ODE (and its collision) initialised while any geom lives.
  zOpendeUse odeUse;
  zOpendeTransformGeom* holder = nullptr;
};
