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
  z_printf("zSessionServer: msg on server channel: %.600s\n", str);
  zNetMessage msg(str);
  if (msg.Is("~queryserverattrs")) {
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
  if (!join && !leave && !attr) return;
  zString guid;
  if (!msg.NextToken(guid)) return;
  if (!zGuid::IsValidText(guid.Get())) {
    z_printf("zSessionServer: '%s' with a malformed identifier from connection %d ignored\n", msg.GetKeyword(),
             clientId);
    return;
  }
  if (join) {
    this->HandleJoinSessionRequest(clientId, guid.Get());
  } else if (leave) {
    this->HandleLeaveSessionRequest(clientId, guid.Get());
  } else {
    zString name, value;
    if (!msg.NextToken(name) || !msg.NextValue(value)) return;
    if (!zNetMessage::IsValidName(name.Get()) || !zNetMessage::IsValidValue(value.Get())) {
      z_printf("zSessionServer: client attribute with a name over %d or a value over %d characters ignored\n",
               zNetMessage::MaxNameLength, zNetMessage::MaxValueLength);
      return;
    }
    this->HandleClientAttr(clientId, guid.Get(), name.Get(), value.Get());
  }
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
  z_printf("zSessionServer::HandleJoinSessionRequest(%d, %s)\n", clientId, guid);
  if (this->GetNumClients() >= this->maxNumClients) {
    this->Send(clientId, "~joindenied");
    return;
  }
  for (int i = 0; i < this->GetNumClients(); i++) {
    if (this->GetClientAt(i)->GetIpcClientId() == clientId) {
      z_printf("zSessionServer: connection %d already holds a client record, join denied\n", clientId);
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
  z_printf("zSessionServer::HandleLeaveSessionRequest(%d, %s)\n", clientId, guid);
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

void zSessionServer::UpdateNumPlayers() { this->SetServerAttr("NumPlayers", zString(this->GetNumClients() + 1).Get()); }

void zSessionServer::UpdateClientAttrs() {
  const int num = this->GetNumClients();
  zString name;
  for (int i = 0; i < num; i++) {
    zSessionClientContext* client = this->GetClientAt(i);
    name.Format("Client%d_Status", i);
    this->SetServerAttr(name.Get(), "joined");
    const zSessionAttrPool& attrs = client->GetClientAttrs();
    for (int a = 0; a < attrs.GetNumAttrs(); a++) {
      const char* an;
      const char* av;
      attrs.GetAt(a, an, av);
      name.Format("Client%d_%s", i, an);
      this->SetServerAttr(name.Get(), av);
    }
  }
  for (int i = num; i < this->maxNumClients; i++) {
    name.Format("Client%d_Status", i);
    this->SetServerAttr(name.Get(), "open");
  }
}
