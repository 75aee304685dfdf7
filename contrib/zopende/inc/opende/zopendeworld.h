/*
  zOpendeWorld (script class "zopendeworld"): one ODE world as a named
  object. Scripts set its gravity, ERP, CFM, quick-step iterations and
  auto-disable settings (all kept by ODE and read back from it) and advance
  it with Step, QuickStep or StepFast1; saving writes the nine settings as
  commands.

      /phys/world.SetGravity 0 -9.81 0
      /phys/world.Step 0.01

  Bodies and joints made in the world register with it; when the world dies
  first, ODE frees their objects with it and the world tells each of them to
  forget its handle (their commands then fail the handle assertion).
*/
#pragma once

#include <vector>

#include "kernel/zroot.h"
#include "mathlib/vector.h"
#include "opende/zopendelayer.h"

class zOpendeBody;
class zOpendeJoint;

class zOpendeWorld : public zRoot {
 public:
  // Creates the ODE world with ODE's defaults.
  zOpendeWorld();
  // Tells the bodies and joints, then destroys the ODE world.
  ~zOpendeWorld() override;
  // Writes the nine settings in order.
  bool SaveCmds(zPersistServer* ps) override;

  void SetGravity(const vector3& g);
  vector3 GetGravity();
  void SetERP(float erp);
  float GetERP();
  void SetCFM(float cfm);
  float GetCFM();
  // One step of the exact solver; a step size not above 0, or a joint ODE cannot step
  // (an angular motor in euler mode without independent axes 0 and 2), is refused (logged).
  void Step(float stepSize);
  // One step of the iterative solver; a step size not above 0 is refused (logged).
  void QuickStep(float stepSize);
  void SetQuickStepNumIterations(int n);
  int GetQuickStepNumIterations();
  // The force that applies `impulse` within one step; a step size not above 0 answers 0 (logged).
  vector3 ImpulseToForce(float stepSize, const vector3& impulse);
  // A quick step with `maxIterations`, the world's iteration count restored afterwards.
  void StepFast1(float stepSize, int maxIterations);
  void SetAutoDisableFlag(int flag);
  int GetAutoDisableFlag();
  void SetAutoDisableLinearThreshold(float t);
  float GetAutoDisableLinearThreshold();
  void SetAutoDisableAngularThreshold(float t);
  float GetAutoDisableAngularThreshold();
  void SetAutoDisableSteps(int n);
  int GetAutoDisableSteps();
  void SetAutoDisableTime(float t);
  float GetAutoDisableTime();

  // Bodies and joints with an ODE object in this world (called by them).
  void AddBody(zOpendeBody* body);
  void RemBody(zOpendeBody* body);
  void AddJoint(zOpendeJoint* joint);
  void RemJoint(zOpendeJoint* joint);

  // The ODE world.
  dWorldID id = nullptr;

 private:
  // False, logged, when a joint of the world is in a state ODE would stop the process on.
  bool JointsCanStep(const char* who);

  zOpendeUse odeUse;
  std::vector<zOpendeBody*> bodies;
  std::vector<zOpendeJoint*> joints;
  bool stepFastLogged = false;
};
