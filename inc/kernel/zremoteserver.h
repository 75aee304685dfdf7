/*
  zRemoteServer: the remote script console (script class "zremoteserver",
  superclass "zroot"), the singleton at "/sys/servers/remote".

  Once opened on a port name, the server accepts TCP clients through a
  message server (zIpcServer), runs every text message a client sends as one
  line of script with the script server at "/sys/servers/script", and
  answers each line with its result text (an empty result is a lone NUL).
  Each client keeps its own current object, so a remote "sel" changes only
  that client's working object. The kernel creates the server closed; the
  frame loop calls Trigger once per frame, which does nothing while closed.

      zRemoteServer* rs = zKernelServer::Instance()->GetRemoteServer();
      rs->SetBindAddress("127.0.0.1");     // the default: this machine only
      if (rs->Open("console")) ...         // port by the messaging port-name rule
      // once per frame:
      rs->Trigger();
      rs->Close();

  A client connects with zIpcClient to the port name and sends one line per
  message; the answers come back in the order the lines arrived.

  Safety limits: the server binds to 127.0.0.1 unless SetBindAddress names
  another host (e.g. "any"); bound beyond loopback it runs any line for
  anyone who reaches the port, since nothing identifies a client. It holds
  at most MaxConnections (16) connections (one more is closed as soon as it
  is accepted, and one that sends no handshake within 5 s is dropped); a
  connection whose first message is not the handshake, or that sends
  anything that looks like HTTP (a request line or a header) at any time,
  is dropped at once, so a web page that a browser sends to the port runs
  nothing; it serves at most GetMaxClients clients at a time (8 unless set,
  at most 16; a further client's lines are answered with "### too many
  clients!" and not run); a line is at most MaxLineLength characters
  (longer ones never reach the script server). The script server's
  fail-on-error flag is cleared for each line and restored after it, so a
  failing line is answered with its error text and is never fatal. A
  client's context goes when its connection closes.

  Every line printed while the server handles its clients (its own lines
  about clients, the messaging layer's, a line's Tcl error or output, the
  reports of held-back lines) passes one budget for all clients
  (zLogFilter: AllClientsLogLines per AllClientsLogWindow seconds, each cut
  to zLogFilter::DefaultMaxLineLength bytes); the lines about a client and
  what its lines print also pass a budget for its connection (20 a second)
  and one for all connections from its peer address (PeerLogLines per
  AllClientsLogWindow seconds, zPeerLogs). So neither a peer that connects,
  sends a failing line and closes in a loop nor peers from many addresses
  can make the log grow by more than a few KB a second, and one peer's
  churn leaves lines for the others. The answer to a line carries its
  whole result, whatever the log kept.

  Open warns when the bind address reaches beyond this machine (anything
  but 127.0.0.0/8, "any" among them): anyone who reaches the port may run
  any command.

  Script commands: "open", "close", "isopen", "setbindaddress",
  "getbindaddress", "setmaxclients", "getmaxclients", "broadcast".
  Everything runs on the main thread; only the message server's listener
  thread runs beside it.
*/
#pragma once

#include <vector>

#include "kernel/zautoref.h"
#include "kernel/zlogbudget.h"
#include "kernel/zlogfilter.h"
#include "kernel/zpeerlogs.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "kernel/zscriptserver.h"
#include "util/zlist.h"
#include "util/znode.h"
#include "util/zstring.h"

class zClass;
class zKernelServer;
class zIpcServer;

class zRemoteServer : public zRoot {
 public:
  // Longest script line or answer, in characters: a message with its NUL fills
  // at most 4095 bytes of a 4096-byte receive buffer.
  static constexpr int MaxLineLength = 4094;
  // Number of clients served at a time unless SetMaxClients says otherwise.
  static constexpr int DefaultMaxClients = 8;
  // Most connections held at a time.
  static constexpr int MaxConnections = 16;
  // Lines that all connections together may cause per window.
  static constexpr int AllClientsLogLines = 60;
  // Seconds of that window.
  static constexpr double AllClientsLogWindow = 5.0;
  // Lines about clients that the connections from one peer address may log per window.
  static constexpr int PeerLogLines = 5;

  // One client that has sent a line since Open: its id and its current object.
  class ClientContext : public zNode {
   public:
    // A context for `id` whose current object is `cwd` (may be null).
    ClientContext(int id, zRoot* cwd);
    // Drops the current-object reference.
    ~ClientContext();
    // The message server's id of the client.
    int GetClientId() const { return this->clientId; }

    int clientId;
    zRef<zRoot> cwd;
  };

  // Registers the singleton; closed, bound to 127.0.0.1 when opened, 8 clients at most.
  zRemoteServer();
  // Closes an open server and clears the singleton.
  ~zRemoteServer() override;
  // The singleton, or null.
  static zRemoteServer* Instance() { return Singleton; }

  // Starts the message server on `portName` at the bind address; false (still closed) when it cannot listen.
  bool Open(const char* portName);
  // Drops every client context and the message server (closing its connections); from a line Trigger runs, when that Trigger ends.
  void Close();
  // True while open.
  bool IsOpen() const { return this->isOpen; }
  // Sends `str` with its NUL (at most MaxLineLength characters) to every connected client.
  void Broadcast(const char* str);
  // Runs the lines that arrived since the last call and answers them; always false.
  bool Trigger();

  // Sets the host the next Open binds to (a dotted address, a machine name or "any").
  void SetBindAddress(const char* host);
  // The host the next Open binds to.
  const char* GetBindAddress() const { return this->bindAddress.Get(); }
  // Sets how many clients are served at a time (1 to MaxConnections).
  void SetMaxClients(int num);
  // How many clients are served at a time.
  int GetMaxClients() const { return this->maxClients; }
  // Number of client contexts held now.
  int GetNumClientContexts() const;
  // Connections held now (0 while closed).
  int GetNumConnections() const;
  // The port number clients connect to while open, else 0.
  int GetPortNum() const;
  // True while closed or bound to a loopback address (127.0.0.0/8) only.
  bool IsLoopbackOnly() const;
  // Log lines held back since construction, by the budget of all clients and by the address budgets.
  long long GetNumClientLinesHeldBack() const {
    return this->allClientsLog.GetTotalHeldBack() + this->clientLogs.GetPeerLinesHeldBack();
  }

  // The context of `clientId`, created with the kernel's current object when there is none.
  ClientContext* FindClientContext(int clientId);
  // The client's current object (the kernel's current one when the old one died).
  zRoot* GetClientCwd(int clientId);
  // Stores `obj` as the client's current object.
  void SetClientCwd(int clientId, zRoot* obj);

 private:
  // The context of `clientId`, or null.
  ClientContext* LookupClientContext(int clientId);
  // Deletes the contexts of the clients whose connections closed.
  void DropClosedClients();
  // Sends `text` with its NUL (at most MaxLineLength characters) to one client.
  void Reply(int clientId, const char* text);
  // Runs one line of a client through the script server and answers it.
  void RunLine(zScriptServer* scriptServer, int clientId, const char* line);
  // Logs a line about client `clientId` when its budgets allow it (and the one of all clients, installed by Trigger).
  void ClientLog(int clientId, const char* fmt, ...) Z_PRINTF_LIKE(3, 4);
  // True when one more line about `clientId` may be logged now (counted against its connection and address).
  bool AllowClientLine(int clientId);

  // Holds what a client's line prints to the client's budgets while it runs.
  class LineLog : public zOutputFilter {
   public:
    LineLog(zRemoteServer* server, int clientId) : server(server), clientId(clientId) {}
    bool Pass(zOutputChannel channel) override { return this->server->AllowClientLine(this->clientId); }

   private:
    zRemoteServer* server;
    int clientId;
  };

  static zRemoteServer* Singleton;

  zAutoRef<zScriptServer> refScriptServer;
  bool isOpen;
  zIpcServer* ipcServer;
  bool inTrigger;
  bool closeRequested;
  zList clientContexts;
  zString bindAddress;
  int maxClients;
  // Log lines about each client and about each peer address.
  zPeerLogs clientLogs;
  // Every line printed while the server handles its clients.
  zLogFilter allClientsLog;
  // Connections the message server dropped (reused by every Trigger).
  std::vector<int> closedClients;
};

// Class-init of "zremoteserver".
bool zremoteserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zremoteserver".
void* zremoteserver_new();
