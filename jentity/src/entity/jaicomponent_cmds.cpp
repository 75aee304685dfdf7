// Script commands of the AI component.
#include "entity/jaicomponent.h"
#include "entity/jaiserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace jaicomponent_cmds {
namespace {

// Every command here is registered only on this class, so the object can be downcast without a
// check.
jAIComponent* Self(zObject* o) { return static_cast<jAIComponent*>(o); }

// True when the component belongs to a manager (logged otherwise).
bool Managed(zObject* o, const char* cmdName) {
  // Guards the commands whose methods use the component's entity manager.
  if (Self(o)->GetManager()) return true;
  z_printf("jaicomponent.%s: the component was not made by an entity manager, refused\n", cmdName);
  return false;
}

// v_setpriority_i: the AI pass, 0 to jAIServer::MaxPriority.
void n_setpriority(zObject* o, zCmd* cmd) {
  const int p = cmd->In()->GetI();
  // The negative test comes first, so the unsigned cast only sees values of 0 or more.
  if (p < 0 || (unsigned int)p > jAIServer::MaxPriority) {
    z_printf("jaicomponent.setpriority: priority %d refused, must be 0 to %u\n", p, jAIServer::MaxPriority);
    return;
  }
  Self(o)->SetPriority((unsigned int)p);
}

void n_getpriority(zObject* o, zCmd* cmd) { cmd->Out()->SetI((int)Self(o)->GetPriority()); }

void n_setgroupvar(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // A null name is ignored without a log line; an empty name is passed on.
  if (name && Managed(o, "setgroupvar")) Self(o)->SetGroupVar(name);
}

void n_setgroup(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // A null name is passed through, and SetGroup then stores 0 as the entity's group.
  if (Managed(o, "setgroup")) Self(o)->SetGroup(name);
}

void n_addstate(zObject* o, zCmd* cmd) {
  const char* file = cmd->In()->GetS();
  const char* group = cmd->In()->GetS();
  // Both words are required; a missing one refuses the command before the manager is checked.
  if (!file || !group) {
    z_printf("jaicomponent.addstate: a file and a group are needed, refused\n");
    return;
  }
  if (Managed(o, "addstate")) Self(o)->AddState(file, group);
}

}  // namespace
}  // namespace jaicomponent_cmds

// Registers the five commands with their four-character codes on the class.
void jaicomponent_initcmds(zClass* cl) {
  using namespace jaicomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setpriority_i", Z_FOURCC('S', 'T', 'P', 'R'), n_setpriority);
  cl->AddCmd("i_getpriority_v", Z_FOURCC('G', 'T', 'P', 'R'), n_getpriority);
  cl->AddCmd("v_setgroupvar_s", Z_FOURCC('S', 'T', 'G', 'V'), n_setgroupvar);
  cl->AddCmd("v_setgroup_s", Z_FOURCC('S', 'T', 'G', 'R'), n_setgroup);
  cl->AddCmd("v_addstate_ss", Z_FOURCC('A', 'D', 'S', 'T'), n_addstate);
  cl->EndCmds();
}
