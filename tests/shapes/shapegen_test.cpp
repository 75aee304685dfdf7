// The standard shape generators: sizes and axes, outward normals, winding
// that agrees with the normals, index ranges and refused parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx2/zshapegen.h"

namespace {

// Both corners start far outside any shape here, so the first vertex replaces them. A mesh with no
// vertices keeps lo above hi.
struct Bounds {
  float lo[3] = {1e9f, 1e9f, 1e9f};
  float hi[3] = {-1e9f, -1e9f, -1e9f};
};

// Gives the axis-aligned extent of the positions. It reads only the first three floats of each
// six-float vertex record.
Bounds GetBounds(const zShapeGeometry& g) {
  Bounds b;
  for (int i = 0; i < g.GetNumVertices(); i++) {
    for (int k = 0; k < 3; k++) {
      // Each vertex is six floats: x, y, z and then nx, ny, nz. Pos and Nrm below read the same
      // layout.
      b.lo[k] = std::min(b.lo[k], g.vertices[i * 6 + k]);
      b.hi[k] = std::max(b.hi[k], g.vertices[i * 6 + k]);
    }
  }
  return b;
}

// The size_t cast makes the stride multiplication happen in size_t rather than int.
const float* Pos(const zShapeGeometry& g, int i) { return &g.vertices[size_t(i) * 6]; }
const float* Nrm(const zShapeGeometry& g, int i) { return &g.vertices[size_t(i) * 6 + 3]; }

// Every index in range, every normal of unit length, and every triangle's
// (b - a) x (c - a) along the normals of its corners.
void CheckWellFormed(const zShapeGeometry& g, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_GT(g.GetNumVertices(), 0);
  // Indices come in triples, so a remainder would leave a partial triangle.
  ASSERT_EQ(g.indices.size() % 3, 0u);
  ASSERT_GT(g.GetNumTriangles(), 0);
  // The indices are unsigned short, so a mesh can address at most 65536 vertices. Checking every
  // index here keeps the Pos and Nrm reads below inside the array. An ASSERT in this void helper
  // returns only from the helper, not from the calling test.
  for (unsigned short idx : g.indices) ASSERT_LT(int(idx), g.GetNumVertices());
  for (int i = 0; i < g.GetNumVertices(); i++) {
    const float* n = Nrm(g, i);
    ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-4f) << "vertex " << i;
  }
  // Counts triangles whose face direction opposes the normals at its corners. The corner normals
  // are summed rather than averaged, which leaves the sign of the dot product unchanged.
  int against = 0;
  for (int t = 0; t < g.GetNumTriangles(); t++) {
    const float* a = Pos(g, g.indices[t * 3]);
    const float* b = Pos(g, g.indices[t * 3 + 1]);
    const float* c = Pos(g, g.indices[t * 3 + 2]);
    float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float x[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float n[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
      const float* nv = Nrm(g, g.indices[t * 3 + k]);
      for (int j = 0; j < 3; j++) n[j] += nv[j];
    }
    // The comparison is strict, so a degenerate triangle whose cross product is zero is not
    // counted.
    if (x[0] * n[0] + x[1] * n[1] + x[2] * n[2] < 0.0f) against++;
  }
  EXPECT_EQ(against, 0);
}

// Sum over triangles of a . (b x c) / 6: positive for a closed, outward-wound mesh.
float SignedVolume(const zShapeGeometry& g) {
  // Each term is a · (b × c), six times the signed volume of the tetrahedron from the origin to
  // that triangle. The sum is kept in double. For the 2 x 4 x 6 box the result is 48.
  double v = 0.0;
  for (int t = 0; t < g.GetNumTriangles(); t++) {
    const float* a = Pos(g, g.indices[t * 3]);
    const float* b = Pos(g, g.indices[t * 3 + 1]);
    const float* c = Pos(g, g.indices[t * 3 + 2]);
    v += a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return float(v / 6.0);
}

// 24 vertices and 12 triangles match four corners and two triangles for each of six faces.
TEST(ShapeGen, BoxHasItsSizesAlongXYZ) {
  zShapeGeometry g;
  ASSERT_TRUE(zShapeGen::Box(2.0f, 4.0f, 6.0f, g));
  CheckWellFormed(g, "box");
  EXPECT_EQ(g.GetNumVertices(), 24);
  EXPECT_EQ(g.GetNumTriangles(), 12);
  Bounds b = GetBounds(g);
  const float half[3] = {1.0f, 2.0f, 3.0f};
  for (int k = 0; k < 3; k++) {
    EXPECT_FLOAT_EQ(b.lo[k], -half[k]);
    EXPECT_FLOAT_EQ(b.hi[k], half[k]);
  }
  // every vertex lies on the face its normal names
  for (int i = 0; i < g.GetNumVertices(); i++) {
    const float* p = Pos(g, i);
    const float* n = Nrm(g, i);
    for (int k = 0; k < 3; k++) {
      // Only the non-zero normal components are checked. For a vertex with normal (0, 0, -1), p[2]
      // must equal -3.
      if (n[k] != 0.0f) {
        EXPECT_FLOAT_EQ(p[k], n[k] * half[k]);
      }
    }
  }
  // The volume is 2 * 4 * 6 = 48, and a positive sign shows the winding faces outward.
  EXPECT_NEAR(SignedVolume(g), 48.0f, 1e-3f);
}

TEST(ShapeGen, CylinderRunsAlongZWithRadius1AtTheNegativeEnd) {
  zShapeGeometry g;
  ASSERT_TRUE(zShapeGen::Cylinder(1.0f, 0.5f, 2.0f, 18, 3, g));
  CheckWellFormed(g, "cylinder");
  Bounds b = GetBounds(g);
  EXPECT_FLOAT_EQ(b.lo[2], -1.0f);
  EXPECT_FLOAT_EQ(b.hi[2], 1.0f);
  // A maximum x of about 1 requires a rim vertex on the +x axis at the radius-1 end.
  EXPECT_NEAR(b.hi[0], 1.0f, 1e-5f);
  for (int i = 0; i < g.GetNumVertices(); i++) {
    const float* p = Pos(g, i);
    float r = std::sqrt(p[0] * p[0] + p[1] * p[1]);
    if (r < 1e-6f) continue;  // cap centres
    // The radius falls linearly from 1 at z = -1 to 0.5 at z = +1. At z = 0 the expected value is
    // 0.75.
    float expected = 1.0f + (0.5f - 1.0f) * (p[2] + 1.0f) / 2.0f;
    EXPECT_NEAR(r, expected, 1e-5f) << "vertex " << i;
  }
  // the frustum's volume: pi h / 3 (r1^2 + r1 r2 + r2^2), less the faceting
  float exact = 3.14159265f * 2.0f / 3.0f * (1.0f + 0.5f + 0.25f);
  // The exact volume is 2π/3 * 1.75, about 3.665. Facets inscribed in the circle make the mesh
  // smaller, so it must be strictly less than that. With 18 sides around, the cross-section is
  // about 98% of the circle.
  EXPECT_GT(SignedVolume(g), exact * 0.95f);
  EXPECT_LT(SignedVolume(g), exact);
}

TEST(ShapeGen, SphereHasItsPolesOnZ) {
  zShapeGeometry g;
  ASSERT_TRUE(zShapeGen::Sphere(2.0f, 12, 6, g));
  CheckWellFormed(g, "sphere");
  // There are 5 rings of 12 vertices plus one vertex at each pole. The triangles are 12 fans at
  // each pole plus 2 * 12 for each of the 4 bands between rings: 24 + 96 = 120.
  EXPECT_EQ(g.GetNumVertices(), 2 + 12 * 5);
  EXPECT_EQ(g.GetNumTriangles(), 2 * 12 * 5);
  // Vertex 0 is the +z pole and the last vertex is the -z pole.
  EXPECT_FLOAT_EQ(Pos(g, 0)[2], 2.0f);
  EXPECT_FLOAT_EQ(Pos(g, g.GetNumVertices() - 1)[2], -2.0f);
  for (int i = 0; i < g.GetNumVertices(); i++) {
    const float* p = Pos(g, i);
    const float* n = Nrm(g, i);
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0f, 1e-5f);
    // The normal equals the position divided by the radius, so it points outward.
    for (int k = 0; k < 3; k++) EXPECT_NEAR(n[k], p[k] / 2.0f, 1e-5f);
  }
  EXPECT_GT(SignedVolume(g), 0.0f);
}

TEST(ShapeGen, TorusLiesInTheXYPlane) {
  zShapeGeometry g;
  ASSERT_TRUE(zShapeGen::Torus(0.25f, 1.0f, 18, 12, g));
  CheckWellFormed(g, "torus");
  // 216 vertices and 432 triangles show a grid with no duplicated seam vertices.
  EXPECT_EQ(g.GetNumVertices(), 18 * 12);
  EXPECT_EQ(g.GetNumTriangles(), 2 * 18 * 12);
  Bounds b = GetBounds(g);
  EXPECT_NEAR(b.hi[0], 1.25f, 1e-5f);
  EXPECT_NEAR(b.lo[0], -1.25f, 1e-5f);
  // The looser tolerance on z lets the tube's samples miss the exact top and bottom.
  EXPECT_NEAR(b.hi[2], 0.25f, 1e-2f);
  EXPECT_NEAR(b.lo[2], -0.25f, 1e-2f);
  // every vertex is the tube radius away from the ring's centre line
  for (int i = 0; i < g.GetNumVertices(); i++) {
    const float* p = Pos(g, i);
    // This is the distance from the z axis minus the ring radius of 1. Together with z, it gives
    // the offset from the ring's centre circle.
    float ring = std::sqrt(p[0] * p[0] + p[1] * p[1]) - 1.0f;
    EXPECT_NEAR(std::sqrt(ring * ring + p[2] * p[2]), 0.25f, 1e-5f);
  }
  EXPECT_GT(SignedVolume(g), 0.0f);
}

TEST(ShapeGen, TeapotStandsOnYWithItsSpoutTowardsPlusX) {
  zShapeGeometry g;
  ASSERT_TRUE(zShapeGen::Teapot(g));
  CheckWellFormed(g, "teapot");
  Bounds b = GetBounds(g);
  EXPECT_NEAR(b.lo[1], -0.7875f, 1e-4f);
  EXPECT_NEAR(b.hi[1], 0.7875f, 1e-4f);
  EXPECT_NEAR(b.lo[0], -1.5f, 1e-3f);  // handle
  EXPECT_GT(b.hi[0], 1.6f);           // spout tip
  // The teapot must be symmetric in z.
  EXPECT_NEAR(b.lo[2], -b.hi[2], 1e-4f);
  EXPECT_NEAR(b.hi[2], 1.0f, 1e-3f);  // the body's widest circle
  EXPECT_GT(SignedVolume(g), 0.0f);
}

TEST(ShapeGen, StandardShapesHaveTheServerDimensions) {
  zShapeGeometry g;
  struct Case {
    int type;
    float hiX, hiY, hiZ;
  } cases[] = {
      {0, 0.5f, 0.5f, 0.5f},    // box 1 x 1 x 1
      {1, 1.0f, 1.0f, 0.5f},    // cylinder radius 1, length 1
      {2, 1.0f, 1.0f, 1.0f},    // sphere radius 1
      {3, 1.5f, 1.5f, 1.0f},    // torus: tube 1 around a ring of 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(zShapeGen::Standard(c.type, g));
    CheckWellFormed(g, "standard");
    Bounds b = GetBounds(g);
    // The 0.02 tolerance allows for faceting of the curved shapes.
    EXPECT_NEAR(b.hi[0], c.hiX, 0.02f);
    EXPECT_NEAR(b.hi[1], c.hiY, 0.02f);
    EXPECT_NEAR(b.hi[2], c.hiZ, 0.02f);
  }
  // Type 4 is accepted, but its size is not checked. Type 5 fails, and g, still filled from type
  // 4, is emptied.
  EXPECT_TRUE(zShapeGen::Standard(4, g));
  EXPECT_FALSE(zShapeGen::Standard(5, g));
  EXPECT_EQ(g.GetNumVertices(), 0);
}

TEST(ShapeGen, BadParametersAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  zShapeGeometry g;
  // The first call fills g, so the failure on the next line must clear an existing mesh.
  ASSERT_TRUE(zShapeGen::Box(1, 1, 1, g));
  EXPECT_FALSE(zShapeGen::Box(-1.0f, 1.0f, 1.0f, g));
  EXPECT_EQ(g.GetNumVertices(), 0);
  EXPECT_FALSE(zShapeGen::Box(1.0f, nan, 1.0f, g));
  // A count of 1 in either position is refused.
  EXPECT_FALSE(zShapeGen::Sphere(1.0f, 1, 6, g));
  EXPECT_FALSE(zShapeGen::Sphere(1.0f, 12, 1, g));
  EXPECT_FALSE(zShapeGen::Sphere(-1.0f, 12, 6, g));
  EXPECT_FALSE(zShapeGen::Sphere(1.0f, 100000, 100000, g));  // beyond 16-bit indices
  EXPECT_FALSE(zShapeGen::Cylinder(1.0f, 1.0f, 1.0f, 1, 1, g));
  EXPECT_FALSE(zShapeGen::Cylinder(1.0f, 1.0f, 1.0f, 18, 0, g));
  EXPECT_FALSE(zShapeGen::Cylinder(1.0f, 1.0f, std::numeric_limits<float>::infinity(), 18, 1, g));
  // A count of 2 is refused. 1000 * 1000 vertices exceed what 16-bit indices can address.
  EXPECT_FALSE(zShapeGen::Torus(1.0f, 0.5f, 2, 12, g));
  EXPECT_FALSE(zShapeGen::Torus(1.0f, 0.5f, 1000, 1000, g));
  // the largest sphere that fits 16-bit indices
  EXPECT_TRUE(zShapeGen::Sphere(1.0f, 255, 257, g));
  EXPECT_LE(g.GetNumVertices(), 65535);
}

}  // namespace
