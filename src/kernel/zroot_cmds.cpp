// Script commands of "zroot".
#include "kernel/zkernelserver.h"
#include "kernel/zroot.h"

namespace zroot_cmds {
namespace {

zRoot* AsRoot(zObject* o) {
  return static_cast<zRoot*>(o);
}

// b_save_v: saves the object under its own name.
void n_save(zObject* o, zCmd* cmd) {
  cmd->Out()->SetB(AsRoot(o)->Save());
}

// o_getparent_v: the parent (null at the root).
void n_getparent(zObject* o, zCmd* cmd) {
  cmd->Out()->SetO(AsRoot(o)->GetParent());
}

// o_gethead_v: the first child.
void n_gethead(zObject* o, zCmd* cmd) {
  cmd->Out()->SetO(AsRoot(o)->GetHead());
}

// o_gettail_v: the last child.
void n_gettail(zObject* o, zCmd* cmd) {
  cmd->Out()->SetO(AsRoot(o)->GetTail());
}

// o_getsucc_v: the next sibling.
void n_getsucc(zObject* o, zCmd* cmd) {
  cmd->Out()->SetO(AsRoot(o)->GetSucc());
}

// o_getpred_v: the previous sibling.
void n_getpred(zObject* o, zCmd* cmd) {
  cmd->Out()->SetO(AsRoot(o)->GetPred());
}

// l_getchildren_v: all children in order, as objects.
void n_getchildren(zObject* o, zCmd* cmd) {
  zRoot* self = AsRoot(o);
  int num = 0;
  for (zRoot* c = self->GetHead(); c; c = c->GetSucc()) num++;
  zArg* children = num ? new zArg[num] : nullptr;
  z_assert(children || num == 0);
  int k = 0;
  for (zRoot* c = self->GetHead(); c; c = c->GetSucc()) children[k++].SetO(c);
  cmd->Out()->SetL(children, num);
}

// v_setname_s: renames the object.
void n_setname(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  AsRoot(o)->SetName(name ? name : "");
}

// s_getname_v: the name.
void n_getname(zObject* o, zCmd* cmd) {
  cmd->Out()->SetS(AsRoot(o)->GetName());
}

// s_getfullname_v: the absolute path.
void n_getfullname(zObject* o, zCmd* cmd) {
  cmd->Out()->SetS(AsRoot(o)->GetFullName().Get());
}

// s_getrelpath_o: the relative path to another object.
void n_getrelpath(zObject* o, zCmd* cmd) {
  zObject* other = cmd->In()->GetO();
  // A null or non-hierarchy object has no path.
  if (!other || !other->IsA("zroot")) {
    cmd->Out()->SetS(nullptr);
    return;
  }
  cmd->Out()->SetS(AsRoot(o)->GetRelPath(static_cast<zRoot*>(other)).Get());
}

// o_find_s: a child by name ("." and ".." too).
void n_find(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  cmd->Out()->SetO(name ? AsRoot(o)->Find(name) : nullptr);
}

// v_sort_v: orders the children by name.
void n_sort(zObject* o, zCmd* /*cmd*/) {
  AsRoot(o)->Sort();
}

// i_gettreesize_v: the instance sizes of the whole subtree.
void n_gettreesize(zObject* o, zCmd* cmd) {
  cmd->Out()->SetI(AsRoot(o)->GetTreeSize());
}

}  // namespace
}  // namespace zroot_cmds

void zroot_initcmds(zClass* cl) {
  using namespace zroot_cmds;
  cl->BeginCmds();
  cl->AddCmd("b_save_v", Z_FOURCC('S', 'A', 'V', 'E'), n_save);
  cl->AddCmd("o_getparent_v", Z_FOURCC('G', 'P', 'R', 'T'), n_getparent);
  cl->AddCmd("o_gethead_v", Z_FOURCC('G', 'H', 'E', 'D'), n_gethead);
  cl->AddCmd("o_gettail_v", Z_FOURCC('G', 'T', 'A', 'L'), n_gettail);
  cl->AddCmd("o_getsucc_v", Z_FOURCC('G', 'S', 'U', 'C'), n_getsucc);
  cl->AddCmd("o_getpred_v", Z_FOURCC('G', 'P', 'R', 'D'), n_getpred);
  cl->AddCmd("l_getchildren_v", Z_FOURCC('G', 'C', 'H', 'D'), n_getchildren);
  cl->AddCmd("v_setname_s", Z_FOURCC('S', 'N', 'A', 'M'), n_setname);
  cl->AddCmd("s_getname_v", Z_FOURCC('G', 'N', 'A', 'M'), n_getname);
  cl->AddCmd("s_getfullname_v", Z_FOURCC('G', 'F', 'N', 'M'), n_getfullname);
  cl->AddCmd("s_getrelpath_o", Z_FOURCC('G', 'R', 'P', 'H'), n_getrelpath);
  cl->AddCmd("o_find_s", Z_FOURCC('F', 'I', 'N', 'D'), n_find);
  cl->AddCmd("v_sort_v", Z_FOURCC('S', 'O', 'R', 'T'), n_sort);
  cl->AddCmd("i_gettreesize_v", Z_FOURCC('G', 'T', 'S', 'Z'), n_gettreesize);
  cl->EndCmds();
}
