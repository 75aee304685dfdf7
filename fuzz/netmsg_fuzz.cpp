// Fuzz target: the message parser and writer and the checks for what peers send (common/netfuzz.h).
#include "common/netfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Run(netfuzz::Parser, data, size);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) { netfuzz::WriteSeeds(netfuzz::Parser, dir); }
