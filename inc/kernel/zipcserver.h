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
  takes at most one receive buffer (4 KiB) from each.

  Further limits, each off unless the owner sets it: the owner admits a
  connection once it is a member of what the server hosts (Admit), and a
  handshaken connection not admitted within the admission time is dropped;
  at most SetMaxPending connections wait unadmitted, and a connection over
  that cap, or over the cap on open connections, closes the oldest
  unadmitted one that waited MinWaitBeforeEviction or longer instead of
  being refused (only where the owner sets SetMaxPending or an admission
  time; elsewhere a connection over the cap is refused as above), so
  connections that idle never keep a member out (a cap
  the owner lowers closes the oldest unadmitted ones at the next Poll). SetKeepAlive makes a peer whose machine vanished (no
  FIN, no RST) fail within about the given time. SetSendQueue sizes each
  connection's send queue and gives a slow reader time: a message that finds
  the queue full is refused whole (TakeOverflowedClients names the
  connection), and the client is dropped only when the queue stays over
  half full for that long.

  The owner learns which connections went away (closed by the client,
  dropped for a missing handshake, a socket error or a client that does not
  read) from TakeClosedClients after a Poll. The lines the server logs about
  connections come and gone go through two budgets (zLogBudget), one for the
  listener thread and one for the owner's thread, so a peer that connects
  and closes in a loop, or an accept that keeps failing (out of
  descriptors), cannot fill the log; a failing accept is retried after a
  pause that grows to half a second.
*/
#pragma once

#include "kernel/zipcaddress.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcstream.h"
#include "kernel/zlogbudget.h"
#include "kernel/zthreadsafelist.h"

#include <cstdint>
#include <vector>

class zThread;
class zIpcMiniServer;

class zIpcServer {
 public:
  // Connections the system queues for the listener: a burst of connections
  // beyond it has its handshakes dropped and retried a second or more later,
  // the legitimate ones among them too.
  static constexpr int ListenBacklog = 64;
  // Seconds an unadmitted connection has waited before a newcomer may close it
  // to make room: connections that arrive together do not close each other.
  static constexpr double MinWaitBeforeEviction = 1.0;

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

  // Admits connection `clientId`, or takes its admission back (its admission time starts anew); false when there is none.
  bool Admit(int clientId, bool admitted = true);
  // Caps the connections not admitted (0: no cap); over it the oldest one is closed.
  void SetMaxPending(int n);
  // Sets how long a handshaken connection may stay unadmitted, in seconds (0: no limit).
  void SetAdmitTimeout(double seconds);
  // How long a handshaken connection may stay unadmitted, in seconds (0: no limit).
  double GetAdmitTimeout() const { return this->admitTimeout; }
  // Makes connections accepted from now on fail within about `seconds` (at least 3) once their peer vanished (0: off).
  void SetKeepAlive(double seconds);
  // The keepalive time of new connections in seconds (0: off).
  double GetKeepAlive() const { return this->keepAliveSeconds; }
  // Send queue of connections accepted from now on, in bytes, and how long it may stay full before the client is dropped (0: at once).
  void SetSendQueue(int bytes, double slowReaderSeconds);
  // Bytes waiting to be sent to `clientId`, or -1 when there is no such connection.
  int GetPendingOut(int clientId);
  // The IPv4 address (network byte order) of `clientId`'s peer, or 0 when there is no such connection.
  uint32_t GetPeerAddr(int clientId);
  // Moves the ids of the connections whose send queue refused a message since the last call into `ids`.
  void TakeOverflowedClients(std::vector<int>& ids);

  // Number of accepted connections still open.
  int GetNumConnections();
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
  // Notes a connection whose send queue refused a message (owner's thread).
  void NoteOverflowed(int clientId);
  // Closes the oldest unadmitted connections until `room` more fit under both caps (the client list must be locked); false when they do not.
  // For a newcomer (room > 0) only those that waited MinWaitBeforeEviction may go.
  bool MakeRoomLocked(int room, zLogBudget* log);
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
  double admitTimeout;
  double keepAliveSeconds;
  int maxPendingOut;
  double slowReaderSeconds;
  // Ids of connections whose send queue refused a message (owner's thread only).
  std::vector<int> overflowedClients;
  // Ids of dropped connections the owner has not taken yet (owner's thread only).
  std::vector<int> closedClients;
  // Log lines of the listener thread, and of the owner's thread.
  zLogBudget listenerLog;
  zLogBudget ownerLog;
};
