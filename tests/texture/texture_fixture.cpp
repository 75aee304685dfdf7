/*
 * Builds the test images and files, and sets up and tears down the texture fixture. PatternImage
 * stores Texel's 32-bit value for each texel of each face and level low byte first, and At reads a
 * locked level back the same way, so the two compare directly. DDSFile, PNGFile and JPEGFile turn
 * images into file bytes, Write puts them into the test's temporary folder, and NewTex and Load
 * make texture resources from those paths. SetUp opens the 128 x 128 OpenGL display, and TearDown
 * unloads every resource before the display and kernel close.
 */
#include "texture_fixture.h"

#include <cstdio>

#include "common/stbwrite.h"
#include "common/testenv.h"
#include "gfx2/zd3d9surface.h"

namespace textest {

uint32_t Texel(int x, int y, int level, int face) {
  // Texel(3, 2, 1, 4) = 0x80030214: alpha 0x80, red and green the low bytes of x and y, and blue
  // level * 16 + face.
  return 0x80000000u | (uint32_t(x & 0xff) << 16) | (uint32_t(y & 0xff) << 8) | uint32_t(level * 16 + face);
}

zpImageData PatternImage(int w, int h, int levels, bool cube) {
  zpImageData img;
  img.type = cube ? zpTextureType::Cube : zpTextureType::Texture2D;
  img.format = zpFormat::A8R8G8B8;
  img.width = w;
  img.height = h;
  img.numLevels = levels;
  img.levels.resize(size_t(img.NumFaces() * levels));
  for (int f = 0; f < img.NumFaces(); f++) {
    for (int l = 0; l < levels; l++) {
      std::vector<uint8_t>& lv = img.Level(l, f);
      lv.resize(img.GetLevelSize(l));
      for (int y = 0; y < img.GetLevelHeight(l); y++) {
        for (int x = 0; x < img.GetLevelWidth(l); x++) {
          const uint32_t c = Texel(x, y, l, f);
          // Rows are packed at width x 4 bytes each, with the texel's low byte first.
          uint8_t* p = &lv[(size_t(y) * size_t(img.GetLevelWidth(l)) + size_t(x)) * 4];
          p[0] = uint8_t(c);
          p[1] = uint8_t(c >> 8);
          p[2] = uint8_t(c >> 16);
          p[3] = uint8_t(c >> 24);
        }
      }
    }
  }
  return img;
}

std::string DDSFile(const zpImageData& img) {
  std::string out, err;
  // This uses EXPECT rather than ASSERT because the helper returns a value; on failure the test
  // goes on with whatever zpEncodeDDS left in out.
  EXPECT_TRUE(zpEncodeDDS(img, out, &err)) << err;
  return out;
}

namespace {
void Append(void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size_t(size)); }

std::vector<uint8_t> Pixels(int w, int h, int comps) {
  std::vector<uint8_t> px;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      // Red wraps at x = 16, since 16 x 16 = 256 is stored as 0.
      px.push_back(uint8_t(x * 16));
      px.push_back(uint8_t(y * 16));
      px.push_back(0x80);
      if (comps == 4) px.push_back(0xc0);
    }
  }
  return px;
}
}  // namespace

std::string PNGFile(int w, int h) {
  std::string out;
  const std::vector<uint8_t> px = Pixels(w, h, 4);
  stbi_write_png_to_func(Append, &out, w, h, 4, px.data(), w * 4);
  return out;
}

std::string JPEGFile(int w, int h) {
  std::string out;
  const std::vector<uint8_t> px = Pixels(w, h, 3);
  stbi_write_jpg_to_func(Append, &out, w, h, 3, px.data(), 100);
  return out;
}

void TextureTest::SetUp() {
  ASSERT_NE(nullptr, this->rs);
  this->Open(zpBackend::GL, 128, 128);
  // An ASSERT that fails inside Open ends only Open, so SetUp checks for a fatal failure before
  // going on.
  ASSERT_FALSE(this->HasFatalFailure());
  this->dev = this->gfx->GetDevice();
  ASSERT_EQ(zpBackend::GL, this->dev->GetBackend());
  this->dir = ztest::MakeTempDir("tex");
}

void TextureTest::TearDown() {
  if (this->gfx) {
    // Resources are unloaded while the display is still open; the guard skips this when there is
    // no graphics server.
    this->rs->UnloadResources(zResource::AllResourceTypes);
    if (this->gfx->IsDisplayOpen()) this->gfx->CloseDisplay();
  }
  this->Close();
}

std::string TextureTest::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

zD3D9Texture* TextureTest::NewTex(const std::string& path) {
  zTexture2* t = this->gfx->NewTexture(path.c_str());
  zD3D9Texture* tex = t ? dynamic_cast<zD3D9Texture*>(t) : nullptr;
  EXPECT_NE(nullptr, tex);
  // A texture that is already loaded was found for this path and is shared, so only a fresh one
  // gets its filename set.
  if (tex && !tex->IsLoaded()) tex->SetFilename(path.c_str());
  return tex;
}

zD3D9Texture* TextureTest::Load(const std::string& name, const std::string& data) {
  zD3D9Texture* tex = this->NewTex(this->Write(name, data));
  if (!tex) return nullptr;
  if (!tex->Load()) {
    // A failed load releases the texture, so the caller gets null and owns nothing.
    tex->Release();
    return nullptr;
  }
  return tex;
}

uint32_t TextureTest::At(const zTexture2::LockInfo& info, int x, int y) {
  const uint8_t* p = static_cast<const uint8_t*>(info.surfPointer) + size_t(y) * size_t(info.surfPitch) + size_t(x) * 4;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace textest
