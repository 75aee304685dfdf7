// The script commands of "zshadownode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zshadownode.h"

namespace zshadownode_cmds {
namespace {

// The cast is unchecked; only the handlers registered by zshadownode_initcmds use it.
zShadowNode* Self(zObject* o) { return static_cast<zShadowNode*>(o); }

void n_setmesh(zObject* o, zCmd* cmd) { Self(o)->SetMesh(cmd->In()->GetS()); }
void n_getmesh(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetMesh()); }
// The index reaches a caster only in LoadResources, which returns early while a caster is held. A
// loaded node therefore keeps its old index until it is unloaded and loaded again.
void n_setgroupindex(zObject* o, zCmd* cmd) { Self(o)->SetGroupIndex(cmd->In()->GetI()); }
// The prototype takes one int, which is ignored.
void n_getgroupindex(zObject* o, zCmd* cmd) {
  cmd->In()->GetI();
  cmd->Out()->SetI(Self(o)->GetGroupIndex());
}

}  // namespace
}  // namespace zshadownode_cmds

void zshadownode_initcmds(zClass* cl) {
  using namespace zshadownode_cmds;
  cl->BeginCmds();
  // SSHM and SSMG are the codes zShadowNode::SaveCmds writes.
  cl->AddCmd("v_setmesh_s", Z_FOURCC('S', 'S', 'H', 'M'), n_setmesh);
  cl->AddCmd("s_getmesh_v", Z_FOURCC('G', 'S', 'H', 'M'), n_getmesh);
  cl->AddCmd("v_setgroupindex_i", Z_FOURCC('S', 'S', 'M', 'G'), n_setgroupindex);
  cl->AddCmd("i_getgroupindex_i", Z_FOURCC('G', 'S', 'M', 'G'), n_getgroupindex);
  cl->EndCmds();
}
