// Screenshots of jovar read back for the tests: the pixels of a PNG the
// program saved, with helpers that find the demo world's coloured things.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "platform/zpimagefile.h"

namespace jovartest {

struct Picture {
  zpImageData img;
  // Red, green, blue of a pixel.
  void Rgb(int x, int y, int c[3]) const {
    const uint8_t* p = &img.Level(0)[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
    c[0] = p[2];
    c[1] = p[1];
    c[2] = p[0];
  }
  // Brightness of a pixel, 0..255.
  int Luma(int x, int y) const {
    int c[3];
    Rgb(x, y, c);
    return (c[0] * 3 + c[1] * 6 + c[2]) / 10;
  }
  // The demo ground's pixels: a pale, hardly coloured surface (the lit ground is near white, its shadow grey).
  bool Ground(int x, int y) const {
    int c[3];
    Rgb(x, y, c);
    const int hi = std::max(c[0], std::max(c[1], c[2])), lo = std::min(c[0], std::min(c[1], c[2]));
    return hi > 60 && hi - lo < 60;
  }
  // Mean row of the ball-red pixels, -1 when there are none.
  double RedRow() const {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height; y++) {
      for (int x = 0; x < img.width; x++) {
        int c[3];
        Rgb(x, y, c);
        if (c[0] > 120 && c[1] < 70 && c[2] < 70) {
          sum += y;
          n++;
        }
      }
    }
    return n > 20 ? sum / n : -1.0;
  }
  // Number and mean column of the particle-green pixels inside the box [x0, x1) x [y0, y1). The
  // particles are full green; the terrain's grass is darker and lies above row 118.
  int Green(int x0, int y0, int x1, int y1, double* meanX = nullptr) const {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; y++) {
      for (int x = x0; x < x1; x++) {
        int c[3];
        Rgb(x, y, c);
        if (c[1] > 220 && c[1] > c[0] + 60 && c[1] > c[2] + 40) {
          sum += x;
          n++;
        }
      }
    }
    if (meanX) *meanX = n > 0 ? sum / n : -1.0;
    return n;
  }
};

inline bool Load(const std::string& path, Picture& pic) {
  const std::string data = ztest::ReadFile(path);
  std::string error;
  zpImageData raw;
  if (data.empty() || !zpDecodeImage(data.data(), data.size(), raw, &error)) return false;
  std::vector<uint8_t> rgba;
  if (!zpConvertToRGBA(raw.format, raw.width, raw.height, raw.Level(0).data(), int(zpImageRowPitch(raw.format, raw.width)),
                       rgba)) {
    return false;
  }
  // Keep blue, green, red, alpha order for Rgb.
  pic.img = raw;
  pic.img.Level(0).resize(rgba.size());
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    pic.img.Level(0)[i] = rgba[i + 2];
    pic.img.Level(0)[i + 1] = rgba[i + 1];
    pic.img.Level(0)[i + 2] = rgba[i];
    pic.img.Level(0)[i + 3] = rgba[i + 3];
  }
  return true;
}

}  // namespace jovartest
