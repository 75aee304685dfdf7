// The session server: opening and closing, the per-frame Trigger, start.
#include "network/zsessionserver.h"

#include <cstring>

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
      isOpen(false),
      ipcBroadcaster(nullptr),
      ipcServer(nullptr),
      time(0.0),
      lastBroadcastTime(0.0),
      serverAttrsDirty(true),
      uniqueClientId(0),
      batching(false),
      clientAttrsPending(false),
      connectionLogs("zSessionServer"),
      sendAllLog("zSessionServer: sending to all clients") {}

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

void zSessionServer::SetMaxNumClients(int num) {
  z_assert(num > 0);
  if (num > MaxClients) {
    z_printf("zSessionServer: %d clients are more than %d, the maximum is %d\n", num, MaxClients, MaxClients);
    num = MaxClients;
  }
  this->maxNumClients = num;
  // Room for every position's status and attributes; never less than before,
  // since a lower maximum leaves the higher positions' attributes in place.
  const int needed = zSessionAttrPool::DefaultMaxAttrs + num * (1 + zSessionClientContext::MaxClientAttrs);
  if (needed > this->serverAttrs.GetMaxAttrs()) this->serverAttrs.SetMaxAttrs(needed);
  this->SetServerAttr("MaxNumPlayers", zString(num + 1).Get());
  this->UpdateNumPlayers();
  this->UpdateClientAttrs();
}

void zSessionServer::SetServerAttr(const char* name, const char* val) {
  z_assert(name && val);
  this->serverAttrs.Set(name, val);
  this->serverAttrsDirty = true;
}

void zSessionServer::WriteServerAttr(const char* name, const char* val) {
  const char* old = this->serverAttrs.Get(name);
  if (old && 0 == strcmp(old, val)) return;
  if (this->serverAttrs.Set(name, val)) this->serverAttrsDirty = true;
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
  this->OpenDetached();
  this->ipcServer = new zIpcServer(zIpcAddress("any", this->selfAddr.GetPortName()));
  this->ipcServer->SetMaxConnections(this->maxNumClients + ExtraConnections);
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
  this->queriesPending.clear();
  this->connectionLogs.Clear();
  this->sendAllLog.Flush();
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

void zSessionServer::SendServerAttrs(int clientId) {
  for (int i = 0; i < this->serverAttrs.GetNumAttrs(); i++) {
    const char* name;
    const char* val;
    this->serverAttrs.GetAt(i, name, val);
    zString msg;
    if (!zNetMessage::Format(msg, "~serverattr %s [%s]", name, val)) continue;
    if (clientId == -1) {
      this->sendAllLog.Print("zSessionServer: Sending server attr '%s = %s' to all clients\n", name, val);
    } else {
      this->connectionLogs.For(clientId).Print("zSessionServer: Sending server attr '%s = %s' to client %d\n", name,
                                               val, clientId);
    }
    this->Send(clientId, msg.Get());
  }
}

void zSessionServer::Trigger() {
  z_assert(this->isOpen);
  if (this->ipcServer) {
    if (this->ipcServer->Poll()) {
      zIpcBuffer buf(4096);
      int clientId = -1;
      this->batching = true;
      while (this->ipcServer->GetMsg(buf, clientId)) {
        for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) this->HandleString(clientId, s);
      }
      this->batching = false;
      if (this->clientAttrsPending) this->UpdateClientAttrs();
      this->clientAttrsPending = false;
      for (int id : this->queriesPending) this->SendServerAttrs(id);
      this->queriesPending.clear();
    }
    // After the messages: what a connection sent before it closed counts.
    this->ipcServer->TakeClosedClients(this->closedClients);
    for (int id : this->closedClients) this->HandleConnectionClosed(id);
  }
  this->BroadcastSession();
  while (this->GetNumClients() > this->maxNumClients) this->KickClient(this->GetNumClients() - 1);
  if (this->serverAttrsDirty) {
    this->SendServerAttrs(-1);
    this->serverAttrsDirty = false;
  }
}

bool zSessionServer::KickClient(int index) {
  zSessionClientContext* client = this->GetClientAt(index);
  if (!client) return false;
  this->Send(client->GetIpcClientId(), "~kick");
  client->Release();
  this->UpdateNumPlayers();
  this->UpdateClientAttrs();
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
  zString msg;
  if (zNetMessage::Format(msg, "~start %s %s", this->selfAddr.GetIpAddrString(), gamePort.Get())) {
    for (int i = 0; i < this->GetNumClients(); i++) this->Send(this->GetClientAt(i)->GetIpcClientId(), msg.Get());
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
  netServer->SetClientGuid(0, hostGuid.Get());
  netServer->SetClientName(0, hostName ? hostName : "");
  for (int i = 0; i < num; i++) {
    zSessionClientContext* client = this->GetClientAt(i);
    const char* name = client->GetClientAttrs().Get("PlayerName");
    if (!name) z_printf("zSessionServer::Start(): client %d has no attribute 'PlayerName', its slot has no name\n", i);
    netServer->SetClientGuid(i + 1, client->GetGuid().Get());
    netServer->SetClientName(i + 1, name ? name : "");
  }
  netServer->EndClients();
  netServer->Open();
  netClient->Open();
  return true;
}
