// Helpers shared by the messaging tests: bounded waiting, free port names on
// loopback, and a raw TCP socket for sending exactly the bytes a test needs.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "common/waitfor.h"
#include "kernel/zipcbuffer.h"

namespace ipctest {

// What the LAN broadcast setting held before the tests changed it.
extern std::string defaultBroadcastAddress;

// Calls `pred` until it is true or `seconds` have passed; true when it became true. The default is generous:
// a loaded machine may take its time, and a test that passes returns as soon as it holds.
template <typename Pred>
bool WaitFor(Pred pred, double seconds = 10.0);

// A port name (unique to this process) whose TCP port was free just now and stays reserved for this process
// (common/freeport.h).
std::string FreeTcpPortName();
// A port name (unique to this process) whose UDP port was free just now and stays reserved for this process.
std::string FreeUdpPortName();

// Millisecond sleep used between polls.
void Nap();

// The strings of a buffer, in order.
std::string Strings(zIpcBuffer& buf);

// A plain TCP socket connected to 127.0.0.1:port, for byte-exact sends.
class RawConn {
 public:
  // Connects from the loopback address `from` (host byte order: another address is another machine), with a
  // receive buffer of `rcvbuf` bytes set before connecting (0: the system's, which grows as it likes).
  explicit RawConn(int port, uint32_t from = INADDR_LOOPBACK, int rcvbuf = 0);
  ~RawConn();
  bool Ok() const { return fd >= 0; }
  // Sends the bytes (NULs included) in one send call.
  bool Send(const std::string& bytes);
  // Reads what arrives within `seconds` until `minBytes` came; returns the bytes.
  std::string Recv(size_t minBytes, double seconds = 3.0);
  // True once the other side closed the connection (within `seconds`).
  bool WaitClosed(double seconds = 3.0);
  // Closes with a reset instead of an orderly close.
  void Reset();
  // True once the other side reset the connection (within `seconds`), seen without reading what arrived (the
  // kernel's state: this side never closes, so TCP_CLOSE means a reset).
  bool WaitReset(double seconds);
  // The kernel's TCP state of the connection (TCP_INFO), -1 when unknown.
  int TcpState() const;
  // Ends this side's sending (a FIN); the socket stays open for reading.
  void ShutdownWrite();
  // True once the other side's system acknowledged everything sent, a FIN included (within `seconds`): the
  // bytes wait in the peer's socket, and its next receive gets them. The default is the shared test deadline.
  bool WaitAcked(double seconds = ztest::kWaitSeconds);
  int fd;
};

// A plain listening TCP socket on 127.0.0.1:port.
class RawListener {
 public:
  RawListener(int port, int backlog);
  ~RawListener();
  bool Ok() const { return fd >= 0; }
  // Accepts one connection within `seconds`; -1 on time-out.
  int Accept(double seconds = 3.0);
  int fd;
};

}  // namespace ipctest

#include <chrono>

template <typename Pred>
bool ipctest::WaitFor(Pred pred, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Nap();
  }
}
