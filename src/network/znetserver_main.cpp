// The game net server: slots, admission by identifier, the start, game messages.
#include "network/znetserver.h"

#include <cstring>

#include "kernel/zipcaddress.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "network/znetmessage.h"

Z_IMPLEMENT_CLASS(zNetServer, znetserver, "zroot")

zNetServer::zNetServer()
    : isOpen(false),
      startSent(false),
      ipcServer(nullptr),
      time(0.0),
      connectionLogs("zNetServer"),
      allLog("zNetServer: all connections", AllConnectionsLogLines, LogWindow),
      vanishTimeout(DefaultVanishTimeout) {}

// Values below 3 seconds are raised to 3, so 1.5 becomes 3.0; an open server gets the new
// keep-alive at once, and a closed one gets it from Open.
void zNetServer::SetVanishTimeout(double seconds) {
  this->vanishTimeout = seconds < 3.0 ? 3.0 : seconds;
  if (this->ipcServer) this->ipcServer->SetKeepAlive(this->vanishTimeout);
}

// Stores the peer address of a connection the first time it is logged, so that later lines of its
// budget can name it. The returned budget may be null, and every caller here tests it before
// printing.
zLogBudget* zNetServer::Log(int clientId) {
  if (this->ipcServer && !this->connectionLogs.HasAddr(clientId)) {
    this->connectionLogs.SetAddr(clientId, this->ipcServer->GetPeerAddr(clientId));
  }
  return this->connectionLogs.For(clientId);
}

// Closing here sends "~closesession" to the members and deletes the ipc server, which would
// otherwise outlive the object.
zNetServer::~zNetServer() {
  if (this->isOpen) this->Close();
}

void zNetServer::SetPortName(const char* name) {
  z_assert(name);
  this->portName = name;
}

// Any earlier slots and their identifiers are dropped. Each slot starts as a default Slot until
// SetClientGuid fills it in.
void zNetServer::BeginClients(int num) {
  z_assert(!this->IsOpen());
  z_assert(num >= 0);
  this->clients.clear();
  this->clients.resize((size_t)num);
}

void zNetServer::SetClientGuid(int index, const char* clientGuid) {
  z_assert(clientGuid);
  z_assert(index >= 0 && index < (int)this->clients.size());
  this->clients[(size_t)index].guid.Set(clientGuid);
}

void zNetServer::SetClientName(int index, const char* name) {
  z_assert(name);
  z_assert(index >= 0 && index < (int)this->clients.size());
  this->clients[(size_t)index].name = name;
}

// Nothing is left to do here: the slots are usable as soon as BeginClients and SetClientGuid have
// run.
void zNetServer::EndClients() {}

const char* zNetServer::GetClientGuidAt(int index) const {
  z_assert(index >= 0 && index < (int)this->clients.size());
  return this->clients[(size_t)index].guid.Get();
}

const char* zNetServer::GetClientNameAt(int index) const {
  z_assert(index >= 0 && index < (int)this->clients.size());
  return this->clients[(size_t)index].name.Get();
}

int zNetServer::GetClientStatusAt(int index) const {
  z_assert(index >= 0 && index < (int)this->clients.size());
  return this->clients[(size_t)index].clientStatus;
}

int zNetServer::GetClientIdAt(int index) const {
  z_assert(index >= 0 && index < (int)this->clients.size());
  return this->clients[(size_t)index].ipcClientId;
}

// Any value not listed, Invalid included, gives "invalid". The script command getclientstatusat
// returns these names.
const char* zNetServer::StatusName(int status) {
  switch (status) {
    case Waiting: return "waiting";
    case Connected: return "connected";
    case Timeout: return "timeout";
    default: return "invalid";
  }
}

// With no slots the loop never runs and the result is true. That is why OpenDetached's assert
// needs at least one slot that is not Connected.
bool zNetServer::IsStarted() const {
  for (const Slot& s : this->clients) {
    if (s.clientStatus != Connected) return false;
  }
  return true;
}

// Marks the server open without a socket. Every slot waits with no connection, so Send and SendAll
// then reach only the send hook.
bool zNetServer::OpenDetached() {
  z_assert(!this->isOpen);
  z_assert(!this->IsStarted());
  z_assert(0 == this->ipcServer);
  for (Slot& s : this->clients) {
    s.ipcClientId = -1;
    s.clientStatus = Waiting;
  }
  this->startSent = false;
  this->isOpen = true;
  return true;
}

bool zNetServer::Open() {
  z_assert(!this->isOpen);
  // The port first: while another program holds it, members' joins would reach that one.
  zIpcServer* server = new zIpcServer(zIpcAddress("any", this->portName.Get()));
  // On failure nothing has changed yet: the server stays closed and its slots keep their states.
  if (!server->IsValid()) {
    z_printf("zNetServer: cannot open, game port '%s' (%d) is taken\n", this->portName.Get(), server->GetPortNum());
    delete server;
    return false;
  }
  // OpenDetached asserts that ipcServer is null, so it must run before the new server is stored.
  this->OpenDetached();
  this->ipcServer = server;
  const int slots = (int)this->clients.size();
  // With 4 slots, the server allows 4 + ExtraConnections pending connections.
  this->ipcServer->SetMaxPending(slots + ExtraConnections);
  // A whole game may play from one machine; the other places stay for other addresses.
  this->ipcServer->SetMaxPendingPerAddr(slots + 2);
  // With 4 slots, up to 8 + ExtraConnections connections may be open at once.
  this->ipcServer->SetMaxConnections(2 * slots + ExtraConnections);
  this->ipcServer->SetKeepAlive(this->vanishTimeout);
  this->ipcServer->SetSendQueue(SendQueueBytes, SlowReaderSeconds);
  this->ipcServer->SetLogFilter(&this->allLog);
  return true;
}

void zNetServer::Close() {
  z_assert(this->isOpen);
  {
    // The last lines about the connections and the reports of held-back lines pass the budget of all.
    zLogFilter::Scope scope(&this->allLog);
    // This is sent while the ipc server still exists, so connected members can receive it; the
    // send hook sees it with id -1.
    this->SendAll("~closesession");
    delete this->ipcServer;
    this->ipcServer = nullptr;
    for (Slot& s : this->clients) {
      s.ipcClientId = -1;
      // After Close, HandleJoinRequest skips Invalid slots, so no join matches until Open resets
      // them to Waiting.
      s.clientStatus = Invalid;
    }
    this->startSent = false;
    this->connectionLogs.Clear();
  }
  // The flush runs after the scope ends, so the reports of held-back lines are printed last.
  this->allLog.Flush();
  this->isOpen = false;
}

// The hook sees every message first. Without an ipc server, the result only tells whether a hook
// is set.
bool zNetServer::Send(int clientId, const char* msg) {
  z_assert(msg);
  if (this->sendHook) this->sendHook(clientId, msg);
  if (!this->ipcServer) return this->sendHook != nullptr;
  zIpcBuffer buf(msg);
  return this->ipcServer->Send(clientId, buf);
}

void zNetServer::SendAll(const char* msg) {
  z_assert(msg);
  if (this->sendHook) this->sendHook(-1, msg);
  if (!this->ipcServer) return;
  zIpcBuffer buf(msg);
  this->ipcServer->SendAll(buf);
}

bool zNetServer::IsBoundConnection(int clientId) const {
  for (const Slot& s : this->clients) {
    if (s.clientStatus == Connected && s.ipcClientId == clientId) return true;
  }
  return false;
}

// The first slot with this identifier that is Waiting or Timeout takes the connection. If the
// identifier's only slot is Connected, a second join with it is denied.
void zNetServer::HandleJoinRequest(int clientId, const char* guid) {
  // A slot whose member dropped (Timeout) takes the member back.
  for (Slot& s : this->clients) {
    if (s.clientStatus != Connected && s.clientStatus != Invalid && 0 == strcmp(s.guid.Get(), guid)) {
      const bool rejoin = s.clientStatus == Timeout;
      s.clientStatus = Connected;
      s.ipcClientId = clientId;
      if (this->ipcServer) this->ipcServer->Admit(clientId);
      this->Send(clientId, "~joinaccepted");
      // A first join gets no "~start" here; Trigger sends it once every slot is Connected.
      if (rejoin) {
        if (zLogBudget* log = this->Log(clientId)) {
          log->Print("zNetServer: member %s joined again on connection %d\n", guid, clientId);
        }
        // The others had their start already; the member that comes back gets its own.
        if (this->startSent) this->Send(clientId, "~start");
      }
      return;
    }
  }
  this->Send(clientId, "~joindenied");
}

// Only Connected slots bound to this id change. An id that holds no slot only loses its connection
// log.
void zNetServer::HandleConnectionClosed(int clientId) {
  if (!this->isOpen) return;
  for (Slot& s : this->clients) {
    if (s.clientStatus == Connected && s.ipcClientId == clientId) {
      // The member's program or connection went away without "~closesession":
      // the slot shows it and waits for the member to join again.
      if (zLogBudget* log = this->Log(clientId)) {
        log->Print("zNetServer: connection %d of member %s closed, its slot waits\n", clientId, s.guid.Get());
      }
      s.clientStatus = Timeout;
      s.ipcClientId = -1;
    }
  }
  // The budget of the id is dropped after the last line about it has been printed.
  this->connectionLogs.Forget(clientId);
}

// Returns false only when the server is closed or this message closed it; Trigger then stops
// reading.
bool zNetServer::HandleString(int clientId, const char* str) {
  z_assert(str);
  if (!this->isOpen) return false;
  zNetMessage msg(str);
  if (msg.Is("")) return true;
  if (msg.Is("~joinsession")) {
    zString guid;
    // A join without an identifier token is ignored without a line.
    if (!msg.NextToken(guid)) return true;
    if (!zGuid::IsValidText(guid.Get())) {
      if (zLogBudget* log = this->Log(clientId)) {
        log->Print("zNetServer: join with a malformed identifier from connection %d ignored\n", clientId);
      }
      return true;
    }
    this->HandleJoinRequest(clientId, guid.Get());
    return true;
  }
  // Every other message, "~closesession" included, counts only from a connection that holds a
  // Connected slot.
  if (!this->IsBoundConnection(clientId)) {
    if (zLogBudget* log = this->Log(clientId)) {
      log->Print("zNetServer: '%s' from connection %d, which holds no slot, ignored\n",
                 zNetMessage::Printable(msg.GetKeyword(), 32).Get(), clientId);
    }
    return true;
  }
  if (msg.Is("~closesession")) {
    // One member's "~closesession" closes the whole server for every member.
    this->Close();
    return false;
  }
  // The result of HandleMessage is not used here.
  this->HandleMessage(clientId, str);
  return true;
}

void zNetServer::Trigger() {
  z_assert(this->isOpen);
  // Everything printed while the connections are handled (the game code's lines too) passes one budget.
  zLogFilter::Scope scope(&this->allLog);
  if (this->ipcServer) {
    if (this->ipcServer->Poll()) {
      zIpcBuffer buf(4096);
      int clientId = -1;
      while (this->ipcServer->GetMsg(buf, clientId)) {
        for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) {
          // Close has deleted the ipc server by now, so the loop over its buffer must not go on.
          if (!this->HandleString(clientId, s)) return;
        }
      }
    }
    // After the messages: a member that sent "~closesession" and closed closes the server first.
    this->ipcServer->TakeClosedClients(this->closedClients);
    for (int id : this->closedClients) this->HandleConnectionClosed(id);
  }
  // "~start" goes out once per opening; OpenDetached and Close reset startSent.
  if (!this->startSent && this->IsStarted()) {
    this->startSent = true;
    for (const Slot& s : this->clients) this->Send(s.ipcClientId, "~start");
    // OnStart runs after every member has been sent "~start".
    this->OnStart();
  }
}

// Takes a member's message and does nothing with it.
bool zNetServer::HandleMessage(int clientId, const char* msg) { return true; }

// Does nothing here.
void zNetServer::OnStart() {}
