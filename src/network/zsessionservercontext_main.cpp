// The session client's proxy of one announced session.
#include "network/zsessionservercontext.h"

#include <cstring>

#include "kernel/zipcbuffer.h"
#include "kernel/zipcclient.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "network/znetclient.h"
#include "network/znetmessage.h"
#include "network/zsessionserver.h"

Z_IMPLEMENT_CLASS(zSessionServerContext, zsessionservercontext, "zroot")

zSessionServerContext::zSessionServerContext()
    : refNetClient("/sys/servers/netclient"),
      log("zSessionServerContext"),
      ipcClient(nullptr),
      isOpen(false),
      isJoined(false),
      joinAccepted(false),
      joinDenied(false),
      joinPending(false),
      detached(false),
      joinQueued(false),
      bytesRead(0),
      time(0.0) {
  // Room for whatever a session server may publish; more is a peer's doing, logged through the budget.
  this->serverAttrs.SetMaxAttrs(MaxServerAttrs);
  // Refusals are logged by StoreAttr with the server's host name, so the pool's own refusal
  // logging is turned off.
  this->serverAttrs.SetLogRefusals(false);
}

zSessionServerContext::~zSessionServerContext() {
  // Closing first sends a leave if a join is held or pending, then disconnects and frees the IPC
  // client.
  if (this->isOpen) this->Close();
}

void zSessionServerContext::SetSessionGuid(const char* guid) {
  z_assert(guid);
  this->sessionGuid.Set(guid);
}

void zSessionServerContext::SetClientGuid(const char* guid) {
  z_assert(guid);
  // The client identifier goes out in "~joinsession" and "~leavesession" and is handed to the net
  // client on "~start".
  this->clientGuid.Set(guid);
}

// A detached proxy has no IPC client: outgoing messages reach only the send hook, and Trigger
// reads incoming ones from the inbox.
bool zSessionServerContext::OpenDetached() {
  z_assert(!this->isOpen);
  z_assert(0 == this->ipcClient);
  this->isJoined = this->joinAccepted = this->joinDenied = this->joinPending = this->joinQueued = false;
  this->detached = true;
  this->isOpen = true;
  this->SendRaw("~queryserverattrs");
  return true;
}

// Runs once the connection is made, either at once in Open or later in Trigger. It asks for the
// server attributes, then sends a join that JoinSession queued while connecting.
void zSessionServerContext::Greet() {
  this->SendRaw("~queryserverattrs");
  if (!this->joinQueued) return;
  this->joinQueued = false;
  zString msg;
  if (!zNetMessage::Format(msg, "~joinsession %s", this->clientGuid.Get()) || !this->SendRaw(msg.Get())) {
    // If the join cannot be formatted or sent, it is no longer pending. A later reply is then
    // ignored as unrequested, and Close sends no leave for it.
    this->joinPending = false;
  }
}

bool zSessionServerContext::Open() {
  z_assert(!this->isOpen);
  z_assert(0 == this->ipcClient);
  this->isJoined = this->joinAccepted = this->joinDenied = this->joinPending = this->joinQueued = false;
  this->detached = false;
  this->ipcClient = new zIpcClient;
  this->ipcClient->SetBlocking(false);
  this->ipcClient->SetSendTimeout(0.02f);
  // The connect may finish at once, fail at once, or stay pending. A pending connect is polled in
  // Trigger, which greets the server when it completes.
  const zIpcClient::ConnectState state = this->ipcClient->BeginConnect(this->address);
  if (state == zIpcClient::ConnectFailed) {
    this->log.Print("Failed to connect to server %s\n", this->address.GetHostName());
    delete this->ipcClient;
    this->ipcClient = nullptr;
    return false;
  }
  if (state == zIpcClient::ConnectDone) {
    this->log.Print("zSessionServerContext: connected to server %s\n", this->address.GetHostName());
    this->Greet();
  }
  // The proxy counts as open even while the connection is still pending.
  this->isOpen = true;
  return true;
}

void zSessionServerContext::Close() {
  z_assert(this->isOpen);
  // The leave goes out before the disconnect. A join that was only queued is dropped without any
  // message.
  if (this->isJoined || this->joinPending) this->LeaveSession();
  if (this->ipcClient) {
    if (this->ipcClient->IsConnected() || this->ipcClient->IsConnecting()) this->ipcClient->Disconnect();
    delete this->ipcClient;
    this->ipcClient = nullptr;
  }
  this->isOpen = this->isJoined = this->joinAccepted = this->joinDenied = this->joinPending = this->joinQueued = false;
  this->detached = false;
}

bool zSessionServerContext::SendRaw(const char* msg) {
  // The hook sees every outgoing message, including detached ones and those that fail for want of
  // a connection.
  if (this->sendHook) this->sendHook(msg);
  if (this->detached) return true;
  if (!this->ipcClient) return false;
  zIpcBuffer buf(msg);
  return this->ipcClient->Send(buf);
}

bool zSessionServerContext::Send(const char* msg) {
  z_assert(msg);
  // Only session messages need a held join; the query, join and leave go through SendRaw directly.
  if (!this->isJoined) return false;
  z_assert(this->ipcClient || this->detached);
  return this->SendRaw(msg);
}

bool zSessionServerContext::JoinSession() {
  z_assert(this->isOpen);
  z_assert(!this->isJoined);
  this->joinAccepted = this->joinDenied = false;
  // While connecting, the join is marked both queued and pending. Greet sends it later, and a
  // leave before then just clears the flags.
  if (!this->detached && this->ipcClient && this->ipcClient->IsConnecting()) {
    // The join goes out once the connection is made.
    this->joinPending = this->joinQueued = true;
    return true;
  }
  zString msg;
  if (!zNetMessage::Format(msg, "~joinsession %s", this->clientGuid.Get())) return false;
  // A reply from the server is accepted only while this is true, so a join that failed to send
  // leaves nothing to answer.
  this->joinPending = this->SendRaw(msg.Get());
  return this->joinPending;
}

bool zSessionServerContext::LeaveSession() {
  z_assert(this->isOpen);
  // A pending request is withdrawn too: the server may accept it after all.
  if (!this->isJoined && !this->joinPending) return false;
  // Read before the flags are cleared; a queued join never reached the server, so no leave is
  // needed.
  const bool queued = this->joinQueued;
  this->isJoined = this->joinAccepted = this->joinDenied = this->joinPending = this->joinQueued = false;
  // A join that has not gone out yet is simply dropped.
  if (queued) return true;
  zString msg;
  if (!zNetMessage::Format(msg, "~leavesession %s", this->clientGuid.Get())) return false;
  return this->SendRaw(msg.Get());
}

bool zSessionServerContext::StartGame(const char* host, const char* port) {
  z_assert2(host, "gameServerHostName");
  z_assert2(port, "gameServerPortName");
  zNetClient* netClient = this->refNetClient.check();
  if (!netClient) {
    z_printf("zSessionServerContext: '~start' from %s, but there is no /sys/servers/netclient\n", this->GetHostName());
    return false;
  }
  // An already open net client is left as it is, and the start fails.
  if (netClient->IsOpen()) {
    z_printf("zSessionServerContext: '~start' from %s, but the net client is already open\n", this->GetHostName());
    return false;
  }
  netClient->SetClientGuid(this->clientGuid.Get());
  netClient->SetServerHostName(host);
  netClient->SetServerPortName(port);
  return netClient->Open();
}

// Returns the length of a "Client<n>_" prefix, or 0. For "Client12_Name", the digits "12" are
// followed by '_' at index 8, so the result is 9. "Client_x" gives 0 because it has no digits.
size_t zSessionServerContext::PositionPrefix(const char* name) {
  if (0 != strncmp(name, "Client", 6)) return 0;
  const char* p = name + 6;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') p++;
  if (p == digits || *p != '_') return 0;
  return (size_t)(p + 1 - name);
}

void zSessionServerContext::StoreAttr(const char* name, const char* val) {
  // Read before Set, so each name is noted under its position only the first time it arrives.
  const bool known = this->serverAttrs.Get(name) != nullptr;
  if (!this->serverAttrs.Set(name, val)) {
    this->log.Print("zSessionServerContext: server %s has more than %d attributes, '%.63s' refused\n",
                    this->GetHostName(), MaxServerAttrs, name);
    return;
  }
  const size_t prefix = PositionPrefix(name);
  // Status names and names without a position prefix are never noted, so ForgetPosition leaves
  // them in place.
  if (known || prefix == 0 || 0 == strcmp(name + prefix, "Status")) return;
  this->positionNames[std::string(name, prefix)].emplace_back(name);
}

void zSessionServerContext::ForgetPosition(const char* statusName) {
  // "Client<n>_Status": the values of "Client<n>_..." were another client's.
  const size_t prefix = PositionPrefix(statusName);
  // Only an exact "Client<n>_Status" name clears a position.
  if (prefix == 0 || 0 != strcmp(statusName + prefix, "Status")) return;
  const auto found = this->positionNames.find(std::string(statusName, prefix));
  if (found == this->positionNames.end()) return;
  // Each name was noted once when it came: forgetting costs what the position held.
  for (const std::string& name : found->second) this->serverAttrs.Remove(name.c_str());
  this->positionNames.erase(found);
}

bool zSessionServerContext::HandleString(const char* str) {
  z_assert(str);
  zNetMessage msg(str);
  if (msg.Is("~serverattr")) {
    // Attribute updates come by the hundred and repeat: they are stored, not logged.
    zString name, value;
    // An incomplete attribute message is dropped, and the session goes on.
    if (!msg.NextToken(name) || !msg.NextValue(value)) return true;
    if (!zNetMessage::IsValidName(name.Get()) || !zNetMessage::IsValidValue(value.Get())) {
      this->log.Print("zSessionServerContext: server attribute with a name over %d or a value over %d characters ignored\n",
                      zNetMessage::MaxNameLength, zNetMessage::MaxValueLength);
      return true;
    }
    this->StoreAttr(name.Get(), value.Get());
    // Any attribute whose value is "open" calls this, but only a position status acts. This
    // matches the server, where an open position keeps no client's values.
    if (0 == strcmp(value.Get(), "open")) this->ForgetPosition(name.Get());
    return true;
  }
  if (msg.Is("")) return true;
  // Here true keeps the session going and false ends it. "~start" is logged only after its checks
  // below.
  const bool known = msg.Is("~closesession") || msg.Is("~joinaccepted") || msg.Is("~joindenied") || msg.Is("~kick");
  if (known) {
    this->log.Print("Message from server %s: %s\n", this->GetHostName(), msg.GetKeyword());
  } else if (!msg.Is("~start")) {
    this->log.Print("Message from server %s: '%s' ignored\n", this->GetHostName(),
                    zNetMessage::Printable(msg.GetKeyword(), 32).Get());
    return true;
  }
  if (msg.Is("~closesession")) {
    return false;
  } else if (msg.Is("~joinaccepted") || msg.Is("~joindenied")) {
    // For example, a reply that arrives after LeaveSession withdrew a pending join is ignored
    // here.
    if (!this->joinPending) {
      this->log.Print("zSessionServerContext: unrequested '%s' from %s ignored\n", msg.GetKeyword(), this->GetHostName());
      return true;
    }
    this->joinPending = false;
    // "~joinaccepted" sets joined and accepted; "~joindenied" sets only denied. Either way the
    // request is no longer pending.
    this->joinAccepted = this->isJoined = msg.Is("~joinaccepted");
    this->joinDenied = !this->joinAccepted;
  } else if (msg.Is("~kick")) {
    // After a kick, Send returns false until a new join is accepted; the connection stays open.
    this->isJoined = this->joinAccepted = this->joinDenied = this->joinPending = false;
  } else if (msg.Is("~start")) {
    zString host, port;
    if (!msg.NextToken(host) || !msg.NextToken(port)) return true;
    if (!this->isJoined) {
      this->log.Print("zSessionServerContext: '~start' from %s while not joined ignored\n", this->GetHostName());
      return true;
    }
    // The start must name this server's own host and the game port set on this proxy.
    if (0 != strcmp(host.Get(), this->GetHostName()) || port != this->gamePortName) {
      this->log.Print("zSessionServerContext: '~start' from %s names another host or port, ignored\n",
                      this->GetHostName());
      return true;
    }
    this->log.Print("Message from server %s: ~start %s %s\n", this->GetHostName(), host.Get(), port.Get());
    // A failed start keeps the session going; a started game ends it, and Trigger returns false.
    if (!this->StartGame(host.Get(), port.Get())) return true;
    return false;
  }
  return true;
}

bool zSessionServerContext::Trigger(int maxBytes) {
  z_assert(this->isOpen);
  this->bytesRead = 0;
  if (this->detached) {
    std::vector<std::string> msgs;
    // The inbox is taken before handling, so messages added to it while these run wait for the
    // next Trigger.
    msgs.swap(this->inbox);
    bool goesOn = true;
    for (const std::string& m : msgs) {
      if (!this->HandleString(m.c_str())) goesOn = false;
    }
    return goesOn;
  }
  z_assert(this->ipcClient);
  if (this->ipcClient->IsConnecting()) {
    const zIpcClient::ConnectState state = this->ipcClient->PollConnect();
    // While the connection is pending there is nothing to read, and the session goes on.
    if (state == zIpcClient::ConnectPending) return true;
    if (state == zIpcClient::ConnectFailed) {
      this->log.Print("Failed to connect to server %s\n", this->address.GetHostName());
      return false;
    }
    this->log.Print("zSessionServerContext: connected to server %s\n", this->address.GetHostName());
    this->Greet();
  }
  // A connection that broke as it was made (its greeting failed) counts as lost below.
  bool goesOn = true;
  zIpcBuffer buf(4096);
  // The byte limit is checked before each receive, so the last block can pass it. With maxBytes
  // 1000 and blocks of 600 bytes, two blocks are read and 1200 bytes are counted.
  while (this->ipcClient->IsConnected() && this->bytesRead < maxBytes && this->ipcClient->Receive(buf)) {
    this->bytesRead += buf.GetSize();
    // The messages after an ending one in the same block are still handled.
    for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) {
      if (!this->HandleString(s)) goesOn = false;
    }
  }
  // A lost connection is reported only if no message has already ended the session.
  if (goesOn && !this->ipcClient->IsConnected()) {
    // The server closed the connection (or it broke): the session ends for this proxy.
    this->log.Print("zSessionServerContext: connection to server %s lost\n", this->address.GetHostName());
    return false;
  }
  return goesOn;
}
