// Fuzz target: the session client receiving announcements, with its proxies (common/netfuzz.h).
#include "common/netfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Run(netfuzz::Announcements, data, size);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) { netfuzz::WriteSeeds(netfuzz::Announcements, dir); }
