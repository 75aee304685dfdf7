// Effect files (XML with GLSL) loaded as a shader resource on the recording
// device. The process works in data/shaders, so that includes such as
// "lib/sharedparams.fx" resolve against the shipped shader library.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/testenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zshader2.h"
#include "kernel/zfileserver2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zD3D9Server* gfx = zfuzz::Graphics();
  static bool assigned = false;
  if (!assigned) {
    const std::string shaders = zfuzz::SourceDir() + "/data/shaders";
    zFileServer2::Instance()->SetAssign("shaders", shaders.c_str());
    if (0 != chdir(shaders.c_str())) {
      perror("effect: chdir");
      abort();
    }
    assigned = true;
  }
  const std::string path = zfuzz::WriteInput(data, size, "input.fx");
  zShader2* shader = gfx->NewShader("fuzz");
  shader->SetFilename(path.c_str());
  shader->Load();
  shader->Release();
  zfuzz::EndGraphicsInput();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  // The shipped effects.
  for (const char* name : {"shape.fx", "gui.fx", "occlusionquery.fx", "shared.fx"}) {
    const std::string text = ztest::ReadFile(zfuzz::SourceDir() + "/data/shaders/" + name);
    if (!text.empty()) zfuzz::WriteSeed(dir, name, text);
  }
}
