// The slider joint and its commands.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendejoints.h"
#include "opende/zopendeworld.h"
#include "zopendecmdargs.h"
#include "zopendejointtypes.h"

Z_IMPLEMENT_CLASS(zOpendeSliderJoint, zopendesliderjoint, "zopendejoint")

bool zOpendeSliderJoint::Create(const char* worldPath) {
  // When the base Create fails, no ODE joint is made. The slider is built in the world that the
  // base Create set.
  if (!zOpendeJoint::Create(worldPath)) return false;
  this->Adopt(zOpendeLayer::JointCreateSlider(this->world->id));
  return true;
}

void zOpendeSliderJoint::SetParam(int param, float value) {
  CHECK_JOINT();
  // `param` goes to ODE unchanged.
  zOpendeLayer::JointSetSliderParam(this->id, param, value);
}

float zOpendeSliderJoint::GetParam(int param) {
  CHECK_JOINT();
  return zOpendeLayer::JointGetSliderParam(this->id, param);
}

void zOpendeSliderJoint::SetAxis(const vector3& a) {
  CHECK_JOINT();
  // A refused axis leaves the previous axis in place.
  if (zopende::CheckAxis(a, "zOpendeSliderJoint::SetAxis")) zOpendeLayer::JointSetSliderAxis(this->id, a);
}

vector3 zOpendeSliderJoint::GetAxis() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetSliderAxis(this->id);
}

float zOpendeSliderJoint::GetPosition() {
  CHECK_JOINT();
  // ODE measures the position on the bodies: without one it answers 0 here.
  if (!zOpendeLayer::JointGetBody(this->id, 0) && !zOpendeLayer::JointGetBody(this->id, 1)) return 0.0f;
  return zOpendeLayer::JointGetSliderPosition(this->id);
}

float zOpendeSliderJoint::GetPositionRate() {
  CHECK_JOINT();
  // Uses the same guard as GetPosition: a joint without either body answers 0.
  if (!zOpendeLayer::JointGetBody(this->id, 0) && !zOpendeLayer::JointGetBody(this->id, 1)) return 0.0f;
  return zOpendeLayer::JointGetSliderPositionRate(this->id);
}

bool zOpendeSliderJoint::SaveCmds(zPersistServer* ps) {
  if (!zOpendeJoint::SaveCmds(ps)) return false;
  // 'SAX_' is the code SetAxis is registered under below, so loading replays the axis. The joint
  // parameters follow through SaveParams.
  zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', 'X', '_'), this->GetAxis());
  this->SaveParams(ps, 0);
  return true;
}

namespace zopendesliderjoint_main {
namespace {

// This unchecked cast is valid only on a zOpendeSliderJoint.
zOpendeSliderJoint* S(zObject* o) { return static_cast<zOpendeSliderJoint*>(o); }
void n_SetAxis(zObject* o, zCmd* cmd) { S(o)->SetAxis(zopende::InV3(cmd)); }
void n_GetAxis(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, S(o)->GetAxis()); }
void n_GetPosition(zObject* o, zCmd* cmd) { cmd->Out()->SetF(S(o)->GetPosition()); }
void n_GetPositionRate(zObject* o, zCmd* cmd) { cmd->Out()->SetF(S(o)->GetPositionRate()); }

}  // namespace
}  // namespace zopendesliderjoint_main

void zopendesliderjoint_initcmds(zClass* cl) {
  using namespace zopendesliderjoint_main;
  cl->BeginCmds();
  // Takes three floats as the axis, which SetAxis may refuse.
  cl->AddCmd("v_SetAxis_fff", Z_FOURCC('S', 'A', 'X', '_'), n_SetAxis);
  cl->AddCmd("fff_GetAxis_v", Z_FOURCC('G', 'A', 'X', '_'), n_GetAxis);
  cl->AddCmd("f_GetPosition_v", Z_FOURCC('G', 'P', 'O', 'S'), n_GetPosition);
  cl->AddCmd("f_GetPositionRate_v", Z_FOURCC('G', 'P', 'R', '_'), n_GetPositionRate);
  cl->EndCmds();
}
