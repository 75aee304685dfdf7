// zpImage, and the screenshot writers: PNG, JPEG, BMP and HDR through
// stb_image_write; TGA, DIB and PFM here.
#include "platform/zpimage.h"

#include "kernel/zreplacefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// stb_image_write hands the encoded file over in chunks through this callback; ctx is the
// std::string given as context, and appending each chunk in order builds the whole file in it.
void Append(void* ctx, void* data, int size) {
  std::string* out = static_cast<std::string*>(ctx);
  out->append(static_cast<const char*>(data), size_t(size));
}

// 8-bit pixels, RGB or RGBA, rows top to bottom.
std::vector<uint8_t> Bytes(const zpImage& img, int comps) {
  // Pixels are read through GetARGB and unpacked to R, G, B and then A. The alpha byte is added
  // only when comps is 4, so a buffer sized for 3 components is filled exactly. For example, ARGB
  // 0x80FF4020 becomes FF 40 20 80.
  std::vector<uint8_t> px(size_t(img.width) * size_t(img.height) * size_t(comps));
  size_t k = 0;
  for (int y = 0; y < img.height; y++) {
    for (int x = 0; x < img.width; x++) {
      const uint32_t c = img.GetARGB(x, y);
      px[k++] = uint8_t(c >> 16);
      px[k++] = uint8_t(c >> 8);
      px[k++] = uint8_t(c);
      if (comps == 4) px[k++] = uint8_t(c >> 24);
    }
  }
  return px;
}

// Float RGB pixels, rows top to bottom.
std::vector<float> Floats(const zpImage& img) {
  // Alpha is dropped, leaving three floats per pixel, tightly packed.
  std::vector<float> px(size_t(img.width) * size_t(img.height) * 3);
  size_t k = 0;
  for (int y = 0; y < img.height; y++) {
    for (int x = 0; x < img.width; x++) {
      float c[4];
      img.GetRGBA(x, y, c);
      px[k++] = c[0];
      px[k++] = c[1];
      px[k++] = c[2];
    }
  }
  return px;
}

// Little-endian: 0x1234 is written as 34 then 12.
void Put16(std::string& s, unsigned v) {
  s.push_back(char(v & 0xff));
  s.push_back(char((v >> 8) & 0xff));
}

// The low half goes first, so the whole 32-bit value ends up little-endian.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xffff);
  Put16(s, v >> 16);
}

bool EncodeTGA(const zpImage& img, bool alpha, std::string& out) {
  // The TGA header stores width and height in 16 bits, so larger images are refused rather than
  // written with truncated sizes.
  if (img.width > 0xffff || img.height > 0xffff) return false;
  const int comps = alpha ? 4 : 3;
  out.clear();
  out.push_back(0);  // no id
  out.push_back(0);  // no colour map
  out.push_back(2);  // uncompressed true colour
  // These are the five bytes of colour map specification, left zero because there is no colour
  // map.
  out.append(5, '\0');
  Put16(out, 0);  // x origin
  Put16(out, 0);  // y origin
  Put16(out, unsigned(img.width));
  Put16(out, unsigned(img.height));
  out.push_back(char(comps * 8));
  // Bit 0x20 selects top-left origin, which matches the top-to-bottom row loop below; the low bits
  // give 8 alpha bits when alpha is kept.
  out.push_back(char(0x20 | (alpha ? 8 : 0)));  // top-left origin, alpha bits
  for (int y = 0; y < img.height; y++) {
    for (int x = 0; x < img.width; x++) {
      const uint32_t c = img.GetARGB(x, y);
      // TGA stores each pixel as B, G, R, then A when alpha is kept.
      out.push_back(char(c & 0xff));
      out.push_back(char((c >> 8) & 0xff));
      out.push_back(char((c >> 16) & 0xff));
      if (alpha) out.push_back(char(c >> 24));
    }
  }
  return true;
}

bool EncodeDIB(const zpImage& img, std::string& out) {
  // Rows are padded to a multiple of 4 bytes. For a width of 5: 15 bytes round up to 16.
  const uint32_t rowBytes = (uint32_t(img.width) * 3u + 3u) & ~3u;
  const uint64_t dataSize = uint64_t(rowBytes) * uint64_t(img.height);
  // 54 is the 14-byte file header plus the 40-byte info header; the file size field holds only 32
  // bits.
  if (dataSize + 54 > 0xffffffffull) return false;
  out.clear();
  out += "BM";
  Put32(out, uint32_t(54 + dataSize));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, uint32_t(img.width));
  Put32(out, uint32_t(img.height));  // positive: bottom-up rows
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // no compression
  Put32(out, uint32_t(dataSize));
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // The height is written as positive, so rows are stored from the bottom row up.
  for (int y = img.height - 1; y >= 0; y--) {
    size_t start = out.size();
    for (int x = 0; x < img.width; x++) {
      const uint32_t c = img.GetARGB(x, y);
      out.push_back(char(c & 0xff));
      out.push_back(char((c >> 8) & 0xff));
      out.push_back(char((c >> 16) & 0xff));
    }
    // Pads the row with zeros up to rowBytes; a 5-pixel row gets 15 data bytes and 1 zero byte.
    out.append(rowBytes - (out.size() - start), '\0');
  }
  return true;
}

bool EncodePFM(const zpImage& img, std::string& out) {
  char header[64];
  std::snprintf(header, sizeof(header), "PF\n%d %d\n-1.0\n", img.width, img.height);
  out = header;
  const std::vector<float> px = Floats(img);
  // Rows bottom to top, little-endian floats (the negative scale says so).
  for (int y = img.height - 1; y >= 0; y--) {
    // Floats is top-down, so row y begins at y * width * 3.
    const float* row = px.data() + size_t(y) * size_t(img.width) * 3;
    out.append(reinterpret_cast<const char*>(row), size_t(img.width) * 3 * sizeof(float));
  }
  return true;
}

}  // namespace

void zpImage::Allocate(int w, int h, Layout l) {
  // Negative or zero sizes become 0. The buffer is Pitch() times height bytes, all zero.
  this->width = w > 0 ? w : 0;
  this->height = h > 0 ? h : 0;
  this->layout = l;
  this->data.assign(this->Pitch() * size_t(this->height), 0);
}

uint32_t zpImage::GetARGB(int x, int y) const {
  // Coordinates outside the image read as 0, which is transparent black.
  if (x < 0 || y < 0 || x >= this->width || y >= this->height) return 0;
  if (this->layout == BGRA8) {
    const uint8_t* p = this->data.data() + size_t(y) * this->Pitch() + size_t(x) * 4;
    // BGRA8 keeps bytes in B, G, R, A order; they are packed here as 0xAARRGGBB.
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
  float c[4];
  this->GetRGBA(x, y, c);
  uint32_t b[4];
  // Other layouts are floats, clamped to [0,1] and rounded: 0.5 * 255 + 0.5 gives 128.
  for (int i = 0; i < 4; i++) b[i] = uint32_t(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  return (b[3] << 24) | (b[0] << 16) | (b[1] << 8) | b[2];
}

void zpImage::GetRGBA(int x, int y, float rgba[4]) const {
  // The output is zeroed first so an out-of-range read returns all zeros.
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
  if (x < 0 || y < 0 || x >= this->width || y >= this->height) return;
  const uint8_t* p = this->data.data() + size_t(y) * this->Pitch() + size_t(x) * this->BytesPerPixel();
  if (this->layout == BGRA8) {
    rgba[0] = p[2] / 255.0f;
    rgba[1] = p[1] / 255.0f;
    rgba[2] = p[0] / 255.0f;
    rgba[3] = p[3] / 255.0f;
  } else {
    // Any layout other than BGRA8 is read as four floats in RGBA order, 16 bytes per pixel.
    std::memcpy(rgba, p, 16);
  }
}

bool zpEncodeImage(zpImageFileFormat format, const zpImage& img, bool keepAlpha, std::string& out) {
  out.clear();
  // Rejects empty images, and data shorter than Pitch() times height, before any encoder reads
  // pixels. keepAlpha is used only by PNG and TGA.
  if (img.width <= 0 || img.height <= 0 || img.data.size() < img.Pitch() * size_t(img.height)) return false;
  int ok = 0;
  switch (format) {
    case zpImageFileFormat::PNG: {
      const int comps = keepAlpha ? 4 : 3;
      const std::vector<uint8_t> px = Bytes(img, comps);
      // The stride is width * comps because Bytes packs its rows with no padding.
      ok = stbi_write_png_to_func(Append, &out, img.width, img.height, comps, px.data(), img.width * comps);
      break;
    }
    case zpImageFileFormat::JPG: {
      const std::vector<uint8_t> px = Bytes(img, 3);
      // 90 is the JPEG quality passed to stb.
      ok = stbi_write_jpg_to_func(Append, &out, img.width, img.height, 3, px.data(), 90);
      break;
    }
    case zpImageFileFormat::BMP: {
      const std::vector<uint8_t> px = Bytes(img, 3);
      ok = stbi_write_bmp_to_func(Append, &out, img.width, img.height, 3, px.data());
      break;
    }
    case zpImageFileFormat::HDR: {
      const std::vector<float> px = Floats(img);
      ok = stbi_write_hdr_to_func(Append, &out, img.width, img.height, 3, px.data());
      break;
    }
    case zpImageFileFormat::TGA: ok = EncodeTGA(img, keepAlpha, out); break;
    case zpImageFileFormat::DIB: ok = EncodeDIB(img, out); break;
    case zpImageFileFormat::PFM: ok = EncodePFM(img, out); break;
  }
  // On failure, any partial output is discarded so out is always empty.
  if (!ok) out.clear();
  return ok != 0;
}

bool zpSaveImage(const char* path, zpImageFileFormat format, const zpImage& img, bool keepAlpha, std::string* error) {
  // A null or empty path fails before any encoding work.
  if (!path || !*path) {
    if (error) *error = "no file name";
    return false;
  }
  std::string bytes;
  if (!zpEncodeImage(format, img, keepAlpha, bytes)) {
    if (error) *error = "the image could not be encoded";
    return false;
  }
  // A file that cannot be written in full leaves the earlier file of that name as it was.
  return z_replace_file(path, bytes.data(), bytes.size(), 0666, error);
}
