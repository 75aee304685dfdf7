/*
  zsessionclientcontext (zSessionClientContext): the session server's record
  of one joined client, a child "client<n>" of "/sys/share/session/clients".
  It holds the connection the client joined on, the client's identifier,
  the attributes the client sent (at most MaxClientAttrs; the server logs
  a refused one, through its budgets) and the server clock at the join. Scripts read the attributes:

      /sys/share/session/clients/client0.getclientattr PlayerName
*/
#pragma once

#include "kernel/zroot.h"
#include "network/zguid.h"
#include "network/zsessionattrpool.h"

class zSessionClientContext : public zRoot {
 public:
  // Most attributes one client may have.
  static constexpr int MaxClientAttrs = 32;

  // A record with connection id 0 and the all-zero identifier.
  zSessionClientContext();

  // Sets the connection id the client joined on.
  void SetIpcClientId(int id) { this->ipcClientId = id; }
  // The connection id the client joined on.
  int GetIpcClientId() const { return this->ipcClientId; }
  // Sets the client identifier (asserted non-null).
  void SetGuid(const char* guid);
  // The client identifier.
  const zGuid& GetGuid() const { return this->guid; }
  // Sets the server clock at the join.
  void SetJoinTime(double t) { this->joinTime = t; }
  // The server clock at the join.
  double GetJoinTime() const { return this->joinTime; }
  // The client's attributes.
  zSessionAttrPool& GetClientAttrs() { return this->clientAttrs; }
  // True once the server logged a refused attribute of this client (it logs one per record).
  bool IsRefusalLogged() const { return this->refusalLogged; }
  // Marks a refused attribute as logged.
  void SetRefusalLogged() { this->refusalLogged = true; }

 private:
  int ipcClientId;
  bool refusalLogged;
  zGuid guid;
  zSessionAttrPool clientAttrs;
  double joinTime;
};
