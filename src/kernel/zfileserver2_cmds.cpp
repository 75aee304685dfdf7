// Script commands of "zfileserver2".
#include "kernel/zfileserver2.h"

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zfilenode.h"

namespace zfileserver2_cmds {
namespace {

// Text of a string argument; a null string counts as empty.
const char* Text(zArg* arg) {
  const char* s = arg->GetS();
  return s ? s : "";
}

// v_setassign_ss: defines an assign (name, path).
void n_setassign(zObject* o, zCmd* cmd) {
  const char* name = Text(cmd->In());
  const char* path = Text(cmd->In());
  static_cast<zFileServer2*>(o)->SetAssign(name, path);
}

// s_getassign_s: the value of an assign; null when it is not defined.
void n_getassign(zObject* o, zCmd* cmd) {
  cmd->Out()->SetS(static_cast<zFileServer2*>(o)->GetAssign(Text(cmd->In())));
}

// s_manglepath_s: the native path of a path with assigns.
void n_manglepath(zObject* o, zCmd* cmd) {
  zString mangled = static_cast<zFileServer2*>(o)->ManglePath(Text(cmd->In()));
  cmd->Out()->SetS(mangled.Get());
}

// b_fileexists_s: whether a file exists.
void n_fileexists(zObject* o, zCmd* cmd) {
  cmd->Out()->SetB(static_cast<zFileServer2*>(o)->FileExists(Text(cmd->In())));
}

// o_createfilenode_s: a new file node under /sys/share/files.
void n_createfilenode(zObject* o, zCmd* cmd) {
  cmd->Out()->SetO(static_cast<zFileServer2*>(o)->CreateFileNode(Text(cmd->In())));
}

}  // namespace
}  // namespace zfileserver2_cmds

void zfileserver2_initcmds(zClass* cl) {
  using namespace zfileserver2_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setassign_ss", Z_FOURCC('S', 'A', 'S', 'S'), n_setassign);
  cl->AddCmd("s_getassign_s", Z_FOURCC('G', 'A', 'S', 'S'), n_getassign);
  cl->AddCmd("s_manglepath_s", Z_FOURCC('M', 'N', 'G', 'P'), n_manglepath);
  cl->AddCmd("b_fileexists_s", Z_FOURCC('F', 'L', 'E', 'X'), n_fileexists);
  cl->AddCmd("o_createfilenode_s", Z_FOURCC('C', 'F', 'L', 'N'), n_createfilenode);
  cl->EndCmds();
}
