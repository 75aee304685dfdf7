/*
  jODEHeightmap: turns a TGA heightmap into triangle data for a tri-mesh
  collision geom. Vertex (i, j) of a w x h map (row i, column j) lies at
  ((j - w/2) s, (v - 128) t, (i - h/2) s), v the first byte of the pixel;
  each quad of four neighbours gives two triangles. Maps are outside input:
  they must be at least 2 x 2 and at most MaxSide on a side, so the
  counts cannot overflow and ODE always gets triangles.

      jODEHeightmap hm;
      if (hm.Load(kernelServer, "textures:hills.tga", 1.0f, 0.1f)) ...hm.vertices, hm.indices...
*/
#pragma once

#include <vector>

#include "mathlib/vector.h"

class zKernelServer;

struct jODEHeightmap {
  // Largest side accepted (1024 x 1024 vertices, about 6.3 million indices).
  static constexpr int MaxSide = 1024;
  std::vector<vector3> vertices;
  std::vector<unsigned int> indices;
  // The map's size in pixels (vertices), once loaded.
  int width = 0, height = 0;
  // Reads the map and builds the triangles; false (logged) for an unreadable or unfit map.
  bool Load(zKernelServer* ks, const char* path, float hscale, float vscale);
};
