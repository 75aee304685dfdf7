/*
  znetserver (zNetServer): the game server that a started LAN session hands
  its members over to. It admits exactly a fixed list of members, each
  named by an identifier (one slot per member), tells every member "~start"
  once all of them are connected, and hands every other message of a
  member to HandleMessage, which the game code overrides.

      zNetServer* s = (zNetServer*)ks->New("znetserver", "/sys/servers/netserver");
      s->SetPortName("MyGameGame");
      s->BeginClients(2);
      s->SetClientGuid(0, hostGuid);  s->SetClientName(0, "Anna");
      s->SetClientGuid(1, otherGuid); s->SetClientName(1, "Ben");
      s->EndClients();
      s->Open();
      // each frame:
      s->SetTime(seconds); s->Trigger();

  Only connections bound to a slot (a member that joined) may close the
  server with "~closesession" or send game messages; anything else from
  them is logged (at most 20 lines a second per connection and 20 per peer
  address, zPeerLogs) and ignored. A connection that holds no slot (one
  not joined yet, or denied) stays open as long as its peer keeps it. At
  most 2 x slots + 8 connections are kept open, at most slots + 8 of them
  without a slot and at most slots + 2 of those from one peer address: a
  newcomer from a less crowded address closes the oldest connection
  without a slot of the most crowded one, otherwise its own address's
  oldest once that waited a second (zIpcServer), so neither idle
  connections nor one address's churn keep a member out; a connection
  that sent its handshake keeps its place against newcomers (within the
  bounds zIpcServer sets), so a flood of connections from many addresses
  that does not send the handshake does not push out a member whose join
  is on its way (one that sends it and idles keeps most new joins out while
  it lasts; members keep their slots). A member whose
  connection closes without "~closesession", or whose machine vanished
  (the link may drop out for the vanish time, DefaultVanishTimeout seconds
  unless set, and a vanished member is found within about 7 s more),
  leaves its slot in the status Timeout ("timeout"); the member may join
  again with its identifier (and gets "~start" at once when the game had
  started), while an identifier whose slot is connected is denied. Each
  connection has a send queue of SendQueueBytes; a member whose queue stays
  full for SlowReaderSeconds is dropped. Every line printed while the
  server handles its connections passes one budget for all of them
  (zLogFilter, AllConnectionsLogLines per LogWindow seconds), so with any
  number of peers the log grows by at most a few KB a second.

  Open fails (false, and a log line naming the port) when the game port is
  taken: the server stays closed, and members' joins never reach whoever
  holds the port in its name.

  For tests and fuzzing, OpenDetached opens without any socket, SetSendHook
  takes what would be sent, HandleString feeds one received message in and
  HandleConnectionClosed tells of a connection that went away.
*/
#pragma once

#include <functional>
#include <vector>

#include "kernel/zlogbudget.h"
#include "kernel/zlogfilter.h"
#include "kernel/zroot.h"
#include "network/zguid.h"
#include "kernel/zpeerlogs.h"
#include "util/zstring.h"

class zIpcServer;

class zNetServer : public zRoot {
 public:
  // Slot statuses.
  enum { Invalid = 0, Waiting = 1, Connected = 2, Timeout = 3 };
  // Connections that may wait without a slot beyond one per slot.
  static constexpr int ExtraConnections = 8;
  // Seconds a member's link may drop out for without the member being dropped, unless set.
  static constexpr double DefaultVanishTimeout = 12.0;
  // Lines that all connections together may cause per window, and its seconds.
  static constexpr int AllConnectionsLogLines = 60;
  static constexpr double LogWindow = 5.0;
  // Each connection's send queue in bytes, and how long it may stay full before the member is dropped.
  static constexpr int SendQueueBytes = 256 * 1024;
  static constexpr double SlowReaderSeconds = 5.0;

  // A closed server without slots.
  zNetServer();
  // Closes an open server.
  ~zNetServer() override;

  // Sets the game port name (asserted non-null).
  void SetPortName(const char* name);
  // The game port name.
  const char* GetPortName() const { return this->portName.Get(); }
  // Replaces the slots by `num` default slots (the server must be closed).
  void BeginClients(int num);
  // Sets the identifier of slot `index` (asserted in range, text non-null).
  void SetClientGuid(int index, const char* clientGuid);
  // Sets the player name of slot `index` (asserted in range, text non-null).
  void SetClientName(int index, const char* name);
  // Ends the slot set-up (nothing to do).
  void EndClients();
  // Number of slots.
  int GetNumClients() const { return (int)this->clients.size(); }
  // The identifier of slot `index` (asserted in range).
  const char* GetClientGuidAt(int index) const;
  // The player name of slot `index` (asserted in range).
  const char* GetClientNameAt(int index) const;
  // The status of slot `index` (asserted in range).
  int GetClientStatusAt(int index) const;
  // The connection id of slot `index` (-1: none; asserted in range).
  int GetClientIdAt(int index) const;
  // The script name of a slot status ("invalid", "waiting", "connected", "timeout").
  static const char* StatusName(int status);

  // Sets the vanish time in seconds (at least 3); connections accepted from now on.
  void SetVanishTimeout(double seconds);
  // The vanish time in seconds.
  double GetVanishTimeout() const { return this->vanishTimeout; }

  // Opens the messaging server on host "any" and the port name; false (still closed) when the port is taken.
  bool Open();
  // Opens without a socket: sends go to the send hook only (tests, fuzzing).
  bool OpenDetached();
  // Sends "~closesession" to every connection and closes.
  void Close();
  // True while open.
  bool IsOpen() const { return this->isOpen; }
  // True when every slot is connected (also with no slots).
  bool IsStarted() const;
  // True once "~start" went out since the last Open.
  bool IsStartSent() const { return this->startSent; }

  // Sets the server's clock in seconds.
  void SetTime(double t) { this->time = t; }
  // The server's clock in seconds.
  double GetTime() const { return this->time; }
  // Handles the queued messages; sends "~start" once every slot is connected.
  void Trigger();
  // Handles one received message of connection `clientId`; false once the server closed.
  bool HandleString(int clientId, const char* str);
  // Connection `clientId` went away: a slot it held becomes Timeout and waits for its member.
  void HandleConnectionClosed(int clientId);

  // Sends `msg` to connection `clientId`; false when it cannot go out.
  bool Send(int clientId, const char* msg);
  // Sends `msg` to every connection.
  void SendAll(const char* msg);
  // Outgoing messages go to `hook` (connection id, -1 for all) as well as to the sockets.
  void SetSendHook(std::function<void(int, const char*)> hook) { this->sendHook = std::move(hook); }
  // The messaging server while open with sockets, else null.
  zIpcServer* GetIpcServer() const { return this->ipcServer; }
  // Log lines the budget of all connections held back since construction.
  long long GetNumLinesHeldBack() const { return this->allLog.GetTotalHeldBack(); }

  // A member's game message; the base does nothing and answers true.
  virtual bool HandleMessage(int clientId, const char* msg);
  // Called once when every member is connected; the base does nothing.
  virtual void OnStart();

 private:
  struct Slot {
    zGuid guid;
    int ipcClientId = -1;
    int clientStatus = Invalid;
    zString name;
  };
  // Admits `guid` from `clientId` into the first waiting slot with that identifier.
  void HandleJoinRequest(int clientId, const char* guid);
  // True when `clientId` is the connection of a connected slot.
  bool IsBoundConnection(int clientId) const;

  zString portName;
  std::vector<Slot> clients;
  bool isOpen;
  bool startSent;
  zIpcServer* ipcServer;
  double time;
  std::function<void(int, const char*)> sendHook;
  // The budget to log a line about `clientId` through, or null when spent.
  zLogBudget* Log(int clientId);

  // Log lines about each connection and each peer address.
  zPeerLogs connectionLogs;
  // Every line printed while the server handles its connections.
  zLogFilter allLog;
  double vanishTimeout;
  // Connections the messaging server dropped (reused by every Trigger).
  std::vector<int> closedClients;
};
