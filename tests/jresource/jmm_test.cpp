// Merged meshes: registrations and their ids, palettes, the "jmm" names the
// loader accepts and refuses, the merged layout with rebased indices, and
// meshes too large for 16-bit indices.
#include <cstdio>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "gfx2/zmesh2.h"
#include "jresource/jjmmserver.h"
#include "jresource_fixture.h"
#include "kernel/zscriptserver.h"

namespace {

using ztest::MeshData;

// A strip of `n` vertices of Coord (x = first + i), triangles (i, i+1, i+2).
MeshData Strip(int n, float first) {
  // Strip(4, 0.0f) gives vertices (0,0,0), (1,1,0), (2,0,0), (3,1,0) and indices 0 1 2 1 2 3. The
  // y value alternates through i & 1, and the triangle count is n - 2, so n must be at least 3 for
  // any triangle.
  MeshData m;
  m.numVertices = n;
  m.vertexWidth = 3;
  m.numTriangles = n - 2;
  m.components = zMesh2::Coord;
  m.groups = {{0, n, 0, n - 2, 0, 0}};
  for (int i = 0; i < n; i++) m.vertices.insert(m.vertices.end(), {first + float(i), float(i & 1), 0.0f});
  for (int i = 0; i + 2 < n; i++) m.indices.insert(m.indices.end(), {i, i + 1, i + 2});
  return m;
}

class JmmTest : public JResourceTest {
 protected:
  void SetUp() override {
    JResourceTest::SetUp();
    // The server must be the one Instance() hands back. The palette script declares 10 joints:
    // offset 0 sets entries 0 to 7 to 1 to 8, and offset 8 sets entries 8 onward to 9, 10 and six
    // zeros.
    this->jmm = dynamic_cast<jJmmServer*>(this->ks->New("jjmmserver", "/sys/servers/jmm"));
    ASSERT_NE(nullptr, this->jmm);
    ASSERT_EQ(this->jmm, jJmmServer::Instance());
    ASSERT_NE(nullptr, this->ks->New("jjmmloader", "/sys/loaders/jmm"));
    this->palette = Write("palette.tcl", "beginjointpalette 10\nsetjointindices 0 1 2 3 4 5 6 7 8\nsetjointindices 8 9 10 0 0 0 0 0 0\nendjointpalette\n");
  }
  // AddMesh answers the new id, counting up from 1 in registration order, or 0 when the mesh or
  // its palette cannot be read.
  int Add(const std::string& file, const std::string& script) { return this->jmm->AddMesh(file.c_str(), script.c_str()); }
  // A mesh named `name` loaded through the merged-mesh loader (caller releases).
  zMesh2* Merged(const char* name, const char* rsrc) {
    // Mind the order: the resource is named `rsrc` and its file name is the jmm string. The result
    // of Load() is dropped, so callers judge the mesh by IsValid() or IsUnloaded().
    zMesh2* mesh = this->NewMesh(rsrc, name, "/sys/loaders/jmm");
    if (mesh) mesh->Load();
    return mesh;
  }

  jJmmServer* jmm = nullptr;
  std::string palette;
};

TEST_F(JmmTest, RegistrationsGetIdsAndJmm31MergesFileThreeThenFileOne) {
  // Three strips of 4, 5 and 6 vertices get ids 1, 2 and 3, registered from both zvx2 and z3d2
  // files.
  EXPECT_EQ(1, Add(Write("a.zvx2", ztest::Zvx2Bytes(Strip(4, 0.0f))), this->palette));
  EXPECT_EQ(2, Add(Write("b.z3d2", ztest::Z3d2Text(Strip(5, 100.0f))), this->palette));
  EXPECT_EQ(3, Add(Write("c.zvx2", ztest::Zvx2Bytes(Strip(6, 200.0f))), this->palette));
  const jJmmServer::MeshInfo* c = this->jmm->GetMesh(3);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(6, c->numVertices);
  EXPECT_EQ(4, c->numTriangles);
  EXPECT_EQ(zMesh2::Coord, c->vertexComponents);
  EXPECT_EQ(this->dir + "/c.zvx2", c->filename);
  EXPECT_EQ(0, this->jmm->GetMesh(0)->numVertices) << "id 0 is the empty record";
  EXPECT_EQ(nullptr, this->jmm->GetMesh(4));

  // File 3 comes first with 6 vertices and 12 indices in group 0. File 1 follows with 4 vertices
  // and 6 indices in group 1, giving 10 vertices and 18 indices.
  zMesh2* mesh = Merged("jmm 3 1", "m31");
  ASSERT_TRUE(mesh->IsValid()) << this->log.text;
  EXPECT_EQ(10, mesh->GetNumVertices());
  EXPECT_EQ(3 * 6, mesh->GetNumIndices());
  ASSERT_EQ(2, mesh->GetNumGroups());
  EXPECT_EQ(zMesh2::WriteOnce, mesh->GetUsage());
  EXPECT_EQ(0, mesh->GetNumEdges());
  const zMeshGroup& g0 = mesh->GetGroupAt(0);
  const zMeshGroup& g1 = mesh->GetGroupAt(1);
  EXPECT_EQ(0, g0.GetFirstVertex());
  EXPECT_EQ(6, g0.GetNumVertices());
  EXPECT_EQ(0, g0.GetFirstIndex());
  EXPECT_EQ(12, g0.GetNumIndices());
  EXPECT_EQ(6, g1.GetFirstVertex());
  EXPECT_EQ(4, g1.GetNumVertices());
  EXPECT_EQ(12, g1.GetFirstIndex());
  EXPECT_EQ(6, g1.GetNumIndices());
  const std::vector<float> v = Vertices(mesh);
  EXPECT_EQ(200.0f, v[0]) << "file 3 first";
  EXPECT_EQ(205.0f, v[5 * 3]);
  EXPECT_EQ(0.0f, v[6 * 3]) << "then file 1";
  EXPECT_EQ(3.0f, v[9 * 3]);
  // File 1's own indices 0 1 2 1 2 3 come out as 6 7 8 7 8 9, because each group's indices are
  // raised by the vertices laid before it.
  EXPECT_EQ((std::vector<unsigned short>{0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 6, 7, 8, 7, 8, 9}), Indices(mesh));
  mesh->Release();

  // An id may come twice; tokens without an id and 0 are skipped; z3d2 files merge too.
  zMesh2* twice = Merged("jmm 2 abc 0 2", "m2abc02");
  ASSERT_TRUE(twice->IsValid()) << this->log.text;
  EXPECT_EQ(2, twice->GetNumGroups());
  EXPECT_EQ(10, twice->GetNumVertices());
  EXPECT_EQ(5, twice->GetGroupAt(1).GetFirstVertex());
  EXPECT_EQ(104.0f, Vertices(twice)[9 * 3]);
  twice->Release();
  // Tabs, carriage returns, newlines and runs of spaces all separate tokens.
  zMesh2* blanks = Merged("jmm\t1\r\n  2 ", "mblanks");
  EXPECT_TRUE(blanks->IsValid()) << this->log.text;
  blanks->Release();
}

TEST_F(JmmTest, NamesTheLoaderRefuses) {
  ASSERT_EQ(1, Add(Write("a.zvx2", ztest::Zvx2Bytes(Strip(4, 0.0f))), this->palette));
  ASSERT_EQ(2, Add(Write("q.zvx2", ztest::Zvx2Bytes(ztest::Quad())), this->palette));
  // A refused name leaves the mesh unloaded with no groups. Negative ids and ids beyond int range
  // are reported as ids no addmesh gave, and merging mesh 1 with the quad of mesh 2 is refused for
  // differing vertex components.
  const struct {
    const char* name;
    const char* logged;
  } table[] = {
      {"jmmx 1", "is not a valid jmm filename.  Load failed."},
      {"JMM 1", "is not a valid jmm filename.  Load failed."},
      {"jmm", "names no mesh.  Load failed."},
      {"jmm 0 abc", "names no mesh.  Load failed."},
      {"jmm 3", "names id '3', which no addmesh gave.  Load failed."},
      {"jmm 1 -1", "names id '-1', which no addmesh gave."},
      {"jmm 99999999999", "names id '99999999999', which no addmesh gave."},
      {"jmm 1 2", "is attempting to merge meshes with different vertex comps, an invalid operation.  Load failed.\n"},
  };
  // Each row gets its own resource name, refused0, refused1 and so on, and the log is cleared
  // first, so any match comes from that row.
  int n = 0;
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    this->log.text.clear();
    zMesh2* mesh = Merged(row.name, ("refused" + std::to_string(n++)).c_str());
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(mesh->IsUnloaded());
    EXPECT_EQ(0, mesh->GetNumGroups());
    EXPECT_NE(std::string::npos, this->log.text.find(row.logged)) << this->log.text;
    mesh->Release();
  }
  // Names of 256 characters or more.
  const std::string longName = "jmm 1" + std::string(250, ' ');
  zMesh2* ok = Merged(longName.c_str(), "long255");
  EXPECT_TRUE(ok->IsValid());
  ok->Release();
  zMesh2* tooLong = Merged((longName + " ").c_str(), "long256");
  EXPECT_TRUE(tooLong->IsUnloaded());
  tooLong->Release();
  // The other loader refuses everything.
  ASSERT_NE(nullptr, this->ks->New("jjmtloader", "/sys/loaders/jmt"));
  zMesh2* jmt = this->NewMesh("jmt", "jmm 1", "/sys/loaders/jmt");
  EXPECT_FALSE(jmt->Load());
  EXPECT_TRUE(jmt->IsUnloaded());
  jmt->Release();
}

TEST_F(JmmTest, MeshesWhoseIndicesWouldOverflowAreRefused) {
  // 65533 + 3 = 65536 vertices is the most 16-bit indices can address (0 to 65535); 65533 + 4 =
  // 65537 is one too many.
  ASSERT_EQ(1, Add(Write("big.zvx2", ztest::Zvx2Bytes(Strip(65533, 0.0f))), this->palette));
  ASSERT_EQ(2, Add(Write("small.zvx2", ztest::Zvx2Bytes(Strip(3, 0.0f))), this->palette));
  ASSERT_EQ(3, Add(Write("four.zvx2", ztest::Zvx2Bytes(Strip(4, 0.0f))), this->palette));
  // 65533 + 3 = 65536 vertices: the last index is 65535.
  zMesh2* fits = Merged("jmm 1 2", "fits");
  ASSERT_TRUE(fits->IsValid()) << this->log.text;
  const std::vector<unsigned short> idx = Indices(fits);
  // The small strip's only triangle, 0 1 2, is rebased by 65533.
  EXPECT_EQ((std::vector<unsigned short>{65533, 65534, 65535}), std::vector<unsigned short>(idx.end() - 3, idx.end()));
  fits->Release();
  zMesh2* over = Merged("jmm 1 3", "over");
  EXPECT_TRUE(over->IsUnloaded());
  EXPECT_NE(std::string::npos, this->log.text.find("would have 65537 vertices")) << this->log.text;
  over->Release();
}

TEST_F(JmmTest, PaletteCapacitiesAndRefusedPaletteCommands) {
  const struct {
    int count;
    int capacity;
  } table[] = {{0, 8}, {5, 8}, {8, 8}, {9, 16}, {20, 24}, {40, 40}};
  const std::string mesh = Write("a.zvx2", ztest::Zvx2Bytes(Strip(4, 0.0f)));
  for (const auto& row : table) {
    SCOPED_TRACE(row.count);
    // Every group of eight is set: entry i of group g is 100 g + i.
    std::string script = "beginjointpalette " + std::to_string(row.count) + "\n";
    // One setjointindices is written per group up to the capacity, not the count. For 20 joints
    // this writes offsets 0, 8 and 16.
    for (int g = 0; g * 8 < row.capacity; g++) {
      script += "setjointindices " + std::to_string(8 * g);
      for (int i = 0; i < 8; i++) script += " " + std::to_string(100 * g + i);
      script += "\n";
    }
    script += "endjointpalette\n";
    const int id = Add(mesh, Write("p" + std::to_string(row.count) + ".tcl", script));
    ASSERT_GT(id, 0) << this->log.text;
    const jJmmServer::MeshInfo* m = this->jmm->GetMesh(id);
    EXPECT_EQ(row.count, m->numPaletteJoints);
    EXPECT_EQ(row.capacity, m->fragArraySize);
    ASSERT_EQ(size_t(row.capacity), m->palette.size());
    EXPECT_EQ(row.capacity / 8, m->GetNumPaletteGroups());
    // Entry 7 of group g must read 100 g + 7, for example 207 for group 2, so each offset lands in
    // its own group.
    for (int g = 0; g < row.capacity / 8; g++) EXPECT_EQ(100 * g + 7, m->palette[size_t(8 * g + 7)]) << "group " << g;
  }
  // Unset entries stay 0; offsets beyond the palette and bad counts are refused; outside a registration nothing changes.
  const int id = Add(mesh, Write("bad.tcl", "beginjointpalette 9\nsetjointindices 9 1 1 1 1 1 1 1 1\nsetjointindices -1 1 1 1 1 1 1 1 1\n"
                                                "setjointindices 8 5 0 0 0 0 0 0 7\nbeginjointpalette -3\nbeginjointpalette 100000\n"));
  // With 9 joints the palette holds 16 entries. Offsets 9 and -1 are refused, and offset 8 fills
  // entries 8 to 15 with 5, six zeros and 7. The counts -3 and 100000 fall outside 0 to 4096 and
  // leave the count at 9.
  ASSERT_GT(id, 0);
  const jJmmServer::MeshInfo* m = this->jmm->GetMesh(id);
  EXPECT_EQ(9, m->numPaletteJoints);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 7}), m->palette);
  EXPECT_NE(std::string::npos, this->log.text.find("offset 9 does not leave room for eight entries in a palette of 16, refused"));
  EXPECT_NE(std::string::npos, this->log.text.find("joint count -3 is not between 0 and 4096, refused"));
  zString result;
  // Run with the server as current object but outside any AddMesh, the palette commands must
  // change no registered palette.
  this->ks->PushCwd(this->jmm);
  this->tcl->Run("setjointindices 0 9 9 9 9 9 9 9 9; beginjointpalette 1", result);
  this->ks->PopCwd();
  EXPECT_EQ(5, this->jmm->GetMesh(id)->palette[8]);
  EXPECT_EQ(9, this->jmm->GetMesh(id)->numPaletteJoints);
}

TEST_F(JmmTest, RegistrationsThatCannotBeReadAreRefused) {
  const std::string good = Write("a.zvx2", ztest::Zvx2Bytes(Strip(4, 0.0f)));
  const struct {
    std::string file;
    std::string script;
    const char* logged;
  } table[] = {
      {this->dir + "/a.obj", this->palette, "could not load mesh '" },
      {this->dir + "/missing.zvx2", this->palette, "invalid zvx2 file, call failed."},
      {Write("text.zvx2", "not a mesh"), this->palette, "invalid zvx2 file, call failed."},
      {Write("bad.z3d2", "type z3d2\nnumgroups 1\n"), this->palette, "invalid z3d2 file, call failed."},
      {good, this->dir + "/nopalette.tcl", "palette script"},
  };
  // Rows cover an unknown extension, a missing file, a text file, a truncated z3d2 and a missing
  // palette script; each must return 0 and log its reason.
  for (const auto& row : table) {
    SCOPED_TRACE(row.file);
    this->log.text.clear();
    EXPECT_EQ(0, Add(row.file, row.script));
    EXPECT_NE(std::string::npos, this->log.text.find(row.logged)) << this->log.text;
  }
  EXPECT_NE(std::string::npos, [&] {
    this->log.text.clear();
    Add(this->dir + "/a.obj", this->palette);
    return this->log.text;
  }().find("unknown mesh format, call failed."));
  // The refusals took no ids.
  EXPECT_EQ(1, Add(good, this->palette));
  // A fragment file that disappears after its registration fails the load, not the program.
  ASSERT_EQ(0, std::remove(good.c_str()));
  zMesh2* mesh = this->NewMesh("gone", "jmm 1", "/sys/loaders/jmm");
  EXPECT_FALSE(mesh->Load());
  EXPECT_TRUE(mesh->IsUnloaded());
  EXPECT_NE(std::string::npos, this->log.text.find("invalid zvx2 file, call failed."));
  mesh->Release();
}

TEST_F(JmmTest, ScriptCommandsRegisterMeshes) {
  const std::string mesh = Write("a.zvx2", ztest::Zvx2Bytes(Strip(4, 0.0f)));
  zString result;
  // The script command answers the id as text, and the palette of 10 joints is padded with zeros
  // to 16 entries.
  ASSERT_TRUE(this->tcl->Run(("/sys/servers/jmm.addmesh " + mesh + " " + this->palette).c_str(), result));
  EXPECT_STREQ("1", result.Get());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0}), this->jmm->GetMesh(1)->palette);
}

}  // namespace
