// Collision meshes loaded from zvx2 and z3d2 files by the wrapper server,
// then used by a triangle-mesh geom colliding with a sphere.
#include <cstdint>
#include <string>

#include "common/fuzzenv.h"
#include "common/meshfiles.h"
#include "gfx2/zmesh2.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendegeoms.h"
#include "opende/zopendepackage.h"
#include "opende/zopendeserver.h"
#include "opende/zopendetrimesh.h"

namespace {

zKernelServer* Kernel() {
  static zKernelServer* ks = [] {
    zKernelServer* k = zfuzz::Kernel();
    k->AddPackage(zopende_package);
    return k;
  }();
  return ks;
}

// Loads each group that exists (and one that does not) and collides the meshes that load.
void LoadAll(const std::string& path) {
  zKernelServer* ks = Kernel();
  zOpendeServer* srv = static_cast<zOpendeServer*>(ks->New("zopendeserver", "/fuzz/srv"));
  zOpendeTriMeshGeom* geom = static_cast<zOpendeTriMeshGeom*>(ks->New("zopendetrimeshgeom", "/fuzz/geom"));
  geom->Create("none");
  dGeomID ball = zOpendeLayer::CreateSphere(nullptr, 0.5f);
  for (int group = -1; group < 3; group++) {
    const std::string id = "m" + std::to_string(group + 1);
    srv->NewTriMesh(id.c_str(), path.c_str(), group);
    if (!srv->FindTriMesh(id.c_str())) continue;
    geom->SetMesh(id.c_str());
    float aabb[6];
    geom->GetAABB(aabb);
    vector3 a, b, c;
    geom->GetTriangle(0, a, b, c);
    dContactGeom contacts[4];
    zOpendeLayer::Collide(ball, geom->id, 4, contacts, (int)sizeof(dContactGeom));
  }
  zOpendeLayer::GeomDestroy(ball);
  srv->Release();  // the geom forgets its mesh first
  geom->Release();
}

// A two-group floor of coordinates only, the way the tests write it.
ztest::MeshData Floor() {
  ztest::MeshData m;
  m.numVertices = 8;
  m.vertexWidth = 3;
  m.numTriangles = 4;
  m.components = zMesh2::Coord;
  m.groups = {{0, 4, 0, 2, 0, 0}, {4, 4, 2, 2, 0, 0}};
  m.vertices = {0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, -5, 0, -5, 5, 0, -5, -5, 0, 5, 5, 0, 5};
  m.indices = {0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7};
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The same bytes as either format: each reader takes what is meant for it and refuses the rest.
  LoadAll(zfuzz::WriteInput(data, size, "input.zvx2"));
  LoadAll(zfuzz::WriteInput(data, size, "input.z3d2"));
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "floor.zvx2", ztest::Zvx2Bytes(Floor()));
  zfuzz::WriteSeed(dir, "floor.z3d2", ztest::Z3d2Text(Floor()));
  zfuzz::WriteSeed(dir, "triangle.zvx2", ztest::Zvx2Bytes(ztest::Triangle()));
  zfuzz::WriteSeed(dir, "triangle.z3d2", ztest::Z3d2Text(ztest::Triangle()));
  zfuzz::WriteSeed(dir, "quad.zvx2", ztest::Zvx2Bytes(ztest::Quad()));
}
