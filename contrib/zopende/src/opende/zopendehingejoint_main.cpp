// The hinge joint and its commands.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendejoints.h"
#include "opende/zopendeworld.h"
#include "zopendecmdargs.h"
#include "zopendejointtypes.h"

Z_IMPLEMENT_CLASS(zOpendeHingeJoint, zopendehingejoint, "zopendejoint")

bool zOpendeHingeJoint::Create(const char* worldPath) {
  // On a failed base Create, no ODE hinge is made and false is returned.
  if (!zOpendeJoint::Create(worldPath)) return false;
  this->Adopt(zOpendeLayer::JointCreateHinge(this->world->id));
  return true;
}

// The param arrives with its axis offset already added; any ODE constant passes straight through.
void zOpendeHingeJoint::SetParam(int param, float value) {
  CHECK_JOINT();
  zOpendeLayer::JointSetHingeParam(this->id, param, value);
}

float zOpendeHingeJoint::GetParam(int param) {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHingeParam(this->id, param);
}

void zOpendeHingeJoint::SetAnchor(const vector3& a) {
  CHECK_JOINT();
  zOpendeLayer::JointSetHingeAnchor(this->id, a);
}

// Only an axis that passes CheckAxis reaches ODE; otherwise the current axis stays.
void zOpendeHingeJoint::SetAxis(const vector3& a) {
  CHECK_JOINT();
  if (zopende::CheckAxis(a, "zOpendeHingeJoint::SetAxis")) zOpendeLayer::JointSetHingeAxis(this->id, a);
}

vector3 zOpendeHingeJoint::GetAnchor() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHingeAnchor(this->id);
}

// The anchor as measured from the second body, read separately from GetAnchor.
vector3 zOpendeHingeJoint::GetAnchor2() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHingeAnchor2(this->id);
}

vector3 zOpendeHingeJoint::GetAxis() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHingeAxis(this->id);
}

float zOpendeHingeJoint::GetAngle() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHingeAngle(this->id);
}

float zOpendeHingeJoint::GetAngleRate() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetHingeAngleRate(this->id);
}

// After the base's CREA and AT, it writes the anchor, then the axis, then the 11 parameters of
// axis 0 only, since a hinge has a single axis.
bool zOpendeHingeJoint::SaveCmds(zPersistServer* ps) {
  if (!zOpendeJoint::SaveCmds(ps)) return false;
  zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'N', 'C'), this->GetAnchor());
  zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'X', '_'), this->GetAxis());
  this->SaveParams(ps, 0);
  return true;
}

namespace zopendehingejoint_main {
namespace {

// The cast is unchecked; the handlers rely on being registered only on the hinge class.
zOpendeHingeJoint* H(zObject* o) { return static_cast<zOpendeHingeJoint*>(o); }
void n_SetAnchor(zObject* o, zCmd* cmd) { H(o)->SetAnchor(zopende::InV3(cmd)); }
void n_SetAxis(zObject* o, zCmd* cmd) { H(o)->SetAxis(zopende::InV3(cmd)); }
void n_GetAnchor(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, H(o)->GetAnchor()); }
void n_GetAnchor2(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, H(o)->GetAnchor2()); }
void n_GetAxis(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, H(o)->GetAxis()); }
void n_GetAngle(zObject* o, zCmd* cmd) { cmd->Out()->SetF(H(o)->GetAngle()); }
void n_GetAngleRate(zObject* o, zCmd* cmd) { cmd->Out()->SetF(H(o)->GetAngleRate()); }

}  // namespace
}  // namespace zopendehingejoint_main

// SANC and SAX_ are the codes SaveCmds writes and must stay bound to these handlers.
void zopendehingejoint_initcmds(zClass* cl) {
  using namespace zopendehingejoint_main;
  cl->BeginCmds();
  cl->AddCmd("v_SetAnchor_fff", Z_FOURCC('S', 'A', 'N', 'C'), n_SetAnchor);
  cl->AddCmd("v_SetAxis_fff", Z_FOURCC('S', 'A', 'X', '_'), n_SetAxis);
  cl->AddCmd("fff_GetAnchor_v", Z_FOURCC('G', 'A', 'N', 'C'), n_GetAnchor);
  cl->AddCmd("fff_GetAnchor2_v", Z_FOURCC('G', 'A', 'N', '2'), n_GetAnchor2);
  cl->AddCmd("fff_GetAxis_v", Z_FOURCC('G', 'A', 'X', '_'), n_GetAxis);
  cl->AddCmd("f_GetAngle_v", Z_FOURCC('G', 'A', 'N', 'G'), n_GetAngle);
  cl->AddCmd("f_GetAngleRate_v", Z_FOURCC('G', 'A', 'R', '_'), n_GetAngleRate);
  cl->EndCmds();
}
