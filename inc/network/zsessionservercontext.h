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
  255 characters are ignored; a Trigger reads at most what its caller
  allows (MaxReadPerTrigger unless it says less; the session client
  shares a budget among its proxies), and each message costs a constant
  amount of work: the attributes are found through an index, and so are
  the values of each position. The server attributes are stored without a
  log line each; the other messages are logged once checked, at most 20
  lines a second (zLogBudget), and within the session client's budget for
  all lines peers cause when it sets one (SetLogParent).

  A proxy stays connected while it browses, however long (the lobby keeps
  a connection that has not joined), and joins on that connection. A join
  asked for while the connection is still being made goes out once it is
  made. A connection that the server closes or that breaks ends the
  session for the proxy; the session client drops it, and a later
  announcement brings a new one.

  The proxy holds at most MaxServerAttrs server attributes: what a lobby
  of MaxBrowsedClients publishes when each member has all the attributes
  it may have (a larger lobby's members have fewer, or some of them are
  refused with a log line). A position's status "open" drops the proxy's
  other values of that position ("Client<n>_..."): they belonged to a
  client that left.

  Scripts read the proxy: getsessionguid, gethostname, getportname,
  getserverattr, getnumserverattrs, getserverattrat.
*/
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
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
  // Lobby size whose attributes a proxy holds in full, whatever its members' attributes.
  static constexpr int MaxBrowsedClients = 1024;
  // Most server attributes a proxy holds.
  static constexpr int MaxServerAttrs = (int)zSessionServer::MaxServerAttrsFor(MaxBrowsedClients);
  // Most bytes one Trigger reads unless its caller allows less.
  static constexpr int MaxReadPerTrigger = 32 * 1024;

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
  // Lines of this proxy must pass `parent` too (the session client's budget for all peers; null: none).
  void SetLogParent(zLogBudget* parent) { this->log.SetParent(parent); }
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
  // Finishes the connection and handles what arrived, reading at most about `maxBytes`; false once the session ended.
  bool Trigger(int maxBytes = MaxReadPerTrigger);
  // Bytes the last Trigger read.
  int GetBytesRead() const { return this->bytesRead; }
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
  // Stores a server attribute, noting it with its position when it is a position's value.
  void StoreAttr(const char* name, const char* val);
  // Drops the values of the position whose status attribute is `statusName`, the status aside.
  void ForgetPosition(const char* statusName);
  // Length of the position prefix "Client<digits>_" that `name` begins with, or 0.
  static size_t PositionPrefix(const char* name);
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
  // A join asked for while connecting, sent once connected.
  bool joinQueued;
  int bytesRead;
  double time;
  zString gamePortName;
  // Per position prefix ("Client<n>_"): the names of that position's values held, the status aside.
  std::unordered_map<std::string, std::vector<std::string>> positionNames;
  std::function<void(const char*)> sendHook;
  std::vector<std::string> inbox;
};
