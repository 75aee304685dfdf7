// The TGA reader and the heightmap triangles built from it.
#include <gtest/gtest.h>

#include "entity/jodeheightmap.h"
#include "jresource/ztgafile.h"
#include "common/testenv.h"
#include "physics_fixture.h"

namespace {

class TgaFileTest : public PhysicsFixture {};

// Each of the n pixels gets the bytes i, i+1, i+2 and 255, so a pixel's first byte gives its
// index. For example, Pixels(2) is {0,1,2,255, 1,2,3,255}. The bytes wrap past 255 because they
// are unsigned char.
std::vector<unsigned char> Pixels(int n) {
  std::vector<unsigned char> px;
  for (int i = 0; i < n; i++) px.insert(px.end(), {(unsigned char)i, (unsigned char)(i + 1), (unsigned char)(i + 2), 255});
  return px;
}

TEST_F(TgaFileTest, ReadsRectanglesInFileRowOrder) {
  // The file is an uncompressed type-2, 32-bit image with a 200-byte image ID between the header
  // and the pixels.
  const std::string path = WriteTemp("a.tga", ptest::Tga(3, 2, Pixels(6), 2, 32, 200));
  zTgaFile tga(ks);
  ASSERT_TRUE(tga.Open(path.c_str()));
  EXPECT_EQ(3, tga.GetWidth());
  EXPECT_EQ(2, tga.GetHeight());
  // The offset is the 18 header bytes plus the 200 ID bytes, which gives 218.
  EXPECT_EQ(218, tga.GetDataOffset());
  unsigned char all[24];
  // 3 x 2 pixels at 4 bytes each need exactly 24 bytes. The pixels come back in the order the file
  // stores them, so pixel i starts with byte i.
  ASSERT_TRUE(tga.ReadRect(0, 0, 3, 2, all, sizeof(all)));
  for (int i = 0; i < 6; i++) EXPECT_EQ(i, all[i * 4]);
  unsigned char last[4];
  // Pixel (2, 1) is index 1 * 3 + 2 = 5, the last one stored.
  ASSERT_TRUE(tga.ReadRect(2, 1, 1, 1, last, 4));
  EXPECT_EQ(5, last[0]);
  tga.Close();
  EXPECT_FALSE(tga.IsOpen());
}

TEST_F(TgaFileTest, MalformedFilesAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    int error;
  } cases[] = {
      {"24-bit pixels", ptest::Tga(2, 2, std::vector<unsigned char>(12), 2, 24), zTgaFile::ErrFormat},
      {"run-length compressed", ptest::Tga(2, 2, Pixels(4), 10), zTgaFile::ErrFormat},
      {"colour-mapped", ptest::Tga(2, 2, Pixels(4), 2, 32, 0, 1), zTgaFile::ErrFormat},
      {"header cut short", ptest::Tga(2, 2, Pixels(4)).substr(0, 10), zTgaFile::ErrFormat},
      {"empty file", std::string(), zTgaFile::ErrFormat},
  };
  // Every case overwrites the same temporary name. A refused Open must leave the reader closed and
  // report the case's error code.
  for (const Case& c : cases) {
    const std::string path = WriteTemp("bad.tga", c.bytes);
    zTgaFile tga(ks);
    EXPECT_FALSE(tga.Open(path.c_str())) << c.what;
    EXPECT_EQ(c.error, tga.GetError()) << c.what;
    EXPECT_FALSE(tga.IsOpen()) << c.what;
  }
  EXPECT_TRUE(log.Has("zTgaFile::Open(): '")) << log.text;
  zTgaFile missing(ks);
  // A path that cannot be opened gives ErrOpen, not the ErrFormat of a readable but wrong file.
  EXPECT_FALSE(missing.Open((ztest::TempRoot() + "/no/such.tga").c_str()));
  EXPECT_EQ(zTgaFile::ErrOpen, missing.GetError());
}

TEST_F(TgaFileTest, RectanglesOutsideTheImageAndShortFilesAreRefused) {
  // Four pixels announced, three stored.
  const std::string shortPath = WriteTemp("short.tga", ptest::Tga(2, 2, Pixels(3)));
  zTgaFile tga(ks);
  // Open accepts the file even though its pixels are short. The missing bytes only surface when
  // ReadRect reaches them.
  ASSERT_TRUE(tga.Open(shortPath.c_str()));
  unsigned char buf[64];
  struct Case {
    const char* what;
    int x, y, w, h, size, error;
  } cases[] = {
      {"past the right edge", 1, 0, 2, 1, 64, zTgaFile::ErrRect},
      {"negative x", -1, 0, 1, 1, 64, zTgaFile::ErrRect},
      {"negative y", 0, -2, 1, 1, 64, zTgaFile::ErrRect},
      {"x + width overflows", 0x7fffffff, 0, 2, 1, 64, zTgaFile::ErrRect},
      {"negative width", 0, 0, -1, 1, 64, zTgaFile::ErrBuffer},
      {"buffer one byte short", 0, 0, 2, 2, 15, zTgaFile::ErrBuffer},
      {"file ends early", 0, 1, 2, 1, 64, zTgaFile::ErrShortRead},
  };
  // The checks run in turn on one open reader. A failed read leaves it usable, as the read after
  // the loop shows. Negative width is reported as ErrBuffer rather than ErrRect, and 0x7fffffff +
  // 2 must be caught before it wraps. Reading row 1 needs pixels 2 and 3, but only 0 to 2 are
  // stored.
  for (const Case& c : cases) {
    EXPECT_FALSE(tga.ReadRect(c.x, c.y, c.w, c.h, buf, c.size)) << c.what;
    EXPECT_EQ(c.error, tga.GetError()) << c.what;
  }
  // Row 0 needs only pixels 0 and 1, which are present.
  EXPECT_TRUE(tga.ReadRect(0, 0, 2, 1, buf, 8));
  EXPECT_TRUE(log.Has("ends before its pixels do"));
  EXPECT_TRUE(log.Has("lies outside the 2 x 2 image"));
}

TEST_F(TgaFileTest, CreatedImagesReadBackAsMagentaAndTakeWrites) {
  const std::string src = WriteTemp("size.tga", ptest::Tga(3, 2, Pixels(6)));
  zTgaFile tga(ks);
  ASSERT_TRUE(tga.Open(src.c_str()));
  tga.Close();
  const std::string made = ztest::MakeTempDir("made") + "/new.tga";
  // The created file reads back as 3 x 2, the size of the image opened and closed just before.
  ASSERT_TRUE(tga.Create(made.c_str()));
  const unsigned char px[4] = {1, 2, 3, 4};
  EXPECT_TRUE(tga.WriteRect(1, 1, 1, 1, px));
  // x = 3 is one past the right edge of a 3-wide image.
  EXPECT_FALSE(tga.WriteRect(3, 0, 1, 1, px));
  tga.Close();
  ASSERT_TRUE(tga.Open(made.c_str()));
  unsigned char all[24];
  ASSERT_TRUE(tga.ReadRect(0, 0, 3, 2, all, sizeof(all)));
  // Pixels never written read back as the bytes 0xff, 0x00, 0xff.
  EXPECT_EQ(0xff, all[0]);
  EXPECT_EQ(0x00, all[1]);
  EXPECT_EQ(0xff, all[2]);
  // Pixel (1, 1) is index 4, so it occupies bytes 16 to 19 and holds the written bytes 1 to 4
  // unchanged.
  EXPECT_EQ(1, all[16]);
  EXPECT_EQ(4, all[19]);
}

TEST_F(TgaFileTest, HeightmapOfThreeByTwoGivesSixVerticesAndTwelveIndices) {
  const std::string path = WriteTemp("hm.tga", ptest::GreyTga(3, 2, {128, 128, 130, 128, 0, 255}));
  jODEHeightmap hm;
  // With scale 2 and height factor 0.5, a vertex height is (grey - 128) * 0.5. Grey 130 gives 1
  // and grey 0 gives -64. Vertices are laid out row by row.
  ASSERT_TRUE(hm.Load(ks, path.c_str(), 2.0f, 0.5f));
  ASSERT_EQ(6u, hm.vertices.size());
  ASSERT_EQ(12u, hm.indices.size());
  EXPECT_FLOAT_EQ(0.0f, hm.vertices[0].y);  // grey 128 is height 0
  EXPECT_FLOAT_EQ(1.0f, hm.vertices[2].y);
  EXPECT_FLOAT_EQ(-64.0f, hm.vertices[4].y);
  // x is (column - width / 2) * 2 and z is (row - height / 2) * 2. So vertex 0 sits at x = -3, and
  // vertex 4 (row 1, column 1) sits at z = 0.
  EXPECT_FLOAT_EQ((0 - 1.5f) * 2.0f, hm.vertices[0].x);
  EXPECT_FLOAT_EQ((1 - 1.0f) * 2.0f, hm.vertices[4].z);
  const std::vector<unsigned int> first = {0, 3, 4, 1, 0, 4};
  // A 3 x 2 grid has two cells, each split into two triangles of three indices, giving 12. The
  // first cell's triangles are {0, 3, 4} and {1, 0, 4}.
  EXPECT_EQ(first, std::vector<unsigned int>(hm.indices.begin(), hm.indices.begin() + 6));
}

TEST_F(TgaFileTest, HeightmapsBelowTwoByTwoOrTooLargeAreRefused) {
  jODEHeightmap hm;
  const std::string line = WriteTemp("line.tga", ptest::GreyTga(4, 1, {1, 2, 3, 4}));
  // A width or height of 1 is refused, as is a side of MaxSide + 1, whatever pixels follow.
  EXPECT_FALSE(hm.Load(ks, line.c_str(), 1, 1));
  const std::string huge = WriteTemp("huge.tga", ptest::Tga(jODEHeightmap::MaxSide + 1, 2, Pixels(4)));
  EXPECT_FALSE(hm.Load(ks, huge.c_str(), 1, 1));
  const std::string cut = WriteTemp("cut.tga", ptest::Tga(3, 3, Pixels(4)));
  // The image announces 9 pixels but stores only 4. After the refused loads no vertices remain.
  EXPECT_FALSE(hm.Load(ks, cut.c_str(), 1, 1));
  EXPECT_TRUE(hm.vertices.empty());
  EXPECT_TRUE(log.Has("a heightmap needs 2 to 1024 pixels on each side"));
}

}  // namespace
