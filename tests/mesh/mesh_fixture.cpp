/*
 * Prepares each mesh test: caps for a shader model 3 device with hardware transform and lighting,
 * a recording-backend graphics server, and a temporary folder that Write fills and NewMesh reads
 * meshes from.
 */
#include "mesh_fixture.h"

#include <cstring>

#include "common/testenv.h"
#include "gfx2/zd3d9mesh.h"
#include "gfx2/zd3d9mesharray.h"
#include "gfx2/zmesh2.h"
#include "gfx2/zmesharray.h"

namespace meshtest {

void MeshTest::SetUp() {
  // A shader model 3 device with hardware vertex processing, nothing more.
  this->caps = zpTableCapsProvider();
  this->caps.caps.vertexShaderVersion = zpVertexShaderVersion(3, 0);
  this->caps.caps.pixelShaderVersion = zpPixelShaderVersion(3, 0);
  this->caps.caps.hardwareTransformAndLight = true;
  ASSERT_NE(nullptr, this->rs);
  // A fatal failure here stops the test body, so no test runs without a server.
  ASSERT_NE(nullptr, this->NewServer(zpBackend::Recording, "ztestattachedgfx"));
  this->dir = ztest::MakeTempDir("mesh");
}

void MeshTest::TearDown() { this->Close(); }

std::string MeshTest::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

zD3D9Mesh* MeshTest::NewMesh(const std::string& file, int usage) {
  zMesh2* mesh = this->gfx->NewMesh(file.c_str());
  // Null when the server's mesh is not a zD3D9Mesh, and then filename and usage stay unset.
  zD3D9Mesh* d3d = dynamic_cast<zD3D9Mesh*>(mesh);
  EXPECT_NE(nullptr, d3d);
  if (d3d) {
    d3d->SetFilename(file.c_str());
    d3d->SetUsage(usage);
  }
  return d3d;
}

}  // namespace meshtest
