// Meshes: loading into device buffers on the recording device, ReadOnly
// meshes without a device, group boxes, declarations, empty meshes, usage
// strings, device loss, and malformed files refused through Load.
#include <cstring>

#include "gfx2/zd3d9mesh.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "mesh_fixture.h"
#include "platform/zpdevice.h"

namespace meshtest {
namespace {

// Each test gets its own MeshTest fixture; only tests that call AttachDevice have a device.
class MeshLoadTest : public MeshTest {};

TEST_F(MeshLoadTest, FileMeshFillsDeviceBuffersOnTheRecordingDevice) {
  this->Server()->AttachDevice();
  const std::string path = this->Write("quad.zvx2", Zvx2Bytes(Quad()));
  zD3D9Mesh* mesh = this->NewMesh(path, zMesh2::WriteOnce);
  ASSERT_NE(nullptr, mesh);
  // Clears the recorded calls so the counts below cover only what Load does.
  this->Server()->Rec()->ClearLog();
  ASSERT_TRUE(mesh->Load());
  EXPECT_EQ(zResource::Valid, mesh->GetState());
  zpRecordingDevice* rec = this->Server()->Rec();
  // 4 vertices x 8 floats, 6 indices of 2 bytes, both write-only (managed).
  EXPECT_LE(0, rec->FindCall("CreateVertexBuffer(128,0x8)"));
  EXPECT_LE(0, rec->FindCall("CreateIndexBuffer(12,0x8,Index16)"));
  // Exactly one upload per buffer and one declaration, so the loader does not create or fill
  // anything twice.
  EXPECT_EQ(1, rec->CountCalls("UploadVertexBuffer"));
  EXPECT_EQ(1, rec->CountCalls("UploadIndexBuffer"));
  EXPECT_EQ(1, rec->CountCalls("CreateVertexDeclaration"));

  const zpVertexBuffer* vb = mesh->GetVertexBuffer();
  const zpIndexBuffer* ib = mesh->GetIndexBuffer();
  ASSERT_NE(nullptr, vb);
  ASSERT_NE(nullptr, ib);
  // On the recording device a WriteOnce buffer's data reads back as the uploaded bytes, so they
  // can be compared with the file's.
  EXPECT_EQ(0, memcmp(vb->GetData(), Quad().vertices.data(), 128));
  // The quad's two triangles, stored as 16-bit indices: 6 x 2 = 12 bytes.
  const unsigned short idx[6] = {0, 1, 2, 1, 3, 2};
  EXPECT_EQ(0, memcmp(ib->GetData(), idx, sizeof(idx)));
  EXPECT_EQ(zpFormat::Index16, ib->GetFormat());

  // Coord | Normal | Uv0: width 8, elements at 0, 12 and 24.
  EXPECT_EQ(8, mesh->GetVertexWidth());
  const auto& el = mesh->GetVertexDeclaration()->GetElements();
  ASSERT_EQ(3u, el.size());
  EXPECT_EQ(0, el[0].offset);
  EXPECT_EQ(zpDeclUsage::Position, el[0].usage);
  EXPECT_EQ(12, el[1].offset);
  EXPECT_EQ(zpDeclUsage::Normal, el[1].usage);
  EXPECT_EQ(24, el[2].offset);
  EXPECT_EQ(zpDeclUsage::TexCoord, el[2].usage);
  EXPECT_EQ(zpDeclType::Float2, el[2].type);

  // Edges, groups and byte size.
  ASSERT_EQ(2, mesh->GetNumEdges());
  EXPECT_EQ(0xFFFF, mesh->LockEdges()[1].fIndex[1]);
  mesh->UnlockEdges();
  ASSERT_EQ(2, mesh->GetNumGroups());
  const bbox3& box = mesh->GetGroupAt(1).GetBoundingBox();
  EXPECT_FLOAT_EQ(0.0f, box.vmin.x);
  EXPECT_FLOAT_EQ(1.0f, box.vmin.z);
  EXPECT_FLOAT_EQ(3.0f, box.vmax.z);
  // The byte size sums the 128 vertex bytes, the 12 index bytes and 16 more bytes.
  EXPECT_EQ(128 + 12 + 16, mesh->GetByteSize());

  mesh->Unload();
  EXPECT_EQ(zResource::Unloaded, mesh->GetState());
  // Unload drops the groups as well as the buffers.
  EXPECT_EQ(0, mesh->GetNumGroups());
  mesh->Release();
  // After Release no buffer or declaration the mesh made is still alive on the device.
  EXPECT_EQ(0, rec->GetNumLiveObjects());
}

// The text form and the binary form of the same quad must give byte-identical buffers: 128 vertex
// bytes and 12 index bytes.
TEST_F(MeshLoadTest, Z3d2TwinGivesTheSameBuffers) {
  this->Server()->AttachDevice();
  zD3D9Mesh* a = this->NewMesh(this->Write("q.zvx2", Zvx2Bytes(Quad())), zMesh2::WriteOnce);
  zD3D9Mesh* b = this->NewMesh(this->Write("q.z3d2", Z3d2Text(Quad())), zMesh2::WriteOnce);
  ASSERT_TRUE(a->Load());
  ASSERT_TRUE(b->Load());
  EXPECT_EQ(0, memcmp(a->GetVertexBuffer()->GetData(), b->GetVertexBuffer()->GetData(), 128));
  EXPECT_EQ(0, memcmp(a->GetIndexBuffer()->GetData(), b->GetIndexBuffer()->GetData(), 12));
  a->Release();
  b->Release();
}

TEST_F(MeshLoadTest, ReadOnlyMeshLoadsWithoutADevice) {
  // No AttachDevice call, so the server has no device at all.
  ASSERT_EQ(nullptr, this->gfx->GetDevice());
  zD3D9Mesh* mesh = this->NewMesh(this->Write("tri.zvx2", Zvx2Bytes(Triangle())), zMesh2::ReadOnly);
  ASSERT_TRUE(mesh->Load());
  EXPECT_EQ(zResource::Valid, mesh->GetState());
  // A ReadOnly mesh keeps its data in memory, so it makes no device buffers and no declaration,
  // yet its locks still return the vertices and indices.
  EXPECT_EQ(nullptr, mesh->GetVertexBuffer());
  EXPECT_EQ(nullptr, mesh->GetIndexBuffer());
  EXPECT_EQ(nullptr, mesh->GetVertexDeclaration());
  const float* v = mesh->LockVertices();
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(1.0f, v[3]);
  EXPECT_EQ(1.0f, v[7]);
  mesh->UnlockVertices();
  const unsigned short* i = mesh->LockIndices();
  EXPECT_EQ(2, i[2]);
  mesh->UnlockIndices();
  // With no device work needed, the ReadOnly mesh reports that it can load asynchronously.
  EXPECT_TRUE(mesh->CanLoadAsync());
  mesh->Release();
}

// The box takes the smallest and largest of each axis: x over 1, -1, 0 gives -1 to 1; y over 2, 0,
// 4 gives 0 to 4; z over 3, 5, 2 gives 2 to 5.
TEST_F(MeshLoadTest, GroupBoxSpansTheVerticesItsIndicesName) {
  // Indices (1, 2, 3), (-1, 0, 5), (0, 4, 2) as vertex positions.
  MeshData m;
  m.numVertices = 3;
  m.vertexWidth = 3;
  m.numTriangles = 1;
  m.components = zMesh2::Coord;
  m.groups = {{0, 3, 0, 1, 0, 0}};
  m.vertices = {1, 2, 3, -1, 0, 5, 0, 4, 2};
  m.indices = {0, 1, 2};
  zD3D9Mesh* mesh = this->NewMesh(this->Write("box.z3d2", Z3d2Text(m)), zMesh2::ReadOnly);
  ASSERT_TRUE(mesh->Load());
  const bbox3& b = mesh->GetGroupAt(0).GetBoundingBox();
  EXPECT_EQ(vector3(-1, 0, 2), b.vmin);
  EXPECT_EQ(vector3(1, 4, 5), b.vmax);
  mesh->Release();
}

// Coord, Tangent and Binormal of 3 floats each make width 9; 27 floats are three such vertices.
TEST_F(MeshLoadTest, EmulatedVertexShadersDropTangentsUnlessNeeded) {
  this->Server()->AttachDevice(true);
  MeshData m = Triangle();
  m.components = zMesh2::Coord | zMesh2::Tangent | zMesh2::Binormal;
  m.vertexWidth = 9;
  m.vertices.clear();
  for (int i = 0; i < 27; i++) m.vertices.push_back(float(i));
  const std::string path = this->Write("tb.zvx2", Zvx2Bytes(m));
  zD3D9Mesh* mesh = this->NewMesh(path, zMesh2::WriteOnce);
  ASSERT_TRUE(mesh->Load());
  // Without NeedsVertexShader on this device, tangents and binormals are dropped and only the 3
  // coordinate floats remain.
  EXPECT_EQ(3, mesh->GetVertexWidth());
  EXPECT_EQ(int(zMesh2::Coord), mesh->GetVertexComponents());
  mesh->Unload();
  // The new usage takes effect on the next Load, which is why the mesh is unloaded first.
  mesh->SetUsage(zMesh2::NeedsVertexShader);
  ASSERT_TRUE(mesh->Load());
  EXPECT_EQ(9, mesh->GetVertexWidth());
  // Software processing instead of write-only.
  EXPECT_LE(0, this->Server()->Rec()->FindCall("CreateVertexBuffer(108,0x10)"));
  mesh->Release();
}

TEST_F(MeshLoadTest, EmptyMeshCreatesOnlyTheBuffersItHasCountsFor) {
  this->Server()->AttachDevice();
  // A mesh with no file: its contents come from the counts and components set before Load.
  zMesh2* mesh = this->gfx->NewMesh(nullptr);
  ASSERT_NE(nullptr, mesh);
  mesh->SetUsage(zMesh2::WriteOnly);
  mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Uv0);
  mesh->SetNumVertices(4);
  mesh->SetNumIndices(0);
  this->Server()->Rec()->ClearLog();
  ASSERT_TRUE(mesh->Load());
  // A mesh without a file loads into Empty rather than Valid.
  EXPECT_EQ(zResource::Empty, mesh->GetState());
  EXPECT_EQ(1, this->Server()->Rec()->CountCalls("CreateVertexBuffer"));
  // Coord (3) plus Uv0 (2) is 5 floats, so 4 vertices x 5 x 4 bytes = 80; with zero indices no
  // index buffer is made.
  EXPECT_LE(0, this->Server()->Rec()->FindCall("CreateVertexBuffer(80,0x208)"));
  EXPECT_EQ(0, this->Server()->Rec()->CountCalls("CreateIndexBuffer"));
  float* v = mesh->LockVertices();
  v[0] = 7.0f;
  mesh->UnlockVertices();
  // The value written through the lock is what the device buffer then holds.
  EXPECT_EQ(7.0f, reinterpret_cast<const float*>(static_cast<zD3D9Mesh*>(mesh)->GetVertexBuffer()->GetData())[0]);

  // Device loss: WriteOnly meshes unload and come back Empty.
  this->rs->OnLost(zResource::Mesh);
  EXPECT_EQ(zResource::Lost, mesh->GetState());
  this->rs->OnRestored(zResource::Mesh);
  EXPECT_EQ(zResource::Empty, mesh->GetState());
  EXPECT_NE(nullptr, static_cast<zD3D9Mesh*>(mesh)->GetVertexBuffer());
  mesh->Release();
}

// A WriteOnce file mesh stays Valid through both loss and restore; only the WriteOnly mesh of the
// test before went Lost and came back.
TEST_F(MeshLoadTest, DeviceLossLeavesOtherMeshesAlone) {
  this->Server()->AttachDevice();
  zD3D9Mesh* mesh = this->NewMesh(this->Write("tri.zvx2", Zvx2Bytes(Triangle())), zMesh2::WriteOnce);
  ASSERT_TRUE(mesh->Load());
  this->rs->OnLost(zResource::Mesh);
  EXPECT_EQ(zResource::Valid, mesh->GetState());
  this->rs->OnRestored(zResource::Mesh);
  EXPECT_EQ(zResource::Valid, mesh->GetState());
  mesh->Release();
}

TEST_F(MeshLoadTest, WriteOnlyIndexBufferLocksWithDiscard) {
  this->Server()->AttachDevice();
  zD3D9Mesh* mesh = this->NewMesh(this->Write("tri.zvx2", Zvx2Bytes(Triangle())), zMesh2::WriteOnly);
  ASSERT_TRUE(mesh->Load());
  // WriteOnly meshes lock their index buffer with discard but their vertex buffer with no flags.
  EXPECT_EQ(unsigned(zpLockDiscard), mesh->GetIndexLockFlags());
  EXPECT_EQ(0u, mesh->GetVertexLockFlags());
  mesh->Release();
}

TEST_F(MeshLoadTest, BadFilesFailTheLoadAndLeaveTheMeshUnloaded) {
  this->Server()->AttachDevice();
  // Index 9 names a vertex past the quad's four.
  MeshData badIndex = Quad();
  badIndex.indices[5] = 9;
  MeshData badGroup = Quad();
  // The group's triangle count becomes 5 while the quad has only 2 triangles.
  badGroup.groups[0][3] = 5;
  MeshData noGroups = Triangle();
  // A file with no group records is refused too.
  noGroups.groups.clear();
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"idx.zvx2", Zvx2Bytes(badIndex)},
      {"grp.zvx2", Zvx2Bytes(badGroup)},
      {"nogroups.zvx2", Zvx2Bytes(noGroups)},
      {"short.zvx2", Zvx2Bytes(Quad()).substr(0, 90)},
      {"idx.z3d2", Z3d2Text(badIndex)},
      {"mesh.obj", Z3d2Text(Quad())},
      {"upper.ZVX2", Zvx2Bytes(Quad())},
  };
  // Every case must fail, leave the mesh Unloaded with no groups, and leave nothing on the device.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zD3D9Mesh* mesh = this->NewMesh(this->Write(c.name, c.data), zMesh2::WriteOnce);
    EXPECT_FALSE(mesh->Load());
    EXPECT_EQ(zResource::Unloaded, mesh->GetState());
    EXPECT_EQ(0, mesh->GetNumGroups());
    mesh->Release();
  }
  // At least one case, the .obj file, is refused for its extension, and the loader logs it with
  // this text.
  EXPECT_NE(std::string::npos, this->log.text.find("zMesh2::LoadResource: filetype not supported!"));
  // Nothing a failed load made stays on the device.
  EXPECT_EQ(0, this->Server()->Rec()->GetNumLiveObjects());
}

// The mesh file is stored at offset 21 inside a larger file, followed by extra bytes.
TEST_F(MeshLoadTest, BlockOfAnOpenFileLoadsLikeThePlainFileAndReloads) {
  this->Server()->AttachDevice();
  const std::string zvx2 = Zvx2Bytes(Quad());
  const std::string lead(21, 'x');
  const std::string path = this->Write("pack.bin", lead + zvx2 + "more bytes behind the block");
  zFile* file = zFileServer2::Instance()->NewFileObject();
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));

  // A block shorter than the header, or outside the file, is refused and the mesh stays Unloaded.
  const struct {
    const char* what;
    int offset;
    int length;
  } bad[] = {
      {"shorter than the header", int(lead.size()), 20},
      {"one byte short", int(lead.size()), int(zvx2.size()) - 1},
      {"no bytes", int(lead.size()), 0},
      {"past the file's end", int(lead.size()), 100000},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    zD3D9Mesh* mesh = this->NewMesh(path, zMesh2::WriteOnce);
    EXPECT_FALSE(mesh->Load(file, c.offset, c.length));
    EXPECT_EQ(zResource::Unloaded, mesh->GetState());
    EXPECT_EQ(0, mesh->GetNumGroups());
    // A refused block also leaves the mesh with no block length remembered.
    EXPECT_EQ(0, mesh->GetBlockLength());
    mesh->Release();
  }
  EXPECT_EQ(0, this->Server()->Rec()->GetNumLiveObjects());

  // The whole block gives the buffers of the plain file.
  zD3D9Mesh* mesh = this->NewMesh(path, zMesh2::WriteOnly);
  // The exact block, from the end of the 21 lead bytes for the mesh file's length, loads.
  ASSERT_TRUE(mesh->Load(file, int(lead.size()), int(zvx2.size()))) << this->log.text;
  EXPECT_TRUE(file->IsOpen());
  file->Close();
  file->Release();
  EXPECT_EQ(zResource::Valid, mesh->GetState());
  ASSERT_NE(nullptr, mesh->GetVertexBuffer());
  EXPECT_EQ(0, memcmp(mesh->GetVertexBuffer()->GetData(), Quad().vertices.data(), 128));
  EXPECT_EQ(2, mesh->GetNumGroups());
  EXPECT_EQ(2, mesh->GetNumEdges());
  // A loaded mesh is left alone.
  EXPECT_TRUE(mesh->Load(file, 0, 1));

  // After a device reset the WriteOnly mesh reads its block from the file again.
  this->rs->OnLost(zResource::Mesh);
  EXPECT_EQ(zResource::Lost, mesh->GetState());
  this->rs->OnRestored(zResource::Mesh);
  // Restore reloads the WriteOnly mesh from its block, though the test has already closed and
  // released its file object.
  EXPECT_TRUE(mesh->IsLoaded());
  ASSERT_NE(nullptr, mesh->GetVertexBuffer());
  EXPECT_EQ(0, memcmp(mesh->GetVertexBuffer()->GetData(), Quad().vertices.data(), 128));
  mesh->Unload();
  // A plain Load after Unload reads the same block again, giving the quad's 4 vertices, although
  // the file name alone would not be a mesh file type.
  ASSERT_TRUE(mesh->Load());
  EXPECT_EQ(4, mesh->GetNumVertices());
  mesh->Release();
}

TEST_F(MeshLoadTest, MissingFileFailsTheLoad) {
  zD3D9Mesh* mesh = this->NewMesh(this->dir + "/missing.zvx2", zMesh2::ReadOnly);
  EXPECT_FALSE(mesh->Load());
  // The failure is logged with this text.
  EXPECT_NE(std::string::npos, this->log.text.find("could not open file"));
  mesh->Release();
}

TEST(MeshUsage, FlagsToStringAndBack) {
  EXPECT_STREQ("", zMesh2::ConvertUsageFlagsToString(0).Get());
  // Flag names come out in bit order, each followed by "|": 1 is WriteOnce and 2 is ReadOnly.
  EXPECT_STREQ("WriteOnce|ReadOnly|", zMesh2::ConvertUsageFlagsToString(3).Get());
  // Flag 8 has no text form.
  EXPECT_STREQ("WriteOnly|NeedsVertexShader|", zMesh2::ConvertUsageFlagsToString(4 | 8 | 128).Get());
  // Parsing ignores case: WriteOnly 4 plus NeedsVertexShader 128 is 132, and empty pieces between
  // bars are skipped.
  EXPECT_EQ(132, zMesh2::ConvertUsageStringToFlags("WRITEONLY|needsVertexShader"));
  EXPECT_EQ(2, zMesh2::ConvertUsageStringToFlags("readonly||"));
  EXPECT_EQ(0, zMesh2::ConvertUsageStringToFlags(""));
  // Flags 16, 32 and 64 survive a round trip through their text as NPatch, RTPatch and
  // PointSprite.
  EXPECT_EQ(zMesh2::NPatch | zMesh2::RTPatch | zMesh2::PointSprite,
            zMesh2::ConvertUsageStringToFlags(zMesh2::ConvertUsageFlagsToString(16 | 32 | 64).Get()));
}

TEST(MeshUsage, UnknownFlagNameIsFatal) {
  // An unknown name is not ignored: the process dies with a message that names it.
  EXPECT_DEATH(zMesh2::ConvertUsageStringToFlags("readonly|bogus"), "Invalid flag string 'bogus'");
}

TEST(MeshComponents, WidthFollowsTheMask) {
  zMesh2 mesh;
  // Bits outside the known components, here 0xF000, are dropped; Coord 3 + Normal 3 + Uv0 2 gives
  // width 8.
  mesh.SetVertexComponents(zMesh2::Coord | zMesh2::Normal | zMesh2::Uv0 | 0xF000);
  EXPECT_EQ(int(zMesh2::Coord | zMesh2::Normal | zMesh2::Uv0), mesh.GetVertexComponents());
  EXPECT_EQ(8, mesh.GetVertexWidth());
  EXPECT_EQ(36, zMesh2::GetVertexWidthFromMask(zMesh2::AllComponents));
}

TEST(MeshGroups, ProgrammerErrorsAreFatal) {
  // Asking for zero groups trips an assertion.
  EXPECT_DEATH(
      {
        zMesh2 mesh;
        mesh.SetNumGroups(0);
      },
      kAssertBanner);
  // With one group, index 1 is past the end and trips an assertion.
  EXPECT_DEATH(
      {
        zMesh2 mesh;
        mesh.SetNumGroups(1);
        mesh.GetGroupAt(1);
      },
      kAssertBanner);
}

}  // namespace
}  // namespace meshtest
