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
  // The demo ground's pixels: a hardly coloured surface, its blue not above its red or green (the lit ground is
  // a pale grey green, its shadow less than half as bright; the pillar's side turned away from the sun is a
  // dark blue).
  bool Ground(int x, int y) const {
    int c[3];
    Rgb(x, y, c);
    const int hi = std::max(c[0], std::max(c[1], c[2])), lo = std::min(c[0], std::min(c[1], c[2]));
    return hi > 40 && hi - lo < 60 && c[2] <= std::max(c[0], c[1]) + 8;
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

// A set of a picture's pixels (one flag a pixel) and the 8-connected parts it falls into.
struct Mask {
  struct Pixel {
    int x, y;
  };
  int width = 0, height = 0;
  std::vector<char> on;

  Mask(int w, int h) : width(w), height(h), on(size_t(w) * size_t(h), 0) {}
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[size_t(y * width + x)]; }
  void Set(int x, int y) { on[size_t(y * width + x)] = 1; }
  int Count() const { return int(std::count(on.begin(), on.end(), 1)); }
  // Whether a pixel of the mask lies within `r` pixels across and down of (x, y).
  bool Near(int x, int y, int r) const {
    for (int dy = -r; dy <= r; dy++) {
      for (int dx = -r; dx <= r; dx++) {
        if (At(x + dx, y + dy)) return true;
      }
    }
    return false;
  }
  // The parts of at least `minSize` pixels, each pixel touching another of its part at a side or corner.
  std::vector<std::vector<Pixel>> Parts(size_t minSize) const {
    std::vector<std::vector<Pixel>> parts;
    std::vector<char> seen(on.size(), 0);
    std::vector<Pixel> stack;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        if (!At(x, y) || seen[size_t(y * width + x)]) continue;
        std::vector<Pixel> part;
        seen[size_t(y * width + x)] = 1;
        stack.push_back({x, y});
        while (!stack.empty()) {
          const Pixel p = stack.back();
          stack.pop_back();
          part.push_back(p);
          for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
              const int nx = p.x + dx, ny = p.y + dy;
              if (!At(nx, ny) || seen[size_t(ny * width + nx)]) continue;
              seen[size_t(ny * width + nx)] = 1;
              stack.push_back({nx, ny});
            }
          }
        }
        if (part.size() >= minSize) parts.push_back(std::move(part));
      }
    }
    return parts;
  }
};

// The pixels that `with` (the fighters casting their shadows) shows at most 75 % as bright as `without` (they
// do not), on ground that is lit in `without`: the fighters' shadows.
inline Mask ShadowMask(const Picture& with, const Picture& without) {
  Mask mask(with.img.width, with.img.height);
  for (int y = 0; y < mask.height; y++) {
    for (int x = 0; x < mask.width; x++) {
      if (!with.Ground(x, y) || !without.Ground(x, y)) continue;
      const int lw = with.Luma(x, y), lo = without.Luma(x, y);
      if (lo >= 120 && lw * 4 <= lo * 3) mask.Set(x, y);
    }
  }
  return mask;
}

// The pixels of fighters painted magenta (their shape's MatDiffuse 1 0 1 1), lit or in their own shadow (where
// only the ambient light reaches a side turned away from the sun, and the shadow pass darkens it, red and blue
// are a few tens, green is 0).
inline Mask FigureMask(const Picture& p) {
  Mask mask(p.img.width, p.img.height);
  for (int y = 0; y < mask.height; y++) {
    for (int x = 0; x < mask.width; x++) {
      int c[3];
      p.Rgb(x, y, c);
      if (c[0] > c[1] + 30 && c[2] > c[1] + 30 && c[0] > 2 * c[1] && c[2] > 2 * c[1]) mask.Set(x, y);
    }
  }
  return mask;
}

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
