/*
  The scriptable ODE joint types, all derived from zOpendeJoint: each makes
  its ODE joint in Create, maps the virtual parameter access to its type's
  ODE functions (ball and fixed joints ignore parameters) and adds its
  anchors, axes, angles and motor settings as commands and to its save.

      new zopendeuniversaljoint /phys/u
      /phys/u.Create /phys/world
      /phys/u.AttachTo /phys/a /phys/b
      /phys/u.SetAnchor 0 1 0

  A zero or non-finite axis is refused with a log line; so are an axis 2
  parallel to axis 1 (universal, hinge-2; an axis 1 set parallel to axis 2
  turns axis 2 to stay independent, so saved joints reload), hinge-2 axes
  without both bodies and a hinge-2 attached to one body. The angular motor
  refuses axis numbers outside 0 to 2, axis counts outside 0 to 3, an axis
  relative to a body that is not attached, in euler mode relativities other
  than ODE's (axis 0 to body 1, axis 2 to body 2), and SetAngle outside user
  mode; its angle rate is computed here from the bodies' velocities.
*/
#pragma once

#include "opende/zopendejoint.h"

class zOpendeUniversalJoint : public zOpendeJoint {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  bool Create(const char* worldPath) override;
  void SetParam(int param, float value) override;
  float GetParam(int param) override;
  using zOpendeJoint::GetParam;
  using zOpendeJoint::SetParam;
  void SetAnchor(const vector3& a);
  vector3 GetAnchor();
  vector3 GetAnchor2();
  void SetAxis1(const vector3& a);
  vector3 GetAxis1();
  void SetAxis2(const vector3& a);
  vector3 GetAxis2();
};

class zOpendeSliderJoint : public zOpendeJoint {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  bool Create(const char* worldPath) override;
  void SetParam(int param, float value) override;
  float GetParam(int param) override;
  using zOpendeJoint::GetParam;
  using zOpendeJoint::SetParam;
  void SetAxis(const vector3& a);
  vector3 GetAxis();
  float GetPosition();
  float GetPositionRate();
};

class zOpendeHingeJoint : public zOpendeJoint {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  bool Create(const char* worldPath) override;
  void SetParam(int param, float value) override;
  float GetParam(int param) override;
  using zOpendeJoint::GetParam;
  using zOpendeJoint::SetParam;
  void SetAnchor(const vector3& a);
  void SetAxis(const vector3& a);
  vector3 GetAnchor();
  vector3 GetAnchor2();
  vector3 GetAxis();
  float GetAngle();
  float GetAngleRate();
};

class zOpendeHinge2Joint : public zOpendeJoint {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  bool Create(const char* worldPath) override;
  void SetParam(int param, float value) override;
  float GetParam(int param) override;
  using zOpendeJoint::GetParam;
  using zOpendeJoint::SetParam;
  void SetAnchor(const vector3& a);
  vector3 GetAnchor();
  vector3 GetAnchor2();
  void SetAxis1(const vector3& a);
  vector3 GetAxis1();
  void SetAxis2(const vector3& a);
  vector3 GetAxis2();
  float GetAngle1();
  float GetAngle1Rate();
  float GetAngle2Rate();
};

class zOpendeFixedJoint : public zOpendeJoint {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  bool Create(const char* worldPath) override;
  // Holds the bodies at their current relative placement.
  void Fix();
};

class zOpendeBallJoint : public zOpendeJoint {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  bool Create(const char* worldPath) override;
  void SetAnchor(const vector3& a);
  vector3 GetAnchor();
  vector3 GetAnchor2();
};

class zOpendeAMotorJoint : public zOpendeJoint {
 public:
  bool SaveCmds(zPersistServer* ps) override;
  bool Create(const char* worldPath) override;
  void SetParam(int param, float value) override;
  float GetParam(int param) override;
  using zOpendeJoint::GetParam;
  using zOpendeJoint::SetParam;
  // "user" or "euler" (fatal otherwise).
  void SetMode(const char* name);
  // "user" or "euler".
  const char* GetModeName();
  // By number: 0 user, 1 euler.
  void SetMode(int mode);
  int GetMode();
  void SetNumAxes(int n);
  int GetNumAxes();
  void SetAxis(int axis, int rel, const vector3& a);
  vector3 GetAxis(int axis);
  int GetAxisRel(int axis);
  void SetAngle(int axis, float angle);
  float GetAngle(int axis);
  // axis . (w1 - w2), 0 without a first body.
  float GetAngleRate(int axis);
  // In euler mode, attached, axes 0 and 2 must be set and not parallel.
  const char* StepBlocker() override;

 private:
  // True for 0 to 2 (logged otherwise with `who`).
  static bool CheckAxisNumber(int axis, const char* who);
  // Whether the axis's relativity refers to a body that is attached.
  bool AxisFrameAttached(int axis);
  // Whether ODE can read the axes: always in user mode; in euler mode when axes 0 and 2 are set
  // on the first and second body and do not point the same way.
  bool AxesReadable();

  // The axes as last set, in the frame of their body (or the world's), for the euler checks.
  vector3 localAxis[3];
  bool axisSet[3] = {false, false, false};
};
