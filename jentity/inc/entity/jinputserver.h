/*
  jInputServer: the entity server of the per-frame input step (script class
  "jinputserver"). Each frame it triggers the engine input server, reads the
  named input states the input-binding script maps, turns them into entity
  messages and hands each one to the entities linked to its name; then the
  GUI server routes the frame's input events and the events are flushed.

      set in [/sys/servers/entity.newserver jinputserver input]
      $in.addinputlink MoveForward $player    ;# the player gets "MoveForward"
      $in.reminputlink MoveForward $player

  Two control modes: game mode (0) sends movement, look and zoom messages
  and holds the cursor at the position saved when game mode began; GUI mode
  (1) sends click and mouse messages and lets the cursor move. The first
  Trigger broadcasts "ChangeControlMode" 0; "ToggleControlMode" switches.
  The keys "Quit" (script "exit"), "Console" (toggle) and "Screenshot"
  (jovarNNN.bmp, the first free number) work in both modes.

  Times travel as value x 100000 (a press at dt 0.016 sends 1600), slider
  differences likewise; a release is sent only when the press is not.
*/
#pragma once

#include "entity/jentityserver.h"
#include "kernel/zref.h"
#include "util/zlist.h"
#include "util/zstring.h"

class jEntity;
class vector4;

// One linked entity of a message.
struct jInputLinkEntity {
  zNode node;
  zRef<jEntity> entity;
};

// The entities linked to one message type, in link order.
struct jInputLink {
  zNode node;
  int msgType = 0;
  zList entities;
};

class jInputServer : public jEntityServer {
 public:
  // Game-mode and GUI-mode values of controlMode.
  enum ControlMode : int { GameMode = 0, GuiMode = 1 };
  // GUI mode, cursor at (400, 400), no links.
  jInputServer();
  // Frees every link record with its references.
  ~jInputServer() override;
  // The base Open, then the 18 message handles.
  void Open() override;
  // The frame's input step (see the header comment).
  void Trigger(float dt) override;
  // "ChangeControlMode" 1: GUI mode, cursor put back; 0: game mode, cursor position saved. Always false.
  bool HandleMsg(jServerMsg* msg) override;
  // Appends the entity to the record of the message type (a new record at the end when there is none).
  virtual void AddInputLink(int msgType, jEntity* entity);
  // Removes the first link of the entity for the message type; drops an emptied record.
  virtual void RemInputLink(int msgType, jEntity* entity);
  // Delivers one message to every entity linked to its type, dropping dead links on the way.
  void SendInputMsg(int msgType, int value, vector4* vec);

  // The control mode (GameMode or GuiMode).
  int GetControlMode() const { return this->controlMode; }
  // The position at which game mode holds the cursor.
  int GetCursorX() const { return this->cursorX; }
  int GetCursorY() const { return this->cursorY; }
  // Number of link records.
  int GetNumLinkRecords() const;
  // The message type of record i (in list order), 0 when there is none.
  int GetLinkRecordType(int i) const;
  // Number of live references linked for the message type.
  int GetNumLinks(int msgType) const;
  // The first free screenshot name "<base>NNN.bmp" as the file server sees it.
  zString NextScreenshotName(const char* base) const;

 private:
  // The record of the type, or null.
  jInputLink* FindLink(int msgType) const;
  // Unlinks and frees an entity reference (and the record when it empties).
  void FreeLinkEntity(jInputLink* link, jInputLinkEntity* le);
  // Sends a press / release pair: the press wins over the release.
  void SendPair(const char* down, const char* up, int msgType, int press);
  // Sends a slider difference when it is not exactly 0.
  void SendSlider(const char* plus, const char* minus, int msgType);
  // Sends the game-mode messages and holds the cursor.
  void SendGameMessages(int press);
  // Sends the GUI-mode messages.
  void SendGuiMessages(int press);
  // Broadcasts "ChangeControlMode" with that argument.
  void BroadcastControlMode(int mode);

  int controlMode;
  zList inputLinks;
  int cursorX;
  int cursorY;
  int movePrimaryActionMsg;
  int moveSecondaryActionMsg;
  int moveGuardMsg;
  int moveForwardMsg;
  int moveBackwardMsg;
  int moveLeftMsg;
  int moveRightMsg;
  int moveJumpMsg;
  int lookZoomOutMsg;
  int lookZoomInMsg;
  int lookHoriMsg;
  int lookVertMsg;
  int modeToggleCombatMsg;
  int guiClickLeftMsg;
  int guiClickRightMsg;
  int guiMouseHoriMsg;
  int guiMouseVertMsg;
  int changeControlModeMsg;
};
