/*
  zOpendeJoint (script class "zopendejoint"): the base of the scriptable
  ODE joints. It owns one ODE joint (made by a subclass's Create in the world
  named by path), attaches it to two bodies named by path ("none" for the
  static environment), sets and reads ODE's joint parameters by name and
  axis ("lostop" ... "suspensioncfm", axis 0 to 2) and saves 'CREA' and
  'AT__'; each joint type appends its own state.

      new zopendehingejoint /phys/hinge
      /phys/hinge.Create /phys/world
      /phys/hinge.AttachTo /phys/door none
      /phys/hinge.SetParam fmax 0 100

  A plain "zopendejoint" makes no ODE joint. Attaching one body twice, a body
  without ODE body or a body of another world is refused with a log line.
*/
#pragma once

#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "mathlib/vector.h"
#include "opende/zopendelayer.h"
#include "util/zstring.h"

class zOpendeWorld;

class zOpendeJoint : public zRoot {
 public:
  // Number of parameter names.
  static const int NumParams = 11;
  // The parameter names in table (and save) order.
  static const char* const ParamNames[NumParams];

  zOpendeJoint();
  // Destroys the ODE joint (when the world still lives).
  ~zOpendeJoint() override;
  // 'CREA' (when a world path was given) and 'AT__'.
  bool SaveCmds(zPersistServer* ps) override;

  // Records and checks the world path; the subclass then makes its joint. Refused (logged) for another class.
  virtual bool Create(const char* worldPath);
  // Sets ODE parameter `param` (name constant + dParamGroup * axis); ignored here.
  virtual void SetParam(int param, float value);
  // Reads ODE parameter `param`; 0 here.
  virtual float GetParam(int param);
  // Why ODE would stop the process stepping this joint as it is, or null when it can step.
  virtual const char* StepBlocker();

  // Attaches to the bodies at the two paths ("none" for no body).
  void AttachTo(const char* body1, const char* body2);
  // The type name: "ball", "hinge", ..., "uknown".
  const char* GetJointType();
  // The recorded path of body 0 or 1.
  const char* GetBodyName(int index);
  bool IsFeedbackEnabled();
  // Force 1, torque 1, force 2, torque 2 (fatal without a feedback record).
  void GetFeedback(vector3& f1, vector3& t1, vector3& f2, vector3& t2);
  // By name and axis; the name must be one of ParamNames (fatal otherwise), the axis 0 to 2.
  void SetParam(const char* name, int axis, float value);
  float GetParam(const char* name, int axis);

  void AttachToIds(dBodyID body1, dBodyID body2);
  void SetData(void* data);
  void* GetData();
  int GetType();
  dBodyID GetBodyId(int index);
  void SetFeedbackRecord(dJointFeedback* record);
  dJointFeedback* GetFeedbackRecord();

  // Called by the world as it dies: the ODE joint is gone with it.
  void WorldDestroyed();

  // The ODE joint, null before Create and after the world died.
  dJointID id = nullptr;
  zDynAutoRef<zRoot> ref_World;
  zString body1Name;
  zString body2Name;

 protected:
  // Asserts the handle.
  void CheckId() const;
  // Stores the subclass's new joint.
  void Adopt(dJointID joint);
  // The world that Create found.
  zOpendeWorld* world = nullptr;
  // Appends the eleven 'SP__' commands of `axis`.
  void SaveParams(zPersistServer* ps, int axis);

 private:
  // The index of `name` in ParamNames; a fatal error naming SetParam or GetParam when none.
  static int ParamIndex(const char* name, bool forSet);
  // Whether a world path was ever given.
  bool hasWorldPath = false;
};
