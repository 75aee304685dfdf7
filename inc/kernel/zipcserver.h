/*
  zIpcServer: the TCP message server of the kernel's messaging.

  The server binds to its self address (every user binds to the host "any")
  and accepts clients on its own listener thread; each connection is a
  zIpcMiniServer. A client must first send "~handshake <port name>" with the
  server's port name; its later messages queue up, tagged with its client id,
  until the owner polls. Nothing is received between polls:

      zIpcServer server(zIpcAddress("any", "myport"));
      // once per frame:
      if (server.Poll()) {
        zIpcBuffer msg(4096);
        int clientId;
        while (server.GetMsg(msg, clientId)) {
          ... msg.GetFirstString() ...
          zIpcBuffer reply("done");
          server.Send(clientId, reply);
        }
      }

  Client ids count up from 0 and are never reused. The listener thread only
  accepts; Poll, GetMsg, Send, SendAll and the destructor run on the owner's
  thread. When the self address cannot be bound (the port is taken) the
  server logs it and stays idle: IsValid says false and nothing arrives.
  The destructor closes every connection and ends the listener thread.

  Limits against peers that misbehave: at most SetMaxConnections open
  connections (0, the default, means no cap; a connection over the cap is
  closed as soon as it is accepted), and a connection that has not sent its
  handshake within the handshake time-out (5 s unless set) is dropped by
  the next Poll. A Poll receives at most once per connection, so one Poll
  takes at most one receive buffer (4 KiB) from each; with a receive
  budget (SetReceiveBudget) it stops once the connections together
  delivered that many bytes, and the next Poll starts with those left out,
  so however many connections send, a Poll handles a bounded amount and
  every connection takes its turn. Sends to one connection find it
  through an index, so a frame that answers every connection costs what
  it sends.

  Further limits, each off unless the owner sets it: the owner admits a
  connection once it is a member of what the server hosts (Admit); at most
  SetMaxPending connections wait unadmitted, at most
  SetMaxPendingPerAddr of them from one peer address. Where the owner sets
  SetMaxPending, a newcomer over a cap makes room
  instead of being refused, at the cost of a waiting connection that
  competes (see below): a newcomer from an address that holds fewer
  competing connections than the most crowded address closes that
  address's oldest competing connection, whatever its age; otherwise (its
  own address is the most crowded, or at its own cap) it closes its own
  address's oldest competing connection once that waited
  MinWaitBeforeEviction, and is refused while they are all younger. So
  connections that idle never keep a member out, and whatever one address
  does (churn, idling), newcomers from others get in; admitted connections
  are never pushed out. Elsewhere a connection over the cap is refused as
  above. A cap the owner lowers closes waiting ones at the next Poll (those
  that compete first).

  Which waiting connections compete: a connection that showed its
  handshake (a browser that reads what the server hosts and joins later, a
  player whose join follows its handshake, a member that left or was sent
  away and waits again) is proven and keeps its place against newcomers;
  only the others (nothing sent yet, or no handshake) compete. The owner reads a connection only at Poll, once a frame, while
  the listener thread accepts at any time: a flood of thousands of
  connections a second fills every waiting place many times a frame, and
  a player's connection would be closed before its first Poll, although
  its handshake arrived with it. So the listener decides when it is about
  to close a connection: it looks at the first bytes waiting in the
  socket without taking them (MSG_PEEK, one call, under the client list's
  lock, where Poll also reads); when they hold the handshake with this
  server's port name, the connection is proven instead of closed, and the
  next Poll reads those bytes as usual. A flood that sends nothing thus
  only ever replaces itself. The listener yields to other threads between
  connections only while no other waits, so that on a busy machine it
  keeps up with a flood (else its queue fills and the system drops every
  newcomer's connection request, a player's too). Proven connections are bounded, so that one
  that does send handshakes cannot take every place: at most
  MaxProvenPerAddr per peer address (fewer when the address's own cap is
  lower: one place stays for its newcomers; a program that follows the
  protocol waits on one or two connections per server), and over all
  addresses at most GetMaxProven (every waiting place but a quarter of
  them, rounded down and at least MinNewcomerPlaces, which stay for
  newcomers). Once those are
  taken, the youngest proven connection of an address that holds at least
  two more of them than the newcomer's own gives its place up (it competes
  again);
  otherwise a connection that showed its handshake competes like the
  others. What these rules withstand is a flood that does not send the
  handshake: however many addresses it comes from, every player's join
  gets through. A peer that does send this port's handshake from many
  addresses, each holding one, holds the proven places first come, first
  kept, and its newer connections compete with the newcomers for the rest:
  while it lasts it keeps most new joins out (it speaks the protocol, and
  could as well take the seats by joining); admitted connections keep
  their places. SetKeepAlive(seconds) keeps a live
  peer whose link drops out for up to that long and fails one whose machine
  vanished (no FIN, no RST) within about 7 s more. SetSendQueue sizes each
  connection's send queue and gives a slow reader time: a message that finds
  the queue full is refused whole (TakeOverflowedClients names the
  connection), and the client is dropped only when the queue stays over
  half full for that long; an owner whose messages must not be lost sends
  with Deliver, which says when one was refused, and may hold the client's
  receiving (HoldReceive) until its queue drained. Before its handshake a
  connection may send nothing but the handshake: a first message that is
  anything else, or that does not fit into the receive buffer, drops it.
  SetRefuseHttp also drops a connection whose first message, whole or not,
  looks like HTTP (a web page sent there by a browser), before a NUL
  arrives; after the handshake nothing is judged by its looks. A
  connection dropped for a fault of its peer is reset (zIpcMiniServer).

  The owner learns which connections went away (closed by the client,
  dropped for a missing handshake, a socket error or a client that does not
  read) from TakeClosedClients after a Poll. The lines the server logs about
  connections come and gone go through two budgets (zLogBudget, LogLines per
  LogWindow seconds each), one for the listener thread and one for the
  owner's thread, so a peer that connects
  and closes in a loop, or an accept that keeps failing (out of
  descriptors), cannot fill the log; a failing accept is retried after a
  pause that grows to half a second. An owner that holds all the lines its
  peers cause to one budget (zLogFilter) hands it to SetLogFilter, and the
  listener's lines pass it too.
*/
#pragma once

#include "kernel/zipcaddress.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcstream.h"
#include "kernel/zlogbudget.h"
#include "kernel/zthreadsafelist.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

class zThread;
class zIpcMiniServer;

class zIpcServer {
 public:
  // Connections the system queues for the listener: a burst of connections
  // beyond it has its handshakes dropped and retried a second or more later,
  // the legitimate ones among them too.
  static constexpr int ListenBacklog = 64;
  // Seconds an unadmitted connection has waited before a newcomer from its own
  // address may close it to make room, unless set: connections that arrive
  // together do not close each other.
  static constexpr double MinWaitBeforeEviction = 1.0;
  // Most proven connections (see the header) one peer address holds, unless its cap on waiting connections is
  // lower: a program that follows the protocol waits unadmitted on one or two connections at a time.
  static constexpr int MaxProvenPerAddr = 4;
  // Waiting places that stay for newcomers however many connections are proven: a quarter of SetMaxPending's
  // cap, and at least this many.
  static constexpr int MinNewcomerPlaces = 2;
  // Lines about connections that the listener thread, and the owner's thread, may each log per window.
  static constexpr int LogLines = 20;
  // Seconds of that window.
  static constexpr double LogWindow = 5.0;

  // Binds to `selfAddr`, starts listening and starts the listener thread.
  explicit zIpcServer(const zIpcAddress& selfAddr);
  // Ends the listener, closes every connection, frees pending messages.
  ~zIpcServer();
  zIpcServer(const zIpcServer&) = delete;
  zIpcServer& operator=(const zIpcServer&) = delete;

  // True when the server is bound and listening.
  bool IsValid() const;
  // Lets every connection receive and drops the closed ones; true when messages are queued.
  bool Poll();
  // Takes the oldest queued message into `buf` with its sender's id; false when none.
  bool GetMsg(zIpcBuffer& buf, int& clientId);
  // Sends `buf` to the client `clientId`; false when there is no such client.
  bool Send(int clientId, zIpcBuffer& buf);
  // Sends `buf` to every client; true.
  bool SendAll(zIpcBuffer& buf);

  // What Deliver achieved.
  enum Delivery {
    Delivered,  // sent, or kept in the send queue to go out with later sends and polls
    Refused,    // a slow reader's full send queue refused it whole: nothing of it went, send it again later
    NoClient,   // no such connection, or one that failed (the next Poll drops it)
  };
  // Sends `buf` to `clientId` as Send does, and says whether it went.
  Delivery Deliver(int clientId, zIpcBuffer& buf);
  // Stops (true) or resumes (false) receiving from `clientId`: while held, what the client sends waits in the
  // system and its sends stall, while its send queue still goes out and its slow-reader time runs; false
  // when there is no such connection.
  bool HoldReceive(int clientId, bool hold);

  // Caps the number of open connections (0: no cap).
  void SetMaxConnections(int n);
  // The cap on open connections (0: no cap).
  int GetMaxConnections() const;
  // Sets how long a connection may stay without a valid handshake, in seconds.
  void SetHandshakeTimeout(double seconds);
  // How long a connection may stay without a valid handshake, in seconds.
  double GetHandshakeTimeout() const;

  // Moves the ids of the connections that Poll dropped since the last call into `ids` (replacing its contents).
  void TakeClosedClients(std::vector<int>& ids);

  // Admits connection `clientId`, or takes its admission back; false when there is none.
  bool Admit(int clientId, bool admitted = true);
  // Caps the connections not admitted (0: no cap); over it a newcomer makes room as the header says.
  void SetMaxPending(int n);
  // Caps the connections not admitted from one peer address (0: only SetMaxPending's cap).
  void SetMaxPendingPerAddr(int n);
  // Most proven connections (0 while SetMaxPending's cap is off).
  int GetMaxProven() const;
  // Most proven connections from one peer address.
  int GetMaxProvenPerAddr() const;
  // Sets how long a waiting connection is safe from newcomers of its own address, in seconds.
  void SetMinWaitBeforeEviction(double seconds);
  // Drops connections whose first message looks like HTTP, before a NUL arrives too (true), or frames it as any
  // other first message, which is no handshake (false).
  void SetRefuseHttp(bool refuse);
  // Lines of the listener thread pass `filter` too (null: none); it must outlive the server.
  void SetLogFilter(zOutputFilter* filter);
  // Connections accepted from now on stay through link outages of up to `seconds` (at least 3) and fail within
  // about `seconds` + 7 once their peer vanished (0: off).
  void SetKeepAlive(double seconds);
  // The keepalive time of new connections in seconds (0: off).
  double GetKeepAlive() const { return this->keepAliveSeconds; }
  // Bytes of messages one Poll lets the connections receive altogether (0: no budget, every connection receives
  // once); over it the connections left out receive first at the next Poll.
  void SetReceiveBudget(int bytes);
  // Send queue of connections accepted from now on, in bytes, and how long it may stay full before the client is dropped (0: at once).
  void SetSendQueue(int bytes, double slowReaderSeconds);
  // The send queue of connections accepted from now on, in bytes.
  int GetSendQueueBytes() const { return this->maxPendingOut; }
  // Bytes waiting to be sent to `clientId`, or -1 when there is no such connection.
  int GetPendingOut(int clientId);
  // The IPv4 address (network byte order) of `clientId`'s peer, or 0 when there is no such connection.
  uint32_t GetPeerAddr(int clientId);
  // Moves the ids of the connections whose send queue refused a message since the last call into `ids`.
  void TakeOverflowedClients(std::vector<int>& ids);

  // Number of accepted connections still open.
  int GetNumConnections();
  // The ids of the connections in the client list, ascending, into `ids` (replacing its contents).
  void GetClientIds(std::vector<int>& ids);
  // The address the server is bound to.
  const zIpcAddress& GetSelfAddr() const;
  // The port name clients must name in their handshake.
  const char* GetPortName() const;
  // The port number the server listens on.
  int GetPortNum() const;

 private:
  friend class zIpcMiniServer;

  // Body of the listener thread: accepts connections until stopped.
  static unsigned int ListenerThreadFunc(zThread* thread);
  // Gets the listener out of a blocked accept.
  static void ListenerWakeupFunc(zThread* thread);
  // True when another connection waits to be accepted (listener thread).
  bool MoreWaiting() const;
  // Notes a connection whose send queue refused a message (owner's thread).
  void NoteOverflowed(int clientId);
  // Closes waiting connections until a newcomer from `addr` fits under the caps, or (no newcomer) until the
  // open ones do, as the header says (the client list must be locked); false when it cannot.
  bool MakeRoomLocked(bool newcomer, uint32_t addr, zLogBudget* log);
  // The oldest waiting connection of the most crowded peer address when that holds more than `than`, or null;
  // with `competingOnly` only connections that are not proven count (the client list must be locked).
  zIpcMiniServer* MostCrowdedLocked(int than, bool competingOnly);
  // Proves `conn` when it showed its handshake and the bounds on proven connections allow; true then (the
  // client list must be locked).
  bool ProveLocked(zIpcMiniServer* conn);
  // Takes one proven connection over lowered bounds back to competing; true when there was one (the client
  // list must be locked).
  bool DemoteSurplusLocked();
  // Number of counted connections, or of those not admitted (the client list must be locked).
  int CountLocked(bool pendingOnly);
  // The connection with `clientId` (the client list must be locked), or null.
  zIpcMiniServer* FindLocked(int clientId);

  zIpcAddress selfAddr;
  int portNum;
  zThread* ipcThread;
  int nextClientId;
  zThreadSafeList clientList;
  zThreadSafeList msgList;
  int sock;
  bool valid;
  int maxConnections;
  double handshakeTimeout;
  int maxPending;
  int maxPendingPerAddr;
  double minWaitBeforeEviction;
  // A cap changed (or an admission was taken back): the next Poll applies the caps to the open connections.
  bool capsChanged;
  bool refuseHttp;
  std::atomic<zOutputFilter*> logFilter{nullptr};
  double keepAliveSeconds;
  int maxPendingOut;
  double slowReaderSeconds;
  int receiveBudget;
  // The id the next Poll starts at under a receive budget.
  int resumeId;
  // The connections found by id so far (owner's thread; Poll and the destructor forget those they delete).
  std::unordered_map<int, zIpcMiniServer*> byId;
  // Ids of connections whose send queue refused a message (owner's thread only).
  std::vector<int> overflowedClients;
  // Ids of dropped connections the owner has not taken yet (owner's thread only).
  std::vector<int> closedClients;
  // Log lines of the listener thread, and of the owner's thread.
  zLogBudget listenerLog;
  zLogBudget ownerLog;
};
