// zterraindata: writes the demo terrain's data into a folder:
//   textures/terrain/height.tga  257 x 257 heightmap (grey, 32-bit): a flat
//                                basin around the middle rising into hills of
//                                fractal value noise; height byte b stands for
//                                (b - 128) x 0.15 units (the script's height scale);
//   textures/terrain/splat.tga   257 x 257 layer weights of the same pixels
//                                (red sand, green grass, blue rock, alpha snow):
//                                sand low, snow high, rock where the slope is
//                                steep, grass elsewhere; summing to 255;
//   textures/terrain/sand.tga, grass.tga, rock.tga, snow.tga
//                                64 x 64 tiling textures of the four layers.
// All images are 32-bit TGA with the first row at the top. The committed
// files under data/ are this tool's output; a test checks that they still
// match it.
//
//     zterraindata <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zdatawriter.h"

namespace {

const int kMapSize = 257;
const float kHeightScale = 0.15f;

// A well-mixed 32-bit hash of a lattice point.
uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// The lattice value at (x, y) in [0, 1].
float Lattice(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xffff) / 65535.0f; }

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise with cells of `cell` pixels, in [0, 1].
float ValueNoise(int px, int py, int cell, uint32_t seed) {
  const int cx = px / cell, cy = py / cell;
  const float fx = Smooth(float(px % cell) / float(cell)), fy = Smooth(float(py % cell) / float(cell));
  const float a = Lattice(cx, cy, seed), b = Lattice(cx + 1, cy, seed);
  const float c = Lattice(cx, cy + 1, seed), d = Lattice(cx + 1, cy + 1, seed);
  const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
  return top + (bottom - top) * fy;
}

// Four octaves of value noise, in [0, 1].
float Fractal(int px, int py) {
  float sum = 0.0f, amp = 0.5f, total = 0.0f;
  for (int cell = 32, o = 0; cell >= 4; cell /= 2, o++) {
    sum += amp * ValueNoise(px, py, cell, 17u + uint32_t(o));
    total += amp;
    amp *= 0.5f;
  }
  return sum / total;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float SmoothStep(float e0, float e1, float x) { return Smooth(Clamp01((x - e0) / (e1 - e0))); }

// The height bytes of the map, row by row.
std::vector<int> Heights() {
  std::vector<int> bytes(size_t(kMapSize) * kMapSize);
  const float mid = float(kMapSize - 1) / 2.0f;
  for (int r = 0; r < kMapSize; r++) {
    for (int c = 0; c < kMapSize; c++) {
      const float dx = float(c) - mid, dz = float(r) - mid;
      const float d = std::sqrt(dx * dx + dz * dz);
      const float n = Fractal(c, r);
      const float units = -0.6f + SmoothStep(22.0f, 80.0f, d) * (3.0f + 16.0f * n * n);
      const long b = std::lround(units / kHeightScale) + 128;
      bytes[size_t(r) * kMapSize + size_t(c)] = int(b < 0 ? 0 : (b > 255 ? 255 : b));
    }
  }
  return bytes;
}

std::string HeightTga(const std::vector<int>& heights) {
  std::string s = zdata::TgaHeader(kMapSize, kMapSize);
  for (int b : heights) {
    s.push_back(char(b));
    s.push_back(char(b));
    s.push_back(char(b));
    s.push_back(char(255));
  }
  return s;
}

// Layer weights (sand, grass, rock, snow) of a pixel from the quantised heights.
void Weights(const std::vector<int>& heights, int c, int r, float w[4]) {
  auto at = [&](int x, int y) {
    x = x < 0 ? 0 : (x >= kMapSize ? kMapSize - 1 : x);
    y = y < 0 ? 0 : (y >= kMapSize ? kMapSize - 1 : y);
    return float(heights[size_t(y) * kMapSize + size_t(x)] - 128) * kHeightScale;
  };
  const float h = at(c, r);
  const float gx = (at(c + 1, r) - at(c - 1, r)) / 2.0f, gz = (at(c, r + 1) - at(c, r - 1)) / 2.0f;
  const float slope = std::sqrt(gx * gx + gz * gz);
  w[0] = Clamp01((0.6f - h) / 1.2f);
  w[3] = Clamp01((h - 9.0f) / 2.0f);
  w[2] = Clamp01((slope - 0.22f) / 0.2f);
  w[1] = 1.0f - w[0] - w[2] - w[3];
  if (w[1] < 0.0f) w[1] = 0.0f;
}

std::string SplatTga(const std::vector<int>& heights) {
  std::string s = zdata::TgaHeader(kMapSize, kMapSize);
  for (int r = 0; r < kMapSize; r++) {
    for (int c = 0; c < kMapSize; c++) {
      float w[4];
      Weights(heights, c, r, w);
      const float sum = w[0] + w[1] + w[2] + w[3];
      int b[4], total = 0;
      for (int i = 0; i < 4; i++) {
        b[i] = int(std::lround(w[i] / sum * 255.0f));
        total += b[i];
      }
      // Rounding leftovers go to the largest weight, so every pixel sums to 255.
      int big = 0;
      for (int i = 1; i < 4; i++) big = b[i] > b[big] ? i : big;
      b[big] += 255 - total;
      // Stored blue, green, red, alpha: rock, grass, sand, snow.
      s.push_back(char(b[2]));
      s.push_back(char(b[1]));
      s.push_back(char(b[0]));
      s.push_back(char(b[3]));
    }
  }
  return s;
}

// A 64 x 64 tiling texture around `rgb`, varied by `amount` with wrapping noise.
std::string LayerTga(const int rgb[3], int amount, uint32_t seed) {
  const int size = 64;
  std::string s = zdata::TgaHeader(size, size);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      // Noise on 8-pixel cells that wraps at the texture's edge, plus grain.
      const int cell = 8;
      const int cx = x / cell, cy = y / cell, n = size / cell;
      const float fx = Smooth(float(x % cell) / float(cell)), fy = Smooth(float(y % cell) / float(cell));
      const float a = Lattice(cx % n, cy % n, seed), b = Lattice((cx + 1) % n, cy % n, seed);
      const float c = Lattice(cx % n, (cy + 1) % n, seed), d = Lattice((cx + 1) % n, (cy + 1) % n, seed);
      const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
      const float v = 0.7f * (top + (bottom - top) * fy) + 0.3f * Lattice(x, y, seed + 99u);
      const int delta = int(std::lround((v - 0.5f) * 2.0f * float(amount)));
      unsigned char px[3];
      for (int i = 0; i < 3; i++) {
        const int value = rgb[i] + delta;
        px[i] = (unsigned char)(value < 0 ? 0 : (value > 255 ? 255 : value));
      }
      s.push_back(char(px[2]));
      s.push_back(char(px[1]));
      s.push_back(char(px[0]));
      s.push_back(char(255));
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zterraindata <folder>\n");
    return 2;
  }
  const std::string dir = argv[1] + std::string("/textures/terrain");
  zdata::MakeDirs(argv[1], {"/textures", "/textures/terrain"});
  const std::vector<int> heights = Heights();
  using zdata::WriteFile;
  const int sand[3] = {214, 188, 128}, grass[3] = {72, 140, 52}, rock[3] = {118, 108, 100}, snow[3] = {236, 238, 244};
  const bool ok = WriteFile(dir + "/height.tga", HeightTga(heights)) && WriteFile(dir + "/splat.tga", SplatTga(heights)) &&
                  WriteFile(dir + "/sand.tga", LayerTga(sand, 18, 1u)) && WriteFile(dir + "/grass.tga", LayerTga(grass, 22, 2u)) &&
                  WriteFile(dir + "/rock.tga", LayerTga(rock, 26, 3u)) && WriteFile(dir + "/snow.tga", LayerTga(snow, 8, 4u));
  if (!ok) {
    fprintf(stderr, "zterraindata: could not write into '%s'\n", dir.c_str());
    return 1;
  }
  return 0;
}
