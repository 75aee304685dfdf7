// The script commands of "zshadowskinshapenode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zshadowskinshapenode.h"

namespace zshadowskinshapenode_cmds {
namespace {

// The cast is unchecked; only the handlers registered by zshadowskinshapenode_initcmds use it.
zShadowSkinShapeNode* Self(zObject* o) { return static_cast<zShadowSkinShapeNode*>(o); }

// The mesh name is used only when LoadResources creates the caster.
void n_setmesh(zObject* o, zCmd* cmd) { Self(o)->SetMesh(cmd->In()->GetS()); }
void n_getmesh(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetMesh()); }
// A script may pass no string: that is refused with a log line instead of the assertion.
void n_setskinanimator(zObject* o, zCmd* cmd) {
  const char* path = cmd->In()->GetS();
  if (!path) {
    z_printf("zShadowSkinShapeNode '%s': setskinanimator needs a path\n", Self(o)->GetName());
    return;
  }
  Self(o)->SetSkinAnimator(path);
}
// A node without an animator path answers whatever GetSkinAnimator gives, and SaveCmds treats that
// answer as no path.
void n_getskinanimator(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetSkinAnimator()); }
void n_setanimmixervar(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // A null name is refused with a log line, like setskinanimator, so SetAnimMixerVar's assertion
  // is not reached from a script.
  if (!name) {
    z_printf("zShadowSkinShapeNode '%s': setanimmixervar needs a variable name\n", Self(o)->GetName());
    return;
  }
  Self(o)->SetAnimMixerVar(name);
}
void n_getanimmixervar(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAnimMixerVar()); }

}  // namespace
}  // namespace zshadowskinshapenode_cmds

void zshadowskinshapenode_initcmds(zClass* cl) {
  using namespace zshadowskinshapenode_cmds;
  cl->BeginCmds();
  // These codes match zShadowNode's mesh commands but are registered on this class's own table.
  cl->AddCmd("v_setmesh_s", Z_FOURCC('S', 'S', 'H', 'M'), n_setmesh);
  cl->AddCmd("s_getmesh_v", Z_FOURCC('G', 'S', 'H', 'M'), n_getmesh);
  // SSKA and SMXV are written by SaveCmds only when a path or variable is set.
  cl->AddCmd("v_setskinanimator_s", Z_FOURCC('S', 'S', 'K', 'A'), n_setskinanimator);
  cl->AddCmd("s_getskinanimator_v", Z_FOURCC('G', 'S', 'K', 'A'), n_getskinanimator);
  cl->AddCmd("v_setanimmixervar_s", Z_FOURCC('S', 'M', 'X', 'V'), n_setanimmixervar);
  cl->AddCmd("s_getanimmixervar_v", Z_FOURCC('G', 'M', 'X', 'V'), n_getanimmixervar);
  cl->EndCmds();
}
