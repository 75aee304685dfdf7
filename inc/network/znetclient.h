/*
  znetclient (zNetClient): a member's connection to the game net server.
  Once open it tries to connect at most once per second of its clock,
  asks to join with its identifier, follows the answer and hands every
  game message to HandleMessage, which the game code overrides.

      zNetClient* c = (zNetClient*)ks->New("znetclient", "/sys/servers/netclient");
      c->SetClientGuid(myGuid);
      c->SetServerHostName("192.168.0.7");
      c->SetServerPortName("MyGameGame");
      c->Open();
      // each frame:
      c->SetTime(seconds); c->Trigger();
      if (c->GetClientStatus() == zNetClient::JoinAccepted) ...

  Connecting never waits: an attempt started in one Trigger is finished in
  later ones and given up after a second. A Trigger reads at most 64 KiB.

  "~start" moves an admitted client (JoinAccepted) to Started. A client
  whose connection is lost without "~closesession" while it waits for its
  answer, is admitted or started, or whose join request stays unanswered
  for more than JoinAnswerTimeout seconds of its clock, goes to Timeout
  ("timeout") and stays there until it is closed (and opened again, which
  joins again: the server keeps the member's slot). Timing out closes the
  connection (without "~closesession"), so an answer that would come late
  never arrives and the server's seat goes to "timeout" too: both sides
  agree that the member is not in the game.

  For tests and fuzzing, OpenDetached opens as if the join request had just
  gone out, SetSendHook takes what would be sent, and HandleString feeds
  one received message in.
*/
#pragma once

#include <functional>

#include "kernel/zipcaddress.h"
#include "kernel/zroot.h"
#include "network/zguid.h"

class zIpcClient;

class zNetClient : public zRoot {
 public:
  // Client statuses.
  enum { Invalid = 0, Connecting = 1, JoinRequested = 2, JoinAccepted = 3, JoinDenied = 4, Started = 5, Timeout = 6 };
  // Seconds of the client's clock a join request may wait for its answer.
  static constexpr double JoinAnswerTimeout = 5.0;

  // A closed client.
  zNetClient();
  // Closes an open client.
  ~zNetClient() override;

  // Sets the identifier to join with (asserted non-null).
  void SetClientGuid(const char* guid);
  // The identifier to join with.
  const char* GetClientGuid() const { return this->clientGuid.Get(); }
  // Sets the game server's host name.
  void SetServerHostName(const char* name);
  // The game server's host name.
  const char* GetServerHostName() const { return this->serverAddr.GetHostName(); }
  // Sets the game server's port name.
  void SetServerPortName(const char* name);
  // The game server's port name.
  const char* GetServerPortName() const { return this->serverAddr.GetPortName(); }

  // Starts connecting (status Connecting); true.
  bool Open();
  // Opens without a socket as if the join request had gone out (tests, fuzzing).
  bool OpenDetached();
  // Sends "~closesession" when connected and closes (status Invalid).
  void Close();
  // True while open.
  bool IsOpen() const { return this->isOpen; }
  // The status.
  int GetClientStatus() const { return this->clientStatus; }
  // How many "~start" messages arrived since construction (they change no state).
  int GetNumStartsReceived() const { return this->startsReceived; }
  // The script name of a status ("invalid" also for a pending join request).
  static const char* StatusName(int status);

  // Sets the client's clock in seconds.
  void SetTime(double t) { this->time = t; }
  // The client's clock in seconds.
  double GetTime() const { return this->time; }
  // Connects (at most once per second) or reads and handles what arrived.
  void Trigger();
  // Handles one received message; false once the client closed.
  bool HandleString(const char* str);
  // Sends `msg` to the server; false when not connected.
  bool Send(const char* msg);
  // Outgoing messages go to `hook` as well as to the socket.
  void SetSendHook(std::function<void(const char*)> hook) { this->sendHook = std::move(hook); }

  // A game message from the server (asserted non-null); the base does nothing.
  virtual void HandleMessage(const char* msg);

 private:
  // Starts or finishes a connection attempt.
  void TriggerConnect();
  // Logs why and sets the status Timeout.
  void TimeOut(const char* why);

  zGuid clientGuid;
  zIpcAddress serverAddr;
  zIpcClient* ipcClient;
  bool isOpen;
  bool detached;
  int clientStatus;
  double time;
  double lastConnectTime;
  double joinRequestTime;
  int startsReceived;
  std::function<void(const char*)> sendHook;
};
