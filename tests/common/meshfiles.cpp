/*
 * Builds two sample meshes and writes a MeshData out as zvx2 bytes or z3d2 text. Both writers put
 * the header fields in the same order, then group rows, vertices, triangle indices and edges.
 * numGroupsOverride replaces only the header's group count, so a file can claim a count that
 * disagrees with its rows.
 */
#include "common/meshfiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gfx2/zmesh2.h"

namespace ztest {

MeshData Triangle() {
  MeshData m;
  m.numVertices = 3;
  m.vertexWidth = 3;
  m.numTriangles = 1;
  m.components = zMesh2::Coord;
  m.groups = {{0, 3, 0, 1, 0, 0}};
  m.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  m.indices = {0, 1, 2};
  return m;
}

MeshData Quad() {
  MeshData m;
  m.numVertices = 4;
  m.vertexWidth = 8;
  m.numTriangles = 2;
  m.numEdges = 2;
  m.components = zMesh2::Coord | zMesh2::Normal | zMesh2::Uv0;
  m.groups = {{0, 3, 0, 1, 0, 1}, {1, 3, 1, 1, 1, 1}};
  for (int v = 0; v < 4; v++) {
    // Bit 0 gives x and bit 1 gives y, so v=3 is (1,1) with z=3, normal (0,0,1) and uv (0.5,0.5).
    const float x = float(v & 1), y = float(v >> 1);
    const float vert[8] = {x, y, float(v), 0, 0, 1, x * 0.5f, y * 0.5f};
    m.vertices.insert(m.vertices.end(), vert, vert + 8);
  }
  m.indices = {0, 1, 2, 1, 3, 2};
  // The 0xFFFF face slot is written as those 16 bits in zvx2 and as 65535 in z3d2.
  m.edges = {0, 1, 1, 2, 0, 0xFFFF, 0, 1};
  return m;
}

namespace {
// Values go out in host byte order with no conversion.
void PutInt(std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutFloat(std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutShort(std::string& s, int v) {
  // Truncates to 16 bits, so -1 is written as 0xFFFF.
  const uint16_t u = uint16_t(v);
  s.append(reinterpret_cast<const char*>(&u), 2);
}
}  // namespace

std::string Zvx2Bytes(const MeshData& m) {
  std::string s;
  PutInt(s, 0x5A565832);
  PutInt(s, m.numGroupsOverride != -1 ? m.numGroupsOverride : int(m.groups.size()));
  PutInt(s, m.numVertices);
  PutInt(s, m.vertexWidth);
  PutInt(s, m.numTriangles);
  PutInt(s, m.numEdges);
  PutInt(s, m.components);
  // Rows carry no length of their own, so a row of any other length shifts every field after it.
  for (const auto& g : m.groups) {
    for (int v : g) PutInt(s, v);
  }
  for (float f : m.vertices) PutFloat(s, f);
  for (int i : m.indices) PutShort(s, i);
  for (int e : m.edges) PutShort(s, e);
  return s;
}

std::string Z3d2Text(const MeshData& m) {
  static const char* const names[] = {"coord", "normal",   "uv0",     "uv1",     "uv2",     "uv3",
                                      "color", "tangent",  "binormal", "weights", "jindices"};
  std::string s = "type z3d2\n";
  s += "numgroups " + std::to_string(m.numGroupsOverride != -1 ? m.numGroupsOverride : int(m.groups.size())) + "\n";
  s += "numvertices " + std::to_string(m.numVertices) + "\n";
  s += "vertexwidth " + std::to_string(m.vertexWidth) + "\n";
  s += "numtris " + std::to_string(m.numTriangles) + "\n";
  s += "numedges " + std::to_string(m.numEdges) + "\n";
  s += "vertexcomps";
  // Bit n picks names[n]; only the low 11 bits are looked at.
  for (int bit = 0; bit < 11; bit++) {
    if (m.components & (1 << bit)) s += std::string(" ") + names[bit];
  }
  s += "\n";
  for (const auto& g : m.groups) {
    s += "g";
    for (int v : g) s += " " + std::to_string(v);
    s += "\n";
  }
  char buf[64];
  // A zero or negative width falls back to 1 so the modulo never divides by zero, giving one float
  // per v line.
  const int width = m.vertexWidth > 0 ? m.vertexWidth : 1;
  for (size_t i = 0; i < m.vertices.size(); i++) {
    if (i % size_t(width) == 0) s += "v";
    // Nine significant digits are enough to read the same float back.
    snprintf(buf, sizeof(buf), " %.9g", double(m.vertices[i]));
    s += buf;
    if (i % size_t(width) == size_t(width) - 1) s += "\n";
  }
  // Three indices per t line; a trailing partial triangle gets no newline, as do edges short of
  // four numbers.
  for (size_t i = 0; i < m.indices.size(); i++) {
    if (i % 3 == 0) s += "t";
    s += " " + std::to_string(m.indices[i]);
    if (i % 3 == 2) s += "\n";
  }
  for (size_t i = 0; i < m.edges.size(); i++) {
    if (i % 4 == 0) s += "e";
    s += " " + std::to_string(m.edges[i]);
    if (i % 4 == 3) s += "\n";
  }
  return s;
}

}  // namespace ztest
