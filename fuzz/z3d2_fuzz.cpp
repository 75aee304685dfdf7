// z3d2 mesh files loaded as a mesh resource on the recording device.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "common/meshseeds.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zD3D9Server* gfx = zfuzz::Graphics();
  const std::string path = zfuzz::WriteInput(data, size, "input.z3d2");
  zMesh2* mesh = gfx->NewMesh("fuzz");
  mesh->SetFilename(path.c_str());
  mesh->SetUsage(zMesh2::WriteOnce);
  mesh->Load();
  mesh->Release();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "quad.z3d2", zfuzz::QuadZ3d2(false));
  zfuzz::WriteSeed(dir, "quad-edges.z3d2", zfuzz::QuadZ3d2(true));
}
