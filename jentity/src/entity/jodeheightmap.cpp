// Heightmap triangles from a TGA file.
#include "entity/jodeheightmap.h"

#include <cmath>

#include "jresource/ztgafile.h"
#include "kernel/ztypes.h"

// Both buffers are cleared first, so a failed load leaves no triangles; width and height change
// only after the pixels are read. The result is a w by h vertex grid on the x/z plane, centred
// near the origin, and two triangles per grid cell.
bool jODEHeightmap::Load(zKernelServer* ks, const char* path, float hscale, float vscale) {
  this->vertices.clear();
  this->indices.clear();
  if (!std::isfinite(hscale) || !std::isfinite(vscale)) {
    z_printf("jODEHeightmap: scales of '%s' must be finite\n", path);
    return false;
  }
  zTgaFile tga(ks);
  if (!tga.Open(path)) return false;
  const int w = tga.GetWidth(), h = tga.GetHeight();
  if (w < 2 || h < 2 || w > MaxSide || h > MaxSide) {
    z_printf("jODEHeightmap: '%s' is %d x %d; a heightmap needs 2 to %d pixels on each side\n", path, w, h, MaxSide);
    tga.Close();
    return false;
  }
  std::vector<unsigned char> px((size_t)w * h * 4);
  const bool ok = tga.ReadRect(0, 0, w, h, px.data(), (int)px.size());
  tga.Close();
  if (!ok) return false;
  this->width = w;
  this->height = h;
  // The grid is centred on half the pixel count. For w = 4, cx = 2, so the columns 0..3 land at x
  // = -2, -1, 0, 1 times hscale.
  const float cx = (float)w / 2.0f, cz = (float)h / 2.0f;
  this->vertices.reserve((size_t)w * h);
  for (int i = 0; i < h; i++)
    for (int j = 0; j < w; j++) {
      // Only the first byte of each 4-byte pixel sets the height. 128 gives height 0, 255 gives
      // 127 * vscale and 0 gives -128 * vscale.
      const int v = px[((size_t)i * w + j) * 4];
      this->vertices.push_back(vector3(((float)j - cx) * hscale, (float)(v - 128) * vscale, ((float)i - cz) * hscale));
    }
  // There are (w-1)*(h-1) cells, each giving 2 triangles of 3 indices. That equals (2w-2)*(h-1)*3.
  this->indices.reserve((size_t)(2 * w - 2) * (h - 1) * 3);
  for (int k = 0; k < h - 1; k++)
    for (int l = 1; l < w; l++) {
      // a is the cell's upper-right vertex in row k and b the one below it in row k+1. For w = 3,
      // k = 0, l = 1 this gives a = 1 and b = 4, so the triangles are (0,3,4) and (1,0,4).
      const unsigned int a = (unsigned int)(k * w + l), b = (unsigned int)((k + 1) * w + l);
      this->indices.insert(this->indices.end(), {a - 1, b - 1, b, a, a - 1, b});
    }
  return true;
}
