// zdatawriter: the small writers the data generators under tools/ share:
// little-endian numbers into a byte string, the 32-bit TGA header, the head of
// a text z3d2 mesh, folder creation and writing a whole file.
//
//     std::string s = zdata::TgaHeader(64, 64);
//     zdata::MakeDirs(root, {"/meshes", "/textures"});
//     if (!zdata::WriteFile(root + "/textures/a.tga", s)) ...
#ifndef ZOLVAN_TOOLS_ZDATAWRITER_H
#define ZOLVAN_TOOLS_ZDATAWRITER_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include <sys/stat.h>

namespace zdata {

// Appends `v` as four little-endian bytes.
inline void PutInt(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s.push_back(char((v >> (8 * i)) & 0xff));
}

// Appends `v` as two little-endian bytes.
inline void PutShort(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char(v >> 8));
}

// Appends the IEEE bits of `f` as four little-endian bytes.
inline void PutFloat(std::string& s, float f) {
  uint32_t u;
  static_assert(sizeof(u) == sizeof(f));
  std::memcpy(&u, &f, 4);
  PutInt(s, u);
}

// The header of an uncompressed 32-bit TGA of w x h pixels stored top row first.
inline std::string TgaHeader(int w, int h) {
  const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, (unsigned char)(w & 0xff), (unsigned char)(w >> 8),
                                    (unsigned char)(h & 0xff), (unsigned char)(h >> 8), 32, 0x28};
  return std::string(reinterpret_cast<const char*>(header), sizeof(header));
}

// The head of a text z3d2 mesh with one group holding every vertex, triangle and edge.
inline std::string Z3d2Header(int numVerts, int width, int numTris, const char* comps, int numEdges = 0) {
  const std::string e = std::to_string(numEdges);
  std::string s = "type z3d2\nnumgroups 1\nnumvertices " + std::to_string(numVerts) + "\nvertexwidth " + std::to_string(width) +
                  "\nnumtris " + std::to_string(numTris) + "\nnumedges " + e + "\nvertexcomps " + comps + "\n";
  return s + "g 0 " + std::to_string(numVerts) + " 0 " + std::to_string(numTris) + " 0 " + e + "\n";
}

// Creates root + each of `subs` in turn (parents first); existing folders are fine.
inline void MakeDirs(const std::string& root, std::initializer_list<const char*> subs) {
  for (const char* sub : subs) mkdir((root + sub).c_str(), 0755);
}

// Writes `data` as the whole file at `path`; an empty result counts as a failure.
inline bool WriteFile(const std::string& path, const std::string& data) {
  if (data.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return (0 == std::fclose(f)) && ok;
}

}  // namespace zdata

#endif  // ZOLVAN_TOOLS_ZDATAWRITER_H
