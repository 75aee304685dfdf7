/*
  zPeerLogs: the log budgets of a server's connections, one per connection
  and one per peer address, so that neither one connection nor a peer that
  reconnects in a loop (a fresh connection, a fresh budget) can fill the
  log. A line is logged when both budgets allow it (the connection's is
  asked first, then its address's):

      zPeerLogs logs("zSessionServer");
      logs.SetOverall(&allPeers);   // optional: one budget for the whole server
      logs.SetAddr(clientId, ipcServer->GetPeerAddr(clientId));
      if (zLogBudget* log = logs.For(clientId)) log->Print("zSessionServer: ...\n");
      logs.Forget(clientId);   // the connection closed

  A connection whose address is unknown (0) has only its own budget.
  Connection budgets allow zLogBudget::DefaultLines lines a second each,
  address budgets as many lines per window as the owner asks for (the
  same unless it asks, as the remote console does); what they held
  back is reported by a later line ("zSessionServer: peer 10.0.0.7: 57 lines
  not logged"). At most MaxPeers address budgets and MaxConnections
  connection budgets are kept (an owner that holds more connections at
  once raises the latter with SetMaxConnections, so that its connections
  keep their budgets instead of all being dropped over and over).

  With an overall budget (SetOverall) every line and every report line of
  these budgets passes it too, so that any number of addresses and
  connections together log no more than it allows; a report it refuses is
  counted in its own report.
*/
#pragma once

#include <cstdint>
#include <map>

#include "kernel/zlogbudget.h"
#include "util/zstring.h"

class zPeerLogs {
 public:
  // Most address budgets (and remembered addresses) kept; beyond that all are reported and dropped.
  static constexpr int MaxPeers = 256;
  // Most connection budgets kept; beyond that all are reported and dropped.
  static constexpr int MaxConnections = zLogBudgetMap::MaxBudgets;

  // Budgets whose report lines start with `owner`; each address may log `peerLines` per `peerWindow` seconds.
  explicit zPeerLogs(const char* owner, int peerLines = zLogBudget::DefaultLines, double peerWindow = 1.0);
  zPeerLogs(const zPeerLogs&) = delete;
  zPeerLogs& operator=(const zPeerLogs&) = delete;

  // Keeps up to `n` connection budgets (never fewer than MaxConnections).
  void SetMaxConnections(int n) { this->maxConnections = n > MaxConnections ? n : MaxConnections; }
  // Every line and report of these budgets passes `overall` too (null: none); the owner keeps it alive.
  void SetOverall(zLogBudget* overall);
  // Tells the peer address (network byte order, 0: unknown) of connection `clientId`.
  void SetAddr(int clientId, uint32_t addr);
  // True when the address of `clientId` was told.
  bool HasAddr(int clientId) const { return this->addrs.count(clientId) != 0; }
  // The budget to log a line about `clientId` through (it asks the address's and the overall budget too); never null.
  zLogBudget* For(int clientId);
  // The connection closed: reports what its budget held back and forgets it.
  void Forget(int clientId);
  // Reports and drops every budget.
  void Clear();
  // Lines the address budgets held back since construction.
  long long GetPeerLinesHeldBack() const;

 private:
  // Reports and drops every address budget, keeping their held-back counts.
  void DropPeers();
  // Reports and drops every connection budget.
  void DropConnections();
  // The budget of address `addr` (not 0), made on first use.
  zLogBudget& PeerFor(uint32_t addr);
  // Points `budget` of connection `clientId` at the budget above it (its address's, else the overall one).
  void Link(int clientId, zLogBudget& budget);

  zString owner;
  int peerLines;
  double peerWindow;
  zLogBudget* overall;
  // Lines held back by address budgets dropped since.
  long long droppedHeldBack;
  int maxConnections = MaxConnections;
  std::map<int, zLogBudget> connections;
  std::map<int, uint32_t> addrs;
  std::map<uint32_t, zLogBudget> peers;
};
