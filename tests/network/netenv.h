// The network tests' loopback-only environment (netenv.cpp) and port helper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nettest {
// A local-address source that answers 127.0.0.1 only (for "self").
bool LoopbackOnly(std::vector<uint32_t>& out);
// An application name whose "Session", "Game" and "Broadcast" ports were free just now.
std::string FreeAppName(const char* hint);
}  // namespace nettest
