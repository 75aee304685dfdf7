/*
  zPeerLogs: the log budgets of a server's connections, one per connection
  and one per peer address, so that neither one connection nor a peer that
  reconnects in a loop (a fresh connection, a fresh budget) can fill the
  log. A line is logged when both budgets allow it:

      zPeerLogs logs("zSessionServer");
      logs.SetAddr(clientId, ipcServer->GetPeerAddr(clientId));
      if (zLogBudget* log = logs.For(clientId)) log->Print("zSessionServer: ...\n");
      logs.Forget(clientId);   // the connection closed

  A connection whose address is unknown (0) has only its own budget.
  Connection budgets allow zLogBudget::DefaultLines lines a second each,
  address budgets as many lines per window as the owner asks for (the
  same unless it asks, as the remote console does); what they held
  back is reported by a later line ("zSessionServer: peer 10.0.0.7: 57 lines
  not logged"). At most MaxPeers address budgets are kept.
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

  // Budgets whose report lines start with `owner`; each address may log `peerLines` per `peerWindow` seconds.
  explicit zPeerLogs(const char* owner, int peerLines = zLogBudget::DefaultLines, double peerWindow = 1.0);

  // Tells the peer address (network byte order, 0: unknown) of connection `clientId`.
  void SetAddr(int clientId, uint32_t addr);
  // True when the address of `clientId` was told.
  bool HasAddr(int clientId) const { return this->addrs.count(clientId) != 0; }
  // The budget to log a line about `clientId` through, or null when its address's budget is spent.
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

  zString owner;
  int peerLines;
  double peerWindow;
  // Lines held back by address budgets dropped since.
  long long droppedHeldBack;
  zLogBudgetMap connections;
  std::map<int, uint32_t> addrs;
  std::map<uint32_t, zLogBudget> peers;
};
