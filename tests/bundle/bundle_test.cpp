// Resource bundles: a small 'ZRB0' writer packs zvx2 meshes and DDS/PNG
// textures; the bundle is loaded on a Direct3D 9 server whose device is the
// recording device.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "common/stbwrite.h"
#include "common/testenv.h"
#include "common/zvx2header.h"
#include "anim2/zanimationserver.h"
#include "anim2/zmemoryanimation.h"
#include "gfx2/zd3d9mesh.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zd3d9texture.h"
#include "gfx2/zresourcebundle.h"
#include "platform/zpdevicerec.h"
#include "platform/zpimagefile.h"

namespace bundletest {

// ---- file writers --------------------------------------------------------

void PutInt(std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutFloat(std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutShort(std::string& s, int v) {
  const uint16_t u = uint16_t(v);
  s.append(reinterpret_cast<const char*>(&u), 2);
}

// A zvx2 file of Coord vertices in one group of every triangle.
std::string Zvx2(const std::vector<float>& coords, const std::vector<int>& indices) {
  const int numVertices = int(coords.size() / 3);
  const int numTriangles = int(indices.size() / 3);
  std::string s;
  PutInt(s, 0x5A565832);
  PutInt(s, 1);             // groups
  PutInt(s, numVertices);
  PutInt(s, 3);             // vertex width
  PutInt(s, numTriangles);
  PutInt(s, 0);             // edges
  PutInt(s, 1);             // Coord
  for (int v : {0, numVertices, 0, numTriangles, 0, 0}) PutInt(s, v);
  for (float f : coords) PutFloat(s, f);
  for (int i : indices) PutShort(s, i);
  return s;
}

const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const std::vector<float> kQuad = {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0};

std::string TriangleMesh() { return Zvx2(kTriangle, {0, 1, 2}); }
std::string QuadMesh() { return Zvx2(kQuad, {0, 1, 2, 1, 3, 2}); }

// A zax2 file of one clamped group with one linear curve over the keys `keys` (4 floats each).
std::string Zax2(const std::vector<float>& keys) {
  const int numKeys = int(keys.size() / 4);
  std::string s;
  PutInt(s, 0x5A415832);
  PutInt(s, 1);        // groups
  PutInt(s, numKeys);
  PutInt(s, 1);        // curves of the group
  PutInt(s, 0);        // start key
  PutInt(s, numKeys);  // keys per curve
  PutInt(s, 1);        // key stride
  PutFloat(s, 0.5f);   // key time
  PutInt(s, 0);        // clamp
  PutShort(s, 3);      // linear
  PutInt(s, 0);        // first key index
  for (int i = 0; i < 4; i++) PutFloat(s, 0.0f);
  for (float f : keys) PutFloat(s, f);
  return s;
}

const std::vector<float> kKeys = {1, 2, 3, 4, 5, 6, 7, 8};

// The same animation as zanim2 text.
const char* const kZanim2 =
    "type zanim2\nnumgroups 1\nnumkeys 2\ngroup 1 0 2 1 0.5 clamp\ncurve linear 0 0 0 0 0\n"
    "key 1 2 3 4\nkey 5 6 7 8\n";

// The texel (x, y) of the test images.
uint32_t Texel(int x, int y) { return 0xC0000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x5Au; }

// A DDS file of a w x h A8R8G8B8 image of Texel.
std::string DDSImage(int w, int h) {
  zpImageData img;
  img.type = zpTextureType::Texture2D;
  img.format = zpFormat::A8R8G8B8;
  img.width = w;
  img.height = h;
  img.numLevels = 1;
  img.levels.resize(1);
  std::vector<uint8_t>& lv = img.Level(0, 0);
  lv.resize(img.GetLevelSize(0));
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const uint32_t c = Texel(x, y);
      uint8_t* p = &lv[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = uint8_t(c);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c >> 16);
      p[3] = uint8_t(c >> 24);
    }
  }
  std::string out, err;
  EXPECT_TRUE(zpEncodeDDS(img, out, &err)) << err;
  return out;
}

namespace {
void AppendBytes(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size_t(size));
}
}  // namespace

// A PNG file of a w x h RGBA image.
std::string PngImage(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0x80);
  std::string out;
  stbi_write_png_to_func(AppendBytes, &out, w, h, 4, px.data(), w * 4);
  return out;
}

// One entry of a bundle; offset and size default to the data's place in the file.
struct Entry {
  int type;
  std::string name;
  std::string data;
  int flags = 0;
  long long offset = -1;  // written as given when not -1
  long long size = -1;    // written as given when not -1
};

const int MESH = zResourceBundle::TypeMesh;
const int TXTR = zResourceBundle::TypeTexture;
const int MANI = zResourceBundle::TypeAnimation;

// The bytes of a 'ZRB0' file: header, table, then the data blocks in entry order.
std::string Bundle(const std::vector<Entry>& entries, int magic = zResourceBundle::Magic) {
  std::string s;
  PutInt(s, magic);
  PutInt(s, int(entries.size()));
  long long pos = 8 + 48 * (long long)entries.size();
  std::string data;
  for (const Entry& e : entries) {
    PutInt(s, e.type);
    std::string name = e.name;
    name.resize(32, '\0');
    s += name;
    PutInt(s, int32_t(e.offset != -1 ? e.offset : pos));
    PutInt(s, int32_t(e.size != -1 ? e.size : (long long)e.data.size()));
    PutInt(s, e.flags);
    data += e.data;
    pos += (long long)e.data.size();
  }
  return s + data;
}

// ---- fixture ---------------------------------------------------------------

class BundleTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  BundleTest()
      : GfxKernel({"zmesh2", "zd3d9mesh", "ztexture2", "zd3d9texture", "zsurface", "zd3d9surface", "zresourcebundle",
                   "zanimation", "zmemoryanimation", "zanimationserver"}) {}

  void SetUp() override {
    // A shader model 3 device with hardware vertex processing, nothing more.
    this->caps = zpTableCapsProvider();
    this->caps.caps.vertexShaderVersion = zpVertexShaderVersion(3, 0);
    this->caps.caps.pixelShaderVersion = zpPixelShaderVersion(3, 0);
    this->caps.caps.hardwareTransformAndLight = true;
    ASSERT_NE(nullptr, this->rs);
    ASSERT_NE(nullptr, this->AttachDevice());
    this->anim = static_cast<zAnimationServer*>(this->ks->New("zanimationserver", "/sys/servers/anim"));
    ASSERT_NE(nullptr, this->anim);
    this->dir = ztest::MakeTempDir("bundle");
  }

  void TearDown() override {
    if (this->rs) this->rs->UnloadResources(zResource::AllResourceTypes);
    if (this->anim) this->anim->Release();
    this->Close();
  }

  // Writes a file into the test's folder; returns its path.
  std::string Write(const std::string& name, const std::string& data) {
    const std::string path = this->dir + "/" + name;
    EXPECT_TRUE(ztest::WriteFile(path, data));
    return path;
  }

  // A new bundle resource for a file (the caller releases it).
  zResourceBundle* NewBundle(const std::string& path) {
    zResource* r = this->rs->NewResource("zresourcebundle", path.c_str(), zResource::Bundle);
    zResourceBundle* b = dynamic_cast<zResourceBundle*>(r);
    EXPECT_NE(nullptr, b);
    if (b) b->SetFilename(path.c_str());
    return b;
  }

  zD3D9Mesh* FindMesh(const char* name) {
    return dynamic_cast<zD3D9Mesh*>(this->rs->FindResource(name, zResource::Mesh));
  }
  zD3D9Texture* FindTex(const char* name) {
    return dynamic_cast<zD3D9Texture*>(this->rs->FindResource(name, zResource::Texture));
  }

  // The first vertex coordinates of a loaded mesh.
  static std::vector<float> Coords(zD3D9Mesh* mesh) {
    const int n = mesh->GetNumVertices() * mesh->GetVertexWidth();
    float* v = mesh->LockVertices();
    std::vector<float> out(v, v + n);
    mesh->UnlockVertices();
    return out;
  }

  // True when a folder of block copies is left in the temporary folder.
  static bool TempHasCopies() {
    const char* tmp = getenv("TMPDIR");
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(tmp ? tmp : "/tmp", ec)) {
      if (e.path().filename().string().rfind("zrb-", 0) == 0) return true;
    }
    return false;
  }

  zMemoryAnimation* FindAnim(const char* name) {
    return dynamic_cast<zMemoryAnimation*>(this->rs->FindResource(name, zResource::Animation));
  }

  int NumResources() {
    return this->rs->GetNumResources(zResource::Mesh) + this->rs->GetNumResources(zResource::Texture) +
           this->rs->GetNumResources(zResource::Animation);
  }

  zAnimationServer* anim = nullptr;
  std::string dir;
};

TEST_F(BundleTest, LoadsMeshAndTextureHoldsAndReleasesThem) {
  const std::string path = this->Write(
      "level.zrb", Bundle({{MESH, "meshes:tri.zvx2", TriangleMesh(), zMesh2::ReadOnly},
                           {TXTR, "textures:checker.dds", DDSImage(4, 2)}}));
  zResourceBundle* b = this->NewBundle(path);
  ASSERT_TRUE(b->Load()) << this->log.text;
  EXPECT_TRUE(b->IsValid());
  ASSERT_EQ(2, b->GetNumResources());

  zD3D9Mesh* mesh = this->FindMesh("meshes:tri.zvx2");
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(mesh, b->GetResourceAt(0));
  EXPECT_TRUE(mesh->IsValid());
  EXPECT_EQ(1, mesh->GetRefCount());  // the bundle's reference alone
  EXPECT_EQ(zMesh2::ReadOnly, mesh->GetUsage());
  EXPECT_EQ(3, mesh->GetNumVertices());
  EXPECT_EQ(3, mesh->GetNumIndices());
  EXPECT_EQ(kTriangle, Coords(mesh));

  zD3D9Texture* tex = this->FindTex("textures:checker.dds");
  ASSERT_NE(nullptr, tex);
  EXPECT_EQ(tex, b->GetResourceAt(1));
  EXPECT_TRUE(tex->IsValid());
  EXPECT_EQ(1, tex->GetRefCount());
  EXPECT_EQ(4, tex->GetWidth());
  EXPECT_EQ(2, tex->GetHeight());
  EXPECT_EQ(nullptr, tex->GetCompoundFile());  // the bundle's file is not kept open
  zTexture2::LockInfo info;
  ASSERT_TRUE(tex->Lock(zTexture2::ReadOnly, 0, info));
  const uint8_t* p = static_cast<const uint8_t*>(info.surfPointer) + size_t(info.surfPitch) + 3 * 4;
  EXPECT_EQ(Texel(3, 1), uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
  tex->Unlock(0);

  // Unloading releases both; they were the bundle's alone, so they are gone.
  b->Unload();
  EXPECT_TRUE(b->IsUnloaded());
  EXPECT_EQ(0, b->GetNumResources());
  EXPECT_EQ(nullptr, this->FindMesh("meshes:tri.zvx2"));
  EXPECT_EQ(nullptr, this->FindTex("textures:checker.dds"));

  // A second load brings them back.
  ASSERT_TRUE(b->Load());
  EXPECT_EQ(2, b->GetNumResources());
  ASSERT_NE(nullptr, this->FindMesh("meshes:tri.zvx2"));
  EXPECT_TRUE(this->FindMesh("meshes:tri.zvx2")->IsValid());

  // Nothing of the bundle's private copies stays behind.
  EXPECT_FALSE(this->TempHasCopies());

  // Destroying a loaded bundle releases them as well.
  b->Release();
  EXPECT_EQ(0, this->NumResources());
  EXPECT_FALSE(this->log.Has("WARNING")) << this->log.text;
}

TEST_F(BundleTest, DeviceMeshAndPngTextureLoad) {
  // A WriteOnce mesh lives on the device; a PNG block goes through the texture's own image reader.
  const std::string path = this->Write(
      "dev.zrb", Bundle({{MESH, "quad.zvx2", QuadMesh(), zMesh2::WriteOnce}, {TXTR, "tex.png", PngImage(3, 2)}}));
  zResourceBundle* b = this->NewBundle(path);
  ASSERT_TRUE(b->Load()) << this->log.text;
  zD3D9Mesh* mesh = this->FindMesh("quad.zvx2");
  ASSERT_NE(nullptr, mesh);
  EXPECT_TRUE(mesh->IsValid());
  EXPECT_NE(nullptr, mesh->GetVertexBuffer());
  EXPECT_EQ(kQuad, Coords(mesh));
  zD3D9Texture* tex = this->FindTex("tex.png");
  ASSERT_NE(nullptr, tex);
  EXPECT_TRUE(tex->IsValid());
  EXPECT_EQ(3, tex->GetWidth());
  EXPECT_EQ(2, tex->GetHeight());
  EXPECT_FALSE(this->TempHasCopies());
  b->Release();
  EXPECT_EQ(0, this->NumResources());
}

TEST_F(BundleTest, AnimationsLoadFromZax2AndZanim2Blocks) {
  const std::string path = this->Write(
      "anims.zrb", Bundle({{MANI, "anims:walk.zax2", Zax2(kKeys)}, {MANI, "anims:run.zanim2", kZanim2}}));
  zResourceBundle* b = this->NewBundle(path);
  ASSERT_TRUE(b->Load()) << this->log.text;
  ASSERT_EQ(2, b->GetNumResources());
  for (const char* name : {"anims:walk.zax2", "anims:run.zanim2"}) {
    SCOPED_TRACE(name);
    zMemoryAnimation* a = this->FindAnim(name);
    ASSERT_NE(nullptr, a);
    EXPECT_TRUE(a->IsValid());
    EXPECT_EQ(1, a->GetRefCount());
    ASSERT_EQ(2, a->GetNumKeys());
    EXPECT_EQ(6.0f, a->GetKeyAt(1).y);
    ASSERT_EQ(1, a->GetNumGroups());
    EXPECT_EQ(0.5f, a->GetGroupAt(0).GetKeyTime());
  }
  b->Unload();
  EXPECT_EQ(0, this->NumResources());

  // Without an animation server the animation entries fail one by one.
  this->anim->Release();
  this->anim = nullptr;
  this->log.text.clear();
  EXPECT_TRUE(b->Load());
  EXPECT_EQ(0, b->GetNumResources());
  EXPECT_TRUE(this->log.Has("no animation server for 'anims:walk.zax2'")) << this->log.text;
  EXPECT_TRUE(this->log.Has("WARNING: Failed to load resource 'anims:run.zanim2'")) << this->log.text;
  b->Release();
}

TEST_F(BundleTest, EntryOfLoadedResourceIsSharedNotReread) {
  // The quad is loaded from a file of its own under the name the bundle uses.
  const std::string meshFile = this->Write("shared.zvx2", QuadMesh());
  zMesh2* own = this->gfx->NewMesh("shared.zvx2");
  own->SetFilename(meshFile.c_str());
  own->SetUsage(zMesh2::ReadOnly);
  ASSERT_TRUE(own->Load());
  // An existing texture that is not loaded yet is loaded by the bundle.
  zTexture2* ownTex = this->gfx->NewTexture("pending.dds");
  ASSERT_TRUE(ownTex->IsUnloaded());

  const std::string path = this->Write(
      "share.zrb", Bundle({{MESH, "shared.zvx2", TriangleMesh(), zMesh2::ReadOnly},
                           {TXTR, "pending.dds", DDSImage(2, 2)}}));
  zResourceBundle* b = this->NewBundle(path);
  ASSERT_TRUE(b->Load()) << this->log.text;
  ASSERT_EQ(2, b->GetNumResources());
  EXPECT_EQ(own, b->GetResourceAt(0));
  EXPECT_EQ(2, own->GetRefCount());
  EXPECT_EQ(4, own->GetNumVertices());  // the quad, not the bundle's triangle
  EXPECT_EQ(kQuad, Coords(static_cast<zD3D9Mesh*>(own)));
  EXPECT_EQ(ownTex, b->GetResourceAt(1));
  EXPECT_TRUE(ownTex->IsValid());
  EXPECT_EQ(2, ownTex->GetWidth());

  b->Unload();
  EXPECT_EQ(1, own->GetRefCount());
  EXPECT_TRUE(own->IsValid());
  EXPECT_EQ(own, this->FindMesh("shared.zvx2"));
  own->Release();
  ownTex->Release();
  b->Release();
}

TEST_F(BundleTest, BadEntryFailsAloneAndTheOthersLoad) {
  struct Case {
    const char* what;
    Entry bad;
    const char* message;  // expected in the log besides the warning
  };
  const std::string dds = DDSImage(2, 2);
  const std::string badMesh = Zvx2(kTriangle, {0, 1, 7});  // vertex 7 does not exist
  const Case cases[] = {
      {"unknown type", {0x414E494D, "anim.x", "data"}, "unknown type"},
      {"offset 0", {MESH, "m0", TriangleMesh(), 0, 0}, "bad data block"},
      {"negative offset", {MESH, "m1", TriangleMesh(), 0, -8}, "bad data block"},
      {"size 0", {MESH, "m2", TriangleMesh(), 0, -1, 0}, "bad data block"},
      {"negative size", {MESH, "m3", TriangleMesh(), 0, -1, -5}, "bad data block"},
      {"offset past the end", {MESH, "m4", TriangleMesh(), 0, 100000, 16}, "bad data block"},
      {"block past the end", {MESH, "m5", TriangleMesh(), 0, -1, 100000}, "bad data block"},
      {"offset and size overflow 32 bits", {MESH, "m6", "x", 0, 0x7FFFFFF0, 0x7FFFFFF0}, "bad data block"},
      {"no name", {MESH, "", TriangleMesh()}, "has no name"},
      {"broken mesh data", {MESH, "broken.zvx2", badMesh}, "zResourceBundler: failed to load mesh data 'broken.zvx2'!"},
      {"not a mesh", {MESH, "junk.zvx2", "junk data here"}, "neither a zvx2 nor a z3d2 mesh"},
      {"zvx2 header whose sizes overflow", {MESH, "overflow.zvx2", ztest::OverflowingZvx2Header()},
       "zResourceBundler: failed to load mesh data 'overflow.zvx2'!"},
      {"broken texture data", {TXTR, "broken.dds", dds.substr(0, 60)},
       "zResourceBundler: failed to load texture data 'broken.dds'!"},
      {"not an image", {TXTR, "junk.dds", "no image at all"}, "Failed to load 2D texture!"},
      {"broken animation", {MANI, "walk.zax2", Zax2(kKeys).substr(0, 40)},
       "zResourceBundler: failed to load anim data 'walk.zax2'!"},
      {"animation text that is no zanim2", {MANI, "walk.zanim2", "numgroups x\nbogus 1\n"},
       "zResourceBundler: failed to load anim data 'walk.zanim2'!"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    this->log.text.clear();
    const std::string path = this->Write("bad" + std::to_string(n++) + ".zrb",
                                         Bundle({c.bad, {MESH, "good.zvx2", TriangleMesh(), zMesh2::ReadOnly}}));
    zResourceBundle* b = this->NewBundle(path);
    EXPECT_TRUE(b->Load());
    EXPECT_TRUE(b->IsValid());
    ASSERT_EQ(1, b->GetNumResources()) << this->log.text;
    EXPECT_EQ(this->FindMesh("good.zvx2"), b->GetResourceAt(0));
    EXPECT_TRUE(this->log.Has("WARNING: Failed to load resource '" + c.bad.name + "'")) << this->log.text;
    EXPECT_TRUE(this->log.Has(c.message)) << this->log.text;
    // A resource made for a failed entry is gone again.
    if (!c.bad.name.empty()) {
      EXPECT_EQ(nullptr, this->rs->FindResource(c.bad.name.c_str(), zResource::Mesh));
      EXPECT_EQ(nullptr, this->rs->FindResource(c.bad.name.c_str(), zResource::Texture));
      EXPECT_EQ(nullptr, this->rs->FindResource(c.bad.name.c_str(), zResource::Animation));
    }
    b->Release();
    EXPECT_EQ(0, this->NumResources());
  }
}

TEST_F(BundleTest, ZeroEntriesAndFullLengthName) {
  zResourceBundle* empty = this->NewBundle(this->Write("empty.zrb", Bundle({})));
  EXPECT_TRUE(empty->Load());
  EXPECT_TRUE(empty->IsValid());
  EXPECT_EQ(0, empty->GetNumResources());
  empty->Release();

  // All 32 name bytes used, no terminating zero in the file.
  const std::string name32 = "abcdefghijklmnopqrstuvwxyz012345";
  ASSERT_EQ(32u, name32.size());
  zResourceBundle* b = this->NewBundle(this->Write("long.zrb", Bundle({{MESH, name32, TriangleMesh(), 2}})));
  ASSERT_TRUE(b->Load());
  ASSERT_EQ(1, b->GetNumResources());
  EXPECT_STREQ(name32.c_str(), b->GetResourceAt(0)->GetResourceName());
  EXPECT_EQ(b->GetResourceAt(0), this->rs->FindResource(name32.c_str(), zResource::Mesh));
  b->Release();
}

TEST_F(BundleTest, MalformedBundlesAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const std::string good = Bundle({{MESH, "m.zvx2", TriangleMesh(), zMesh2::ReadOnly}});
  auto withCount = [&](int count) {
    std::string s = good;
    memcpy(&s[4], &count, 4);
    return s;
  };
  const Case cases[] = {
      {"bad magic", Bundle({{MESH, "m.zvx2", TriangleMesh(), 2}}, 0x5A524231), "magic number mismatch in file '"},
      {"empty file", "", "too short for a bundle header"},
      {"cut header", good.substr(0, 7), "too short for a bundle header"},
      {"negative count", withCount(-1), "bad entry count -1"},
      {"huge count", withCount(INT_MAX), "bad entry count 2147483647"},
      {"count past the table", withCount(3), "bad entry count 3"},
      {"cut table", good.substr(0, 8 + 30), "bad entry count 1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    this->log.text.clear();
    zResourceBundle* b = this->NewBundle(this->Write("mal" + std::to_string(n++) + ".zrb", c.bytes));
    EXPECT_FALSE(b->Load());
    EXPECT_TRUE(b->IsUnloaded());
    EXPECT_EQ(0, b->GetNumResources());
    EXPECT_EQ(0, this->NumResources());
    EXPECT_TRUE(this->log.Has(c.message)) << this->log.text;
    b->Release();
  }

  // A missing file fails and leaves the bundle Unloaded, so a later load tries again.
  const std::string late = this->dir + "/late.zrb";
  zResourceBundle* b = this->NewBundle(late);
  EXPECT_FALSE(b->Load());
  EXPECT_TRUE(b->IsUnloaded());
  EXPECT_TRUE(this->log.Has("could not open file"));
  this->Write("late.zrb", good);
  EXPECT_TRUE(b->Load());
  EXPECT_EQ(1, b->GetNumResources());
  b->Release();
}

TEST_F(BundleTest, BundleMeshesReloadTheirBlockFromTheBundleFile) {
  // A WriteOnly zvx2 mesh (made again after a device reset) and a ReadOnly z3d2 mesh.
  const std::string z3d2 =
      "type z3d2\nnumgroups 1\nnumvertices 3\nvertexwidth 3\nnumtris 1\nnumedges 0\nvertexcomps coord\n"
      "g 0 3 0 1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\n";
  const std::string data = Bundle({{MESH, "quad.zvx2", QuadMesh(), zMesh2::WriteOnly},
                                   {MESH, "tri.z3d2", z3d2, zMesh2::ReadOnly}});
  const std::string path = this->Write("reload.zrb", data);
  zResourceBundle* b = this->NewBundle(path);
  ASSERT_TRUE(b->Load()) << this->log.text;
  ASSERT_EQ(2, b->GetNumResources()) << this->log.text;
  zD3D9Mesh* quad = this->FindMesh("quad.zvx2");
  zD3D9Mesh* tri = this->FindMesh("tri.z3d2");
  ASSERT_NE(nullptr, quad);
  ASSERT_NE(nullptr, tri);
  // Each mesh names the bundle file and its block there, not a copy.
  EXPECT_EQ(path, quad->GetFilename().Get());
  EXPECT_EQ(int(QuadMesh().size()), quad->GetBlockLength());
  EXPECT_EQ(8 + 2 * 48, quad->GetBlockOffset());
  EXPECT_EQ(int(z3d2.size()), tri->GetBlockLength());
  EXPECT_FALSE(this->TempHasCopies());

  // A device reset makes the WriteOnly mesh again from its block.
  this->rs->OnLost(zResource::Mesh);
  EXPECT_EQ(zResource::Lost, quad->GetState());
  this->rs->OnRestored(zResource::Mesh);
  EXPECT_TRUE(quad->IsLoaded());
  EXPECT_NE(nullptr, quad->GetVertexBuffer());
  EXPECT_EQ(6, quad->GetNumIndices());
  EXPECT_EQ(kQuad, Coords(quad));

  // Unload and Load of the meshes alone read their blocks again.
  for (zD3D9Mesh* mesh : {quad, tri}) {
    mesh->Unload();
    EXPECT_TRUE(mesh->IsUnloaded());
    ASSERT_TRUE(mesh->Load()) << this->log.text;
    EXPECT_TRUE(mesh->IsValid());
  }
  EXPECT_EQ(kQuad, Coords(quad));
  EXPECT_EQ(kTriangle, Coords(tri));

  // The reload reads the bundle file itself: without it the reload fails, with it back it works.
  tri->Unload();
  ASSERT_TRUE(std::filesystem::remove(path));
  this->log.text.clear();
  EXPECT_FALSE(tri->Load());
  EXPECT_TRUE(tri->IsUnloaded());
  EXPECT_TRUE(this->log.Has("could not open file")) << this->log.text;
  this->Write("reload.zrb", data);
  ASSERT_TRUE(tri->Load()) << this->log.text;
  EXPECT_EQ(kTriangle, Coords(tri));

  // Another file name leaves the block behind: the mesh loads that file.
  tri->Unload();
  const std::string own = this->Write("own.zvx2", QuadMesh());
  tri->SetFilename(own.c_str());
  ASSERT_TRUE(tri->Load()) << this->log.text;
  EXPECT_EQ(kQuad, Coords(tri));
  EXPECT_FALSE(this->TempHasCopies());
  b->Release();
  EXPECT_EQ(0, this->NumResources());
}

TEST_F(BundleTest, ServerLoadsAndUnloadsBundlesWithMeshesTexturesAnimations) {
  zResourceBundle* b = this->NewBundle(this->Write("walk.zrb", Bundle({{MESH, "w.zvx2", TriangleMesh(), 2}})));
  EXPECT_TRUE(this->rs->LoadResources(zResource::Shader));
  EXPECT_TRUE(b->IsUnloaded());
  for (int type : {int(zResource::Mesh), int(zResource::Texture), int(zResource::Animation)}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(this->rs->LoadResources(type));
    EXPECT_TRUE(b->IsValid());
    EXPECT_NE(nullptr, this->FindMesh("w.zvx2"));
    this->rs->OnLost(type);  // device loss does not touch bundles
    EXPECT_TRUE(b->IsValid());
    this->rs->UnloadResources(zResource::Shader);
    EXPECT_TRUE(b->IsValid());
    this->rs->UnloadResources(type);
    EXPECT_TRUE(b->IsUnloaded());
    EXPECT_EQ(nullptr, this->FindMesh("w.zvx2"));
  }
  b->Release();
}

}  // namespace bundletest
