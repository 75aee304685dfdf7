// jovardata: writes the data the program needs that the build makes.
//
//   jovardata <data folder>
//
// Writes <data folder>/textures/System/cursor.dds: a 32 x 32 arrow cursor
// (white with a black outline, transparent around it, hotspot at 0, 0).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/zpimagefile.h"

namespace {

bool MakeDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST; }

// 0 outside, 1 outline, 2 inside of an arrow whose tip is at the top-left corner.
int ArrowCell(int x, int y) {
  const bool inStem = y < 22 && x <= y / 2 + 1;
  const bool inTail = y >= 14 && y < 28 && x >= 4 && x <= 8 && x - 4 <= (y - 14) / 2 + 1 && x >= (y - 14) / 3 + 3;
  if (!inStem && !inTail) return 0;
  auto inside = [](int px, int py) {
    return (py < 22 && px <= py / 2 + 1 && px >= 0) ||
           (py >= 14 && py < 28 && px >= 4 && px <= 8 && px - 4 <= (py - 14) / 2 + 1 && px >= (py - 14) / 3 + 3);
  };
  if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)) return 1;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jovardata <data folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/textures/System";
  if (!MakeDir(std::string(argv[1]) + "/textures") || !MakeDir(dir)) {
    std::fprintf(stderr, "jovardata: cannot make %s\n", dir.c_str());
    return 1;
  }
  zpImageData img;
  img.format = zpFormat::A8R8G8B8;
  img.width = 32;
  img.height = 32;
  img.numLevels = 1;
  img.levels.resize(1);
  std::vector<uint8_t>& px = img.Level(0);
  px.resize(32 * 32 * 4);
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 32; x++) {
      const int cell = ArrowCell(x, y);
      uint8_t* p = &px[size_t(y * 32 + x) * 4];  // blue, green, red, alpha
      const uint8_t v = cell == 2 ? 255 : 0;
      p[0] = p[1] = p[2] = v;
      p[3] = cell == 0 ? 0 : 255;
    }
  }
  std::string bytes, error;
  if (!zpEncodeDDS(img, bytes, &error)) {
    std::fprintf(stderr, "jovardata: %s\n", error.c_str());
    return 1;
  }
  const std::string path = dir + "/cursor.dds";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "jovardata: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
