// The procedural shape loader: the shape-name table (shapes, separators,
// parameters, caps), the geometry put into the mesh, and the class check.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx2/zmesh2.h"
#include "jresource/jstdshapeloader.h"
#include "jresource_fixture.h"

namespace {

class ShapeLoaderTest : public JResourceTest {
 protected:
  void SetUp() override {
    JResourceTest::SetUp();
    // The loader is created at /sys/loaders/shapes, the path Shape gives every mesh.
    ASSERT_NE(nullptr, this->ks->New("jstdshapeloader", "/sys/loaders/shapes"));
  }
  // Loads the shape `name` into a new mesh; the mesh (caller releases) whether or not it loaded.
  zMesh2* Shape(const std::string& name, const char* cls = "zd3d9mesh") {
    // The resource is the shape name plus _mesh, so box_1_1_1 becomes box_1_1_1_mesh, the name the
    // class-check message shows under /sys/share/rsrc/mesh.
    zMesh2* mesh = this->NewMesh((name + "_mesh").c_str(), name.c_str(), "/sys/loaders/shapes", cls);
    if (mesh) mesh->Load();
    return mesh;
  }
  // The mesh's vertices (6 floats each).
  static std::vector<float> Vertices(zMesh2* mesh) {
    // The size is read before locking. Loaded shapes carry a coordinate and a normal, so each
    // vertex is 6 floats.
    const int n = mesh->GetNumVertices() * mesh->GetVertexWidth();
    float* v = mesh->LockVertices();
    std::vector<float> out(v, v + n);
    mesh->UnlockVertices();
    return out;
  }
  static std::vector<unsigned short> Indices(zMesh2* mesh) {
    unsigned short* i = mesh->LockIndices();
    std::vector<unsigned short> out(i, i + mesh->GetNumIndices());
    mesh->UnlockIndices();
    return out;
  }
};

TEST_F(ShapeLoaderTest, ShapeNameTable) {
  // Underscores separate tokens, so leading or doubled ones do no harm. Tokens that are not plain
  // numbers, such as abc or 1x, do not by themselves refuse a name, and extra tokens are ignored.
  // Names are case-sensitive. Sphere and box need 3 parameters and cylinder 5. Sizes must lie
  // within a range starting at 0 that excludes 1e7, and counts must lie in 1 to 1024. Some
  // accepted parameter sets still cannot be built, for example a count of 1 or a sphere needing
  // more than 65535 vertices.
  const struct {
    const char* name;
    bool loads;
    const char* logged;  // part of the refusal
  } table[] = {
      {"sphere_1.5_16_12", true, ""},
      {"sphere__2__8__8", true, ""},
      {"__sphere_2_8_8", true, ""},
      {"box_1_2_1", true, ""},
      {"box_1_abc_1", true, ""},
      {"box_1_2_1_extra_tokens", true, ""},
      {"cylinder_0.5_0.25_2_12_1", true, ""},
      {"teapot", true, ""},
      {"teapot_x_y", true, ""},
      {"box_+2.5e-1_1x_.5", true, ""},
      {"Sphere_1_8_8", false, "which is unrecognized"},
      {"cube_1_1_1", false, "which is unrecognized"},
      {"sphere_1_8", false, "'sphere' needs 3 parameters, the name gives 2"},
      {"box_1_2", false, "'box' needs 3 parameters"},
      {"cylinder_1_1_1_8", false, "'cylinder' needs 5 parameters"},
      {"sphere_-1_8_8", false, "size '-1' is not between 0 and"},
      {"box_1e39_1_1", false, "size '1e39' is not between 0 and"},
      {"box_1e7_1_1", false, "size '1e7'"},
      {"sphere_1_100000_8", false, "count '100000' is not between 1 and 1024"},
      {"sphere_1_99999999999999999999_8", false, "count '99999999999999999999'"},
      {"cylinder_1_1_1_8_0", false, "count '0'"},
      {"sphere_1_1_8", false, "cannot be built with these parameters"},
      {"sphere_1_1024_1024", false, "cannot be built with these parameters"},  // more than 65535 vertices
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    this->log.text.clear();
    zMesh2* mesh = Shape(row.name);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(row.loads, mesh->IsValid()) << this->log.text;
    if (row.loads) {
      EXPECT_EQ(1, mesh->GetNumGroups());
      EXPECT_EQ(zMesh2::Coord | zMesh2::Normal, mesh->GetVertexComponents());
      EXPECT_EQ(6, mesh->GetVertexWidth());
      EXPECT_EQ(0, mesh->GetNumEdges());
      const zMeshGroup& g = mesh->GetGroupAt(0);
      EXPECT_EQ(0, g.GetFirstVertex());
      EXPECT_EQ(mesh->GetNumVertices(), g.GetNumVertices());
      EXPECT_EQ(0, g.GetFirstIndex());
      EXPECT_EQ(mesh->GetNumIndices(), g.GetNumIndices());
      EXPECT_GT(mesh->GetNumIndices(), 0);
      // Every index must address a vertex of the mesh.
      for (unsigned short i : Indices(mesh)) ASSERT_LT(int(i), mesh->GetNumVertices());
    } else {
      EXPECT_TRUE(mesh->IsUnloaded());
      EXPECT_NE(std::string::npos, this->log.text.find(row.logged)) << this->log.text;
      // Each refusal logs its own reason and then the general load failure.
      EXPECT_NE(std::string::npos, this->log.text.find("Resource load failed.")) << this->log.text;
    }
    mesh->Release();
  }
}

TEST_F(ShapeLoaderTest, SphereVerticesLieOnTheSphereWithUnitNormals) {
  zMesh2* mesh = Shape("sphere_1.5_16_12");
  ASSERT_TRUE(mesh->IsValid()) << this->log.text;
  const std::vector<float> v = Vertices(mesh);
  ASSERT_EQ(size_t(mesh->GetNumVertices() * 6), v.size());
  for (size_t i = 0; i < v.size(); i += 6) {
    // Each vertex must sit 1.5 from the origin with a normal of length 1. Position dot normal
    // divided by r equals 1 only when the normal points straight out.
    const float r = std::sqrt(v[i] * v[i] + v[i + 1] * v[i + 1] + v[i + 2] * v[i + 2]);
    const float n = std::sqrt(v[i + 3] * v[i + 3] + v[i + 4] * v[i + 4] + v[i + 5] * v[i + 5]);
    ASSERT_NEAR(1.5f, r, 1e-4f) << "vertex " << i / 6;
    ASSERT_NEAR(1.0f, n, 1e-4f) << "vertex " << i / 6;
    // The normal points outwards, along the position.
    ASSERT_NEAR(1.0f, (v[i] * v[i + 3] + v[i + 1] * v[i + 4] + v[i + 2] * v[i + 5]) / r, 1e-3f);
  }
  // Doubled separators give the same sphere as single ones.
  zMesh2* same = Shape("sphere__1.5__16__12");
  ASSERT_TRUE(same->IsValid());
  EXPECT_EQ(v, Vertices(same));
  same->Release();
  mesh->Release();
}

TEST_F(ShapeLoaderTest, BoxSizesAndTeapotWithExtraTokens) {
  zMesh2* box = Shape("box_1_2_3");
  ASSERT_TRUE(box->IsValid());
  // Bounds start far outside any vertex. box_1_2_3 must span half of each size on either side of
  // the origin: x ±0.5, y ±1, z ±1.5.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  const std::vector<float> v = Vertices(box);
  for (size_t i = 0; i < v.size(); i += 6) {
    for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], v[i + a]), hi[a] = std::max(hi[a], v[i + a]);
  }
  EXPECT_FLOAT_EQ(-0.5f, lo[0]);
  EXPECT_FLOAT_EQ(0.5f, hi[0]);
  EXPECT_FLOAT_EQ(-1.0f, lo[1]);
  EXPECT_FLOAT_EQ(1.0f, hi[1]);
  EXPECT_FLOAT_EQ(-1.5f, lo[2]);
  EXPECT_FLOAT_EQ(1.5f, hi[2]);
  box->Release();
  zMesh2* a = Shape("teapot");
  // teapot takes no parameters, so the extra tokens x and y change nothing, and both vertex
  // buffers must match exactly.
  zMesh2* b = Shape("teapot_x_y");
  ASSERT_TRUE(a->IsValid());
  ASSERT_TRUE(b->IsValid());
  EXPECT_EQ(a->GetNumVertices(), b->GetNumVertices());
  EXPECT_EQ(Vertices(a), Vertices(b));
  a->Release();
  b->Release();
}

TEST_F(ShapeLoaderTest, OnlyMeshesOfClassZd3d9meshAreFilled) {
  // A mesh of class zmesh2 is refused with the full message and keeps no vertices.
  zMesh2* mesh = Shape("box_1_1_1", "zmesh2");
  ASSERT_NE(nullptr, mesh);
  EXPECT_TRUE(mesh->IsUnloaded());
  EXPECT_EQ(0, mesh->GetNumVertices());
  EXPECT_NE(std::string::npos,
            this->log.text.find("jStdShapeLoader::Load() - Error: Resource '/sys/share/rsrc/mesh/box_1_1_1_mesh' is not of type zd3d9mesh, it is of class 'zmesh2'.  This is required for proper jStdShapeLoader functioning.  Resource load failed.\n"))
      << this->log.text;
  mesh->Release();
}

TEST_F(ShapeLoaderTest, NamesOf256CharactersOrMoreAreRefused) {
  // box_1_1_1_ is 10 characters, and adding 245 gives 255, which loads; at 256 the name is refused
  // with the length message.
  const std::string ok = "box_1_1_1_" + std::string(245, 'x');
  ASSERT_EQ(255u, ok.size());
  zMesh2* a = Shape(ok);
  EXPECT_TRUE(a->IsValid());
  a->Release();
  zMesh2* b = Shape(ok + "x");
  EXPECT_TRUE(b->IsUnloaded());
  EXPECT_NE(std::string::npos, this->log.text.find("longer than 255 characters"));
  b->Release();
}

}  // namespace
