// Script commands of the portal component. Scripts have no other way to
// send an entity message, so "setportalsectors" delivers "PortalSetSectors"
// to an entity after checking what the script named.
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jportalcomponent.h"
#include "entity/jsector.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(jPortalComponent, jportalcomponent, "jcomponent")

namespace jportalcomponent_cmds {
namespace {

jPortalComponent* Self(zObject* o) { return static_cast<jPortalComponent*>(o); }

// v_portalfunc_o: prints a greeting naming the entity.
void n_portalfunc(zObject* o, zCmd* cmd) {
  zObject* obj = cmd->In()->GetO();
  jEntity* entity = dynamic_cast<jEntity*>(obj);
  if (!entity) {
    z_printf("jportalcomponent.portalfunc: the object is not an entity, refused\n");
    return;
  }
  z_printf("%s says blah! (care of portalcomponent)\n", entity->GetEntityName());
}

// b_setportalsectors_ooo: sends "PortalSetSectors" with the two sectors to an
// entity that has this component attached; false (logged) otherwise.
void n_setportalsectors(zObject* o, zCmd* cmd) {
  zObject* eo = cmd->In()->GetO();
  zObject* ao = cmd->In()->GetO();
  zObject* bo = cmd->In()->GetO();
  jEntity* entity = dynamic_cast<jEntity*>(eo);
  jSector* a = dynamic_cast<jSector*>(ao);
  jSector* b = dynamic_cast<jSector*>(bo);
  if (!entity || !a || !b || !entity->HasComponent(Self(o))) {
    z_printf("jportalcomponent.setportalsectors: needs an entity with this component and two sectors, refused\n");
    cmd->Out()->SetB(false);
    return;
  }
  jEntityMsg msg(nullptr, Self(o)->GetPortalSetSectorsMsg(), jEntityMsg::FromPtr(a), jEntityMsg::FromPtr(b), 0);
  cmd->Out()->SetB(entity->HandleMsg(&msg));
}

}  // namespace
}  // namespace jportalcomponent_cmds

void jportalcomponent_initcmds(zClass* cl) {
  using namespace jportalcomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_portalfunc_o", Z_FOURCC('P', 'T', 'F', 'C'), n_portalfunc);
  cl->AddCmd("b_setportalsectors_ooo", Z_FOURCC('S', 'P', 'S', 'C'), n_setportalsectors);
  cl->EndCmds();
}
