// The session server: opening and closing, the per-frame Trigger, start.
#include "network/zsessionserver.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "kernel/zfdlimit.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcpeer.h"
#include "kernel/zipcserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "network/znetclient.h"
#include "network/znetmessage.h"
#include "network/znetserver.h"
#include "network/zsessionclientcontext.h"

Z_IMPLEMENT_CLASS(zSessionServer, zsessionserver, "zroot")

namespace {
const char* const ClientsPath = "/sys/share/session/clients";
}  // namespace

zSessionServer::zSessionServer()
    : refNetServer("/sys/servers/netserver"),
      refNetClient("/sys/servers/netclient"),
      maxNumClients(0),
      highestMaxNumClients(0),
      maxRefused(false),
      isOpen(false),
      ipcBroadcaster(nullptr),
      ipcServer(nullptr),
      time(0.0),
      lastBroadcastTime(0.0),
      serverAttrsDirty(true),
      uniqueClientId(0),
      batching(false),
      inTrigger(false),
      numDirty(0),
      rewriteCursor(0),
      rewriteBudget(0),
      peerLog("zSessionServer: all peers"),
      connectionLogs("zSessionServer"),
      sendAllLog("zSessionServer: sending to all clients"),
      nextMirror(0),
      nextPass(0),
      nextBatchSeq(1),
      frameFirstBatch(1),
      nextServe(0),
      vanishTimeout(DefaultVanishTimeout) {
  this->connectionLogs.SetOverall(&this->peerLog);
  this->sendAllLog.SetParent(&this->peerLog);
}

zSessionServer::~zSessionServer() {
  if (this->isOpen) this->Close();
}

void zSessionServer::SetAppName(const char* name) {
  z_assert(name);
  this->appName = name;
}

const char* zSessionServer::GetAppName() const { return this->appName.IsEmpty() ? nullptr : this->appName.Get(); }

void zSessionServer::SetAppVersion(const char* version) {
  z_assert(version);
  this->appVersion = version;
}

const char* zSessionServer::GetAppVersion() const {
  return this->appVersion.IsEmpty() ? nullptr : this->appVersion.Get();
}

int zSessionServer::DescriptorsFor(int num) {
  const long long n = num < 0 ? 0 : num;
  const long long need = (2 * n + ExtraConnections) + (2 * (n + 1) + zNetServer::ExtraConnections) + DescriptorReserve;
  return need > 0x7fffffffLL ? 0x7fffffff : (int)need;
}

int zSessionServer::GetLargestMaxNumClients() {
  const long long limit = z_descriptor_limit();
  // Without a known limit, only what the counts hold.
  if (limit < 0) return MaxCountable;
  // Each client more needs the same number of descriptors more.
  const long long base = DescriptorsFor(0), each = DescriptorsFor(1) - base;
  const long long num = limit < base ? 0 : (limit - base) / each;
  return num > MaxCountable ? MaxCountable : (int)num;
}

bool zSessionServer::SetMaxNumClients(int num) {
  z_assert(num > 0);
  if (num > GetLargestMaxNumClients()) {
    // Connections over the descriptor limit would fail to open, and file opens with them.
    z_printf("zSessionServer: a maximum of %d clients refused, its connections need %d descriptors and the process "
             "may open %d (the largest now is %d)\n",
             num, DescriptorsFor(num), z_descriptor_limit(), GetLargestMaxNumClients());
    this->maxRefused = true;
    return false;
  }
  this->maxRefused = false;
  this->maxNumClients = num;
  if (num > this->highestMaxNumClients) this->highestMaxNumClients = num;
  // Room for the host's own attributes, the two counts and every position's
  // status and attributes; never less than before, since a lower maximum
  // leaves the higher positions' statuses ("open") in place.
  const int needed = (int)MaxServerAttrsFor(this->highestMaxNumClients);
  if (needed > this->serverAttrs.GetMaxAttrs()) this->serverAttrs.SetMaxAttrs(needed);
  this->SetServerAttr("MaxNumPlayers", zString(num + 1).Get());
  this->UpdateNumPlayers();
  this->UpdateClientAttrs();
  if (this->ipcServer) {
    this->ipcServer->SetMaxPending(num + ExtraConnections);
    this->ipcServer->SetMaxConnections(2 * num + ExtraConnections);
  }
  // Every connection keeps its own log budget.
  this->connectionLogs.SetMaxConnections(2 * num + ExtraConnections);
  return true;
}

void zSessionServer::SetVanishTimeout(double seconds) {
  this->vanishTimeout = seconds < 3.0 ? 3.0 : seconds;
  if (this->ipcServer) this->ipcServer->SetKeepAlive(this->vanishTimeout);
}

void zSessionServer::SetServerAttr(const char* name, const char* val) {
  z_assert(name && val);
  // The host's own setting goes out again even when it holds the same value.
  if (this->serverAttrs.Set(name, val)) this->MarkChanged(name);
}

void zSessionServer::WriteServerAttr(const char* name, const char* val) {
  if (this->serverAttrs.Update(name, val) > 0) this->serverAttrsDirty = true;
}

void zSessionServer::MarkChanged(const char* name) {
  if (this->serverAttrs.Touch(name)) this->serverAttrsDirty = true;
}

bool zSessionServer::OpenDetached() {
  z_assert(!this->isOpen);
  z_assert(this->GetAppName());
  z_assert(this->GetAppVersion());
  z_assert(this->GetMaxNumClients() > 0);
  z_assert(0 == this->ipcServer);
  z_assert(0 == this->ipcBroadcaster);
  z_assert(!this->refClientContexts.isvalid());
  this->refClientContexts.set(zKernelServer::ks->New("zroot", ClientsPath));
  zString port = this->appName;
  port += "Session";
  this->selfAddr.SetHostName("self");
  this->selfAddr.SetPortName(port.Get());
  this->selfAddr.GetAddrStruct();
  zString bport = this->appName;
  bport += "Broadcast";
  this->broadcastAddr.SetHostName("broadcast");
  this->broadcastAddr.SetPortName(bport.Get());
  this->broadcastAddr.GetAddrStruct();
  this->sessionGuid.Generate();
  this->UpdateNumPlayers();
  this->UpdateClientAttrs();
  this->isOpen = true;
  return true;
}

bool zSessionServer::Open() {
  z_assert(!this->isOpen);
  z_assert(this->GetAppName());
  zString port = this->appName;
  port += "Session";
  // The port first: while another program (or another lobby of this
  // application) holds it, players would reach that one, so this lobby does
  // not open and touches nothing (the clients root may be the other lobby's).
  zIpcServer* server = new zIpcServer(zIpcAddress("any", port.Get()));
  if (!server->IsValid()) {
    z_printf("zSessionServer: cannot open, session port '%s' (%d) is taken\n", port.Get(), server->GetPortNum());
    delete server;
    return false;
  }
  this->OpenDetached();
  this->ipcServer = server;
  this->ipcServer->SetMaxPending(this->maxNumClients + ExtraConnections);
  this->ipcServer->SetMaxConnections(2 * this->maxNumClients + ExtraConnections);
  this->ipcServer->SetKeepAlive(this->vanishTimeout);
  this->ipcServer->SetSendQueue(SendQueueBytes, SlowReaderSeconds);
  this->ipcServer->SetReceiveBudget(ReceiveBytesPerFrame);
  this->ipcBroadcaster = new zIpcPeer(nullptr, zIpcPeer::AllowBroadcast | zIpcPeer::CreateSender);
  return true;
}

void zSessionServer::Close() {
  z_assert(this->isOpen);
  if (this->refClientContexts.isvalid()) {
    zRoot* root = this->refClientContexts.get();
    this->refClientContexts.invalidate();
    root->Release();
  }
  delete this->ipcBroadcaster;
  this->ipcBroadcaster = nullptr;
  this->Send(-1, "~closesession");
  delete this->ipcServer;
  this->ipcServer = nullptr;
  this->conns.clear();
  this->records.clear();
  this->outBatches.clear();
  this->batchNext.clear();
  this->recordGuids.clear();
  this->guidHolders.clear();
  // Connection ids start again with the next messaging server.
  this->sentOccupant.clear();
  this->connectionLogs.Clear();
  this->sendAllLog.Flush();
  this->peerLog.Flush();
  this->isOpen = false;
}

int zSessionServer::GetNumClients() const {
  if (!this->refClientContexts.isvalid()) return 0;
  int n = 0;
  for (zRoot* c = this->refClientContexts.get()->GetHead(); c; c = c->GetSucc()) n++;
  return n;
}

zSessionClientContext* zSessionServer::GetClientAt(int index) const {
  if (!this->refClientContexts.isvalid() || index < 0) return nullptr;
  int i = 0;
  for (zRoot* c = this->refClientContexts.get()->GetHead(); c; c = c->GetSucc(), i++) {
    if (i == index) return static_cast<zSessionClientContext*>(c);
  }
  return nullptr;
}

void zSessionServer::Send(int clientId, const char* msg) {
  if (this->sendHook) this->sendHook(clientId, msg);
  if (!this->ipcServer) return;
  zIpcBuffer buf(msg);
  if (clientId == -1) {
    this->ipcServer->SendAll(buf);
  } else {
    this->ipcServer->Send(clientId, buf);
  }
}

void zSessionServer::SendBatch(int clientId, const std::string& batch) {
  if (batch.empty()) return;
  if (this->sendHook) {
    for (size_t at = 0; at < batch.size(); at += strlen(batch.data() + at) + 1) this->sendHook(clientId, batch.data() + at);
  }
  this->SendPieces(clientId, batch);
}

void zSessionServer::SendPieces(int clientId, const std::string& batch) {
  if (!this->ipcServer || batch.empty()) return;
  // Pieces of at most a sixteenth of the queue, cut between messages: a
  // slow reader's queue takes whole pieces or refuses them whole.
  const size_t most = SendQueueBytes / 16;
  size_t begin = 0;
  while (begin < batch.size()) {
    size_t end = begin;
    while (end < batch.size()) {
      const size_t next = end + strlen(batch.data() + end) + 1;
      if (next - begin > most && end > begin) break;
      end = next;
    }
    zIpcBuffer buf(batch.data() + begin, (int)(end - begin));
    if (clientId == -1) {
      this->ipcServer->SendAll(buf);
    } else {
      this->ipcServer->Send(clientId, buf);
    }
    begin = end;
  }
}

void zSessionServer::DeliverBatches(int clientId) {
  const auto found = this->batchNext.find(clientId);
  if (found == this->batchNext.end() || this->outBatches.empty() || found->second >= this->nextBatchSeq) return;
  const uint64_t first = this->outBatches.front().seq;
  std::string bytes;
  for (size_t i = found->second > first ? (size_t)(found->second - first) : 0; i < this->outBatches.size(); i++) {
    bytes += this->outBatches[i].bytes;
  }
  found->second = this->nextBatchSeq;
  this->SendPieces(clientId, bytes);
}

void zSessionServer::ServeBatches() {
  if (!this->ipcServer) {
    this->outBatches.clear();
    return;
  }
  this->ipcServer->GetClientIds(this->connectionIds);
  // A connection first seen now gets the batches from this Trigger's on, as
  // one that was there gets every batch from its first Trigger on.
  for (int id : this->connectionIds) this->batchNext.try_emplace(id, this->frameFirstBatch);
  if (!this->outBatches.empty() && !this->connectionIds.empty()) {
    // From the connection after the last one served, round to it again.
    const size_t count = this->connectionIds.size();
    size_t start = (size_t)(std::lower_bound(this->connectionIds.begin(), this->connectionIds.end(), this->nextServe) -
                            this->connectionIds.begin());
    int served = 0;
    for (size_t k = 0; k < count && served < ConnectionsServedPerFrame; k++) {
      const int id = this->connectionIds[(start + k) % count];
      if (this->batchNext[id] >= this->nextBatchSeq) continue;
      this->DeliverBatches(id);
      this->nextServe = id + 1;
      served++;
    }
  }
  // What every connection got goes.
  uint64_t least = this->nextBatchSeq;
  for (int id : this->connectionIds) least = std::min(least, this->batchNext[id]);
  while (!this->outBatches.empty() && this->outBatches.front().seq < least) this->outBatches.pop_front();
}

void zSessionServer::BroadcastSession() {
  if (!(this->time - this->lastBroadcastTime > 1.0)) return;
  this->lastBroadcastTime = this->time;
  zString msg;
  if (!zNetMessage::Format(msg, "~session %s %s %s %s %s", this->sessionGuid.Get(), this->appName.Get(),
                           this->appVersion.Get(), this->selfAddr.GetIpAddrString(), this->selfAddr.GetPortName())) {
    return;
  }
  if (this->sendHook) this->sendHook(BroadcastId, msg.Get());
  if (!this->ipcBroadcaster) return;
  zIpcBuffer buf(msg.Get());
  this->ipcBroadcaster->SendTo(this->broadcastAddr, buf);
}

bool zSessionServer::AppendAttr(std::string& batch, const char* name, const char* val) {
  zString msg;
  if (!zNetMessage::Format(msg, "~serverattr %s [%s]", name, val)) return false;
  batch.append(msg.Get(), (size_t)msg.Length() + 1);
  return true;
}

size_t zSessionServer::SendServerAttrs(int clientId) {
  // Changes queued for it go first: the list never overtakes an older value.
  if (clientId != -1) this->DeliverBatches(clientId);
  std::string batch;
  for (int i = 0; i < this->serverAttrs.GetNumAttrs(); i++) {
    const char* name;
    const char* val;
    this->serverAttrs.GetAt(i, name, val);
    if (!AppendAttr(batch, name, val)) continue;
    // Values peers chose are cut in the log (the budget counts lines, not bytes).
    if (clientId == -1) {
      this->sendAllLog.Print("zSessionServer: Sending server attr '%s = %.64s' to all clients\n", name, val);
    } else if (zLogBudget* log = this->Log(clientId)) {
      log->Print("zSessionServer: Sending server attr '%s = %.64s' to client %d\n", name, val, clientId);
    }
  }
  this->SendBatch(clientId, batch);
  return batch.size();
}

void zSessionServer::SendChangedAttrs(size_t most) {
  std::string batch;
  // A position whose client changed since the last sending says "open" first,
  // so a member's copy can tell that the values before it were another client's.
  const int positions = this->highestMaxNumClients;
  if ((int)this->sentOccupant.size() < positions) this->sentOccupant.resize((size_t)positions, -1);
  // What a position holds is what was written to it, which lags behind the
  // clients' order while moved positions wait for their turn.
  for (int pos = 0; pos < (int)this->sentOccupant.size(); pos++) {
    const int now = pos < (int)this->occupant.size() ? this->occupant[(size_t)pos] : -1;
    if (this->sentOccupant[(size_t)pos] != -1 && now != -1 && now != this->sentOccupant[(size_t)pos]) {
      zString status;
      status.Format("Client%d_Status", pos);
      AppendAttr(batch, status.Get(), "open");
      // Then the new client's status and every value of it, equal ones too:
      // a member's copy dropped the position's values on "open".
      this->MarkChanged(status.Get());
      if (pos < (int)this->mirrored.size()) {
        for (const std::string& name : this->mirrored[(size_t)pos]) this->MarkChanged(name.c_str());
      }
    }
    this->sentOccupant[(size_t)pos] = now;
  }
  // A slice of the changes a frame: a lobby whose every position moves at once
  // (or whose members change everything at once) reaches everyone over a few
  // frames, each holding what goes to every connection within bounds. A
  // value goes out as it is when its turn comes.
  const char* name;
  const char* val;
  while (batch.size() < most && this->serverAttrs.NextChanged(name, val)) {
    if (!AppendAttr(batch, name, val)) continue;
    this->sendAllLog.Print("zSessionServer: Sending server attr '%s = %.64s' to all clients\n", name, val);
  }
  this->serverAttrsDirty = this->serverAttrs.GetNumChanged() > 0;
  if (batch.empty()) return;
  if (this->sendHook) {
    for (size_t at = 0; at < batch.size(); at += strlen(batch.data() + at) + 1) this->sendHook(-1, batch.data() + at);
  }
  // Every connection gets it in its turn (ServeBatches), behind the batches before it.
  if (this->ipcServer) this->outBatches.push_back(Batch{this->nextBatchSeq++, std::move(batch)});
}

double zSessionServer::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

zSessionServer::Conn& zSessionServer::ConnFor(int clientId) {
  auto found = this->conns.find(clientId);
  if (found != this->conns.end()) return found->second;
  // Ids of closed connections are forgotten; without sockets (tests,
  // fuzzing) nothing closes, so the oldest ids make room.
  if (this->conns.size() >= 4096) this->conns.erase(this->conns.begin());
  return this->conns[clientId];
}

zLogBudget* zSessionServer::Log(int clientId) {
  if (this->ipcServer && !this->connectionLogs.HasAddr(clientId)) {
    this->connectionLogs.SetAddr(clientId, this->ipcServer->GetPeerAddr(clientId));
  }
  return this->connectionLogs.For(clientId);
}

void zSessionServer::MirrorPending(double now) {
  // From the connection after the last one mirrored, round to it again.
  int mirrors = 0;
  auto at = this->conns.lower_bound(this->nextMirror);
  for (size_t k = 0; k < this->conns.size() && mirrors < MirrorsPerFrame; k++, ++at) {
    if (at == this->conns.end()) at = this->conns.begin();
    Conn& conn = at->second;
    if (!conn.mirrorPending || now - conn.lastMirror < MirrorInterval) continue;
    conn.mirrorPending = false;
    conn.lastMirror = now;
    mirrors++;
    this->nextMirror = at->first + 1;
    if (zSessionClientContext* client = this->RecordOf(at->first)) this->MirrorPosition(this->PositionOf(client), client);
  }
}

void zSessionServer::ServeConnections() {
  if (this->conns.empty()) return;
  const double now = Now();
  this->MirrorPending(now);
  for (auto& entry : this->conns) {
    const int id = entry.first;
    Conn& conn = entry.second;
    if (conn.inPass) continue;
    if (conn.resync && this->ipcServer && this->ipcServer->GetPendingOut(id) == 0) {
      // A slow reader missed updates: it gets the whole list once its queue drained.
      conn.resync = false;
      this->StartPass(conn, 0);
    } else if (conn.queryPending && now - conn.lastQuery >= QueryInterval) {
      conn.queryPending = false;
      conn.lastQuery = now;
      this->StartPass(conn, 0);
    }
  }
  this->ServePasses();
}

void zSessionServer::StartPass(Conn& conn, uint64_t from) {
  conn.inPass = true;
  conn.passFrom = from;
  conn.passStart = this->serverAttrs.GetStamp();
  conn.cursor = 0;
  conn.missedInPass = false;
}

void zSessionServer::ServePasses() {
  size_t passes = 0;
  for (const auto& entry : this->conns) passes += entry.second.inPass ? 1 : 0;
  if (passes == 0) return;
  // Each connection's piece: its share of the frame's bytes, within bounds (so
  // that many passes take turns over frames, and one alone goes fast).
  size_t share = (size_t)ListBytesPerFrame / passes;
  if (share < 2048) share = 2048;
  if (share > (size_t)SendQueueBytes / 4) share = (size_t)SendQueueBytes / 4;
  long long bytes = ListBytesPerFrame;
  int scan = ListScanPerFrame;
  auto at = this->conns.lower_bound(this->nextPass);
  for (size_t k = 0; k < this->conns.size() && bytes > 0 && scan > 0; k++, ++at) {
    if (at == this->conns.end()) at = this->conns.begin();
    const int id = at->first;
    Conn& conn = at->second;
    if (!conn.inPass) continue;
    // A piece is made only when the queue has room for it beside the changes
    // that go to everyone: no piece is refused, so none is made twice.
    if (this->ipcServer) {
      const int pending = this->ipcServer->GetPendingOut(id);
      if (pending < 0 || (size_t)pending + share > (size_t)SendQueueBytes / 2) continue;
    }
    this->nextPass = id + 1;
    // Its changes to everyone go first: a piece never overtakes an older value.
    this->DeliverBatches(id);
    std::string batch;
    const char* name;
    const char* val;
    int found = 1;
    while (batch.size() < share && (found = this->serverAttrs.NextSince(conn.cursor, conn.passFrom, name, val, scan)) > 0) {
      if (!AppendAttr(batch, name, val)) continue;
      if (zLogBudget* log = this->Log(id)) {
        log->Print("zSessionServer: Sending server attr '%s = %.64s' to client %d\n", name, val, id);
      }
    }
    this->SendBatch(id, batch);
    bytes -= (long long)batch.size();
    if (found == 0) {
      conn.inPass = false;
      // What changed while the list went out and did not reach it follows
      // in another pass; otherwise the changes to everyone keep it current.
      if (conn.missedInPass) this->StartPass(conn, conn.passStart);
    }
  }
}

void zSessionServer::Trigger() {
  z_assert(this->isOpen);
  this->inTrigger = true;
  this->rewriteBudget = RewritesPerFrame;
  if (this->ipcServer) {
    if (this->ipcServer->Poll()) {
      zIpcBuffer buf(4096);
      int clientId = -1;
      this->batching = true;
      while (this->ipcServer->GetMsg(buf, clientId)) {
        for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) this->HandleString(clientId, s);
      }
      this->batching = false;
    }
    // After the messages: what a connection sent before it closed counts.
    this->ipcServer->TakeClosedClients(this->closedClients);
    for (int id : this->closedClients) this->HandleConnectionClosed(id);
  }
  // Positions that moved are rewritten before anyone is answered with the whole list.
  this->FlushRewrites();
  this->ServeConnections();
  this->BroadcastSession();
  while (this->GetNumClients() > this->maxNumClients) this->KickClient(this->GetNumClients() - 1);
  this->inTrigger = false;
  this->FlushRewrites();
  this->frameFirstBatch = this->nextBatchSeq;
  if (this->serverAttrsDirty) {
    const int connections = this->ipcServer ? this->ipcServer->GetNumConnections() : 1;
    this->SendChangedAttrs((size_t)SendBytesPerFrame / (size_t)(connections > 1 ? connections : 1));
  }
  this->ServeBatches();
  if (this->ipcServer) {
    this->ipcServer->TakeOverflowedClients(this->overflowed);
    for (int id : this->overflowed) {
      Conn& conn = this->ConnFor(id);
      // In a pass it needs only what changed since that pass began.
      if (conn.inPass) {
        conn.missedInPass = true;
      } else {
        conn.resync = true;
      }
    }
  }
}

void zSessionServer::FlushRewrites() {
  if (this->numDirty == 0 || this->rewriteBudget <= 0) return;
  const int positions = (int)this->dirty.size();
  int pos = this->rewriteCursor < positions ? this->rewriteCursor : 0;
  zRoot* root = this->refClientContexts.isvalid() ? this->refClientContexts.get() : nullptr;
  zRoot* c = root ? root->GetHead() : nullptr;
  for (int i = 0; i < pos && c; i++) c = c->GetSucc();
  // From where the last Trigger stopped, round to it again: under steady
  // departures every position still gets its turn.
  zString name;
  for (int visited = 0; visited < positions && this->numDirty > 0 && this->rewriteBudget > 0; visited++) {
    if (this->dirty[(size_t)pos]) {
      this->dirty[(size_t)pos] = 0;
      this->numDirty--;
      if (c) {
        zSessionClientContext* client = static_cast<zSessionClientContext*>(c);
        this->MirrorPosition(pos, client);
        this->rewriteBudget -= 1 + client->GetClientAttrs().GetNumAttrs();
      } else {
        this->rewriteBudget -= 1 + (pos < (int)this->mirrored.size() ? (int)this->mirrored[(size_t)pos].size() : 0);
        this->ClearPosition(pos);
        name.Format("Client%d_Status", pos);
        this->WriteServerAttr(name.Get(), "open");
      }
    }
    pos++;
    c = c ? c->GetSucc() : nullptr;
    if (pos >= positions) {
      pos = 0;
      c = root ? root->GetHead() : nullptr;
    }
  }
  this->rewriteCursor = pos;
}

bool zSessionServer::KickClient(int index) {
  zSessionClientContext* client = this->GetClientAt(index);
  if (!client) return false;
  this->Send(client->GetIpcClientId(), "~kick");
  this->DropClient(client);
  return true;
}

bool zSessionServer::Start() {
  zString gamePort = this->appName;
  gamePort += "Game";
  zNetServer* netServer = this->refNetServer.check();
  zNetClient* netClient = this->refNetClient.check();
  if (!netServer || !netClient) {
    z_printf("zSessionServer::Start(): needs a znetserver at /sys/servers/netserver and a znetclient at "
             "/sys/servers/netclient\n");
    return false;
  }
  if (netServer->IsOpen() || netClient->IsOpen()) {
    z_printf("zSessionServer::Start(): the game is already started\n");
    return false;
  }
  zGuid hostGuid;
  hostGuid.Generate();
  netClient->SetClientGuid(hostGuid.Get());
  netClient->SetServerHostName("127.0.0.1");
  netClient->SetServerPortName(gamePort.Get());

  const int num = this->GetNumClients();
  netServer->SetPortName(gamePort.Get());
  netServer->BeginClients(num + 1);
  const char* hostName = this->serverAttrs.Get("PlayerName");
  if (!hostName) z_printf("zSessionServer::Start(): no server attribute 'PlayerName', the host's slot has no name\n");
  // One line per nameless member, within the budget of what peers cause.
  netServer->SetClientGuid(0, hostGuid.Get());
  netServer->SetClientName(0, hostName ? hostName : "");
  for (int i = 0; i < num; i++) {
    zSessionClientContext* client = this->GetClientAt(i);
    const char* name = client->GetClientAttrs().Get("PlayerName");
    if (!name) this->peerLog.Print("zSessionServer::Start(): client %d has no attribute 'PlayerName', its slot has no name\n", i);
    netServer->SetClientGuid(i + 1, client->GetGuid().Get());
    netServer->SetClientName(i + 1, name ? name : "");
  }
  netServer->EndClients();
  // Members are told to start only once the game port listens: on a taken
  // port they would connect to whatever holds it.
  if (!netServer->Open()) {
    z_printf("zSessionServer::Start(): the game port '%s' did not open, the game is not started\n", gamePort.Get());
    return false;
  }
  zString msg;
  if (zNetMessage::Format(msg, "~start %s %s", this->selfAddr.GetIpAddrString(), gamePort.Get())) {
    for (int i = 0; i < this->GetNumClients(); i++) this->Send(this->GetClientAt(i)->GetIpcClientId(), msg.Get());
  }
  netClient->Open();
  return true;
}
