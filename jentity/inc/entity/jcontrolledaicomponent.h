/*
  jControlledAIComponent: the AI component of the player-controlled entity
  (script class "jcontrolledaicomponent", superclass "jaicomponent").

  It keeps how long each movement key has been held in the entity's Float
  variables of the same names ("MoveForward", "MoveJump", ...): a press
  message adds its value / 100000 seconds, a release (value 0) sets 0. In
  every AI pass it runs its script states (group variable
  "aiControlledCurGroup"), then turns the held keys (when the Int
  "isControllable" is set) or the local steering vector "movementVecLocal"
  (x -1 left / +1 right, z -1 forward / +1 backward, y +1 jump; exact values
  only) into the world-space "movementVec" (normalised over the entity's
  axes, y = 1 while jumping, w = 0), which is removed while there is no
  movement.

      set ai [/sys/servers/entity.newcomponent jcontrolledaicomponent player]
      $player.addcomponent player
      $input.addinputlink MoveForward $player

  One shared instance serves any number of entities: it keeps no state of
  its own beyond variable handles.
*/
#pragma once

#include "entity/jaicomponent.h"

class jControlledAIComponent : public jAIComponent {
 public:
  // Number of movement messages the component counts.
  static const int NumMoveMsgs = 9;
  jControlledAIComponent();
  // The AI base Init, the group variable "aiControlledCurGroup", then the variable handles.
  void Init() override;
  // Counts a movement message into the receiver's Float of the same name; true for those.
  bool HandleMsg(jEntityMsg* msg) override;
  // The AI base Process, then "movementVec" from the keys or from "movementVecLocal".
  void Process(float dt, int pass) override;

 private:
  int movementVecVar;
  int movementVecLocalVar;
  int isControllableVar;
  int moveMsgs[NumMoveMsgs];
};
