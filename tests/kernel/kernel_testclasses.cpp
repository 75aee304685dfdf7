// The kernel tests' own scriptable classes.
#include "kernel_testclasses.h"

Z_IMPLEMENT_CLASS(zTestNode, ztestnode, "zroot")
Z_IMPLEMENT_CLASS_NOCMDS(zTestLeaf, ztestleaf, "ztestnode")

namespace {

// i_add_ii: the sum of the two inputs.
void n_add(zObject*, zCmd* cmd) {
  const int a = cmd->In()->GetI();
  const int b = cmd->In()->GetI();
  cmd->Out()->SetI(a + b);
}

// s_echo_s: the input text.
void n_echo(zObject*, zCmd* cmd) {
  cmd->Out()->SetS(cmd->In()->GetS());
}

// v_setvalue_i
void n_setvalue(zObject* o, zCmd* cmd) {
  static_cast<zTestNode*>(o)->value = cmd->In()->GetI();
}

// i_getvalue_v
void n_getvalue(zObject* o, zCmd* cmd) {
  cmd->Out()->SetI(static_cast<zTestNode*>(o)->value);
}

// i_recurse_i: dispatches itself on the same object with n - 1 until 0;
// returns the number of levels below this one.
void n_recurse(zObject* o, zCmd* cmd) {
  zTestNode* self = static_cast<zTestNode*>(o);
  self->seenCmds.push_back(cmd);
  const int n = cmd->In()->GetI();
  int below = 0;
  if (n > 0) {
    zCmdProto* proto = self->GetClass()->FindCmdByName("recurse");
    zCmd* inner = proto->NewCmd();
    inner->In()->SetI(n - 1);
    self->Dispatch(inner);
    below = inner->Out()->GetI() + 1;
    proto->RelCmd(inner);
  }
  // Our own command still holds our own input after the inner call.
  cmd->Rewind();
  self->inputsAfterInner.push_back(cmd->In()->GetI());
  cmd->Out()->SetI(below);
}

}  // namespace

void ztestnode_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("i_add_ii", TEST_ADD_ID, n_add);
  cl->AddCmd("s_echo_s", TEST_ECHO_ID, n_echo);
  cl->AddCmd("v_setvalue_i", TEST_SETVALUE_ID, n_setvalue);
  cl->AddCmd("i_getvalue_v", TEST_GETVALUE_ID, n_getvalue);
  cl->AddCmd("i_recurse_i", TEST_RECURSE_ID, n_recurse);
  cl->EndCmds();
}

void ztest_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, ztestnode);
  Z_ADD_MODULE(ks, ztestleaf);
}
