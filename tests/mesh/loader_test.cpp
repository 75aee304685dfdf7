// The zvx2 and z3d2 readers: the same content from both formats, component
// filtering, 32-bit indices and a table of malformed files that must be refused.
#include <climits>
#include <memory>

#include "gfx2/zz3d2loader.h"
#include "gfx2/zzvx2loader.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "common/zvx2header.h"
#include "mesh_fixture.h"

namespace meshtest {
namespace {

// What a reader delivered.
struct Loaded {
  // This is Open's result. The counts below are filled only when it is true.
  bool opened = false;
  // True only if every read attempted after Open succeeded.
  bool read = false;
  int numGroups = 0, numVertices = 0, vertexWidth = 0, numIndices = 0, numEdges = 0, components = 0;
  std::vector<zMeshGroup> groups;
  std::vector<float> vertices;
  std::vector<unsigned int> indices;
  // Each edge takes four unsigned shorts, which is why ReadAll sizes this as numEdges * 4.
  std::vector<unsigned short> edges;
};

std::unique_ptr<zMeshLoader> MakeLoader(const std::string& path) {
  // Only a name longer than five characters that ends in ".zvx2" gets the binary reader. Every
  // other name, including "block", gets the z3d2 reader.
  if (path.size() > 5 && path.compare(path.size() - 5, 5, ".zvx2") == 0) return std::make_unique<zZvx2Loader>();
  return std::make_unique<zZ3d2Loader>();
}

// Opens `loader` and reads everything it delivers.
Loaded ReadAll(zMeshLoader* loader, zMeshLoader::IndexType type) {
  Loaded out;
  // After a failed Open, the loader must also report itself as not open, and no reads are tried.
  out.opened = loader->Open(zFileServer2::Instance());
  if (!out.opened) {
    EXPECT_FALSE(loader->IsOpen());
    return out;
  }
  out.numGroups = loader->GetNumGroups();
  out.numVertices = loader->GetNumVertices();
  out.vertexWidth = loader->GetVertexWidth();
  out.numIndices = loader->GetNumIndices();
  out.numEdges = loader->GetNumEdges();
  out.components = loader->GetVertexComponents();
  for (int i = 0; i < out.numGroups; i++) out.groups.push_back(loader->GetGroupAt(i));
  // The element count is multiplied in size_t so that large header counts cannot overflow int. The
  // byte count is still passed to the reader as an int.
  out.vertices.resize(size_t(out.numVertices) * size_t(out.vertexWidth));
  bool ok = loader->ReadVertices(out.vertices.data(), int(out.vertices.size() * sizeof(float)));
  if (ok) {
    if (type == zMeshLoader::Index16) {
      std::vector<unsigned short> i16(size_t(out.numIndices));
      ok = loader->ReadIndices(i16.data(), int(i16.size() * 2));
      // Assigning from unsigned short zero-extends, so 16-bit and 32-bit reads can be compared as
      // the same vector of unsigned int.
      out.indices.assign(i16.begin(), i16.end());
    } else {
      out.indices.resize(size_t(out.numIndices));
      ok = loader->ReadIndices(out.indices.data(), int(out.indices.size() * 4));
    }
  }
  // Edges are read only when the header reports some, so meshes without edges never call
  // ReadEdges.
  if (ok && out.numEdges > 0) {
    out.edges.resize(size_t(out.numEdges) * 4);
    ok = loader->ReadEdges(out.edges.data(), int(out.edges.size() * 2));
  }
  out.read = ok;
  // Close runs whenever Open succeeded, even if a read failed.
  loader->Close();
  return out;
}

Loaded Load(const std::string& path, int validComponents = 0xFFFF,
            zMeshLoader::IndexType type = zMeshLoader::Index16) {
  std::unique_ptr<zMeshLoader> loader = MakeLoader(path);
  // The name, index type and component filter are all set before ReadAll calls Open.
  loader->SetFilename(path.c_str());
  loader->SetIndexType(type);
  loader->SetValidVertexComponents(validComponents);
  return ReadAll(loader.get(), type);
}

// Reads `length` bytes at `offset` of the open `file` with a zvx2 or z3d2 reader.
Loaded LoadBlock(bool zvx2, zFile* file, int offset, int length) {
  // The block reader takes its bytes from the caller's already open file. Later tests check that
  // the file is still open afterwards.
  std::unique_ptr<zMeshLoader> loader;
  if (zvx2) {
    loader = std::make_unique<zZvx2Loader>();
  } else {
    loader = std::make_unique<zZ3d2Loader>();
  }
  loader->SetFilename("block");
  loader->SetBlock(file, offset, length);
  return ReadAll(loader.get(), zMeshLoader::Index16);
}

void ExpectSame(const Loaded& a, const Loaded& b) {
  EXPECT_EQ(a.opened, b.opened);
  EXPECT_EQ(a.read, b.read);
  EXPECT_EQ(a.numGroups, b.numGroups);
  EXPECT_EQ(a.numVertices, b.numVertices);
  EXPECT_EQ(a.vertexWidth, b.vertexWidth);
  EXPECT_EQ(a.numIndices, b.numIndices);
  EXPECT_EQ(a.numEdges, b.numEdges);
  EXPECT_EQ(a.components, b.components);
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_EQ(a.edges, b.edges);
  // Groups are compared only by first vertex, index count and edge count.
  ASSERT_EQ(a.groups.size(), b.groups.size());
  for (size_t i = 0; i < a.groups.size(); i++) {
    EXPECT_EQ(a.groups[i].GetFirstVertex(), b.groups[i].GetFirstVertex());
    EXPECT_EQ(a.groups[i].GetNumIndices(), b.groups[i].GetNumIndices());
    EXPECT_EQ(a.groups[i].GetNumEdges(), b.groups[i].GetNumEdges());
  }
}

class LoaderTest : public MeshTest {};

TEST_F(LoaderTest, TriangleFixtureIs94BytesAndBothFormatsLoadTheSameData) {
  const std::string bytes = Zvx2Bytes(Triangle());
  // The encoded size of the triangle fixture is pinned to 94 bytes. Any change to the zvx2
  // writer's layout shows up here first.
  EXPECT_EQ(94u, bytes.size());
  const Loaded a = Load(this->Write("tri.zvx2", bytes));
  const Loaded b = Load(this->Write("tri.z3d2", Z3d2Text(Triangle())));
  for (const Loaded* l : {&a, &b}) {
    ASSERT_TRUE(l->opened);
    ASSERT_TRUE(l->read);
    EXPECT_EQ(1, l->numGroups);
    EXPECT_EQ(3, l->numVertices);
    EXPECT_EQ(3, l->vertexWidth);
    EXPECT_EQ(3, l->numIndices);
    EXPECT_EQ(0, l->numEdges);
    // Only the Coord bit is set, which matches a vertex width of 3 floats.
    EXPECT_EQ(int(zMesh2::Coord), l->components);
    EXPECT_EQ(Triangle().vertices, l->vertices);
    EXPECT_EQ((std::vector<unsigned int>{0, 1, 2}), l->indices);
    EXPECT_EQ(3, l->groups[0].GetNumIndices());
  }
}

TEST_F(LoaderTest, QuadWithGroupsAndEdgesLoadsAlikeFromBothFormats) {
  const Loaded a = Load(this->Write("quad.zvx2", Zvx2Bytes(Quad())));
  const Loaded b = Load(this->Write("quad.z3d2", Z3d2Text(Quad())));
  ASSERT_TRUE(a.read);
  ASSERT_TRUE(b.read);
  EXPECT_EQ(Quad().vertices, a.vertices);
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.indices, b.indices);
  // Two edges of four shorts each.
  EXPECT_EQ((std::vector<unsigned short>{0, 1, 1, 2, 0, 0xFFFF, 0, 1}), a.edges);
  EXPECT_EQ(a.edges, b.edges);
  ASSERT_EQ(2, a.numGroups);
  // Triangles become indices: the second group starts at index 3.
  for (const Loaded* l : {&a, &b}) {
    // Group 1 starts at edge 1 and has one edge.
    EXPECT_EQ(3, l->groups[1].GetFirstIndex());
    EXPECT_EQ(3, l->groups[1].GetNumIndices());
    EXPECT_EQ(1, l->groups[1].GetFirstEdge());
    EXPECT_EQ(1, l->groups[1].GetNumEdges());
  }
}

TEST_F(LoaderTest, ComponentFilterDropsNormalsAndUvs) {
  for (const char* name : {"f.zvx2", "f.z3d2"}) {
    SCOPED_TRACE(name);
    const std::string data = std::string(name).find("zvx2") != std::string::npos ? Zvx2Bytes(Quad()) : Z3d2Text(Quad());
    // Keeping only Coord and Uv0 gives a width of 3 + 2 = 5 floats. Four vertices make 20 floats,
    // and vertex 3 starts at float 15.
    const Loaded l = Load(this->Write(name, data), zMesh2::Coord | zMesh2::Uv0);
    ASSERT_TRUE(l.read);
    EXPECT_EQ(5, l.vertexWidth);
    EXPECT_EQ(int(zMesh2::Coord | zMesh2::Uv0), l.components);
    ASSERT_EQ(20u, l.vertices.size());
    // Vertex 3: coord (1, 1, 3), uv (0.5, 0.5); the normal is skipped.
    EXPECT_EQ((std::vector<float>{1, 1, 3, 0.5f, 0.5f}), std::vector<float>(l.vertices.begin() + 15, l.vertices.end()));
  }
}

TEST_F(LoaderTest, Index32WidensWithoutSignExtension) {
  // 65536 vertices so that vertex 65535 exists.
  MeshData m;
  m.numVertices = 65536;
  m.vertexWidth = 3;
  m.numTriangles = 1;
  m.components = zMesh2::Coord;
  m.groups = {{0, 65536, 0, 1, 0, 0}};
  m.vertices.assign(65536 * 3, 0.5f);
  // Read as a signed 16-bit value, 65535 would be -1. Sign extension would then widen it to
  // 0xFFFFFFFF instead of 65535.
  m.indices = {65535, 0, 40000};
  for (const char* name : {"big.zvx2", "big.z3d2"}) {
    SCOPED_TRACE(name);
    const std::string data = std::string(name).find("zvx2") != std::string::npos ? Zvx2Bytes(m) : Z3d2Text(m);
    // 32-bit indices are requested, so ReadAll reads them straight into unsigned int.
    const Loaded l = Load(this->Write(name, data), 0xFFFF, zMeshLoader::Index32);
    ASSERT_TRUE(l.read);
    EXPECT_EQ((std::vector<unsigned int>{65535, 0, 40000}), l.indices);
  }
}

// The largest-index check of 16- and 32-bit reads: a mesh of 40 triangles
// (its indices run in blocks and a tail) whose one bad index, naming the
// vertex past the last, sits at each place in turn is refused; one whose
// largest index is the last vertex loads.
TEST_F(LoaderTest, AnIndexPastTheVerticesIsFoundWhereverItLies) {
  MeshData m;
  m.numVertices = 50;
  m.vertexWidth = 3;
  m.numTriangles = 40;
  m.components = zMesh2::Coord;
  m.groups = {{0, 50, 0, 40, 0, 0}};
  m.vertices.assign(50 * 3, 0.25f);
  // i % 49 gives indices 0 to 48, all valid for 50 vertices. None of them is 49, so the good case
  // below alone holds the largest valid index.
  for (int i = 0; i < 120; i++) m.indices.push_back((unsigned short)(i % 49));
  for (const auto type : {zMeshLoader::Index16, zMeshLoader::Index32}) {
    SCOPED_TRACE(type == zMeshLoader::Index16 ? "16-bit" : "32-bit");
    MeshData good = m;
    good.indices[77] = 49;
    EXPECT_TRUE(Load(this->Write("good.zvx2", Zvx2Bytes(good)), 0xFFFF, type).read);
    // The bad index goes at the first position, the last position, and positions next to multiples
    // of 32. Only zvx2 files are used here.
    for (const int at : {0, 31, 32, 63, 95, 96, 119}) {
      MeshData bad = m;
      bad.indices[(size_t)at] = 50;
      EXPECT_FALSE(Load(this->Write("bad.zvx2", Zvx2Bytes(bad)), 0xFFFF, type).read) << "index " << at;
    }
  }
}

TEST_F(LoaderTest, Z3d2GroupLineWithFiveNumbersHasNoEdgeRange) {
  // The g line has five numbers. The e line has four numbers: 0, 65535, 0 and 1.
  const std::string text =
      "type z3d2\nnumgroups 1\nnumvertices 3\nvertexwidth 3\nnumtris 1\nnumedges 1\nvertexcomps coord\n"
      "g 0 3 0 1 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\ne 0 65535 0 1\n";
  const Loaded l = Load(this->Write("five.z3d2", text));
  ASSERT_TRUE(l.read);
  // Without a sixth number, the group gets no edge range, but the one edge line is still delivered
  // by ReadEdges.
  EXPECT_EQ(0, l.groups[0].GetFirstEdge());
  EXPECT_EQ(0, l.groups[0].GetNumEdges());
  EXPECT_EQ((std::vector<unsigned short>{0, 0xFFFF, 0, 1}), l.edges);
}

TEST_F(LoaderTest, Zvx2HeaderWhoseSizesOverflowIsRefusedBeforeAnythingIsSized) {
  // 28 bytes whose block sizes overflow a signed 64-bit sum; the reader must
  // refuse them from the header alone, as a file and as a block of one.
  const std::string bytes = ztest::OverflowingZvx2Header();
  ASSERT_EQ(28u, bytes.size());
  const std::string path = this->Write("overflow.zvx2", bytes);
  // Open must fail, and the log must name the vertex width taken from the header.
  const Loaded whole = Load(path);
  EXPECT_FALSE(whole.opened);
  EXPECT_TRUE(this->log.Has("has vertex width 2147483647")) << this->log.text;

  this->log.text.clear();
  // The same bytes are read as a 28-byte block of an open file and must be refused with the same
  // message. The file object is closed and released afterwards.
  zFile* file = zFileServer2::Instance()->NewFileObject();
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));
  EXPECT_FALSE(LoadBlock(true, file, 0, 28).opened);
  EXPECT_TRUE(this->log.Has("has vertex width 2147483647")) << this->log.text;
  file->Close();
  file->Release();

  // Counts that are each valid but whose blocks do not fit name the block.
  struct Case {
    std::string bytes;
    const char* block;
  } cases[] = {
      {ztest::Zvx2Header(715827882, 0, 3, 0, 0, 1), "group records"},
      {ztest::Zvx2Header(0, 0x7fffffff / 12, 3, 0, 0, 1), "vertices"},
      {ztest::Zvx2Header(0, 0, 3, 100000000, 0, 1), "triangles"},
      {ztest::Zvx2Header(0, 0, 3, 0, 0x0fffffff, 1), "edges"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    this->log.text.clear();
    // Eight zero bytes follow each header, so the file holds some data beyond the header but far
    // less than the counts require. The log must name the first block that does not fit.
    EXPECT_FALSE(Load(this->Write("short.zvx2", c.bytes + std::string(8, '\0'))).opened);
    EXPECT_TRUE(this->log.Has(std::string("too short for the ") + c.block)) << this->log.text;
  }
}

TEST_F(LoaderTest, MissingFileWrongMagicAndWrongTypeAreRefused) {
  // Files that do not exist are refused at Open in both formats.
  EXPECT_FALSE(Load(this->dir + "/none.zvx2").opened);
  EXPECT_FALSE(Load(this->dir + "/none.z3d2").opened);
  std::string bytes = Zvx2Bytes(Triangle());
  // Changing the first byte breaks the magic, and the log must say that the file is not ZVX2.
  bytes[0] = 'X';
  EXPECT_FALSE(Load(this->Write("magic.zvx2", bytes)).opened);
  EXPECT_NE(std::string::npos, this->log.text.find("is not a ZVX2 file!"));
  std::string text = Z3d2Text(Triangle());
  // Characters 5 to 8 hold the value after "type " in the z3d2 header, so this swaps in a wrong
  // type.
  text.replace(5, 4, "z3d9");
  EXPECT_FALSE(Load(this->Write("type.z3d2", text)).opened);
  EXPECT_NE(std::string::npos, this->log.text.find("invalid type 'z3d9', must be 'z3d2'"));
}

// One malformed file: refused either by Open or by a read, never by a crash.
struct BadCase {
  // The name's extension chooses the reader used for the case.
  const char* name;
  std::string (*make)();
  // True when Open must fail. False when Open must succeed and a later read must fail.
  bool refusedByOpen;
};

// Each edit applies to its own fresh copy of Quad, so one case never affects another.
MeshData With(void (*edit)(MeshData&)) {
  MeshData m = Quad();
  edit(m);
  return m;
}

// Header counts, sizes, component masks and group ranges are refused at Open. Bad vertex indices
// and edge contents are refused only during the reads.
const BadCase kBadCases[] = {
    {"negative vertices.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.numVertices = -4; })); }, true},
    {"negative triangles.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.numTriangles = -1; })); }, true},
    {"negative groups.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.numGroupsOverride = -3; })); }, true},
    {"negative edges.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.numEdges = -2; })); }, true},
    {"huge vertices.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.numVertices = INT_MAX; })); }, true},
    {"huge width.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.vertexWidth = 0x40000000; })); }, true},
    {"huge triangles.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.numTriangles = 0x7FFFFFF0; })); }, true},
    {"huge groups.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.numGroupsOverride = 0x10000000; })); },
     true},
    {"width disagrees with mask.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.components = 0xFF; })); },
     true},
    {"unknown component bit.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.components |= 0x1000; })); },
     true},
    {"header only.zvx2", [] { return Zvx2Bytes(Quad()).substr(0, 20); }, true},
    {"truncated vertices.zvx2", [] { return Zvx2Bytes(Quad()).substr(0, 100); }, true},
    {"truncated edges.zvx2", [] { const std::string s = Zvx2Bytes(Quad()); return s.substr(0, s.size() - 3); },
     true},
    {"vertex index past the vertices.zvx2",
     [] { return Zvx2Bytes(With([](MeshData& m) { m.indices[4] = 4; })); }, false},
    {"group vertices out of range.zvx2",
     [] { return Zvx2Bytes(With([](MeshData& m) { m.groups[1][1] = 4; })); }, true},
    {"group triangles out of range.zvx2",
     [] { return Zvx2Bytes(With([](MeshData& m) { m.groups[0][2] = 2; })); }, true},
    {"group negative first triangle.zvx2",
     [] { return Zvx2Bytes(With([](MeshData& m) { m.groups[0][2] = -1; })); }, true},
    {"group huge triangles.zvx2",
     [] { return Zvx2Bytes(With([](MeshData& m) { m.groups[0][3] = INT_MAX; })); }, true},
    {"group edges out of range.zvx2",
     [] { return Zvx2Bytes(With([](MeshData& m) { m.groups[1][5] = 2; })); }, true},
    {"edge names missing face.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.edges[1] = 7; })); }, false},
    {"edge names missing vertex.zvx2", [] { return Zvx2Bytes(With([](MeshData& m) { m.edges[3] = 9; })); }, false},
    {"negative vertices.z3d2", [] { return Z3d2Text(With([](MeshData& m) { m.numVertices = -4; })); }, true},
    {"huge triangles.z3d2", [] { return Z3d2Text(With([](MeshData& m) { m.numTriangles = 0x7FFFFFF0; })); }, true},
    {"vertex count beyond 32 bits.z3d2",
     [] {
       std::string s = Z3d2Text(Quad());
       // 13 is the length of "numvertices 4", so only that header line changes.
       return s.replace(s.find("numvertices 4"), 13, "numvertices 99999999999");
     },
     true},
    {"width 9 for coord normal uv0.z3d2", [] { return Z3d2Text(With([](MeshData& m) { m.vertexWidth = 9; })); },
     true},
    {"numgroups without value.z3d2",
     [] {
       std::string s = Z3d2Text(Quad());
       // 11 is the length of "numgroups 2", so the header line loses its value.
       return s.replace(s.find("numgroups 2"), 11, "numgroups");
     },
     true},
    {"group line with three numbers.z3d2",
     [] {
       std::string s = Z3d2Text(Quad());
       // 13 is the length of "g 1 3 1 1 1 1", so this leaves a group line with only three numbers.
       return s.replace(s.find("g 1 3 1 1 1 1"), 13, "g 1 3 1");
     },
     true},
    {"three g lines for two groups.z3d2", [] { return Z3d2Text(With([](MeshData& m) { m.numGroupsOverride = 2;
                                                    // The header still says two groups, but a third g
                                                    // line follows. Open accepts the file and the reads
                                                    // refuse it.
                                                    m.groups.push_back({0, 1, 0, 1, 0, 0}); })); },
     false},
    {"vertex line with too few numbers.z3d2",
     [] {
       std::string s = Z3d2Text(Quad());
       const size_t p = s.find("\nv ");
       // Only the first vertex line is replaced, with just three numbers, fewer than the vertex
       // width.
       return s.replace(p + 1, s.find('\n', p + 1) - p - 1, "v 1 2 3");
     },
     false},
    {"wrong body keyword.z3d2",
     [] {
       std::string s = Z3d2Text(Quad());
       // The three characters "\nt " become "\nx ", so the first triangle line starts with an
       // unknown keyword.
       return s.replace(s.find("\nt "), 3, "\nx ");
     },
     false},
    {"missing triangle line.z3d2",
     [] {
       std::string s = Z3d2Text(Quad());
       // The text is cut just after the newline before the first t line, so every triangle line is
       // lost.
       return s.substr(0, s.find("\nt ") + 1);
     },
     false},
    {"triangle with two numbers.z3d2",
     [] {
       std::string s = Z3d2Text(Quad());
       // 7 is the length of "t 1 3 2", so this leaves that triangle with only two numbers.
       return s.replace(s.find("t 1 3 2"), 7, "t 1 3");
     },
     false},
    {"vertex index past the vertices.z3d2", [] { return Z3d2Text(With([](MeshData& m) { m.indices[0] = 4; })); },
     false},
    {"negative vertex index.z3d2", [] { return Z3d2Text(With([](MeshData& m) { m.indices[0] = -1; })); }, false},
    {"vertex index above 65535 for 16 bits.z3d2",
     [] { return Z3d2Text(With([](MeshData& m) { m.indices[0] = 65536 + 1; })); }, false},
    {"edge line short.z3d2",
     [] {
       std::string s = Z3d2Text(Quad());
       // 9 is the length of "e 0 1 1 2", so this leaves that edge with only two numbers.
       return s.replace(s.find("e 0 1 1 2"), 9, "e 0 1");
     },
     false},
    {"edge face out of range.z3d2", [] { return Z3d2Text(With([](MeshData& m) { m.edges[0] = 70000; })); }, false},
    {"group out of range.z3d2", [] { return Z3d2Text(With([](MeshData& m) { m.groups[0][0] = 3; })); }, true},
};

TEST_F(LoaderTest, BlocksInsideALargerFileLoadLikeThePlainFilesAndStayInside) {
  const std::string zvx2 = Zvx2Bytes(Quad());
  const std::string z3d2 = Z3d2Text(Quad());
  const Loaded plainZvx2 = Load(this->Write("quad.zvx2", zvx2));
  const Loaded plainZ3d2 = Load(this->Write("quad.z3d2", z3d2));
  ASSERT_TRUE(plainZvx2.read);
  ASSERT_TRUE(plainZ3d2.read);

  // Both files inside one container, each followed by more data.
  const std::string lead(37, 'x');
  // The 37-byte lead puts both blocks at offsets other than zero. Each block is followed by other
  // data, so a reader that ran past its length would see extra bytes, including a trailing extra v
  // line after the z3d2 text.
  const std::string container = lead + zvx2 + Zvx2Bytes(Triangle()) + z3d2 + "v 9 9 9 9 9 9 9 9\n";
  const int zvx2At = int(lead.size());
  // The z3d2 block starts after the zvx2 block and the triangle written after it.
  const int z3d2At = zvx2At + int(zvx2.size()) + int(Zvx2Bytes(Triangle()).size());
  const std::string path = this->Write("container.bin", container);
  zFile* file = zFileServer2::Instance()->NewFileObject();
  ASSERT_TRUE(file->Open(path.c_str(), "rb"));

  {
    SCOPED_TRACE("zvx2 block");
    // A block read must match the plain file field for field.
    ExpectSame(plainZvx2, LoadBlock(true, file, zvx2At, int(zvx2.size())));
  }
  {
    SCOPED_TRACE("z3d2 block");
    ExpectSame(plainZ3d2, LoadBlock(false, file, z3d2At, int(z3d2.size())));
  }
  // The caller's file stays open.
  EXPECT_TRUE(file->IsOpen());

  // Blocks too short for what they say, or outside the file, are refused; the bytes
  // behind a block are never taken for its own.
  const struct {
    const char* what;
    bool zvx2;
    int offset;
    int length;
    bool opens;
  } cases[] = {
      {"zvx2 block shorter than the header", true, zvx2At, 20, false},
      {"zvx2 block of no bytes", true, zvx2At, 0, false},
      {"zvx2 block one byte short", true, zvx2At, int(zvx2.size()) - 1, false},
      {"zvx2 block past the file's end", true, int(container.size()) - 10, 100, false},
      {"zvx2 block at a negative offset", true, -4, 100, false},
      {"z3d2 block cut inside its last line", false, z3d2At, int(z3d2.size()) - 3, true},
      {"z3d2 block cut inside its header", false, z3d2At, 30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded l = LoadBlock(c.zvx2, file, c.offset, c.length);
    EXPECT_EQ(c.opens, l.opened);
    // No case may read successfully, and none may close the caller's file.
    EXPECT_FALSE(l.read);
    EXPECT_TRUE(file->IsOpen());
  }
  file->Close();
  file->Release();
}

TEST_F(LoaderTest, MalformedFilesAreRefusedCleanly) {
  int n = 0;
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.name);
    // A counter makes every file name unique, while the extension taken from the case name chooses
    // the reader.
    std::string file = "bad" + std::to_string(n++) + (std::string(c.name).find(".zvx2") != std::string::npos ? ".zvx2" : ".z3d2");
    const Loaded l = Load(this->Write(file, c.make()));
    if (c.refusedByOpen) {
      EXPECT_FALSE(l.opened);
    } else {
      EXPECT_TRUE(l.opened);
      EXPECT_FALSE(l.read);
    }
  }
}

TEST_F(LoaderTest, WrongBufferSizeIsAFatalAssertion) {
  const std::string path = this->Write("tri.zvx2", Zvx2Bytes(Triangle()));
  // The triangle has 9 floats of vertex data, but only an 8-float buffer is offered. ReadVertices
  // must stop with an assertion rather than write past the buffer, and the death output must show
  // the assertion banner.
  EXPECT_DEATH(
      {
        zZvx2Loader loader;
        loader.SetFilename(path.c_str());
        loader.Open(zFileServer2::Instance());
        float buf[8];
        loader.ReadVertices(buf, int(sizeof(buf)));
      },
      kAssertBanner);
}

}  // namespace
}  // namespace meshtest
