// The script commands of "zskinshapenode2".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zskinshapenode2.h"
#include "zskinfragments_cmds.h"

namespace zskinshapenode2_cmds {
namespace {

zSkinShapeNode2* Self(zObject* o) { return static_cast<zSkinShapeNode2*>(o); }

// A script may pass no string: that is refused with a log line instead of the assertion.
void n_setanimmixervar(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  if (!name) {
    z_printf("zSkinShapeNode2 '%s': setanimmixervar needs a variable name\n", Self(o)->GetName());
    return;
  }
  Self(o)->SetAnimMixerVar(name);
}
void n_getanimmixervar(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAnimMixerVar()); }

}  // namespace
}  // namespace zskinshapenode2_cmds

void zskinshapenode2_initcmds(zClass* cl) {
  using namespace zskinshapenode2_cmds;
  cl->BeginCmds();
  zskinfragments_addcmds<zSkinShapeNode2>(cl);
  cl->AddCmd("v_setanimmixervar_s", Z_FOURCC('S', 'M', 'X', 'V'), n_setanimmixervar);
  cl->AddCmd("s_getanimmixervar_v", Z_FOURCC('G', 'M', 'X', 'V'), n_getanimmixervar);
  cl->EndCmds();
}
