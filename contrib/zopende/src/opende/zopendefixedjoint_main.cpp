// The fixed joint and its command.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendejoints.h"
#include "opende/zopendeworld.h"
#include "zopendejointtypes.h"

Z_IMPLEMENT_CLASS(zOpendeFixedJoint, zopendefixedjoint, "zopendejoint")

bool zOpendeFixedJoint::Create(const char* worldPath) {
  if (!zOpendeJoint::Create(worldPath)) return false;
  this->Adopt(zOpendeLayer::JointCreateFixed(this->world->id));
  return true;
}

void zOpendeFixedJoint::Fix() {
  CHECK_JOINT();
  zOpendeLayer::JointSetFixed(this->id);
}

// Fix is not saved: a reloaded fixed joint is fixed again by a script.
bool zOpendeFixedJoint::SaveCmds(zPersistServer* ps) { return zOpendeJoint::SaveCmds(ps); }

namespace zopendefixedjoint_main {
namespace {

void n_Fix(zObject* o, zCmd*) { static_cast<zOpendeFixedJoint*>(o)->Fix(); }

}  // namespace
}  // namespace zopendefixedjoint_main

void zopendefixedjoint_initcmds(zClass* cl) {
  using namespace zopendefixedjoint_main;
  cl->BeginCmds();
  cl->AddCmd("v_Fix_v", Z_FOURCC('F', 'I', 'X', '_'), n_Fix);
  cl->EndCmds();
}
