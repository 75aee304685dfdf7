// The portal component: the portal type flag and the "PortalSetSectors" message.
#include "entity/jportalcomponent.h"

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jsector.h"
#include "kernel/zkernelserver.h"

// The portal flag 2 is ORed onto the base component's type bits, so the base bits stay readable in
// the result.
int jPortalComponent::GetType() { return jComponent::GetType() | 2; }

void jPortalComponent::Init() {
  jComponent::Init();
  // HandleMsg compares message types against this handle, so Init must run before any message is
  // handled.
  this->portalSetSectorsMsg = this->parentManager->GetVarHandleByName("PortalSetSectors");
}

bool jPortalComponent::AttachToEntity(jEntity* entity) { return jComponent::AttachToEntity(entity); }

void jPortalComponent::DetachFromEntity(jEntity* entity) { jComponent::DetachFromEntity(entity); }

bool jPortalComponent::HandleMsg(jEntityMsg* msg) {
  // Any other message type is left to other handlers by returning false.
  if (msg->type != this->portalSetSectorsMsg) return false;
  if (!msg->arg1) z_assert_failed("msg.arg1", __FILE__, __LINE__);
  if (!msg->arg2) z_assert_failed("msg.arg2", __FILE__, __LINE__);
  z_assert(msg->receiver);
  // Both sectors are stored on the receiving entity, not on the component: arg1 becomes sector A
  // and arg2 sector B.
  msg->receiver->portalSectorA.set(jEntityMsg::ToPtr<jSector>(msg->arg1));
  msg->receiver->portalSectorB.set(jEntityMsg::ToPtr<jSector>(msg->arg2));
  return true;
}
