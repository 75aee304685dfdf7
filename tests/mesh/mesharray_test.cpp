// Mesh arrays: loading the stream meshes through the graphics server, the
// declaration over several streams, and arrays whose streams fail.
#include "gfx2/zd3d9mesh.h"
#include "gfx2/zd3d9mesharray.h"
#include "mesh_fixture.h"
#include "platform/zpdevice.h"

namespace meshtest {
namespace {

// Fixture on top of MeshTest with two helpers: one writes a small Coord | Normal mesh file, the
// other asks the graphics server for a new mesh array.
class MeshArrayTest : public MeshTest {
 protected:
  // A mesh of Coord | Normal written as `name` (3 vertices, one triangle).
  std::string CoordNormal(const char* name, float offset) {
    MeshData m = Triangle();
    m.components = zMesh2::Coord | zMesh2::Normal;
    // Each vertex holds six floats, three for the position and three for the normal, so the normal
    // element starts at byte 12 (3 × 4).
    m.vertexWidth = 6;
    m.vertices.clear();
    for (int v = 0; v < 3; v++) {
      // Vertex v has x = v + offset and a normal along z; with offset 10 the x values are 10, 11
      // and 12.
      const float vert[6] = {float(v) + offset, 0, 0, 0, 0, 1};
      m.vertices.insert(m.vertices.end(), vert, vert + 6);
    }
    return this->Write(name, Zvx2Bytes(m));
  }
  // The dynamic_cast gives null if the server returns some other array type. EXPECT_NE only
  // records that failure and still returns, so callers must check the result themselves.
  zD3D9MeshArray* NewArray() {
    zD3D9MeshArray* arr = dynamic_cast<zD3D9MeshArray*>(this->gfx->NewMeshArray(nullptr));
    EXPECT_NE(nullptr, arr);
    return arr;
  }
};

TEST_F(MeshArrayTest, TwoMeshesGiveADeclarationOverTwoStreams) {
  this->Server()->AttachDevice();
  zD3D9MeshArray* arr = this->NewArray();
  ASSERT_NE(nullptr, arr);
  // Stream 0 is the base mesh and stream 1 the target. Both are WriteOnce, the usage that goes
  // with a vertex buffer later in this file.
  arr->SetFilename(0, zString((this->CoordNormal("base.zvx2", 0)).c_str()));
  arr->SetUsage(0, zMesh2::WriteOnce);
  arr->SetFilename(1, zString((this->CoordNormal("target.zvx2", 10)).c_str()));
  arr->SetUsage(1, zMesh2::WriteOnce);
  ASSERT_TRUE(arr->Load());
  EXPECT_EQ(zResource::Valid, arr->GetState());
  ASSERT_NE(nullptr, arr->GetMeshAt(0));
  ASSERT_NE(nullptr, arr->GetMeshAt(1));
  // Stream 2 was never given a file, so it holds no mesh.
  EXPECT_EQ(nullptr, arr->GetMeshAt(2));
  EXPECT_TRUE(arr->GetMeshAt(1)->IsValid());

  const auto& el = arr->GetVertexDeclaration()->GetElements();
  ASSERT_EQ(4u, el.size());
  // The usage index counts meshes that carry that usage, not stream numbers: the second mesh's
  // position is Position 1. The gap test below shows that stream 2 also gets index 1.
  const struct {
    int stream, offset;
    zpDeclUsage usage;
    int usageIndex;
  } want[] = {{0, 0, zpDeclUsage::Position, 0},
              {0, 12, zpDeclUsage::Normal, 0},
              {1, 0, zpDeclUsage::Position, 1},
              {1, 12, zpDeclUsage::Normal, 1}};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].stream, el[size_t(i)].stream);
    EXPECT_EQ(want[i].offset, el[size_t(i)].offset);
    EXPECT_EQ(want[i].usage, el[size_t(i)].usage);
    EXPECT_EQ(want[i].usageIndex, el[size_t(i)].usageIndex);
  }
  // The array draws with the index buffer of its stream 0 mesh.
  EXPECT_EQ(static_cast<zD3D9Mesh*>(arr->GetMeshAt(0))->GetIndexBuffer(), arr->GetIndexBuffer());
  // The declaration's attribute locations are those the shaders declare.
  EXPECT_EQ(0, zpAttribLocation(el[0].usage, el[0].usageIndex));

  // The server drops the array when it unloads.
  this->gfx->SetMeshArray(arr);
  arr->Unload();
  EXPECT_EQ(nullptr, this->gfx->GetMeshArray());
  EXPECT_EQ(nullptr, arr->GetMeshAt(0));
  arr->Release();
  // After Release the recorder counts no live objects, so the array's meshes were freed along with
  // it.
  EXPECT_EQ(0, this->Server()->Rec()->GetNumLiveObjects());
}

TEST_F(MeshArrayTest, GapStreamsAndTexCoordsOutsideStreamZero) {
  this->Server()->AttachDevice();
  // Coord | Uv0 | Color: in stream 2 the uv takes its 8 bytes without an element.
  MeshData m = Triangle();
  m.components = zMesh2::Coord | zMesh2::Uv0 | zMesh2::Color;
  // Nine floats per vertex: 3 for the position, 2 for the uv and 4 for the colour. The colour
  // therefore starts at byte 20 (12 + 8).
  m.vertexWidth = 9;
  // 27 floats make three vertices of nine, all zero.
  m.vertices.assign(27, 0.0f);
  const std::string uvMesh = this->Write("uv.zvx2", Zvx2Bytes(m));
  zD3D9MeshArray* arr = this->NewArray();
  arr->SetFilename(0, zString((this->CoordNormal("base.zvx2", 0)).c_str()));
  // Stream 1 is left without a file, so the second mesh sits in stream 2.
  arr->SetFilename(2, zString((uvMesh).c_str()));
  ASSERT_TRUE(arr->Load());
  const auto& el = arr->GetVertexDeclaration()->GetElements();
  // Stream 0: position 0, normal 0; stream 2: position 1 at 0, color 0 at 20.
  ASSERT_EQ(4u, el.size());
  EXPECT_EQ(2, el[2].stream);
  EXPECT_EQ(zpDeclUsage::Position, el[2].usage);
  EXPECT_EQ(1, el[2].usageIndex);
  EXPECT_EQ(2, el[3].stream);
  EXPECT_EQ(zpDeclUsage::Color, el[3].usage);
  EXPECT_EQ(0, el[3].usageIndex);
  EXPECT_EQ(20, el[3].offset);
  arr->Release();
}

TEST_F(MeshArrayTest, FailedStreamLeavesTheArrayUnloaded) {
  this->Server()->AttachDevice();
  zD3D9MeshArray* arr = this->NewArray();
  arr->SetFilename(0, zString((this->CoordNormal("base.zvx2", 0)).c_str()));
  // Only the first 40 bytes of a valid quad file are written, so loading this stream fails.
  arr->SetFilename(1, zString((this->Write("broken.zvx2", Zvx2Bytes(Quad()).substr(0, 40))).c_str()));
  arr->SetFilename(2, zString((this->CoordNormal("later.zvx2", 5)).c_str()));
  EXPECT_FALSE(arr->Load());
  EXPECT_EQ(zResource::Unloaded, arr->GetState());
  EXPECT_FALSE(arr->IsLoaded());
  // The failing stream ends the loop: stream 2 is not touched.
  EXPECT_EQ(nullptr, arr->GetMeshAt(2));
  // Stream 0 loaded before the failure and stays valid. Stream 1 has a mesh object, but it is not
  // loaded.
  EXPECT_TRUE(arr->GetMeshAt(0)->IsValid());
  EXPECT_FALSE(arr->GetMeshAt(1)->IsLoaded());

  // Mending the stream and loading again makes the array valid.
  arr->SetFilename(1, zString((this->CoordNormal("mended.zvx2", 1)).c_str()));
  ASSERT_TRUE(arr->Load());
  EXPECT_EQ(zResource::Valid, arr->GetState());
  // Each mesh adds two elements, so six elements mean all three streams were declared.
  EXPECT_EQ(3u, arr->GetVertexDeclaration()->GetElements().size() / 2);
  arr->Release();
  EXPECT_EQ(0, this->Server()->Rec()->GetNumLiveObjects());
}

TEST_F(MeshArrayTest, ChangedUsageReplacesOnlyThatStreamsMesh) {
  this->Server()->AttachDevice();
  zD3D9MeshArray* arr = this->NewArray();
  const zString fileA(this->CoordNormal("a.zvx2", 0).c_str());
  const zString fileB(this->CoordNormal("b.zvx2", 0).c_str());
  arr->SetFilename(0, fileA);
  arr->SetFilename(1, fileB);
  ASSERT_TRUE(arr->Load());
  zMesh2* first = arr->GetMeshAt(0);
  // With the default usage, the loaded mesh keeps a vertex buffer.
  EXPECT_NE(nullptr, static_cast<zD3D9Mesh*>(arr->GetMeshAt(1))->GetVertexBuffer());

  // Setting a file name again puts the array into Unloaded without releasing anything.
  arr->SetUsage(1, zMesh2::ReadOnly);
  // The file name is the same as before, yet the call still marks the array Unloaded, so the new
  // usage takes effect on the next Load.
  arr->SetFilename(1, fileB);
  EXPECT_EQ(zResource::Unloaded, arr->GetState());
  ASSERT_TRUE(arr->Load());
  // Stream 0 keeps the same mesh object, so only the changed stream was reloaded.
  EXPECT_EQ(first, arr->GetMeshAt(0));
  EXPECT_TRUE(first->IsValid());
  zD3D9Mesh* second = static_cast<zD3D9Mesh*>(arr->GetMeshAt(1));
  ASSERT_NE(nullptr, second);
  // The new mesh lives in memory only.
  EXPECT_EQ(zMesh2::ReadOnly, second->GetUsage());
  EXPECT_EQ(nullptr, second->GetVertexBuffer());
  EXPECT_NE(nullptr, second->LockVertices());
  second->UnlockVertices();
  arr->Release();
}

TEST_F(MeshArrayTest, AClearedStreamGivesUpItsMesh) {
  this->Server()->AttachDevice();
  zD3D9MeshArray* arr = this->NewArray();
  arr->SetFilename(0, zString(this->CoordNormal("a.zvx2", 0).c_str()));
  arr->SetFilename(1, zString(this->CoordNormal("b.zvx2", 1).c_str()));
  ASSERT_TRUE(arr->Load());
  ASSERT_NE(nullptr, arr->GetMeshAt(1));
  // An empty file name clears stream 1. The next Load drops its mesh, and only stream 0's two
  // elements remain.
  arr->SetFilename(1, zString(""));
  ASSERT_TRUE(arr->Load());
  EXPECT_EQ(nullptr, arr->GetMeshAt(1)) << "the old mesh is not drawn as a stream any more";
  EXPECT_EQ(2u, arr->GetVertexDeclaration()->GetElements().size());
  arr->Release();
  // No live objects remain, so the dropped mesh was freed and not just detached.
  EXPECT_EQ(0, this->Server()->Rec()->GetNumLiveObjects());
}

// Seven positions, seven normals, a uv and a colour fit in the 16 attributes, each at its own location.
TEST(AttribLocation, BlendShapeStreamsGetLocationsOfTheirOwn) {
  struct Case {
    zpDeclUsage usage;
    int index;
    int location;
  } const cases[] = {
      {zpDeclUsage::Position, 0, 0},  {zpDeclUsage::Position, 1, 5},  {zpDeclUsage::Position, 6, 10},
      {zpDeclUsage::Position, 7, -1}, {zpDeclUsage::Normal, 0, 1},    {zpDeclUsage::Normal, 1, 11},
      {zpDeclUsage::Normal, 5, 15},   {zpDeclUsage::Normal, 6, 3},    {zpDeclUsage::Normal, 7, -1},
      {zpDeclUsage::TexCoord, 0, 4},  {zpDeclUsage::Color, 0, 2},     {zpDeclUsage::BlendIndices, 0, 15},
  };
  for (const Case& c : cases) {
    // Tags each case with one number made from its usage and index.
    SCOPED_TRACE(int(c.usage) * 100 + c.index);
    EXPECT_EQ(c.location, zpAttribLocation(c.usage, c.index));
  }
  // Tracks which of the 16 locations have been handed out, so a location given twice fails the
  // test.
  bool used[16] = {};
  auto take = [&](zpDeclUsage u, int i) {
    const int loc = zpAttribLocation(u, i);
    // An ASSERT inside the lambda returns only from the lambda, so the later take calls still run.
    ASSERT_GE(loc, 0);
    EXPECT_FALSE(used[loc]) << "location " << loc << " given twice";
    used[loc] = true;
  };
  // Seven positions, seven normals, one uv and one colour make 16, so every location from 0 to 15
  // is filled exactly once.
  for (int i = 0; i < 7; i++) {
    take(zpDeclUsage::Position, i);
    take(zpDeclUsage::Normal, i);
  }
  take(zpDeclUsage::TexCoord, 0);
  take(zpDeclUsage::Color, 0);
}

TEST_F(MeshArrayTest, StreamIndexOutOfRangeIsFatal) {
  zD3D9MeshArray* arr = this->NewArray();
  // Stream index 16 ends the process with the assert banner. EXPECT_DEATH runs the call in a child
  // process, so the array is still there to release.
  EXPECT_DEATH(arr->SetUsage(16, 0), kAssertBanner);
  arr->Release();
}

}  // namespace
}  // namespace meshtest
