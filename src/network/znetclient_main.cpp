// The game net client: connecting with retries, the join, game messages.
#include "network/znetclient.h"

#include "kernel/zipcbuffer.h"
#include "kernel/zipcclient.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "network/znetmessage.h"

Z_IMPLEMENT_CLASS(zNetClient, znetclient, "zroot")

namespace {
// Most bytes one Trigger reads.
constexpr int MaxReadPerTrigger = 64 * 1024;
}  // namespace

// Starts not open, Invalid, with no ipc client, which is what Open and OpenDetached assert.
zNetClient::zNetClient()
    : ipcClient(nullptr),
      isOpen(false),
      detached(false),
      clientStatus(Invalid),
      time(0.0),
      lastConnectTime(0.0),
      joinRequestTime(0.0),
      startsReceived(0) {}

zNetClient::~zNetClient() {
  if (this->isOpen) this->Close();
}

void zNetClient::SetClientGuid(const char* guid) {
  z_assert(guid);
  this->clientGuid.Set(guid);
}

void zNetClient::SetServerHostName(const char* name) { this->serverAddr.SetHostName(name); }

void zNetClient::SetServerPortName(const char* name) { this->serverAddr.SetPortName(name); }

const char* zNetClient::StatusName(int status) {
  switch (status) {
    case Connecting: return "connecting";
    case JoinAccepted: return "joinaccepted";
    case JoinDenied: return "joindenied";
    case Started: return "started";
    case Timeout: return "timeout";
    default: return "invalid";
  }
}

// Creates a non-blocking ipc client with a 1 s connect time-out and a 0.02 s send time-out. Status
// Connecting makes Trigger drive the connection attempts.
bool zNetClient::Open() {
  z_assert(Invalid == this->clientStatus);
  z_assert(0 == this->ipcClient);
  this->ipcClient = new zIpcClient;
  this->ipcClient->SetBlocking(false);
  this->ipcClient->SetConnectTimeout(1.0f);
  this->ipcClient->SetSendTimeout(0.02f);
  this->lastConnectTime = 0.0;
  this->clientStatus = Connecting;
  this->detached = false;
  this->isOpen = true;
  return true;
}

// No ipc client is made. Messages leave only through sendHook, Trigger returns at once, and the
// client waits at JoinRequested from the current time.
bool zNetClient::OpenDetached() {
  z_assert(Invalid == this->clientStatus);
  z_assert(0 == this->ipcClient);
  this->clientStatus = JoinRequested;
  this->joinRequestTime = this->time;
  this->detached = true;
  this->isOpen = true;
  return true;
}

// Detached, "~closesession" goes only through the hook. Attached, it is sent only while connected,
// before disconnecting and freeing the ipc client. Both paths return to Invalid so the client can
// be opened again.
void zNetClient::Close() {
  z_assert(this->isOpen);
  if (this->detached) {
    if (this->sendHook) this->sendHook("~closesession");
  } else {
    z_assert(this->ipcClient);
    if (this->ipcClient->IsConnected()) {
      this->Send("~closesession");
      this->ipcClient->Disconnect();
    }
    delete this->ipcClient;
    this->ipcClient = nullptr;
  }
  this->clientStatus = Invalid;
  this->detached = false;
  this->isOpen = false;
}

// The hook sees every message first. Without an ipc client, success just means the client is
// detached.
bool zNetClient::Send(const char* msg) {
  z_assert(msg);
  if (this->sendHook) this->sendHook(msg);
  if (!this->ipcClient) return this->detached;
  zIpcBuffer buf(msg);
  return this->ipcClient->Send(buf);
}

// A pending connect is polled. Otherwise a new attempt starts only when client time is more than
// one second past the last attempt. When done, the join request is sent and the answer clock
// starts.
void zNetClient::TriggerConnect() {
  zIpcClient::ConnectState state;
  if (this->ipcClient->IsConnecting()) {
    state = this->ipcClient->PollConnect();
  } else {
    if (!(this->time - this->lastConnectTime > 1.0)) return;
    this->lastConnectTime = this->time;
    state = this->ipcClient->BeginConnect(this->serverAddr);
  }
  if (state != zIpcClient::ConnectDone) return;
  zString msg;
  // The join goes out only if the formatted text fits MaxLength. The status still moves to
  // JoinRequested, so a join that was not sent ends in a time-out.
  if (zNetMessage::Format(msg, "~joinsession %s", this->clientGuid.Get())) this->Send(msg.Get());
  this->clientStatus = JoinRequested;
  this->joinRequestTime = this->time;
}

// Once the status is Timeout, Trigger no longer checks the connection or the join deadline.
void zNetClient::TimeOut(const char* why) {
  z_printf("zNetClient: %s, status timeout\n", why);
  this->clientStatus = Timeout;
  // The connection goes with the request: an answer that comes later would
  // find a client that no longer waits for it, while the server counted the
  // member as joined. Closed, the server's seat goes to "timeout" as well.
  // No "~closesession": from a member that would end the whole game.
  if (this->ipcClient && (this->ipcClient->IsConnected() || this->ipcClient->IsConnecting())) {
    this->ipcClient->Disconnect();
  }
}

// Returns false only after "~closesession" has closed the client, which tells Trigger to stop
// reading. Empty messages are ignored. An accept or a deny counts only while a join is pending,
// and other keywords go to HandleMessage.
bool zNetClient::HandleString(const char* str) {
  z_assert(str);
  if (!this->isOpen) return false;
  zNetMessage msg(str);
  if (msg.Is("")) return true;
  if (msg.Is("~joinaccepted")) {
    if (this->clientStatus == JoinRequested) this->clientStatus = JoinAccepted;
  } else if (msg.Is("~joindenied")) {
    if (this->clientStatus == JoinRequested) this->clientStatus = JoinDenied;
  } else if (msg.Is("~start")) {
    // The game runs: an admitted member is Started from now on.
    this->startsReceived++;
    if (this->clientStatus == JoinAccepted) this->clientStatus = Started;
  } else if (msg.Is("~closesession")) {
    this->Close();
    return false;
  } else {
    this->HandleMessage(str);
  }
  return true;
}

// Detached clients do nothing here, and Connecting clients only advance the connection. Otherwise
// the loop reads while fewer than MaxReadPerTrigger bytes have arrived, checking before each
// Receive, so the last buffer can go past the limit. It then checks for a lost connection and the
// join deadline.
void zNetClient::Trigger() {
  z_assert(this->isOpen);
  z_assert(Invalid != this->GetClientStatus());
  if (this->detached) return;
  z_assert(this->ipcClient);
  if (this->clientStatus == Connecting) {
    this->TriggerConnect();
    return;
  }
  zIpcBuffer buf(4096);
  int read = 0;
  while (read < MaxReadPerTrigger && this->ipcClient->Receive(buf)) {
    read += buf.GetSize();
    for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) {
      // Stops at once because Close has freed the ipc client that the loop would read from next.
      if (!this->HandleString(s)) return;
    }
  }
  if (this->clientStatus == JoinRequested || this->clientStatus == JoinAccepted || this->clientStatus == Started) {
    if (!this->ipcClient->IsConnected()) {
      this->TimeOut("the connection to the game server was lost");
    } else if (this->clientStatus == JoinRequested && this->time - this->joinRequestTime > JoinAnswerTimeout) {
      this->TimeOut("the game server did not answer the join request");
    }
  }
}

// By default, game messages are accepted and ignored.
void zNetClient::HandleMessage(const char* msg) { z_assert(msg); }
