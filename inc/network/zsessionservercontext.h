/*
  zsessionservercontext (zSessionServerContext): the session client's proxy
  of one announced session, a child "server<n>" of
  "/sys/share/session/servers". It connects to the session's server
  without waiting (finishing the connection in later Triggers, giving up
  after the connect time-out), asks for the server attributes, mirrors
  them, follows the join answers and, on "~start", opens the game net
  client "/sys/servers/netclient" towards the session's host.

  Guards against the server's peer: join answers count only while a join
  request is pending, "~start" only while joined, only for the host the
  proxy is connected to and the application's game port name, and only
  when the net client exists and is closed; names over 63 and values over
  255 characters are ignored; a Trigger reads at most 64 KiB. The server
  attributes are stored without a log line each; the other messages are
  logged once checked, at most 20 lines a second (zLogBudget).

  A lobby closes connections that do not join within its join time, so a
  proxy that only browses is closed now and then: a connection the server
  closed (or that broke) while the proxy was neither joined nor asking to
  join leaves the proxy open and listed with the attributes it has, and
  the session client reconnects it (handshake and attribute query again)
  at most once per ReconnectInterval seconds of the client's clock for the
  proxy and for its host. Of the losses the proxy logs only the first,
  and it logs the reconnects that fail. A connection lost while joined or
  asking to join, and a reconnect that fails, end the session for the
  proxy. A join asked for while the proxy is not connected starts a
  reconnect at once and goes out once connected.

  The proxy holds at most MaxServerAttrs server attributes: every
  position of the largest lobby and every attribute of 64 members. A
  position's status "open" drops the proxy's other values of that position
  ("Client<n>_..."): they belonged to a client that left.

  Scripts read the proxy: getsessionguid, gethostname, getportname,
  getserverattr, getnumserverattrs, getserverattrat.
*/
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kernel/zautoref.h"
#include "kernel/zipcaddress.h"
#include "kernel/zlogbudget.h"
#include "kernel/zroot.h"
#include "network/zguid.h"
#include "network/zsessionattrpool.h"
#include "network/zsessionclientcontext.h"
#include "network/zsessionserver.h"

class zIpcClient;
class zNetClient;

class zSessionServerContext : public zRoot {
 public:
  // Most server attributes a proxy holds: the host's own, the two counts, every
  // position's status of the largest lobby, and every attribute of 64 members.
  static constexpr int MaxServerAttrs = zSessionAttrPool::DefaultMaxAttrs + 2 + zSessionServer::MaxClients +
                                        64 * zSessionClientContext::MaxClientAttrs;
  // Seconds of the client's clock between two connection attempts of a proxy that browses.
  static constexpr double ReconnectInterval = 3.0;

  // A closed proxy.
  zSessionServerContext();
  // Closes an open proxy.
  ~zSessionServerContext() override;

  // Sets the session identifier (asserted non-null).
  void SetSessionGuid(const char* guid);
  // The session identifier.
  const zGuid& GetSessionGuid() const { return this->sessionGuid; }
  // Sets the owning client's identifier (asserted non-null).
  void SetClientGuid(const char* guid);
  // Sets the server's host (a dotted address).
  void SetHostName(const char* host) { this->address.SetHostName(host); }
  // The server's host.
  const char* GetHostName() const { return this->address.GetHostName(); }
  // Sets the server's session port name.
  void SetPortName(const char* port) { this->address.SetPortName(port); }
  // The server's session port name.
  const char* GetPortName() const { return this->address.GetPortName(); }
  // Sets the game port name that "~start" must name.
  void SetGamePortName(const char* port) { this->gamePortName = port; }
  // Sets the clock value of the last announcement.
  void SetTime(double t) { this->time = t; }
  // The clock value of the last announcement.
  double GetTime() const { return this->time; }
  // Sets the client's clock (stamps the connection attempts).
  void SetClock(double t) { this->clock = t; }
  // The client's clock at the last connection attempt.
  double GetConnectTime() const { return this->connectTime; }
  // True while the proxy is open without a connection, waiting to reconnect.
  bool WaitsToReconnect() const { return this->waitsToReconnect; }
  // Starts connecting again (asserted waiting); false when that failed at once (the session has ended).
  bool Reconnect();
  // Reconnects started since the proxy was opened.
  int GetNumReconnects() const { return this->numReconnects; }
  // The server attributes received.
  const zSessionAttrPool& GetServerAttrs() const { return this->serverAttrs; }

  // Starts connecting; false when that failed at once.
  bool Open();
  // Opens without a socket, as if connected (tests, fuzzing).
  bool OpenDetached();
  // Leaves when joined, disconnects, closes.
  void Close();
  // True while open (connected or connecting).
  bool IsOpen() const { return this->isOpen; }
  // Finishes the connection and handles what arrived; false once the session ended.
  bool Trigger();
  // Handles one received message; false when it ends the session.
  bool HandleString(const char* str);
  // Queues a message for the next Trigger of a proxy opened without a socket (tests, fuzzing).
  void Deliver(const char* msg) { this->inbox.emplace_back(msg); }
  // Sends "~joinsession" (asserted open, not joined); true when sent.
  bool JoinSession();
  // Sends "~leavesession" when joined or a join is pending; true when sent.
  bool LeaveSession();
  // Sends `msg` while joined; true when sent.
  bool Send(const char* msg);
  // Opens the net client towards `host` and `port`; true when opened.
  bool StartGame(const char* host, const char* port);
  // True while joined.
  bool IsJoined() const { return this->isJoined; }
  // True when the last join was accepted.
  bool IsJoinAccepted() const { return this->joinAccepted; }
  // True when the last join was denied.
  bool IsJoinDenied() const { return this->joinDenied; }
  // True while a join request waits for its answer.
  bool IsJoinPending() const { return this->joinPending; }
  // Outgoing messages go to `hook` as well as to the socket.
  void SetSendHook(std::function<void(const char*)> hook) { this->sendHook = std::move(hook); }

 private:
  // Sends `msg` whether joined or not; true when it went out.
  bool SendRaw(const char* msg);
  // Drops the values of the position whose status attribute is `statusName`, the status aside.
  void ForgetPosition(const char* statusName);
  // Starts a connection; false when it failed at once.
  bool BeginConnect();
  // Sends what a new connection begins with: the attribute query, and a join asked for meanwhile.
  void Greet();

  zAutoRef<zNetClient> refNetClient;
  // The proxy's log lines.
  zLogBudget log;
  zSessionAttrPool serverAttrs;
  zGuid sessionGuid;
  zIpcAddress address;
  zIpcClient* ipcClient;
  zGuid clientGuid;
  bool isOpen;
  bool isJoined;
  bool joinAccepted;
  bool joinDenied;
  bool joinPending;
  bool detached;
  // The server closed the connection while browsing; the socket is gone.
  bool waitsToReconnect;
  // A reconnect failed: the next Trigger ends the session.
  bool reconnectFailed;
  // A join asked for while not connected, sent once connected.
  bool joinQueued;
  int numReconnects;
  double time;
  double clock;
  double connectTime;
  zString gamePortName;
  std::function<void(const char*)> sendHook;
  std::vector<std::string> inbox;
};
