// Script commands of "zobject", inherited by every class.
#include <cstring>

#include "kernel/zkernelserver.h"
#include "kernel/zobject.h"
#include "kernel/zsignalhooks.h"

namespace zobject_cmds {
namespace {

// b_saveas_s: saves the object into the named file.
void n_saveas(zObject* self, zCmd* cmd) {
  cmd->Out()->SetB(self->SaveAs(cmd->In()->GetS()));
}

// o_clone_s: a copy of the object under the given name.
void n_clone(zObject* self, zCmd* cmd) {
  cmd->Out()->SetO(self->Clone(cmd->In()->GetS()));
}

// i_getrefcount_v: the reference count.
void n_getrefcount(zObject* self, zCmd* cmd) {
  cmd->Out()->SetI(self->GetRefCount());
}

// s_getclass_v: the script name of the object's class.
void n_getclass(zObject* self, zCmd* cmd) {
  cmd->Out()->SetS(self->GetClass()->GetName());
}

// l_getclasses_v: the script names of the class and its superclasses.
void n_getclasses(zObject* self, zCmd* cmd) {
  int num = 0;
  for (zClass* cl = self->GetClass(); cl; cl = cl->GetSuperClass()) num++;
  zArg* list = num ? new zArg[num] : nullptr;
  int k = 0;
  for (zClass* cl = self->GetClass(); cl; cl = cl->GetSuperClass()) list[k++].SetS(cl->GetName());
  cmd->Out()->SetL(list, num);
}

// b_isa_s: whether the object is of the named class or a subclass.
void n_isa(zObject* self, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  cmd->Out()->SetB(name ? self->IsA(name) : false);
}

// b_isinstanceof_s: whether the object's class is exactly the named one.
void n_isinstanceof(zObject* self, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  zClass* cl = (name && zKernelServer::ks) ? zKernelServer::ks->FindClass(name) : nullptr;
  cmd->Out()->SetB(cl ? self->IsInstanceOf(cl) : false);
}

// l_getcmds_v: the prototype texts of every command, own class first.
void n_getcmds(zObject* self, zCmd* cmd) {
  int num = 0;
  for (zClass* cl = self->GetClass(); cl; cl = cl->GetSuperClass()) {
    if (!cl->GetCmdList()) continue;
    for (zNode* n = cl->GetCmdList()->GetHead(); n; n = n->GetSucc()) num++;
  }
  zArg* list = num ? new zArg[num] : nullptr;
  int k = 0;
  for (zClass* cl = self->GetClass(); cl; cl = cl->GetSuperClass()) {
    if (!cl->GetCmdList()) continue;
    for (zNode* n = cl->GetCmdList()->GetHead(); n; n = n->GetSucc()) {
      zCmdProto* cp = static_cast<zCmdProto*>(static_cast<zHashNode*>(n));
      list[k++].SetS(cp->GetProtoDef());
    }
  }
  cmd->Out()->SetL(list, num);
}

// i_getinstancesize_v: the instance size of the object's class.
void n_getinstancesize(zObject* self, zCmd* cmd) {
  cmd->Out()->SetI(self->GetInstanceSize());
}

}  // namespace
}  // namespace zobject_cmds

void zobject_initcmds(zClass* cl) {
  using namespace zobject_cmds;
  cl->BeginCmds();
  cl->AddCmd("b_saveas_s", Z_FOURCC('S', 'V', 'A', 'S'), n_saveas);
  cl->AddCmd("o_clone_s", Z_FOURCC('C', 'L', 'O', 'N'), n_clone);
  cl->AddCmd("i_getrefcount_v", Z_FOURCC('G', 'R', 'C', 'T'), n_getrefcount);
  cl->AddCmd("s_getclass_v", Z_FOURCC('G', 'C', 'L', 'S'), n_getclass);
  cl->AddCmd("l_getclasses_v", Z_FOURCC('G', 'C', 'L', 'L'), n_getclasses);
  cl->AddCmd("b_isa_s", Z_FOURCC('I', 'S', 'A', '_'), n_isa);
  cl->AddCmd("b_isinstanceof_s", Z_FOURCC('I', 'S', 'I', 'O'), n_isinstanceof);
  cl->AddCmd("l_getcmds_v", Z_FOURCC('G', 'M', 'C', 'D'), n_getcmds);
  cl->AddCmd("i_getinstancesize_v", Z_FOURCC('G', 'I', 'S', 'Z'), n_getinstancesize);
  // The signal commands follow in the same table once the signal module is installed.
  if (z_signalhooks.addObjectCmds) z_signalhooks.addObjectCmds(cl);
  cl->EndCmds();
}
