// Procedural shape names (sphere_1_16_8 and the like) loaded as meshes
// through the shape loader on the recording device.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zKernelServer* ks = zfuzz::Kernel();
  zfuzz::Graphics();
  // One-time setup for the process: the package and the shape loader at /sys/loaders/shapes, which
  // every input names.
  static bool ready = false;
  if (!ready) {
    ks->AddPackage(jresource_package);
    ks->New("jstdshapeloader", "/sys/loaders/shapes");
    ready = true;
  }
  // Input bytes are the shape name as they are; c_str() cuts it at any NUL.
  const std::string name(reinterpret_cast<const char*>(data), size);
  zMesh2* mesh = static_cast<zMesh2*>(zfuzz::Resources()->NewResource("zd3d9mesh", "fuzzshape", zResource::Mesh));
  mesh->SetFilename(name.c_str());
  mesh->SetResourceLoader("/sys/loaders/shapes");
  mesh->Load();
  mesh->Release();
  zfuzz::EndGraphicsInput();
  return 0;
}

// Names with parameters joined by underscores; "separators" adds doubled, leading and trailing
// underscores and a non-numeric tail.
void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "sphere", "sphere_0.5_16_12");
  zfuzz::WriteSeed(dir, "box", "box_1_2_1");
  zfuzz::WriteSeed(dir, "cylinder", "cylinder_0.5_0.25_2_12_1");
  zfuzz::WriteSeed(dir, "teapot", "teapot");
  zfuzz::WriteSeed(dir, "separators", "__sphere__2__8__8_x");
}
