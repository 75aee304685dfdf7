// Writers of small zvx2 and z3d2 mesh files for tests: a mesh described
// field by field and written in either format.
//
//     ztest::MeshData m = ztest::Quad();
//     WriteFile(dir + "/quad.zvx2", ztest::Zvx2Bytes(m));
//     WriteFile(dir + "/quad.z3d2", ztest::Z3d2Text(m));
#pragma once

#include <string>
#include <vector>

namespace ztest {

// The content of a mesh file, written in either format.
struct MeshData {
  int numVertices = 0;
  int vertexWidth = 0;
  int numTriangles = 0;
  int numEdges = 0;
  int components = 0;
  // first vertex, vertices, first triangle, triangles, first edge, edges
  std::vector<std::vector<int>> groups;
  std::vector<float> vertices;
  std::vector<int> indices;
  std::vector<int> edges;  // four numbers per edge: face, face, vertex, vertex
  int numGroupsOverride = -1;  // header's group count when not -1
};

// The one-triangle mesh: 3 vertices of Coord, 1 group.
MeshData Triangle();
// Two triangles of Coord | Normal | Uv0 in two groups, with two edges.
MeshData Quad();
// The bytes of a zvx2 file.
std::string Zvx2Bytes(const MeshData& m);
// The text of a z3d2 file.
std::string Z3d2Text(const MeshData& m);

}  // namespace ztest
