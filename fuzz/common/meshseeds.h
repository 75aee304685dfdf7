// Seeds shared by the mesh and bundle fuzz targets: small meshes in the zvx2
// and z3d2 layouts (as inc/gfx2/zzvx2loader.h and zz3d2loader.h describe them),
// and the one way the mesh targets load an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zfuzz {

// A quad of two triangles in two groups, with coordinates, normals and one uv
// set per vertex, and edges when `edges` is set, as zvx2 bytes.
std::string QuadZvx2(bool edges);
// The same quad as z3d2 text.
std::string QuadZ3d2(bool edges);
// A 2 x 2 DDS texture (A8R8G8B8).
std::string SmallDDS();
// Writes the input as file `name` and loads it as a write-once mesh on the
// recording device; the mesh reader picks the format from the name and bytes.
void LoadMeshInput(const uint8_t* data, size_t size, const char* name);

}  // namespace zfuzz
