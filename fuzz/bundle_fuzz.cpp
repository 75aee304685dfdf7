// Resource bundles ('ZRB0') loaded on the recording device: the table and
// every mesh, texture and animation entry it names (the animation seeds come
// from the animation tests' writers).
#include <cstdint>
#include <string>
#include <vector>

#include "anim2/anim_fixture.h"
#include "anim2/zanimationserver.h"
#include "common/fuzzenv.h"
#include "common/meshseeds.h"
#include "gfx2/zresourcebundle.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"

// Graphics and the resource server are made on the first input and reused by every later one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Graphics();
  // The static makes the animation server once per process at /sys/servers/anim, so the bundle's
  // animation entries find one there.
  static zRoot* anims = zfuzz::Kernel()->New("zanimationserver", "/sys/servers/anim");
  (void)anims;
  zResourceServer* rs = zfuzz::Resources();
  const std::string path = zfuzz::WriteInput(data, size, "input.zrb");
  // A null resource skips loading, but the input still ends with EndGraphicsInput.
  zResource* r = rs->NewResource("zresourcebundle", path.c_str(), zResource::Bundle);
  if (r) {
    r->SetFilename(path.c_str());
    // Load's result is ignored: a refused bundle is as good an outcome as a loaded one. Release
    // then drops this input's reference.
    r->Load();
    r->Release();
  }
  zfuzz::EndGraphicsInput();
  return 0;
}

namespace {

// Appends the int's four bytes in host byte order.
void PutInt(std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

struct Entry {
  int type;
  std::string name;
  std::string data;
  int flags;
};

// Header, table of 48-byte entries (type, 32-byte name, offset, size, flags), then the data blocks.
std::string Bundle(const std::vector<Entry>& entries) {
  std::string s;
  PutInt(s, zResourceBundle::Magic);
  PutInt(s, int(entries.size()));
  // Data offsets count from the start of the file: the 8-byte header plus 48 bytes per entry (4
  // type, 32 name, 4 offset, 4 size, 4 flags). With two entries the first block starts at 104 and
  // the second at 104 plus the first block's size.
  int pos = 8 + 48 * int(entries.size());
  std::string blocks;
  for (const Entry& e : entries) {
    PutInt(s, e.type);
    std::string name = e.name;
    // Longer names are cut to 32 bytes and shorter ones padded with NULs; a name of exactly 32
    // bytes has no NUL of its own.
    name.resize(32, '\0');
    s += name;
    PutInt(s, pos);
    PutInt(s, int(e.data.size()));
    PutInt(s, e.flags);
    blocks += e.data;
    pos += int(e.data.size());
  }
  return s + blocks;
}

}  // namespace

void zfuzz_write_seeds(const std::string& dir) {
  const int MESH = zResourceBundle::TypeMesh, TXTR = zResourceBundle::TypeTexture,
            MANI = zResourceBundle::TypeAnimation;
  // Meshes in both layouts and a texture, so one bundle reaches each mesh reader and the texture
  // reader.
  zfuzz::WriteSeed(dir, "level.zrb",
                   Bundle({{MESH, "quad.zvx2", zfuzz::QuadZvx2(true), 0},
                           {MESH, "quad.z3d2", zfuzz::QuadZ3d2(false), 0},
                           {TXTR, "tex.dds", zfuzz::SmallDDS(), 0}}));
  zfuzz::WriteSeed(dir, "anims.zrb",
                   Bundle({{MANI, "walk.zax2", animtest::Zax2Bytes(animtest::TwoGroups()), 0},
                           {MANI, "run.zanim2", animtest::Zanim2Text(animtest::Ramp(0)), 0}}));
  // One entry with a one-letter name that has no extension, and a mesh without edges.
  zfuzz::WriteSeed(dir, "one.zrb", Bundle({{MESH, "m", zfuzz::QuadZvx2(false), 0}}));
}
