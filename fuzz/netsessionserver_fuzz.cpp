// Fuzz target: the session server receiving messages on its connections (common/netfuzz.h).
#include "common/netfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Run(netfuzz::SessionServer, data, size);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) { netfuzz::WriteSeeds(netfuzz::SessionServer, dir); }
