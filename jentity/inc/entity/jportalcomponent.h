/*
  jPortalComponent: makes an entity a portal between two sectors (script
  class "jportalcomponent"). It adds the portal type flag (2) and, on the
  entity message "PortalSetSectors" (sector A in arg1, sector B in arg2),
  stores the two sectors in the entity. The visible collector walks on from
  a visible portal entity into the sector on its other side.

      em->NewComponent("jportalcomponent", "portal");
      door->AddComponent("portal");
      jEntityMsg msg(nullptr, em->GetVarHandleByName("PortalSetSectors"),
                     jEntityMsg::FromPtr(hall), jEntityMsg::FromPtr(cellar), 0);
      door->HandleMsg(&msg);

  Scripts deliver the same message with the command "setportalsectors"
  (entity, sector A, sector B). A portal leads on only when the entity is
  also renderable.
*/
#pragma once

#include "entity/jcomponent.h"

class jPortalComponent : public jComponent {
 public:
  jPortalComponent() : portalSetSectorsMsg(-1) {}
  // The base flags with the portal bit (2).
  int GetType() override;
  // Looks the message name up.
  void Init() override;
  // The base attach count.
  bool AttachToEntity(jEntity* entity) override;
  // The base attach count.
  void DetachFromEntity(jEntity* entity) override;
  // Handles "PortalSetSectors" (asserts both sectors); other messages are not handled.
  bool HandleMsg(jEntityMsg* msg) override;
  // The handle of "PortalSetSectors".
  int GetPortalSetSectorsMsg() const { return this->portalSetSectorsMsg; }

 private:
  int portalSetSectorsMsg;
};
