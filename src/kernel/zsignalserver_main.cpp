// zSignalServer: the queue of delayed commands.
#include "kernel/zsignalserver.h"

#include <cmath>

#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zkernelserver.h"
#include "kernel/zsignal.h"
#include "kernel/ztimeserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zSignalServer, zsignalserver, "zroot")

namespace {
// Registering this class also puts the signal hooks in place.
const bool serverHooksInstalled = (zsignal_installhooks(), true);
}  // namespace

zSignalServer* zSignalServer::Singleton = nullptr;

zSignalServer::zSignalServer() : nextSerial(0) {
  z_assert(0 == Singleton);
  Singleton = this;
  for (int k = 0; k < MaxEntries; k++) {
    this->entries[k].node.SetPtr(&this->entries[k]);
    this->freeList.AddTail(&this->entries[k].node);
  }
}

zSignalServer::~zSignalServer() {
  z_assert(Singleton);
  this->Clear();
  while (this->freeList.RemHead()) {
  }
  Singleton = nullptr;
}

void zSignalServer::Recycle(Entry* e) {
  if (e->cmd) {
    zCmdProto* proto = e->cmd->GetProto();
    z_assert(proto);
    proto->RelCmd(e->cmd);
    e->cmd = nullptr;
  }
  e->target.invalidate();
  e->dueTime = 0.0;
  e->serial = 0;
  this->freeList.AddTail(&e->node);
}

void zSignalServer::Clear() {
  zNode* n;
  while ((n = this->queue.RemHead())) this->Recycle(static_cast<Entry*>(n->GetPtr()));
}

bool zSignalServer::PostCmd(double delay, zObject* obj, zCmd* cmd) {
  z_assert(obj);
  z_assert(cmd);
  z_assert(cmd->GetProto());
  if (!std::isfinite(delay)) {
    z_printf("zSignalServer::PostCmd(): delay is not a number, command '%s' not queued\n",
             cmd->GetProto()->GetName());
    return false;
  }
  zTimeServer* timeServer = zTimeServer::Instance();
  if (!timeServer) {
    z_printf("zSignalServer::PostCmd(): no time server, command '%s' not queued\n", cmd->GetProto()->GetName());
    return false;
  }
  zNode* freeNode = this->freeList.RemHead();
  if (!freeNode) return false;
  Entry* e = static_cast<Entry*>(freeNode->GetPtr());
  e->dueTime = timeServer->GetFrameTime() + delay;
  e->target.set(obj);
  e->cmd = cmd;
  e->serial = this->nextSerial++;

  // Before the first entry due at the same time or later: among equal times
  // the command posted last runs first.
  for (zNode* n = this->queue.GetHead(); n; n = n->GetSucc()) {
    if (static_cast<Entry*>(n->GetPtr())->dueTime >= e->dueTime) {
      e->node.InsertBefore(n);
      return true;
    }
  }
  this->queue.AddTail(&e->node);
  return true;
}

void zSignalServer::Trigger(double time) {
  // Commands posted from now on (by the commands run here) wait for the next Trigger.
  const unsigned int limit = this->nextSerial;
  for (;;) {
    Entry* due = nullptr;
    for (zNode* n = this->queue.GetHead(); n; n = n->GetSucc()) {
      Entry* e = static_cast<Entry*>(n->GetPtr());
      if (time < e->dueTime) break;
      // Serials are compared by their distance, so a wrapped counter still orders them.
      if ((unsigned int)(limit - e->serial) - 1u < 0x80000000u) {
        due = e;
        break;
      }
    }
    if (!due) break;
    // Unlink before running: the command may post or trigger again.
    due->node.Remove();
    zObject* obj = due->target.getunsafe();
    if (obj) obj->Dispatch(due->cmd);
    this->Recycle(due);
  }
}

int zSignalServer::GetNumQueued() const {
  int num = 0;
  for (zNode* n = this->queue.GetHead(); n; n = n->GetSucc()) num++;
  return num;
}

double zSignalServer::GetNextDueTime() const {
  zNode* n = this->queue.GetHead();
  return n ? static_cast<Entry*>(n->GetPtr())->dueTime : -1.0;
}
