// The session server's received messages and the per-position attributes.
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "kernel/zipcserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "network/znetmessage.h"
#include "network/zsessionclientcontext.h"
#include "network/zsessionserver.h"

void zSessionServer::HandleString(int clientId, const char* str) {
  z_assert(str);
  if (!this->isOpen) return;
  // Nothing a peer sent reaches the log before it is checked; what is logged
  // is the message as read, and each connection's and each peer address's
  // lines stay within their budgets.
  zNetMessage msg(str);
  if (msg.Is("")) return;
  if (msg.Is("~queryserverattrs")) {
    if (zLogBudget* log = this->Log(clientId)) log->Print("zSessionServer: msg on server channel: ~queryserverattrs\n");
    if (!this->batching) {
      this->SendServerAttrs(clientId);
    } else {
      // Answered by the end of the Trigger, at most once per QueryInterval.
      this->ConnFor(clientId).queryPending = true;
    }
    return;
  }
  const bool join = msg.Is("~joinsession");
  const bool leave = msg.Is("~leavesession");
  const bool attr = msg.Is("~clientattr");
  if (!join && !leave && !attr) {
    if (zLogBudget* log = this->Log(clientId)) {
      log->Print("zSessionServer: message '%s' from connection %d ignored\n",
                 zNetMessage::Printable(msg.GetKeyword(), 32).Get(), clientId);
    }
    return;
  }
  zString guid;
  if (!msg.NextToken(guid)) return;
  if (!zGuid::IsValidText(guid.Get())) {
    if (zLogBudget* log = this->Log(clientId)) {
      log->Print("zSessionServer: '%s' with a malformed identifier from connection %d ignored\n", msg.GetKeyword(),
                 clientId);
    }
    return;
  }
  if (join) {
    if (zLogBudget* log = this->Log(clientId)) log->Print("zSessionServer: msg on server channel: ~joinsession %s\n", guid.Get());
    this->HandleJoinSessionRequest(clientId, guid.Get());
  } else if (leave) {
    if (zLogBudget* log = this->Log(clientId)) log->Print("zSessionServer: msg on server channel: ~leavesession %s\n", guid.Get());
    this->HandleLeaveSessionRequest(clientId, guid.Get());
  } else {
    zString name, value;
    if (!msg.NextToken(name) || !msg.NextValue(value)) return;
    if (!zNetMessage::IsValidName(name.Get()) || !zNetMessage::IsValidValue(value.Get())) {
      if (zLogBudget* log = this->Log(clientId)) {
        log->Print("zSessionServer: client attribute with a name over %d or a value over %d characters ignored\n",
                   zNetMessage::MaxNameLength, zNetMessage::MaxValueLength);
      }
      return;
    }
    if (zLogBudget* log = this->Log(clientId)) {
      log->Print("zSessionServer: msg on server channel: ~clientattr %s %s [%.64s]\n", guid.Get(), name.Get(), value.Get());
    }
    this->HandleClientAttr(clientId, guid.Get(), name.Get(), value.Get());
  }
}

void zSessionServer::HandleConnectionClosed(int clientId) {
  if (!this->isOpen) return;
  // One record per connection at most (a second join on it is denied).
  if (zSessionClientContext* client = this->RecordOf(clientId)) {
    if (zLogBudget* log = this->Log(clientId)) {
      log->Print("zSessionServer: connection %d closed, client %s dropped\n", clientId, client->GetGuid().Get());
    }
    this->DropClient(client);
  }
  this->ForgetRecord(clientId);
  this->conns.erase(clientId);
  this->batchNext.erase(clientId);
  this->connectionLogs.Forget(clientId);
}

zSessionClientContext* zSessionServer::RecordOf(int clientId) const {
  const auto found = this->records.find(clientId);
  return found == this->records.end() ? nullptr : found->second->getunsafe();
}

void zSessionServer::ForgetRecord(int clientId) {
  this->records.erase(clientId);
  const auto found = this->recordGuids.find(clientId);
  if (found == this->recordGuids.end()) return;
  const auto holder = this->guidHolders.find(found->second);
  if (holder != this->guidHolders.end() && holder->second == clientId) this->guidHolders.erase(holder);
  this->recordGuids.erase(found);
}

zSessionClientContext* zSessionServer::FindClient(int clientId, const char* guid) const {
  zSessionClientContext* client = this->RecordOf(clientId);
  return (client && 0 == strcmp(client->GetGuid().Get(), guid)) ? client : nullptr;
}

int zSessionServer::PositionAndCount(const zSessionClientContext* client, int& count) const {
  count = 0;
  if (!this->refClientContexts.isvalid()) return -1;
  int pos = -1;
  for (zRoot* c = this->refClientContexts.get()->GetHead(); c; c = c->GetSucc(), count++) {
    if (c == client) pos = count;
  }
  return pos;
}

int zSessionServer::PositionOf(const zSessionClientContext* client) const {
  if (!this->refClientContexts.isvalid()) return -1;
  int pos = 0;
  for (zRoot* c = this->refClientContexts.get()->GetHead(); c; c = c->GetSucc(), pos++) {
    if (c == client) return pos;
  }
  return -1;
}

void zSessionServer::DropClient(zSessionClientContext* client) {
  // The clients are many in a big lobby: one walk finds the position and the count.
  int count = 0;
  const int pos = this->PositionAndCount(client, count);
  const int id = client->GetIpcClientId();
  client->Release();
  this->ForgetRecord(id);
  // A connection that no longer holds a record waits unjoined again.
  if (this->ipcServer) this->ipcServer->Admit(id, false);
  this->UpdateNumPlayers(count - 1);
  this->RewriteFrom(pos < 0 ? 0 : pos, count - 1);
}

void zSessionServer::RewriteFrom(int from, int clients) {
  if (!this->inTrigger) {
    this->UpdateClientAttrs(from);
    return;
  }
  if ((int)this->dirty.size() < this->highestMaxNumClients) this->dirty.resize((size_t)this->highestMaxNumClients, 0);
  // The positions of clients from `from` on, and those beyond that still hold
  // something (open positions that hold nothing stay as they are).
  if (clients < 0) clients = this->GetNumClients();
  for (int pos = from < 0 ? 0 : from; pos < (int)this->dirty.size(); pos++) {
    if (this->dirty[(size_t)pos]) continue;
    if (pos >= clients && (pos >= (int)this->occupant.size() || this->occupant[(size_t)pos] == -1) &&
        (pos >= (int)this->mirrored.size() || this->mirrored[(size_t)pos].empty())) {
      continue;
    }
    this->dirty[(size_t)pos] = 1;
    this->numDirty++;
  }
}

void zSessionServer::HandleJoinSessionRequest(int clientId, const char* guid) {
  zLogBudget* log = this->Log(clientId);
  if (log) log->Print("zSessionServer::HandleJoinSessionRequest(%d, %s)\n", clientId, guid);
  // Records of closed connections are gone, so a holder of the identifier is
  // live: the identifier is taken (a client that dropped may join again once
  // its old connection is seen closed). The count and the holder come from
  // the server's own indexes: a join costs no walk over a big lobby.
  const int count = (int)this->records.size();
  if (count >= this->maxNumClients) {
    this->Send(clientId, "~joindenied");
    return;
  }
  if (this->RecordOf(clientId)) {
    if (log) log->Print("zSessionServer: connection %d already holds a client record, join denied\n", clientId);
    this->Send(clientId, "~joindenied");
    return;
  }
  const auto holder = this->guidHolders.find(guid);
  if (holder != this->guidHolders.end()) {
    if (log) {
      log->Print("zSessionServer: client %s is joined on connection %d already, join on connection %d denied\n", guid,
                 holder->second, clientId);
    }
    this->Send(clientId, "~joindenied");
    return;
  }
  zString path;
  path.Format("%s/client%d", this->refClientContexts.get()->GetFullName().Get(), this->uniqueClientId++);
  zSessionClientContext* client = static_cast<zSessionClientContext*>(zKernelServer::ks->New("zsessionclientcontext", path.Get()));
  client->SetIpcClientId(clientId);
  client->SetGuid(guid);
  client->SetJoinTime(this->time);
  this->records[clientId] = std::make_unique<zRef<zSessionClientContext>>(client);
  this->recordGuids[clientId] = guid;
  this->guidHolders[guid] = clientId;
  if (this->ipcServer) this->ipcServer->Admit(clientId);
  this->Send(clientId, "~joinaccepted");
  this->UpdateNumPlayers(count + 1);
  // The new record is the last: only its position changes.
  this->RewriteFrom(count, count + 1);
}

void zSessionServer::HandleLeaveSessionRequest(int clientId, const char* guid) {
  if (zLogBudget* log = this->Log(clientId)) {
    log->Print("zSessionServer::HandleLeaveSessionRequest(%d, %s)\n", clientId, guid);
  }
  zSessionClientContext* client = this->FindClient(clientId, guid);
  if (!client) return;
  this->DropClient(client);
}

void zSessionServer::HandleClientAttr(int clientId, const char* guid, const char* name, const char* val) {
  zSessionClientContext* client = this->FindClient(clientId, guid);
  if (!client) return;
  if (!client->GetClientAttrs().Set(name, val)) {
    this->LogRefusedAttr(clientId, client, name);
    return;
  }
  if (this->batching) {
    // Taken into the server attributes by the end of the Trigger, at most once per MirrorInterval.
    this->ConnFor(clientId).mirrorPending = true;
  } else {
    this->MirrorPosition(this->PositionOf(client), client);
  }
}

void zSessionServer::LogRefusedAttr(int clientId, zSessionClientContext* client, const char* name) {
  // Every join makes a new record: the line goes through the connection's, its address's and the overall budget.
  if (client->IsRefusalLogged()) return;
  client->SetRefusalLogged();
  if (zLogBudget* log = this->Log(clientId)) {
    log->Print("zSessionServer: client %s: attribute '%.63s' refused, already %d attributes\n", client->GetGuid().Get(),
               name, zSessionClientContext::MaxClientAttrs);
  }
}

void zSessionServer::UpdateNumPlayers(int clients) {
  if (clients < 0) clients = this->GetNumClients();
  this->WriteServerAttr("NumPlayers", zString(clients + 1).Get());
}

void zSessionServer::UpdateClientAttrs(int from) {
  int pos = 0;
  if (this->refClientContexts.isvalid()) {
    for (zRoot* c = this->refClientContexts.get()->GetHead(); c; c = c->GetSucc(), pos++) {
      if (pos >= from) this->MirrorPosition(pos, static_cast<zSessionClientContext*>(c));
    }
  }
  // Positions without a client keep no client's values and are open, also
  // those at or beyond a lowered maximum (members' copies may still show
  // who was there).
  zString name;
  for (int i = pos > from ? pos : from; i < this->highestMaxNumClients; i++) {
    this->ClearPosition(i);
    name.Format("Client%d_Status", i);
    this->WriteServerAttr(name.Get(), "open");
  }
  // Every position from `from` on is written now.
  for (int i = from < 0 ? 0 : from; i < (int)this->dirty.size(); i++) {
    if (!this->dirty[(size_t)i]) continue;
    this->dirty[(size_t)i] = 0;
    this->numDirty--;
  }
}

void zSessionServer::MirrorPosition(int pos, zSessionClientContext* client) {
  if (pos < 0) return;
  if ((int)this->mirrored.size() <= pos) this->mirrored.resize((size_t)pos + 1);
  if ((int)this->occupant.size() <= pos) this->occupant.resize((size_t)pos + 1, -1);
  this->occupant[(size_t)pos] = client->GetIpcClientId();
  char prefix[32];
  const size_t prefixLength = (size_t)snprintf(prefix, sizeof(prefix), "Client%d_", pos);
  // The client's attribute "Status" stays with its record: the position's status is the server's.
  const zSessionAttrPool& attrs = client->GetClientAttrs();
  std::vector<std::string>& names = this->mirrored[(size_t)pos];
  const char* an;
  const char* av;
  // Mostly the position holds the names it is to hold (a member changed a value): nothing to make or remove.
  bool same = true;
  size_t n = 0;
  for (int a = 0; a < attrs.GetNumAttrs() && same; a++) {
    attrs.GetAt(a, an, av);
    if (0 == strcmp(an, "Status")) continue;
    same = n < names.size() && names[n].size() == prefixLength + strlen(an) &&
           0 == names[n].compare(prefixLength, std::string::npos, an) && 0 == names[n].compare(0, prefixLength, prefix);
    n++;
  }
  if (!same || n != names.size()) {
    std::vector<std::string> now;
    now.reserve((size_t)attrs.GetNumAttrs());
    for (int a = 0; a < attrs.GetNumAttrs(); a++) {
      attrs.GetAt(a, an, av);
      if (0 != strcmp(an, "Status")) now.emplace_back(std::string(prefix, prefixLength) + an);
    }
    // What the position mirrored before and no longer has goes first, so
    // that a store at its cap takes the new values.
    if (!names.empty()) {
      const std::unordered_set<std::string_view> keep(now.begin(), now.end());
      for (const std::string& old : names) {
        if (!keep.count(old)) this->serverAttrs.Remove(old.c_str());
      }
    }
    names.swap(now);
  }
  std::string status(prefix, prefixLength);
  status += "Status";
  this->WriteServerAttr(status.c_str(), "joined");
  n = 0;
  for (int a = 0; a < attrs.GetNumAttrs(); a++) {
    attrs.GetAt(a, an, av);
    if (0 != strcmp(an, "Status")) this->WriteServerAttr(names[n++].c_str(), av);
  }
}

void zSessionServer::ClearPosition(int pos) {
  if (pos >= 0 && pos < (int)this->occupant.size()) this->occupant[(size_t)pos] = -1;
  if (pos < 0 || pos >= (int)this->mirrored.size()) return;
  for (const std::string& old : this->mirrored[(size_t)pos]) this->serverAttrs.Remove(old.c_str());
  this->mirrored[(size_t)pos].clear();
}
