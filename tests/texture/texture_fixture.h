// The graphics test kernel with the texture, surface and font classes and a
// 128 x 128 display open on the OpenGL device, plus writers for the image files the tests load.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "gfx2/zd3d9font.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zd3d9texture.h"
#include "platform/zpimagefile.h"

namespace textest {

using ztest::kAssertBanner;

using CaptureLog = ztest::CaptureLog;

// A 2D or cube image whose texel (x, y) of level l and face f is Texel(x, y, l, f), in A8R8G8B8.
zpImageData PatternImage(int w, int h, int levels, bool cube);
// The pattern texel.
uint32_t Texel(int x, int y, int level, int face);
// A DDS file of an image.
std::string DDSFile(const zpImageData& img);
// A PNG (RGBA) or JPEG (RGB) file of w x h pixels, red = x * 16, green = y * 16, blue 0x80, alpha 0xc0.
std::string PNGFile(int w, int h);
std::string JPEGFile(int w, int h);

class TextureTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  TextureTest() : GfxKernel({"ztexture2", "zd3d9texture", "zsurface", "zd3d9surface", "zfont2", "zd3d9font"}) {}
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the test's folder; returns its path.
  std::string Write(const std::string& name, const std::string& data);
  // A texture resource for a file (not loaded yet unless shared); the caller releases it.
  zD3D9Texture* NewTex(const std::string& path);
  // A texture loaded from a file of that name and content; null when the load fails (the texture is released).
  zD3D9Texture* Load(const std::string& name, const std::string& data);
  // A texel of a locked 2D level.
  static uint32_t At(const zTexture2::LockInfo& info, int x, int y);

  zpDevice* dev = nullptr;
  std::string dir;
};

}  // namespace textest
