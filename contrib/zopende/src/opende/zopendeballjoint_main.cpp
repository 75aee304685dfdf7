// The ball joint and its commands.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendejoints.h"
#include "opende/zopendeworld.h"
#include "zopendecmdargs.h"
#include "zopendejointtypes.h"

// Creates the joint only once the base Create has succeeded, because the ODE ball joint is made in
// this->world's id. The nullptr second argument is passed through to JointCreateBall unchanged.
Z_IMPLEMENT_CLASS(zOpendeBallJoint, zopendeballjoint, "zopendejoint")

bool zOpendeBallJoint::Create(const char* worldPath) {
  if (!zOpendeJoint::Create(worldPath)) return false;
  this->Adopt(zOpendeLayer::JointCreateBall(this->world->id, nullptr));
  return true;
}

void zOpendeBallJoint::SetAnchor(const vector3& a) {
  CHECK_JOINT();
  zOpendeLayer::JointSetBallAnchor(this->id, a);
}

vector3 zOpendeBallJoint::GetAnchor() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetBallAnchor(this->id);
}

vector3 zOpendeBallJoint::GetAnchor2() {
  CHECK_JOINT();
  return zOpendeLayer::JointGetBallAnchor2(this->id);
}

bool zOpendeBallJoint::SaveCmds(zPersistServer* ps) {
  if (!zOpendeJoint::SaveCmds(ps)) return false;
  // The base commands are saved first. The anchor is stored under 'SA__', the same four-character
  // code that v_SetAnchor_fff is registered with below, so loading the saved commands calls
  // SetAnchor with the current anchor.
  zopende::SaveV3(ps, this, Z_FOURCC('S', 'A', '_', '_'), this->GetAnchor());
  return true;
}

namespace zopendeballjoint_main {
namespace {

// An unchecked static cast: each handler below assumes the object it is given is a
// zOpendeBallJoint.
zOpendeBallJoint* B(zObject* o) { return static_cast<zOpendeBallJoint*>(o); }
void n_SetAnchor(zObject* o, zCmd* cmd) { B(o)->SetAnchor(zopende::InV3(cmd)); }
void n_GetAnchor(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, B(o)->GetAnchor()); }
void n_GetAnchor2(zObject* o, zCmd* cmd) { zopende::OutV3(cmd, B(o)->GetAnchor2()); }

}  // namespace
}  // namespace zopendeballjoint_main

void zopendeballjoint_initcmds(zClass* cl) {
  using namespace zopendeballjoint_main;
  cl->BeginCmds();
  // The signature strings have the form output_Name_input. Here "fff" is three floats, read in
  // with InV3 or written out with OutV3, and "v" means none.
  cl->AddCmd("v_SetAnchor_fff", Z_FOURCC('S', 'A', '_', '_'), n_SetAnchor);
  cl->AddCmd("fff_GetAnchor_v", Z_FOURCC('G', 'A', '_', '_'), n_GetAnchor);
  cl->AddCmd("fff_GetAnchor2_v", Z_FOURCC('G', 'A', '2', '_'), n_GetAnchor2);
  cl->EndCmds();
}
