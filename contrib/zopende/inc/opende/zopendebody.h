/*
  zOpendeBody (script class "zopendebody"): one ODE rigid body in a world,
  named by path in Create. Commands forward to ODE's body interface (state,
  forces, frames) and build mass records (sphere, capsule, cylinder, box,
  parameters, adjust, translate, rotate, add). A mass ODE would reject
  (zero or negative, centre off the origin, inertia not positive definite,
  a bad direction) is refused with a log line and the body keeps its mass.
  A body saves nothing; joints and geoms read its `id`.

      new zopendebody /phys/ball
      /phys/ball.Create /phys/world
      /phys/ball.SetSphereMassTotal 1 0.5
      /phys/ball.SetPosition 0 5 0
*/
#pragma once

#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "mathlib/matrix33.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector.h"
#include "opende/zopendelayer.h"

class zOpendeWorld;

class zOpendeBody : public zRoot {
 public:
  zOpendeBody();
  // Destroys the ODE body (when the world still lives).
  ~zOpendeBody() override;
  // Writes nothing of its own.
  bool SaveCmds(zPersistServer* ps) override;

  // Makes an ODE body in the world at `worldPath` (refused, logged, for another class).
  void Create(const char* worldPath);
  void SetPosition(const vector3& p);
  // Refused (logged) for a matrix ODE cannot normalise.
  void SetRotation(const matrix33& m);
  // Refused (logged) for a zero or non-finite quaternion.
  void SetQuaternion(const quaternion& q);
  void SetLinearVel(const vector3& v);
  void SetAngularVel(const vector3& v);
  vector3 GetPosition();
  matrix33 GetRotation();
  quaternion GetQuaternion();
  vector3 GetLinearVel();
  vector3 GetAngularVel();
  void Enable();
  void Disable();
  bool IsEnabled();
  void SetFiniteRotationMode(int mode);
  int GetFiniteRotationMode();
  void SetFiniteRotationAxis(const vector3& a);
  vector3 GetFiniteRotationAxis();
  void SetGravityMode(bool on);
  bool GetGravityMode();
  int GetNumJoints();
  // Whether a joint connects this body and the body at `path` (false, logged, for no body).
  bool IsConnectedTo(const char* path);
  // The same, ignoring joints of ODE type `jointType`.
  bool IsConnectedToExcluding(const char* path, int jointType);

  void AddForce(const vector3& f);
  void AddTorque(const vector3& t);
  void AddRelForce(const vector3& f);
  void AddRelTorque(const vector3& t);
  void AddForceAtPos(const vector3& f, const vector3& p);
  void AddForceAtRelPos(const vector3& f, const vector3& p);
  void AddRelForceAtPos(const vector3& f, const vector3& p);
  void AddRelForceAtRelPos(const vector3& f, const vector3& p);
  vector3 GetForce();
  vector3 GetTorque();
  void SetForce(const vector3& f);
  void SetTorque(const vector3& t);
  vector3 GetRelPointPos(const vector3& p);
  vector3 GetRelPointVel(const vector3& p);
  vector3 GetPointVel(const vector3& p);
  vector3 GetPosRelPoint(const vector3& p);
  vector3 VectorToWorld(const vector3& v);
  vector3 VectorFromWorld(const vector3& v);

  // Mass commands: each builds a record and installs it, or refuses (logged).
  // A new body's mass: 1, unit inertia, centred.
  void ResetMass();
  void SetMassParams(float mass, const vector3& c, float i11, float i22, float i33, float i12, float i13, float i23);
  void SetSphereMass(float density, float radius);
  void SetSphereMassTotal(float total, float radius);
  void SetCapsuleMass(float density, int direction, float radius, float length);
  void SetCapsuleMassTotal(float total, int direction, float radius, float length);
  void SetCylinderMass(float density, int direction, float radius, float length);
  void SetCylinderMassTotal(float total, int direction, float radius, float length);
  void SetBoxMass(float density, const vector3& l);
  void SetBoxMassTotal(float total, const vector3& l);
  void AdjustMass(float total);
  void TranslateMass(const vector3& t);
  void RotateMass(const matrix33& m);
  // Adds the mass of the body at `path` (fatal for no body; refused for one without ODE body).
  void AddMassOf(const char* path);

  // Installs a caller's mass record (refused, logged, when ODE would reject it).
  bool SetMass(const dMass* m);
  void GetMass(dMass* m);
  // The ODE joint at `index` of this body, null outside the range.
  dJointID GetJoint(int index);

  // Called by the world as it dies: the ODE body is gone with it.
  void WorldDestroyed();
  // The world this body's ODE object lives in, or null.
  zOpendeWorld* GetWorld() const { return this->world; }

  // The ODE body, null before Create and after the world died.
  dBodyID id = nullptr;
  zDynAutoRef<zRoot> ref_World;

 private:
  // Asserts the handle.
  void CheckId() const;
  // The body found at `path` for the command `who` (logged and null when it is none or has no ODE body).
  zOpendeBody* OtherBody(const char* path, const char* who);
  // Installs `m` with a log line naming `who` when refused.
  void Install(const dMass& m, const char* who);

  zOpendeWorld* world = nullptr;
};
