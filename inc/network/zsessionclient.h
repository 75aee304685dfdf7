/*
  zsessionclient (zSessionClient): the client side of the LAN lobby. It
  listens for session announcements on the broadcast channel (application
  name + "Broadcast"), keeps one proxy per announced session under
  "/sys/share/session/servers", lets scripts join and leave one of them and
  sends its own attributes to the joined server.

      zSessionClient* c = (zSessionClient*)ks->New("zsessionclient", "/sys/share/finder");
      c->SetAppName("MyGame"); c->SetAppVersion("1.0");
      c->SetClientAttr("PlayerName", "Ben");
      c->Open();
      // each frame:
      c->SetTime(seconds); c->Trigger();
      if (c->GetNumServers() > 0) c->JoinSession(c->GetServerAt(0)->GetSessionGuid().Get());

  An announcement admits a session only when it has exactly five fields, an
  identifier of the identifier form, the client's own application name and
  version, a dotted unicast host and the port name application name +
  "Session"; at most MaxServers proxies exist at a time. A Trigger reads at
  most 256 announcements. A session silent for more than 5 s is dropped.
  What the announcements make it log is cut short, shown as printable text
  and held to 20 lines a second (zLogBudget).

  For tests and fuzzing, OpenDetached opens without sockets (its proxies
  open without sockets too), HandleAnnouncement feeds one datagram's text
  in, and the proxies' HandleString their messages.
*/
#pragma once

#include "kernel/zipcaddress.h"
#include "kernel/zlogbudget.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "network/zguid.h"
#include "network/zsessionattrpool.h"
#include "network/zsessionservercontext.h"

class zIpcPeer;

class zSessionClient : public zRoot {
 public:
  // Most proxies at a time.
  static constexpr int MaxServers = 32;
  // Most announcements read by one Trigger.
  static constexpr int MaxDatagramsPerTrigger = 256;
  // Most attributes of the client.
  static constexpr int MaxClientAttrs = 32;

  // A closed client.
  zSessionClient();
  // Closes an open client.
  ~zSessionClient() override;

  // Sets the application name (asserted non-null).
  void SetAppName(const char* name);
  // The application name, null while empty.
  const char* GetAppName() const;
  // Sets the application version (asserted non-null).
  void SetAppVersion(const char* version);
  // The application version, null while empty.
  const char* GetAppVersion() const;
  // Sets a client attribute and marks the attributes for sending.
  void SetClientAttr(const char* name, const char* val);
  // The client's attributes.
  const zSessionAttrPool& GetClientAttrs() const { return this->clientAttrs; }
  // The client identifier.
  const zGuid& GetClientGuid() const { return this->clientGuid; }

  // Opens: servers root, announcement receiver, a new client identifier; true.
  bool Open();
  // Opens without sockets (tests, fuzzing).
  bool OpenDetached();
  // Leaves when joined, drops every proxy, closes.
  void Close();
  // True while open.
  bool IsOpen() const { return this->isOpen; }
  // Number of proxies.
  int GetNumServers() const;
  // The proxy at `index`, or null.
  zSessionServerContext* GetServerAt(int index) const;
  // The proxy of the session `guid`, or null.
  zSessionServerContext* FindServer(const char* guid) const;
  // Joins the session `guid` (leaving the current one first); true when the request went out.
  bool JoinSession(const char* guid);
  // Leaves the chosen session; true when the leave went out.
  bool LeaveSession();
  // True when the chosen proxy is joined.
  bool IsJoined() const;
  // True when the chosen proxy's join was accepted.
  bool IsJoinAccepted() const;
  // True when the chosen proxy's join was denied.
  bool IsJoinDenied() const;
  // The chosen proxy while joined, else null.
  zSessionServerContext* GetJoinedServer() const { return this->IsJoined() ? this->refJoinServer.get() : nullptr; }

  // Sets the client's clock in seconds.
  void SetTime(double t) { this->time = t; }
  // The client's clock in seconds.
  double GetTime() const { return this->time; }
  // Reads announcements, expires sessions, triggers the proxies, sends changed attributes.
  void Trigger();
  // Handles the text of one announcement datagram.
  void HandleAnnouncement(const char* str);
  // Announcements refused since opening (malformed, foreign or over the proxy cap).
  int GetNumRefused() const { return this->numRefused; }

 private:
  // Creates and opens a proxy for a new session.
  void AddServerContext(const char* guid, const char* host, const char* port);
  // Sends every client attribute through the chosen proxy.
  void SendClientAttrs();

  zString appName;
  zString appVersion;
  double time;
  bool isOpen;
  bool detached;
  bool clientAttrsDirty;
  zGuid clientGuid;
  zIpcAddress snifferAddr;
  zIpcPeer* ipcSessionSniffer;
  zRef<zRoot> refServerContexts;
  zRef<zSessionServerContext> refJoinServer;
  zSessionAttrPool clientAttrs;
  int uniqueServerId;
  int numRefused;
  // Log lines about announcements.
  zLogBudget announceLog;
};
