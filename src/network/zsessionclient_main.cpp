// The session client: announcements, proxies, joining and the client's attributes.
#include "network/zsessionclient.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "kernel/zipcbuffer.h"
#include "kernel/zipcpeer.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "network/znetmessage.h"

// Ties zSessionClient to the class name zsessionclient and to zroot.
Z_IMPLEMENT_CLASS(zSessionClient, zsessionclient, "zroot")

namespace {
// Each opening creates the proxies as children of the object at this path.
const char* const ServersPath = "/sys/share/session/servers";
}  // namespace

// clientAttrsDirty starts true, so the first join sends every client attribute.
zSessionClient::zSessionClient()
    : time(0.0),
      isOpen(false),
      detached(false),
      clientAttrsDirty(true),
      ipcSessionSniffer(nullptr),
      uniqueServerId(0),
      numRefused(0),
      numConnects(0),
      firstReader(0),
      announceLog("zSessionClient: announcements", LogLines, LogWindow),
      droppedHeldBack(0) {
  this->clientAttrs.SetMaxAttrs(MaxClientAttrs);
}

zSessionClient::~zSessionClient() {
  if (this->isOpen) this->Close();
}

void zSessionClient::SetAppName(const char* name) {
  z_assert(name);
  this->appName = name;
}

// An empty name counts as unset, which is what the open command checks.
const char* zSessionClient::GetAppName() const { return this->appName.IsEmpty() ? nullptr : this->appName.Get(); }

void zSessionClient::SetAppVersion(const char* version) {
  z_assert(version);
  this->appVersion = version;
}

const char* zSessionClient::GetAppVersion() const {
  return this->appVersion.IsEmpty() ? nullptr : this->appVersion.Get();
}

// Marks the attributes dirty, so Trigger sends all of them again while joined.
void zSessionClient::SetClientAttr(const char* name, const char* val) {
  z_assert(name && val);
  this->clientAttrs.Set(name, val);
  this->clientAttrsDirty = true;
}

// Sets up everything except the announcement receiver. The sniffer port is the application name
// plus "Broadcast", so "Tank" listens on "TankBroadcast". A new client identifier is made for each
// opening.
bool zSessionClient::OpenDetached() {
  z_assert(!this->isOpen);
  z_assert(this->GetAppName());
  z_assert(this->GetAppVersion());
  z_assert(0 == this->ipcSessionSniffer);
  z_assert(!this->refServerContexts.isvalid());
  z_assert(!this->refJoinServer.isvalid());
  this->uniqueServerId = 0;
  this->numRefused = 0;
  this->numConnects = 0;
  this->recentConnects.clear();
  this->refServerContexts.set(zKernelServer::ks->New("zroot", ServersPath));
  zString port = this->appName;
  port += "Broadcast";
  this->snifferAddr.SetHostName("any");
  this->snifferAddr.SetPortName(port.Get());
  this->snifferAddr.GetAddrStruct();
  this->clientGuid.Generate();
  this->detached = true;
  this->isOpen = true;
  return true;
}

// Clears detached again, so announcements are rate-limited and proxies open real connections.
bool zSessionClient::Open() {
  this->OpenDetached();
  this->detached = false;
  this->ipcSessionSniffer = new zIpcPeer(&this->snifferAddr, zIpcPeer::CreateReceiver);
  return true;
}

// The session is left while the proxy still exists; after that the proxy root is released.
void zSessionClient::Close() {
  z_assert(this->isOpen);
  if (this->IsJoined()) this->LeaveSession();
  this->refJoinServer.invalidate();
  if (this->refServerContexts.isvalid()) {
    zRoot* root = this->refServerContexts.get();
    this->refServerContexts.invalidate();
    root->Release();
  }
  delete this->ipcSessionSniffer;
  this->ipcSessionSniffer = nullptr;
  // What the budgets held back is reported now rather than with a line of some later opening.
  for (auto& b : this->addressLogs) b.second.Flush();
  this->announceLog.Flush();
  this->detached = false;
  this->isOpen = false;
}

// Counts the proxies by walking the list, so each call is linear.
int zSessionClient::GetNumServers() const {
  if (!this->refServerContexts.isvalid()) return 0;
  int n = 0;
  for (zRoot* c = this->refServerContexts.get()->GetHead(); c; c = c->GetSucc()) n++;
  return n;
}

// A negative index, an index past the end and a closed client all give null.
zSessionServerContext* zSessionClient::GetServerAt(int index) const {
  if (!this->refServerContexts.isvalid() || index < 0) return nullptr;
  int i = 0;
  for (zRoot* c = this->refServerContexts.get()->GetHead(); c; c = c->GetSucc(), i++) {
    if (i == index) return static_cast<zSessionServerContext*>(c);
  }
  return nullptr;
}

zSessionServerContext* zSessionClient::FindServer(const char* guid) const {
  if (!this->refServerContexts.isvalid() || !guid) return nullptr;
  for (zRoot* c = this->refServerContexts.get()->GetHead(); c; c = c->GetSucc()) {
    zSessionServerContext* proxy = static_cast<zSessionServerContext*>(c);
    if (0 == strcmp(proxy->GetSessionGuid().Get(), guid)) return proxy;
  }
  return nullptr;
}

bool zSessionClient::IsJoined() const { return this->refJoinServer.isvalid() && this->refJoinServer->IsJoined(); }

bool zSessionClient::IsJoinAccepted() const {
  return this->refJoinServer.isvalid() && this->refJoinServer->IsJoinAccepted();
}

bool zSessionClient::IsJoinDenied() const { return this->refJoinServer.isvalid() && this->refJoinServer->IsJoinDenied(); }

// Attributes are marked dirty so that the newly chosen session receives them once joined.
bool zSessionClient::JoinSession(const char* guid) {
  // The previous choice is left, also while its request still waits for an answer.
  if (this->refJoinServer.isvalid() && this->refJoinServer->IsOpen()) this->refJoinServer->LeaveSession();
  this->clientAttrsDirty = true;
  this->refJoinServer.invalidate();
  zSessionServerContext* proxy = this->FindServer(guid);
  if (!proxy) {
    z_printf("zSessionClient::JoinSession(): join failed, invalid server index!\n");
    return false;
  }
  this->refJoinServer.set(proxy);
  z_assert(!this->refJoinServer->IsJoined());
  return proxy->JoinSession();
}

// Returns true only when a joined session was left successfully; the choice is dropped in every
// case.
bool zSessionClient::LeaveSession() {
  if (!this->refJoinServer.isvalid()) return false;
  bool ok = false;
  if (this->refJoinServer->IsJoined()) ok = this->refJoinServer->LeaveSession();
  this->refJoinServer.invalidate();
  return ok;
}

// Every sender address has its own budget under announceLog, and a null sender shares the key "?".
void zSessionClient::Log(const char* from, const char* fmt, ...) {
  const std::string key = from ? from : "?";
  auto found = this->addressLogs.find(key);
  if (found == this->addressLogs.end()) {
    // Held-back counts of dropped budgets move to droppedHeldBack, so GetNumLinesHeldBack still
    // counts them.
    if ((int)this->addressLogs.size() >= MaxAddressLogs) {
      // Senders change (or are made up): every budget reports and starts afresh.
      for (auto& b : this->addressLogs) {
        b.second.Flush();
        this->droppedHeldBack += b.second.GetTotalHeldBack();
      }
      this->addressLogs.clear();
    }
    zString label;
    label.Format("zSessionClient: announcements from %s", key.c_str());
    found = this->addressLogs.emplace(key, zLogBudget(label.Get(), AddressLogLines, LogWindow)).first;
    found->second.SetParent(&this->announceLog);
  }
  // The address's budget asks the overall one too.
  if (!found->second.Allow()) return;
  va_list args;
  va_start(args, fmt);
  zLogBudget::PrintV(fmt, args);
  va_end(args);
}

long long zSessionClient::GetNumLinesHeldBack() const {
  long long n = this->announceLog.GetTotalHeldBack() + this->droppedHeldBack;
  for (const auto& b : this->addressLogs) n += b.second.GetTotalHeldBack();
  return n;
}

// A host tried at time t is refused until t + ConnectWindow. MaxConnectsPerWindow recent hosts at
// once also stop any new host.
bool zSessionClient::MayConnect(const char* host, const char* from) {
  // Attempts older than the window (or from before the clock went back) no longer count.
  for (auto it = this->recentConnects.begin(); it != this->recentConnects.end();) {
    const double age = this->time - it->second;
    if (age >= ConnectWindow || age < 0.0) {
      it = this->recentConnects.erase(it);
    } else {
      ++it;
    }
  }
  if (this->recentConnects.count(host)) {
    this->Log(from, "zSessionClient: session host %s was tried less than %g s ago, new announcements refused\n", host,
              ConnectWindow);
    return false;
  }
  if ((int)this->recentConnects.size() >= MaxConnectsPerWindow) {
    this->Log(from, "zSessionClient: %d new sessions within %g s, new announcements refused\n", MaxConnectsPerWindow,
              ConnectWindow);
    return false;
  }
  this->recentConnects[host] = this->time;
  return true;
}

// A valid announcement is "~session" followed by exactly five tokens: session identifier,
// application name, version, host and port.
void zSessionClient::HandleAnnouncement(const char* str, const char* from) {
  z_assert(str);
  zNetMessage msg(str);
  if (!msg.Is("~session")) return;
  zString fields[5];
  int n = 0;
  while (n < 5 && msg.NextToken(fields[n])) n++;
  if (n < 5 || !msg.AtEnd()) {
    this->Log(from, "zSessionClient Warning: broken message '%s'\n", zNetMessage::Printable(str, 120).Get());
    this->numRefused++;
    return;
  }
  const zString& guid = fields[0];
  if (!zGuid::IsValidText(guid.Get())) {
    this->numRefused++;
    return;
  }
  zSessionServerContext* known = this->FindServer(guid.Get());
  // A known session is refreshed before the other fields are checked, so it stays alive even if
  // they change.
  if (known) {
    known->SetTime(this->time);
    return;
  }
  zString sessionPort = this->appName;
  sessionPort += "Session";
  // The port must be the application name plus "Session", so "Tank" requires "TankSession".
  if (fields[1] != this->appName || fields[2] != this->appVersion || fields[4] != sessionPort ||
      !zNetMessage::IsUnicastAddress(fields[3].Get())) {
    this->numRefused++;
    return;
  }
  if (this->GetNumServers() >= MaxServers) {
    this->numRefused++;
    this->Log(from, "zSessionClient: already %d sessions, new announcements refused\n", MaxServers);
    return;
  }
  // A detached client skips the rate limit.
  if (!this->detached && !this->MayConnect(fields[3].Get(), from)) {
    this->numRefused++;
    return;
  }
  this->AddServerContext(guid.Get(), fields[3].Get(), fields[4].Get(), from);
}

// Proxy paths are the root's name plus "/server" and a counter. The counter grows even when
// opening fails, so names are not reused within one opening.
void zSessionClient::AddServerContext(const char* guid, const char* host, const char* port, const char* from) {
  this->Log(from, "zSessionClient: new session from '%s' on port '%s'\n", host, port);
  if (!this->detached) this->numConnects++;
  zString path;
  path.Format("%s/server%d", this->refServerContexts.get()->GetFullName().Get(), this->uniqueServerId++);
  zSessionServerContext* proxy =
      static_cast<zSessionServerContext*>(zKernelServer::ks->New("zsessionservercontext", path.Get()));
  proxy->SetSessionGuid(guid);
  proxy->SetClientGuid(this->clientGuid.Get());
  proxy->SetHostName(host);
  proxy->SetPortName(port);
  zString gamePort = this->appName;
  gamePort += "Game";
  proxy->SetGamePortName(gamePort.Get());
  proxy->SetTime(this->time);
  proxy->SetLogParent(&this->announceLog);
  const bool opened = this->detached ? proxy->OpenDetached() : proxy->Open();
  if (!opened) proxy->Release();
}

void zSessionClient::SendClientAttrs() {
  z_assert(this->IsJoined());
  z_assert(this->clientAttrsDirty);
  for (int i = 0; i < this->clientAttrs.GetNumAttrs(); i++) {
    const char* name;
    const char* val;
    this->clientAttrs.GetAt(i, name, val);
    zString msg;
    // An attribute for which Format returns false is not sent.
    if (zNetMessage::Format(msg, "~clientattr %s %s [%s]", this->clientGuid.Get(), name, val)) {
      this->refJoinServer->Send(msg.Get());
    }
  }
}

void zSessionClient::Trigger() {
  z_assert(this->isOpen);
  if (this->ipcSessionSniffer) {
    zIpcBuffer buf(4096);
    zIpcAddress from;
    // At most MaxDatagramsPerTrigger datagrams are read, so a flood cannot stall the frame.
    for (int i = 0; i < MaxDatagramsPerTrigger && this->ipcSessionSniffer->ReceiveFrom(buf, from); i++) {
      const char* sender = from.GetIpAddrString();
      for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) this->HandleAnnouncement(s, sender);
    }
  }
  if (this->refServerContexts.isvalid()) {
    zRoot* c = this->refServerContexts.get()->GetHead();
    while (c) {
      // The successor is taken before Release, which may unlink the proxy.
      zRoot* next = c->GetSucc();
      zSessionServerContext* proxy = static_cast<zSessionServerContext*>(c);
      // A session not announced for more than 5 seconds of client time is dropped.
      if (this->time - proxy->GetTime() > 5.0) {
        this->Log(proxy->GetHostName(), "zSessionClient: session timeout from '%s' on port '%s'\n", proxy->GetHostName(),
                  proxy->GetPortName());
        proxy->Release();
      }
      c = next;
    }
    this->TriggerProxies();
  }
  // This runs after the proxies have been triggered, so a join accepted in this trigger gets its
  // attributes at once.
  if (this->IsJoined() && this->clientAttrsDirty) {
    this->SendClientAttrs();
    this->clientAttrsDirty = false;
  }
}

void zSessionClient::TriggerProxies() {
  // Pointers are collected first, so closing and releasing proxies in the loop cannot break the
  // walk.
  std::vector<zSessionServerContext*> proxies;
  for (zRoot* c = this->refServerContexts.get()->GetHead(); c; c = c->GetSucc()) {
    proxies.push_back(static_cast<zSessionServerContext*>(c));
  }
  if (proxies.empty()) return;
  // Each proxy in turn reads first, so that one lobby that sends without end cannot starve the others.
  const size_t first = (size_t)this->firstReader % proxies.size();
  this->firstReader = (int)((first + 1) % proxies.size());
  int budget = MaxReadPerFrame;
  for (size_t k = 0; k < proxies.size(); k++) {
    zSessionServerContext* proxy = proxies[(first + k) % proxies.size()];
    // Each proxy gets what remains of the frame's budget, capped at MaxReadPerTrigger. Once the
    // budget is spent, the rest get 0.
    const int allowed = budget < zSessionServerContext::MaxReadPerTrigger ? budget : zSessionServerContext::MaxReadPerTrigger;
    const bool goesOn = proxy->Trigger(allowed);
    budget -= proxy->GetBytesRead();
    if (budget < 0) budget = 0;
    // A proxy whose Trigger returns false is closed and released.
    if (!goesOn) {
      proxy->Close();
      proxy->Release();
    }
  }
}
