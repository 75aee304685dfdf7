// Texture image files: the DDS reader and writer, and the formats that neither
// libpng nor libjpeg reads (BMP, TGA, GIF, PSD, PIC, HDR) through stb_image.
#include <cstdint>
#include <cstring>

#include "platform/zpimagefile.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
// This caps stb_image's own dimension check. zpDecodeImage separately checks against
// zpImageMaxDimension.
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
#define STBI_NO_PNG
#define STBI_NO_JPEG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// DDS header flags and bits.
const uint32_t kDDSMagic = 0x20534444;  // "DDS "
// These are the header length after the 4-byte magic and the pixel format block length;
// zpDecodeDDS requires both to match exactly.
const uint32_t kHeaderSize = 124;
const uint32_t kPixelFormatSize = 32;
// zpEncodeDDS writes these header flags; the decoder reads only DDSD_MIPMAPCOUNT.
const uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_PIXELFORMAT = 0x1000,
               DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
const uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
const uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
// DDSCAPS2_ALLFACES is the union of the six face bits; the decoder refuses a cube map unless every
// one is set.
const uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALLFACES = 0xfc00, DDSCAPS2_VOLUME = 0x200000;

// The first character goes in the lowest byte, so the result equals the four characters read by
// Get32.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}

// Little-endian 4-byte read; the caller must guarantee the 4 bytes lie inside the buffer.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

void FilePut32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s.push_back(char((v >> (8 * i)) & 0xff));
}

// Stores the message only when error is non-null and always returns false, so callers can write
// return Fail(...).
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// How the pixels of a DDS file are stored, and what they become.
enum class Conversion { None, SwapRB, Expand24, };

// fileBytesPerPixel describes the file, not the texture. They differ only for Expand24, where the
// file has 3 bytes and the texture has 4.
struct DDSFormat {
  zpFormat format = zpFormat::Unknown;   // what the texture gets
  int fileBytesPerPixel = 0;            // 0 for compressed
  Conversion conv = Conversion::None;
};

// The format of a DDS pixel format block.
DDSFormat FormatOf(const uint8_t* pf) {
  // Offsets are relative to the pixel format block: +4 flags, +8 fourcc, +12 bit count, +16 to +28
  // the R, G, B and A masks. Any unmatched layout leaves format as Unknown, which the caller
  // rejects.
  DDSFormat f;
  const uint32_t flags = Get32(pf + 4);
  const uint32_t fourcc = Get32(pf + 8);
  const uint32_t bits = Get32(pf + 12);
  const uint32_t r = Get32(pf + 16), g = Get32(pf + 20), b = Get32(pf + 24), a = Get32(pf + 28);
  if (flags & DDPF_FOURCC) {
    switch (fourcc) {
      case FourCC('D', 'X', 'T', '1'): f.format = zpFormat::DXT1; break;
      case FourCC('D', 'X', 'T', '2'): f.format = zpFormat::DXT2; break;
      case FourCC('D', 'X', 'T', '3'): f.format = zpFormat::DXT3; break;
      case FourCC('D', 'X', 'T', '4'): f.format = zpFormat::DXT4; break;
      case FourCC('D', 'X', 'T', '5'): f.format = zpFormat::DXT5; break;
      // These numeric codes map straight to float formats; PixelFormatOf writes the same values
      // back.
      case 111: f.format = zpFormat::R16F; break;
      case 112: f.format = zpFormat::G16R16F; break;
      case 113: f.format = zpFormat::A16B16G16R16F; break;
      case 114: f.format = zpFormat::R32F; break;
      case 115: f.format = zpFormat::G32R32F; break;
      case 116: f.format = zpFormat::A32B32G32R32F; break;
      default: return f;
    }
    f.fileBytesPerPixel = zpFormatBytesPerPixel(f.format);
    return f;
  }
  const bool alpha = (flags & DDPF_ALPHAPIXELS) != 0;
  if (flags & DDPF_RGB) {
    // Masks must match exactly. The alpha variant is chosen only when both the ALPHAPIXELS flag
    // and the alpha mask agree; otherwise the X variant is used.
    if (bits == 32 && r == 0xff0000 && g == 0xff00 && b == 0xff) {
      f.format = (alpha && a == 0xff000000u) ? zpFormat::A8R8G8B8 : zpFormat::X8R8G8B8;
    } else if (bits == 32 && r == 0xff && g == 0xff00 && b == 0xff0000) {
      f.format = (alpha && a == 0xff000000u) ? zpFormat::A8R8G8B8 : zpFormat::X8R8G8B8;
      f.conv = Conversion::SwapRB;
    } else if (bits == 32 && r == 0xffff && g == 0xffff0000u && b == 0) {
      f.format = zpFormat::G16R16;
    } else if (bits == 24 && r == 0xff0000 && g == 0xff00 && b == 0xff) {
      // 24-bit pixels become 32-bit X8R8G8B8. The early return keeps fileBytesPerPixel at 3
      // instead of the texture's size.
      f.format = zpFormat::X8R8G8B8;
      f.conv = Conversion::Expand24;
      f.fileBytesPerPixel = 3;
      return f;
    } else if (bits == 16 && r == 0xf800 && g == 0x7e0 && b == 0x1f) {
      f.format = zpFormat::R5G6B5;
    } else if (bits == 16 && r == 0x7c00 && g == 0x3e0 && b == 0x1f) {
      f.format = (alpha && a == 0x8000) ? zpFormat::A1R5G5B5 : zpFormat::X1R5G5B5;
    } else if (bits == 16 && r == 0xf00 && g == 0xf0 && b == 0xf && alpha && a == 0xf000) {
      f.format = zpFormat::A4R4G4B4;
    } else {
      return f;
    }
    f.fileBytesPerPixel = zpFormatBytesPerPixel(f.format);
    return f;
  }
  // This is the alpha-only layout: 8 bits with an alpha mask of 0xff.
  if ((flags & DDPF_ALPHA) && bits == 8 && a == 0xff) {
    f.format = zpFormat::A8;
    f.fileBytesPerPixel = 1;
  }
  return f;
}

// Number of mip levels a full chain of w x h has.
int FullChain(int w, int h) {
  // Each side is halved, rounding down, until both reach 1. For 8x2: 8x2, 4x1, 2x1, 1x1, which is
  // 4 levels.
  int n = 1;
  while (w > 1 || h > 1) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    n++;
  }
  return n;
}

// Bytes a file level of `f` takes.
uint64_t FileLevelSize(const DDSFormat& f, int w, int h) {
  // Compressed blocks are copied unchanged, so the file size equals the texture level size.
  // Uncompressed sizes use the file's bytes per pixel, so a 4x4 level at 24 bits is 48 bytes.
  // uint64_t keeps the sums in zpDecodeDDS from overflowing.
  if (zpFormatIsCompressed(f.format)) return zpImageLevelSize(f.format, w, h);
  return uint64_t(w) * uint64_t(h) * uint64_t(f.fileBytesPerPixel);
}

// Copies one file level into a texture level, converting where needed.
void ConvertLevel(const DDSFormat& f, const uint8_t* src, size_t srcBytes, std::vector<uint8_t>& dst) {
  switch (f.conv) {
    // The caller sizes dst to the texture level, which for None equals srcBytes.
    case Conversion::None: std::memcpy(dst.data(), src, srcBytes); break;
    case Conversion::SwapRB:
      for (size_t i = 0; i + 3 < srcBytes; i += 4) {
        dst[i + 0] = src[i + 2];
        dst[i + 1] = src[i + 1];
        dst[i + 2] = src[i + 0];
        // For X8R8G8B8 the fourth file byte is not alpha, so it is forced to opaque.
        dst[i + 3] = f.format == zpFormat::X8R8G8B8 ? 0xff : src[i + 3];
      }
      break;
    case Conversion::Expand24:
      // Each 3-byte pixel widens to 4 bytes with opaque alpha. The byte order is already B, G, R,
      // so no swap is needed.
      for (size_t i = 0, o = 0; i + 2 < srcBytes; i += 3, o += 4) {
        dst[o + 0] = src[i + 0];
        dst[o + 1] = src[i + 1];
        dst[o + 2] = src[i + 2];
        dst[o + 3] = 0xff;
      }
      break;
  }
}

// The DDS pixel format block of a texture format; false when there is none.
bool PixelFormatOf(zpFormat fmt, uint32_t pf[8]) {
  // pf mirrors the file block: size, flags, fourcc, bit count, then the R, G, B and A masks. It
  // inverts FormatOf for the formats it lists, without the swapped or 24-bit variants.
  std::memset(pf, 0, 8 * sizeof(uint32_t));
  pf[0] = kPixelFormatSize;
  auto rgb = [&](uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    pf[1] = flags;
    pf[3] = bits;
    pf[4] = r;
    pf[5] = g;
    pf[6] = b;
    pf[7] = a;
  };
  switch (fmt) {
    case zpFormat::A8R8G8B8: rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xff0000, 0xff00, 0xff, 0xff000000u); return true;
    case zpFormat::X8R8G8B8: rgb(DDPF_RGB, 32, 0xff0000, 0xff00, 0xff, 0); return true;
    case zpFormat::R5G6B5: rgb(DDPF_RGB, 16, 0xf800, 0x7e0, 0x1f, 0); return true;
    case zpFormat::X1R5G5B5: rgb(DDPF_RGB, 16, 0x7c00, 0x3e0, 0x1f, 0); return true;
    case zpFormat::A1R5G5B5: rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7c00, 0x3e0, 0x1f, 0x8000); return true;
    case zpFormat::A4R4G4B4: rgb(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xf00, 0xf0, 0xf, 0xf000); return true;
    case zpFormat::G16R16: rgb(DDPF_RGB, 32, 0xffff, 0xffff0000u, 0, 0); return true;
    case zpFormat::A8: rgb(DDPF_ALPHA, 8, 0, 0, 0, 0xff); return true;
    default: break;
  }
  // The flags are set to FOURCC before the second switch; when false is returned, the caller
  // ignores pf.
  pf[1] = DDPF_FOURCC;
  switch (fmt) {
    case zpFormat::DXT1: pf[2] = FourCC('D', 'X', 'T', '1'); return true;
    case zpFormat::DXT2: pf[2] = FourCC('D', 'X', 'T', '2'); return true;
    case zpFormat::DXT3: pf[2] = FourCC('D', 'X', 'T', '3'); return true;
    case zpFormat::DXT4: pf[2] = FourCC('D', 'X', 'T', '4'); return true;
    case zpFormat::DXT5: pf[2] = FourCC('D', 'X', 'T', '5'); return true;
    case zpFormat::R16F: pf[2] = 111; return true;
    case zpFormat::G16R16F: pf[2] = 112; return true;
    case zpFormat::A16B16G16R16F: pf[2] = 113; return true;
    case zpFormat::R32F: pf[2] = 114; return true;
    case zpFormat::G32R32F: pf[2] = 115; return true;
    case zpFormat::A32B32G32R32F: pf[2] = 116; return true;
    default: return false;
  }
}

}  // namespace

size_t zpImageRowPitch(zpFormat format, int width) {
  if (width <= 0) return 0;
  // Compressed rows count 4-pixel-wide blocks at 8 bytes for DXT1 and 16 otherwise: a width of 5
  // in DXT5 gives 2 * 16 = 32.
  if (zpFormatIsCompressed(format)) return size_t((width + 3) / 4) * (format == zpFormat::DXT1 ? 8u : 16u);
  return size_t(width) * size_t(zpFormatBytesPerPixel(format));
}

size_t zpImageLevelSize(zpFormat format, int width, int height) {
  if (height <= 0) return 0;
  // Compressed levels count rows of blocks, so a height of 5 gives 2 rows.
  const size_t rows = zpFormatIsCompressed(format) ? size_t((height + 3) / 4) : size_t(height);
  return zpImageRowPitch(format, width) * rows;
}

size_t zpImageData::GetLevelSize(int level) const {
  return zpImageLevelSize(this->format, this->GetLevelWidth(level), this->GetLevelHeight(level));
}

// At least 4 bytes are required before the magic is read.
bool zpIsDDS(const void* data, size_t size) { return data && size >= 4 && Get32(static_cast<const uint8_t*>(data)) == kDDSMagic; }

bool zpDecodeDDS(const void* data, size_t size, zpImageData& out, std::string* error) {
  // Resets out so a failed decode leaves an empty image; the volume flag is the one field still
  // set on a failed return.
  out = zpImageData();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!zpIsDDS(data, size)) return Fail(error, "not a DDS file");
  if (size < 4 + kHeaderSize) return Fail(error, "DDS file too short for its header");
  const uint8_t* h = p + 4;
  // Offsets from h, just after the magic: +0 size, +4 flags, +8 height, +12 width, +24 mip count,
  // +72 pixel format block, +108 caps2.
  if (Get32(h) != kHeaderSize || Get32(h + 72) != kPixelFormatSize) return Fail(error, "DDS header of a wrong size");
  const uint32_t flags = Get32(h + 4);
  const uint32_t height = Get32(h + 8);
  const uint32_t width = Get32(h + 12);
  const uint32_t mipCount = Get32(h + 24);
  const uint32_t caps2 = Get32(h + 108);
  if (caps2 & DDSCAPS2_VOLUME) {
    out.volume = true;
    return Fail(error, "DDS volume images are not supported");
  }
  // h+76 and h+80 are the pixel format's flags and fourcc.
  if ((Get32(h + 76) & DDPF_FOURCC) && Get32(h + 80) == FourCC('D', 'X', '1', '0')) {
    return Fail(error, "DDS files with the extended header are not supported");
  }
  // Bounding the size here lets the int casts below and FullChain work on small positive values.
  if (width == 0 || height == 0 || width > uint32_t(zpImageMaxDimension) || height > uint32_t(zpImageMaxDimension)) {
    return Fail(error, "DDS image size out of range");
  }
  const DDSFormat f = FormatOf(h + 72);
  if (f.format == zpFormat::Unknown) return Fail(error, "DDS pixel format not supported");
  const bool cube = (caps2 & DDSCAPS2_CUBEMAP) != 0;
  if (cube && (caps2 & DDSCAPS2_ALLFACES) != DDSCAPS2_ALLFACES) return Fail(error, "DDS cube map without all six faces");
  if (cube && width != height) return Fail(error, "DDS cube map with faces that are not square");
  int levels = 1;
  // The mip count is used only when its flag is set and it exceeds 1; otherwise the image has a
  // single level. More levels than a full chain is refused; 8x2 allows up to 4.
  if ((flags & DDSD_MIPMAPCOUNT) && mipCount > 1) {
    if (mipCount > uint32_t(FullChain(int(width), int(height)))) return Fail(error, "DDS file claims too many mip levels");
    levels = int(mipCount);
  }
  out.type = cube ? zpTextureType::Cube : zpTextureType::Texture2D;
  out.format = f.format;
  out.width = int(width);
  out.height = int(height);
  out.numLevels = levels;
  out.fromDDS = true;
  // The face count follows from the type set just above.
  const int faces = out.NumFaces();
  // Every level of every face must lie within the data before anything is allocated.
  uint64_t need = 0;
  for (int l = 0; l < levels; l++) need += FileLevelSize(f, out.GetLevelWidth(l), out.GetLevelHeight(l));
  need *= uint64_t(faces);
  // size is at least 128 here, so this subtraction cannot wrap.
  const uint64_t have = uint64_t(size) - (4 + kHeaderSize);
  if (need > have) {
    out = zpImageData();
    return Fail(error, "DDS file too short for its pixel data");
  }
  // The file holds face after face, each with its whole level chain. Level(l, fc) indexes this
  // faces * levels vector.
  out.levels.resize(size_t(faces) * size_t(levels));
  size_t pos = 4 + kHeaderSize;
  for (int fc = 0; fc < faces; fc++) {
    for (int l = 0; l < levels; l++) {
      const size_t fileBytes = size_t(FileLevelSize(f, out.GetLevelWidth(l), out.GetLevelHeight(l)));
      std::vector<uint8_t>& dst = out.Level(l, fc);
      // dst takes the texture level size, zero-filled, so a 48-byte 24-bit file level fills a
      // 64-byte texture level.
      dst.assign(out.GetLevelSize(l), 0);
      ConvertLevel(f, p + pos, fileBytes, dst);
      pos += fileBytes;
    }
  }
  return true;
}

bool zpDecodeImage(const void* data, size_t size, zpImageData& out, std::string* error) {
  out = zpImageData();
  // Files are matched by signature to the DDS, PNG or JPEG decoders; anything else goes to
  // stb_image, which takes an int length, so larger inputs are refused.
  if (!data || size == 0) return Fail(error, "empty image file");
  if (zpIsDDS(data, size)) return zpDecodeDDS(data, size, out, error);
  if (zpIsPNG(data, size)) return zpDecodePNG(data, size, out, error);
  if (zpIsJPEG(data, size)) return zpDecodeJPEG(data, size, out, error);
  if (size > size_t(0x7fffffff)) return Fail(error, "image file too large");
  const stbi_uc* bytes = static_cast<const stbi_uc*>(data);
  const int len = int(size);
  int w = 0, h = 0, comps = 0;
  // Only the header is read here, so the size checks below run before any pixel buffer exists.
  if (!stbi_info_from_memory(bytes, len, &w, &h, &comps)) {
    return Fail(error, std::string("unknown or malformed image file: ") + stbi_failure_reason());
  }
  if (w <= 0 || h <= 0 || w > zpImageMaxDimension || h > zpImageMaxDimension) return Fail(error, "image size out of range");
  // No format read here packs more than a few thousand pixels into one byte
  // (deflate and LZW stay far below 4096), so a header that claims more
  // than that is refused before the decoder allocates the whole image.
  if (int64_t(w) * int64_t(h) > int64_t(len) * 4096) return Fail(error, "image size larger than its data can hold");
  out.type = zpTextureType::Texture2D;
  out.numLevels = 1;
  out.levels.resize(1);
  if (stbi_is_hdr_from_memory(bytes, len)) {
    // HDR files are loaded as four float channels, 16 bytes per pixel, matching A32B32G32R32F.
    float* px = stbi_loadf_from_memory(bytes, len, &w, &h, &comps, 4);
    if (!px) {
      out = zpImageData();
      return Fail(error, std::string("cannot decode image: ") + stbi_failure_reason());
    }
    out.format = zpFormat::A32B32G32R32F;
    out.width = w;
    out.height = h;
    out.levels[0].resize(size_t(w) * size_t(h) * 16);
    std::memcpy(out.levels[0].data(), px, out.levels[0].size());
    stbi_image_free(px);
    return true;
  }
  // Four channels are always requested; comps still reports the file's own count, and 2 (grey with
  // alpha) or 4 means the file has alpha.
  stbi_uc* px = stbi_load_from_memory(bytes, len, &w, &h, &comps, 4);
  if (!px) {
    out = zpImageData();
    return Fail(error, std::string("cannot decode image: ") + stbi_failure_reason());
  }
  const bool alpha = comps == 2 || comps == 4;
  out.format = alpha ? zpFormat::A8R8G8B8 : zpFormat::X8R8G8B8;
  out.width = w;
  out.height = h;
  std::vector<uint8_t>& dst = out.levels[0];
  const size_t n = size_t(w) * size_t(h);
  dst.resize(n * 4);
  // R and B are swapped into the B, G, R, A texture order, and files without alpha get opaque
  // pixels.
  for (size_t i = 0; i < n; i++) {
    dst[i * 4 + 0] = px[i * 4 + 2];
    dst[i * 4 + 1] = px[i * 4 + 1];
    dst[i * 4 + 2] = px[i * 4 + 0];
    dst[i * 4 + 3] = alpha ? px[i * 4 + 3] : 0xff;
  }
  stbi_image_free(px);
  return true;
}

bool zpEncodeDDS(const zpImageData& img, std::string& out, std::string* error) {
  out.clear();
  uint32_t pf[8];
  if (!PixelFormatOf(img.format, pf)) return Fail(error, "format cannot be written to a DDS file");
  // The levels are checked against the faces and levels counts, and each level's size against
  // GetLevelSize, before any byte is written, so out stays empty on failure.
  if (img.width <= 0 || img.height <= 0 || img.numLevels <= 0 ||
      img.levels.size() != size_t(img.NumFaces()) * size_t(img.numLevels)) {
    return Fail(error, "image without consistent levels");
  }
  for (int f = 0; f < img.NumFaces(); f++) {
    for (int l = 0; l < img.numLevels; l++) {
      if (img.Level(l, f).size() != img.GetLevelSize(l)) return Fail(error, "image level of a wrong size");
    }
  }
  const bool compressed = zpFormatIsCompressed(img.format);
  uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  flags |= compressed ? DDSD_LINEARSIZE : DDSD_PITCH;
  if (img.numLevels > 1) flags |= DDSD_MIPMAPCOUNT;
  uint32_t caps = DDSCAPS_TEXTURE;
  if (img.numLevels > 1) caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
  uint32_t caps2 = 0;
  if (img.type == zpTextureType::Cube) {
    caps |= DDSCAPS_COMPLEX;
    caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_ALLFACES;
  }
  FilePut32(out, kDDSMagic);
  FilePut32(out, kHeaderSize);
  FilePut32(out, flags);
  FilePut32(out, uint32_t(img.height));
  FilePut32(out, uint32_t(img.width));
  // Compressed formats store the whole top level size here; others store the row pitch, for
  // example 1024 for a 256-wide A8R8G8B8 image.
  FilePut32(out, uint32_t(compressed ? img.GetLevelSize(0) : zpImageRowPitch(img.format, img.width)));
  FilePut32(out, 0);  // depth
  FilePut32(out, uint32_t(img.numLevels));
  // Seven words plus these eleven make 72 bytes, so the pixel format block lands at offset 72,
  // where the decoder reads it.
  for (int i = 0; i < 11; i++) FilePut32(out, 0);
  for (int i = 0; i < 8; i++) FilePut32(out, pf[i]);
  FilePut32(out, caps);
  FilePut32(out, caps2);
  // These three words complete the 124-byte header. Levels follow in face then level order,
  // matching the decoder.
  FilePut32(out, 0);
  FilePut32(out, 0);
  FilePut32(out, 0);
  for (int f = 0; f < img.NumFaces(); f++) {
    for (int l = 0; l < img.numLevels; l++) {
      const std::vector<uint8_t>& lv = img.Level(l, f);
      out.append(reinterpret_cast<const char*>(lv.data()), lv.size());
    }
  }
  return true;
}

namespace {

// A 5:6:5 colour as 8-bit red, green, blue.
void Color565(uint32_t c, uint8_t out[3]) {
  // Fields are scaled to 0..255 with integer division: 31 gives 255, and 16 gives 4080 / 31 = 131.
  out[0] = uint8_t(((c >> 11) & 31) * 255 / 31);
  out[1] = uint8_t(((c >> 5) & 63) * 255 / 63);
  out[2] = uint8_t((c & 31) * 255 / 31);
}

// Decodes one colour block of a DXT format into 16 RGBA texels (alpha left alone unless DXT1 says 0).
void DecodeColorBlock(const uint8_t* b, bool dxt1, uint8_t px[16][4]) {
  // Four-colour mode applies when not DXT1 or when c0 > c1. In DXT1 with c0 <= c1, the third
  // colour is the midpoint and the fourth is transparent black.
  const uint32_t c0 = uint32_t(b[0]) | (uint32_t(b[1]) << 8), c1 = uint32_t(b[2]) | (uint32_t(b[3]) << 8);
  uint8_t pal[4][4];
  Color565(c0, pal[0]);
  Color565(c1, pal[1]);
  pal[0][3] = pal[1][3] = pal[2][3] = pal[3][3] = 255;
  for (int i = 0; i < 3; i++) {
    if (!dxt1 || c0 > c1) {
      // Thirds: with red 255 and 0, the two mixed entries are 170 and 85.
      pal[2][i] = uint8_t((2 * pal[0][i] + pal[1][i]) / 3);
      pal[3][i] = uint8_t((pal[0][i] + 2 * pal[1][i]) / 3);
    } else {
      pal[2][i] = uint8_t((pal[0][i] + pal[1][i]) / 2);
      pal[3][i] = 0;
    }
  }
  if (dxt1 && c0 <= c1) pal[3][3] = 0;
  // Each texel takes a 2-bit palette index, texel 0 in the lowest bits, in row-major 4x4 order.
  const uint32_t bits = Get32(b + 4);
  for (int t = 0; t < 16; t++) {
    const uint8_t* c = pal[(bits >> (2 * t)) & 3];
    px[t][0] = c[0];
    px[t][1] = c[1];
    px[t][2] = c[2];
    // Alpha is written only for DXT1; for the other formats the caller fills it from the alpha
    // half.
    if (dxt1) px[t][3] = c[3];
  }
}

// Decodes the alpha half of a DXT4/5 block.
void DecodeInterpolatedAlpha(const uint8_t* b, uint8_t px[16][4]) {
  uint8_t a[8];
  a[0] = b[0];
  a[1] = b[1];
  // When a0 > a1 there are six interpolated values; otherwise four, plus 0 and 255. With a0 = 255
  // and a1 = 0, a[2] = 6 * 255 / 7 = 218.
  if (a[0] > a[1]) {
    for (int i = 1; i < 7; i++) a[i + 1] = uint8_t(((7 - i) * a[0] + i * a[1]) / 7);
  } else {
    for (int i = 1; i < 5; i++) a[i + 1] = uint8_t(((5 - i) * a[0] + i * a[1]) / 5);
    a[6] = 0;
    a[7] = 255;
  }
  uint64_t bits = 0;
  // 48 bits hold sixteen 3-bit indices, texel 0 lowest.
  for (int i = 0; i < 6; i++) bits |= uint64_t(b[2 + i]) << (8 * i);
  for (int t = 0; t < 16; t++) px[t][3] = a[(bits >> (3 * t)) & 7];
}

}  // namespace

bool zpConvertToRGBA(zpFormat format, int width, int height, const uint8_t* data, int pitch, std::vector<uint8_t>& rgba) {
  // The output is tightly packed RGBA whatever the pitch. pitch is the byte distance between pixel
  // rows, or between rows of blocks for compressed formats. Uncompressed formats not listed below
  // clear rgba and return false.
  if (!data || width <= 0 || height <= 0 || pitch <= 0) return false;
  rgba.assign(size_t(width) * size_t(height) * 4, 0);
  auto put = [&](int x, int y, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint8_t* o = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    o[0] = uint8_t(r);
    o[1] = uint8_t(g);
    o[2] = uint8_t(b);
    o[3] = uint8_t(a);
  };
  if (zpFormatIsCompressed(format)) {
    const size_t blockBytes = format == zpFormat::DXT1 ? 8 : 16;
    for (int by = 0; by < (height + 3) / 4; by++) {
      for (int bx = 0; bx < (width + 3) / 4; bx++) {
        const uint8_t* b = data + size_t(by) * size_t(pitch) + size_t(bx) * blockBytes;
        uint8_t px[16][4] = {};
        if (format == zpFormat::DXT1) {
          DecodeColorBlock(b, true, px);
        } else {
          // Non-DXT1 blocks hold 8 alpha bytes first, then the colour block.
          DecodeColorBlock(b + 8, false, px);
          if (format == zpFormat::DXT2 || format == zpFormat::DXT3) {
            // Explicit 4-bit alpha stores two texels per byte, low nibble first, scaled by 17: 15
            // gives 255 and 8 gives 136.
            for (int t = 0; t < 16; t++) px[t][3] = uint8_t(((b[t / 2] >> (4 * (t & 1))) & 15) * 17);
          } else {
            DecodeInterpolatedAlpha(b, px);
          }
        }
        for (int t = 0; t < 16; t++) {
          const int x = bx * 4 + (t & 3), y = by * 4 + (t >> 2);
          // Edge blocks overhang the image. With a width of 5, the second block covers x 4 to 7,
          // and only x = 4 is written.
          if (x < width && y < height) put(x, y, px[t][0], px[t][1], px[t][2], px[t][3]);
        }
      }
    }
    return true;
  }
  for (int y = 0; y < height; y++) {
    const uint8_t* row = data + size_t(y) * size_t(pitch);
    for (int x = 0; x < width; x++) {
      const uint8_t* p = row + size_t(x) * size_t(zpFormatBytesPerPixel(format));
      // Two bytes are read little-endian, except for A8, which has only one byte per pixel.
      const uint32_t v = uint32_t(p[0]) | (format == zpFormat::A8 ? 0u : uint32_t(p[1]) << 8);
      switch (format) {
        case zpFormat::A8R8G8B8: put(x, y, p[2], p[1], p[0], p[3]); break;
        case zpFormat::X8R8G8B8: put(x, y, p[2], p[1], p[0], 255); break;
        // For example, 0xF800 gives red 255, green 0 and blue 0.
        case zpFormat::R5G6B5: put(x, y, ((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31, 255); break;
        case zpFormat::X1R5G5B5:
        case zpFormat::A1R5G5B5:
          put(x, y, ((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31,
              (format == zpFormat::X1R5G5B5 || (v & 0x8000)) ? 255 : 0);
          break;
        case zpFormat::A4R4G4B4: put(x, y, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17, ((v >> 12) & 15) * 17); break;
        case zpFormat::A8: put(x, y, 0, 0, 0, p[0]); break;
        default: rgba.clear(); return false;
      }
    }
  }
  return true;
}
