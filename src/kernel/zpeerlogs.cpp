// Log budgets per connection and per peer address.
#include "kernel/zpeerlogs.h"

#include <arpa/inet.h>
#include <netinet/in.h>

zPeerLogs::zPeerLogs(const char* owner, int peerLines, double peerWindow)
    : owner(owner ? owner : ""), peerLines(peerLines), peerWindow(peerWindow), droppedHeldBack(0), connections(owner) {}

void zPeerLogs::DropPeers() {
  for (auto& p : this->peers) {
    p.second.Flush();
    this->droppedHeldBack += p.second.GetTotalHeldBack();
  }
  this->peers.clear();
}

long long zPeerLogs::GetPeerLinesHeldBack() const {
  long long n = this->droppedHeldBack;
  for (const auto& p : this->peers) n += p.second.GetTotalHeldBack();
  return n;
}

void zPeerLogs::SetAddr(int clientId, uint32_t addr) {
  if (this->addrs.size() >= (size_t)MaxPeers * 16 && !this->addrs.count(clientId)) this->addrs.clear();
  this->addrs[clientId] = addr;
}

zLogBudget* zPeerLogs::For(int clientId) {
  const auto found = this->addrs.find(clientId);
  const uint32_t addr = found == this->addrs.end() ? 0 : found->second;
  if (addr != 0) {
    auto peer = this->peers.find(addr);
    if (peer == this->peers.end()) {
      if ((int)this->peers.size() >= MaxPeers) this->DropPeers();
      in_addr a;
      a.s_addr = addr;
      char text[INET_ADDRSTRLEN] = "?";
      inet_ntop(AF_INET, &a, text, sizeof(text));
      zString label;
      label.Format("%s: peer %s", this->owner.Get(), text);
      peer = this->peers.emplace(addr, zLogBudget(label.Get(), this->peerLines, this->peerWindow)).first;
    }
    if (!peer->second.Allow()) return nullptr;
  }
  return &this->connections.For(clientId);
}

void zPeerLogs::Forget(int clientId) {
  this->connections.Forget(clientId);
  this->addrs.erase(clientId);
}

void zPeerLogs::Clear() {
  this->connections.Clear();
  this->DropPeers();
  this->addrs.clear();
}
