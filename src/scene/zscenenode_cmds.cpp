// The script commands of "zscenenode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zscenenode.h"

namespace zscenenode_cmds {
namespace {

// Unchecked cast: these handlers are added only to the zscenenode class.
zSceneNode* Self(zObject* o) { return static_cast<zSceneNode*>(o); }

// v_addanimator_s
void n_addanimator(zObject* o, zCmd* cmd) {
  const char* path = cmd->In()->GetS();
  // AddAnimator asserts a non-null path, so null and empty paths are logged here and refused.
  if (!path || !*path) {
    z_printf("zSceneNode '%s': addanimator needs a path\n", Self(o)->GetName());
    return;
  }
  Self(o)->AddAnimator(path);
}

// v_removeanimator_s
void n_removeanimator(zObject* o, zCmd* cmd) {
  const char* path = cmd->In()->GetS();
  // A null path is ignored silently; RemoveAnimator matches by the named object's name and removes
  // only the first match.
  if (path) Self(o)->RemoveAnimator(path);
}

// i_getnumanimators_v
void n_getnumanimators(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumAnimators()); }

// s_getanimatorat_i
void n_getanimatorat(zObject* o, zCmd* cmd) {
  const int i = cmd->In()->GetI();
  // GetAnimatorAt asserts its range, so an out of range index is logged and answered with a null
  // string instead.
  if (i < 0 || i >= Self(o)->GetNumAnimators()) {
    z_printf("zSceneNode '%s': getanimatorat %d out of range\n", Self(o)->GetName(), i);
    cmd->Out()->SetS(nullptr);
    return;
  }
  cmd->Out()->SetS(Self(o)->GetAnimatorAt(i));
}

// b_loadresources_v
void n_loadresources(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->LoadResources()); }

// v_setlocalbox_ffffff: centre, extent.
void n_setlocalbox(zObject* o, zCmd* cmd) {
  // Arguments arrive in the order centre x, y, z, then extent x, y, z.
  vector3 c, e;
  c.x = cmd->In()->GetF();
  c.y = cmd->In()->GetF();
  c.z = cmd->In()->GetF();
  e.x = cmd->In()->GetF();
  e.y = cmd->In()->GetF();
  e.z = cmd->In()->GetF();
  Self(o)->SetLocalBox(bbox3(c, e));
}

// ffffff_getlocalbox_v: centre, extent.
void n_getlocalbox(zObject* o, zCmd* cmd) {
  const bbox3& b = Self(o)->GetLocalBox();
  // Centre is the midpoint and extent half the size: vmin (0,0,0) and vmax (2,4,6) give centre
  // (1,2,3) and extent (1,2,3).
  const vector3 c = (b.vmin + b.vmax) * 0.5f;
  const vector3 e = (b.vmax - b.vmin) * 0.5f;
  cmd->Out()->SetF(c.x);
  cmd->Out()->SetF(c.y);
  cmd->Out()->SetF(c.z);
  cmd->Out()->SetF(e.x);
  cmd->Out()->SetF(e.y);
  cmd->Out()->SetF(e.z);
}

// v_setrenderpri_i: a priority outside -127..127 is logged and refused.
void n_setrenderpri(zObject* o, zCmd* cmd) {
  const int pri = cmd->In()->GetI();
  // The same range SetRenderPri asserts, so a script value cannot trip the assertion.
  if (pri < -127 || pri > 127) {
    z_printf("zSceneNode '%s': render priority %d outside -127..127 refused\n", Self(o)->GetName(), pri);
    return;
  }
  Self(o)->SetRenderPri(pri);
}

// i_getrenderpri_v
void n_getrenderpri(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetRenderPri()); }

// v_addhints_i
void n_addhints(zObject* o, zCmd* cmd) { Self(o)->AddHints(cmd->In()->GetI()); }

// v_clearhints_i
void n_clearhints(zObject* o, zCmd* cmd) { Self(o)->ClearHints(cmd->In()->GetI()); }

// i_gethints_v
void n_gethints(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetHints()); }

// b_hashints_i
void n_hashints(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->HasHints(cmd->In()->GetI())); }

}  // namespace
}  // namespace zscenenode_cmds

// SaveCmds writes SRPR, SLCB, ADDH and ADDA, so saved objects replay through the matching handlers
// registered here.
void zscenenode_initcmds(zClass* cl) {
  using namespace zscenenode_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_addanimator_s", Z_FOURCC('A', 'D', 'D', 'A'), n_addanimator);
  cl->AddCmd("v_removeanimator_s", Z_FOURCC('R', 'E', 'M', 'A'), n_removeanimator);
  cl->AddCmd("i_getnumanimators_v", Z_FOURCC('G', 'N', 'M', 'A'), n_getnumanimators);
  cl->AddCmd("s_getanimatorat_i", Z_FOURCC('G', 'A', 'A', 'T'), n_getanimatorat);
  // Answers whether the node's resources loaded.
  cl->AddCmd("b_loadresources_v", Z_FOURCC('L', 'O', 'R', 'E'), n_loadresources);
  cl->AddCmd("v_setlocalbox_ffffff", Z_FOURCC('S', 'L', 'C', 'B'), n_setlocalbox);
  cl->AddCmd("ffffff_getlocalbox_v", Z_FOURCC('G', 'L', 'C', 'B'), n_getlocalbox);
  cl->AddCmd("v_setrenderpri_i", Z_FOURCC('S', 'R', 'P', 'R'), n_setrenderpri);
  cl->AddCmd("i_getrenderpri_v", Z_FOURCC('G', 'R', 'P', 'R'), n_getrenderpri);
  // Hints are ORed in, assuming AddHints sets bits. A saved nonzero hint value is restored through
  // this command.
  cl->AddCmd("v_addhints_i", Z_FOURCC('A', 'D', 'D', 'H'), n_addhints);
  cl->AddCmd("v_clearhints_i", Z_FOURCC('C', 'L', 'R', 'H'), n_clearhints);
  cl->AddCmd("i_gethints_v", Z_FOURCC('G', 'E', 'T', 'H'), n_gethints);
  cl->AddCmd("b_hashints_i", Z_FOURCC('H', 'A', 'S', 'H'), n_hashints);
  cl->EndCmds();
}
