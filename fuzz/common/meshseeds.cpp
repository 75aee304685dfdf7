// Seed meshes and textures; see fuzz/common/meshseeds.h.
#include "common/meshseeds.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/fuzzenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "platform/zpimagefile.h"

namespace {

void PutInt(std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutFloat(std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); }
// The value is cut to 16 bits, so 0xFFFF is written as the two bytes FF FF, and -1 would be too.
void PutShort(std::string& s, int v) {
  const uint16_t u = uint16_t(v);
  s.append(reinterpret_cast<const char*>(&u), 2);
}

// Eight floats per vertex: three for the coordinate, three for the normal and two for the uv,
// matching the 8 in both headers.
const int kComponents = zMesh2::Coord | zMesh2::Normal | zMesh2::Uv0;
// Six values per group. Both writers always write the first four and write the last two only with
// edges; the zvx2 writer puts zeros in their place otherwise.
const int kGroups[2][6] = {{0, 3, 0, 1, 0, 1}, {1, 3, 1, 1, 1, 1}};
// Two triangles over four vertices that share vertices 1 and 2.
const int kIndices[6] = {0, 1, 2, 1, 3, 2};
// Two edge records of four 16-bit values each, written only when edges are asked for.
const int kEdges[8] = {0, 1, 1, 2, 0, 0xFFFF, 0, 1};

// The low bit of v gives x and the high bit gives y, so the four corners are (0,0), (1,0), (0,1)
// and (1,1). z is the vertex index, the normal is +z, and uv is half of x and y. For example, v =
// 3 gives {1, 1, 3, 0, 0, 1, 0.5, 0.5}.
std::vector<float> Vertices() {
  std::vector<float> out;
  for (int v = 0; v < 4; v++) {
    const float x = float(v & 1), y = float(v >> 1);
    const float vert[8] = {x, y, float(v), 0, 0, 1, x * 0.5f, y * 0.5f};
    out.insert(out.end(), vert, vert + 8);
  }
  return out;
}

}  // namespace

namespace zfuzz {

std::string QuadZvx2(bool edges) {
  std::string s;
  PutInt(s, 0x5A565832);
  // The four counts and the edge count that follow are the same values, in the same order, as the
  // z3d2 header's numgroups, numvertices, vertexwidth, numtris and numedges.
  PutInt(s, 2);
  PutInt(s, 4);
  PutInt(s, 8);
  PutInt(s, 2);
  PutInt(s, edges ? 2 : 0);
  PutInt(s, kComponents);
  for (const auto& g : kGroups) {
    for (int i = 0; i < 6; i++) PutInt(s, (i >= 4 && !edges) ? 0 : g[i]);
  }
  // Without edges the file is 7 header ints, 12 group ints, 32 floats and 6 shorts, 216 bytes;
  // edges add 8 shorts, for 232 bytes.
  for (float f : Vertices()) PutFloat(s, f);
  for (int i : kIndices) PutShort(s, i);
  if (edges) {
    for (int e : kEdges) PutShort(s, e);
  }
  return s;
}

std::string QuadZ3d2(bool edges) {
  std::string s = "type z3d2\nnumgroups 2\nnumvertices 4\nvertexwidth 8\nnumtris 2\n";
  s += std::string("numedges ") + (edges ? "2" : "0") + "\nvertexcomps coord normal uv0\n";
  for (const auto& g : kGroups) {
    s += "g";
    // Without edges a group line has four numbers, for example "g 0 3 0 1".
    for (int i = 0; i < (edges ? 6 : 4); i++) s += " " + std::to_string(g[i]);
    s += "\n";
  }
  const std::vector<float> v = Vertices();
  char buf[32];
  for (size_t i = 0; i < v.size(); i++) {
    if (i % 8 == 0) s += "v";
    // %g prints whole values bare and halves as 0.5, so the text reads back to the same floats.
    snprintf(buf, sizeof(buf), " %g", double(v[i]));
    s += buf;
    if (i % 8 == 7) s += "\n";
  }
  for (int t = 0; t < 2; t++) {
    s += "t " + std::to_string(kIndices[t * 3]) + " " + std::to_string(kIndices[t * 3 + 1]) + " " +
         std::to_string(kIndices[t * 3 + 2]) + "\n";
  }
  if (edges) {
    for (int e = 0; e < 2; e++) {
      s += "e";
      for (int i = 0; i < 4; i++) s += " " + std::to_string(kEdges[e * 4 + i]);
      s += "\n";
    }
  }
  return s;
}

std::string SmallDDS() {
  zpImageData img;
  img.format = zpFormat::A8R8G8B8;
  img.width = 2;
  img.height = 2;
  img.numLevels = 1;
  img.levels.resize(1);
  // Sixteen bytes: four 4-byte pixels for the 2 x 2 image.
  img.levels[0] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 128, 10, 11, 12, 0};
  std::string out;
  if (!zpEncodeDDS(img, out, nullptr)) {
    fprintf(stderr, "zfuzz: DDS seed not written\n");
    // A seed run ends with status 1 rather than leave the corpus without its texture.
    exit(1);
  }
  return out;
}

void LoadMeshInput(const uint8_t* data, size_t size, const char* name) {
  zD3D9Server* gfx = Graphics();
  const std::string path = WriteInput(data, size, name);
  // Every input makes its own mesh named "fuzz"; Release at the end drops it again before the
  // device log is cleared.
  zMesh2* mesh = gfx->NewMesh("fuzz");
  mesh->SetFilename(path.c_str());
  mesh->SetUsage(zMesh2::WriteOnce);
  mesh->Load();
  mesh->Release();
  EndGraphicsInput();
}

}  // namespace zfuzz
