// The angular motor joint and its commands.
#include <cstring>

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendejoints.h"
#include "opende/zopendeworld.h"
#include "zopendecmdargs.h"
#include "zopendejointtypes.h"

// Script class zopendeamotorjoint, whose superclass is zopendejoint.
Z_IMPLEMENT_CLASS(zOpendeAMotorJoint, zopendeamotorjoint, "zopendejoint")

bool zOpendeAMotorJoint::Create(const char* worldPath) {
  // If the base Create fails, no ODE joint is made. On success the motor is created in
  // this->world's ODE world and adopted.
  if (!zOpendeJoint::Create(worldPath)) return false;
  this->Adopt(zOpendeLayer::JointCreateAMotor(this->world->id));
  return true;
}

bool zOpendeAMotorJoint::CheckAxisNumber(int axis, const char* who) {
  // Axis numbers 0, 1 and 2 pass; any other number is logged and refused.
  if (axis >= 0 && axis <= 2) return true;
  z_printf("zOpendeAMotorJoint::%s: axis number %d refused, must be 0 to 2\n", who, axis);
  return false;
}

bool zOpendeAMotorJoint::AxisFrameAttached(int axis) {
  // rel 0 means the global frame and needs no body; 1 and 2 name the first and second body.
  // Example: rel 2 with only the first body attached answers false.
  const int rel = zOpendeLayer::JointGetAMotorAxisRel(this->id, axis);
  return rel <= 0 || rel > 2 || nullptr != zOpendeLayer::JointGetBody(this->id, rel - 1);
}

void zOpendeAMotorJoint::SetParam(int param, float value) {
  CHECK_JOINT();
  zOpendeLayer::JointSetAMotorParam(this->id, param, value);
}

float zOpendeAMotorJoint::GetParam(int param) {
  CHECK_JOINT();
  return zOpendeLayer::JointGetAMotorParam(this->id, param);
}

void zOpendeAMotorJoint::SetMode(const char* name) {
  CHECK_JOINT();
  // The two names map to ODE's two mode constants. Any other name, or no name, is an input error.
  if (name && 0 == std::strcmp(name, "user")) return this->SetMode(dAMotorUser);
  if (name && 0 == std::strcmp(name, "euler")) return this->SetMode(dAMotorEuler);
  z_input_error("zOpendeAMotorJoint::SetMode(): Uknown mode %s!\n", name ? name : "");
}

const char* zOpendeAMotorJoint::GetModeName() {
  CHECK_JOINT();
  // These names match the ones SetMode(const char*) takes, so a saved mode replays as written.
  switch (this->GetMode()) {
    case dAMotorUser: return "user";
    case dAMotorEuler: return "euler";
    default: z_error("zOpendeAMotorJoint::GetModeName(): Unknown mode!\n");
  }
}

void zOpendeAMotorJoint::SetMode(int mode) {
  CHECK_JOINT();
  // Only ODE's user and euler modes are passed on to ODE.
  if (mode != dAMotorUser && mode != dAMotorEuler) {
    z_printf("zOpendeAMotorJoint::SetMode: mode %d refused, must be 0 or 1\n", mode);
    return;
  }
  zOpendeLayer::JointSetAMotorMode(this->id, mode);
}

int zOpendeAMotorJoint::GetMode() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetAMotorMode(this->id);
}

void zOpendeAMotorJoint::SetNumAxes(int n) {
  CHECK_JOINT();
  // Axis counts from 0 to 3 are passed on; any other count is logged and refused.
  if (n < 0 || n > 3) {
    z_printf("zOpendeAMotorJoint::SetNumAxes: %d axes refused, must be 0 to 3\n", n);
    return;
  }
  zOpendeLayer::JointSetAMotorNumAxes(this->id, n);
}

int zOpendeAMotorJoint::GetNumAxes() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetAMotorNumAxes(this->id);
}

void zOpendeAMotorJoint::SetAxis(int axis, int rel, const vector3& a) {
  CHECK_JOINT();
  if (!CheckAxisNumber(axis, "SetAxis")) return;
  if (rel < 0 || rel > 2) {
    z_printf("zOpendeAMotorJoint::SetAxis: relative-to number %d refused, must be 0 to 2\n", rel);
    return;
  }
  // An axis relative to a body needs that body to be attached now.
  if (rel > 0 && !zOpendeLayer::JointGetBody(this->id, rel - 1)) {
    z_printf("zOpendeAMotorJoint::SetAxis: axis %d relative to body %d, which is not attached, refused\n", axis, rel);
    return;
  }
  // Euler mode measures axis 0 on the first body and axis 2 on the second.
  if (this->GetMode() == dAMotorEuler && ((axis == 0 && rel != 1) || (axis == 2 && rel != 2))) {
    z_printf("zOpendeAMotorJoint::SetAxis: in euler mode axis %d must be relative to body %d, refused\n", axis,
             axis == 0 ? 1 : 2);
    return;
  }
  if (!zopende::CheckAxis(a, "zOpendeAMotorJoint::SetAxis")) return;
  zOpendeLayer::JointSetAMotorAxis(this->id, axis, rel, a);
  // The unit direction is cached in its body's own frame, or in the world frame for rel 0.
  // AxesReadable can then turn it back into world space after the bodies move, without asking ODE.
  vector3 n = a;
  n.Normalize();
  this->localAxis[axis] = rel > 0 ? zOpendeLayer::BodyVectorFromWorld(zOpendeLayer::JointGetBody(this->id, rel - 1), n) : n;
  // AxesReadable needs this mark on axes 0 and 2 in euler mode.
  this->axisSet[axis] = true;
}

bool zOpendeAMotorJoint::AxesReadable() {
  // User mode is always readable. Euler mode needs both bodies, axes 0 and 2 set relative to
  // bodies 1 and 2, and those two axes not parallel in world space. Example: both cached along x,
  // with the bodies aligned, gives parallel axes and answers false.
  if (zOpendeLayer::JointGetAMotorMode(this->id) != dAMotorEuler) return true;
  dBodyID b1 = zOpendeLayer::JointGetBody(this->id, 0);
  dBodyID b2 = zOpendeLayer::JointGetBody(this->id, 1);
  if (!b1 || !b2 || !this->axisSet[0] || !this->axisSet[2]) return false;
  if (zOpendeLayer::JointGetAMotorAxisRel(this->id, 0) != 1 || zOpendeLayer::JointGetAMotorAxisRel(this->id, 2) != 2)
    return false;
  return !zopende::Parallel(zOpendeLayer::BodyVectorToWorld(b1, this->localAxis[0]),
                            zOpendeLayer::BodyVectorToWorld(b2, this->localAxis[2]));
}

vector3 zOpendeAMotorJoint::GetAxis(int axis) {
  CHECK_JOINT();
  // Each refusal answers the zero vector.
  if (!CheckAxisNumber(axis, "GetAxis")) return vector3(0, 0, 0);
  if (!this->AxisFrameAttached(axis)) {
    z_printf("zOpendeAMotorJoint::GetAxis: axis %d is relative to a body no longer attached\n", axis);
    return vector3(0, 0, 0);
  }
  if (!this->AxesReadable()) {
    z_printf("zOpendeAMotorJoint::GetAxis: euler mode without independent axes 0 and 2 on both bodies\n");
    return vector3(0, 0, 0);
  }
  return zOpendeLayer::JointGetAMotorAxis(this->id, axis);
}

int zOpendeAMotorJoint::GetAxisRel(int axis) {
  CHECK_JOINT();
  // A bad axis number answers 0.
  if (!CheckAxisNumber(axis, "GetAxisRel")) return 0;
  return zOpendeLayer::JointGetAMotorAxisRel(this->id, axis);
}

void zOpendeAMotorJoint::SetAngle(int axis, float angle) {
  CHECK_JOINT();
  if (!CheckAxisNumber(axis, "SetAngle")) return;
  // In euler mode ODE computes the angles, so only user mode accepts them.
  if (this->GetMode() != dAMotorUser) {
    z_printf("zOpendeAMotorJoint::SetAngle: angles are set in user mode only, refused\n");
    return;
  }
  zOpendeLayer::JointSetAMotorAngle(this->id, axis, angle);
}

float zOpendeAMotorJoint::GetAngle(int axis) {
  CHECK_JOINT();
  if (!CheckAxisNumber(axis, "GetAngle")) return 0.0f;
  return zOpendeLayer::JointGetAMotorAngle(this->id, axis);
}

float zOpendeAMotorJoint::GetAngleRate(int axis) {
  CHECK_JOINT();
  if (!CheckAxisNumber(axis, "GetAngleRate")) return 0.0f;
  // The rate is the axis dotted with the first body's angular velocity minus the second's, or the
  // first body's alone when there is no second body. Example: axis (0,0,1) with velocities (0,0,2)
  // and (0,0,0.5) gives 1.5. With no first body, or an unreadable axis, the answer is 0.
  dBodyID b1 = zOpendeLayer::JointGetBody(this->id, 0);
  if (!b1 || !this->AxisFrameAttached(axis) || !this->AxesReadable()) return 0.0f;
  const vector3 a = zOpendeLayer::JointGetAMotorAxis(this->id, axis);
  vector3 w = zOpendeLayer::BodyGetAngularVel(b1);
  dBodyID b2 = zOpendeLayer::JointGetBody(this->id, 1);
  if (b2) w -= zOpendeLayer::BodyGetAngularVel(b2);
  return a.x * w.x + a.y * w.y + a.z * w.z;
}

const char* zOpendeAMotorJoint::StepBlocker() {
  // Null means the joint does not block a step; otherwise the text says why it does. A motor
  // attached to no body never blocks.
  if (zOpendeLayer::JointGetAMotorMode(this->id) != dAMotorEuler) return nullptr;
  if (!zOpendeLayer::JointGetBody(this->id, 0) && !zOpendeLayer::JointGetBody(this->id, 1)) return nullptr;
  return this->AxesReadable() ? nullptr : "is an euler motor without independent axes 0 and 2";
}

bool zOpendeAMotorJoint::SaveCmds(zPersistServer* ps) {
  // Command order matters on replay. SetNumAxes and SetMode come before SetAxis, whose euler rule
  // reads the mode, and before SetAngle, which only user mode accepts.
  if (!zOpendeJoint::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'N', 'A', '_'));
  cmd->In()->SetI(this->GetNumAxes());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'M', '_', '_'));
  cmd->In()->SetS(this->GetModeName());
  ps->PutCmd(cmd);
  const bool user = this->GetMode() == dAMotorUser;
  const bool readable = this->AxesReadable();
  for (int axis = 0; axis < 3; axis++) {
    // An axis never set (zero direction) has nothing to restore; euler mode computes axis 1.
    const bool own = user || axis != 1;
    // A direction that cannot be read, or that is zero, writes no axis command.
    const vector3 dir = (own && readable && this->AxisFrameAttached(axis))
                            ? zOpendeLayer::JointGetAMotorAxis(this->id, axis) : vector3(0, 0, 0);
    if (zOpendeLayer::IsValidAxis(dir)) {
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', '_', '_'));
      cmd->In()->SetI(axis);
      // The relative-to number is read back from ODE and written with the world direction,
      // matching SetAxis' arguments.
      cmd->In()->SetI(this->GetAxisRel(axis));
      zopende::SetV3(cmd, dir);
      ps->PutCmd(cmd);
    }
    // Angles are the script's only in user mode; euler mode computes them.
    if (user) {
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'N', 'G'));
      cmd->In()->SetI(axis);
      cmd->In()->SetF(this->GetAngle(axis));
      ps->PutCmd(cmd);
    }
    // Each axis's motor parameters are written after its axis and angle.
    this->SaveParams(ps, axis);
  }
  return true;
}

namespace zopendeamotorjoint_main {
namespace {

zOpendeAMotorJoint* M(zObject* o) { return static_cast<zOpendeAMotorJoint*>(o); }
void n_SetMode(zObject* o, zCmd* cmd) { M(o)->SetMode(cmd->In()->GetS()); }
void n_GetMode(zObject* o, zCmd* cmd) { cmd->Out()->SetS(M(o)->GetModeName()); }
void n_SetNumAxes(zObject* o, zCmd* cmd) { M(o)->SetNumAxes(cmd->In()->GetI()); }
void n_GetNumAxes(zObject* o, zCmd* cmd) { cmd->Out()->SetI(M(o)->GetNumAxes()); }
void n_SetAxis(zObject* o, zCmd* cmd) {
  // Reading into locals first fixes the order in which arguments come off the command; inside a
  // single call expression that order would be unspecified.
  const int axis = cmd->In()->GetI();
  const int rel = cmd->In()->GetI();
  M(o)->SetAxis(axis, rel, zopende::InV3(cmd));
}
void n_GetAxis(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, M(o)->GetAxis(cmd->In()->GetI())); }
void n_GetAxisRel(zObject* o, zCmd* cmd) { cmd->Out()->SetI(M(o)->GetAxisRel(cmd->In()->GetI())); }
void n_SetAngle(zObject* o, zCmd* cmd) {
  // Same reason: the axis must be read before the angle.
  const int axis = cmd->In()->GetI();
  M(o)->SetAngle(axis, cmd->In()->GetF());
}
void n_GetAngle(zObject* o, zCmd* cmd) { cmd->Out()->SetF(M(o)->GetAngle(cmd->In()->GetI())); }
void n_GetAngleRate(zObject* o, zCmd* cmd) { cmd->Out()->SetF(M(o)->GetAngleRate(cmd->In()->GetI())); }

}  // namespace
}  // namespace zopendeamotorjoint_main

void zopendeamotorjoint_initcmds(zClass* cl) {
  using namespace zopendeamotorjoint_main;
  cl->BeginCmds();
  // The codes SM__, SNA_, SA__ and SANG are the ones SaveCmds writes, so saved scripts replay
  // through these handlers. Each prototype string gives the output types, the name and the input
  // types.
  cl->AddCmd("v_SetMode_s", Z_FOURCC('S', 'M', '_', '_'), n_SetMode);
  cl->AddCmd("s_GetMode_v", Z_FOURCC('G', 'M', '_', '_'), n_GetMode);
  cl->AddCmd("v_SetNumAxes_i", Z_FOURCC('S', 'N', 'A', '_'), n_SetNumAxes);
  cl->AddCmd("i_GetNumAxes_v", Z_FOURCC('G', 'N', 'A', '_'), n_GetNumAxes);
  cl->AddCmd("v_SetAxis_iifff", Z_FOURCC('S', 'A', '_', '_'), n_SetAxis);
  cl->AddCmd("fff_GetAxis_i", Z_FOURCC('G', 'A', '_', '_'), n_GetAxis);
  cl->AddCmd("i_GetAxisRel_i", Z_FOURCC('G', 'A', 'R', '_'), n_GetAxisRel);
  cl->AddCmd("v_SetAngle_if", Z_FOURCC('S', 'A', 'N', 'G'), n_SetAngle);
  cl->AddCmd("f_GetAngle_i", Z_FOURCC('G', 'A', 'N', 'G'), n_GetAngle);
  cl->AddCmd("f_GetAngleRate_i", Z_FOURCC('G', 'A', 'R', 'T'), n_GetAngleRate);
  cl->EndCmds();
}
