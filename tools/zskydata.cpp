// zskydata: writes the sky's data into a folder:
//   meshes/sky/skysphere.z3d2     the star dome: zShapeGen's whole sphere
//                                 (radius 1, poles turned onto y), so that
//                                 the horizon's colour fills what lies below
//                                 the world's edge too; position, normal
//                                 pointing inwards, uv = (x, z) / 2 + 0.5;
//   meshes/sky/cloudssphere.z3d2  the cloud dome: its upper part down to 0.2
//                                 below the horizon, radius 0.95, flattened
//                                 to 0.35 in y, uv from x and z;
//   meshes/system/quad.z3d2       a quad covering the screen in clip space
//                                 (x, y from -1 to 1, z 0) with uv, v down;
//   textures/sky/stars.dds        256 x 256 A8R8G8B8, black with scattered
//                                 stars, one texel each (the sky shader
//                                 draws each as a round point one zenith
//                                 texel across); alpha 255 on the texels
//                                 with a star in them or among their eight
//                                 neighbours (across the edges too), 254
//                                 elsewhere, where the shader looks no
//                                 further;
//   textures/sky/clouds.dds       128 x 128 A8R8G8B8, white with tiling
//                                 fractal noise in alpha (the clouds of
//                                 devices without pixel shaders).
// The committed files under data/ are this tool's output; a test checks that
// they still match it.
//
//     zskydata <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx2/zshapegen.h"
#include "platform/zpimagefile.h"
#include "zdatawriter.h"

namespace {

struct Mesh {
  std::vector<float> verts;  // x y z nx ny nz u v
  std::vector<int> tris;
};

// A dome cut from the sphere: poles moved from z to y, triangles with a
// corner below `cut` dropped, normals turned inwards, y scaled by `flat`.
Mesh Dome(float radius, float flat, float cut) {
  zShapeGeometry geo;
  Mesh m;
  if (!zShapeGen::Sphere(1.0f, 32, 16, geo)) return m;
  const int n = geo.GetNumVertices();
  std::vector<int> remap((size_t)n, -1);
  auto up = [&geo](int i) { return geo.vertices[(size_t)i * 6 + 2]; };
  for (size_t t = 0; t + 2 < geo.indices.size(); t += 3) {
    const int a = geo.indices[t], b = geo.indices[t + 1], c = geo.indices[t + 2];
    if (up(a) < cut || up(b) < cut || up(c) < cut) continue;
    for (int i : {a, c, b}) {  // the other winding: seen from inside
      if (remap[(size_t)i] < 0) {
        remap[(size_t)i] = int(m.verts.size() / 8);
        const float* v = &geo.vertices[(size_t)i * 6];
        const float x = v[0], y = v[2], z = -v[1];
        const float vals[8] = {x * radius, y * radius * flat, z * radius, -x, -y, -z, x * 0.5f + 0.5f, z * 0.5f + 0.5f};
        m.verts.insert(m.verts.end(), vals, vals + 8);
      }
      m.tris.push_back(remap[(size_t)i]);
    }
  }
  return m;
}

std::string Num(float f) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%.6g", double(f));
  return buf;
}

std::string Z3d2(const std::vector<float>& verts, int width, const char* comps, const std::vector<int>& tris) {
  const int nv = int(verts.size()) / width, nt = int(tris.size()) / 3;
  std::string s = zdata::Z3d2Header(nv, width, nt, comps);
  for (int i = 0; i < nv; i++) {
    s += "v";
    for (int k = 0; k < width; k++) s += " " + Num(verts[size_t(i * width + k)]);
    s += "\n";
  }
  for (int t = 0; t < nt; t++) {
    s += "t " + std::to_string(tris[size_t(t * 3)]) + " " + std::to_string(tris[size_t(t * 3 + 1)]) + " " +
         std::to_string(tris[size_t(t * 3 + 2)]) + "\n";
  }
  return s;
}

std::string DomeFile(float radius, float flat, float cut) {
  const Mesh m = Dome(radius, flat, cut);
  return Z3d2(m.verts, 8, "coord normal uv0", m.tris);
}

std::string QuadFile() {
  const std::vector<float> v = {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1};
  return Z3d2(v, 5, "coord uv0", {0, 1, 2, 0, 2, 3});
}

// A repeatable hash of a cell to 0..1.
float Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

// Value noise on a grid of `cells` per side, tiling.
float ValueNoise(float x, float y, int cells, uint32_t seed) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  auto at = [cells, seed](int cx, int cy) {
    return Hash(uint32_t(((cx % cells) + cells) % cells), uint32_t(((cy % cells) + cells) % cells), seed);
  };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

void Put(std::vector<uint8_t>& px, int i, int r, int g, int b, int a) {
  px[size_t(i) * 4 + 0] = uint8_t(b);
  px[size_t(i) * 4 + 1] = uint8_t(g);
  px[size_t(i) * 4 + 2] = uint8_t(r);
  px[size_t(i) * 4 + 3] = uint8_t(a);
}

std::string Dds(int size, const std::vector<uint8_t>& px) {
  zpImageData img;
  img.format = zpFormat::A8R8G8B8;
  img.width = img.height = size;
  img.numLevels = 1;
  img.levels.push_back(px);
  std::string out, err;
  if (!zpEncodeDDS(img, out, &err)) fprintf(stderr, "zskydata: %s\n", err.c_str());
  return out;
}

std::string StarsFile() {
  const int size = 256;
  std::vector<uint8_t> px(size_t(size * size * 4), 0);
  for (uint32_t s = 0; s < 400; s++) {
    const int x = int(Hash(s, 1, 7) * float(size - 1)), y = int(Hash(s, 2, 7) * float(size - 1));
    const int v = 120 + int(Hash(s, 3, 7) * 135.0f);
    const int tint = int(Hash(s, 4, 7) * 40.0f);
    Put(px, y * size + x, v - tint / 2, v - tint / 4, v, 255);
  }
  // Alpha 255 on every texel round a star (the texture wraps, as the shader reads it), 254 elsewhere.
  std::vector<uint8_t> near(size_t(size * size), 254);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      if (px[size_t(y * size + x) * 4 + 3] == 0) continue;
      for (int j = -1; j <= 1; j++) {
        for (int i = -1; i <= 1; i++) near[size_t((y + j + size) % size * size + (x + i + size) % size)] = 255;
      }
    }
  }
  for (int i = 0; i < size * size; i++) px[size_t(i) * 4 + 3] = near[size_t(i)];
  return Dds(size, px);
}

std::string CloudsFile() {
  const int size = 128;
  std::vector<uint8_t> px(size_t(size * size * 4), 0);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      float v = 0.0f, w = 0.5f;
      for (int o = 0, cells = 4; o < 5; o++, cells *= 2, w *= 0.5f) {
        v += w * ValueNoise(float(x) * float(cells) / float(size), float(y) * float(cells) / float(size), cells, uint32_t(o + 11));
      }
      const float cover = std::fmin(1.0f, std::fmax(0.0f, (v - 0.45f) * 3.0f));
      Put(px, y * size + x, 255, 255, 255, int(cover * 255.0f + 0.5f));
    }
  }
  return Dds(size, px);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zskydata <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  zdata::MakeDirs(dir, {"/meshes", "/meshes/sky", "/meshes/system", "/textures", "/textures/sky"});
  const bool ok = zdata::WriteFile(dir + "/meshes/sky/skysphere.z3d2", DomeFile(1.0f, 1.0f, -1.0f)) &&
                  zdata::WriteFile(dir + "/meshes/sky/cloudssphere.z3d2", DomeFile(0.95f, 0.35f, -0.2f)) &&
                  zdata::WriteFile(dir + "/meshes/system/quad.z3d2", QuadFile()) &&
                  zdata::WriteFile(dir + "/textures/sky/stars.dds", StarsFile()) &&
                  zdata::WriteFile(dir + "/textures/sky/clouds.dds", CloudsFile());
  if (!ok) {
    fprintf(stderr, "zskydata: could not write into '%s'\n", dir.c_str());
    return 1;
  }
  return 0;
}
