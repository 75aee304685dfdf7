/*
  zpImage: pixels read back from a device surface, and the screenshot
  files written from them.

  The graphics server reads the back buffer back (zpDevice::ReadBack) and
  hands the pixels here with the format its file name asks for:

      zpImage img;
      dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8);
      std::string err;
      if (!zpSaveImage("/tmp/shot.png", zpImageFileFormat::PNG, img, false, &err)) log(err);

  PNG, JPEG (quality 90), BMP and HDR (Radiance RGBE) are written through
  stb_image_write; TGA (uncompressed, top-left origin), DIB (a 24-bit
  bottom-up device-independent bitmap file) and PFM (little-endian float RGB)
  by the writers here. Colour formats write RGB, or RGBA where the format has
  alpha (PNG, TGA) and `keepAlpha` asks for it. A failure returns false with
  a reason and leaves no partial file behind.
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Pixels read back from a surface: rows top to bottom, no padding.
struct zpImage {
  enum Layout : int {
    BGRA8 = 0,    // 4 bytes a pixel: blue, green, red, alpha (ARGB as a little-endian 32-bit value)
    RGBA32F = 1,  // 4 floats a pixel: red, green, blue, alpha
  };
  int width = 0;
  int height = 0;
  Layout layout = BGRA8;
  std::vector<uint8_t> data;

  // Bytes of one pixel.
  int BytesPerPixel() const { return layout == BGRA8 ? 4 : 16; }
  // Bytes of one row.
  size_t Pitch() const { return size_t(width) * size_t(BytesPerPixel()); }
  // Allocates a zeroed image.
  void Allocate(int w, int h, Layout l);
  // The pixel at x, y as ARGB (float pixels are clamped to 0..1 and scaled by 255).
  uint32_t GetARGB(int x, int y) const;
  // The pixel at x, y as red, green, blue, alpha floats (8-bit pixels divided by 255).
  void GetRGBA(int x, int y, float rgba[4]) const;
};

// File formats for screenshots.
enum class zpImageFileFormat : int { BMP = 0, JPG = 1, TGA = 2, PNG = 3, DIB = 6, HDR = 7, PFM = 8 };

// Writes `img` to the native path `path`, replacing the file only once the new one is
// complete; false with a reason in `error` on failure (an earlier file stays as it was).
bool zpSaveImage(const char* path, zpImageFileFormat format, const zpImage& img, bool keepAlpha, std::string* error);
// Encodes `img` into `out` as a file of `format` would hold it; false on failure.
bool zpEncodeImage(zpImageFileFormat format, const zpImage& img, bool keepAlpha, std::string& out);
