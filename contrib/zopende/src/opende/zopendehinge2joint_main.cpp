// The hinge-2 joint and its commands.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendejoints.h"
#include "opende/zopendeworld.h"
#include "zopendecmdargs.h"
#include "zopendejointtypes.h"

Z_IMPLEMENT_CLASS(zOpendeHinge2Joint, zopendehinge2joint, "zopendejoint")

namespace {

// ODE reads and sets a hinge-2's axes only with both bodies attached.
bool BothBodies(dJointID j, const char* who) {
  // Body slots 0 and 1 must both be non-null; otherwise a message names the refused method.
  if (zOpendeLayer::JointGetBody(j, 0) && zOpendeLayer::JointGetBody(j, 1)) return true;
  z_printf("zOpendeHinge2Joint::%s: the joint needs both bodies attached, refused\n", who);
  return false;
}

}  // namespace

// The base Create looks up the world and registers with it; on failure no ODE joint is made and
// false is returned.
bool zOpendeHinge2Joint::Create(const char* worldPath) {
  if (!zOpendeJoint::Create(worldPath)) return false;
  this->Adopt(zOpendeLayer::JointCreateHinge2(this->world->id));
  return true;
}

// The param already carries its axis offset, added by zOpendeJoint::SetParam(name, axis, value).
void zOpendeHinge2Joint::SetParam(int param, float value) {
  CHECK_JOINT();
  zOpendeLayer::JointSetHinge2Param(this->id, param, value);
}

float zOpendeHinge2Joint::GetParam(int param) {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHinge2Param(this->id, param);
}

void zOpendeHinge2Joint::SetAnchor(const vector3& a) {
  CHECK_JOINT();
  zOpendeLayer::JointSetHinge2Anchor(this->id, a);
}

vector3 zOpendeHinge2Joint::GetAnchor() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHinge2Anchor(this->id);
}

// The second anchor is read separately from GetAnchor; the hinge-2 has one of each.
vector3 zOpendeHinge2Joint::GetAnchor2() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHinge2Anchor2(this->id);
}

// Checks run in order: a valid axis, then both bodies, then a parallel test against the current
// axis 2. Without that test, setting axis 1 could leave both axes parallel.
void zOpendeHinge2Joint::SetAxis1(const vector3& a) {
  CHECK_JOINT();
  if (!zopende::CheckAxis(a, "zOpendeHinge2Joint::SetAxis1") || !BothBodies(this->id, "SetAxis1")) return;
  const vector3 axis2 = zOpendeLayer::JointGetHinge2Axis2(this->id);
  // For example, with axis 2 at (0,0,1), a new axis 1 of (0,0,1) is parallel, so axis 2 is
  // replaced by a perpendicular computed from the new axis and the old axis 1. Both axes are then
  // set in one call.
  if (zopende::Parallel(a, axis2)) {
    // Axis 2 turns out of the way (a saved joint sets its own axis 2 next).
    const vector3 turned = zopende::Perpendicular(a, zOpendeLayer::JointGetHinge2Axis1(this->id));
    z_printf("zOpendeHinge2Joint::SetAxis1: parallel to axis 2, which turns to %g %g %g\n", (double)turned.x,
             (double)turned.y, (double)turned.z);
    zOpendeLayer::JointSetHinge2Axes(this->id, &a, &turned);
    return;
  }
  // A null second axis leaves axis 2 as ODE holds it.
  zOpendeLayer::JointSetHinge2Axes(this->id, &a, nullptr);
}

vector3 zOpendeHinge2Joint::GetAxis1() {
  CHECK_JOINT();
  // Without both bodies the axes cannot be read, and a zero vector is returned.
  if (!BothBodies(this->id, "GetAxis1")) return vector3(0, 0, 0);
  return zOpendeLayer::JointGetHinge2Axis1(this->id);
}

// Unlike SetAxis1, a parallel axis 2 is refused outright; axis 1 is never turned to make room.
void zOpendeHinge2Joint::SetAxis2(const vector3& a) {
  CHECK_JOINT();
  if (!zopende::CheckAxis(a, "zOpendeHinge2Joint::SetAxis2") || !BothBodies(this->id, "SetAxis2")) return;
  if (zopende::Parallel(a, zOpendeLayer::JointGetHinge2Axis1(this->id))) {
    z_printf("zOpendeHinge2Joint::SetAxis2: parallel to axis 1, refused\n");
    return;
  }
  zOpendeLayer::JointSetHinge2Axes(this->id, nullptr, &a);
}

vector3 zOpendeHinge2Joint::GetAxis2() {
  CHECK_JOINT();
  if (!BothBodies(this->id, "GetAxis2")) return vector3(0, 0, 0);
  return zOpendeLayer::JointGetHinge2Axis2(this->id);
}

float zOpendeHinge2Joint::GetAngle1() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHinge2Angle1(this->id);
}

float zOpendeHinge2Joint::GetAngle1Rate() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHinge2Angle1Rate(this->id);
}

float zOpendeHinge2Joint::GetAngle2Rate() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHinge2Angle2Rate(this->id);
}

// The base writes CREA and the AT attach first, so both bodies are attached when SAX1 and SAX2
// replay. SAX1 precedes SAX2, so an axis 2 turned by SetAxis1 on reload is then set to its saved
// value.
bool zOpendeHinge2Joint::SaveCmds(zPersistServer* ps) {
  if (!zOpendeJoint::SaveCmds(ps)) return false;
  // The anchor is saved even without bodies, since SetAnchor does not check them.
  zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'N', 'C'), this->GetAnchor());
  // Without bodies the axes have no frame to be read in.
  if (zOpendeLayer::JointGetBody(this->id, 0) && zOpendeLayer::JointGetBody(this->id, 1)) {
    zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'X', '1'), this->GetAxis1());
    zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'X', '2'), this->GetAxis2());
  }
  // Hinge-2 saves its parameters for all three axes, so 33 SP commands of 11 names each.
  for (int axis = 0; axis < 3; axis++) this->SaveParams(ps, axis);
  return true;
}

namespace zopendehinge2joint_main {
namespace {

// The cast is unchecked; the handlers rely on being registered only on the hinge-2 class.
zOpendeHinge2Joint* H(zObject* o) { return static_cast<zOpendeHinge2Joint*>(o); }
void n_SetAnchor(zObject* o, zCmd* cmd) { H(o)->SetAnchor(zopende::InV3(cmd)); }
void n_GetAnchor(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, H(o)->GetAnchor()); }
void n_GetAnchor2(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, H(o)->GetAnchor2()); }
void n_SetAxis1(zObject* o, zCmd* cmd) { H(o)->SetAxis1(zopende::InV3(cmd)); }
void n_GetAxis1(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, H(o)->GetAxis1()); }
void n_SetAxis2(zObject* o, zCmd* cmd) { H(o)->SetAxis2(zopende::InV3(cmd)); }
void n_GetAxis2(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, H(o)->GetAxis2()); }
void n_GetAngle1(zObject* o, zCmd* cmd) { cmd->Out()->SetF(H(o)->GetAngle1()); }
void n_GetAngle1Rate(zObject* o, zCmd* cmd) { cmd->Out()->SetF(H(o)->GetAngle1Rate()); }
void n_GetAngle2Rate(zObject* o, zCmd* cmd) { cmd->Out()->SetF(H(o)->GetAngle2Rate()); }

}  // namespace
}  // namespace zopendehinge2joint_main

// SANC, SAX1 and SAX2 are the codes SaveCmds writes, so they must stay bound to these handlers.
// Parameters use the SP command inherited from the joint base.
void zopendehinge2joint_initcmds(zClass* cl) {
  using namespace zopendehinge2joint_main;
  cl->BeginCmds();
  cl->AddCmd("v_SetAnchor_fff", Z_FOURCC('S', 'A', 'N', 'C'), n_SetAnchor);
  cl->AddCmd("fff_GetAnchor_v", Z_FOURCC('G', 'A', 'N', 'C'), n_GetAnchor);
  cl->AddCmd("fff_GetAnchor2_v", Z_FOURCC('G', 'A', 'N', '2'), n_GetAnchor2);
  cl->AddCmd("v_SetAxis1_fff", Z_FOURCC('S', 'A', 'X', '1'), n_SetAxis1);
  cl->AddCmd("fff_GetAxis1_v", Z_FOURCC('G', 'A', 'X', '1'), n_GetAxis1);
  cl->AddCmd("v_SetAxis2_fff", Z_FOURCC('S', 'A', 'X', '2'), n_SetAxis2);
  cl->AddCmd("fff_GetAxis2_v", Z_FOURCC('G', 'A', 'X', '2'), n_GetAxis2);
  cl->AddCmd("f_GetAngle1_v", Z_FOURCC('G', 'A', '1', '_'), n_GetAngle1);
  cl->AddCmd("f_GetAngle1Rate_v", Z_FOURCC('G', 'A', '1', 'R'), n_GetAngle1Rate);
  cl->AddCmd("f_GetAngle2Rate_v", Z_FOURCC('G', 'A', '2', 'R'), n_GetAngle2Rate);
  cl->EndCmds();
}
