/*
  zIpcStream: message framing over one TCP connection, and the socket
  helpers the messaging classes share.

  TCP delivers a byte stream: one send may arrive in pieces, several sends
  may arrive in one piece. Receive hands out only whole messages (every
  byte up to the last NUL that arrived) and keeps the unfinished tail of
  the last message for the next Receive, which puts it in front of the new
  bytes. The tail is bounded by the receive buffer: a message that cannot
  fit into the buffer with its NUL is dropped up to its NUL, and the
  messages after it arrive as usual.

  The sending side of a non-blocking connection never blocks: what the
  socket does not take at once is kept (up to a limit) and sent by Flush.

      zIpcStream stream;
      zIpcBuffer buf(4096);
      switch (stream.Receive(sock, buf)) {
        case zIpcStream::Complete:   ... walk buf's strings ...
        case zIpcStream::Incomplete: case zIpcStream::WouldBlock: ... later ...
        case zIpcStream::Closed:     case zIpcStream::Failed:     ... drop ...
      }

  Every send goes out without raising SIGPIPE. A dropped over-long message
  is logged, through the owner's budget when it gave one (SetLog): a
  peer that sends nothing else cannot fill the log.

  A stream that refuses HTTP (SetRefuseHttp) answers Foreign as soon as the
  bytes waiting to be framed hold a line that looks like HTTP (a request
  line or a header), whether or not a NUL followed: a web page that a
  browser points at the port never gets a message through. Close ends a
  connection in order (what was sent still arrives); Abort resets it, so
  the system frees what it still holds for the peer at once and the peer
  sees the end at once.
*/
#pragma once

#include <netinet/in.h>

#include <vector>

#include "kernel/zipcbuffer.h"

class zLogBudget;

#ifndef INVALID_SOCKET
#define INVALID_SOCKET (-1)
#endif
#ifndef SOCKET_ERROR
#define SOCKET_ERROR (-1)
#endif

class zIpcStream {
 public:
  // What one Receive achieved.
  enum Result {
    Complete,    // buf holds one or more whole messages
    Incomplete,  // bytes arrived, no message is whole yet (kept for later)
    WouldBlock,  // nothing waiting on a non-blocking socket
    Closed,      // the other side closed the connection
    Failed,      // a socket error (reset, ...)
    Foreign,     // the bytes look like HTTP (only with SetRefuseHttp)
  };

  // Largest number of unsent bytes a non-blocking Send keeps before it gives up, unless set.
  static constexpr int MaxPendingOut = 64 * 1024;

  // An empty stream: no tail, nothing pending.
  zIpcStream();

  // Receives once into `buf` behind the kept tail; sets buf's size to the whole messages (0 for none).
  Result Receive(int sock, zIpcBuffer& buf);
  // Forgets the kept tail and anything pending (a new connection).
  void Reset();
  // Logs through `log` (null: plain z_printf) from now on.
  void SetLog(zLogBudget* log) { this->log = log; }
  // Number of bytes of an unfinished message kept from the last Receive.
  int GetTailSize() const;
  // Makes Receive answer Foreign for bytes that look like HTTP.
  void SetRefuseHttp(bool refuse) { this->refuseHttp = refuse; }
  // True when `len` bytes hold a line that starts like an HTTP request line ("GET /x HTTP/1.1") or a
  // header ("Host: x" ended by CR LF); lines end at LF or NUL.
  static bool LooksLikeHttp(const char* bytes, int len);

  // Sends without blocking; what the socket does not take is kept. False on error or overflow.
  bool Send(int sock, const void* data, int len);
  // Sends what is kept, without blocking. False on a socket error.
  bool Flush(int sock);
  // Number of bytes kept for sending.
  int GetPendingOutSize() const;
  // Sets how many unsent bytes Send may keep (MaxPendingOut unless set; at least 1).
  void SetMaxPendingOut(int bytes) { this->maxPendingOut = bytes > 0 ? bytes : 1; }
  // How many unsent bytes Send may keep.
  int GetMaxPendingOut() const { return this->maxPendingOut; }

  // Sends all `len` bytes, waiting at most `timeoutMs` for room on a non-blocking socket; false on error or time-out.
  static bool SendAll(int sock, const void* data, int len, int timeoutMs);
  // Connects, giving up after `timeoutMs`; 0 or the errno of the failure. The socket's blocking mode is kept.
  static int ConnectWithTimeout(int sock, const sockaddr_in& addr, int timeoutMs);
  // Switches a socket to blocking or non-blocking mode; 0 on success.
  static int SetBlockingMode(int sock, bool blocking);
  // Shuts a socket down in both directions and closes it; sets it to INVALID_SOCKET.
  static void Close(int& sock);
  // Closes a socket with a reset (nothing it holds is sent any more); sets it to INVALID_SOCKET.
  static void Abort(int& sock);

 private:
  // Logs a dropped over-long message.
  void LogDropped(int cap);

  std::vector<char> tail;
  bool discarding;
  std::vector<char> pendingOut;
  // Bytes at the front of pendingOut that went out already.
  size_t pendingHead = 0;
  zLogBudget* log = nullptr;
  int maxPendingOut = MaxPendingOut;
  bool refuseHttp = false;
};
