/*
  zShapeGen: generators of the standard shapes (box, cylinder, sphere,
  torus, teapot) as plain CPU geometry.

  Every shape is a triangle list of vertices with a position and a normal
  (6 floats a vertex: x, y, z, nx, ny, nz) and 16-bit indices. Faces are
  clockwise when seen from outside in a left-handed frame, that is the
  cross product (b - a) x (c - a) of every triangle points along the
  outward normal. Shapes are centred on the origin:

    - Box(w, h, d): w along x, h along y, d along z; 24 vertices, 12 triangles.
    - Cylinder(r1, r2, len, slices, stacks): axis along z, radius r1 at
      z = -len/2 and r2 at z = +len/2, closed by two caps.
    - Sphere(r, slices, stacks): poles on the z axis (+z first).
    - Torus(inner, outer, sides, rings): ring in the xy plane around the z
      axis; `outer` is the distance from the centre to the middle of the
      tube, `inner` the radius of the tube.
    - Teapot(): the public-domain Newell teapot, y up, spout towards +x,
      scaled by 0.5 and centred on its height: y from -0.7875 to 0.7875.

      zShapeGeometry geo;
      if (zShapeGen::Sphere(1.0f, 12, 6, geo)) {
        upload(geo.vertices.data(), geo.GetNumVertices(), geo.indices.data(), geo.indices.size());
      }

  A generator refuses (returns false, leaves `out` empty) negative or
  non-finite dimensions, too few slices, stacks, sides or rings, and shapes
  that would need more vertices than 16-bit indices reach.
*/
#pragma once

#include <vector>

// Geometry of one generated shape.
struct zShapeGeometry {
  enum { VertexWidth = 6 };  // floats per vertex: position and normal
  std::vector<float> vertices;
  std::vector<unsigned short> indices;

  // The number of vertices.
  int GetNumVertices() const { return int(this->vertices.size() / VertexWidth); }
  // The number of triangles.
  int GetNumTriangles() const { return int(this->indices.size() / 3); }
  // Empties vertices and indices.
  void Clear();
};

class zShapeGen {
 public:
  // The largest vertex count a shape may have (16-bit indices).
  enum { MaxVertices = 65535 };

  // A box of width (x), height (y) and depth (z); false for a negative or non-finite size.
  static bool Box(float width, float height, float depth, zShapeGeometry& out);
  // A cylinder along z; false for bad sizes, slices < 2 or stacks < 1.
  static bool Cylinder(float radius1, float radius2, float length, int slices, int stacks, zShapeGeometry& out);
  // A sphere with poles on z; false for a bad radius, slices < 2 or stacks < 2.
  static bool Sphere(float radius, int slices, int stacks, zShapeGeometry& out);
  // A torus around z; false for bad radii, sides < 3 or rings < 3.
  static bool Torus(float innerRadius, float outerRadius, int sides, int rings, zShapeGeometry& out);
  // The Newell teapot (y up, spout towards +x, 0.5 scale).
  static bool Teapot(zShapeGeometry& out);
  // The graphics server's standard shape of `shapeType` (zGfxServer2::ShapeType); false for an unknown type.
  static bool Standard(int shapeType, zShapeGeometry& out);
};
