// A bare zvx2 header (magic and six 32-bit little-endian values, 28 bytes) for
// tests that feed the mesh readers hostile counts.
//
//     const std::string bytes = ztest::Zvx2Header(715827882, 0x7fffffff, 0x7fffffff, 0, 0, 1);
#pragma once

#include <cstdint>
#include <string>

namespace ztest {

inline std::string Zvx2Header(int32_t groups, int32_t vertices, int32_t vertexWidth, int32_t triangles,
                              int32_t edges, int32_t components) {
  std::string out;
  for (int32_t v : {int32_t(0x5A565832), groups, vertices, vertexWidth, triangles, edges, components}) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; i++) out += char((u >> (8 * i)) & 0xff);
  }
  return out;
}

// The header whose sizes overflow a 64-bit product: about 715 million groups,
// 2^31 - 1 vertices of 2^31 - 1 floats, no triangles or edges, components 1.
inline std::string OverflowingZvx2Header() { return Zvx2Header(715827882, 0x7fffffff, 0x7fffffff, 0, 0, 1); }

}  // namespace ztest
