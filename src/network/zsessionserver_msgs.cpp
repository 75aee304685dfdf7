// The session server's received messages and the per-position attributes.
#include <algorithm>
#include <cstring>

#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "network/znetmessage.h"
#include "network/zsessionclientcontext.h"
#include "network/zsessionserver.h"

void zSessionServer::HandleString(int clientId, const char* str) {
  z_assert(str);
  if (!this->isOpen) return;
  // Nothing a peer sent reaches the log before it is checked; what is logged
  // is the message as read, and each connection's lines stay within its budget.
  zLogBudget& log = this->connectionLogs.For(clientId);
  zNetMessage msg(str);
  if (msg.Is("")) return;
  if (msg.Is("~queryserverattrs")) {
    log.Print("zSessionServer: msg on server channel: ~queryserverattrs\n");
    if (!this->batching) {
      this->SendServerAttrs(clientId);
    } else if (std::find(this->queriesPending.begin(), this->queriesPending.end(), clientId) ==
               this->queriesPending.end()) {
      this->queriesPending.push_back(clientId);
    }
    return;
  }
  const bool join = msg.Is("~joinsession");
  const bool leave = msg.Is("~leavesession");
  const bool attr = msg.Is("~clientattr");
  if (!join && !leave && !attr) {
    log.Print("zSessionServer: message '%s' from connection %d ignored\n",
              zNetMessage::Printable(msg.GetKeyword(), 32).Get(), clientId);
    return;
  }
  zString guid;
  if (!msg.NextToken(guid)) return;
  if (!zGuid::IsValidText(guid.Get())) {
    log.Print("zSessionServer: '%s' with a malformed identifier from connection %d ignored\n", msg.GetKeyword(),
              clientId);
    return;
  }
  if (join) {
    log.Print("zSessionServer: msg on server channel: ~joinsession %s\n", guid.Get());
    this->HandleJoinSessionRequest(clientId, guid.Get());
  } else if (leave) {
    log.Print("zSessionServer: msg on server channel: ~leavesession %s\n", guid.Get());
    this->HandleLeaveSessionRequest(clientId, guid.Get());
  } else {
    zString name, value;
    if (!msg.NextToken(name) || !msg.NextValue(value)) return;
    if (!zNetMessage::IsValidName(name.Get()) || !zNetMessage::IsValidValue(value.Get())) {
      log.Print("zSessionServer: client attribute with a name over %d or a value over %d characters ignored\n",
                zNetMessage::MaxNameLength, zNetMessage::MaxValueLength);
      return;
    }
    log.Print("zSessionServer: msg on server channel: ~clientattr %s %s [%s]\n", guid.Get(), name.Get(), value.Get());
    this->HandleClientAttr(clientId, guid.Get(), name.Get(), value.Get());
  }
}

void zSessionServer::HandleConnectionClosed(int clientId) {
  if (!this->isOpen) return;
  // One record per connection at most (a second join on it is denied).
  if (this->refClientContexts.isvalid()) {
    for (zRoot* c = this->refClientContexts.get()->GetHead(); c; c = c->GetSucc()) {
      zSessionClientContext* client = static_cast<zSessionClientContext*>(c);
      if (client->GetIpcClientId() != clientId) continue;
      this->connectionLogs.For(clientId).Print("zSessionServer: connection %d closed, client %s dropped\n", clientId,
                                               client->GetGuid().Get());
      client->Release();
      this->UpdateNumPlayers();
      this->UpdateClientAttrs();
      break;
    }
  }
  this->queriesPending.erase(std::remove(this->queriesPending.begin(), this->queriesPending.end(), clientId),
                             this->queriesPending.end());
  this->connectionLogs.Forget(clientId);
}

zSessionClientContext* zSessionServer::FindClient(int clientId, const char* guid) const {
  if (!this->refClientContexts.isvalid()) return nullptr;
  for (zRoot* c = this->refClientContexts.get()->GetHead(); c; c = c->GetSucc()) {
    zSessionClientContext* client = static_cast<zSessionClientContext*>(c);
    if (client->GetIpcClientId() == clientId && 0 == strcmp(client->GetGuid().Get(), guid)) return client;
  }
  return nullptr;
}

void zSessionServer::HandleJoinSessionRequest(int clientId, const char* guid) {
  zLogBudget& log = this->connectionLogs.For(clientId);
  log.Print("zSessionServer::HandleJoinSessionRequest(%d, %s)\n", clientId, guid);
  if (this->GetNumClients() >= this->maxNumClients) {
    this->Send(clientId, "~joindenied");
    return;
  }
  for (int i = 0; i < this->GetNumClients(); i++) {
    const zSessionClientContext* client = this->GetClientAt(i);
    if (client->GetIpcClientId() == clientId) {
      log.Print("zSessionServer: connection %d already holds a client record, join denied\n", clientId);
      this->Send(clientId, "~joindenied");
      return;
    }
    // Records of closed connections are gone, so this is a live one: the
    // identifier is taken (a client that dropped may join again once its
    // old connection is seen closed).
    if (0 == strcmp(client->GetGuid().Get(), guid)) {
      log.Print("zSessionServer: client %s is joined on connection %d already, join on connection %d denied\n", guid,
                client->GetIpcClientId(), clientId);
      this->Send(clientId, "~joindenied");
      return;
    }
  }
  zString path;
  path.Format("%s/client%d", this->refClientContexts.get()->GetFullName().Get(), this->uniqueClientId++);
  zSessionClientContext* client = static_cast<zSessionClientContext*>(zKernelServer::ks->New("zsessionclientcontext", path.Get()));
  client->SetIpcClientId(clientId);
  client->SetGuid(guid);
  client->SetJoinTime(this->time);
  this->Send(clientId, "~joinaccepted");
  this->UpdateNumPlayers();
  this->UpdateClientAttrs();
}

void zSessionServer::HandleLeaveSessionRequest(int clientId, const char* guid) {
  this->connectionLogs.For(clientId).Print("zSessionServer::HandleLeaveSessionRequest(%d, %s)\n", clientId, guid);
  zSessionClientContext* client = this->FindClient(clientId, guid);
  if (!client) return;
  client->Release();
  this->UpdateNumPlayers();
  this->UpdateClientAttrs();
}

void zSessionServer::HandleClientAttr(int clientId, const char* guid, const char* name, const char* val) {
  zSessionClientContext* client = this->FindClient(clientId, guid);
  if (client) client->GetClientAttrs().Set(name, val);
  if (this->batching) {
    this->clientAttrsPending = true;
  } else {
    this->UpdateClientAttrs();
  }
}

void zSessionServer::UpdateNumPlayers() { this->WriteServerAttr("NumPlayers", zString(this->GetNumClients() + 1).Get()); }

void zSessionServer::UpdateClientAttrs() {
  const int num = this->GetNumClients();
  zString name;
  for (int i = 0; i < num; i++) {
    zSessionClientContext* client = this->GetClientAt(i);
    name.Format("Client%d_Status", i);
    this->WriteServerAttr(name.Get(), "joined");
    const zSessionAttrPool& attrs = client->GetClientAttrs();
    for (int a = 0; a < attrs.GetNumAttrs(); a++) {
      const char* an;
      const char* av;
      attrs.GetAt(a, an, av);
      name.Format("Client%d_%s", i, an);
      this->WriteServerAttr(name.Get(), av);
    }
  }
  for (int i = num; i < this->maxNumClients; i++) {
    name.Format("Client%d_Status", i);
    this->WriteServerAttr(name.Get(), "open");
  }
}
