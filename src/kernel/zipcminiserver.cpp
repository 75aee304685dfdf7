// One client connection of the TCP message server.
#include "kernel/zipcminiserver.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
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

// Keepalive probes on an idle connection and a bound on unacknowledged data.
// A live peer answers a probe at once, and probes go out every second once
// the link was quiet for 2 s; the connection fails only when nothing at all
// was acknowledged for `seconds` + 6 s. So a link that drops out for up to
// `seconds` (and a little more) never fails a live peer, whenever in the
// probe cycle the outage starts, while a peer whose machine vanished (no
// FIN, no RST) makes the socket fail within about `seconds` + 7 s, idle or
// sending.
void ApplyKeepAlive(int s, double seconds) {
  const int tolerance = seconds < 3.0 ? 3 : (int)seconds;
  int on = 1;
  int idle = 2;
  int interval = 1;
  int count = tolerance + 8;
  unsigned int userTimeoutMs = (unsigned int)(tolerance + 6) * 1000u;
  setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
  setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
  setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
  setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count));
  setsockopt(s, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof(userTimeoutMs));
}
}  // namespace

zIpcMiniServer::zIpcMiniServer(zIpcServer* server)
    : server(server),
      log(&server->listenerLog),
      acceptTime(0.0),
      fullSince(-1.0),
      peerAddr(0),
      admitted(false),
      evicted(false),
      proven(false),
      handshakeSeen(false),
      clientId(-1),
      sock(INVALID_SOCKET),
      rcvBuffer(4096),
      valid(false),
      introduced(false),
      closing(false),
      broken(false),
      refused(false),
      held(false) {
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
  sockaddr_in from = {};
  do {
    socklen_t fromLen = sizeof(from);
    s = accept4(this->server->sock, (sockaddr*)&from, &fromLen, SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  if (s < 0) {
    this->log->Print("zIpcMiniServer::Listen(): accept() failed!\n");
    return false;
  }
  this->log->Print("client %d: connection accepted, socket %d.\n", this->clientId, s);
  zIpcStream::SetBlockingMode(s, false);
  const uint32_t addr = from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
  // Accepted first, then filled in and linked under the client list's lock:
  // the owner's thread walks the list (Poll, Send) and must never see a
  // connection whose socket is still being set.
  this->server->clientList.Lock();
  // Over a cap, connections that are not admitted make room: idle or hostile
  // connections never keep a newcomer (who may be a real member) out, one
  // address never keeps another's newcomers out, admitted ones are never
  // pushed out, and those that showed their handshake keep their places
  // within the server's bounds (zIpcServer).
  if (!this->server->MakeRoomLocked(true, addr, this->log)) {
    const int open = this->server->CountLocked(false);
    this->server->clientList.Unlock();
    this->log->Print("client %d: refused, already %d connections.\n", this->clientId, open);
    // A reset: the peer learns at once, and nothing of it lingers in the system.
    int closing = s;
    zIpcStream::Abort(closing);
    this->refused = true;
    return false;
  }
  if (this->server->keepAliveSeconds > 0.0) ApplyKeepAlive(s, this->server->keepAliveSeconds);
  this->stream.SetMaxPendingOut(this->server->maxPendingOut);
  this->stream.SetRefuseHttp(this->server->refuseHttp);
  // Nothing but the handshake may come first: a first message too long for the buffer is a fault of the peer.
  this->stream.SetRefuseOverlongFirst(true);
  this->peerAddr = addr;
  this->acceptTime = MiniServerNow();
  this->sock = s;
  this->valid = false;
  this->introduced = false;
  this->closing = false;
  this->broken = false;
  this->held = false;
  this->proven = false;
  this->handshakeSeen = false;
  this->stream.Reset();
  this->server->clientList.AddTail(this);
  // From now on only the owner's thread handles (and deletes) the connection.
  this->log = &this->server->ownerLog;
  this->stream.SetLog(this->log);
  this->server->clientList.Unlock();
  return true;
}

bool zIpcMiniServer::Drop(bool reset) {
  this->valid = false;
  if (reset) {
    zIpcStream::Abort(this->sock);
  } else {
    this->CloseSocket();
  }
  return false;
}

bool zIpcMiniServer::Poll() {
  // Nothing received yet: a Poll that ends before it receives (held, dropped) counts nothing against the
  // server's receive budget.
  this->rcvBuffer.SetSize(0);
  // An evicted connection was reset when it was evicted.
  if (this->evicted) return false;
  if (INVALID_SOCKET == this->sock) return true;
  if (this->broken || !this->stream.Flush(this->sock)) {
    // A dead socket, or a client that let the send queue overflow.
    this->log->Print("zIpcMiniServer: connection failed!\n");
    return this->Drop(true);
  }
  if (this->fullSince >= 0.0) {
    if (this->stream.GetPendingOutSize() <= this->stream.GetMaxPendingOut() / 2) {
      this->fullSince = -1.0;
    } else if (MiniServerNow() - this->fullSince > this->server->slowReaderSeconds) {
      this->log->Print("zIpcMiniServer: client %d reads too slowly, its send queue stayed full, dropped!\n",
                       this->clientId);
      return this->Drop(true);
    }
  }
  // The owner holds what the client sends back while its answers cannot go out: the bytes wait in the system
  // and the client's sends stall.
  if (this->held) return true;
  switch (this->stream.Receive(this->sock, this->rcvBuffer)) {
    case zIpcStream::WouldBlock:
    case zIpcStream::Incomplete:
      // The time-out is judged only after reading what arrived: a handshake sent in
      // time but read by a late Poll (a slow frame of the owner) still counts.
      if (!this->valid && MiniServerNow() - this->acceptTime > this->server->handshakeTimeout) {
        this->log->Print("zIpcMiniServer: no handshake in time, connection dropped!\n");
        return this->Drop(true);
      }
      return true;
    case zIpcStream::Closed:
      this->log->Print("zIpcMiniServer: connection closed!\n");
      return this->Drop(false);
    case zIpcStream::Failed:
      // A reset connection never recovers: drop it like a closed one.
      this->log->Print("zIpcMiniServer: connection failed!\n");
      return this->Drop(false);
    case zIpcStream::Foreign:
      this->log->Print("zIpcMiniServer: client %d speaks HTTP, connection dropped!\n", this->clientId);
      return this->Drop(true);
    case zIpcStream::Overlong:
      // Whatever follows the over-long message (a handshake, a join) is never handled.
      this->log->Print("zIpcMiniServer: client %d sent a first message longer than %d bytes, connection dropped!\n",
                       this->clientId, this->rcvBuffer.GetBufferSize() - 1);
      return this->Drop(true);
    case zIpcStream::Complete:
      break;
  }
  for (const char* str = this->rcvBuffer.GetFirstString(); str; str = this->rcvBuffer.GetNextString()) {
    if (!this->introduced) {
      // Nothing but the handshake may come first: whatever else a peer sends
      // first (a web page's request, another program's protocol) ends it.
      this->introduced = true;
      if (!this->IsHandshake(str)) {
        this->log->Print("zIpcMiniServer: client %d did not start with a handshake, connection dropped!\n",
                         this->clientId);
        return this->Drop(true);
      }
    }
    this->HandleString(str);
  }
  // Closed by "~close" in order; a handshake naming another port is a fault of the peer.
  if (!this->valid) return this->Drop(!this->closing);
  return true;
}

void zIpcMiniServer::SetAdmitted(bool admit) { this->admitted = admit; }

void zIpcMiniServer::Evict() {
  this->evicted = true;
  // Reset at once (under the client list's lock, so the owner's thread is not
  // using the socket): the peer hears of it now and its buffers are freed.
  this->valid = false;
  zIpcStream::Abort(this->sock);
}

bool zIpcMiniServer::ShowedHandshake() {
  // Once the first message was read, the handshake it carried decides.
  if (this->introduced) return this->valid;
  if (this->handshakeSeen) return true;
  // Part of the first message was taken already (the socket no longer starts with it), or no socket.
  if (INVALID_SOCKET == this->sock || this->evicted || this->stream.GetTailSize() > 0) return false;
  // "~handshake " and the longest port name a client sends, with its NUL, fit.
  char first[320];
  const ssize_t n = recv(this->sock, first, sizeof(first), MSG_PEEK | MSG_DONTWAIT);
  if (n <= 0 || !memchr(first, 0, (size_t)n)) return false;
  this->handshakeSeen = this->IsHandshake(first);
  return this->handshakeSeen;
}

bool zIpcMiniServer::IsHandshake(const char* str) const {
  // "~handshake" and the server's port name as the first two words, read as HandleString reads them.
  const char* w1 = str;
  while (*w1 == ' ') w1++;
  const size_t l1 = strcspn(w1, " ");
  const char* w2 = w1 + l1;
  while (*w2 == ' ') w2++;
  const size_t l2 = strcspn(w2, " ");
  const char* portName = this->server->GetPortName();
  return l1 == 10 && 0 == strncmp(w1, "~handshake", 10) && l2 > 0 && strlen(portName) == l2 &&
         0 == strncmp(w2, portName, l2);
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
    this->closing = false;
  } else if (l1 == 6 && 0 == strncmp(w1, "~close", 6)) {
    this->valid = false;
    this->closing = true;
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

bool zIpcMiniServer::Send(zIpcBuffer& buf, bool* wasRefused) {
  if (wasRefused) *wasRefused = false;
  if (INVALID_SOCKET == this->sock || !this->valid || this->evicted) return true;
  if (this->broken) return false;
  const int pendingOut = this->stream.GetPendingOutSize();
  if (this->server->slowReaderSeconds > 0.0 && pendingOut > 0 &&
      pendingOut + buf.GetSize() > this->stream.GetMaxPendingOut()) {
    // A slow reader: the message is refused whole, the owner learns of it,
    // and the client has the slow-reader time to catch up.
    if (this->fullSince < 0.0) {
      this->fullSince = MiniServerNow();
      this->server->NoteOverflowed(this->clientId);
      this->log->Print("zIpcMiniServer: client %d reads slowly, its send queue is full\n", this->clientId);
    }
    if (wasRefused) *wasRefused = true;
    return false;
  }
  if (!this->stream.Send(this->sock, buf.GetPtr(), buf.GetSize())) {
    // Logged once: the later sends before the next Poll fail the same way.
    this->log->Print("zIpcMiniServer::Send() failed!\n");
    // A dead socket or a client that does not read: dropped by the next Poll.
    this->broken = true;
    return false;
  }
  return true;
}

void zIpcMiniServer::CloseSocket() {
  // What the send queue still holds goes out if the system takes it now: an
  // orderly close lets the last messages arrive.
  if (INVALID_SOCKET != this->sock && !this->broken) this->stream.Flush(this->sock);
  zIpcStream::Close(this->sock);
}

int zIpcMiniServer::GetClientId() const { return this->clientId; }

bool zIpcMiniServer::IsValid() const { return this->valid; }

bool zIpcMiniServer::HasSocket() const { return INVALID_SOCKET != this->sock; }
