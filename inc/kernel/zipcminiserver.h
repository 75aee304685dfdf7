/*
  zIpcMiniServer: one client connection of a zIpcServer.

  The server's listener thread creates one, which waits in Listen for the
  next connection and joins the server's client list (under its lock) only
  once that connection is accepted. Once accepted, the
  owner's thread polls it through zIpcServer::Poll: the handshake
  "~handshake <port name>" validates it, "~close" invalidates it, and every
  other message of a validated client is queued on the server's message
  list with the client id. The first message must be that handshake: a
  connection that starts with anything else (a web page's request) is
  dropped at once, and so is one whose first message does not fit into the
  receive buffer (bytes without a NUL that fill it): nothing that follows
  such a message is handled. With a server that refuses HTTP so is one
  whose first message, whole or not, looks like HTTP; what comes after the
  handshake is framed as it stands. A Poll that returns false tells the
  server to delete the connection (closed by the client, invalidated, or a
  socket error). Messages that arrive in pieces are put together
  (zIpcStream).

  A connection dropped for a fault of its peer (a send queue that
  overflowed or stayed full, no handshake in time, a wrong or over-long
  first message, HTTP, a wrong port name, eviction, a refusal over a cap)
  is reset: the
  system frees what it still held for the peer, and the peer sees the end
  at once. One that the peer closed ("~close" or its own close) or that the
  server closes (its destructor) is closed in order, after a last try to
  send what its queue holds.

  Sends never block the owner: what the socket does not take at once is
  kept and sent on later sends and polls. A client that lets more than the
  server's send queue (zIpcStream::MaxPendingOut bytes unless set) pile up
  is dropped at once, or, with a slow-reader time, a message that finds the
  queue full is refused whole (the server lists the connection as
  overflowed) and the client is dropped only when the queue stays over
  half full for that long. The owner may hold a connection's receiving
  (SetHeld) while it cannot send the client's answers: its Poll then only
  sends what the queue holds and watches the slow-reader time.

  The owner admits a connection (zIpcServer::Admit) once it is a member of
  whatever the server hosts; the server's admission time and its cap on
  connections not admitted act on the others. A connection waiting
  unadmitted shows its handshake (ShowedHandshake) once a Poll read it, or
  while it waits unread in the socket: the server's listener thread looks
  at the socket's first bytes without taking them (so the owner's Poll
  still reads them as usual) when it is about to close the connection to
  make room, and the server may then let it keep its place (proven).

  Its log lines go through the server's listener budget until it joins the
  client list, and through the owner's budget from then on.
*/
#pragma once

#include <cstdint>

#include "kernel/zipcbuffer.h"
#include "kernel/zipcstream.h"
#include "util/znode.h"

class zIpcServer;
class zLogBudget;

class zIpcMiniServer : public zNode {
 public:
  // Takes the server's next client id (the connection joins the client list in Listen).
  explicit zIpcMiniServer(zIpcServer* server);
  // Closes the socket; the connection must be unlinked from the client list.
  ~zIpcMiniServer();
  zIpcMiniServer(const zIpcMiniServer&) = delete;
  zIpcMiniServer& operator=(const zIpcMiniServer&) = delete;

  // Waits for a connection on the server's socket; once accepted (and under the cap), joins the client list; true then.
  bool Listen();
  // Receives what arrived and handles its messages; false when the connection is to be dropped.
  bool Poll();
  // Sends `buf` to a validated client (nothing otherwise); false on a socket error, or when a slow reader's full
  // queue refused it whole (then `wasRefused`, when given, is set).
  bool Send(zIpcBuffer& buf, bool* wasRefused = nullptr);
  // Shuts the socket down in both directions and closes it.
  void CloseSocket();

  // True when Listen closed the accepted connection because the server was at its cap.
  bool WasRefused() const { return this->refused; }
  // The client's id, unique per server.
  int GetClientId() const;
  // True once the client's handshake was accepted.
  bool IsValid() const;
  // True while the connection has an open socket.
  bool HasSocket() const;
  // True while the connection counts against the caps: open and not evicted.
  bool IsCounted() const { return this->HasSocket() && !this->evicted; }
  // True once the owner admitted the connection.
  bool IsAdmitted() const { return this->admitted; }
  // Admits the connection, or takes the admission back (its admission time starts anew).
  void SetAdmitted(bool admitted);
  // Resets the connection at once and marks it for dropping by the next Poll (under the client list's lock).
  void Evict();
  // True once the client showed its handshake: read by a Poll, or waiting unread at the start of the socket's
  // bytes (looked at without taking them; under the client list's lock).
  bool ShowedHandshake();
  // True while the server lets the connection keep its waiting place against newcomers (zIpcServer).
  bool IsProven() const { return this->proven; }
  // Lets the connection keep its waiting place, or takes that back.
  void SetProven(bool keep) { this->proven = keep; }
  // The peer's IPv4 address in network byte order (0 before a connection).
  uint32_t GetPeerAddr() const { return this->peerAddr; }
  // The steady-clock time (seconds) the connection was accepted.
  double GetAcceptTime() const { return this->acceptTime; }
  // Bytes waiting in the send queue.
  int GetPendingOut() const { return this->stream.GetPendingOutSize(); }
  // Stops (true) or resumes receiving: a held connection's Poll only sends its queue and keeps its times.
  void SetHeld(bool hold) { this->held = hold; }
  // True while receiving is held.
  bool IsHeld() const { return this->held; }
  // Bytes of whole messages the last Poll received.
  int GetReceivedSize() const { return this->rcvBuffer.GetSize(); }

 private:
  // Handles one received message.
  void HandleString(const char* str);
  // True when `str` is "~handshake <the server's port name>".
  bool IsHandshake(const char* str) const;
  // Closes the socket, with a reset for a fault of the peer; false (the connection is to be dropped).
  bool Drop(bool reset);

  zIpcServer* server;
  // The budget of the thread that handles the connection now.
  zLogBudget* log;
  double acceptTime;
  // When the send queue was found full (< 0: not full).
  double fullSince;
  uint32_t peerAddr;
  bool admitted;
  bool evicted;
  // Keeps its waiting place against newcomers (decided by the server).
  bool proven;
  // The handshake was seen waiting in the socket before a Poll read it.
  bool handshakeSeen;
  int clientId;
  int sock;
  zIpcBuffer rcvBuffer;
  bool valid;
  // The first message has arrived; the last "~close" was not followed by a handshake.
  bool introduced;
  bool closing;
  bool broken;
  bool refused;
  // The owner holds receiving (SetHeld).
  bool held;
  zIpcStream stream;
};
