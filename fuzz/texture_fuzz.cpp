// Texture files (DDS and the other image formats) loaded as a texture
// resource on the recording device.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/ztexture2.h"
#include "platform/zpimage.h"
#include "platform/zpimagefile.h"

// Each input makes one texture and releases it, so the device holds no texture from the previous
// input when the next begins.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zD3D9Server* gfx = zfuzz::Graphics();
  // DDS files by their magic, everything else under an image extension (mip levels generated).
  const bool dds = zpIsDDS(data, size);
  // The path returned is the written file's, and it is what the texture loads by name below.
  const std::string path = zfuzz::WriteInput(data, size, dds ? "input.dds" : "input.png");
  zTexture2* tex = gfx->NewTexture("fuzz");
  tex->SetFilename(path.c_str());
  // The result of Load is ignored: Release on the next line drops the reference NewTexture
  // returned whether or not the file decoded.
  tex->Load();
  tex->Release();
  zfuzz::EndGraphicsInput();
  return 0;
}

namespace {

// A small picture with a gradient and varying alpha.
zpImage Pattern(int w, int h, zpImage::Layout layout) {
  zpImage img;
  img.Allocate(w, h, layout);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      // Every channel stays in [0, 1) because x < w and y < h; at w=7, h=5, x=6, y=4 the pixel is
      // (0.857, 0.8, 0.5, 10/12 = 0.833).
      const float px[4] = {float(x) / float(w), float(y) / float(h), 0.5f, float(x + y) / float(w + h)};
      // Byte offset of pixel (x, y): whole rows by the image's pitch, then x pixels by its bytes
      // per pixel.
      uint8_t* p = img.data.data() + size_t(y) * img.Pitch() + size_t(x) * size_t(img.BytesPerPixel());
      // BGRA8 stores the channels reversed from px; 0.857 * 255 truncates to 218 in p[2].
      if (layout == zpImage::BGRA8) {
        p[0] = uint8_t(px[2] * 255);
        p[1] = uint8_t(px[1] * 255);
        p[2] = uint8_t(px[0] * 255);
        p[3] = uint8_t(px[3] * 255);
      } else {
        // The float layout writes px unchanged, four floats in RGBA order.
        float* f = reinterpret_cast<float*>(p);
        for (int i = 0; i < 4; i++) f[i] = px[i];
      }
    }
  }
  return img;
}

}  // namespace

void zfuzz_write_seeds(const std::string& dir) {
  struct Kind {
    zpImageFileFormat format;
    const char* name;
    bool alpha;
  } kinds[] = {
      {zpImageFileFormat::PNG, "rgba.png", true},  {zpImageFileFormat::PNG, "rgb.png", false},
      {zpImageFileFormat::JPG, "photo.jpg", false}, {zpImageFileFormat::BMP, "plain.bmp", false},
      {zpImageFileFormat::TGA, "alpha.tga", true}, {zpImageFileFormat::HDR, "light.hdr", false},
  };
  for (const Kind& k : kinds) {
    // HDR is the only format given float pixels; 7 x 5 keeps both sides odd.
    const zpImage img = Pattern(7, 5, k.format == zpImageFileFormat::HDR ? zpImage::RGBA32F : zpImage::BGRA8);
    std::string bytes;
    // A format the encoder refuses leaves no seed, and the other kinds still run.
    if (!zpEncodeImage(k.format, img, k.alpha, bytes)) continue;
    zfuzz::WriteSeed(dir, k.name, bytes);
  }
  // DDS: a 2D image with its mip levels and a cube map.
  for (bool cube : {false, true}) {
    zpImageData img;
    img.type = cube ? zpTextureType::Cube : zpTextureType::Texture2D;
    img.format = zpFormat::A8R8G8B8;
    img.width = 4;
    img.height = 4;
    img.numLevels = 3;
    // One level buffer per face and mip level, which Level(l, f) addresses below.
    img.levels.resize(size_t(img.NumFaces() * img.numLevels));
    for (int f = 0; f < img.NumFaces(); f++) {
      for (int l = 0; l < img.numLevels; l++) {
        std::vector<uint8_t>& level = img.Level(l, f);
        level.resize(img.GetLevelSize(l));
        // Filler bytes wrap at 256: i=7, f=1, l=2 gives 259 + 11 + 2 = 272, stored as 16.
        for (size_t i = 0; i < level.size(); i++) level[i] = uint8_t(i * 37 + size_t(f) * 11 + size_t(l));
      }
    }
    std::string bytes;
    // A DDS seed is written only when encoding succeeds.
    if (zpEncodeDDS(img, bytes, nullptr)) zfuzz::WriteSeed(dir, cube ? "cube.dds" : "mips.dds", bytes);
  }
}
