// Script commands of the joint base, inherited by every joint type.
#include "kernel/zclass.h"
#include "opende/zopendejoint.h"
#include "zopendecmdargs.h"

using zopende::OutV3;

namespace zopendejoint_cmds {
namespace {

// The cast is unchecked; this table is inherited by every joint type, all of which derive from
// zOpendeJoint.
zOpendeJoint* J(zObject* o) { return static_cast<zOpendeJoint*>(o); }

void n_Create(zObject* o, zCmd* cmd) { J(o)->Create(cmd->In()->GetS()); }
// The first name is read into a local because C++ leaves the order of argument evaluation
// unspecified; inlining both reads could swap the bodies.
void n_AttachTo(zObject* o, zCmd* cmd) {
  const char* b1 = cmd->In()->GetS();
  J(o)->AttachTo(b1, cmd->In()->GetS());
}
void n_GetJointType(zObject* o, zCmd* cmd) { cmd->Out()->SetS(J(o)->GetJointType()); }
// The index must be 0 or 1; GetBodyName asserts on anything else.
void n_GetBodyName(zObject* o, zCmd* cmd) { cmd->Out()->SetS(J(o)->GetBodyName(cmd->In()->GetI())); }
void n_IsFeedbackEnabled(zObject* o, zCmd* cmd) { cmd->Out()->SetB(J(o)->IsFeedbackEnabled()); }
// Outputs twelve floats: the force and torque on the first body, then the force and torque on the
// second.
void n_GetFeedback(zObject* o, zCmd* cmd) {
  vector3 f1, t1, f2, t2;
  J(o)->GetFeedback(f1, t1, f2, t2);
  OutV3(cmd, f1);
  OutV3(cmd, t1);
  OutV3(cmd, f2);
  OutV3(cmd, t2);
}
// The name, axis and value are read into locals in that order for the same evaluation-order
// reason, matching "v_SetParam_sif" and what SaveParams writes.
void n_SetParam(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  const int axis = cmd->In()->GetI();
  J(o)->SetParam(name, axis, cmd->In()->GetF());
}
void n_GetParam(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  cmd->Out()->SetF(J(o)->GetParam(name, cmd->In()->GetI()));
}

}  // namespace
}  // namespace zopendejoint_cmds

// CREA, AT and SP are the codes the joint SaveCmds and SaveParams write, so they must keep these
// handlers.
void zopendejoint_initcmds(zClass* cl) {
  using namespace zopendejoint_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_Create_s", Z_FOURCC('C', 'R', 'E', 'A'), n_Create);
  cl->AddCmd("v_AttachTo_ss", Z_FOURCC('A', 'T', '_', '_'), n_AttachTo);
  cl->AddCmd("s_GetJointType_v", Z_FOURCC('G', 'J', 'T', '_'), n_GetJointType);
  cl->AddCmd("s_GetBodyName_i", Z_FOURCC('G', 'B', 'N', '_'), n_GetBodyName);
  cl->AddCmd("b_IsFeedbackEnabled_v", Z_FOURCC('I', 'F', 'B', 'E'), n_IsFeedbackEnabled);
  cl->AddCmd("ffffffffffff_GetFeedback_v", Z_FOURCC('G', 'F', '_', '_'), n_GetFeedback);
  cl->AddCmd("v_SetParam_sif", Z_FOURCC('S', 'P', '_', '_'), n_SetParam);
  cl->AddCmd("f_GetParam_si", Z_FOURCC('G', 'P', '_', '_'), n_GetParam);
  cl->EndCmds();
}
