// Writers of small zvx2 and z3d2 files, and the graphics test kernel with the
// mesh classes and a Direct3D 9 graphics server whose device is the recording
// device, attached without a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "gfx2/zd3d9server.h"
#include "platform/zpdevicerec.h"

class zD3D9Mesh;

namespace meshtest {

using ztest::kAssertBanner;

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

using CaptureLog = ztest::CaptureLog;

// The kernel with the file, resource and graphics servers and the mesh classes.
class MeshTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  MeshTest() : GfxKernel({"zmesh2", "zd3d9mesh", "zmesharray", "zd3d9mesharray"}) {}
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the test's folder and returns its full path.
  std::string Write(const std::string& name, const std::string& data);
  // A new shared "zd3d9mesh" named after `file` (the caller releases it).
  zD3D9Mesh* NewMesh(const std::string& file, int usage);

  // The graphics server as its test class.
  ztest::AttachedGfx* Server() const { return static_cast<ztest::AttachedGfx*>(this->gfx); }

  std::string dir;
};

}  // namespace meshtest
