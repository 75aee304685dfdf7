// TCP message server of the kernel's messaging and its listener thread.
#include "kernel/zipcserver.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <unordered_map>

#include "kernel/zipcminiserver.h"
#include "kernel/zmsgnode.h"
#include "kernel/zthread.h"
#include "kernel/ztypes.h"

zIpcServer::zIpcServer(const zIpcAddress& addr)
    : selfAddr(addr),
      portNum(0),
      ipcThread(nullptr),
      nextClientId(0),
      sock(INVALID_SOCKET),
      valid(false),
      maxConnections(0),
      handshakeTimeout(5.0),
      maxPending(0),
      maxPendingPerAddr(0),
      minWaitBeforeEviction(MinWaitBeforeEviction),
      capsChanged(false),
      refuseHttp(false),
      keepAliveSeconds(0.0),
      maxPendingOut(zIpcStream::MaxPendingOut),
      slowReaderSeconds(0.0),
      receiveBudget(0),
      resumeId(0),
      listenerLog("zIpcServer: listener", LogLines, LogWindow),
      ownerLog("zIpcServer: connections", LogLines, LogWindow) {
  zString label;
  label.Format("zIpcServer on port %d, listener", (int)this->selfAddr.GetPortNum());
  this->listenerLog.SetLabel(label.Get());
  label.Format("zIpcServer on port %d, connections", (int)this->selfAddr.GetPortNum());
  this->ownerLog.SetLabel(label.Get());
  this->sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  z_assert(INVALID_SOCKET != this->sock);
  int on = 1;
  int res = setsockopt(this->sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  z_assert(res != -1);

  this->portNum = this->selfAddr.GetPortNum();
  const sockaddr_in& sa = this->selfAddr.GetAddrStruct();
  res = SOCKET_ERROR;
  if (this->selfAddr.IsAddrStructValid()) res = bind(this->sock, (const sockaddr*)&sa, sizeof(sa));
  if (SOCKET_ERROR == res) {
    // Port taken or address not local: an outside condition, reported and not fatal.
    z_printf("zIpcServer: failed to bind to host %s port %d!\n", this->selfAddr.GetHostName(), this->portNum);
    zIpcStream::Close(this->sock);
    return;
  }
  // Listening starts here, so a client may connect as soon as the constructor returns.
  if (listen(this->sock, ListenBacklog) != 0) {
    z_printf("zIpcMiniServer::Listen(): listen() failed!\n");
    zIpcStream::Close(this->sock);
    return;
  }
  this->valid = true;
  this->ipcThread = new zThread(ListenerThreadFunc, 1, 0, ListenerWakeupFunc, &this->msgList, this);
}

zIpcServer::~zIpcServer() {
  // Stop request, wake-up and join: the listener is gone after this.
  delete this->ipcThread;
  this->ipcThread = nullptr;

  this->clientList.Lock();
  this->byId.clear();
  while (zNode* node = this->clientList.RemHead()) delete static_cast<zIpcMiniServer*>(node);
  this->clientList.Unlock();

  if (INVALID_SOCKET != this->sock) {
    shutdown(this->sock, SHUT_RD);
    close(this->sock);
    this->sock = INVALID_SOCKET;
  }

  this->msgList.Lock();
  while (zNode* node = this->msgList.RemHead()) delete static_cast<zMsgNode*>(node);
  this->msgList.Unlock();
  this->listenerLog.Flush();
  this->ownerLog.Flush();
}

bool zIpcServer::IsValid() const { return this->valid; }

bool zIpcServer::Poll() {
  this->clientList.Lock();
  // Caps the owner lowered take effect on the connections already open.
  if (this->capsChanged) {
    this->capsChanged = false;
    this->MakeRoomLocked(false, 0, &this->ownerLog);
  }
  // With a receive budget the connections take turns: this Poll starts with the
  // first one the last Poll left out (ids grow along the list) and stops
  // letting them receive once the budget is spent.
  zIpcMiniServer* head = static_cast<zIpcMiniServer*>(this->clientList.GetHead());
  zIpcMiniServer* start = head;
  if (this->receiveBudget > 0) {
    while (start && start->GetClientId() < this->resumeId) start = static_cast<zIpcMiniServer*>(start->GetSucc());
    if (!start) start = head;
  }
  // One round: from the start to the end of the list, then from its head up to the start. Ids grow along the
  // list, so the round ends by id, however many connections (the start among them) are dropped on the way.
  const int startId = start ? start->GetClientId() : 0;
  long long received = 0;
  bool spent = false;
  for (int pass = 0; pass < 2 && !spent; pass++) {
    zIpcMiniServer* conn = pass == 0 ? start : static_cast<zIpcMiniServer*>(this->clientList.GetHead());
    while (conn && (pass == 0 || conn->GetClientId() < startId)) {
      zIpcMiniServer* next = static_cast<zIpcMiniServer*>(conn->GetSucc());
      if (this->receiveBudget > 0 && received >= this->receiveBudget) {
        this->resumeId = conn->GetClientId();
        spent = true;
        break;
      }
      const bool keep = conn->Poll();
      received += conn->GetReceivedSize();
      if (!keep) {
        conn->Remove();
        this->byId.erase(conn->GetClientId());
        // Bounded for an owner that never asks: the oldest ids go first.
        if (this->closedClients.size() >= 4096) this->closedClients.erase(this->closedClients.begin());
        this->closedClients.push_back(conn->GetClientId());
        delete conn;
      }
      conn = next;
    }
  }
  this->clientList.Unlock();

  this->msgList.Lock();
  const bool hasMsg = !this->msgList.IsEmpty();
  this->msgList.Unlock();
  return hasMsg;
}

bool zIpcServer::GetMsg(zIpcBuffer& buf, int& clientId) {
  this->msgList.Lock();
  zMsgNode* msg = static_cast<zMsgNode*>(this->msgList.RemHead());
  this->msgList.Unlock();
  if (!msg) return false;
  buf.Set(msg->GetMsgPtr(), msg->GetMsgSize());
  clientId = (int)(intptr_t)msg->GetPtr();
  delete msg;
  return true;
}

bool zIpcServer::Send(int clientId, zIpcBuffer& buf) {
  this->clientList.Lock();
  zIpcMiniServer* conn = this->FindLocked(clientId);
  if (conn) conn->Send(buf);
  this->clientList.Unlock();
  return conn != nullptr;
}

zIpcServer::Delivery zIpcServer::Deliver(int clientId, zIpcBuffer& buf) {
  Delivery result = NoClient;
  this->clientList.Lock();
  if (zIpcMiniServer* conn = this->FindLocked(clientId)) {
    bool refused = false;
    if (conn->Send(buf, &refused)) {
      result = Delivered;
    } else if (refused) {
      result = Refused;
    }
  }
  this->clientList.Unlock();
  return result;
}

bool zIpcServer::HoldReceive(int clientId, bool hold) {
  this->clientList.Lock();
  zIpcMiniServer* conn = this->FindLocked(clientId);
  if (conn) conn->SetHeld(hold);
  this->clientList.Unlock();
  return conn != nullptr;
}

bool zIpcServer::SendAll(zIpcBuffer& buf) {
  this->clientList.Lock();
  for (zNode* n = this->clientList.GetHead(); n; n = n->GetSucc()) static_cast<zIpcMiniServer*>(n)->Send(buf);
  this->clientList.Unlock();
  return true;
}

void zIpcServer::SetMaxConnections(int n) {
  this->clientList.Lock();
  this->maxConnections = n > 0 ? n : 0;
  this->capsChanged = true;
  this->clientList.Unlock();
}

int zIpcServer::GetMaxConnections() const { return this->maxConnections; }

void zIpcServer::SetHandshakeTimeout(double seconds) { this->handshakeTimeout = seconds > 0.0 ? seconds : 0.0; }

double zIpcServer::GetHandshakeTimeout() const { return this->handshakeTimeout; }

void zIpcServer::TakeClosedClients(std::vector<int>& ids) {
  ids.clear();
  ids.swap(this->closedClients);
}

int zIpcServer::CountLocked(bool pendingOnly) {
  int num = 0;
  for (zNode* n = this->clientList.GetHead(); n; n = n->GetSucc()) {
    zIpcMiniServer* conn = static_cast<zIpcMiniServer*>(n);
    if (conn->IsCounted() && !(pendingOnly && conn->IsAdmitted())) num++;
  }
  return num;
}

namespace {
// A waiting connection that keeps its place: open, not admitted, proven.
bool IsKept(const zIpcMiniServer* conn) { return conn->IsCounted() && !conn->IsAdmitted() && conn->IsProven(); }
}  // namespace

int zIpcServer::GetMaxProven() const {
  if (this->maxPending <= 0) return 0;
  const int fresh = this->maxPending / 4 > MinNewcomerPlaces ? this->maxPending / 4 : MinNewcomerPlaces;
  return this->maxPending > fresh ? this->maxPending - fresh : 0;
}

int zIpcServer::GetMaxProvenPerAddr() const {
  // Below the cap per address, so that every address keeps a place for its newcomers.
  if (this->maxPendingPerAddr > 0 && this->maxPendingPerAddr - 1 < MaxProvenPerAddr) return this->maxPendingPerAddr - 1;
  return MaxProvenPerAddr;
}

bool zIpcServer::MakeRoomLocked(bool newcomer, uint32_t addr, zLogBudget* log) {
  const int room = newcomer ? 1 : 0;
  // Only an owner that admits its members closes waiting connections to make room; for any other owner every
  // connection is unadmitted, and a newcomer over the cap is refused as before.
  const bool admits = this->maxPending > 0;
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // Each round closes a connection, or proves one (which only a bounded number of rounds can do, see
  // ProveLocked); the bound is a guard.
  for (int round = 0; round < 4096; round++) {
    int open = 0, pending = 0, own = 0, ownFresh = 0;
    zIpcMiniServer* ownOldest = nullptr;
    for (zNode* n = this->clientList.GetHead(); n; n = n->GetSucc()) {
      zIpcMiniServer* conn = static_cast<zIpcMiniServer*>(n);
      if (!conn->IsCounted()) continue;
      open++;
      if (conn->IsAdmitted()) continue;
      pending++;
      // The list is in accepting order: the first one seen is the oldest.
      if (conn->GetPeerAddr() == addr) {
        own++;
        if (!conn->IsProven()) {
          if (!ownOldest) ownOldest = conn;
          ownFresh++;
        }
      }
    }
    const bool overCap = this->maxConnections > 0 && open + room > this->maxConnections;
    const bool overPending = this->maxPending > 0 && pending + room > this->maxPending;
    const bool overAddr = newcomer && this->maxPendingPerAddr > 0 && own + 1 > this->maxPendingPerAddr;
    zIpcMiniServer* victim = nullptr;
    if (!newcomer) {
      // Caps the owner lowered: proven connections over the lowered bounds compete again; then waiting
      // connections go, first those of addresses over their own cap, then the oldest of the most crowded
      // address, those that compete before those that keep their place.
      if (!admits) return !overCap && !overPending;
      if (this->DemoteSurplusLocked()) continue;
      if (this->maxPendingPerAddr > 0) victim = this->MostCrowdedLocked(this->maxPendingPerAddr, false);
      if (!victim && (overCap || overPending)) victim = this->MostCrowdedLocked(0, true);
      if (!victim && (overCap || overPending)) victim = this->MostCrowdedLocked(0, false);
      if (!victim) return !overCap && !overPending;
    } else if (!overCap && !overPending && !overAddr) {
      return true;
    } else if (!admits) {
      return false;
    } else if (!overAddr) {
      // The waiting places are full: a newcomer from a less crowded address takes the place of the most
      // crowded address's oldest waiting connection that competes, whatever its age.
      victim = this->MostCrowdedLocked(ownFresh, true);
    }
    if (!victim && newcomer) {
      // Among the most crowded itself: its own oldest competing connection makes room once it waited long
      // enough, so that connections that arrive together do not close each other.
      if (ownOldest && now - ownOldest->GetAcceptTime() >= this->minWaitBeforeEviction) victim = ownOldest;
    }
    if (!victim) return false;
    // A connection that showed its handshake keeps its place, within the bounds on such connections; then
    // look again.
    if (newcomer && !victim->IsProven() && this->ProveLocked(victim)) continue;
    log->Print("zIpcServer: connection %d, not admitted, closed to make room.\n", victim->GetClientId());
    victim->Evict();
    if (newcomer && !overCap && !overPending) return true;
  }
  return false;
}

bool zIpcServer::ProveLocked(zIpcMiniServer* conn) {
  if (!conn->ShowedHandshake()) return false;
  // Proven connections per peer address, with each address's youngest.
  struct Crowd {
    int count = 0;
    zIpcMiniServer* youngest = nullptr;
  };
  std::unordered_map<uint32_t, Crowd> crowds;
  int kept = 0;
  for (zNode* n = this->clientList.GetHead(); n; n = n->GetSucc()) {
    zIpcMiniServer* c = static_cast<zIpcMiniServer*>(n);
    if (!IsKept(c)) continue;
    kept++;
    Crowd& crowd = crowds[c->GetPeerAddr()];
    crowd.youngest = c;
    crowd.count++;
  }
  const auto ownCrowd = crowds.find(conn->GetPeerAddr());
  const int own = ownCrowd == crowds.end() ? 0 : ownCrowd->second.count;
  if (own >= this->GetMaxProvenPerAddr()) return false;
  if (kept >= this->GetMaxProven()) {
    // All proven places are taken: an address that holds at least two more of them than this one's gives
    // its youngest up (it competes again; the address's long-standing ones, a browser, stay). Each such
    // exchange makes the counts more even, so exchanges end.
    const Crowd* most = nullptr;
    for (const auto& entry : crowds) {
      if (!most || entry.second.count > most->count) most = &entry.second;
    }
    if (!most || most->count < own + 2) return false;
    most->youngest->SetProven(false);
  }
  conn->SetProven(true);
  return true;
}

bool zIpcServer::DemoteSurplusLocked() {
  std::unordered_map<uint32_t, int> perAddr;
  int kept = 0;
  zIpcMiniServer* youngest = nullptr;
  for (zNode* n = this->clientList.GetHead(); n; n = n->GetSucc()) {
    zIpcMiniServer* c = static_cast<zIpcMiniServer*>(n);
    if (!IsKept(c)) continue;
    kept++;
    youngest = c;
    if (++perAddr[c->GetPeerAddr()] > this->GetMaxProvenPerAddr()) {
      c->SetProven(false);
      return true;
    }
  }
  if (kept > this->GetMaxProven() && youngest) {
    youngest->SetProven(false);
    return true;
  }
  return false;
}

zIpcMiniServer* zIpcServer::MostCrowdedLocked(int than, bool competingOnly) {
  // Waiting connections per peer address, with each address's oldest.
  struct Crowd {
    int count = 0;
    zIpcMiniServer* oldest = nullptr;
  };
  std::unordered_map<uint32_t, Crowd> crowds;
  for (zNode* n = this->clientList.GetHead(); n; n = n->GetSucc()) {
    zIpcMiniServer* conn = static_cast<zIpcMiniServer*>(n);
    if (!conn->IsCounted() || conn->IsAdmitted() || (competingOnly && conn->IsProven())) continue;
    Crowd& c = crowds[conn->GetPeerAddr()];
    // Of an address's connections, those that compete go first.
    if (!c.oldest || (c.oldest->IsProven() && !conn->IsProven())) c.oldest = conn;
    c.count++;
  }
  const Crowd* most = nullptr;
  for (const auto& entry : crowds) {
    const Crowd& c = entry.second;
    // Of two equally crowded addresses, the one whose oldest connection waited longer.
    if (!most || c.count > most->count ||
        (c.count == most->count && c.oldest->GetAcceptTime() < most->oldest->GetAcceptTime())) {
      most = &c;
    }
  }
  return most && most->count > than ? most->oldest : nullptr;
}

zIpcMiniServer* zIpcServer::FindLocked(int clientId) {
  // Connections leave the list only in Poll and the destructor, which forget them here too.
  const auto found = this->byId.find(clientId);
  if (found != this->byId.end()) return found->second;
  for (zNode* n = this->clientList.GetHead(); n; n = n->GetSucc()) {
    zIpcMiniServer* conn = static_cast<zIpcMiniServer*>(n);
    if (conn->GetClientId() == clientId) {
      this->byId.emplace(clientId, conn);
      return conn;
    }
  }
  return nullptr;
}

bool zIpcServer::Admit(int clientId, bool admitted) {
  this->clientList.Lock();
  zIpcMiniServer* conn = this->FindLocked(clientId);
  if (conn) conn->SetAdmitted(admitted);
  // A member that goes back to waiting (it left, or was sent away) spoke the protocol all along: it keeps its
  // place as a proven connection, within the bounds that the next Poll applies.
  if (conn && !admitted && conn->IsValid()) conn->SetProven(true);
  // One more waiting connection may be one over the caps.
  if (!admitted) this->capsChanged = true;
  this->clientList.Unlock();
  return conn != nullptr;
}

void zIpcServer::SetMaxPending(int n) {
  this->clientList.Lock();
  this->maxPending = n > 0 ? n : 0;
  this->capsChanged = true;
  this->clientList.Unlock();
}

void zIpcServer::SetMaxPendingPerAddr(int n) {
  this->clientList.Lock();
  this->maxPendingPerAddr = n > 0 ? n : 0;
  this->capsChanged = true;
  this->clientList.Unlock();
}

void zIpcServer::SetMinWaitBeforeEviction(double seconds) {
  this->clientList.Lock();
  this->minWaitBeforeEviction = seconds > 0.0 ? seconds : 0.0;
  this->clientList.Unlock();
}

void zIpcServer::SetRefuseHttp(bool refuse) {
  this->clientList.Lock();
  this->refuseHttp = refuse;
  this->clientList.Unlock();
}

void zIpcServer::SetLogFilter(zOutputFilter* filter) { this->logFilter.store(filter); }


void zIpcServer::SetKeepAlive(double seconds) {
  this->clientList.Lock();
  this->keepAliveSeconds = seconds > 0.0 ? seconds : 0.0;
  this->clientList.Unlock();
}

void zIpcServer::SetReceiveBudget(int bytes) {
  this->clientList.Lock();
  this->receiveBudget = bytes > 0 ? bytes : 0;
  this->clientList.Unlock();
}

void zIpcServer::SetSendQueue(int bytes, double slowReader) {
  this->clientList.Lock();
  this->maxPendingOut = bytes > 0 ? bytes : zIpcStream::MaxPendingOut;
  this->slowReaderSeconds = slowReader > 0.0 ? slowReader : 0.0;
  this->clientList.Unlock();
}

int zIpcServer::GetPendingOut(int clientId) {
  this->clientList.Lock();
  zIpcMiniServer* conn = this->FindLocked(clientId);
  const int pending = conn && conn->HasSocket() ? conn->GetPendingOut() : -1;
  this->clientList.Unlock();
  return pending;
}

uint32_t zIpcServer::GetPeerAddr(int clientId) {
  this->clientList.Lock();
  zIpcMiniServer* conn = this->FindLocked(clientId);
  const uint32_t addr = conn ? conn->GetPeerAddr() : 0;
  this->clientList.Unlock();
  return addr;
}

void zIpcServer::NoteOverflowed(int clientId) {
  // Bounded for an owner that never asks, as the closed ids are.
  if (this->overflowedClients.size() >= 4096) this->overflowedClients.erase(this->overflowedClients.begin());
  this->overflowedClients.push_back(clientId);
}

void zIpcServer::TakeOverflowedClients(std::vector<int>& ids) {
  ids.clear();
  ids.swap(this->overflowedClients);
}

int zIpcServer::GetNumConnections() {
  this->clientList.Lock();
  const int num = this->CountLocked(false);
  this->clientList.Unlock();
  return num;
}

void zIpcServer::GetClientIds(std::vector<int>& ids) {
  ids.clear();
  this->clientList.Lock();
  // Ids grow along the list (accepting order).
  for (zNode* n = this->clientList.GetHead(); n; n = n->GetSucc()) ids.push_back(static_cast<zIpcMiniServer*>(n)->GetClientId());
  this->clientList.Unlock();
}

const zIpcAddress& zIpcServer::GetSelfAddr() const { return this->selfAddr; }

const char* zIpcServer::GetPortName() const { return this->selfAddr.GetPortName(); }

int zIpcServer::GetPortNum() const { return this->portNum; }

bool zIpcServer::MoreWaiting() const {
  pollfd p = {this->sock, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

unsigned int zIpcServer::ListenerThreadFunc(zThread* thread) {
  thread->ThreadStarted();
  zIpcServer* self = (zIpcServer*)thread->LockUserData();
  thread->UnlockUserData();

  // The pause after a failed accept: it doubles while accepts keep failing.
  float pause = 0.01f;
  while (!thread->ThreadStopRequested()) {
    // What the listener logs about connections passes the owner's filter too.
    zOutputFilter* filter = self->logFilter.load();
    if (filter) z_push_thread_output_filter(filter);
    self->listenerLog.Print("zIpcServer: listening on port %d...\n", self->portNum);
    zIpcMiniServer* conn = new zIpcMiniServer(self);
    if (conn->Listen()) {
      pause = 0.01f;
      // The accepted connection belongs to the client list now: the owner's
      // Poll may already have dropped and deleted it, and the destructor
      // closes what is left (the wake-up connection among them).
      if (thread->ThreadStopRequested()) {
        z_printf("zIpcServer: woke up for shutting down.\n");
      } else {
        self->listenerLog.Print("zIpcServer: a client has connected.\n");
      }
      // Other threads get their turn, but not while more connections wait: a
      // listener that yields after each one falls behind a flood on a busy
      // machine, its queue fills, and the system drops every newcomer's
      // connection request (a player's too, sent again only a second later).
      if (!self->MoreWaiting()) thread->Sleep(0.0f);
    } else {
      // Not accepted, so never linked into the client list.
      const bool refused = conn->WasRefused();
      delete conn;
      // A failing accept (out of descriptors, ...) must not spin the thread;
      // a connection refused over the cap is no failure.
      if (!refused && !thread->ThreadStopRequested()) {
        thread->Sleep(pause);
        if (pause < 0.5f) pause *= 2.0f;
      }
    }
    if (filter) z_pop_thread_output_filter();
  }
  self->listenerLog.Flush();
  z_printf("zIpcServer: shutting down listener thread.\n");
  thread->ThreadFinished();
  return 0;
}

void zIpcServer::ListenerWakeupFunc(zThread* thread) {
  zIpcServer* self = (zIpcServer*)thread->LockUserData();
  thread->UnlockUserData();

  int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  z_assert(INVALID_SOCKET != sock);
  // Connect to where the server listens: loopback when it is bound to every interface.
  sockaddr_in sa = self->selfAddr.GetAddrStruct();
  if (sa.sin_addr.s_addr == htonl(INADDR_ANY)) sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)self->portNum);
  const int err = zIpcStream::ConnectWithTimeout(sock, sa, 1000);
  zIpcStream::Close(sock);
  if (err != 0) {
    // The connection did not get through: shutting the listening socket down
    // also ends a blocked accept.
    shutdown(self->sock, SHUT_RDWR);
  }
}
