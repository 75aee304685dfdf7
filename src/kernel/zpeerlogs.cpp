// Log budgets per connection and per peer address.
#include "kernel/zpeerlogs.h"

#include <arpa/inet.h>
#include <netinet/in.h>

// A null owner becomes empty, since it prefixes every label; until SetOverall, new budgets get a
// null parent.
zPeerLogs::zPeerLogs(const char* owner, int peerLines, double peerWindow)
    : owner(owner ? owner : ""), peerLines(peerLines), peerWindow(peerWindow), overall(nullptr), droppedHeldBack(0) {}

void zPeerLogs::SetOverall(zLogBudget* budget) {
  this->overall = budget;
  for (auto& p : this->peers) p.second.SetParent(budget);
  for (auto& c : this->connections) this->Link(c.first, c.second);
}

void zPeerLogs::DropPeers() {
  // The connections' budgets point at the address budgets: they report to the overall one from now on.
  for (auto& c : this->connections) c.second.SetParent(this->overall);
  // Each held-back count is added to droppedHeldBack before its budget goes, so
  // GetPeerLinesHeldBack still counts it.
  for (auto& p : this->peers) {
    p.second.Flush();
    this->droppedHeldBack += p.second.GetTotalHeldBack();
  }
  this->peers.clear();
}

// Each connection is relinked before its flush, so it has its current parent when flushed.
void zPeerLogs::DropConnections() {
  for (auto& c : this->connections) {
    this->Link(c.first, c.second);
    c.second.Flush();
  }
  this->connections.clear();
}

long long zPeerLogs::GetPeerLinesHeldBack() const {
  long long n = this->droppedHeldBack;
  for (const auto& p : this->peers) n += p.second.GetTotalHeldBack();
  return n;
}

// At MaxPeers * 16 known addresses a new client id clears the whole map; an id already present is
// just updated.
void zPeerLogs::SetAddr(int clientId, uint32_t addr) {
  if (this->addrs.size() >= (size_t)MaxPeers * 16 && !this->addrs.count(clientId)) this->addrs.clear();
  this->addrs[clientId] = addr;
}

// Addresses are in network byte order, as s_addr takes them. Reaching MaxPeers drops every peer
// budget before the new one is made; the label reads '?' when inet_ntop fails.
zLogBudget& zPeerLogs::PeerFor(uint32_t addr) {
  auto peer = this->peers.find(addr);
  if (peer != this->peers.end()) return peer->second;
  if ((int)this->peers.size() >= MaxPeers) this->DropPeers();
  in_addr a;
  a.s_addr = addr;
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a, text, sizeof(text));
  zString label;
  label.Format("%s: peer %s", this->owner.Get(), text);
  zLogBudget& budget = this->peers.emplace(addr, zLogBudget(label.Get(), this->peerLines, this->peerWindow)).first->second;
  budget.SetParent(this->overall);
  return budget;
}

// An unknown client id and address 0 both link to the overall budget.
void zPeerLogs::Link(int clientId, zLogBudget& budget) {
  const auto found = this->addrs.find(clientId);
  const uint32_t addr = found == this->addrs.end() ? 0 : found->second;
  budget.SetParent(addr != 0 ? &this->PeerFor(addr) : this->overall);
}

// A new connection at maxConnections drops all existing ones first. Linking on every call lets an
// address set later take effect.
zLogBudget* zPeerLogs::For(int clientId) {
  auto found = this->connections.find(clientId);
  if (found == this->connections.end()) {
    if ((int)this->connections.size() >= this->maxConnections) this->DropConnections();
    zString label;
    label.Format("%s: connection %d", this->owner.Get(), clientId);
    found = this->connections.emplace(clientId, zLogBudget(label.Get())).first;
  }
  this->Link(clientId, found->second);
  return &found->second;
}

void zPeerLogs::Forget(int clientId) {
  auto found = this->connections.find(clientId);
  if (found != this->connections.end()) {
    this->Link(clientId, found->second);
    found->second.Flush();
    this->connections.erase(found);
  }
  // The address is forgotten even for an id that has no connection budget.
  this->addrs.erase(clientId);
}

// Connections go first: relinking them can create peer budgets, which DropPeers then removes.
void zPeerLogs::Clear() {
  this->DropConnections();
  this->DropPeers();
  this->addrs.clear();
}
