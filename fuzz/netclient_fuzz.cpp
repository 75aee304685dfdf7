// Fuzz target: the game net client receiving the server's messages (common/netfuzz.h).
#include "common/netfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Run(netfuzz::NetClient, data, size);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) { netfuzz::WriteSeeds(netfuzz::NetClient, dir); }
