// TGA files read through the TGA reader, then turned into heightmap
// triangles and ODE triangle data the way heightmap collision geoms are.
#include <cstdint>
#include <string>
#include <vector>

#include "common/fuzzenv.h"
#include "entity/jodeheightmap.h"
#include "jresource/ztgafile.h"
#include "opende/zopendelayer.h"
#include "physics/tgawriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function-local static, so it is constructed on the first input and lives for the whole
  // process.
  static zOpendeUse odeUse;
  zKernelServer* ks = zfuzz::Kernel();
  const std::string path = zfuzz::WriteInput(data, size, "input.tga");
  zTgaFile tga(ks);
  if (tga.Open(path.c_str())) {
    const int w = tga.GetWidth(), h = tga.GetHeight();
    std::vector<unsigned char> px(4096);
    // The buffer size is passed with the rectangle, so a picture larger than 4096 bytes meets the
    // reader's limit.
    tga.ReadRect(0, 0, w, h, px.data(), (int)px.size());
    // The last pixel; for a zero width or height the coordinate falls back to 0.
    tga.ReadRect(w > 0 ? w - 1 : 0, h > 0 ? h - 1 : 0, 1, 1, px.data(), 4);
    // x = w and x = -1 lie just outside the picture on either side.
    tga.ReadRect(w, 0, 1, 1, px.data(), 4);
    tga.ReadRect(-1, 0, 1, 1, px.data(), 4);
    tga.Close();
  }
  jODEHeightmap hm;
  // The heightmap loads the same file by itself, whether or not the TGA reader opened it.
  if (hm.Load(ks, path.c_str(), 0.5f, 0.25f)) {
    dTriMeshDataID d = zOpendeLayer::GeomTriMeshDataCreate();
    // The 12s are byte strides: three floats per vertex and three ints per triangle.
    if (zOpendeLayer::GeomTriMeshDataBuildSingle(d, &hm.vertices[0].x, 12, (int)hm.vertices.size(), hm.indices.data(),
                                                 (int)hm.indices.size(), 12)) {
      dGeomID mesh = zOpendeLayer::CreateTriMesh(nullptr, d);
      dGeomID ball = zOpendeLayer::CreateSphere(nullptr, 0.5f);
      dContact contacts[4];
      // Up to 4 contacts; the sizeof(dContact) stride puts each contact's geom part into the next
      // array element.
      zOpendeLayer::Collide(ball, mesh, 4, &contacts[0].geom, (int)sizeof(dContact));
      // Both geoms are destroyed before the triangle data they use.
      zOpendeLayer::GeomDestroy(ball);
      zOpendeLayer::GeomDestroy(mesh);
    }
    // The triangle data is destroyed whether or not it was built.
    zOpendeLayer::GeomTriMeshDataDestroy(d);
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "grey-3x2.tga", ptest::GreyTga(3, 2, {128, 128, 130, 128, 0, 255}));
  zfuzz::WriteSeed(dir, "grey-4x4.tga", ptest::GreyTga(4, 4, std::vector<unsigned char>(16, 90)));
  // 16 bytes fill 2 x 2 pixels at 32 bits, 4 bytes each.
  zfuzz::WriteSeed(dir, "image-id.tga", ptest::Tga(2, 2, std::vector<unsigned char>(16, 7), 2, 32, 5));
  zfuzz::WriteSeed(dir, "line.tga", ptest::GreyTga(5, 1, {1, 2, 3, 4, 5}));
  // 12 bytes fill 2 x 2 pixels at 24 bits, 3 bytes each.
  zfuzz::WriteSeed(dir, "24-bit.tga", ptest::Tga(2, 2, std::vector<unsigned char>(12, 1), 2, 24));
}
