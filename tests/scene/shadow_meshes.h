// Small meshes written by the shadow tests themselves as zvx2 files: a
// closed box of 8 shared corners (12 triangles with outward normals, 18
// edges), a single triangle, a plane; edges are derived from the triangles
// (an edge without a second face gets 0xffff).
//
//     scenetest::MeshData box = scenetest::BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1));
//     ztest::WriteFile(dir + "/box.zvx2", box.Zvx2());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mathlib/vector3.h"

namespace scenetest {

struct MeshData {
  struct Group {
    int firstVertex, numVertices, firstTriangle, numTriangles, firstEdge, numEdges;
  };
  struct Edge {
    uint16_t face0, face1, vertex0, vertex1;
  };
  int components = 1;  // zMesh2 component bits (1: Coord)
  int width = 3;       // floats per vertex
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  std::vector<Edge> edges;
  std::vector<Group> groups;

  // Appends a vertex of `width` floats.
  void AddVertex(std::initializer_list<float> v) { vertices.insert(vertices.end(), v.begin(), v.end()); }
  // Derives the edges of all triangles and makes one group over everything.
  void Finish();
  // The zvx2 bytes.
  std::string Zvx2() const;
};

// A closed box from `lo` to `hi`.
MeshData BoxMesh(const vector3& lo, const vector3& hi);
// One triangle in the plane z = 0 facing +z.
MeshData TriangleMesh();
// A square in the plane y = 0 of half size `h`, facing +y, as two triangles.
MeshData PlaneMesh(float h);
// A skinned triangle (positions, 4 weights, 4 joint indices a vertex); the first vertex on `jointOfFirstVertex`.
MeshData SkinnedTriangle(float jointOfFirstVertex);

}  // namespace scenetest
