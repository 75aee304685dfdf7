// The script commands of "zmaterialnode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zmaterialnode.h"

namespace zmaterialnode_cmds {
namespace {

// Unchecked cast: these handlers are added only to the zmaterialnode class by
// zmaterialnode_initcmds.
zMaterialNode* Self(zObject* o) { return static_cast<zMaterialNode*>(o); }

void n_setshader(zObject* o, zCmd* cmd) {
  // A null string becomes empty, since SetShader asserts a non-null name.
  const char* name = cmd->In()->GetS();
  Self(o)->SetShader(name ? name : "");
}

void n_getshader(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetShader()); }

}  // namespace
}  // namespace zmaterialnode_cmds

void zmaterialnode_initcmds(zClass* cl) {
  using namespace zmaterialnode_cmds;
  cl->BeginCmds();
  // SaveCmds writes SSHD, so a saved shader alias is replayed through this handler.
  cl->AddCmd("v_setshader_s", Z_FOURCC('S', 'S', 'H', 'D'), n_setshader);
  cl->AddCmd("s_getshader_v", Z_FOURCC('G', 'S', 'H', 'D'), n_getshader);
  cl->EndCmds();
}
