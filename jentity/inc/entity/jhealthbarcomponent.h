/*
  jHealthBarComponent: the player's health display (script class
  "jhealthbarcomponent", an AI component). Attaching it to an entity makes
  the GUI text label "player_health" in the GUI server's current root window
  (under the hierarchy root when there is none), or finds the one already
  there, and shows "100" in its top-left corner. The entity's AI states
  (the group in "aiCurGroup") keep the label up to date through the label's
  own commands:

      set hb [$em.newcomponent jhealthbarcomponent healthBar]
      $hb.addstate "home:data/scripts/playerhealth.tcl" show
      $player.addcomponent healthBar
      $hb.settargetentity $player; $hb.setgroup show; $hb.settargetentity null

  An object named "player_health" there that is no text label refuses the
  attach (logged). The label stays in the GUI after a detach.
*/
#pragma once

#include "entity/jaicomponent.h"
#include "kernel/zref.h"

class zGuiTextLabel;

class jHealthBarComponent : public jAIComponent {
 public:
  jHealthBarComponent();
  // The AI component's Init.
  void Init() override;
  // The plain attach, then makes or finds the label and resets it; false when refused.
  bool AttachToEntity(jEntity* entity) override;
  // The label, or null before the first attach.
  zGuiTextLabel* GetLabel() const { return this->refLabel.getunsafe(); }

 private:
  zRef<zGuiTextLabel> refLabel;
};
