// The script commands of "zskinshapenode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zskinshapenode.h"
#include "zskinfragments_cmds.h"

namespace zskinshapenode_cmds {
namespace {

zSkinShapeNode* Self(zObject* o) { return static_cast<zSkinShapeNode*>(o); }

// A script may pass no string: that is refused with a log line instead of the assertion.
void n_setskinanimator(zObject* o, zCmd* cmd) {
  const char* path = cmd->In()->GetS();
  if (!path) {
    z_printf("zSkinShapeNode '%s': setskinanimator needs a path\n", Self(o)->GetName());
    return;
  }
  Self(o)->SetSkinAnimator(path);
}
void n_getskinanimator(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetSkinAnimator()); }

}  // namespace
}  // namespace zskinshapenode_cmds

void zskinshapenode_initcmds(zClass* cl) {
  using namespace zskinshapenode_cmds;
  cl->BeginCmds();
  zskinfragments_addcmds<zSkinShapeNode>(cl);
  cl->AddCmd("v_setskinanimator_s", Z_FOURCC('S', 'S', 'K', 'A'), n_setskinanimator);
  cl->AddCmd("s_getskinanimator_v", Z_FOURCC('G', 'S', 'K', 'A'), n_getskinanimator);
  cl->EndCmds();
}
