// Script commands of the component base.
#include "entity/jcomponent.h"
#include "entity/jentity.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace jcomponent_cmds {
namespace {

jComponent* Self(zObject* o) { return static_cast<jComponent*>(o); }

// b_settargetentity_o: the target entity, only one that has this component attached (or null).
void n_settargetentity(zObject* o, zCmd* cmd) {
  zObject* obj = cmd->In()->GetO();
  jEntity* entity = dynamic_cast<jEntity*>(obj);
  if (obj && !entity) {
    z_printf("jcomponent.settargetentity: the object is not an entity, refused\n");
    cmd->Out()->SetB(false);
    return;
  }
  cmd->Out()->SetB(Self(o)->SetTargetEntity(entity, false));
}

// o_gettargetentity_v: the target entity, or null.
void n_gettargetentity(zObject* o, zCmd* cmd) { cmd->Out()->SetO(Self(o)->GetTargetEntity()); }

}  // namespace
}  // namespace jcomponent_cmds

void jcomponent_initcmds(zClass* cl) {
  using namespace jcomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("b_settargetentity_o", Z_FOURCC('S', 'T', 'E', 'N'), n_settargetentity);
  cl->AddCmd("o_gettargetentity_v", Z_FOURCC('G', 'T', 'E', 'N'), n_gettargetentity);
  cl->EndCmds();
}
