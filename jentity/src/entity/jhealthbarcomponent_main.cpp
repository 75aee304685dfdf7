// The health bar component: the "player_health" label of the GUI.
#include "entity/jhealthbarcomponent.h"

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "gui/zguiserver.h"
#include "gui/zguitextlabel.h"
#include "gui/zguiwindow.h"
#include "kernel/zkernelserver.h"
#include "mathlib/rectangle.h"

Z_IMPLEMENT_CLASS_NOCMDS(jHealthBarComponent, jhealthbarcomponent, "jaicomponent")

jHealthBarComponent::jHealthBarComponent() {}

void jHealthBarComponent::Init() { jAIComponent::Init(); }

// Uses a child named player_health under the GUI root window, or under the kernel root without a
// GUI server, and creates a text label when there is none. The attach is undone and refused if the
// name belongs to another kind of object or the label cannot be made.
bool jHealthBarComponent::AttachToEntity(jEntity* entity) {
  if (!jComponent::AttachToEntity(entity)) return false;
  zKernelServer* ks = zKernelServer::Instance();
  zGuiServer* gui = this->parentManager->refGuiServer.check();
  zRoot* parent = gui ? gui->GetRootWindowPointer() : nullptr;
  if (!parent) parent = ks->GetRoot();
  zGuiTextLabel* label = nullptr;
  if (zRoot* existing = parent->Find("player_health")) {
    label = dynamic_cast<zGuiTextLabel*>(existing);
    if (!label) {
      z_printf("jHealthBarComponent::AttachToEntity: '%s' is no zguitextlabel, attach to entity '%s' refused\n",
               existing->GetFullName().Get(), entity->GetEntityName());
      jComponent::DetachFromEntity(entity);
      return false;
    }
  } else {
    // The parent is pushed as the current directory so the new label is created under it; PopCwd
    // restores the previous one.
    ks->PushCwd(parent);
    label = dynamic_cast<zGuiTextLabel*>(ks->NewNoFail("zguitextlabel", "player_health"));
    ks->PopCwd();
    if (!label) {
      z_printf("jHealthBarComponent::AttachToEntity: the label 'player_health' could not be made, attach refused\n");
      jComponent::DetachFromEntity(entity);
      return false;
    }
  }
  this->refLabel = label;
  // The label spans 0.15 by 0.05 from (0, 0), shows "100" and is left aligned.
  label->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.15f, 0.05f)));
  label->SetText("100");
  label->SetAlignment(zGuiTextLabel::Left);
  return true;
}
