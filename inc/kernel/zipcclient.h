/*
  zIpcClient: the TCP client of the kernel's messaging.

  Connect opens a connection to a zIpcServer and introduces the client with
  the handshake "~handshake <port name>"; Disconnect sends "~close" and
  closes. Messages are NUL-terminated texts (see zIpcBuffer):

      zIpcClient client;
      zIpcAddress addr("localhost", "myport");
      if (client.Connect(addr)) {
        zIpcBuffer msg("hello");
        client.Send(msg);
        zIpcBuffer reply(4096);
        if (client.Receive(reply)) ... reply.GetFirstString() ...
        client.Disconnect();
      }

  A connect gives up after the connect time-out (2 seconds unless set), so
  a host that does not answer cannot freeze the caller for long. A caller
  that must not wait at all (a per-frame Trigger) uses BeginConnect and then
  PollConnect on later calls until it answers ConnectDone or ConnectFailed;
  PollConnect gives up once the connect time-out has passed. Receive
  hands out only whole messages; a message that arrives in pieces is put
  together over several receives. In blocking mode (the default) Receive
  waits until at least one whole message has arrived; non-blocking, it
  returns false at once when none has. A failed Send disconnects, and so
  does a Receive that finds the connection closed by the server or broken
  (reported once; IsConnected then says false). A client is used from one
  thread.
*/
#pragma once

#include "kernel/zipcaddress.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcstream.h"

class zIpcClient {
 public:
  // A client that is not connected; blocking mode.
  zIpcClient();
  // Disconnects when connected.
  ~zIpcClient();
  zIpcClient(const zIpcClient&) = delete;
  zIpcClient& operator=(const zIpcClient&) = delete;

  // Connects to the server at `addr` and sends the handshake; true when connected.
  bool Connect(const zIpcAddress& addr);
  // How a connection that does not wait is getting on.
  enum ConnectState { ConnectFailed, ConnectPending, ConnectDone };
  // Starts connecting to `addr` without waiting: done at once, pending, or failed.
  ConnectState BeginConnect(const zIpcAddress& addr);
  // Checks a pending connection without waiting; sends the handshake once it is made.
  ConnectState PollConnect();
  // True while a connection started by BeginConnect is pending.
  bool IsConnecting() const;
  // Sends "~close" and closes the connection (nothing when not connected; a pending connect is dropped).
  void Disconnect();
  // True while connected.
  bool IsConnected() const;

  // Chooses blocking or non-blocking mode; applied at once when connected.
  void SetBlocking(bool b);
  // True in blocking mode.
  bool GetBlocking() const;

  // Sets how long Connect waits for the server to answer, in seconds.
  void SetConnectTimeout(float seconds);
  // How long Connect waits for the server to answer, in seconds.
  float GetConnectTimeout() const;
  // Sets how long a non-blocking Send waits for room in the socket, in seconds.
  void SetSendTimeout(float seconds);
  // How long a non-blocking Send waits for room in the socket, in seconds.
  float GetSendTimeout() const;

  // Sends the bytes in use of `buf`; false (and disconnected) on failure, false when not connected.
  bool Send(zIpcBuffer& buf);
  // Receives whole messages into `buf`; false with size 0 when none has arrived or on failure (a closed or broken connection also disconnects).
  bool Receive(zIpcBuffer& buf);

  // The server's address as given to Connect.
  const zIpcAddress& GetServerAddr() const;

 private:
  // Sends the handshake on a made connection and sets the blocking mode; false (socket closed) on failure.
  bool FinishConnect();

  int sock;
  zIpcAddress serverAddr;
  bool connecting;
  double connectDeadline;
  bool blocking;
  bool connected;
  float connectTimeout;
  float sendTimeout;
  zIpcStream stream;
};
