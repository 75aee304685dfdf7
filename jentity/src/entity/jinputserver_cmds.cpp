// Script commands of the entity input server.
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jinputserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace jinputserver_cmds {
namespace {

jInputServer* Self(zObject* o) { return static_cast<jInputServer*>(o); }

// The message name and the entity of a link command; false (logged) when either is unusable.
bool LinkArgs(zObject* o, zCmd* cmd, const char* what, int& msgType, jEntity*& entity) {
  const char* name = cmd->In()->GetS();
  entity = dynamic_cast<jEntity*>(cmd->In()->GetO());
  if (!name || !name[0] || !entity) {
    z_printf("jinputserver.%s: needs a message name and an entity, refused\n", what);
    return false;
  }
  jEntityManager* em = Self(o)->GetManager();
  if (!em) {
    z_printf("jinputserver.%s: the server has no entity manager, refused\n", what);
    return false;
  }
  msgType = em->GetVarHandleByName(name);
  return true;
}

// v_addinputlink_so: links the entity to the message name.
void n_addinputlink(zObject* o, zCmd* cmd) {
  int msgType = 0;
  jEntity* entity = nullptr;
  if (LinkArgs(o, cmd, "addinputlink", msgType, entity)) Self(o)->AddInputLink(msgType, entity);
}

// v_reminputlink_so: removes one link of the entity to the message name.
void n_reminputlink(zObject* o, zCmd* cmd) {
  int msgType = 0;
  jEntity* entity = nullptr;
  if (LinkArgs(o, cmd, "reminputlink", msgType, entity)) Self(o)->RemInputLink(msgType, entity);
}

}  // namespace
}  // namespace jinputserver_cmds

void jinputserver_initcmds(zClass* cl) {
  using namespace jinputserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_addinputlink_so", Z_FOURCC('A', 'D', 'I', 'L'), n_addinputlink);
  cl->AddCmd("v_reminputlink_so", Z_FOURCC('R', 'M', 'I', 'L'), n_reminputlink);
  cl->EndCmds();
}
