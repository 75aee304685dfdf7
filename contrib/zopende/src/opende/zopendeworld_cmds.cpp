// Script commands of the world.
#include "kernel/zclass.h"
#include "opende/zopendeworld.h"
#include "zopendecmdargs.h"

using zopende::InV3;
using zopende::OutV3;

namespace zopendeworld_cmds {
namespace {

// The handlers are registered only on the world class, so the object is cast without a check.
zOpendeWorld* W(zObject* o) { return static_cast<zOpendeWorld*>(o); }

// InV3 reads three floats from the command's input into one vector.
void n_SetGravity(zObject* o, zCmd* cmd) { W(o)->SetGravity(InV3(cmd)); }
void n_GetGravity(zObject* o, zCmd* cmd) { OutV3(cmd, W(o)->GetGravity()); }
void n_SetERP(zObject* o, zCmd* cmd) { W(o)->SetERP(cmd->In()->GetF()); }
void n_GetERP(zObject* o, zCmd* cmd) { cmd->Out()->SetF(W(o)->GetERP()); }
void n_SetCFM(zObject* o, zCmd* cmd) { W(o)->SetCFM(cmd->In()->GetF()); }
void n_GetCFM(zObject* o, zCmd* cmd) { cmd->Out()->SetF(W(o)->GetCFM()); }
// Step and QuickStep each pass their one float input straight to the world.
void n_Step(zObject* o, zCmd* cmd) { W(o)->Step(cmd->In()->GetF()); }
void n_QuickStep(zObject* o, zCmd* cmd) { W(o)->QuickStep(cmd->In()->GetF()); }
void n_SetQuickStepNumIterations(zObject* o, zCmd* cmd) { W(o)->SetQuickStepNumIterations(cmd->In()->GetI()); }
void n_GetQuickStepNumIterations(zObject* o, zCmd* cmd) { cmd->Out()->SetI(W(o)->GetQuickStepNumIterations()); }
void n_ImpulseToForce(zObject* o, zCmd* cmd) {
  // The step is read in its own statement so it comes before the vector, since C++ does not fix
  // the order in which function arguments are evaluated.
  const float step = cmd->In()->GetF();
  // The resulting force is returned as three floats.
  OutV3(cmd, W(o)->ImpulseToForce(step, InV3(cmd)));
}
void n_StepFast1(zObject* o, zCmd* cmd) {
  // Likewise, the time step is read first and the integer second.
  const float step = cmd->In()->GetF();
  W(o)->StepFast1(step, cmd->In()->GetI());
}
// The flag travels as an integer both ways.
void n_SetAutoDisableFlag(zObject* o, zCmd* cmd) { W(o)->SetAutoDisableFlag(cmd->In()->GetI()); }
void n_GetAutoDisableFlag(zObject* o, zCmd* cmd) { cmd->Out()->SetI(W(o)->GetAutoDisableFlag()); }
void n_SetAutoDisableLinearThreshold(zObject* o, zCmd* cmd) { W(o)->SetAutoDisableLinearThreshold(cmd->In()->GetF()); }
void n_GetAutoDisableLinearThreshold(zObject* o, zCmd* cmd) { cmd->Out()->SetF(W(o)->GetAutoDisableLinearThreshold()); }
void n_SetAutoDisableAngularThreshold(zObject* o, zCmd* cmd) { W(o)->SetAutoDisableAngularThreshold(cmd->In()->GetF()); }
void n_GetAutoDisableAngularThreshold(zObject* o, zCmd* cmd) { cmd->Out()->SetF(W(o)->GetAutoDisableAngularThreshold()); }
void n_SetAutoDisableSteps(zObject* o, zCmd* cmd) { W(o)->SetAutoDisableSteps(cmd->In()->GetI()); }
void n_GetAutoDisableSteps(zObject* o, zCmd* cmd) { cmd->Out()->SetI(W(o)->GetAutoDisableSteps()); }
void n_SetAutoDisableTime(zObject* o, zCmd* cmd) { W(o)->SetAutoDisableTime(cmd->In()->GetF()); }
void n_GetAutoDisableTime(zObject* o, zCmd* cmd) { cmd->Out()->SetF(W(o)->GetAutoDisableTime()); }

}  // namespace
}  // namespace zopendeworld_cmds

// Each signature gives the output types, the command name and the input types. ImpulseToForce, for
// example, takes four floats, the step and then the impulse vector, and returns three. Saved
// scripts refer to commands through these codes, as the SaveCmds methods in this document show.
void zopendeworld_initcmds(zClass* cl) {
  using namespace zopendeworld_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_SetGravity_fff", Z_FOURCC('S', 'G', 'R', 'V'), n_SetGravity);
  cl->AddCmd("fff_GetGravity_v", Z_FOURCC('G', 'G', 'R', 'V'), n_GetGravity);
  cl->AddCmd("v_SetERP_f", Z_FOURCC('S', 'E', 'R', 'P'), n_SetERP);
  cl->AddCmd("f_GetERP_v", Z_FOURCC('G', 'E', 'R', 'P'), n_GetERP);
  cl->AddCmd("v_SetCFM_f", Z_FOURCC('S', 'C', 'F', 'M'), n_SetCFM);
  cl->AddCmd("f_GetCFM_v", Z_FOURCC('G', 'C', 'F', 'M'), n_GetCFM);
  cl->AddCmd("v_Step_f", Z_FOURCC('S', 'T', 'E', 'P'), n_Step);
  cl->AddCmd("v_QuickStep_f", Z_FOURCC('Q', 'S', 'T', 'P'), n_QuickStep);
  cl->AddCmd("v_SetQuickStepNumIterations_i", Z_FOURCC('Q', 'S', 'S', 'I'), n_SetQuickStepNumIterations);
  cl->AddCmd("i_GetQuickStepNumIterations_v", Z_FOURCC('Q', 'S', 'G', 'I'), n_GetQuickStepNumIterations);
  cl->AddCmd("fff_ImpulseToForce_ffff", Z_FOURCC('I', 'T', 'O', 'F'), n_ImpulseToForce);
  cl->AddCmd("v_StepFast1_fi", Z_FOURCC('S', 'T', 'P', 'F'), n_StepFast1);
  cl->AddCmd("v_SetAutoDisableFlag_i", Z_FOURCC('S', 'A', 'D', 'F'), n_SetAutoDisableFlag);
  cl->AddCmd("i_GetAutoDisableFlag_v", Z_FOURCC('G', 'A', 'D', 'F'), n_GetAutoDisableFlag);
  cl->AddCmd("v_SetAutoDisableLinearThreshold_f", Z_FOURCC('S', 'A', 'L', 'T'), n_SetAutoDisableLinearThreshold);
  cl->AddCmd("f_GetAutoDisableLinearThreshold_v", Z_FOURCC('G', 'A', 'L', 'T'), n_GetAutoDisableLinearThreshold);
  cl->AddCmd("v_SetAutoDisableAngularThreshold_f", Z_FOURCC('S', 'A', 'A', 'T'), n_SetAutoDisableAngularThreshold);
  cl->AddCmd("f_GetAutoDisableAngularThreshold_v", Z_FOURCC('G', 'A', 'A', 'T'), n_GetAutoDisableAngularThreshold);
  cl->AddCmd("v_SetAutoDisableSteps_i", Z_FOURCC('S', 'A', 'D', 'S'), n_SetAutoDisableSteps);
  cl->AddCmd("i_GetAutoDisableSteps_v", Z_FOURCC('G', 'A', 'D', 'S'), n_GetAutoDisableSteps);
  cl->AddCmd("v_SetAutoDisableTime_f", Z_FOURCC('S', 'A', 'D', 'T'), n_SetAutoDisableTime);
  cl->AddCmd("f_GetAutoDisableTime_v", Z_FOURCC('G', 'A', 'D', 'T'), n_GetAutoDisableTime);
  cl->EndCmds();
}
