// Script commands of the geom base (inherited by every geom and space).
#include "kernel/zclass.h"
#include "opende/zopendegeom.h"
#include "zopendecmdargs.h"

using zopende::InM33;
using zopende::InV3;
using zopende::OutV3;

namespace zopendegeom_cmds {
namespace {

// The cast is unchecked; every handler here relies on being reached only through this table, which
// is registered on the geom class.
zOpendeGeom* G(zObject* o) { return static_cast<zOpendeGeom*>(o); }

void n_Create(zObject* o, zCmd* cmd) { G(o)->Create(cmd->In()->GetS()); }
void n_SetBody(zObject* o, zCmd* cmd) { G(o)->SetBody(cmd->In()->GetS()); }
void n_GetBody(zObject* o, zCmd* cmd) { cmd->Out()->SetS(G(o)->GetBody()); }
void n_SetPosition(zObject* o, zCmd* cmd) { G(o)->SetPosition(InV3(cmd)); }
void n_SetRotation(zObject* o, zCmd* cmd) { G(o)->SetRotation(InM33(cmd)); }
// Reads x, y, z and then w, the order "v_SetQuaternion_ffff" expects and the order SaveCmds writes
// the SQUA command.
void n_SetQuaternion(zObject* o, zCmd* cmd) {
  const vector3 v = InV3(cmd);
  const float w = cmd->In()->GetF();
  G(o)->SetQuaternion(quaternion(v.x, v.y, v.z, w));
}
void n_GetPosition(zObject* o, zCmd* cmd) { OutV3(cmd, G(o)->GetPosition()); }
// Writes the nine entries row by row, the same order InM33 reads them, so GetRotation's output fed
// back into SetRotation gives the same matrix.
void n_GetRotation(zObject* o, zCmd* cmd) {
  const matrix33 m = G(o)->GetRotation();
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) cmd->Out()->SetF(m.m[i][j]);
}
void n_GetQuaternion(zObject* o, zCmd* cmd) {
  const quaternion q = G(o)->GetQuaternion();
  cmd->Out()->SetF(q.x);
  cmd->Out()->SetF(q.y);
  cmd->Out()->SetF(q.z);
  cmd->Out()->SetF(q.w);
}
void n_GetGeomClassName(zObject* o, zCmd* cmd) { cmd->Out()->SetS(G(o)->GetGeomClassName()); }
// GetAABB zeroes all six entries before asking ODE, so a geom refused by HasShape outputs six
// zeros rather than stack garbage.
void n_GetAABB(zObject* o, zCmd* cmd) {
  float b[6];
  G(o)->GetAABB(b);
  for (float v : b) cmd->Out()->SetF(v);
}
// The int goes through unchanged; zOpendeGeom::SetCategoryBits does the widening to ODE's unsigned
// long.
void n_SetCategoryBits(zObject* o, zCmd* cmd) { G(o)->SetCategoryBits(cmd->In()->GetI()); }
void n_SetCollideBits(zObject* o, zCmd* cmd) { G(o)->SetCollideBits(cmd->In()->GetI()); }
void n_GetCategoryBits(zObject* o, zCmd* cmd) { cmd->Out()->SetI(G(o)->GetCategoryBits()); }
void n_GetCollideBits(zObject* o, zCmd* cmd) { cmd->Out()->SetI(G(o)->GetCollideBits()); }
void n_Enable(zObject* o, zCmd*) { G(o)->Enable(); }
void n_Disable(zObject* o, zCmd*) { G(o)->Disable(); }
void n_IsEnabled(zObject* o, zCmd* cmd) { cmd->Out()->SetB(G(o)->IsEnabled()); }

}  // namespace
}  // namespace zopendegeom_cmds

// Each prototype reads outputs_Name_inputs, with v for none. zOpendeGeom::SaveCmds writes CREA,
// SBOD, SPOS, SQUA, SCTB, SCLB and ENBL or DSBL, so those codes must keep matching their handlers
// or saved files replay the wrong command.
void zopendegeom_initcmds(zClass* cl) {
  using namespace zopendegeom_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_Create_s", Z_FOURCC('C', 'R', 'E', 'A'), n_Create);
  cl->AddCmd("v_SetBody_s", Z_FOURCC('S', 'B', 'O', 'D'), n_SetBody);
  cl->AddCmd("s_GetBody_v", Z_FOURCC('G', 'B', 'O', 'D'), n_GetBody);
  cl->AddCmd("v_SetPosition_fff", Z_FOURCC('S', 'P', 'O', 'S'), n_SetPosition);
  cl->AddCmd("v_SetRotation_fffffffff", Z_FOURCC('S', 'R', 'O', 'T'), n_SetRotation);
  cl->AddCmd("v_SetQuaternion_ffff", Z_FOURCC('S', 'Q', 'U', 'A'), n_SetQuaternion);
  cl->AddCmd("fff_GetPosition_v", Z_FOURCC('G', 'P', 'O', 'S'), n_GetPosition);
  cl->AddCmd("fffffffff_GetRotation_v", Z_FOURCC('G', 'R', 'O', 'T'), n_GetRotation);
  cl->AddCmd("ffff_GetQuaternion_v", Z_FOURCC('G', 'Q', 'U', 'A'), n_GetQuaternion);
  cl->AddCmd("s_GetGeomClassName_v", Z_FOURCC('G', 'G', 'C', 'N'), n_GetGeomClassName);
  // The code is GBOX although the name is GetAABB; the code, not the name, is what identifies the
  // command.
  cl->AddCmd("ffffff_GetAABB_v", Z_FOURCC('G', 'B', 'O', 'X'), n_GetAABB);
  cl->AddCmd("v_SetCategoryBits_i", Z_FOURCC('S', 'C', 'T', 'B'), n_SetCategoryBits);
  cl->AddCmd("v_SetCollideBits_i", Z_FOURCC('S', 'C', 'L', 'B'), n_SetCollideBits);
  cl->AddCmd("i_GetCategoryBits_v", Z_FOURCC('G', 'C', 'T', 'B'), n_GetCategoryBits);
  cl->AddCmd("i_GetCollideBits_v", Z_FOURCC('G', 'C', 'L', 'B'), n_GetCollideBits);
  cl->AddCmd("v_Enable_v", Z_FOURCC('E', 'N', 'B', 'L'), n_Enable);
  cl->AddCmd("v_Disable_v", Z_FOURCC('D', 'S', 'B', 'L'), n_Disable);
  cl->AddCmd("b_IsEnabled_v", Z_FOURCC('I', 'E', 'N', 'B'), n_IsEnabled);
  cl->EndCmds();
}
