// Reading back drawn pixels: the red, green and blue of one pixel of a
// read-back image as 0..255 integers.
//
//     const ztest::Rgb c = ztest::Pixel(img, x, y);
//     EXPECT_GT(c.r, 200);
#pragma once

#include <cstdint>

#include "platform/zpimage.h"

namespace ztest {

struct Rgb {
  int r, g, b;
  // A rough brightness, 0..255.
  int Luma() const { return (r * 3 + g * 6 + b) / 10; }
};

// The colour of pixel (x, y) of `img`, alpha dropped.
inline Rgb Pixel(const zpImage& img, int x, int y) {
  const uint32_t c = img.GetARGB(x, y);
  return {int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff)};
}

}  // namespace ztest
