// Dynamic meshes over a graphics server that records its mesh bindings and
// draws, with meshes that keep their buffers in memory.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "common/assertbanner.h"
#include "gfx2/zdynamicmesh.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "resource/zresourceserver.h"

namespace {

using ztest::kAssertBanner;

// A mesh whose buffers are plain memory; counts its locks.
class MemMesh : public zMesh2 {
 public:
  // Both buffers are sized by the Create methods from the byte sizes, at 4 bytes per float and 2
  // per index.
  std::vector<float> vb;
  std::vector<unsigned short> ib;
  // Lock counters are never reset. One BeginNonIndexed plus two swaps gives the 3 vertex locks
  // checked later.
  int vertexLocks = 0;
  int indexLocks = 0;
  // These flags are true between a lock and its unlock; the recording server reads them at each
  // draw.
  bool vLocked = false;
  bool iLocked = false;

  // The vector's own storage is handed out, so writes through the pointer stay in vb after the
  // unlock.
  float* LockVertices() override {
    vertexLocks++;
    vLocked = true;
    return vb.data();
  }
  void UnlockVertices() override { vLocked = false; }
  unsigned short* LockIndices() override {
    indexLocks++;
    iLocked = true;
    return ib.data();
  }
  void UnlockIndices() override { iLocked = false; }
  // A vertexBufferByteSize of 48, for example, gives 12 zeroed floats.
  void CreateVertexBuffer() override { vb.assign(size_t(this->vertexBufferByteSize / 4), 0.0f); }
  void CreateIndexBuffer() override { ib.assign(size_t(this->indexBufferByteSize / 2), 0); }
};

// One draw as the server saw it.
struct DrawRecord {
  bool indexed;
  int primType;
  int numVertices;
  int numIndices;
  // True when either buffer of the bound vertex mesh was still locked at the draw.
  bool buffersLocked;
};

// Mesh creation is replaced with MemMesh resources and draws with records. Tests can then see each
// draw's kind, primitive type and ranges without a device.
class DrawRecordingGfx : public zGfxServer2 {
 public:
  std::vector<DrawRecord> draws;
  zMesh2* NewMesh(const char* rsrcName) override {
    // The resource is made with the requested name, which the shared-mesh test expects as the
    // mesh's name.
    return static_cast<zMesh2*>(this->refResource->NewResource("ztestmemmesh", rsrcName, zResource::Mesh));
  }
  void DrawNS(PrimitiveType t) override { Record(false, t); }
  void DrawIndexedNS(PrimitiveType t) override { Record(true, t); }

 private:
  void Record(bool indexed, PrimitiveType t) {
    // The cast holds because NewMesh creates only MemMesh. With no mesh bound, the draw records as
    // unlocked.
    MemMesh* m = static_cast<MemMesh*>(this->GetVertexMesh());
    bool locked = m && (m->vLocked || m->iLocked);
    draws.push_back({indexed, int(t), this->GetVertexRangeNum(), this->GetIndexRangeNum(), locked});
  }
};

class QuietLog : public zLogHandler {
 public:
  // Ordinary output is dropped; errors still reach stderr.
  void Print(const char*, va_list) override {}
  void Error(const char* msg, va_list args) override { vfprintf(stderr, msg, args); }
};

}  // namespace

Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zmesh2);
// The test classes are implemented with no script commands, each naming its parent class so the
// kernel can build it.
Z_IMPLEMENT_CLASS_NOCMDS(MemMesh, ztestmemmesh, "zmesh2")
Z_IMPLEMENT_CLASS_NOCMDS(DrawRecordingGfx, ztestdrawgfx, "zgfxserver2")

namespace {

class DynamicMeshTest : public ::testing::Test {
 protected:
  // The log handler is set first so messages during setup go to QuietLog. Modules are added before
  // their objects are created.
  void SetUp() override {
    ks = new zKernelServer;
    ks->SetLogHandler(&log);
    Z_ADD_MODULE(ks, zresource);
    Z_ADD_MODULE(ks, zresourceserver);
    Z_ADD_MODULE(ks, zgfxserver2);
    Z_ADD_MODULE(ks, zmesh2);
    Z_ADD_MODULE(ks, ztestmemmesh);
    Z_ADD_MODULE(ks, ztestdrawgfx);
    rs = static_cast<zResourceServer*>(ks->New("zresourceserver", "/sys/servers/resource"));
    gfx = static_cast<DrawRecordingGfx*>(ks->New("ztestdrawgfx", "/sys/servers/gfx"));
    ASSERT_NE(nullptr, rs);
    ASSERT_NE(nullptr, gfx);
  }
  // The servers are released before the kernel that created them is deleted.
  void TearDown() override {
    gfx->Release();
    rs->Release();
    ks->SetLogHandler(nullptr);
    delete ks;
  }
  QuietLog log;
  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  DrawRecordingGfx* gfx = nullptr;
};

TEST(DynamicMeshNames, NamesFollowTheConfiguration) {
  // The name is "dyn_" plus one letter per property: Coord gives a, Normal gives b and Uv0 gives
  // f. The usage flags WriteOnly and NeedsVertexShader add no letter, as the second case shows.
  EXPECT_STREQ("dyn_abf", zDynamicMesh::MakeSharedName(zMesh2::Coord | zMesh2::Normal | zMesh2::Uv0, 0, false).Get());
  EXPECT_STREQ("dyn_aefgh",
               zDynamicMesh::MakeSharedName(zMesh2::Coord | zMesh2::Color | zMesh2::Uv0 | zMesh2::Uv1 | zMesh2::Uv2,
                                            zMesh2::WriteOnly | zMesh2::NeedsVertexShader, false)
                   .Get());
  EXPECT_STREQ("dyn_ajl", zDynamicMesh::MakeSharedName(zMesh2::Coord, zMesh2::PointSprite, true).Get());
  // every property gives a letter of its own
  const int comps[] = {zMesh2::Coord, zMesh2::Normal, zMesh2::Tangent, zMesh2::Binormal, zMesh2::Color, zMesh2::Uv0,
                       zMesh2::Uv1, zMesh2::Uv2, zMesh2::Uv3, zMesh2::Weights, zMesh2::JIndices};
  const int usages[] = {zMesh2::NPatch, zMesh2::RTPatch, zMesh2::PointSprite};
  std::vector<std::string> names;
  for (int c : comps) names.push_back(zDynamicMesh::MakeSharedName(c, 0, false).Get());
  for (int u : usages) names.push_back(zDynamicMesh::MakeSharedName(0, u, false).Get());
  names.push_back(zDynamicMesh::MakeSharedName(0, 0, true).Get());
  // The list holds 11 components, 3 usages and the last flag, 15 names in all. Each is "dyn_" plus
  // one letter, and no two are equal.
  for (size_t i = 0; i < names.size(); i++) {
    EXPECT_EQ(5u, names[i].size()) << names[i];
    for (size_t j = i + 1; j < names.size(); j++) EXPECT_NE(names[i], names[j]);
  }
}

TEST_F(DynamicMeshTest, SharedConfigurationsShareOneMesh) {
  const int comps = zMesh2::Coord | zMesh2::Uv0;
  auto* a = new zDynamicMesh;
  auto* b = new zDynamicMesh;
  // The arguments are primitive type, components and usage, then the indexed flag (false here) and
  // the shared flag (true here).
  ASSERT_TRUE(a->Initialize(zGfxServer2::TriangleList, comps, 0, false, true));
  ASSERT_TRUE(b->Initialize(zGfxServer2::TriangleList, comps, 0, false, true));
  ASSERT_TRUE(a->IsValid());
  EXPECT_EQ(a->GetMesh(), b->GetMesh());
  EXPECT_STREQ("dyn_af", a->GetMesh()->GetName());
  // Each Initialize holds one reference on the shared mesh.
  EXPECT_EQ(2, a->GetMesh()->GetRefCount());
  EXPECT_EQ(zDynamicMesh::NumVertices, a->GetMesh()->GetNumVertices());
  EXPECT_EQ(0, a->GetMesh()->GetNumIndices());
  // A non-indexed shared mesh has NumVertices vertices, no indices, and is write-only.
  EXPECT_TRUE(a->GetMesh()->GetUsage() & zMesh2::WriteOnly);

  // Weights instead of Uv0: another mesh
  zDynamicMesh c;
  // Weights in place of Uv0 changes the shared name, so a different mesh is used.
  c.Initialize(zGfxServer2::TriangleList, zMesh2::Coord | zMesh2::Weights, 0, false, true);
  EXPECT_NE(a->GetMesh(), c.GetMesh());

  zMesh2* shared = a->GetMesh();
  // Deleting `a` drops only its own reference; `b` keeps the mesh.
  delete a;
  EXPECT_EQ(1, shared->GetRefCount());
  EXPECT_TRUE(b->IsValid());
  delete b;
}

TEST_F(DynamicMeshTest, UnsharedMeshesAreUnique) {
  zDynamicMesh a, b;
  a.Initialize(zGfxServer2::TriangleList, zMesh2::Coord, 0, true, false);
  b.Initialize(zGfxServer2::TriangleList, zMesh2::Coord, 0, true, false);
  EXPECT_NE(a.GetMesh(), b.GetMesh());
  // rfind starting at 0 tests for a prefix: unshared meshes are named from "unique".
  EXPECT_EQ(0, std::string(a.GetMesh()->GetName()).rfind("unique", 0));
  EXPECT_EQ(zDynamicMesh::NumIndices, a.GetMesh()->GetNumIndices());
}

TEST_F(DynamicMeshTest, NonIndexedBatchDrawsEachSwapAndTheRest) {
  zDynamicMesh dyn;
  dyn.Initialize(zGfxServer2::TriangleStrip, zMesh2::Coord, 0, false, true);
  float* v = nullptr;
  int maxVerts = 0;
  // Begin binds the mesh as the server's vertex mesh and locks it, returning the pointer and the
  // capacity.
  dyn.BeginNonIndexed(v, maxVerts);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(zDynamicMesh::NumVertices, maxVerts);
  EXPECT_EQ(dyn.GetMesh(), gfx->GetVertexMesh());
  v[0] = 1.0f;
  // Each swap draws the given count and hands back a fresh pointer. End draws the last 12 and
  // unbinds the mesh.
  dyn.SwapNonIndexed(maxVerts, v);
  dyn.SwapNonIndexed(30, v);
  dyn.EndNonIndexed(12);
  ASSERT_EQ(3u, gfx->draws.size());
  EXPECT_EQ(maxVerts, gfx->draws[0].numVertices);
  EXPECT_EQ(30, gfx->draws[1].numVertices);
  EXPECT_EQ(12, gfx->draws[2].numVertices);
  for (const DrawRecord& d : gfx->draws) {
    EXPECT_FALSE(d.indexed);
    EXPECT_EQ(int(zGfxServer2::TriangleStrip), d.primType);
    EXPECT_FALSE(d.buffersLocked);  // drawn from unlocked buffers
  }
  EXPECT_EQ(nullptr, gfx->GetVertexMesh());
  // v[0] was written before the first swap and reads back through vb, because the buffer is plain
  // memory.
  EXPECT_EQ(1.0f, static_cast<MemMesh*>(dyn.GetMesh())->vb[0]);
  EXPECT_EQ(3, static_cast<MemMesh*>(dyn.GetMesh())->vertexLocks);
}

TEST_F(DynamicMeshTest, EmptyEndsDifferBetweenIndexedAndNonIndexed) {
  zDynamicMesh plain, indexed;
  plain.Initialize(zGfxServer2::TriangleList, zMesh2::Coord, 0, false, true);
  indexed.Initialize(zGfxServer2::TriangleList, zMesh2::Coord, 0, true, true);
  float* v;
  unsigned short* i;
  int mv, mi;
  plain.BeginNonIndexed(v, mv);
  plain.EndNonIndexed(0);
  EXPECT_TRUE(gfx->draws.empty());  // nothing written: no draw
  EXPECT_EQ(nullptr, gfx->GetVertexMesh());

  // BeginIndexed also binds the mesh as the index mesh, with NumIndices as the index capacity.
  indexed.BeginIndexed(v, i, mv, mi);
  EXPECT_EQ(zDynamicMesh::NumIndices, mi);
  EXPECT_EQ(indexed.GetMesh(), gfx->GetIndexMesh());
  indexed.SwapIndexed(9, 15, v, i);
  indexed.EndIndexed(0, 0);  // still draws
  ASSERT_EQ(2u, gfx->draws.size());
  EXPECT_TRUE(gfx->draws[0].indexed);
  EXPECT_EQ(9, gfx->draws[0].numVertices);
  EXPECT_EQ(15, gfx->draws[0].numIndices);
  EXPECT_EQ(0, gfx->draws[1].numIndices);
  EXPECT_EQ(nullptr, gfx->GetVertexMesh());
  EXPECT_EQ(nullptr, gfx->GetIndexMesh());
}

TEST_F(DynamicMeshTest, WrongKindOfBatchIsFatal) {
  zDynamicMesh indexed;
  indexed.Initialize(zGfxServer2::TriangleList, zMesh2::Coord, 0, true, true);
  float* v;
  int mv;
  // Starting a non-indexed batch on an indexed mesh dies with the assert banner.
  EXPECT_DEATH(indexed.BeginNonIndexed(v, mv), kAssertBanner);
}

// A count beyond the mesh means the caller wrote past the locked buffers.
TEST_F(DynamicMeshTest, CountsBeyondTheMeshAreFatal) {
  zDynamicMesh plain, indexed;
  plain.Initialize(zGfxServer2::TriangleList, zMesh2::Coord, 0, false, true);
  indexed.Initialize(zGfxServer2::TriangleList, zMesh2::Coord, 0, true, true);
  float* v;
  unsigned short* i;
  int mv, mi;
  plain.BeginNonIndexed(v, mv);
  // Each death test runs in a child process, so the batch stays open in this process for the next
  // call.
  EXPECT_DEATH(plain.SwapNonIndexed(mv + 1, v), kAssertBanner);
  EXPECT_DEATH(plain.EndNonIndexed(-1), kAssertBanner);
  plain.EndNonIndexed(mv);
  indexed.BeginIndexed(v, i, mv, mi);
  EXPECT_DEATH(indexed.SwapIndexed(mv, mi + 1, v, i), kAssertBanner);
  EXPECT_DEATH(indexed.EndIndexed(mv + 1, 0), kAssertBanner);
  indexed.EndIndexed(mv, mi);
  // Only the two valid Ends drew, because the failing calls ran in child processes.
  EXPECT_EQ(2u, gfx->draws.size());
}

}  // namespace
