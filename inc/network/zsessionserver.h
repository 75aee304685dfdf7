/*
  zsessionserver (zSessionServer): hosts one LAN session. It announces
  itself on the broadcast channel (application name + "Broadcast") once a
  second of its clock, accepts session clients on the session channel
  (application name + "Session"), keeps one record per joined client under
  "/sys/share/session/clients", keeps and publishes named server
  attributes, and on Start hands every member over to the game net server
  "/sys/servers/netserver" and the net client "/sys/servers/netclient".

      zSessionServer* s = (zSessionServer*)ks->New("zsessionserver", "/sys/share/lobby");
      s->SetAppName("MyGame"); s->SetAppVersion("1.0");
      s->SetMaxNumClients(3);
      s->SetServerAttr("PlayerName", "Anna");
      s->Open();
      // each frame:
      s->SetTime(seconds); s->Trigger();
      ...
      s->Start();

  Guards against peers: identifiers must have the identifier form, names at
  most 63 characters and values at most 255 (else the message is ignored),
  one record per connection and one per identifier (a join under an
  identifier that a live record holds is denied), at most 32 attributes
  per client, at most maximum + 8 connections, and every message within 511
  characters (a longer one is logged and not sent). The maximum number of
  clients is at most MaxClients, and the server attributes hold what that
  many clients need (256 of the scripts' own besides). A connection that
  closes, with or without "~leavesession", takes its record with it, so a
  program that crashed frees its place. What a peer sends is logged only
  once checked, and each connection's lines within a budget of 20 a second
  (zLogBudget); the server attributes are resent only when one changed.
  Within one Trigger, a connection that asks for the server attributes
  several times gets one answer, and the per-position attributes are
  rewritten once.

  For tests and fuzzing, OpenDetached opens without sockets, SetSendHook
  takes what would be sent (connection id; -1 all; -2 the announcement),
  HandleString feeds one received message in and HandleConnectionClosed
  tells of a connection that went away.
*/
#pragma once

#include <functional>
#include <vector>

#include "kernel/zautoref.h"
#include "kernel/zipcaddress.h"
#include "kernel/zlogbudget.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "network/zguid.h"
#include "network/zsessionattrpool.h"
#include "network/zsessionclientcontext.h"

class zIpcPeer;
class zIpcServer;
class zNetClient;
class zNetServer;

class zSessionServer : public zRoot {
 public:
  // Connections kept open beyond the maximum number of clients.
  static constexpr int ExtraConnections = 8;
  // The send hook's connection id for the announcement datagram.
  static constexpr int BroadcastId = -2;
  // Largest maximum number of clients.
  static constexpr int MaxClients = 64;
  // Most server attributes: the scripts' own and, for every client, its status and attributes.
  static constexpr int MaxServerAttrs =
      zSessionAttrPool::DefaultMaxAttrs + MaxClients * (1 + zSessionClientContext::MaxClientAttrs);

  // A closed server.
  zSessionServer();
  // Closes an open server.
  ~zSessionServer() override;

  // Sets the application name (asserted non-null).
  void SetAppName(const char* name);
  // The application name, null while empty.
  const char* GetAppName() const;
  // Sets the application version (asserted non-null).
  void SetAppVersion(const char* version);
  // The application version, null while empty.
  const char* GetAppVersion() const;
  // Sets the maximum number of clients (asserted > 0; above MaxClients it is MaxClients, logged) and rewrites the player attributes.
  void SetMaxNumClients(int num);
  // The maximum number of clients.
  int GetMaxNumClients() const { return this->maxNumClients; }
  // Sets a server attribute (both asserted non-null) and marks the attributes for sending.
  void SetServerAttr(const char* name, const char* val);
  // A server attribute's value, or null.
  const char* GetServerAttr(const char* name) const { return this->serverAttrs.Get(name); }
  // The server attributes.
  const zSessionAttrPool& GetServerAttrs() const { return this->serverAttrs; }

  // Opens the session: clients root, sockets, a new session identifier; true.
  bool Open();
  // Opens without sockets (tests, fuzzing).
  bool OpenDetached();
  // Drops every record, sends "~closesession" to all and closes.
  void Close();
  // True while open.
  bool IsOpen() const { return this->isOpen; }
  // Number of joined clients.
  int GetNumClients() const;
  // The record at `index` (join order), or null.
  zSessionClientContext* GetClientAt(int index) const;
  // Kicks the client at `index`; false when there is none.
  bool KickClient(int index);
  // Sends "~start" to the joined clients and opens the net server and net client; false (logged) when they are missing or open.
  bool Start();
  // The session identifier.
  const zGuid& GetSessionGuid() const { return this->sessionGuid; }

  // Sets the server's clock in seconds.
  void SetTime(double t) { this->time = t; }
  // The server's clock in seconds.
  double GetTime() const { return this->time; }
  // Handles the queued messages, announces, kicks clients over the maximum, sends changed attributes.
  void Trigger();
  // Handles one received message of connection `clientId`.
  void HandleString(int clientId, const char* str);
  // Connection `clientId` went away: its record goes (as by a leave) and its log budget is reported.
  void HandleConnectionClosed(int clientId);
  // Outgoing messages go to `hook` as well as to the sockets.
  void SetSendHook(std::function<void(int, const char*)> hook) { this->sendHook = std::move(hook); }
  // The messaging server while open with sockets, else null.
  zIpcServer* GetIpcServer() const { return this->ipcServer; }

 private:
  // Sends the announcement when more than a second passed since the last one.
  void BroadcastSession();
  // Sends every server attribute to `clientId` (-1: all).
  void SendServerAttrs(int clientId);
  // A join request.
  void HandleJoinSessionRequest(int clientId, const char* guid);
  // A leave request.
  void HandleLeaveSessionRequest(int clientId, const char* guid);
  // A client attribute.
  void HandleClientAttr(int clientId, const char* guid, const char* name, const char* val);
  // Sets a server attribute the server maintains; marks the attributes for sending only when the value changed.
  void WriteServerAttr(const char* name, const char* val);
  // Writes "NumPlayers".
  void UpdateNumPlayers();
  // Writes the per-position client attributes.
  void UpdateClientAttrs();
  // The first record with `guid` joined on `clientId`, or null.
  zSessionClientContext* FindClient(int clientId, const char* guid) const;
  // Sends `msg` to `clientId` (-1: all).
  void Send(int clientId, const char* msg);

  zAutoRef<zNetServer> refNetServer;
  zAutoRef<zNetClient> refNetClient;
  zRef<zRoot> refClientContexts;
  zGuid sessionGuid;
  zString appName;
  zString appVersion;
  zSessionAttrPool serverAttrs;
  int maxNumClients;
  bool isOpen;
  zIpcAddress selfAddr;
  zIpcAddress broadcastAddr;
  zIpcPeer* ipcBroadcaster;
  zIpcServer* ipcServer;
  double time;
  double lastBroadcastTime;
  bool serverAttrsDirty;
  int uniqueClientId;
  // Inside Trigger's message loop: attribute rewrites and answers to
  // "~queryserverattrs" wait for the end of the loop (once each).
  bool batching;
  bool clientAttrsPending;
  std::vector<int> queriesPending;
  std::function<void(int, const char*)> sendHook;
  // Log lines about each connection, and the lines of sending to all.
  zLogBudgetMap connectionLogs;
  zLogBudget sendAllLog;
  // Connections the messaging server dropped (reused by every Trigger).
  std::vector<int> closedClients;
};
