// Merged-mesh names ("jmm 2 1 2") loaded through the merged-mesh loader,
// against a registry holding three small meshes (two zvx2, one z3d2 of
// other vertex components) written when the process starts.
#include <cstdint>
#include <fstream>
#include <string>

#include "common/fuzzenv.h"
#include "common/meshseeds.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "jresource/jjmmserver.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"
#include "script/ztclserver.h"

namespace {

// Writes the text byte for byte; the binary mode keeps "\n" from being translated, so the palette
// script reads the same on every platform.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Must run before the first Load: it creates the loader at /sys/loaders/jmm that each input names,
// and registers the three meshes, each with the same palette script.
void Prepare(zKernelServer* ks) {
  ks->AddPackage(jresource_package);
  auto* tcl = static_cast<zTclServer*>(ks->New("ztclserver", "/sys/servers/script"));
  tcl->SetFailOnError(false);
  auto* jmm = static_cast<jJmmServer*>(ks->New("jjmmserver", "/sys/servers/jmm"));
  ks->New("jjmmloader", "/sys/loaders/jmm");
  const std::string dir = zfuzz::TempDir();
  // Palette script written next to the meshes; AddMesh gets its path for each of the three.
  WriteText(dir + "/jmm_palette.tcl", "beginjointpalette 9\nsetjointindices 0 1 2 3 4 5 6 7 8\nsetjointindices 8 9 0 0 0 0 0 0 0\n");
  WriteText(dir + "/jmm_a.zvx2", zfuzz::QuadZvx2(false));
  WriteText(dir + "/jmm_b.zvx2", zfuzz::QuadZvx2(true));
  WriteText(dir + "/jmm_c.z3d2", zfuzz::QuadZ3d2(false));
  for (const char* f : {"jmm_a.zvx2", "jmm_b.zvx2", "jmm_c.z3d2"}) {
    jmm->AddMesh((dir + "/" + f).c_str(), (dir + "/jmm_palette.tcl").c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zKernelServer* ks = zfuzz::Kernel();
  zfuzz::Graphics();
  // The flag keeps the package, servers, files and registrations made once for the whole process,
  // so later inputs reuse them.
  static bool ready = false;
  if (!ready) {
    Prepare(ks);
    ready = true;
  }
  // The raw input is the mesh name; c_str() ends it at the first NUL byte.
  const std::string name(reinterpret_cast<const char*>(data), size);
  zMesh2* mesh = static_cast<zMesh2*>(zfuzz::Resources()->NewResource("zd3d9mesh", "fuzzjmm", zResource::Mesh));
  mesh->SetFilename(name.c_str());
  mesh->SetResourceLoader("/sys/loaders/jmm");
  // The result of Load is ignored, and the mesh is released either way, so each input starts from
  // a new NewResource call.
  mesh->Load();
  mesh->Release();
  zfuzz::EndGraphicsInput();
  return 0;
}

// Seeds follow the "jmm" name form; they include a non-number, a repeated index and -1.
void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "two", "jmm 2 1");
  zfuzz::WriteSeed(dir, "repeat", "jmm 1 abc 0 1 2 1");
  zfuzz::WriteSeed(dir, "mixed", "jmm 1 3");
  zfuzz::WriteSeed(dir, "unknown", "jmm 4 -1");
}
