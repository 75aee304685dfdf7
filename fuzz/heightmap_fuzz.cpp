// Heightmap and splat TGA pairs loaded as terrain meshes, plain and with
// level-of-detail windows moved around, on the recording device.
//
// Input: one flag byte (bit 0: windows; bits 1-7: where they move), two
// little-endian bytes giving the heightmap's length, the heightmap file,
// then the splat file.
#include <cstdint>
#include <string>
#include <vector>

#include "common/fuzzenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "jresource/jheightmaploader.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zkernelserver.h"
#include "physics/tgawriter.h"
#include "resource/zresourceserver.h"

namespace {

// A fuzz input made of its flag byte and two files.
std::string Input(unsigned char flags, const std::string& height, const std::string& splat) {
  // Builds the layout the target parses: the flag byte, then the heightmap's length as two
  // little-endian bytes (300 bytes gives 0x2c then 0x01), then both files; lengths of 65536 or
  // more lose their high bits.
  std::string s;
  s.push_back(char(flags));
  s.push_back(char(height.size() & 0xff));
  s.push_back(char(height.size() >> 8));
  return s + height + splat;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zKernelServer* ks = zfuzz::Kernel();
  zfuzz::Graphics();
  // The loaders are made once per process and reused by every input, so the window settings set
  // here hold for all later inputs.
  static jHeightmapLoader* plain = nullptr;
  static jHeightmapLoader* lod = nullptr;
  if (!plain) {
    ks->AddPackage(jresource_package);
    plain = static_cast<jHeightmapLoader*>(ks->New("jheightmaploader", "/sys/loaders/plain"));
    lod = static_cast<jHeightmapLoader*>(ks->New("jheightmaploader", "/sys/loaders/lod"));
    lod->SetLodEnabled(true);
    lod->SetNumLevels(2);
    lod->SetWindowSize(0, 4, 4);
    lod->SetWindowSize(1, 3, 3);
    lod->SetScale(1, 2);
  }
  // Inputs too short for the three header bytes are skipped, but only after the loaders exist.
  if (size < 3) return 0;
  const unsigned char flags = data[0];
  const size_t hlen = size_t(data[1]) | (size_t(data[2]) << 8);
  const size_t rest = size - 3;
  // The stated length is clamped to what follows: with size 10 and a stated 500, the heightmap
  // gets 7 bytes and the splat file is empty.
  const size_t h = hlen < rest ? hlen : rest;
  const std::string hp = zfuzz::WriteInput(data + 3, h, "height.tga");
  const std::string sp = zfuzz::WriteInput(data + 3 + h, rest - h, "splat.tga");
  const bool windows = flags & 1;
  zMesh2* mesh = static_cast<zMesh2*>(zfuzz::Resources()->NewResource("zd3d9mesh", "fuzzterrain", zResource::Mesh));
  mesh->SetFilename((hp + "|" + sp).c_str());
  mesh->SetResourceLoader(windows ? "/sys/loaders/lod" : "/sys/loaders/plain");
  mesh->Load();
  if (windows && mesh->IsValid()) {
    // Bits 1-7 give 0 to 127, so step runs from -32 to 95; the seed's 40 gives step 8, and the
    // first window's centre goes (0,-8), (8,-8), (16,-8).
    const float step = float(flags >> 1) - 32.0f;
    for (int i = 0; i < 3; i++) {
      lod->SetCenter(0, step * float(i), -step);
      lod->SetCenter(1, -step * float(i), step * 3.0f);
      lod->Update();
    }
    // Bit 1 is also the lowest bit of the step bits, so an odd step value picks the 0.5 grid
    // scale.
    lod->SetGridScale(flags & 2 ? 0.5f : 1.0f);
    lod->Update();
  }
  mesh->Release();
  zfuzz::EndGraphicsInput();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  // The 8 x 8 heightmap takes one byte per pixel, and the splat file takes four.
  std::vector<unsigned char> grey(64), splat(64 * 4);
  for (size_t i = 0; i < grey.size(); i++) grey[i] = (unsigned char)(i * 5);
  for (size_t i = 0; i < splat.size(); i++) splat[i] = (unsigned char)(i * 3);
  const std::string g8 = ptest::GreyTga(8, 8, grey), s8 = ptest::Tga(8, 8, splat);
  zfuzz::WriteSeed(dir, "plain-8x8", Input(0, g8, s8));
  zfuzz::WriteSeed(dir, "windows-8x8", Input(1 | (40 << 1), g8, s8));
  zfuzz::WriteSeed(dir, "windows-edge", Input(1 | (127 << 1), g8, s8));
  zfuzz::WriteSeed(dir, "sizes-differ", Input(1, ptest::GreyTga(4, 2, std::vector<unsigned char>(8, 1)), s8));
  zfuzz::WriteSeed(dir, "truncated-splat", Input(1, g8, s8.substr(0, 40)));
  zfuzz::WriteSeed(dir, "zero-splat", Input(0, ptest::GreyTga(2, 2, {1, 2, 3, 4}), ptest::Tga(2, 2, std::vector<unsigned char>(16, 0))));
}
