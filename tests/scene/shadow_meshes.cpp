/*
 * Builds small triangle meshes for the shadow tests and turns them into zvx2 bytes. Each builder
 * fills `vertices` and `indices` and then calls Finish. Finish rebuilds `edges` by pairing every
 * directed triangle side with its reverse, and sets one group that covers everything. Zvx2 writes
 * what it finds: a header of little-endian counts, then the groups, the raw vertex floats, the
 * 16-bit indices and the edges. Finish must therefore run after the indices are final and before
 * Zvx2.
 */
#include "shadow_meshes.h"

#include <cstring>
#include <map>
#include <utility>

namespace scenetest {

void MeshData::Finish() {
  edges.clear();
  // Holds each directed side (a, b) that still waits for a partner, mapped to its position in
  // `edges`.
  std::map<std::pair<int, int>, size_t> open;  // (a, b) of a face -> its edge
  const int numTriangles = int(indices.size() / 3);
  for (int f = 0; f < numTriangles; f++) {
    for (int k = 0; k < 3; k++) {
      const int a = indices[size_t(3 * f + k)];
      const int b = indices[size_t(3 * f + (k + 1) % 3)];
      // A later face whose side runs b→a shares this edge with opposite winding, so it closes the
      // edge as face1. For the box, 36 sides pair up into 18 edges.
      auto twin = open.find({b, a});
      if (twin != open.end()) {
        edges[twin->second].face1 = uint16_t(f);
        open.erase(twin);
      } else {
        open[{a, b}] = edges.size();
        // A new edge keeps face1 at 0xffff until a reverse side turns up; a lone triangle keeps
        // all three edges open.
        edges.push_back({uint16_t(f), 0xffff, uint16_t(a), uint16_t(b)});
      }
    }
  }
  // The vertex count is the number of floats divided by `width`, e.g. 24 floats / 3 = 8 for the
  // box.
  groups = {{0, int(vertices.size()) / width, 0, numTriangles, 0, int(edges.size())}};
}

std::string MeshData::Zvx2() const {
  std::string out;
  // Writes the least significant byte first, so the output does not depend on the host's byte
  // order.
  auto put32 = [&](uint32_t u) {
    for (int i = 0; i < 4; i++) out += char((u >> (8 * i)) & 0xff);
  };
  auto put16 = [&](uint16_t u) {
    out += char(u & 0xff);
    out += char(u >> 8);
  };
  put32(0x5A565832);
  put32(uint32_t(groups.size()));
  put32(uint32_t(vertices.size() / size_t(width)));
  put32(uint32_t(width));
  put32(uint32_t(indices.size() / 3));
  put32(uint32_t(edges.size()));
  put32(uint32_t(components));
  for (const Group& g : groups) {
    for (int v : {g.firstVertex, g.numVertices, g.firstTriangle, g.numTriangles, g.firstEdge, g.numEdges}) {
      put32(uint32_t(v));
    }
  }
  for (float f : vertices) {
    uint32_t u;
    // Copies the float's bit pattern into an integer, so it is written as raw IEEE bits rather
    // than converted.
    memcpy(&u, &f, 4);
    put32(u);
  }
  for (uint16_t i : indices) put16(i);
  for (const Edge& e : edges) {
    put16(e.face0);
    put16(e.face1);
    put16(e.vertex0);
    put16(e.vertex1);
  }
  return out;
}

MeshData BoxMesh(const vector3& lo, const vector3& hi) {
  MeshData m;
  for (int i = 0; i < 8; i++) {
    // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z; e.g. i = 6 gives (lo.x, hi.y, hi.z).
    m.AddVertex({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  }
  // Each side as a quad whose corners turn counter-clockwise seen from outside.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    // Splits quad q into (q0, q1, q2) and (q0, q2, q3), which keeps the quad's winding in both
    // triangles.
    for (int i : {q[0], q[1], q[2], q[0], q[2], q[3]}) m.indices.push_back(uint16_t(i));
  }
  m.Finish();
  return m;
}

MeshData TriangleMesh() {
  MeshData m;
  m.AddVertex({0.0f, 0.0f, 0.0f});
  m.AddVertex({1.0f, 0.0f, 0.0f});
  m.AddVertex({0.0f, 1.0f, 0.0f});
  m.indices = {0, 1, 2};
  m.Finish();
  return m;
}

MeshData PlaneMesh(float h) {
  MeshData m;
  m.AddVertex({-h, 0.0f, -h});
  m.AddVertex({h, 0.0f, -h});
  m.AddVertex({h, 0.0f, h});
  m.AddVertex({-h, 0.0f, h});
  m.indices = {0, 2, 1, 0, 3, 2};
  m.Finish();
  return m;
}

// A skinned shadow mesh: positions, 4 weights, 4 joint indices a vertex.
MeshData SkinnedTriangle(float jointOfFirstVertex) {
  MeshData m;
  m.components = 1 | 512 | 1024;
  // Eleven floats a vertex: 3 for the position, 4 weights and 4 joint indices, as AddVertex
  // appends them in that order.
  m.width = 11;
  m.AddVertex({0, 0, 0, 1, 0, 0, 0, jointOfFirstVertex, 0, 0, 0});
  // Splits its weight equally between joints 0 and 1.
  m.AddVertex({1, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1, 0, 0});
  m.AddVertex({0, 1, 0, 1, 0, 0, 0, 1.9f, 0, 0, 0});
  m.indices = {0, 1, 2};
  m.Finish();
  return m;
}

}  // namespace scenetest
