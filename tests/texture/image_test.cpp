// The DDS reader and writer, the PNG and JPEG decoders and the stb_image path,
// without a device.
#include <gtest/gtest.h>

#include <cstring>

#include "common/testenv.h"
#include "texture_fixture.h"

namespace textest {
namespace {

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
}

// Header field offsets from the start of the file.
const size_t kHeight = 12, kWidth = 16, kMipCount = 28, kPfFlags = 80, kFourCC = 84, kBits = 88,
             kRMask = 92, kBMask = 100, kAMask = 104, kCaps2 = 112;

TEST(DDSReader, RoundTripsTwoDimensionalAndCubeImagesWithMips) {
  for (bool cube : {false, true}) {
    const zpImageData src = PatternImage(8, cube ? 8 : 4, 3, cube);
    zpImageData back;
    std::string err;
    ASSERT_TRUE(zpDecodeImage(DDSFile(src).data(), DDSFile(src).size(), back, &err)) << err;
    EXPECT_EQ(src.type, back.type);
    EXPECT_EQ(zpFormat::A8R8G8B8, back.format);
    EXPECT_EQ(src.width, back.width);
    EXPECT_EQ(src.height, back.height);
    EXPECT_EQ(3, back.numLevels);
    EXPECT_TRUE(back.fromDDS);
    EXPECT_EQ(src.levels, back.levels);
  }
}

TEST(DDSReader, ConvertsSwappedAndTwentyFourBitPixels) {
  // A8B8G8R8 becomes A8R8G8B8; R8G8B8 becomes X8R8G8B8 with alpha 0xff.
  zpImageData one = PatternImage(2, 1, 1, false);
  std::string file = DDSFile(one);
  Put32(file, kRMask, 0xff);
  Put32(file, kBMask, 0xff0000);
  zpImageData out;
  ASSERT_TRUE(zpDecodeDDS(file.data(), file.size(), out, nullptr));
  EXPECT_EQ(zpFormat::A8R8G8B8, out.format);
  EXPECT_EQ(one.Level(0)[0], out.Level(0)[2]);
  EXPECT_EQ(one.Level(0)[2], out.Level(0)[0]);

  std::string rgb = DDSFile(one).substr(0, 128);
  Put32(rgb, kPfFlags, 0x40);
  Put32(rgb, kBits, 24);
  Put32(rgb, kAMask, 0);
  rgb += std::string("\x01\x02\x03\x04\x05\x06", 6);
  ASSERT_TRUE(zpDecodeDDS(rgb.data(), rgb.size(), out, nullptr));
  EXPECT_EQ(zpFormat::X8R8G8B8, out.format);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 0xff, 4, 5, 6, 0xff}), out.Level(0));
}

TEST(DDSReader, ReadsCompressedAndFloatFormats) {
  struct Case {
    zpFormat format;
    int w, h;
    size_t level0;
  };
  const Case cases[] = {{zpFormat::DXT1, 8, 8, 32}, {zpFormat::DXT3, 8, 4, 32}, {zpFormat::DXT5, 5, 5, 64},
                        {zpFormat::R16F, 4, 4, 32}, {zpFormat::A32B32G32R32F, 2, 2, 64}, {zpFormat::A8, 4, 2, 8}};
  for (const Case& c : cases) {
    zpImageData img;
    img.format = c.format;
    img.width = c.w;
    img.height = c.h;
    img.numLevels = 1;
    img.levels.resize(1);
    img.levels[0].resize(img.GetLevelSize(0));
    for (size_t i = 0; i < img.levels[0].size(); i++) img.levels[0][i] = uint8_t(i * 7);
    ASSERT_EQ(c.level0, img.levels[0].size()) << zpFormatName(c.format);
    zpImageData out;
    std::string err;
    const std::string file = DDSFile(img);
    ASSERT_TRUE(zpDecodeDDS(file.data(), file.size(), out, &err)) << zpFormatName(c.format) << ": " << err;
    EXPECT_EQ(c.format, out.format);
    EXPECT_EQ(img.levels, out.levels);
  }
}

TEST(DDSReader, RefusesMalformedFilesCleanly) {
  const std::string good = DDSFile(PatternImage(8, 8, 4, false));
  const std::string goodCube = DDSFile(PatternImage(4, 4, 1, true));
  struct Case {
    const char* what;
    std::string data;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", ""});
  cases.push_back({"magic only", good.substr(0, 4)});
  cases.push_back({"header cut short", good.substr(0, 100)});
  cases.push_back({"pixels cut short", good.substr(0, good.size() - 1)});
  cases.push_back({"last cube face cut short", goodCube.substr(0, goodCube.size() - 4)});
  auto with = [&](const char* what, size_t at, uint32_t v, const std::string& base) {
    std::string s = base;
    Put32(s, at, v);
    cases.push_back({what, s});
  };
  with("huge width", kWidth, 0x7fffffff, good);
  with("huge height", kHeight, 0xffffffff, good);
  with("width just past the limit", kWidth, uint32_t(zpImageMaxDimension + 1), good);
  with("zero width", kWidth, 0, good);
  with("big size that the data does not hold", kWidth, 16384, good);
  with("more mips than the size allows", kMipCount, 5, good);
  with("mip count 2^32-1", kMipCount, 0xffffffff, good);
  with("wrong header size", 4, 100, good);
  with("volume", kCaps2, 0x200000, good);
  with("cube without all faces", kCaps2, 0x200 | 0x400, goodCube);
  with("unknown masks", kRMask, 0x1234, good);
  with("unknown four-character code", kPfFlags, 4, good);
  std::string dx10 = good;
  Put32(dx10, kPfFlags, 4);
  Put32(dx10, kFourCC, 0x30315844);
  cases.push_back({"extended header", dx10});
  for (const Case& c : cases) {
    zpImageData out;
    std::string err;
    EXPECT_FALSE(zpDecodeImage(c.data.data(), c.data.size(), out, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
    EXPECT_TRUE(out.levels.empty()) << c.what;
  }
  zpImageData out;
  std::string vol = good;
  Put32(vol, kCaps2, 0x200000);
  EXPECT_FALSE(zpDecodeDDS(vol.data(), vol.size(), out, nullptr));
  EXPECT_TRUE(out.volume);
}

TEST(ImageReader, DecodesPNGAndJPEGAndRefusesGarbage) {
  zpImageData png, jpg, bad;
  const std::string p = PNGFile(4, 3), j = JPEGFile(16, 16);
  ASSERT_TRUE(zpDecodeImage(p.data(), p.size(), png, nullptr));
  EXPECT_EQ(zpFormat::A8R8G8B8, png.format);
  EXPECT_EQ(4, png.width);
  EXPECT_EQ(3, png.height);
  const uint8_t* px = &png.Level(0)[(2 * 4 + 3) * 4];  // x 3, y 2: B G R A
  EXPECT_EQ((std::vector<uint8_t>{0x80, 32, 48, 0xc0}), std::vector<uint8_t>(px, px + 4));
  ASSERT_TRUE(zpDecodeImage(j.data(), j.size(), jpg, nullptr));
  EXPECT_EQ(zpFormat::X8R8G8B8, jpg.format);
  EXPECT_EQ(0xff, jpg.Level(0)[3]);
  // A PNG whose image data is cut off, and bytes that are no image at all.
  EXPECT_FALSE(zpDecodeImage(p.data(), p.size() / 2, bad, nullptr));
  const std::string junk = "not an image at all";
  std::string err;
  EXPECT_FALSE(zpDecodeImage(junk.data(), junk.size(), bad, &err));
  EXPECT_FALSE(err.empty());
}

// A header that claims far more pixels than its bytes can hold is refused
// before the decoder allocates the whole image.
TEST(ImageReader, RefusesAHeaderLargerThanItsData) {
  // GIF89a, 16000 x 16000, no colour table, then nothing.
  std::string gif = "GIF89a";
  gif += std::string("\x80\x3e\x80\x3e\x00\x00\x00", 7);
  zpImageData out;
  std::string err;
  EXPECT_FALSE(zpDecodeImage(gif.data(), gif.size(), out, &err));
  EXPECT_NE(std::string::npos, err.find("larger than its data")) << err;
  // A plain, highly compressible image of a fair size still decodes.
  const std::string big = PNGFile(256, 256);
  EXPECT_TRUE(zpDecodeImage(big.data(), big.size(), out, nullptr));
}

// Inputs on which the earlier stb_image decoding of PNG and JPEG broke
// (found by fuzz/fuzz_texture, kept in fuzz/regressions/texture): each is now
// a failed decode with the decoder's reason.
TEST(ImageReader, RefusesTheInputsThatBrokeTheEarlierDecoders) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      // A Huffman table of more codes than the table holds.
      {"stb-jpeg-huffman-table-overrun.jpg", "cannot decode JPEG image: "},
      // A PNG whose image data inflates to nothing.
      {"stb-png-null-memcpy.png", "cannot decode PNG image: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ztest::ReadFile(ztest::SourceDir() + "/fuzz/regressions/texture/" + c.file);
    ASSERT_FALSE(bytes.empty());
    zpImageData out;
    std::string err;
    EXPECT_FALSE(zpDecodeImage(bytes.data(), bytes.size(), out, &err));
    EXPECT_EQ(0, err.find(c.reason)) << err;
    EXPECT_GT(err.size(), strlen(c.reason)) << err;
    EXPECT_TRUE(out.levels.empty());
  }
}

}  // namespace
}  // namespace textest
