// Environment of the network tests: before anything runs, the LAN broadcast
// destination is loopback's broadcast address and "self" is 127.0.0.1, so
// nothing in these tests can send beyond 127.0.0.0/8. Also the port helpers,
// which hand out ports through the reservations of common/freeport.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "common/freeport.h"
#include "kernel/zipcaddress.h"
#include "network/netenv.h"

namespace nettest {

bool LoopbackOnly(std::vector<uint32_t>& out) {
  out.assign(1, htonl(INADDR_LOOPBACK));
  return true;
}

namespace {
void KeepToLoopback() {
  zIpcAddress::SetBroadcastAddress("127.255.255.255");
  zIpcAddress::SetLocalAddressSource(LoopbackOnly);
}

// Set again before the first test, whatever order the statics started in.
class LoopbackOnlyEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { KeepToLoopback(); }
};

const bool registered = [] {
  KeepToLoopback();
  ::testing::AddGlobalTestEnvironment(new LoopbackOnlyEnvironment);
  return true;
}();

}  // namespace

HeldPort::HeldPort(uint16_t port) : fd(ztest::BoundSocket(SOCK_STREAM, port)) {}

HeldPort::~HeldPort() {
  if (this->fd >= 0) close(this->fd);
}

std::string FreeAppName(const char* hint) {
  static std::atomic<int> counter{0};
  std::string app;
  for (int i = 0; i < 200; i++) {
    char name[64];
    snprintf(name, sizeof(name), "%s%dp%d", hint, (int)getpid(), counter++);
    app = name;
    if (ztest::ReservePorts({{SOCK_STREAM, zIpcAddress::PortNumFromName((app + "Session").c_str())},
                             {SOCK_STREAM, zIpcAddress::PortNumFromName((app + "Game").c_str())},
                             {SOCK_DGRAM, zIpcAddress::PortNumFromName((app + "Broadcast").c_str())}})) {
      return app;
    }
  }
  ADD_FAILURE() << "no application name whose three ports are free";
  return app;
}

}  // namespace nettest
