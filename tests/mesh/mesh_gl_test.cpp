// File meshes on the OpenGL device: a write-once mesh keeps one copy of its
// data (the device's), made from the bytes the reader delivers; locks read it
// back; the group boxes take each named vertex whatever the triangle order.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/gfxkernel.h"
#include "gfx2/zd3d9mesh.h"
#include "mesh_fixture.h"
#include "platform/zpdevice.h"

namespace meshtest {
namespace {

class MeshGLTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  MeshGLTest() : GfxKernel({"zmesh2", "zd3d9mesh"}) {}
  void SetUp() override {
    Open(zpBackend::GL, 32, 32);
    dir = ::testing::TempDir() + "mesh_gl_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
  }
  void TearDown() override {
    Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string Write(const std::string& name, const std::string& data) {
    const std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, f);
    if (f) {
      fwrite(data.data(), 1, data.size(), f);
      fclose(f);
    }
    return path;
  }
  zD3D9Mesh* Load(const std::string& path, int usage) {
    zMesh2* m = gfx->NewMesh(path.c_str());
    m->SetFilename(path.c_str());
    m->SetUsage(usage);
    EXPECT_TRUE(m->Load()) << log.text;
    return static_cast<zD3D9Mesh*>(m);
  }
  std::string dir;
};

TEST_F(MeshGLTest, AWriteOnceMeshKeepsOneCopyOnTheDevice) {
  const MeshData q = Quad();
  zD3D9Mesh* mesh = Load(Write("quad.zvx2", Zvx2Bytes(q)), zMesh2::WriteOnce);
  ASSERT_TRUE(mesh->IsValid());
  zpVertexBuffer* vb = mesh->GetVertexBuffer();
  zpIndexBuffer* ib = mesh->GetIndexBuffer();
  ASSERT_TRUE(vb && ib);
  EXPECT_FALSE(vb->HasShadow());
  EXPECT_EQ(nullptr, vb->GetData());
  EXPECT_EQ(nullptr, ib->GetData());
  // A lock reads the device's bytes back: what the file held.
  const float* v = mesh->LockVertices();
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(0, std::memcmp(v, q.vertices.data(), q.vertices.size() * sizeof(float)));
  mesh->UnlockVertices();
  const unsigned short* idx = mesh->LockIndices();
  ASSERT_NE(nullptr, idx);
  for (size_t i = 0; i < q.indices.size(); i++) EXPECT_EQ(q.indices[i], idx[i]) << i;
  mesh->UnlockIndices();
  // A lock that changes a vertex changes what the device holds, and only that.
  float* w = mesh->LockVertices();
  w[0] = 42.0f;
  mesh->UnlockVertices();
  v = mesh->LockVertices();
  EXPECT_EQ(42.0f, v[0]);
  EXPECT_EQ(q.vertices[1], v[1]);
  mesh->UnlockVertices();
  mesh->Release();
}

TEST_F(MeshGLTest, GroupBoxesTakeEveryNamedVertexOnceAndNoOther) {
  // Six vertices; group 0 names 0, 1, 2 (twice over), group 1 names 3 and 4, vertex 5 in no group.
  MeshData m;
  m.numVertices = 6;
  m.vertexWidth = 3;
  m.numTriangles = 4;
  m.components = zMesh2::Coord;
  m.groups = {{0, 3, 0, 2, 0, 0}, {3, 2, 2, 2, 0, 0}};
  m.vertices = {1, 2, 3, -1, 0, 5, 0, 4, 2, 10, 10, 10, 11, -3, 12, 100, 100, 100};
  m.indices = {0, 1, 2, 2, 1, 0, 3, 4, 3, 4, 4, 3};
  for (const char* name : {"boxes.zvx2", "boxes.z3d2"}) {
    const std::string text = std::strstr(name, "zvx2") ? Zvx2Bytes(m) : Z3d2Text(m);
    zD3D9Mesh* mesh = Load(Write(name, text), zMesh2::WriteOnce);
    ASSERT_EQ(2, mesh->GetNumGroups()) << name;
    EXPECT_EQ(vector3(-1, 0, 2), mesh->GetGroupAt(0).GetBoundingBox().vmin) << name;
    EXPECT_EQ(vector3(1, 4, 5), mesh->GetGroupAt(0).GetBoundingBox().vmax) << name;
    EXPECT_EQ(vector3(10, -3, 10), mesh->GetGroupAt(1).GetBoundingBox().vmin) << name;
    EXPECT_EQ(vector3(11, 10, 12), mesh->GetGroupAt(1).GetBoundingBox().vmax) << name;
    mesh->Release();
  }
}

// Large meshes whose indices a reader hands on in pieces: each group's box is the box of the vertices its
// indices name, whatever the order of the group records, gaps between their index ranges, ranges that
// overlap (made after the read), indices near one another or scattered, and vertices past the 65536 that
// 16-bit indices can name.
TEST_F(MeshGLTest, GroupBoxesOfLargeMeshesAreTheBoxesOfTheVerticesTheirIndicesName) {
  struct Layout {
    const char* name;
    // first vertex, vertices, first triangle, triangles, first edge, edges
    std::vector<std::vector<int>> groups;
  };
  const int numVertices = 70000, numTriangles = 40000;
  const Layout layouts[] = {
      {"inorder", {{0, 35000, 0, 15000, 0, 0}, {35000, 35000, 15000, 25000, 0, 0}}},
      {"reversed", {{35000, 35000, 21000, 19000, 0, 0}, {0, 35000, 0, 21000, 0, 0}}},
      {"gapsandempty", {{0, 10, 100, 9000, 0, 0}, {0, 0, 9100, 0, 0, 0}, {0, 10, 12000, 27000, 0, 0}}},
      {"overlapping", {{0, 10, 0, 30000, 0, 0}, {0, 10, 20000, 20000, 0, 0}}},
  };
  MeshData m;
  m.numVertices = numVertices;
  m.vertexWidth = 3;
  m.numTriangles = numTriangles;
  m.components = zMesh2::Coord;
  for (int v = 0; v < numVertices; v++) {
    // Vertex 777 lies far out on every axis, and vertices past 65535 further still (no index names them).
    const float far = v == 777 ? 500.0f : v > 65535 ? 9000.0f : 0.0f;
    m.vertices.insert(m.vertices.end(), {float(v % 97) - far, float(v % 89) + far, float(v % 83) * 0.5f + far});
  }
  // The first half of the indices walk the vertices in order, the second half jump across all of them.
  for (int i = 0; i < numTriangles * 3; i++) {
    m.indices.push_back(i < numTriangles * 3 / 2 ? (i / 3 + i % 3) % 65536 : int((unsigned(i) * 7919u) & 0xffffu));
  }
  for (const Layout& layout : layouts) {
    m.groups = layout.groups;
    for (const char* ext : {"zvx2", "z3d2"}) {
      const std::string name = std::string(layout.name) + "." + ext;
      zD3D9Mesh* mesh = Load(Write(name, std::strcmp(ext, "zvx2") == 0 ? Zvx2Bytes(m) : Z3d2Text(m)), zMesh2::WriteOnce);
      ASSERT_NE(nullptr, mesh) << name;
      ASSERT_EQ(int(layout.groups.size()), mesh->GetNumGroups()) << name;
      for (size_t g = 0; g < layout.groups.size(); g++) {
        // Every index of the group, one after another.
        bbox3 want;
        want.BeginExtend();
        const int first = layout.groups[g][2] * 3, count = layout.groups[g][3] * 3;
        for (int i = first; i < first + count; i++) {
          const float* p = &m.vertices[size_t(m.indices[size_t(i)]) * 3];
          want.Extend(p[0], p[1], p[2]);
        }
        const bbox3& got = mesh->GetGroupAt(int(g)).GetBoundingBox();
        EXPECT_EQ(want.vmin, got.vmin) << name << " group " << g;
        EXPECT_EQ(want.vmax, got.vmax) << name << " group " << g;
      }
      mesh->Release();
    }
  }
}

TEST_F(MeshGLTest, AnIndexPastTheVerticesFailsTheLoadWithItsPlace) {
  MeshData m = Triangle();
  m.indices = {0, 1, 3};
  zMesh2* mesh = gfx->NewMesh("bad");
  mesh->SetFilename(Write("bad.zvx2", Zvx2Bytes(m)).c_str());
  mesh->SetUsage(zMesh2::WriteOnce);
  EXPECT_FALSE(mesh->Load());
  EXPECT_TRUE(log.Has("index 2 of")) << log.text;
  EXPECT_TRUE(log.Has("names vertex 3 of 3")) << log.text;
  EXPECT_FALSE(mesh->IsLoaded());
  mesh->Release();
}

}  // namespace
}  // namespace meshtest
