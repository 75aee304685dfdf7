// zscenedata: writes the scene's sample data into a folder:
//   meshes/cube.zvx2     a cube of edge 1 centred on the origin, 24 vertices
//                        (position, per-face normal, uv 0..1 per face) and
//                        36 indices in one group;
//   textures/checker.tga a 64 x 64 checker of 8-pixel squares;
//   meshes/shadow/cube.zvx2, cylinder.zvx2, sphere.zvx2
//                        the closed shadow meshes of the demo world's crates
//                        (the cube above), pillar (radius 0.4, length 3 along
//                        z, 20 slices) and balls (radius 0.5, 16 slices, 8
//                        stacks): positions only, shared corners, every
//                        triangle facing outwards, and the edge list (two
//                        faces and two corners each) the shadow casters walk.
// The committed files under data/ are this tool's output; a test checks that
// they still match it.
//
//     zscenedata <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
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

// A closed mesh of shared corners for a shadow caster.
struct ShadowMesh {
  std::vector<V3> pos;
  std::vector<int> tris;
  // Appends triangle a, b, c turned to face away from the origin (the meshes are convex around it).
  void Tri(int a, int b, int c) {
    const V3 pa = pos[size_t(a)], pb = pos[size_t(b)], pc = pos[size_t(c)];
    const V3 centre = {(pa.x + pb.x + pc.x) / 3.0f, (pa.y + pb.y + pc.y) / 3.0f, (pa.z + pb.z + pc.z) / 3.0f};
    if (Dot(Cross(Sub(pb, pa), Sub(pc, pa)), centre) < 0.0f) std::swap(b, c);
    tris.insert(tris.end(), {a, b, c});
  }
};

// The zvx2 bytes of a shadow mesh: coordinates only, one group, the edges; empty when the mesh is
// not closed (an edge not shared by exactly two faces in opposite directions).
std::string ShadowZvx2(const ShadowMesh& m) {
  struct Edge {
    int face0, face1, v0, v1;
  };
  std::vector<Edge> edges;
  std::map<std::pair<int, int>, size_t> open;
  const int numTris = int(m.tris.size() / 3);
  for (int f = 0; f < numTris; f++) {
    for (int k = 0; k < 3; k++) {
      const int a = m.tris[size_t(3 * f + k)], b = m.tris[size_t(3 * f + (k + 1) % 3)];
      const auto twin = open.find({b, a});
      if (twin != open.end()) {
        edges[twin->second].face1 = f;
        open.erase(twin);
      } else {
        if (open.count({a, b})) return "";
        open[{a, b}] = edges.size();
        edges.push_back({f, 0xffff, a, b});
      }
    }
  }
  if (!open.empty()) return "";
  std::string s;
  PutInt(s, 0x5A565832);  // magic
  PutInt(s, 1);           // groups
  PutInt(s, uint32_t(m.pos.size()));
  PutInt(s, 3);  // vertex width
  PutInt(s, uint32_t(numTris));
  PutInt(s, uint32_t(edges.size()));
  PutInt(s, 1);  // coord
  const int group[6] = {0, int(m.pos.size()), 0, numTris, 0, int(edges.size())};
  for (int g : group) PutInt(s, uint32_t(g));
  for (const V3& p : m.pos) {
    PutFloat(s, p.x);
    PutFloat(s, p.y);
    PutFloat(s, p.z);
  }
  for (int i : m.tris) PutShort(s, uint16_t(i));
  for (const Edge& e : edges) {
    PutShort(s, uint16_t(e.face0));
    PutShort(s, uint16_t(e.face1));
    PutShort(s, uint16_t(e.v0));
    PutShort(s, uint16_t(e.v1));
  }
  return s;
}

// The cube of edge 1 around the origin, as the drawn cube above.
ShadowMesh ShadowCube() {
  ShadowMesh m;
  for (int i = 0; i < 8; i++) m.pos.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    m.Tri(q[0], q[1], q[2]);
    m.Tri(q[0], q[2], q[3]);
  }
  return m;
}

// A cylinder along z around the origin, as the shape loader's "cylinder_r_r_length_slices_1".
ShadowMesh ShadowCylinder(float radius, float length, int slices) {
  ShadowMesh m;
  const float kPi = 3.14159265358979f;
  for (int ring = 0; ring < 2; ring++) {
    for (int i = 0; i < slices; i++) {
      const float t = 2.0f * kPi * float(i) / float(slices);
      m.pos.push_back({radius * std::cos(t), radius * std::sin(t), (ring ? 0.5f : -0.5f) * length});
    }
  }
  const int bottom = int(m.pos.size());
  m.pos.push_back({0, 0, -0.5f * length});
  m.pos.push_back({0, 0, 0.5f * length});
  for (int i = 0; i < slices; i++) {
    const int j = (i + 1) % slices;
    m.Tri(i, j, slices + j);
    m.Tri(i, slices + j, slices + i);
    m.Tri(bottom, j, i);
    m.Tri(bottom + 1, slices + i, slices + j);
  }
  return m;
}

// A sphere around the origin with poles on z.
ShadowMesh ShadowSphere(float radius, int slices, int stacks) {
  ShadowMesh m;
  const float kPi = 3.14159265358979f;
  m.pos.push_back({0, 0, radius});
  for (int k = 1; k < stacks; k++) {
    const float phi = kPi * float(k) / float(stacks);
    for (int i = 0; i < slices; i++) {
      const float t = 2.0f * kPi * float(i) / float(slices);
      m.pos.push_back({radius * std::sin(phi) * std::cos(t), radius * std::sin(phi) * std::sin(t), radius * std::cos(phi)});
    }
  }
  const int last = int(m.pos.size());
  m.pos.push_back({0, 0, -radius});
  auto ring = [&](int k, int i) { return 1 + (k - 1) * slices + (i % slices); };
  for (int i = 0; i < slices; i++) {
    m.Tri(0, ring(1, i), ring(1, i + 1));
    for (int k = 1; k + 1 < stacks; k++) {
      m.Tri(ring(k, i), ring(k + 1, i), ring(k + 1, i + 1));
      m.Tri(ring(k, i), ring(k + 1, i + 1), ring(k, i + 1));
    }
    m.Tri(last, ring(stacks - 1, i + 1), ring(stacks - 1, i));
  }
  return m;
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
  zdata::MakeDirs(dir, {"/meshes", "/meshes/shadow", "/textures"});
  if (!zdata::WriteFile(dir + "/meshes/cube.zvx2", CubeZvx2()) || !zdata::WriteFile(dir + "/textures/checker.tga", CheckerTga())) {
    fprintf(stderr, "zscenedata: could not write into '%s'\n", dir.c_str());
    return 1;
  }
  const std::pair<const char*, ShadowMesh> shadows[] = {
      {"cube", ShadowCube()}, {"cylinder", ShadowCylinder(0.4f, 3.0f, 20)}, {"sphere", ShadowSphere(0.5f, 16, 8)}};
  for (const auto& [name, mesh] : shadows) {
    const std::string bytes = ShadowZvx2(mesh);
    if (bytes.empty()) {
      fprintf(stderr, "zscenedata: the shadow mesh '%s' is not closed\n", name);
      return 1;
    }
    if (!zdata::WriteFile(dir + "/meshes/shadow/" + name + ".zvx2", bytes)) {
      fprintf(stderr, "zscenedata: could not write into '%s'\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
