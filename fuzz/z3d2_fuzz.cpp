// z3d2 mesh files loaded as a mesh resource on the recording device.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "common/meshseeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::LoadMeshInput(data, size, "input.z3d2");
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "quad.z3d2", zfuzz::QuadZ3d2(false));
  zfuzz::WriteSeed(dir, "quad-edges.z3d2", zfuzz::QuadZ3d2(true));
}
