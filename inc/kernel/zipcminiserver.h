/*
  zIpcMiniServer: one client connection of a zIpcServer.

  The server's listener thread creates one, which waits in Listen for the
  next connection and joins the server's client list (under its lock) only
  once that connection is accepted. Once accepted, the
  owner's thread polls it through zIpcServer::Poll: the handshake
  "~handshake <port name>" validates it, "~close" invalidates it, and every
  other message of a validated client is queued on the server's message
  list with the client id. A Poll that returns false tells the server to
  delete the connection (closed by the client, invalidated, or a socket
  error). Messages that arrive in pieces are put together (zIpcStream).

  Sends never block the owner: what the socket does not take at once is
  kept and sent on later sends and polls; a client that lets more than
  zIpcStream::MaxPendingOut bytes pile up is dropped.

  Its log lines go through the server's listener budget until it joins the
  client list, and through the owner's budget from then on.
*/
#pragma once

#include "kernel/zipcbuffer.h"
#include "kernel/zipcstream.h"
#include "util/znode.h"

class zIpcServer;
class zLogBudget;

class zIpcMiniServer : public zNode {
 public:
  // Takes the server's next client id (the connection joins the client list in Listen).
  explicit zIpcMiniServer(zIpcServer* server);
  // Closes the socket; the connection must be unlinked from the client list.
  ~zIpcMiniServer();
  zIpcMiniServer(const zIpcMiniServer&) = delete;
  zIpcMiniServer& operator=(const zIpcMiniServer&) = delete;

  // Waits for a connection on the server's socket; once accepted (and under the cap), joins the client list; true then.
  bool Listen();
  // Receives what arrived and handles its messages; false when the connection is to be dropped.
  bool Poll();
  // Sends `buf` to a validated client (nothing otherwise); false on a socket error.
  bool Send(zIpcBuffer& buf);
  // Shuts the socket down in both directions and closes it.
  void CloseSocket();

  // True when Listen closed the accepted connection because the server was at its cap.
  bool WasRefused() const { return this->refused; }
  // The client's id, unique per server.
  int GetClientId() const;
  // True once the client's handshake was accepted.
  bool IsValid() const;
  // True while the connection has an open socket.
  bool HasSocket() const;

 private:
  // Handles one received message.
  void HandleString(const char* str);

  zIpcServer* server;
  // The budget of the thread that handles the connection now.
  zLogBudget* log;
  double acceptTime;
  int clientId;
  int sock;
  zIpcBuffer rcvBuffer;
  bool valid;
  bool broken;
  bool refused;
  zIpcStream stream;
};
