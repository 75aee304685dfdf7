// The entity input server: input states to entity messages, control modes,
// the system keys and the links of message names to entities.
#include "entity/jinputserver.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "gfx2/zgfxserver2.h"
#include "gui/zguiserver.h"
#include "input/zconserver.h"
#include "input/zinputserver.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"
#include "mathlib/vector4.h"

Z_IMPLEMENT_CLASS(jInputServer, jinputserver, "jentityserver")

namespace {

// A time or slider amount as it travels in messages: x 100000, truncated towards zero.
int ToMsgValue(double v) {
  const double scaled = std::trunc(v * 100000.0);
  // Outside input (a slider) must not overflow the conversion.
  if (!(scaled >= double(INT_MIN))) return std::isnan(scaled) ? 0 : INT_MIN;
  if (scaled > double(INT_MAX)) return INT_MAX;
  return int(scaled);
}

}  // namespace

// All message handles start at -1 and are filled in by Open. The cursor starts at (400,400), which
// is the position HandleMsg restores on entering GUI mode if game mode has not yet recorded a real
// one.
jInputServer::jInputServer()
    : controlMode(GuiMode),
      cursorX(400),
      cursorY(400),
      movePrimaryActionMsg(-1),
      moveSecondaryActionMsg(-1),
      moveGuardMsg(-1),
      moveForwardMsg(-1),
      moveBackwardMsg(-1),
      moveLeftMsg(-1),
      moveRightMsg(-1),
      moveJumpMsg(-1),
      lookZoomOutMsg(-1),
      lookZoomInMsg(-1),
      lookHoriMsg(-1),
      lookVertMsg(-1),
      modeToggleCombatMsg(-1),
      guiClickLeftMsg(-1),
      guiClickRightMsg(-1),
      guiMouseHoriMsg(-1),
      guiMouseVertMsg(-1),
      changeControlModeMsg(-1) {}

// Each link record and each of its entity entries is a separate heap object. Its list node points
// back to it through SetPtr, so both levels are freed by walking the nodes.
jInputServer::~jInputServer() {
  while (zNode* n = this->inputLinks.RemHead()) {
    jInputLink* link = static_cast<jInputLink*>(n->GetPtr());
    while (zNode* e = link->entities.RemHead()) delete static_cast<jInputLinkEntity*>(e->GetPtr());
    delete link;
  }
}

// Resolves each message name to the manager's handle. HandleMsg compares against these handles,
// and SendInputMsg keys its link records by them, so nothing below matches before Open has run.
void jInputServer::Open() {
  jEntityServer::Open();
  jEntityManager* em = this->parentManager;
  this->movePrimaryActionMsg = em->GetVarHandleByName("MovePrimaryAction");
  this->moveSecondaryActionMsg = em->GetVarHandleByName("MoveSecondaryAction");
  this->moveGuardMsg = em->GetVarHandleByName("MoveGuard");
  this->moveForwardMsg = em->GetVarHandleByName("MoveForward");
  this->moveBackwardMsg = em->GetVarHandleByName("MoveBackward");
  this->moveLeftMsg = em->GetVarHandleByName("MoveLeft");
  this->moveRightMsg = em->GetVarHandleByName("MoveRight");
  this->moveJumpMsg = em->GetVarHandleByName("MoveJump");
  this->lookZoomOutMsg = em->GetVarHandleByName("LookZoomOut");
  this->lookZoomInMsg = em->GetVarHandleByName("LookZoomIn");
  this->lookHoriMsg = em->GetVarHandleByName("LookHori");
  this->lookVertMsg = em->GetVarHandleByName("LookVert");
  this->modeToggleCombatMsg = em->GetVarHandleByName("ModeToggleCombat");
  this->guiClickLeftMsg = em->GetVarHandleByName("GuiClickLeft");
  this->guiClickRightMsg = em->GetVarHandleByName("GuiClickRight");
  this->guiMouseHoriMsg = em->GetVarHandleByName("GuiMouseHori");
  this->guiMouseVertMsg = em->GetVarHandleByName("GuiMouseVert");
  this->changeControlModeMsg = em->GetVarHandleByName("ChangeControlMode");
}

// controlMode is not changed here. It changes only when HandleMsg receives this
// changeControlModeMsg with the mode in arg1.
void jInputServer::BroadcastControlMode(int mode) {
  jServerMsg msg(this->changeControlModeMsg, mode);
  this->parentManager->SendServerMsg(&msg);
}

// Tries base000.bmp, base001.bmp and so on, and returns the first name the file server does not
// find. With no file server it returns base000.bmp at once. %03d pads only to three digits, so
// index 1000 gives base1000.bmp. An empty string means every index was taken.
zString jInputServer::NextScreenshotName(const char* base) const {
  zFileServer2* fs = this->parentManager->refFileServer.check();
  char name[512];
  for (int i = 0; i < INT_MAX; i++) {
    std::snprintf(name, sizeof(name), "%s%03d.bmp", base, i);
    if (!fs || !fs->FileExists(zString(name))) return zString(name);
  }
  return zString();
}

// The order matters. The first-frame broadcast comes before the base Trigger, while elapsedTime
// still reads 0.0. The system keys and the per-mode messages all read the same button states.
// Events are flushed only after the GUI has been triggered.
void jInputServer::Trigger(float dt) {
  jEntityManager* em = this->parentManager;
  // The first frame starts every server in game mode.
  if (this->elapsedTime == 0.0) this->BroadcastControlMode(GameMode);
  jEntityServer::Trigger(dt);

  zInputServer* input = em->refInputServer.check();
  // Without an input server nothing else runs this frame, not even the GUI trigger or the event
  // flush.
  if (!input) return;
  input->Trigger(this->elapsedTime);

  if (input->GetButton("Quit")) {
    zScriptServer* script = em->refScriptServer.check();
    zString result;
    if (script) script->Run("exit", result);
  }
  if (input->GetButton("Console")) {
    if (zConServer* con = em->refConServer.check()) con->Toggle();
  }
  if (input->GetButton("Screenshot")) {
    const zString name = this->NextScreenshotName("jovar");
    zGfxServer2* gfx = em->refGfxServer.check();
    if (name.IsEmpty()) {
      z_printf("jInputServer: no free screenshot name is left, no screenshot saved\n");
    } else if (gfx) {
      gfx->SaveScreenshot(name.Get());
    }
  }

  // A pressed button carries the frame time scaled by ToMsgValue: for example, dt 0.02 gives 2000.
  // A released button sends 0.
  const int press = ToMsgValue(double(dt));
  // This frame's messages follow the mode held before the toggle check below. A toggle only takes
  // effect once HandleMsg sees the broadcast.
  if (this->controlMode == GameMode) {
    this->SendGameMessages(press);
  } else {
    this->SendGuiMessages(press);
  }

  if (input->GetButton("ToggleControlMode")) this->BroadcastControlMode(this->controlMode == GameMode ? GuiMode : GameMode);

  if (zGuiServer* gui = em->refGuiServer.check()) gui->Trigger();
  input->FlushEvents();
}

// The down button wins when both are set. When neither is set nothing is sent, so receivers keep
// the last value they got. This uses get() without a check and relies on Trigger having already
// found the input server.
void jInputServer::SendPair(const char* down, const char* up, int msgType, int press) {
  zInputServer* input = this->parentManager->refInputServer.get();
  if (input->GetButton(down)) {
    this->SendInputMsg(msgType, press, nullptr);
  } else if (input->GetButton(up)) {
    this->SendInputMsg(msgType, 0, nullptr);
  }
}

// For example, plus 0.3 and minus 0.1 give 0.2, which is sent as 20000. A difference of exactly
// zero sends nothing.
void jInputServer::SendSlider(const char* plus, const char* minus, int msgType) {
  zInputServer* input = this->parentManager->refInputServer.get();
  const float diff = input->GetSlider(plus) - input->GetSlider(minus);
  if (diff != 0.0f) this->SendInputMsg(msgType, ToMsgValue(double(diff)), nullptr);
}

void jInputServer::SendGameMessages(int press) {
  zInputServer* input = this->parentManager->refInputServer.get();
  this->SendPair("PrimaryAction", "PrimaryActionUp", this->movePrimaryActionMsg, press);
  this->SendPair("SecondaryAction", "SecondaryActionUp", this->moveSecondaryActionMsg, press);
  this->SendPair("MoveGuard", "MoveGuardUp", this->moveGuardMsg, press);
  this->SendPair("MoveForward", "MoveForwardUp", this->moveForwardMsg, press);
  this->SendPair("MoveBackward", "MoveBackwardUp", this->moveBackwardMsg, press);
  this->SendPair("MoveLeft", "MoveLeftUp", this->moveLeftMsg, press);
  this->SendPair("MoveRight", "MoveRightUp", this->moveRightMsg, press);
  this->SendPair("MoveJump", "MoveJumpUp", this->moveJumpMsg, press);
  this->SendSlider("MouseLeft", "MouseRight", this->lookHoriMsg);
  this->SendSlider("MouseDown", "MouseUp", this->lookVertMsg);
  // One zoom message a frame: the first pressed of the chain.
  if (input->GetButton("LookZoomOut")) {
    this->SendInputMsg(this->lookZoomOutMsg, press, nullptr);
  } else if (input->GetButton("LookZoomOutUp")) {
    this->SendInputMsg(this->lookZoomOutMsg, 0, nullptr);
  } else if (input->GetButton("LookZoomIn")) {
    this->SendInputMsg(this->lookZoomInMsg, press, nullptr);
  } else if (input->GetButton("LookZoomInUp")) {
    this->SendInputMsg(this->lookZoomInMsg, 0, nullptr);
  }
  this->SendPair("ModeToggleCombat", "ModeToggleCombatUp", this->modeToggleCombatMsg, press);
  // While in game mode the system cursor is held at the stored position every frame.
  if (zGfxServer2* gfx = this->parentManager->refGfxServer.check()) gfx->SetCursorPosition(this->cursorX, this->cursorY);
}

// In GUI mode the same action buttons and mouse sliders feed the GUI click and mouse messages
// instead of the movement ones.
void jInputServer::SendGuiMessages(int press) {
  this->SendPair("PrimaryAction", "PrimaryActionUp", this->guiClickLeftMsg, press);
  this->SendPair("SecondaryAction", "SecondaryActionUp", this->guiClickRightMsg, press);
  this->SendSlider("MouseLeft", "MouseRight", this->guiMouseHoriMsg);
  this->SendSlider("MouseDown", "MouseUp", this->guiMouseVertMsg);
}

// arg1 1 selects GuiMode and arg1 0 selects GameMode; any other value changes nothing. Leaving for
// game mode records the current cursor, and entering GUI mode puts it back there. False is
// returned whatever was handled.
bool jInputServer::HandleMsg(jServerMsg* msg) {
  jEntityServer::HandleMsg(msg);
  if (msg->type != this->changeControlModeMsg) return false;
  zGfxServer2* gfx = this->parentManager->refGfxServer.check();
  if (1 == msg->arg1) {
    this->controlMode = GuiMode;
    if (gfx) gfx->SetCursorPosition(this->cursorX, this->cursorY);
  } else if (0 == msg->arg1) {
    this->controlMode = GameMode;
    int x = 0;
    int y = 0;
    // Without a window the last held position stays.
    if (gfx && gfx->GetCursorPosition(x, y)) {
      this->cursorX = x;
      this->cursorY = y;
    }
  }
  return false;
}

// Linear search. AddInputLink reuses an existing record, so there is at most one record per
// message type.
jInputLink* jInputServer::FindLink(int msgType) const {
  for (zNode* n = this->inputLinks.GetHead(); n; n = n->GetSucc()) {
    jInputLink* link = static_cast<jInputLink*>(n->GetPtr());
    if (link->msgType == msgType) return link;
  }
  return nullptr;
}

// A record is deleted together with its last entry, so removal through here never leaves an empty
// record behind.
void jInputServer::FreeLinkEntity(jInputLink* link, jInputLinkEntity* le) {
  le->node.Remove();
  delete le;
  if (link->entities.IsEmpty()) {
    link->node.Remove();
    delete link;
  }
}

// Duplicates are kept. Linking the same entity twice adds two entries, so it receives the message
// twice, and one RemInputLink removes only one of them.
void jInputServer::AddInputLink(int msgType, jEntity* entity) {
  z_assert(entity);
  jInputLinkEntity* le = new jInputLinkEntity;
  le->node.SetPtr(le);
  le->entity.set(entity);
  jInputLink* link = this->FindLink(msgType);
  if (!link) {
    link = new jInputLink;
    link->node.SetPtr(link);
    link->msgType = msgType;
    this->inputLinks.AddTail(&link->node);
  }
  link->entities.AddTail(&le->node);
}

// Removes the first entry whose raw pointer equals entity. An unknown message type or an entity
// that is not linked is ignored.
void jInputServer::RemInputLink(int msgType, jEntity* entity) {
  jInputLink* link = this->FindLink(msgType);
  if (!link) return;
  for (zNode* n = link->entities.GetHead(); n; n = n->GetSucc()) {
    jInputLinkEntity* le = static_cast<jInputLinkEntity*>(n->GetPtr());
    if (le->entity.getunsafe() == entity) {
      this->FreeLinkEntity(link, le);
      return;
    }
  }
}

void jInputServer::SendInputMsg(int msgType, int value, vector4* vec) {
  jInputLink* link = this->FindLink(msgType);
  if (!link) return;
  // Drop the links of deleted entities, then deliver to the others. The
  // receivers are held by references of their own: a component may delete
  // entities or change the links while the message is delivered.
  std::vector<std::unique_ptr<zRef<jEntity>>> receivers;
  for (zNode* n = link->entities.GetHead(); n;) {
    jInputLinkEntity* le = static_cast<jInputLinkEntity*>(n->GetPtr());
    n = n->GetSucc();
    if (!le->entity.isvalid()) {
      // This is computed before freeing. If this entry is the only one, FreeLinkEntity deletes the
      // link record as well, and the loop must not touch it again.
      const bool last = link->entities.GetHead() == &le->node && !le->node.GetSucc();
      this->FreeLinkEntity(link, le);
      if (last) break;
      continue;
    }
    receivers.push_back(std::make_unique<zRef<jEntity>>(le->entity.getunsafe()));
  }
  for (auto& r : receivers) {
    // A receiver deleted by an earlier receiver's handling is skipped.
    if (!r->isvalid()) continue;
    // Each receiver gets a fresh message with no sender.
    jEntityMsg msg(nullptr, msgType, value, jEntityMsg::FromPtr(vec), 0);
    r->getunsafe()->HandleMsg(&msg);
  }
}

// Counts records, including ones whose entities are all deleted but not yet pruned by a
// SendInputMsg.
int jInputServer::GetNumLinkRecords() const {
  int n = 0;
  for (zNode* node = this->inputLinks.GetHead(); node; node = node->GetSucc()) n++;
  return n;
}

// Walks to the i-th record. An index that is negative or past the end returns 0.
int jInputServer::GetLinkRecordType(int i) const {
  for (zNode* node = this->inputLinks.GetHead(); node; node = node->GetSucc(), i--) {
    if (i == 0) return static_cast<jInputLink*>(node->GetPtr())->msgType;
  }
  return 0;
}

// Counts only entries whose entity still exists. Stale entries are counted out but not removed
// here.
int jInputServer::GetNumLinks(int msgType) const {
  jInputLink* link = this->FindLink(msgType);
  if (!link) return 0;
  int n = 0;
  for (zNode* node = link->entities.GetHead(); node; node = node->GetSucc()) {
    if (static_cast<jInputLinkEntity*>(node->GetPtr())->entity.isvalid()) n++;
  }
  return n;
}
