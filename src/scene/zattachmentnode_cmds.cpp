// The script commands of "zattachmentnode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zattachmentnode.h"

namespace zattachmentnode_cmds {
namespace {

// The casts rely on the handlers being registered only for zAttachmentNode.
zAttachmentNode* Self(zObject* o) { return static_cast<zAttachmentNode*>(o); }

void n_setjointbyname(zObject* o, zCmd* cmd) { Self(o)->SetJointByName(cmd->In()->GetS()); }
void n_setjointbyindex(zObject* o, zCmd* cmd) { Self(o)->SetJointByIndex(cmd->In()->GetI()); }

}  // namespace
}  // namespace zattachmentnode_cmds

// SJBI is the id zAttachmentNode::SaveCmds writes, so a saved joint replays through
// n_setjointbyindex.
void zattachmentnode_initcmds(zClass* cl) {
  using namespace zattachmentnode_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setjointbyname_s", Z_FOURCC('S', 'J', 'B', 'N'), n_setjointbyname);
  cl->AddCmd("v_setjointbyindex_i", Z_FOURCC('S', 'J', 'B', 'I'), n_setjointbyindex);
  cl->EndCmds();
}
