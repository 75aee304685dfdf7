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
  most 256 announcements and lets its proxies read at most MaxReadPerFrame
  bytes altogether (each at most zSessionServerContext::MaxReadPerTrigger,
  the first of them taking turns), so hostile lobbies cannot hold up the
  frame. A session silent for more than 5 s is dropped, and so is one whose
  connection the lobby closed (a later announcement brings it back).

  Announcements come over UDP, so anyone on the LAN can send them with any
  sender address and fresh identifiers. Against that:
  - a new proxy connects to an announced host at most once per
    ConnectWindow seconds of the client's clock (a session on that host
    that is refused meanwhile is taken at an announcement after the
    window), and at most MaxConnectsPerWindow new proxies connect in one
    window altogether; opened without sockets nothing connects and these
    limits do not apply;
  - what the announcements make it log (new sessions, refusals, broken
    messages, expired sessions) is cut short, shown as printable text and
    held to AddressLogLines lines per LogWindow seconds for each sending
    address (an expired session counts for its host) and to LogLines lines
    per LogWindow seconds altogether (zLogBudget); lines held back are
    counted in one line per window, and reported by Close. The budget for
    all of them holds the proxies' lines and every report too, so any
    number of addresses and lobbies log at most LogLines lines (and one
    report) per LogWindow.

  For tests and fuzzing, OpenDetached opens without sockets (its proxies
  open without sockets too), HandleAnnouncement feeds one datagram's text
  in, and the proxies' HandleString their messages.
*/
#pragma once

#include <map>
#include <string>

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
  // Seconds of the client's clock between two connection attempts to one announced host.
  static constexpr double ConnectWindow = 5.0;
  // Most new proxies that connect within one ConnectWindow, whatever their hosts.
  static constexpr int MaxConnectsPerWindow = 8;
  // Seconds of one log window.
  static constexpr double LogWindow = 5.0;
  // Lines the announcements of one sending address may log per log window.
  static constexpr int AddressLogLines = 5;
  // Lines all announcements together may log per log window.
  static constexpr int LogLines = 20;
  // Most sending addresses with a log budget of their own (beyond that they start afresh, within the overall budget).
  static constexpr int MaxAddressLogs = 64;
  // Most bytes all proxies together read in one Trigger.
  static constexpr int MaxReadPerFrame = 128 * 1024;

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
  // Handles the text of one announcement datagram sent from `from` (a dotted address; null: unknown).
  void HandleAnnouncement(const char* str, const char* from = nullptr);
  // Announcements refused since opening (malformed, foreign, over the proxy cap or too soon for their host).
  int GetNumRefused() const { return this->numRefused; }
  // Connection attempts of new proxies since opening.
  int GetNumConnects() const { return this->numConnects; }
  // Log lines about announcements held back since construction (per address and altogether).
  long long GetNumLinesHeldBack() const;

 private:
  // Creates and opens a proxy for a new session announced from `from`.
  void AddServerContext(const char* guid, const char* host, const char* port, const char* from);
  // Sends every client attribute through the chosen proxy.
  void SendClientAttrs();
  // True when a new proxy may connect to `host` now (and counts the attempt); logs why not.
  bool MayConnect(const char* host, const char* from);
  // Triggers the proxies within the frame's read budget, dropping those whose session ended.
  void TriggerProxies();
  // Logs a line about announcements from `from` when both its budget and the overall one allow it.
  void Log(const char* from, const char* fmt, ...) Z_PRINTF_LIKE(3, 4);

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
  int numConnects;
  // The proxy that reads first in the next Trigger (they take turns).
  int firstReader;
  // Log lines that peers cause (announcements, lobbies), altogether, reports included.
  zLogBudget announceLog;
  // Log lines about announcements, per sending address.
  std::map<std::string, zLogBudget> addressLogs;
  // Lines held back by per-address budgets that were dropped since.
  long long droppedHeldBack;
  // Announced hosts a new proxy connected to within the last ConnectWindow: host -> client clock.
  std::map<std::string, double> recentConnects;
};
