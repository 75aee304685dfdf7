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
  identifier that a live record holds is denied; both are found through
  indexes, so a join costs no walk over the clients), at most 32 attributes
  per client, and every message within 511 characters (a longer one is
  logged and not sent). The maximum number of clients may be any number
  that the process's descriptor limit holds connections for
  (DescriptorsFor: the lobby's connections, the game's and
  DescriptorReserve for the rest of the program): a larger one is refused
  with a log line (SetMaxNumClients answers false, and "open" answers false
  until a maximum is accepted). Changing the maximum while open changes the
  connection limit too. While another program holds the session port, Open
  logs it and answers false.

  Work a frame: a Trigger's work is bounded by budgets, not by the lobby's
  size. The messaging server lets the connections deliver at most
  ReceiveBytesPerFrame a Trigger (they take turns), sends are bounded as
  below, whole lists go out bit by bit, and the positions that a departure
  moves are rewritten RewritesPerFrame attributes a Trigger, in turns (a
  member sees a position's new client once the position is rewritten).

  The server attributes hold the host's own (MaxHostAttrs of them always
  have room), "NumPlayers", "MaxNumPlayers" and, for every position, its
  status and its client's attributes. A client's own attribute "Status" is
  kept with its record but not mirrored: "Client<n>_Status" always tells
  the position's state. When clients leave or positions close up, the
  mirrored "Client<n>_<name>" values that no longer belong to a position
  leave the store (before the new ones are written, so a full store takes
  them), and a new client at a position shows nothing of the one before
  it; a frame in which a position's client changed tells the members so by
  sending that position's status "open" before "joined". Positions at or
  beyond a lowered maximum are "open". Records are found by connection
  through an index, and the store finds, adds and removes names without a
  pass over it, so a departure at position 0 costs the values that
  actually move, once each.

  Connections: a connection may stay as long as it likes without joining
  (a browser reads the lobby's attributes and joins later); at most the
  maximum number of clients + ExtraConnections wait unjoined (every player
  may look at the lobby at once), and at most twice the maximum +
  ExtraConnections are open: a newer connection closes the oldest waiting
  one (that waited a second or more) instead of being refused, so idle
  connections never keep a player out; one that sent its handshake (a
  browser, a player whose join follows) keeps its place against newcomers
  within the bounds zIpcServer sets, so a flood of connections from many
  addresses that does not send the handshake keeps neither out (one that
  sends it and idles keeps most new joins out while it lasts; members keep
  their places). A member whose machine vanished
  (no FIN, no RST) is dropped within the vanish time (DefaultVanishTimeout
  seconds, TCP keepalive and a bound on unacknowledged data). A connection
  that closes, with or without "~leavesession", takes its record with it.

  Traffic: at the end of each Trigger the attributes that changed (not the
  whole list) make one batch, at most about SendBytesPerFrame divided by
  the number of connections (the rest follows in the next Triggers, as it
  is then), and the connections get their batches in order: at most
  ConnectionsServedPerFrame of them a Trigger, in turns, each all the
  batches it has not got (a lobby of more connections gets them a few
  Triggers later, never out of order); a connection's "~queryserverattrs"
  is answered at most once per QueryInterval (later questions within it
  get one answer when it ends), and a member's changed attributes are
  taken into the server attributes at most once per MirrorInterval (its
  latest values win; at most MirrorsPerFrame members a Trigger). A whole
  list (an answer, or a slow reader catching up) goes out in pieces as the
  connection's queue takes them: all connections together get at most
  ListBytesPerFrame of such pieces a Trigger, in turns, and a piece is
  made only when the queue has room for it, so nothing is made twice.
  Each connection has a send queue of SendQueueBytes: a slow reader whose
  queue is full misses updates, and once its queue drained gets the whole
  list (then what changed while that went out, until it missed nothing);
  it is dropped only when the queue stays full for SlowReaderSeconds. What
  a peer sends is logged only once checked, within a budget of 20 lines a second per connection and
  20 per peer address (zPeerLogs), and every line peers cause (reports of
  held-back lines included) within one budget of 20 lines a second for the
  whole server.

  For tests and fuzzing, OpenDetached opens without sockets, SetSendHook
  takes what would be sent (connection id; -1 all; -2 the announcement),
  HandleString feeds one received message in and HandleConnectionClosed
  tells of a connection that went away.
*/
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/zautoref.h"
#include "kernel/zipcaddress.h"
#include "kernel/zlogbudget.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "network/zguid.h"
#include "kernel/zpeerlogs.h"
#include "network/zsessionattrpool.h"
#include "network/zsessionclientcontext.h"

class zIpcPeer;
class zIpcServer;
class zNetClient;
class zNetServer;

class zSessionServer : public zRoot {
 public:
  // Connections that may wait unjoined beyond the maximum number of clients.
  static constexpr int ExtraConnections = 8;
  // The send hook's connection id for the announcement datagram.
  static constexpr int BroadcastId = -2;
  // Descriptors kept for the rest of the program when a maximum is checked against the descriptor limit.
  static constexpr int DescriptorReserve = 64;
  // Server attributes of the host's own that always have room.
  static constexpr int MaxHostAttrs = zSessionAttrPool::DefaultMaxAttrs;
  // Most server attributes of a lobby of `clients`: the host's own, the two counts and, for every client, its status
  // and attributes.
  static constexpr long long MaxServerAttrsFor(long long clients) {
    return MaxHostAttrs + 2 + clients * (1 + zSessionClientContext::MaxClientAttrs);
  }
  // Largest maximum whatever the descriptor limit: where the counts of attributes and descriptors still fit an int.
  static constexpr int MaxCountable = (int)((0x7fffffffLL - MaxHostAttrs - 2) / (1 + zSessionClientContext::MaxClientAttrs));
  // Seconds within which a member whose machine vanished is dropped, unless set.
  static constexpr double DefaultVanishTimeout = 12.0;
  // Each connection's send queue in bytes, and how long it may stay full before the client is dropped.
  static constexpr int SendQueueBytes = 256 * 1024;
  static constexpr double SlowReaderSeconds = 5.0;
  // Least seconds between two answers to one connection's "~queryserverattrs".
  static constexpr double QueryInterval = 1.0;
  // Least seconds between two takings of one member's attributes into the server attributes.
  static constexpr double MirrorInterval = 0.1;
  // Most members whose changed attributes one Trigger takes into the server attributes (they take turns).
  static constexpr int MirrorsPerFrame = 16;
  // Bytes all connections together are handed in one Trigger, about: the changes
  // go out in slices of this divided by the number of connections, and the
  // pieces of whole lists within it.
  static constexpr int SendBytesPerFrame = 1024 * 1024;
  // Most bytes of received messages one Trigger handles (the connections take turns).
  static constexpr int ReceiveBytesPerFrame = 256 * 1024;
  // Most attribute writes one Trigger spends on positions that moved (a departure
  // at position 0 moves every later one; the rest follow in the next Triggers).
  static constexpr int RewritesPerFrame = 512;
  // Bytes of whole lists all connections together are handed in one Trigger, about.
  static constexpr int ListBytesPerFrame = SendBytesPerFrame / 4;
  // Most connections one Trigger hands their batches of changes (the others get theirs, behind, in the next Triggers).
  static constexpr int ConnectionsServedPerFrame = 256;
  // Most attributes one Trigger looks at for the whole lists that go out in pieces.
  static constexpr int ListScanPerFrame = 64 * 1024;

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
  // Sets the maximum number of clients (asserted > 0) and rewrites the player attributes; above GetLargestMaxNumClients false (logged), nothing changes.
  bool SetMaxNumClients(int num);
  // True when the last maximum asked for was refused (cleared by one accepted).
  bool IsMaxNumClientsRefused() const { return this->maxRefused; }
  // Descriptors a maximum of `num` clients needs: the lobby's connections, the game's and DescriptorReserve.
  static int DescriptorsFor(int num);
  // The largest maximum accepted now: the most clients whose connections the descriptor limit holds.
  static int GetLargestMaxNumClients();
  // Sets the vanish time in seconds (at least 3); connections accepted from now on.
  void SetVanishTimeout(double seconds);
  // The vanish time in seconds.
  double GetVanishTimeout() const { return this->vanishTimeout; }
  // The maximum number of clients.
  int GetMaxNumClients() const { return this->maxNumClients; }
  // Sets a server attribute (both asserted non-null) and marks the attributes for sending.
  void SetServerAttr(const char* name, const char* val);
  // A server attribute's value, or null.
  const char* GetServerAttr(const char* name) const { return this->serverAttrs.Get(name); }
  // The server attributes.
  const zSessionAttrPool& GetServerAttrs() const { return this->serverAttrs; }

  // Opens the session: clients root, sockets, a new session identifier; false (logged, still closed) when the session port cannot be bound.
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
  // Opens the net server, sends "~start" to the joined clients and opens the net client; false (logged) when they are
  // missing or open, or the game port does not open (nothing is sent then).
  bool Start();
  // The session identifier.
  const zGuid& GetSessionGuid() const { return this->sessionGuid; }

  // Sets the server's clock in seconds.
  void SetTime(double t) { this->time = t; }
  // The server's clock in seconds.
  double GetTime() const { return this->time; }
  // Handles the queued messages, announces, kicks clients over the maximum, sends the changed attributes.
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
  // Per connection: its traffic limits and whether it missed updates.
  struct Conn {
    double lastQuery = -1e30;
    bool queryPending = false;
    double lastMirror = -1e30;
    bool mirrorPending = false;
    // Missed updates (its queue refused some); gets a whole list once its queue drained.
    bool resync = false;
    // A whole list going out in pieces: the attributes changed after stamp `passFrom`, from `cursor` on; the
    // stamp when it started; whether the connection missed updates since then.
    bool inPass = false;
    uint64_t passFrom = 0;
    uint64_t passStart = 0;
    uint64_t cursor = 0;
    bool missedInPass = false;
  };
  // Sends every server attribute to `clientId` (-1: all) as one batch; the bytes sent.
  size_t SendServerAttrs(int clientId);
  // Sends the attributes changed since the last call to every connection as one batch of at most about `most` bytes (the rest waits).
  void SendChangedAttrs(size_t most);
  // Sends the messages of `batch` (each with its NUL) to `clientId` (-1: all) in as few sends as fit the queue.
  void SendBatch(int clientId, const std::string& batch);
  // SendBatch without the send hook: the sockets only.
  void SendPieces(int clientId, const std::string& batch);
  // Sends `clientId` the batches of changes it has not got yet, as one.
  void DeliverBatches(int clientId);
  // Hands the batches of changes to at most ConnectionsServedPerFrame connections, in turns, and drops those all got.
  void ServeBatches();
  // Appends "~serverattr <name> [<val>]" with its NUL to `batch`; false when it is too long to send.
  static bool AppendAttr(std::string& batch, const char* name, const char* val);
  // The state of connection `clientId`, made on first use.
  Conn& ConnFor(int clientId);
  // The budget to log a line about `clientId` through, or null when spent.
  zLogBudget* Log(int clientId);
  // Answers the pending questions, mirrors pending attributes and resends to drained slow readers, within the limits.
  void ServeConnections();
  // Sends connections in a pass their next pieces, in turns, within the frame's budgets.
  void ServePasses();
  // Starts a whole list for `conn` (the attributes changed after `from`; 0: all).
  void StartPass(Conn& conn, uint64_t from);
  // The current steady-clock time in seconds (the traffic limits do not follow the driven clock).
  static double Now();
  // A join request.
  void HandleJoinSessionRequest(int clientId, const char* guid);
  // A leave request.
  void HandleLeaveSessionRequest(int clientId, const char* guid);
  // A client attribute.
  void HandleClientAttr(int clientId, const char* guid, const char* name, const char* val);
  // Sets a server attribute the server maintains; marks it for sending only when the value changed.
  void WriteServerAttr(const char* name, const char* val);
  // Marks `name` for sending at the end of the Trigger.
  void MarkChanged(const char* name);
  // Takes the changed attributes of the members whose turn it is into the server attributes (at most MirrorsPerFrame).
  void MirrorPending(double now);
  // Writes "NumPlayers" for `clients` joined clients (-1: counts them).
  void UpdateNumPlayers(int clients = -1);
  // Writes the per-position client attributes of every position from `from` on.
  void UpdateClientAttrs(int from = 0);
  // Rewrites the positions from `from` on: at once, or inside a Trigger marks them for FlushRewrites (many departures,
  // one rewrite of each position).
  // `clients`: the number of joined clients when the caller knows it (-1: counts them).
  void RewriteFrom(int from, int clients = -1);
  // Rewrites the positions that waited for it.
  void FlushRewrites();
  // Removes what position `pos` mirrored before and no longer has, then writes its status and its client's attributes.
  void MirrorPosition(int pos, zSessionClientContext* client);
  // Removes what position `pos` mirrored.
  void ClearPosition(int pos);
  // The position of `client`, or -1.
  int PositionOf(const zSessionClientContext* client) const;
  // The position of `client` (-1 when it is none) and, in `count`, the number of joined clients: one walk.
  int PositionAndCount(const zSessionClientContext* client, int& count) const;
  // Drops the record `client` (a leave, a kick, a closed connection) and rewrites the positions from its own.
  void DropClient(zSessionClientContext* client);
  // The first record with `guid` joined on `clientId`, or null.
  zSessionClientContext* FindClient(int clientId, const char* guid) const;
  // The record joined on `clientId`, or null.
  zSessionClientContext* RecordOf(int clientId) const;
  // Forgets the record joined on `clientId` and its identifier.
  void ForgetRecord(int clientId);
  // Logs that a client attribute of the record on `clientId` was refused (once per record).
  void LogRefusedAttr(int clientId, zSessionClientContext* client, const char* name);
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
  // The largest maximum accepted so far (the positions whose status may be set).
  int highestMaxNumClients;
  bool maxRefused;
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
  // Inside Trigger: positions are marked for rewriting (`dirty`), and rewritten
  // in turns from `rewriteCursor`, within `rewriteBudget` attribute writes a Trigger.
  bool inTrigger;
  std::vector<char> dirty;
  int numDirty;
  int rewriteCursor;
  int rewriteBudget;
  std::function<void(int, const char*)> sendHook;
  // Every line peers cause, reports included; the lines about each connection
  // and peer address, and the lines of sending to all, pass it too.
  zLogBudget peerLog;
  zPeerLogs connectionLogs;
  zLogBudget sendAllLog;
  // Connections the messaging server dropped, and those that missed updates (reused by every Trigger).
  std::vector<int> closedClients;
  std::vector<int> overflowed;
  std::map<int, Conn> conns;
  // Per position: the names mirrored from its client (besides the status), and the connection it held at the last sending (-1: none).
  std::vector<std::vector<std::string>> mirrored;
  // The connection id whose member is mirrored first in the next Trigger, and whose pass goes first.
  int nextMirror;
  int nextPass;
  std::vector<int> sentOccupant;
  // Per position, the connection whose client's values it holds now (-1: none).
  std::vector<int> occupant;
  // The record joined on each connection (a record that goes, however, clears its entry).
  std::unordered_map<int, std::unique_ptr<zRef<zSessionClientContext>>> records;
  // The identifier each record joined with, by connection, and the connection each identifier is joined on: a
  // join finds a taken identifier without a walk over the clients.
  std::unordered_map<int, std::string> recordGuids;
  std::unordered_map<std::string, int> guidHolders;
  // The batches of changes not every connection got yet, in order, and per connection the next it gets.
  struct Batch {
    uint64_t seq;
    std::string bytes;
  };
  std::deque<Batch> outBatches;
  uint64_t nextBatchSeq;
  // The first batch of this Trigger (where a connection first seen now starts).
  uint64_t frameFirstBatch;
  std::unordered_map<int, uint64_t> batchNext;
  // The connection id served first in the next Trigger, and the ids of the open connections (reused).
  int nextServe;
  std::vector<int> connectionIds;
  double vanishTimeout;
};
