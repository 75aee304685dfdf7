// The script commands of "zswingshapenode" (angles in degrees).
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zswingshapenode.h"

namespace zswingshapenode_cmds {
namespace {

zSwingShapeNode* Self(zObject* o) { return static_cast<zSwingShapeNode*>(o); }

// Script angles are in degrees. The setter converts them to radians and also keeps the value
// given.
void n_setswingangle(zObject* o, zCmd* cmd) { Self(o)->SetSwingAngleDegrees(cmd->In()->GetF()); }
void n_getswingangle(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetSwingAngleDegrees()); }
// The swing time is passed on unchanged and is the period, in units of the "time" variable, that
// ComputeSwingMatrix divides by.
void n_setswingtime(zObject* o, zCmd* cmd) { Self(o)->SetSwingTime(cmd->In()->GetF()); }
void n_getswingtime(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetSwingTime()); }

}  // namespace
}  // namespace zswingshapenode_cmds

// setswingangle and setswingtime use the codes that SaveCmds writes.
void zswingshapenode_initcmds(zClass* cl) {
  using namespace zswingshapenode_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setswingangle_f", Z_FOURCC('S', 'S', 'W', 'A'), n_setswingangle);
  cl->AddCmd("f_getswingangle_v", Z_FOURCC('G', 'S', 'W', 'A'), n_getswingangle);
  cl->AddCmd("v_setswingtime_f", Z_FOURCC('S', 'S', 'W', 'T'), n_setswingtime);
  cl->AddCmd("f_getswingtime_v", Z_FOURCC('G', 'S', 'W', 'T'), n_getswingtime);
  cl->EndCmds();
}
