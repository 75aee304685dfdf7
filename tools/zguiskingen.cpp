// zguiskingen: writes the default GUI skin's data into a folder:
//   textures/gui/skin.png       the brush atlas (tools/zguiskin_table.h)
//   textures/gui/white.png      a small white texture (colour labels)
//   textures/gui/skin.tcl       the "addbrush" lines of every brush, run with the skin as current object
//   sounds/gui/buttonclick.wav  the short click the buttons play ("ButtonClick")
//
//     zguiskingen <output folder>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/zpdevice.h"
#include "platform/zpimage.h"
#include "zdatawriter.h"
#include "zguiskin_table.h"

namespace {

struct Canvas {
  int w, h;
  std::vector<uint8_t> rgba;
  // Pixels are stored row by row, four bytes each in R, G, B, A order, and start as zero, so the
  // gaps between cells stay transparent black.
  Canvas(int width, int height) : w(width), h(height), rgba(size_t(width) * size_t(height) * 4, 0) {}
  void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Writes outside the canvas are dropped without error, so shape and glyph code may step past a
    // cell's edges without checking.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
  }
};

// Caps the product at 255; with the 0.55 factor used for borders the result is always smaller than
// the input, for example 200 becomes 110.
uint8_t Scale(uint8_t c, float f) {
  const float v = float(c) * f;
  return uint8_t(v > 255.0f ? 255.0f : v);
}

// The colour-picker wheel: the channel of a point (both coordinates 0..1).
float Channel(float x, float y) {
  // Both coordinates are clamped first, so points pushed slightly past 0..1 by the rotation or the
  // 1.1 stretch still get 0 or 1.
  x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  y = y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
  // The ramp's start shifts right as y moves away from the middle. For example, at y = 0.5 and x =
  // 0.25 the shift is zero, so xp is 0.25 and the channel is 0.5; at y = 0 the same x gives xp =
  // 0, so the channel is 0.
  const float xp = x - 0.5f * std::fabs(y - 0.5f);
  if (xp < 0.0f) return 0.0f;
  if (xp > 0.5f) return 1.0f;
  return 2.0f * xp;
}

// This is the height-to-width ratio of the "colorhex" cell (170 by 141), so the hexagon is laid
// out in square units.
const float kAspect = 141.0f / 170.0f;
// 120 degrees in radians; rotating twice gives the three channel directions 120 degrees apart.
const float kAngle = 2.0943951f;

// Rotates about the cell centre after scaling y by kAspect, then undoes the scaling, so the
// rotation is by a true angle in the non-square cell.
void Rotate(float& x, float& y) {
  float dx = x - 0.5f, dy = (y - 0.5f) * kAspect;
  const float rx = std::cos(kAngle) * dx - std::sin(kAngle) * dy;
  const float ry = std::sin(kAngle) * dx + std::cos(kAngle) * dy;
  x = rx + 0.5f;
  y = ry / kAspect + 0.5f;
}

// Keeps only points that lie between two pairs of lines with slopes F and -F; inside the unit
// square this cuts the hexagon out of the cell.
bool InsideHex(float u, float v) {
  const float F = std::tan(kAngle) / kAspect;
  return v > F * u + 0.5f && v < -F * u + 0.5f && v > -F * u + 0.5f + F && v < F * u + 0.5f - F;
}

void PaintHex(Canvas& c, int x0, int y0, int w, int h) {
  for (int j = 0; j < h; j++) {
    for (int i = 0; i < w; i++) {
      const float u = (float(i) + 0.5f) / float(w), v = (float(j) + 0.5f) / float(h);
      if (!InsideHex(u, v)) continue;
      // Stretching by 1.1 around the centre maps the cell to -0.05..1.05, so the channel ramps
      // reach their clamped 0 and 1 before the hexagon's edge.
      float px = 1.1f * u - 0.05f, py = 1.1f * v - 0.05f;
      const float red = Channel(px, py);
      Rotate(px, py);
      const float green = Channel(px, py);
      Rotate(px, py);
      const float blue = Channel(px, py);
      // Dividing by the largest channel makes the strongest channel 255 at every texel; when all
      // three are zero, m becomes 1 to avoid dividing by zero, and the texel is black.
      float m = red > green ? red : green;
      m = m > blue ? m : blue;
      if (m <= 0.0f) m = 1.0f;
      c.Put(x0 + i, y0 + j, uint8_t(255.0f * red / m), uint8_t(255.0f * green / m), uint8_t(255.0f * blue / m),
            255);
    }
  }
}

void PaintCell(Canvas& c, const zguiskin::Brush& b, int x0, int y0) {
  using namespace zguiskin;
  // Hex cells get neither the border nor the glyph pass.
  if (b.style == Hex) {
    PaintHex(c, x0, y0, b.w, b.h);
    return;
  }
  for (int j = 0; j < b.h; j++) {
    for (int i = 0; i < b.w; i++) {
      const bool edge = i == 0 || j == 0 || i == b.w - 1 || j == b.h - 1;
      if (edge && b.style != Solid) {
        // Borders are 0.55 of the fill. Alpha below 200 is raised to opaque, so "dragbox" (alpha
        // 96) has a see-through fill inside a solid border of 66, 110, 140.
        c.Put(x0 + i, y0 + j, Scale(b.r, 0.55f), Scale(b.g, 0.55f), Scale(b.b, 0.55f), b.a < 200 ? 255 : b.a);
      } else {
        c.Put(x0 + i, y0 + j, b.r, b.g, b.b, b.a);
      }
    }
  }
  const int cx = b.w / 2, cy = b.h / 2;
  switch (b.style) {
    case Cross:
      // For a 16-pixel cell, k runs from -4 to 4, giving two nine-pixel diagonals that cross at
      // (8, 8).
      for (int k = -b.w / 4; k <= b.w / 4; k++) {
        c.Put(x0 + cx + k, y0 + cy + k, 255, 255, 255, 255);
        c.Put(x0 + cx + k, y0 + cy - k, 255, 255, 255, 255);
      }
      break;
    case Grip:
      // For width 16, k takes the values 3, 7 and 11; each k draws one anti-diagonal line ending
      // two pixels inside the bottom-right corner.
      for (int k = 3; k < b.w - 2; k += 4) {
        for (int t = 0; t <= k; t++) c.Put(x0 + b.w - 2 - t, y0 + b.h - 2 - (k - t), 255, 255, 255, 255);
      }
      break;
    case ArrowL:
    case ArrowR:
    case ArrowU:
    case ArrowD:
      // Row k is 2k + 1 pixels wide and sits at offset k - w/8 from the centre. For w = 16 that
      // offset runs from -2 to 1, so the single-pixel tip lies 2 pixels toward the pointing side
      // and the 7-pixel base lies 1 pixel the other way.
      for (int k = 0; k < b.w / 4; k++) {
        for (int t = -k; t <= k; t++) {
          const int along = k - b.w / 8;
          int px = cx, py = cy;
          if (b.style == ArrowL) { px = cx + along; py = cy + t; }
          if (b.style == ArrowR) { px = cx - along; py = cy + t; }
          if (b.style == ArrowU) { px = cx + t; py = cy + along; }
          if (b.style == ArrowD) { px = cx + t; py = cy - along; }
          c.Put(x0 + px, y0 + py, 255, 255, 255, 255);
        }
      }
      break;
    case Logo:
      // A "J" of light bars on the fill.
      for (int j = 8; j < b.h - 8; j++) {
        for (int i = 0; i < 6; i++) c.Put(x0 + 40 + i, y0 + j, 230, 200, 90, 255);
      }
      for (int i = 14; i < 46; i++) {
        for (int j = 0; j < 6; j++) c.Put(x0 + i, y0 + b.h - 14 + j, 230, 200, 90, 255);
      }
      for (int i = 28; i < 58; i++) {
        for (int j = 0; j < 4; j++) c.Put(x0 + i, y0 + 8 + j, 230, 200, 90, 255);
      }
      break;
    default: break;
  }
  // The dock's icons: the picture of what they open, in white.
  if (const Glyph* g = FindGlyph(b.name)) {
    // Starts and stops one pixel inside the cell, so the glyph never covers the border. On a
    // 32-pixel icon the scale is 2 and the glyph covers texels 4 to 27.
    for (int j = 1; j < b.h - 1; j++) {
      for (int i = 1; i < b.w - 1; i++) {
        if (GlyphTexel(b, *g, i, j)) c.Put(x0 + i, y0 + j, 255, 255, 255, 255);
      }
    }
  }
}

bool SavePng(const std::string& path, const Canvas& c) {
  zpImage img;
  img.Allocate(c.w, c.h, zpImage::BGRA8);
  for (size_t i = 0; i < size_t(c.w) * size_t(c.h); i++) {
    // The canvas is RGBA but the image is BGRA8, so red and blue are swapped on copy.
    img.data[i * 4 + 0] = c.rgba[i * 4 + 2];
    img.data[i * 4 + 1] = c.rgba[i * 4 + 1];
    img.data[i * 4 + 2] = c.rgba[i * 4 + 0];
    img.data[i * 4 + 3] = c.rgba[i * 4 + 3];
  }
  std::string err;
  if (!zpSaveImage(path.c_str(), zpImageFileFormat::PNG, img, true, &err)) {
    std::fprintf(stderr, "zguiskingen: %s: %s\n", path.c_str(), err.c_str());
    return false;
  }
  return true;
}

// 60 ms of a 2 kHz tone under a fast exponential decay, 16-bit mono 22050 Hz.
bool SaveClick(const std::string& path) {
  // 22050 * 60 / 1000 gives 1323 frames. The 0.6 gain keeps v * 32767 within the int16 range.
  const int rate = 22050, frames = rate * 60 / 1000;
  std::string pcm;
  for (int i = 0; i < frames; i++) {
    const float t = float(i) / float(rate);
    const float v = std::sin(2.0f * 3.14159265f * 2000.0f * t) * std::exp(-t * 80.0f) * 0.6f;
    zdata::PutShort(pcm, uint16_t(int16_t(v * 32767.0f)));
  }
  std::string wav = "RIFF";
  // The header follows the standard PCM WAV layout: RIFF size (36 plus data), a 16-byte fmt chunk,
  // format 1, one channel, the rate, a byte rate of rate * 2, block align 2 and 16 bits per
  // sample.
  zdata::PutInt(wav, uint32_t(36 + pcm.size()));
  wav += "WAVEfmt ";
  zdata::PutInt(wav, 16);
  zdata::PutShort(wav, 1);
  zdata::PutShort(wav, 1);
  zdata::PutInt(wav, uint32_t(rate));
  zdata::PutInt(wav, uint32_t(rate * 2));
  zdata::PutShort(wav, 2);
  zdata::PutShort(wav, 16);
  wav += "data";
  zdata::PutInt(wav, uint32_t(pcm.size()));
  wav += pcm;
  return zdata::WriteFile(path, wav);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zguiskingen <output folder>\n");
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  std::error_code ec;
  // Errors here are ignored; a folder that cannot be created shows up as a failed write below.
  std::filesystem::create_directories(out / "textures" / "gui", ec);
  std::filesystem::create_directories(out / "sounds" / "gui", ec);

  Canvas atlas(zguiskin::kAtlasWidth, zguiskin::kAtlasHeight);
  std::string tcl =
      "# The default skin's brushes: generated by zguiskingen from tools/zguiskin_table.h.\n"
      "# Run with the skin as current object, between beginbrushes and endbrushes.\n";
  for (int i = 0; i < zguiskin::kNumBrushes; i++) {
    const zguiskin::Brush& b = zguiskin::kBrushes[i];
    int x = 0, y = 0;
    zguiskin::Place(i, x, y);
    // Checked before any file is written, so an oversized table leaves the output folder
    // untouched.
    if (x + b.w > zguiskin::kAtlasWidth || y + b.h > zguiskin::kAtlasHeight) {
      std::fprintf(stderr, "zguiskingen: brush '%s' does not fit the atlas\n", b.name);
      return 1;
    }
    PaintCell(atlas, b, x, y);
    char line[160];
    // Any text past 160 bytes is cut off by snprintf.
    std::snprintf(line, sizeof(line), ".addbrush %s skin %d %d %d %d 1 1 1 1\n", b.name, x, y, b.w, b.h);
    tcl += line;
  }
  Canvas white(8, 8);
  for (int j = 0; j < 8; j++) {
    for (int i = 0; i < 8; i++) white.Put(i, j, 255, 255, 255, 255);
  }

  bool ok = SavePng((out / "textures" / "gui" / "skin.png").string(), atlas);
  // The call comes before "&& ok", so every file is still attempted after an earlier failure.
  ok = SavePng((out / "textures" / "gui" / "white.png").string(), white) && ok;
  ok = SaveClick((out / "sounds" / "gui" / "buttonclick.wav").string()) && ok;
  ok = zdata::WriteFile((out / "textures" / "gui" / "skin.tcl").string(), tcl) && ok;
  if (!ok) std::fprintf(stderr, "zguiskingen: could not write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
