// The network tests' loopback-only environment (netenv.cpp) and port helper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nettest {
// A local-address source that answers 127.0.0.1 only (for "self").
bool LoopbackOnly(std::vector<uint32_t>& out);
// An application name whose "Session", "Game" and "Broadcast" ports are reserved for this process from now on
// (common/freeport.h) and could be bound just now; a test failure when 200 names in a row find none.
std::string FreeAppName(const char* hint);
// A TCP port bound and never listened on while this lives: a connection to it is
// refused, and no other test process can open a server on it meanwhile.
class HeldPort {
 public:
  explicit HeldPort(uint16_t port);
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  // True when the port could be bound.
  bool Held() const { return this->fd >= 0; }

 private:
  int fd = -1;
};
}  // namespace nettest
