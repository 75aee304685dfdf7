// Textures on the OpenGL device: image files, locks, empty textures,
// render targets, device loss, surfaces and the mouse cursor.
#include <cstring>

#include "common/testenv.h"
#include "gfx2/zd3d9surface.h"
#include "gfx2/zmousecursor.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "texture_fixture.h"

namespace textest {
namespace {

// The levels of an 8 x 4 image are 8 x 4, 4 x 2 and 2 x 1, with pitches of 32, 16 and 8 bytes, so
// rows carry no padding; every texel must hold its own level number in blue.
TEST_F(TextureTest, DDSWithMipsLoadsItsOwnLevels) {
  zD3D9Texture* tex = Load("mips.dds", DDSFile(PatternImage(8, 4, 3, false)));
  ASSERT_NE(nullptr, tex) << log.text;
  EXPECT_EQ(zResource::Valid, tex->GetState());
  EXPECT_EQ(zTexture2::TEXTURE_2D, tex->GetType());
  EXPECT_EQ(zTexture2::A8R8G8B8, tex->GetFormat());
  EXPECT_EQ(8, tex->GetWidth());
  EXPECT_EQ(4, tex->GetHeight());
  EXPECT_EQ(3, tex->GetNumMipLevels());
  for (int l = 0; l < 3; l++) {
    zTexture2::LockInfo info;
    ASSERT_TRUE(tex->Lock(zTexture2::ReadOnly, l, info));
    EXPECT_EQ((8 >> l) * 4, info.surfPitch);
    for (int y = 0; y < (4 >> l); y++) {
      for (int x = 0; x < (8 >> l); x++) EXPECT_EQ(Texel(x, y, l, 0), At(info, x, y)) << l << " " << x << "," << y;
    }
    tex->Unlock(l);
  }
  tex->Release();
}

TEST_F(TextureTest, ByteSizeCountsTheMipChain) {
  zD3D9Texture* tex = Load("eight.dds", DDSFile(PatternImage(8, 8, 4, false)));
  ASSERT_NE(nullptr, tex);
  // 8 x 8 + 4 x 4 + 2 x 2 + 1 x 1 = 85 texels at 4 bytes each, which is 340 bytes; an unloaded
  // texture counts 0.
  EXPECT_EQ((64 + 21) * 4, tex->GetByteSize());
  tex->Unload();
  EXPECT_EQ(0, tex->GetByteSize());
  tex->Release();
}

TEST_F(TextureTest, DDSCubeLoadsEveryFace) {
  zD3D9Texture* tex = Load("sky.dds", DDSFile(PatternImage(4, 4, 2, true)));
  ASSERT_NE(nullptr, tex) << log.text;
  EXPECT_EQ(zTexture2::TEXTURE_CUBE, tex->GetType());
  EXPECT_EQ(2, tex->GetNumMipLevels());
  for (int f = 0; f < 6; f++) {
    zTexture2::LockInfo info;
    // Level 1 is 2 x 2, and Texel puts 16 + face in blue, so each face must hold its own data
    // rather than a copy of face 0.
    ASSERT_TRUE(tex->LockCubeFace(zTexture2::ReadOnly, f, 1, info));
    EXPECT_EQ(Texel(1, 1, 1, f), At(info, 1, 1)) << "face " << f;
    tex->UnlockCubeFace(f, 1);
  }
  tex->Release();
}

TEST_F(TextureTest, DXT1KeepsItsBlocks) {
  zpImageData img;
  img.format = zpFormat::DXT1;
  img.width = 8;
  img.height = 8;
  img.numLevels = 1;
  img.levels.resize(1);
  // Four blocks: colour 0 pure red, colour 1 pure blue, every texel colour 0 or 1.
  for (int b = 0; b < 4; b++) {
    // Bytes 0 to 3 are the two R5G6B5 colours, 0xf800 and 0x001f, low byte first; byte 4 holds the
    // first row's four 2-bit indices, 0x00, 0x55, 0xaa or 0xff by block, and every other row is
    // all index 0.
    const uint8_t block[8] = {0x00, 0xf8, 0x1f, 0x00, uint8_t(b * 0x55), 0x00, 0x00, 0x00};
    img.levels[0].insert(img.levels[0].end(), block, block + 8);
  }
  zD3D9Texture* tex = Load("blocks.dds", DDSFile(img));
  ASSERT_NE(nullptr, tex) << log.text;
  EXPECT_EQ(zTexture2::DXT1, tex->GetFormat());
  EXPECT_EQ(1, tex->GetNumMipLevels());
  zTexture2::LockInfo info;
  ASSERT_TRUE(tex->Lock(zTexture2::ReadOnly, 0, info));
  // 8 texels wide means two 4 x 4 blocks of 8 bytes per block row, so the pitch is 16, and the
  // four blocks are 32 bytes copied unchanged.
  EXPECT_EQ(16, info.surfPitch);
  EXPECT_EQ(0, memcmp(img.levels[0].data(), info.surfPointer, 32));
  tex->Unlock(0);
  // Decoded: block 0 red, block 1 blue on its first row, block 2 two thirds red, block 3 red below its first row.
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(tex->ReadRGBA(rgba, w, h));
  auto texel = [&](int x, int y) { return std::vector<unsigned char>(&rgba[size_t(y * 8 + x) * 4], &rgba[size_t(y * 8 + x) * 4 + 4]); };
  // With colour 0 above colour 1, a DXT1 block has four colours: index 2 is two thirds colour 0
  // and one third colour 1, (170, 0, 85), and index 3 is the reverse, (85, 0, 170); (2, 4) and (4,
  // 4) lie in the first rows of blocks 2 and 3.
  EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}), texel(1, 0));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 255, 255}), texel(6, 0));
  EXPECT_EQ((std::vector<unsigned char>{170, 0, 85, 255}), texel(2, 4));
  EXPECT_EQ((std::vector<unsigned char>{85, 0, 170, 255}), texel(4, 4));
  EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}), texel(5, 6));
  tex->Release();
}

TEST_F(TextureTest, PNGAndJPEGLoadWithAGeneratedChain) {
  zD3D9Texture* png = Load("pic.png", PNGFile(8, 4));
  ASSERT_NE(nullptr, png) << log.text;
  EXPECT_EQ(zTexture2::A8R8G8B8, png->GetFormat());
  EXPECT_EQ(8, png->GetWidth());
  EXPECT_EQ(4, png->GetHeight());
  // PNG and JPEG files carry no mip levels, so a chain down to 1 x 1 is made: 8 x 4 gives 4 levels
  // and 16 x 16 gives 5.
  EXPECT_EQ(4, png->GetNumMipLevels());
  zTexture2::LockInfo info;
  ASSERT_TRUE(png->Lock(zTexture2::ReadOnly, 0, info));
  // At x 3, y 2, red is 0x30 and green 0x20, with blue 0x80 and alpha 0xc0 from PNGFile.
  EXPECT_EQ(0xc0302080u, At(info, 3, 2));
  png->Unlock(0);
  // The generated last level (1 x 1) is an average: the constant channels stay.
  ASSERT_TRUE(png->Lock(zTexture2::ReadOnly, 3, info));
  EXPECT_EQ(0xc0u, At(info, 0, 0) >> 24);
  EXPECT_EQ(0x80u, At(info, 0, 0) & 0xff);
  png->Unlock(3);
  png->Release();

  zD3D9Texture* jpg = Load("pic.jpg", JPEGFile(16, 16));
  ASSERT_NE(nullptr, jpg) << log.text;
  EXPECT_EQ(zTexture2::X8R8G8B8, jpg->GetFormat());
  EXPECT_EQ(5, jpg->GetNumMipLevels());
  ASSERT_TRUE(jpg->Lock(zTexture2::ReadOnly, 0, info));
  const uint32_t c = At(info, 8, 4);
  EXPECT_EQ(0xffu, c >> 24);
  // JPEG is lossy even at quality 100, hence the tolerance of 6; at (8, 4) red is 128 and green
  // 64, and alpha reads 0xff in the X8R8G8B8 format.
  EXPECT_NEAR(128, int((c >> 16) & 0xff), 6);
  EXPECT_NEAR(64, int((c >> 8) & 0xff), 6);
  EXPECT_NEAR(128, int(c & 0xff), 6);
  jpg->Unlock(0);
  jpg->Release();
}

TEST_F(TextureTest, OnlyALowerCaseDDSExtensionKeepsTheFileLevels) {
  const std::string oneLevel = DDSFile(PatternImage(8, 8, 1, false));
  zD3D9Texture* lower = Load("a.dds", oneLevel);
  zD3D9Texture* upper = Load("b.DDS", oneLevel);
  ASSERT_NE(nullptr, lower);
  ASSERT_NE(nullptr, upper);
  EXPECT_EQ(1, lower->GetNumMipLevels());
  // The upper-case file still decodes, but it gets a generated chain, 4 levels for 8 x 8, instead
  // of the file's single level.
  EXPECT_EQ(4, upper->GetNumMipLevels());
  lower->Release();
  upper->Release();
}

TEST_F(TextureTest, BadFilesFailToLoadAndAreLogged) {
  std::string huge = DDSFile(PatternImage(8, 8, 1, false));
  // Bytes 16 and 19 are the low and high bytes of the width, so a width of 8 becomes 0x7f00007f.
  huge[16] = '\x7f';  // width byte 0: 0x7f... with the rest of the header intact
  huge[19] = '\x7f';
  std::string truncated = DDSFile(PatternImage(8, 8, 4, false));
  truncated.resize(truncated.size() - 10);
  std::string volume = DDSFile(PatternImage(8, 8, 1, false));
  // Offset 4 + 108 is the caps2 word, and 0x20 in its third byte sets 0x200000.
  volume[4 + 108 + 2] = '\x20';  // caps2 volume bit
  const struct {
    const char* name;
    std::string data;
    std::string message;
  } cases[] = {
      {"huge.dds", huge, "Failed to obtain image info"},
      {"short.dds", truncated, "Failed to obtain image info"},
      {"junk.png", "\x89PNG garbage", "Failed to obtain image info"},
      {"empty.tga", "", "Failed to read texture file"},
      {"volume.dds", volume, "Unsupported texture type (cube texture?) in file"},
      {"huffman.jpg", ztest::ReadFile(ztest::SourceDir() + "/fuzz/regressions/texture/stb-jpeg-huffman-table-overrun.jpg"),
       "Failed to obtain image info for file '" + dir + "/huffman.jpg'! (cannot decode JPEG image: "},
      {"inflate.png", ztest::ReadFile(ztest::SourceDir() + "/fuzz/regressions/texture/stb-png-null-memcpy.png"),
       "Failed to obtain image info for file '" + dir + "/inflate.png'! (cannot decode PNG image: "},
  };
  for (const auto& c : cases) {
    // The log is cleared for each case so that Has can match only this load's message; a failed
    // load must leave the texture Unloaded.
    log.text.clear();
    zD3D9Texture* tex = NewTex(Write(c.name, c.data));
    ASSERT_NE(nullptr, tex);
    EXPECT_FALSE(tex->Load()) << c.name;
    EXPECT_EQ(zResource::Unloaded, tex->GetState()) << c.name;
    EXPECT_TRUE(log.Has(c.message)) << c.name << ": " << log.text;
    tex->Release();
  }
  // A path with no file fails earlier, on opening, with a message of its own.
  zD3D9Texture* missing = NewTex(dir + "/missing.dds");
  EXPECT_FALSE(missing->Load());
  EXPECT_TRUE(log.Has("Failed to open texture file"));
  missing->Release();
}

TEST_F(TextureTest, StringToFormatAndBytesPerPixel) {
  EXPECT_EQ(zTexture2::A16B16G16R16F, zTexture2::StringToFormat("A16B16G16R16F"));
  EXPECT_EQ(zTexture2::A8, zTexture2::StringToFormat("A8"));
  EXPECT_EQ(zTexture2::NOFORMAT, zTexture2::StringToFormat("NOFORMAT"));
  // StringToFormat matches names case-sensitively, so "a8" is fatal instead of meaning A8.
  EXPECT_DEATH(zTexture2::StringToFormat("a8"), "zTexture2::StringToFormat\\(\\): invalid string 'a8'");
  zTexture2* t = static_cast<zTexture2*>(ks->New("ztexture2", "/tmp/fmt"));
  const struct {
    zTexture2::Format f;
    int bpp;
  } sizes[] = {{zTexture2::X8R8G8B8, 4}, {zTexture2::R5G6B5, 2}, {zTexture2::P8, 1}, {zTexture2::A16B16G16R16F, 8},
               {zTexture2::A32B32G32R32F, 16}, {zTexture2::A8, 1}, {zTexture2::G16R16, 4}};
  for (const auto& s : sizes) {
    t->SetFormat(s.f);
    // Bytes per pixel come from the format; DXT1 is compressed and NOFORMAT has no size, and
    // asking either is fatal.
    EXPECT_EQ(s.bpp, t->GetBytesPerPixel()) << zTexture2::FormatToString(s.f);
  }
  t->SetFormat(zTexture2::DXT1);
  EXPECT_DEATH(t->GetBytesPerPixel(), "compressed pixel format!");
  t->SetFormat(zTexture2::NOFORMAT);
  EXPECT_DEATH(t->GetBytesPerPixel(), "invalid pixel format!");
  t->Release();
}

zD3D9Texture* NewPlain(zResourceServer* rs, const char* name) {
  // A bare texture resource with no file; the caller sets usage, type, format and size before
  // Load.
  return static_cast<zD3D9Texture*>(rs->NewResource("zd3d9texture", name, zResource::Texture));
}

TEST_F(TextureTest, EmptyTexturesAndDeviceLoss) {
  zD3D9Texture* managed = Load("kept.dds", DDSFile(PatternImage(4, 4, 1, false)));
  ASSERT_NE(nullptr, managed);
  zD3D9Texture* dyn = NewPlain(rs, "dynamic");
  dyn->SetUsage(zTexture2::CreateEmpty | zTexture2::Dynamic);
  dyn->SetType(zTexture2::TEXTURE_2D);
  dyn->SetFormat(zTexture2::A8R8G8B8);
  dyn->SetWidth(16);
  dyn->SetHeight(8);
  ASSERT_TRUE(dyn->Load());
  // CreateEmpty gives the Empty state instead of Valid, one level, and a pitch of 16 x 4 = 64
  // bytes.
  EXPECT_EQ(zResource::Empty, dyn->GetState());
  EXPECT_EQ(1, dyn->GetNumMipLevels());
  zTexture2::LockInfo info;
  ASSERT_TRUE(dyn->Lock(zTexture2::WriteOnly, 0, info));
  EXPECT_EQ(64, info.surfPitch);
  dyn->Unlock(0);

  rs->OnLost(zResource::Texture);
  // On loss, the texture loaded from a file stays Valid and keeps its texels, while the dynamic
  // one goes Lost and comes back Empty with a texture object again.
  EXPECT_EQ(zResource::Valid, managed->GetState());
  EXPECT_EQ(zResource::Lost, dyn->GetState());
  rs->OnRestored(zResource::Texture);
  EXPECT_EQ(zResource::Valid, managed->GetState());
  EXPECT_EQ(zResource::Empty, dyn->GetState());
  EXPECT_NE(nullptr, dyn->GetTexture2D());
  ASSERT_TRUE(managed->Lock(zTexture2::ReadOnly, 0, info));
  EXPECT_EQ(Texel(3, 2, 0, 0), At(info, 3, 2));
  managed->Unlock(0);
  managed->Release();
  dyn->Release();

  zD3D9Texture* cube = NewPlain(rs, "badcube");
  cube->SetUsage(zTexture2::CreateEmpty);
  cube->SetType(zTexture2::TEXTURE_CUBE);
  cube->SetFormat(zTexture2::A8R8G8B8);
  cube->SetWidth(64);
  cube->SetHeight(32);
  // A cube texture must be square, so 64 x 32 trips the assertion in Load.
  EXPECT_DEATH(cube->Load(), "this->GetWidth\\(\\) == this->GetHeight\\(\\)");
  cube->Release();
}

TEST_F(TextureTest, RenderTargetBindsAndTheBackBufferComesBack) {
  zD3D9Texture* rt = NewPlain(rs, "target");
  rt->SetUsage(zTexture2::RenderTargetColor | zTexture2::RenderTargetDepth);
  rt->SetType(zTexture2::TEXTURE_2D);
  rt->SetFormat(zTexture2::A8R8G8B8);
  rt->SetWidth(64);
  rt->SetHeight(32);
  rt->SetDepth(1);
  ASSERT_TRUE(rt->Load()) << log.text;
  EXPECT_EQ(zResource::Valid, rt->GetState());
  EXPECT_EQ(1, rt->GetNumMipLevels());
  ASSERT_NE(nullptr, rt->GetRenderTargetSurface());
  ASSERT_NE(nullptr, rt->GetDepthStencilSurface());
  // RenderTargetDepth adds a depth-stencil surface, here in format D24X8.
  EXPECT_EQ(zpFormat::D24X8, rt->GetDepthStencilSurface()->GetFormat());

  zpSurface* back = dev->GetBackBuffer();
  ASSERT_TRUE(dev->SetRenderTarget(0, rt->GetRenderTargetSurface()));
  dev->SetDepthStencil(rt->GetDepthStencilSurface());
  // Binding the target sets the viewport to the target's 64 x 32 size.
  EXPECT_EQ(64, dev->GetViewport().width);
  EXPECT_EQ(32, dev->GetViewport().height);
  ASSERT_TRUE(dev->BeginScene());
  dev->Clear(zpClearTarget | zpClearZBuffer, 0xff20c040, 1.0f, 0);
  dev->EndScene();
  zTexture2::LockInfo info;
  ASSERT_TRUE(rt->Lock(zTexture2::ReadOnly, 0, info));
  // (63, 31) is the last texel, so the clear covered the whole target.
  EXPECT_EQ(0xff20c040u, At(info, 63, 31));
  rt->Unlock(0);

  ASSERT_TRUE(dev->SetRenderTarget(0, back));
  dev->SetDepthStencil(dev->GetDepthStencilSurface());
  EXPECT_EQ(128, dev->GetViewport().width);
  EXPECT_EQ(128, dev->GetViewport().height);
  ASSERT_TRUE(dev->BeginScene());
  dev->Clear(zpClearTarget, 0xff000010, 1.0f, 0);
  dev->EndScene();
  zpImage img;
  ASSERT_TRUE(dev->ReadBack(back, img, zpImage::BGRA8));
  // (100, 100) lies outside any 64 x 32 area, so this shows the viewport is back to the full 128 x
  // 128 buffer.
  EXPECT_EQ(0xff000010u, img.GetARGB(100, 100));
  // The target kept its own contents.
  ASSERT_TRUE(rt->Lock(zTexture2::ReadOnly, 0, info));
  EXPECT_EQ(0xff20c040u, At(info, 0, 0));
  rt->Unlock(0);

  // A lost device releases the target; restoring makes it again.
  rs->OnLost(zResource::Texture);
  EXPECT_EQ(zResource::Lost, rt->GetState());
  rs->OnRestored(zResource::Texture);
  EXPECT_EQ(zResource::Valid, rt->GetState());
  EXPECT_NE(nullptr, rt->GetRenderTargetSurface());
  rt->Release();
}

TEST_F(TextureTest, ServerRenderTargetSlotsFollowTheTexture) {
  zTexture2* t = gfx->NewRenderTarget("slot", 32, 16, zTexture2::X8R8G8B8,
                                      zTexture2::RenderTargetColor | zTexture2::RenderTargetDepth);
  ASSERT_NE(nullptr, t) << log.text;
  zD3D9Texture* rt = dynamic_cast<zD3D9Texture*>(t);
  ASSERT_NE(nullptr, rt);
  gfx->SetRenderTarget(0, rt);
  // The server binds the texture's colour surface to device slot 0, and the viewport follows its
  // 32 x 16 size.
  EXPECT_EQ(rt->GetRenderTargetSurface(), dev->GetRenderTarget(0));
  EXPECT_EQ(32, dev->GetViewport().width);
  EXPECT_EQ(16, dev->GetViewport().height);
  // Unloading the target takes it out of the server's slot and the back buffer returns.
  rt->Unload();
  EXPECT_EQ(nullptr, gfx->GetRenderTarget(0));
  EXPECT_EQ(dev->GetBackBuffer(), dev->GetRenderTarget(0));
  EXPECT_EQ(128, dev->GetViewport().width);
  rt->Release();
}

TEST_F(TextureTest, RenderTargetFormatsThatCannotBeTargetsAreFatal) {
  for (zTexture2::Format f : {zTexture2::DXT1, zTexture2::A8}) {
    zD3D9Texture* rt = NewPlain(rs, zTexture2::FormatToString(f));
    rt->SetUsage(zTexture2::RenderTargetColor);
    rt->SetFormat(f);
    rt->SetWidth(16);
    rt->SetHeight(16);
    // DXT1 and A8 cannot be render targets, and Load aborts with this message.
    EXPECT_DEATH(rt->Load(), "zD3D9Texture: invalid render target pixel format!");
    rt->Release();
  }
}

TEST_F(TextureTest, CompoundFileRegions) {
  // Raw rows of a 4 x 2 A8R8G8B8 level behind 5 bytes of something else, then a DDS image.
  std::string raw(5, 'x');
  for (int i = 0; i < 8; i++) {
    const uint32_t c = Texel(i % 4, i / 4, 0, 0);
    raw.append(reinterpret_cast<const char*>(&c), 4);
  }
  const std::string dds = DDSFile(PatternImage(4, 4, 2, false));
  const std::string path = Write("pack.bin", raw + dds);
  zFile* file = zFileServer2::Instance()->NewFileObject();
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));

  zD3D9Texture* a = NewPlain(rs, "rawpart");
  a->SetUsage(zTexture2::CreateFromRawCompoundFile);
  a->SetType(zTexture2::TEXTURE_2D);
  a->SetFormat(zTexture2::A8R8G8B8);
  a->SetWidth(4);
  a->SetHeight(2);
  // The region starts after the 5 filler bytes and is 4 x 2 x 4 = 32 bytes long; the DDS region
  // then begins at raw.size(), which is 37.
  a->SetCompoundFile(file, 5, 32);
  ASSERT_TRUE(a->Load());
  zTexture2::LockInfo info;
  ASSERT_TRUE(a->Lock(zTexture2::ReadOnly, 0, info));
  EXPECT_EQ(Texel(2, 1, 0, 0), At(info, 2, 1));
  a->Unlock(0);

  zD3D9Texture* b = NewPlain(rs, "ddspart");
  b->SetUsage(zTexture2::CreateFromDDSCompoundFile);
  // The DDS region takes its size, format and levels from its own header, so only usage and region
  // are set.
  b->SetCompoundFile(file, int(raw.size()), int(dds.size()));
  ASSERT_TRUE(b->Load());
  EXPECT_EQ(2, b->GetNumMipLevels());
  // A region that cuts the DDS image short is refused.
  zD3D9Texture* c = NewPlain(rs, "ddsshort");
  c->SetUsage(zTexture2::CreateFromDDSCompoundFile);
  c->SetCompoundFile(file, int(raw.size()), int(dds.size()) - 8);
  EXPECT_FALSE(c->Load());
  file->Release();  // the textures keep their own references
  a->Release();
  b->Release();
  c->Release();
}

TEST_F(TextureTest, SurfaceLoadsConvertedPixels) {
  zD3D9Texture* tex = NewPlain(rs, "surftex");
  tex->SetUsage(zTexture2::CreateEmpty);
  tex->SetType(zTexture2::TEXTURE_2D);
  tex->SetFormat(zTexture2::A8R8G8B8);
  tex->SetWidth(2);
  tex->SetHeight(2);
  ASSERT_TRUE(tex->Load());
  zSurface* surf = nullptr;
  tex->GetSurfaceLevel("/tmp/surf", 0, &surf);
  ASSERT_NE(nullptr, surf);
  // R5G6B5: red, green / blue, white.
  const uint16_t src[4] = {0xf800, 0x07e0, 0x001f, 0xffff};
  // LoadFromMemory converts 2 x 2 R5G6B5 pixels with a 2 x 2 = 4 byte pitch into the A8R8G8B8
  // level; a full 5- or 6-bit channel becomes 0xff, and alpha is 0xff.
  surf->LoadFromMemory(src, zTexture2::R5G6B5, 2, 2, 4);
  zTexture2::LockInfo info;
  ASSERT_TRUE(tex->Lock(zTexture2::ReadOnly, 0, info));
  EXPECT_EQ(0xffff0000u, At(info, 0, 0));
  EXPECT_EQ(0xff00ff00u, At(info, 1, 0));
  EXPECT_EQ(0xff0000ffu, At(info, 0, 1));
  EXPECT_EQ(0xffffffffu, At(info, 1, 1));
  tex->Unlock(0);
  tex->Release();  // the surface keeps the texture alive
  int pitch = 0;
  void* bits = nullptr;
  surf->Lock(pitch, bits);
  // The surface is A8R8G8B8, so a row is 2 texels x 4 bytes = 8 bytes.
  EXPECT_EQ(8, pitch);
  surf->Unlock();
  surf->Release();
}

TEST_F(TextureTest, CursorsOfOneFileShareTheTexture) {
  const std::string path = Write("cursor.dds", DDSFile(PatternImage(4, 4, 1, false)));
  zMouseCursor a, b;
  a.SetFilename(path.c_str());
  b.SetFilename(path.c_str());
  ASSERT_TRUE(a.Load()) << log.text;
  ASSERT_TRUE(b.Load());
  // The second cursor for the same file gets the first cursor's texture object instead of a new
  // one.
  EXPECT_EQ(a.GetTexture(), b.GetTexture());
  zD3D9Texture* tex = dynamic_cast<zD3D9Texture*>(a.GetTexture());
  ASSERT_NE(nullptr, tex);
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(tex->ReadRGBA(rgba, w, h));
  EXPECT_EQ(4, w);
  const uint32_t c = Texel(1, 0, 0, 0);
  // ReadRGBA lists red, green, blue, alpha; texel (1, 0) is bytes 4 to 7, and Texel(1, 0, 0, 0) =
  // 0x80010000 gives 1, 0, 0, 0x80.
  EXPECT_EQ((std::vector<unsigned char>{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)}),
            std::vector<unsigned char>(rgba.begin() + 4, rgba.begin() + 8));
  // Setting a's filename again unloads a alone, while b stays loaded.
  a.SetFilename(path.c_str());
  EXPECT_FALSE(a.IsLoaded());
  EXPECT_TRUE(b.IsLoaded());
}

}  // namespace
}  // namespace textest
