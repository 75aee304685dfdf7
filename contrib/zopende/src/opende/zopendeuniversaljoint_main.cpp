// The universal joint and its commands.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendejoints.h"
#include "opende/zopendeworld.h"
#include "zopendecmdargs.h"
#include "zopendejointtypes.h"

Z_IMPLEMENT_CLASS(zOpendeUniversalJoint, zopendeuniversaljoint, "zopendejoint")

bool zOpendeUniversalJoint::Create(const char* worldPath) {
  // The ODE joint is made in this->world, so the base Create must succeed first.
  if (!zOpendeJoint::Create(worldPath)) return false;
  // The null second argument creates the joint outside any joint group.
  this->Adopt(zOpendeLayer::JointCreateUniversal(this->world->id, nullptr));
  return true;
}

void zOpendeUniversalJoint::SetParam(int param, float value) {
  CHECK_JOINT();
  zOpendeLayer::JointSetUniversalParam(this->id, param, value);
}

float zOpendeUniversalJoint::GetParam(int param) {
  CHECK_JOINT();
  return zOpendeLayer::JointGetUniversalParam(this->id, param);
}

void zOpendeUniversalJoint::SetAnchor(const vector3& a) {
  CHECK_JOINT();
  zOpendeLayer::JointSetUniversalAnchor(this->id, a);
}

vector3 zOpendeUniversalJoint::GetAnchor() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetUniversalAnchor(this->id);
}

vector3 zOpendeUniversalJoint::GetAnchor2() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetUniversalAnchor2(this->id);
}

void zOpendeUniversalJoint::SetAxis1(const vector3& a) {
  CHECK_JOINT();
  // An axis that CheckAxis rejects leaves the joint unchanged.
  if (!zopende::CheckAxis(a, "zOpendeUniversalJoint::SetAxis1")) return;
  // Instead of refusing, both axes are set at once, with axis 2 replaced by the direction that
  // Perpendicular returns. SetAxis2, in contrast, refuses a parallel axis.
  if (zopende::Parallel(a, this->GetAxis2())) {
    // Axis 2 turns out of the way (a saved joint sets its own axis 2 next).
    const vector3 turned = zopende::Perpendicular(a, this->GetAxis1());
    z_printf("zOpendeUniversalJoint::SetAxis1: parallel to axis 2, which turns to %g %g %g\n", (double)turned.x,
             (double)turned.y, (double)turned.z);
    zOpendeLayer::JointSetUniversalAxes(this->id, a, turned);
    return;
  }
  zOpendeLayer::JointSetUniversalAxis1(this->id, a);
}

vector3 zOpendeUniversalJoint::GetAxis1() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetUniversalAxis1(this->id);
}

void zOpendeUniversalJoint::SetAxis2(const vector3& a) {
  CHECK_JOINT();
  if (!zopende::CheckAxis(a, "zOpendeUniversalJoint::SetAxis2")) return;
  // A parallel axis 2 is refused and the existing one stays.
  if (zopende::Parallel(a, this->GetAxis1())) {
    z_printf("zOpendeUniversalJoint::SetAxis2: parallel to axis 1, refused\n");
    return;
  }
  zOpendeLayer::JointSetUniversalAxis2(this->id, a);
}

vector3 zOpendeUniversalJoint::GetAxis2() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetUniversalAxis2(this->id);
}

// Axis 1 is saved before axis 2. On load, SetAxis1 may turn axis 2 aside, and the SetAxis2 that
// follows restores the saved one.
bool zOpendeUniversalJoint::SaveCmds(zPersistServer* ps) {
  if (!zOpendeJoint::SaveCmds(ps)) return false;
  zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'N', 'C'), this->GetAnchor());
  zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'X', '1'), this->GetAxis1());
  zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'X', '2'), this->GetAxis2());
  // Parameters are saved once for each axis number from 0 to 2, through the joint base class.
  for (int axis = 0; axis < 3; axis++) this->SaveParams(ps, axis);
  return true;
}

namespace zopendeuniversaljoint_main {
namespace {

// The handlers are registered only on the universal joint class, so the object is cast without a
// check.
zOpendeUniversalJoint* U(zObject* o) { return static_cast<zOpendeUniversalJoint*>(o); }
void n_SetAnchor(zObject* o, zCmd* cmd) { U(o)->SetAnchor(zopende::InV3(cmd)); }
void n_GetAnchor(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, U(o)->GetAnchor()); }
void n_GetAnchor2(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, U(o)->GetAnchor2()); }
void n_SetAxis1(zObject* o, zCmd* cmd) { U(o)->SetAxis1(zopende::InV3(cmd)); }
void n_GetAxis1(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, U(o)->GetAxis1()); }
void n_SetAxis2(zObject* o, zCmd* cmd) { U(o)->SetAxis2(zopende::InV3(cmd)); }
void n_GetAxis2(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, U(o)->GetAxis2()); }

}  // namespace
}  // namespace zopendeuniversaljoint_main

// Vector commands take or return three floats, as in v_SetAxis1_fff and fff_GetAxis1_v. Axis and
// anchor setters reuse the codes that SaveCmds writes.
void zopendeuniversaljoint_initcmds(zClass* cl) {
  using namespace zopendeuniversaljoint_main;
  cl->BeginCmds();
  cl->AddCmd("v_SetAnchor_fff", Z_FOURCC('S', 'A', 'N', 'C'), n_SetAnchor);
  cl->AddCmd("fff_GetAnchor_v", Z_FOURCC('G', 'A', 'N', 'C'), n_GetAnchor);
  cl->AddCmd("fff_GetAnchor2_v", Z_FOURCC('G', 'A', 'N', '2'), n_GetAnchor2);
  cl->AddCmd("v_SetAxis1_fff", Z_FOURCC('S', 'A', 'X', '1'), n_SetAxis1);
  cl->AddCmd("fff_GetAxis1_v", Z_FOURCC('G', 'A', 'X', '1'), n_GetAxis1);
  cl->AddCmd("v_SetAxis2_fff", Z_FOURCC('S', 'A', 'X', '2'), n_SetAxis2);
  cl->AddCmd("fff_GetAxis2_v", Z_FOURCC('G', 'A', 'X', '2'), n_GetAxis2);
  cl->EndCmds();
}
