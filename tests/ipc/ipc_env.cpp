// Test environment of the messaging tests: before any test runs, the LAN
// broadcast destination is moved to loopback's broadcast address, so no
// test can ever send outside 127.0.0.0/8. Also the shared helpers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/freeport.h"
#include "ipc/ipc_util.h"
#include "kernel/zipcaddress.h"

namespace ipctest {

std::string defaultBroadcastAddress;

namespace {

class LoopbackOnlyEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { zIpcAddress::SetBroadcastAddress("127.255.255.255"); }
};

// Registered before main runs, so it is in force before the first test.
const bool registered = [] {
  // Set at once too: nothing in this process may broadcast beyond loopback.
  defaultBroadcastAddress = zIpcAddress::GetBroadcastAddress().Get();
  zIpcAddress::SetBroadcastAddress("127.255.255.255");
  ::testing::AddGlobalTestEnvironment(new LoopbackOnlyEnvironment);
  return true;
}();

}  // namespace

std::string FreeTcpPortName() { return ztest::FreePortName(SOCK_STREAM, "t"); }

std::string FreeUdpPortName() { return ztest::FreePortName(SOCK_DGRAM, "u"); }

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

std::string Strings(zIpcBuffer& buf) {
  std::string out;
  for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) {
    out += s;
    out += '|';
  }
  return out;
}

RawConn::RawConn(int port, uint32_t from, int rcvbuf) : fd(socket(AF_INET, SOCK_STREAM, 0)) {
  if (fd >= 0 && rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
  if (fd >= 0 && from != INADDR_LOOPBACK) {
    sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    if (bind(fd, (sockaddr*)&local, sizeof(local)) != 0) {
      close(fd);
      fd = -1;
    }
  }
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A connection the server resets while the connect still waits to return (a loaded machine) is kept: it is
  // there, and reset.
  if (fd >= 0 && connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0 && errno != ECONNRESET) {
    close(fd);
    fd = -1;
  }
}

RawConn::~RawConn() {
  if (fd >= 0) close(fd);
}

bool RawConn::Send(const std::string& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size();
}

std::string RawConn::Recv(size_t minBytes, double seconds) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (out.size() < minBytes && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 10) <= 0) continue;
    char buf[8192];
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) break;
    out.append(buf, (size_t)n);
  }
  return out;
}

bool RawConn::WaitClosed(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 10) <= 0) continue;
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) return true;
  }
  return false;
}

void RawConn::Reset() {
  linger l;
  l.l_onoff = 1;
  l.l_linger = 0;
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  close(fd);
  fd = -1;
}

int RawConn::TcpState() const {
  tcp_info info;
  socklen_t len = sizeof(info);
  if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return -1;
  return info.tcpi_state;
}

void RawConn::ShutdownWrite() { shutdown(fd, SHUT_WR); }

bool RawConn::WaitAcked(double seconds) {
  return WaitFor(
      [this] {
        // What was sent and not yet acknowledged; a FIN takes a sequence number of its own.
        int unacked = -1;
        const int state = TcpState();
        return fd >= 0 && ioctl(fd, SIOCOUTQ, &unacked) == 0 && unacked == 0 && state != TCP_FIN_WAIT1 &&
               state != TCP_CLOSING && state != TCP_LAST_ACK;
      },
      seconds);
}

bool RawConn::WaitReset(double seconds) {
  // This side never closes: a connection in TCP_CLOSE was reset (an orderly end leaves it in CLOSE_WAIT).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (TcpState() == TCP_CLOSE) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Nap();
  }
}

RawListener::RawListener(int port, int backlog) : fd(socket(AF_INET, SOCK_STREAM, 0)) {
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && (bind(fd, (sockaddr*)&sa, sizeof(sa)) != 0 || listen(fd, backlog) != 0)) {
    close(fd);
    fd = -1;
  }
}

RawListener::~RawListener() {
  if (fd >= 0) close(fd);
}

int RawListener::Accept(double seconds) {
  pollfd pfd{fd, POLLIN, 0};
  if (poll(&pfd, 1, (int)(seconds * 1000)) <= 0) return -1;
  return accept(fd, nullptr, nullptr);
}

}  // namespace ipctest
