// zRemoteServer: the remote script console on top of the TCP message server.
#include "kernel/zremoteserver.h"

#include <arpa/inet.h>

#include <cstdarg>

#include "kernel/zipcaddress.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"

Z_IMPLEMENT_CLASS(zRemoteServer, zremoteserver, "zroot")

zRemoteServer* zRemoteServer::Singleton = nullptr;

namespace {

// Size of the buffer lines are taken into.
const int ReceiveSize = 4096;
// Size of the buffers answers leave in: a client receives at most 4095 bytes at once.
const int ReplySize = zRemoteServer::MaxLineLength + 1;

}  // namespace

zRemoteServer::ClientContext::ClientContext(int id, zRoot* obj) : clientId(id) {
  if (obj) this->cwd.set(obj);
}

zRemoteServer::ClientContext::~ClientContext() { this->cwd.invalidate(); }

zRemoteServer::zRemoteServer()
    : refScriptServer("/sys/servers/script"),
      isOpen(false),
      ipcServer(nullptr),
      inTrigger(false),
      closeRequested(false),
      bindAddress("127.0.0.1"),
      maxClients(DefaultMaxClients),
      clientLogs("zRemoteServer", PeerLogLines, AllClientsLogWindow),
      allClientsLog("zRemoteServer: all clients", AllClientsLogLines, AllClientsLogWindow) {
  z_assert(0 == Singleton);
  Singleton = this;
}

zRemoteServer::~zRemoteServer() {
  if (this->isOpen) this->Close();
  z_assert(0 == this->ipcServer);
  z_assert(0 != Singleton);
  Singleton = nullptr;
}

bool zRemoteServer::Open(const char* portName) {
  z_assert(!this->isOpen);
  z_assert(portName);
  z_assert(0 == this->ipcServer);
  // POSIX sockets need no library start-up.
  this->ipcServer = new zIpcServer(zIpcAddress(this->bindAddress.Get(), portName));
  z_assert(this->ipcServer);
  if (!this->ipcServer->IsValid()) {
    // Port taken or host not local: reported, and the server stays closed.
    z_printf("zRemoteServer: could not listen on host %s port name '%s'!\n", this->bindAddress.Get(), portName);
    delete this->ipcServer;
    this->ipcServer = nullptr;
    return false;
  }
  // Connections beyond the cap are closed as soon as they are accepted, so a
  // crowd of idle connections can neither exhaust the descriptors nor slow
  // the frame; lines of connections that never send are dropped after the
  // handshake time-out.
  this->ipcServer->SetMaxConnections(MaxConnections);
  // A browser sent here by a web page speaks HTTP: it is dropped before anything it sends can run. Its
  // request can never start with the handshake, which must come first; so only the first message is
  // judged by its looks, and every line after the handshake runs, however it looks.
  this->ipcServer->SetRefuseHttp(true);
  // A client that reads its answers slowly (or pauses) has the lobby's grace: a full queue refuses an answer,
  // which then waits here with the client's lines; one that never reads is dropped after the grace.
  this->ipcServer->SetSendQueue(SendQueueBytes, SlowReaderSeconds);
  this->ipcServer->SetLogFilter(&this->allClientsLog);
  z_printf("zRemoteServer: open on host %s port %d.\n", this->bindAddress.Get(), this->ipcServer->GetPortNum());
  if (!this->IsLoopbackOnly()) {
    // Nothing identifies a client: whoever reaches the port owns the program.
    z_printf(
        "zRemoteServer Warning: host %s reaches beyond this machine: anyone who reaches port %d may run any "
        "command!\n",
        this->bindAddress.Get(), this->ipcServer->GetPortNum());
  }
  this->isOpen = true;
  return true;
}

void zRemoteServer::Close() {
  z_assert(this->isOpen);
  z_assert(this->ipcServer);
  if (this->inTrigger) {
    // A line that Trigger runs closes the server: Trigger still walks the
    // message server, so the close waits until Trigger is done.
    this->closeRequested = true;
    return;
  }
  this->closeRequested = false;
  {
    // The reports of held-back lines and the messaging layer's last lines pass the budget of all clients.
    zLogFilter::Scope scope(&this->allClientsLog);
    while (zNode* node = this->clientContexts.RemHead()) delete static_cast<ClientContext*>(node);
    this->waiting.clear();
    this->clientLogs.Clear();
    delete this->ipcServer;
    this->ipcServer = nullptr;
  }
  this->allClientsLog.Flush();
  this->isOpen = false;
}

void zRemoteServer::Broadcast(const char* str) {
  z_assert(str);
  if (!this->isOpen) return;
  z_assert(this->ipcServer);
  // A longer text could never arrive whole at a client.
  zIpcBuffer buf(ReplySize);
  buf.SetString(str);
  this->ipcServer->SendAll(buf);
}

void zRemoteServer::SetBindAddress(const char* host) {
  z_assert(host);
  this->bindAddress = host;
}

void zRemoteServer::SetMaxClients(int num) { this->maxClients = (num < 1) ? 1 : (num > MaxConnections ? MaxConnections : num); }

bool zRemoteServer::IsLoopbackOnly() const {
  if (!this->ipcServer) return true;
  zIpcAddress self = this->ipcServer->GetSelfAddr();
  const sockaddr_in& sa = self.GetAddrStruct();
  // 127.0.0.0/8; "any" (0.0.0.0) and every other address reach further.
  return (ntohl(sa.sin_addr.s_addr) >> 24) == 127;
}

bool zRemoteServer::AllowClientLine(int clientId) {
  if (this->ipcServer && !this->clientLogs.HasAddr(clientId)) {
    this->clientLogs.SetAddr(clientId, this->ipcServer->GetPeerAddr(clientId));
  }
  zLogBudget* log = this->clientLogs.For(clientId);
  return log && log->Allow();
}

void zRemoteServer::ClientLog(int clientId, const char* fmt, ...) {
  if (!this->AllowClientLine(clientId)) return;
  va_list args;
  va_start(args, fmt);
  zLogBudget::PrintV(fmt, args);
  va_end(args);
}

int zRemoteServer::GetNumClientContexts() const {
  int num = 0;
  for (zNode* n = this->clientContexts.GetHead(); n; n = n->GetSucc()) num++;
  return num;
}

size_t zRemoteServer::GetWaitingBytes() const {
  size_t bytes = 0;
  for (const auto& entry : this->waiting) {
    bytes += entry.second.answer.size();
    for (const std::string& line : entry.second.lines) bytes += line.size() + 1;
  }
  return bytes;
}

int zRemoteServer::GetNumConnections() const { return this->ipcServer ? this->ipcServer->GetNumConnections() : 0; }

int zRemoteServer::GetPortNum() const { return this->ipcServer ? this->ipcServer->GetPortNum() : 0; }

zRemoteServer::ClientContext* zRemoteServer::LookupClientContext(int clientId) {
  for (zNode* n = this->clientContexts.GetHead(); n; n = n->GetSucc()) {
    ClientContext* ctx = static_cast<ClientContext*>(n);
    if (ctx->clientId == clientId) return ctx;
  }
  return nullptr;
}

zRemoteServer::ClientContext* zRemoteServer::FindClientContext(int clientId) {
  z_assert(-1 != clientId);
  ClientContext* ctx = this->LookupClientContext(clientId);
  if (ctx) return ctx;
  this->ClientLog(clientId, "zRemoteServer: creating new client context!\n");
  ClientContext* newContext = new ClientContext(clientId, zKernelServer::Instance()->GetCwd());
  z_assert(newContext);
  this->clientContexts.AddTail(newContext);
  return newContext;
}

zRoot* zRemoteServer::GetClientCwd(int clientId) {
  ClientContext* ctx = this->FindClientContext(clientId);
  if (!ctx->cwd.isvalid()) {
    // The client's object died since its last line: it continues in the kernel's current object.
    zRoot* cwd = zKernelServer::Instance()->GetCwd();
    if (cwd) ctx->cwd.set(cwd);
    return cwd;
  }
  return ctx->cwd.get();
}

void zRemoteServer::SetClientCwd(int clientId, zRoot* obj) {
  z_assert(obj);
  this->FindClientContext(clientId)->cwd.set(obj);
}

void zRemoteServer::DropClosedClients() {
  // Client ids are never reused, so the context of a client that has gone is
  // never needed again; dropping it keeps the list as short as the clients.
  this->ipcServer->TakeClosedClients(this->closedClients);
  for (int id : this->closedClients) {
    ClientContext* ctx = this->LookupClientContext(id);
    if (ctx) {
      ctx->Remove();
      delete ctx;
    }
    this->clientLogs.Forget(id);
    this->waiting.erase(id);
  }
  // The console keeps what a full queue refused itself (waiting); the list only grows.
  this->ipcServer->TakeOverflowedClients(this->overflowedClients);
}

void zRemoteServer::Reply(int clientId, const char* text) {
  zIpcBuffer reply(ReplySize);
  reply.SetString(text ? text : "");
  if (this->ipcServer->Deliver(clientId, reply) != zIpcServer::Refused) return;
  // The client reads slowly: the answer waits, and so do its next lines, which are no longer received until
  // the queue drained (the client's own sends stall). So nothing is lost and what waits stays small; a client
  // that never reads is dropped after the slow-reader time.
  Waiting& w = this->waiting[clientId];
  w.answer.assign(reply.GetPtr(), (size_t)reply.GetSize());
  this->ipcServer->HoldReceive(clientId, true);
}

void zRemoteServer::HandleLine(int clientId, const char* line) {
  if (!this->LookupClientContext(clientId) && this->GetNumClientContexts() >= this->maxClients) {
    this->ClientLog(clientId, "zRemoteServer: client %d refused, %d clients are served already!\n", clientId,
                    this->maxClients);
    this->Reply(clientId, "### too many clients!");
    return;
  }
  zScriptServer* scriptServer = this->refScriptServer.check();
  if (!scriptServer) {
    this->ClientLog(clientId, "zRemoteServer: no script server at /sys/servers/script!\n");
    this->Reply(clientId, "### no script server!");
    return;
  }
  this->RunLine(scriptServer, clientId, line);
}

void zRemoteServer::ResumeClient(int clientId) {
  auto found = this->waiting.find(clientId);
  if (found == this->waiting.end()) return;
  Waiting& w = found->second;
  if (!w.answer.empty()) {
    // Once the queue drained to half, as the slow-reader time counts it: a client that reads is never dropped
    // for answers sent back as soon as it took a few.
    const int pending = this->ipcServer->GetPendingOut(clientId);
    if (pending < 0) {
      // The connection is going: what waited for it goes with it.
      this->waiting.erase(found);
      return;
    }
    if (pending > this->ipcServer->GetSendQueueBytes() / 2) return;
    zIpcBuffer answer(ReplySize);
    answer.Set(w.answer.data(), (int)w.answer.size());
    if (this->ipcServer->Deliver(clientId, answer) == zIpcServer::Refused) return;
    w.answer.clear();
  }
  // The lines that waited run in their order; the first answer refused again makes the rest wait anew.
  while (w.answer.empty() && !w.lines.empty() && !this->closeRequested) {
    const std::string line = std::move(w.lines.front());
    w.lines.pop_front();
    this->HandleLine(clientId, line.c_str());
  }
  if (w.answer.empty() && w.lines.empty()) {
    this->waiting.erase(found);
    this->ipcServer->HoldReceive(clientId, false);
  }
}

void zRemoteServer::RunLine(zScriptServer* scriptServer, int clientId, const char* line) {
  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(this->GetClientCwd(clientId));

  // A remote line's failure is answered, never fatal; the line cannot leave
  // the flag changed either. The line may even delete the script server:
  // the reference then reads empty.
  zRef<zScriptServer> server(scriptServer);
  const bool failOnError = scriptServer->GetFailOnError();
  scriptServer->SetFailOnError(false);
  zString result;
  {
    // What the line prints (its error, its output) counts against its client's budgets.
    LineLog lineLog(this, clientId);
    z_push_thread_output_filter(&lineLog);
    scriptServer->Run(line, result);
    z_pop_thread_output_filter();
  }
  if (server.isvalid()) server->SetFailOnError(failOnError);

  this->Reply(clientId, result.Get());

  zRoot* cwd = ks->GetCwd();
  if (cwd) this->SetClientCwd(clientId, cwd);
  ks->PopCwd();
}

bool zRemoteServer::Trigger() {
  if (!this->isOpen) return false;
  z_assert(this->ipcServer);
  {
    // Everything printed while the clients are served passes the budget of all clients.
    zLogFilter::Scope scope(&this->allClientsLog);
    const bool hasMsg = this->ipcServer->Poll();
    this->DropClosedClients();
    if (!hasMsg && this->waiting.empty()) return false;

    // A line may release this server; it dies, if at all, once Trigger is done.
    this->AddRef();
    this->inTrigger = true;
    // First the clients whose answers waited for room, in the order of their ids.
    std::vector<int> resume;
    for (const auto& entry : this->waiting) resume.push_back(entry.first);
    for (int id : resume) {
      if (this->closeRequested) break;
      this->ResumeClient(id);
    }
    zIpcBuffer msg(ReceiveSize);
    int clientId = -1;
    while (!this->closeRequested && this->ipcServer->GetMsg(msg, clientId)) {
      if (!msg.IsValidString()) {
        this->ClientLog(clientId, "zRemoteServer: BROKEN MESSAGE RECEIVED!\n");
        this->Reply(clientId, "### comm error!");
        continue;
      }
      for (const char* line = msg.GetFirstString(); line; line = msg.GetNextString()) {
        auto found = this->waiting.find(clientId);
        if (found != this->waiting.end()) {
          // Behind an answer that waits: the line waits too, so that the answers keep the lines' order.
          found->second.lines.emplace_back(line);
          continue;
        }
        this->HandleLine(clientId, line);
      }
    }
    this->inTrigger = false;
  }
  if (this->closeRequested) this->Close();
  this->Release();
  return false;
}
