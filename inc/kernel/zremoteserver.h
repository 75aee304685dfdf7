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
  at most MaxConnections (16) connections (one more is reset as soon as it
  is accepted, and one that sends no handshake within 5 s is reset); a
  connection whose first message is not the handshake, is longer than the
  4,095-byte receive buffer, or looks like HTTP (a request line or a
  header, before its NUL arrived too) is reset at once and nothing it sent
  after it runs, so a web page that a browser sends to the port runs
  nothing. After the handshake every line runs as it stands, Windows line
  ends and lines that read like HTTP included. It serves at most
  GetMaxClients clients at a time (8 unless set,
  at most 16; a further client's lines are answered with "### too many
  clients!" and not run); a line is at most MaxLineLength characters
  (longer ones never reach the script server). The script server's
  fail-on-error flag is cleared for each line and restored after it, so a
  failing line is answered with its error text and is never fatal. A
  client's context goes when its connection closes.

  Answers go through a send queue of SendQueueBytes per connection with
  the lobby's grace for a slow reader (SlowReaderSeconds): an answer that
  finds the queue full is kept here, and the client's later lines wait
  with it, unrun, while the console stops receiving from that client (its
  sends stall); once the queue drained to half, the kept answer goes and
  the lines run in their order. So a client that reads, however it pauses,
  gets every answer in order, what waits is at most one answer and one
  receive of lines per client, and a client that never reads is reset once
  its queue stayed over half full for the grace.

  Every line printed while the server handles its clients (its own lines
  about clients, the messaging layer's, a line's Tcl error or output,
  "puts" included, the reports of held-back lines) passes one budget for all clients
  (zLogFilter: AllClientsLogLines per AllClientsLogWindow seconds, each cut
  to zLogFilter::DefaultMaxLineLength bytes); the lines about a client and
  what its lines print also pass a budget for its connection (20 a second)
  and one for all connections from its peer address (PeerLogLines per
  AllClientsLogWindow seconds, zPeerLogs). So neither a peer that connects,
  sends a failing line and closes in a loop nor peers from many addresses
  can make the log grow by more than a few KB a second, and one peer's
  churn leaves lines for the others. The answer to a line carries its
  whole result, whatever the log kept. Close reports what the budgets held
  back into the log; the kernel closes an open console before it lets go
  of the program's log handler, and so does the application's Close.

  Open warns when the bind address reaches beyond this machine (anything
  but 127.0.0.0/8, "any" among them): anyone who reaches the port may run
  any command.

  Script commands: "open", "close", "isopen", "setbindaddress",
  "getbindaddress", "setmaxclients", "getmaxclients", "broadcast".
  Everything runs on the main thread; only the message server's listener
  thread runs beside it.
*/
#pragma once

#include <deque>
#include <map>
#include <string>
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
  // Bytes of answers each connection's send queue holds.
  static constexpr int SendQueueBytes = 64 * 1024;
  // Seconds a client's send queue may stay over half full before the client is dropped (one that reads slowly).
  static constexpr double SlowReaderSeconds = 5.0;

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
  // Sends `str` with its NUL (at most MaxLineLength characters) to every connected client (one whose send queue
  // is full just now, a slow reader, misses it: only answers wait for room).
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
  // Clients whose answers wait for room in their send queue now (their lines wait with them).
  int GetNumWaitingClients() const { return (int)this->waiting.size(); }
  // Bytes of lines and answers held for clients whose send queue is full (at most about
  // MaxConnections x 2 x 4 KiB of text).
  size_t GetWaitingBytes() const;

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
  // Sends `text` with its NUL (at most MaxLineLength characters) to one client; one its full queue refuses
  // waits for room, and the client's lines with it.
  void Reply(int clientId, const char* text);
  // Answers one line of a client: runs it, or says why it does not run.
  void HandleLine(int clientId, const char* line);
  // Runs one line of a client through the script server and answers it.
  void RunLine(zScriptServer* scriptServer, int clientId, const char* line);
  // Sends the answer that waited for `clientId` once its queue drained, then runs the lines that waited.
  void ResumeClient(int clientId);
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
  // What waits for a client whose send queue refused an answer: that answer (with its NUL), and the client's
  // lines received since, not run yet. Its receiving is held meanwhile, so the lines are at most one receive.
  struct Waiting {
    std::string answer;
    std::deque<std::string> lines;
  };
  std::map<int, Waiting> waiting;
  // Scratch for the message server's list of overflowed connections (reused by every Trigger).
  std::vector<int> overflowedClients;
};

// Class-init of "zremoteserver".
bool zremoteserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zremoteserver".
void* zremoteserver_new();
