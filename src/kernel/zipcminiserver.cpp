// One client connection of the TCP message server.
#include "kernel/zipcminiserver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "kernel/zipcserver.h"
#include "kernel/zmsgnode.h"
#include "kernel/ztypes.h"

namespace {
double MiniServerNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

zIpcMiniServer::zIpcMiniServer(zIpcServer* server)
    : server(server), log(&server->listenerLog), acceptTime(0.0), clientId(-1), sock(INVALID_SOCKET), rcvBuffer(4096), valid(false), broken(false), refused(false) {
  z_assert(server);
  // Only the listener thread creates connections, so the id needs no lock.
  // The connection joins the client list in Listen, once it has a socket.
  this->clientId = server->nextClientId++;
}

zIpcMiniServer::~zIpcMiniServer() {
  this->log->Print("-> ~zIpcMiniServer\n");
  this->CloseSocket();
  this->log->Print("<- ~zIpcMiniServer\n");
}

bool zIpcMiniServer::Listen() {
  int s;
  do {
    s = accept4(this->server->sock, nullptr, nullptr, SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  if (s < 0) {
    this->log->Print("zIpcMiniServer::Listen(): accept() failed!\n");
    return false;
  }
  this->log->Print("client %d: connection accepted, socket %d.\n", this->clientId, s);
  zIpcStream::SetBlockingMode(s, false);
  // Accepted first, then filled in and linked under the client list's lock:
  // the owner's thread walks the list (Poll, Send) and must never see a
  // connection whose socket is still being set.
  this->server->clientList.Lock();
  const int cap = this->server->maxConnections;
  if (cap > 0) {
    int open = 0;
    for (zNode* n = this->server->clientList.GetHead(); n; n = n->GetSucc()) {
      if (static_cast<zIpcMiniServer*>(n)->HasSocket()) open++;
    }
    if (open >= cap) {
      this->server->clientList.Unlock();
      this->log->Print("client %d: refused, already %d connections.\n", this->clientId, open);
      int closing = s;
      zIpcStream::Close(closing);
      this->refused = true;
      return false;
    }
  }
  this->acceptTime = MiniServerNow();
  this->sock = s;
  this->valid = false;
  this->broken = false;
  this->stream.Reset();
  this->server->clientList.AddTail(this);
  // From now on only the owner's thread handles (and deletes) the connection.
  this->log = &this->server->ownerLog;
  this->stream.SetLog(this->log);
  this->server->clientList.Unlock();
  return true;
}

bool zIpcMiniServer::Poll() {
  if (INVALID_SOCKET == this->sock) return true;
  if (this->broken || !this->stream.Flush(this->sock)) {
    this->log->Print("zIpcMiniServer: connection failed!\n");
    this->valid = false;
    this->CloseSocket();
    return false;
  }
  switch (this->stream.Receive(this->sock, this->rcvBuffer)) {
    case zIpcStream::WouldBlock:
    case zIpcStream::Incomplete:
      // The time-out is judged only after reading what arrived: a handshake sent in
      // time but read by a late Poll (a slow frame of the owner) still counts.
      if (!this->valid && MiniServerNow() - this->acceptTime > this->server->handshakeTimeout) {
        this->log->Print("zIpcMiniServer: no handshake in time, connection dropped!\n");
        this->CloseSocket();
        return false;
      }
      return true;
    case zIpcStream::Closed:
      this->log->Print("zIpcMiniServer: connection closed!\n");
      this->valid = false;
      this->CloseSocket();
      return false;
    case zIpcStream::Failed:
      // A reset connection never recovers: drop it like a closed one.
      this->log->Print("zIpcMiniServer: connection failed!\n");
      this->valid = false;
      this->CloseSocket();
      return false;
    case zIpcStream::Complete:
      break;
  }
  for (const char* str = this->rcvBuffer.GetFirstString(); str; str = this->rcvBuffer.GetNextString()) {
    this->HandleString(str);
  }
  return this->valid;
}

void zIpcMiniServer::HandleString(const char* str) {
  // The first two space-separated words.
  const char* w1 = str;
  while (*w1 == ' ') w1++;
  size_t l1 = strcspn(w1, " ");
  const char* w2 = w1 + l1;
  while (*w2 == ' ') w2++;
  size_t l2 = strcspn(w2, " ");

  if (l1 == 10 && 0 == strncmp(w1, "~handshake", 10)) {
    const char* portName = this->server->GetPortName();
    this->valid = (l2 > 0) && (strlen(portName) == l2) && (0 == strncmp(w2, portName, l2));
  } else if (l1 == 6 && 0 == strncmp(w1, "~close", 6)) {
    this->valid = false;
  } else if (this->valid) {
    zMsgNode* msg = new zMsgNode(str, (int)strlen(str) + 1);
    msg->SetPtr((void*)(intptr_t)this->clientId);
    zThreadSafeList& list = this->server->msgList;
    list.Lock();
    list.AddTail(msg);
    list.Unlock();
    list.SignalEvent();
  }
}

bool zIpcMiniServer::Send(zIpcBuffer& buf) {
  if (INVALID_SOCKET == this->sock || !this->valid) return true;
  if (this->broken) return false;
  if (!this->stream.Send(this->sock, buf.GetPtr(), buf.GetSize())) {
    // Logged once: the later sends before the next Poll fail the same way.
    this->log->Print("zIpcMiniServer::Send() failed!\n");
    // A dead socket or a client that does not read: dropped by the next Poll.
    this->broken = true;
    return false;
  }
  return true;
}

void zIpcMiniServer::CloseSocket() { zIpcStream::Close(this->sock); }

int zIpcMiniServer::GetClientId() const { return this->clientId; }

bool zIpcMiniServer::IsValid() const { return this->valid; }

bool zIpcMiniServer::HasSocket() const { return INVALID_SOCKET != this->sock; }
