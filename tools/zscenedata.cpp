// zscenedata: writes the scene's sample data into a folder:
//   meshes/cube.zvx2     a cube of edge 1 centred on the origin, 24 vertices
//                        (position, per-face normal, uv 0..1 per face) and
//                        36 indices in one group;
//   textures/checker.tga a 64 x 64 checker of 8-pixel squares.
// The committed files under data/ are this tool's output; a test checks that
// they still match it.
//
//     zscenedata <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zdatawriter.h"

namespace {

using zdata::PutFloat;
using zdata::PutInt;
using zdata::PutShort;

struct V3 {
  float x, y, z;
};

V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

std::string CubeZvx2() {
  std::vector<float> verts;
  std::vector<int> idx;
  const V3 normals[6] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const V3& n : normals) {
    const V3 u = std::fabs(n.y) > 0.5f ? V3{1, 0, 0} : V3{0, 1, 0};
    const V3 v = Cross(n, u);
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    const int base = int(verts.size() / 8);
    V3 p[4];
    for (int k = 0; k < 4; k++) {
      p[k] = {0.5f * (n.x + su[k] * u.x + sv[k] * v.x), 0.5f * (n.y + su[k] * u.y + sv[k] * v.y),
              0.5f * (n.z + su[k] * u.z + sv[k] * v.z)};
      const float vals[8] = {p[k].x, p[k].y, p[k].z, n.x, n.y, n.z, (su[k] + 1.0f) * 0.5f, (sv[k] + 1.0f) * 0.5f};
      verts.insert(verts.end(), vals, vals + 8);
    }
    // Triangles wound like the engine's standard shapes: (b - a) x (c - a) along the normal.
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& t : tris) {
      int a = t[0], b = t[1], c = t[2];
      if (Dot(Cross(Sub(p[b], p[a]), Sub(p[c], p[a])), n) < 0.0f) std::swap(b, c);
      idx.push_back(base + a);
      idx.push_back(base + b);
      idx.push_back(base + c);
    }
  }
  std::string s;
  PutInt(s, 0x5A565832);  // magic
  PutInt(s, 1);           // groups
  PutInt(s, 24);          // vertices
  PutInt(s, 8);           // vertex width
  PutInt(s, 12);          // triangles
  PutInt(s, 0);           // edges
  PutInt(s, 1 | 2 | 4);   // coord, normal, uv0
  const int group[6] = {0, 24, 0, 12, 0, 0};
  for (int g : group) PutInt(s, uint32_t(g));
  for (float f : verts) PutFloat(s, f);
  for (int i : idx) PutShort(s, uint16_t(i));
  return s;
}

std::string CheckerTga() {
  const int size = 64, square = 8;
  std::string s = zdata::TgaHeader(size, size);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      const bool light = ((x / square) + (y / square)) % 2 == 0;
      const unsigned char r = light ? 230 : (unsigned char)(60 + x / 4);
      const unsigned char g = light ? 200 : (unsigned char)(60 + y / 4);
      const unsigned char b = light ? 90 : 200;
      s.push_back(char(b));
      s.push_back(char(g));
      s.push_back(char(r));
      s.push_back(char(255));
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zscenedata <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  zdata::MakeDirs(dir, {"/meshes", "/textures"});
  if (!zdata::WriteFile(dir + "/meshes/cube.zvx2", CubeZvx2()) || !zdata::WriteFile(dir + "/textures/checker.tga", CheckerTga())) {
    fprintf(stderr, "zscenedata: could not write into '%s'\n", dir.c_str());
    return 1;
  }
  return 0;
}
