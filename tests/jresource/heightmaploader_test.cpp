// Heightmap terrain: plain meshes from a heightmap and splat pair, refused
// names, maps and settings, and level-of-detail windows whose refreshed
// buffers must equal those of a loader built afresh at the same centre.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx2/zmesh2.h"
#include "jresource/jheightmaploader.h"
#include "jresource_fixture.h"
#include "kernel/zscriptserver.h"
#include "physics/tgawriter.h"

namespace {

// A TGA whose pixel i has the 4 bytes px[4i..4i+3].
std::string Image(int w, int h, const std::vector<unsigned char>& px) { return ptest::Tga(w, h, px); }

// A w x h image whose pixel (c, r) is f(c, r) (4 bytes).
template <class F>
std::string Pattern(int w, int h, F f) {
  // Pixels are appended row by row, left to right, so pixel (c, r) starts at byte 4 * (r * w + c),
  // matching the layout Image expects.
  std::vector<unsigned char> px;
  for (int r = 0; r < h; r++) {
    for (int c = 0; c < w; c++) {
      const std::vector<unsigned char> p = f(c, r);
      px.insert(px.end(), p.begin(), p.end());
    }
  }
  return Image(w, h, px);
}

// Each helper creates its objects on the fixture's kernel server, and each test's meshes load
// through a loader path. Plain tests use the default one; LOD tests set levels first and move
// centres after the load.
class HeightmapTest : public JResourceTest {
 protected:
  jHeightmapLoader* NewLoader(const char* path) {
    // If the kernel object is not a jHeightmapLoader the cast yields null; the EXPECT records the
    // failure and null is still returned.
    auto* l = dynamic_cast<jHeightmapLoader*>(this->ks->New("jheightmaploader", path));
    EXPECT_NE(nullptr, l);
    return l;
  }
  // A mesh named `name` loaded through the loader at `loader` (caller releases).
  zMesh2* Terrain(const std::string& name, const char* rsrc, const char* loader = "/sys/loaders/hm") {
    // The mesh's file name is the heightmap and splat pair joined by bars, read by the loader at
    // `loader`. Load runs only on a created mesh; callers judge the outcome with IsValid.
    zMesh2* mesh = this->NewMesh(rsrc, name.c_str(), loader);
    if (mesh) mesh->Load();
    return mesh;
  }
  // A LOD loader with one level per (window, scale) pair.
  jHeightmapLoader* LodLoader(const char* path, const std::vector<std::pair<int, int>>& levels) {
    jHeightmapLoader* l = NewLoader(path);
    if (!l) return nullptr;
    // LOD must be on before SetNumLevels, which is refused while it is off (see
    // UnsafeSettingsAreRefusedWithALogLine).
    l->SetLodEnabled(true);
    l->SetNumLevels(int(levels.size()));
    for (size_t i = 0; i < levels.size(); i++) {
      // Windows are square: width and height both take the pair's first value, and level i takes
      // pair i.
      l->SetWindowSize(int(i), levels[i].first, levels[i].first);
      l->SetScale(int(i), levels[i].second);
    }
    return l;
  }
  // A w x h heightmap and splat pair whose pixels vary with position; the mesh name.
  std::string Pair(int w, int h) {
    // Heights vary as c * 7 + r * 13, wrapped to a byte by the cast; pixel (3, 2) gets 21 + 26 =
    // 47.
    const std::string hm = Write("h.tga", Pattern(w, h, [](int c, int r) {
      return std::vector<unsigned char>{(unsigned char)(c * 7 + r * 13), 0, 0, 255};
    }));
    // Splat bytes differ per pixel too (column, row, their xor, and (c + r) & 3), so a window read
    // from the wrong place shows up in the vertex colours.
    const std::string sp = Write("s.tga", Pattern(w, h, [](int c, int r) {
      return std::vector<unsigned char>{(unsigned char)c, (unsigned char)r, (unsigned char)(c ^ r), (unsigned char)((c + r) & 3)};
    }));
    return hm + "|" + sp;
  }
};

// With grid scale 2 and height scale 0.5, vertex (c, r) sits at x = (c - 1) * 2 and z = (r - 1) *
// 2, at y = (first byte - 128) * 0.5. Its 7 floats are x, y, z and four splat weights.
TEST_F(HeightmapTest, PlainThreeByThreeGivesNineVerticesCentredWithHeightsFromTheFirstByte) {
  jHeightmapLoader* l = NewLoader("/sys/loaders/hm");
  l->SetHeightScale(0.5f);
  l->SetGridScale(2.0f);
  std::vector<unsigned char> h, s;
  const unsigned char heights[9] = {128, 0, 255, 10, 20, 30, 40, 50, 60};
  // Only the first byte of each heightmap pixel gives the height; the other three are 9 to show
  // they are ignored.
  for (unsigned char b : heights) h.insert(h.end(), {b, 9, 9, 9});
  for (int i = 0; i < 9; i++) s.insert(s.end(), {0, 0, 255, 0});
  const std::string name = Write("h3.tga", Image(3, 3, h)) + "|" + Write("s3.tga", Image(3, 3, s));
  zMesh2* mesh = Terrain(name, "plain3");
  ASSERT_TRUE(mesh->IsValid()) << this->log.text;
  // A plain load closes both images once the mesh is built, unlike a LOD load
  // (LodWindowsRefreshOnlyWhatEntered), which keeps them open.
  EXPECT_FALSE(l->AreImagesOpen());
  EXPECT_EQ(9, mesh->GetNumVertices());
  // A 3 x 3 map has 2 x 2 quads of two triangles each: 4 * 6 = 24 indices in one group.
  EXPECT_EQ(24, mesh->GetNumIndices());
  EXPECT_EQ(zMesh2::Coord | zMesh2::Color, mesh->GetVertexComponents());
  ASSERT_EQ(1, mesh->GetNumGroups());
  EXPECT_EQ(24, mesh->GetGroupAt(0).GetNumIndices());
  const std::vector<float> v = Vertices(mesh);
  EXPECT_FLOAT_EQ(0.0f, v[4 * 7 + 0]) << "the middle vertex lies at x = 0";
  EXPECT_FLOAT_EQ(0.0f, v[4 * 7 + 2]) << "and z = 0";
  // Vertex 0 is column 0: x = (0 - 1) * 2 = -2. Vertex 8 is row 2: z = (2 - 1) * 2 = 2, so z grows
  // with the row.
  EXPECT_FLOAT_EQ(-2.0f, v[0]);
  EXPECT_FLOAT_EQ(2.0f, v[8 * 7 + 2]);
  EXPECT_FLOAT_EQ(0.0f, v[0 * 7 + 1]) << "byte 128";
  EXPECT_FLOAT_EQ(-128.0f * 0.5f, v[1 * 7 + 1]) << "byte 0";
  EXPECT_FLOAT_EQ(127.0f * 0.5f, v[2 * 7 + 1]) << "byte 255";
  const std::vector<unsigned short> idx = Indices(mesh);
  // Vertices are numbered r * 3 + c, so the first quad joins (0,0), (0,1), (1,1) and (1,0) as two
  // triangles.
  const std::vector<unsigned short> firstQuad = {0, 3, 4, 1, 0, 4};
  EXPECT_EQ(firstQuad, std::vector<unsigned short>(idx.begin(), idx.begin() + 6));
  EXPECT_EQ(8, idx.back());
  mesh->Release();
}

// Each weight is its byte over the sum of the four bytes, with the first three bytes taken in
// reverse order. {10, 20, 30, 40} sums to 100 and gives 0.3, 0.2, 0.1, 0.4; an all-zero pixel
// gives all weight to the first channel.
TEST_F(HeightmapTest, SplatPixelsBecomeWeightsSummingToOne) {
  struct Case {
    std::vector<unsigned char> pixel;
    float rgba[4];
  } cases[] = {
      {{0, 0, 255, 0}, {1, 0, 0, 0}},
      {{64, 64, 64, 64}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {{0, 0, 0, 0}, {1, 0, 0, 0}},
      {{10, 20, 30, 40}, {0.3f, 0.2f, 0.1f, 0.4f}},
      {{0, 0, 0, 7}, {0, 0, 0, 1}},
  };
  // The loader is only needed to exist at the default path Terrain loads through.
  NewLoader("/sys/loaders/hm");
  int n = 0;
  for (const Case& c : cases) {
    std::vector<unsigned char> s;
    for (int i = 0; i < 4; i++) s.insert(s.end(), c.pixel.begin(), c.pixel.end());
    const std::string tag = std::to_string(n++);
    // Each case has its own files and resource name, tagged with its index; all four splat pixels
    // are the case's pixel.
    const std::string name = Write("h" + tag + ".tga", ptest::GreyTga(2, 2, {1, 2, 3, 4})) + "|" + Write("s" + tag + ".tga", Image(2, 2, s));
    zMesh2* mesh = Terrain(name, ("splat" + tag).c_str());
    ASSERT_TRUE(mesh->IsValid()) << this->log.text;
    const std::vector<float> v = Vertices(mesh);
    // Only vertex 0 is checked; its weights start at float 3, after x, y, z.
    for (int k = 0; k < 4; k++) EXPECT_NEAR(c.rgba[k], v[3 + k], 1e-6) << "case " << tag << " channel " << k;
    mesh->Release();
  }
}

TEST_F(HeightmapTest, RefusedNamesAndMapsLeaveBothImagesClosed) {
  jHeightmapLoader* l = NewLoader("/sys/loaders/hm");
  // 257 x 256 is 65792 vertices, more than 16-bit indices can address, though each side alone is
  // small.
  const std::string big = Write("big.tga", Image(257, 256, std::vector<unsigned char>(257 * 256 * 4, 5)));
  struct Case {
    std::string name;
    const char* logged;
  } cases[] = {
      {Write("w.tga", ptest::GreyTga(4, 2, std::vector<unsigned char>(8, 1))) + "|" +
           Write("t.tga", ptest::GreyTga(4, 4, std::vector<unsigned char>(16, 1))),
       "of different dimensions"},
      {Write("only.tga", ptest::GreyTga(2, 2, {1, 2, 3, 4})), "Given splat filename"},
      {this->dir + "/missing.tga|" + this->dir + "/only.tga", "Given heightmap filename"},
      {this->dir + "/only.tga|" + this->dir + "/missing.tga", "Given splat filename"},
      {Write("one.tga", ptest::GreyTga(1, 1, {1})) + "|" + this->dir + "/one.tga", "below 2 x 2"},
      {Write("row.tga", ptest::GreyTga(5, 1, {1, 2, 3, 4, 5})) + "|" + this->dir + "/row.tga", "below 2 x 2"},
      {big + "|" + big, "16-bit indices"},
      {"|||", "Given heightmap filename"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The log is cleared per case, so Has sees only this load's lines.
    this->log.text.clear();
    zMesh2* mesh = Terrain(c.name, ("bad" + std::to_string(n++)).c_str());
    EXPECT_FALSE(mesh->IsValid()) << c.name;
    // Every refusal, whichever check fails, must leave both images closed and no data loaded.
    EXPECT_FALSE(l->AreImagesOpen()) << c.name;
    EXPECT_FALSE(l->IsDataLoaded()) << c.name;
    EXPECT_TRUE(this->log.Has(c.logged)) << c.name << ": " << this->log.text;
    mesh->Release();
  }
}

// Runs of bars count as one separator, a leading bar is skipped, and a third path is never opened,
// since nothing.tga does not exist yet the load succeeds.
TEST_F(HeightmapTest, NamesSplitAtRunsOfBarsAndIgnoreAThirdPath) {
  NewLoader("/sys/loaders/hm");
  const std::string a = Write("a.tga", ptest::GreyTga(2, 2, {200, 200, 200, 200}));
  const std::string b = Write("b.tga", Image(2, 2, std::vector<unsigned char>(16, 0)));
  const std::string names[] = {a + "||" + b, "|" + a + "|" + b, a + "|" + b + "|" + this->dir + "/nothing.tga"};
  int n = 0;
  for (const std::string& name : names) {
    zMesh2* mesh = Terrain(name, ("split" + std::to_string(n++)).c_str());
    ASSERT_TRUE(mesh->IsValid()) << name << ": " << this->log.text;
    const std::vector<float> v = Vertices(mesh);
    // Byte 200 at the default height scale 1 gives (200 - 128) * 1 = 72; b's all-zero splat puts
    // weight 1 on the first channel.
    EXPECT_FLOAT_EQ(72.0f, v[1]) << "heights from a: " << name;
    EXPECT_FLOAT_EQ(1.0f, v[3]) << "weights from b (all zero): " << name;
    mesh->Release();
  }
}

TEST_F(HeightmapTest, UnsafeSettingsAreRefusedWithALogLine) {
  jHeightmapLoader* l = NewLoader("/sys/loaders/hm");
  // Refused while LOD is off, so the count stays 0; -3 below is refused too.
  l->SetNumLevels(2);
  EXPECT_TRUE(this->log.Has("only valid when LOD is enabled"));
  EXPECT_EQ(0, l->GetNumLevels());
  l->SetLodEnabled(true);
  l->SetNumLevels(-3);
  EXPECT_EQ(0, l->GetNumLevels());
  // The valid baseline every refused case below must leave unchanged: one 4 x 4 level at scale 2,
  // grid and height scales 1.
  l->SetNumLevels(1);
  l->SetWindowSize(0, 4, 4);
  l->SetScale(0, 2);
  struct Case {
    void (*apply)(jHeightmapLoader*);
    const char* logged;
  } cases[] = {
      {[](jHeightmapLoader* x) { x->SetNumLevels(-1); }, "is negative"},
      {[](jHeightmapLoader* x) { x->SetScale(0, 0); }, "is below 1"},
      {[](jHeightmapLoader* x) { x->SetScale(0, -4); }, "is below 1"},
      {[](jHeightmapLoader* x) { x->SetWindowSize(0, 1, 8); }, "below 2 x 2"},
      {[](jHeightmapLoader* x) { x->SetWindowSize(0, 8, 0); }, "below 2 x 2"},
      {[](jHeightmapLoader* x) { x->SetGridScale(0.0f); }, "grid scale"},
      {[](jHeightmapLoader* x) { x->SetGridScale(INFINITY); }, "grid scale"},
      {[](jHeightmapLoader* x) { x->SetGridScale(NAN); }, "grid scale"},
      {[](jHeightmapLoader* x) { x->SetHeightScale(NAN); }, "height scale"},
  };
  for (const Case& c : cases) {
    this->log.text.clear();
    c.apply(l);
    EXPECT_TRUE(this->log.Has(c.logged)) << c.logged << ": " << this->log.text;
    ASSERT_EQ(1, l->GetNumLevels());
    EXPECT_EQ(4, l->GetLevel(0)->windowWidth);
    EXPECT_EQ(4, l->GetLevel(0)->windowHeight);
    EXPECT_EQ(2, l->GetLevel(0)->scale);
    EXPECT_FLOAT_EQ(1.0f, l->GetGridScale());
    EXPECT_FLOAT_EQ(1.0f, l->GetHeightScale());
  }
  // Level indices outside 0..count-1 are ignored without changing level 0.
  l->SetScale(-1, 3);
  l->SetWindowSize(5, 3, 3);
  EXPECT_EQ(2, l->GetLevel(0)->scale) << "unknown levels are ignored";

  // A window larger than the map at its scale, and level sets beyond 16-bit indices, refuse the load.
  l->SetWindowSize(0, 5, 4);  // 10 pixels across an 8-pixel map
  // At scale 2 the 5-wide window spans 10 pixels of an 8-pixel map, so the load is refused and the
  // images stay closed.
  this->log.text.clear();
  zMesh2* mesh = Terrain(Pair(8, 8), "toowide");
  EXPECT_FALSE(mesh->IsValid());
  EXPECT_FALSE(l->AreImagesOpen());
  EXPECT_TRUE(this->log.Has("does not fit")) << this->log.text;
  mesh->Release();
  // Two 200 x 200 windows need 2 * 200 * 200 = 80000 vertices, past the 16-bit index limit, so the
  // load fails with that count logged.
  l->SetNumLevels(2);
  l->SetWindowSize(0, 200, 200);
  l->SetWindowSize(1, 200, 200);
  this->log.text.clear();
  const std::string grey = Write("g.tga", Image(200, 200, std::vector<unsigned char>(200 * 200 * 4, 3)));
  mesh = Terrain(grey + "|" + grey, "toomany");
  EXPECT_FALSE(mesh->IsValid());
  EXPECT_TRUE(this->log.Has("80000 vertices")) << this->log.text;
  mesh->Release();
  // LOD on with zero levels also refuses the load.
  l->SetNumLevels(0);
  mesh = Terrain(grey + "|" + grey, "nolevels");
  EXPECT_FALSE(mesh->IsValid());
  mesh->Release();
}

TEST_F(HeightmapTest, LodWindowsRefreshOnlyWhatEntered) {
  // Two 8 x 8 windows: level 0 reads every pixel, level 1 every second pixel.
  jHeightmapLoader* l = LodLoader("/sys/loaders/hm", {{8, 1}, {8, 2}});
  // A centre set before any load is ignored, and level 2 does not exist, so GetLevel gives null.
  l->SetCenter(1, 0.0f, 0.0f);
  EXPECT_EQ(nullptr, l->GetLevel(2));
  EXPECT_FALSE(l->GetLevel(1)->hasCenter) << "no load yet: nothing happens";
  zMesh2* mesh = Terrain(Pair(32, 32), "lod");
  ASSERT_TRUE(mesh->IsValid()) << this->log.text;
  EXPECT_TRUE(l->AreImagesOpen());
  // Level 0 fills vertices 0..63 and level 1 starts at 64, giving 128; each level has 7 * 7 quads
  // of 6 indices, 294 indices.
  EXPECT_EQ(128, mesh->GetNumVertices());
  EXPECT_EQ(2 * (2 * 8 - 2) * (8 - 1) * 3, mesh->GetNumIndices());
  EXPECT_EQ(128, l->GetVerticesWritten());
  EXPECT_EQ(64, l->GetLevel(1)->firstVertex);

  l->SetCenter(0, 0.0f, 0.0f);
  l->SetCenter(1, 0.0f, 0.0f);
  l->Update();
  // Origins put the window's middle on the map's middle: the map is 32 / scale level columns wide,
  // and half of that minus half the window is the first column.
  EXPECT_EQ(12, l->GetLevel(0)->originCol) << "32 / 2 - 8 / 2";
  EXPECT_EQ(4, l->GetLevel(1)->originCol) << "32 / 4 - 8 / 2";
  // GetVerticesWritten only grows, so differences count what each Update rewrote.
  const long long before = l->GetVerticesWritten();
  // Moving x by 1 at scale 1 shifts the origin one column, so only the 8 vertices of the new
  // column are written.
  l->SetCenter(0, 1.0f, 0.0f);
  l->Update();
  EXPECT_EQ(13, l->GetLevel(0)->originCol);
  EXPECT_EQ(before + 8, l->GetVerticesWritten()) << "one level step: one column of windowHeight vertices";
  l->SetCenter(1, 2.0f, 0.0f);
  l->Update();
  EXPECT_EQ(before + 16, l->GetVerticesWritten()) << "level 1's step is 2 pixels";
  // Only the last centre before an Update counts: z -2 is two rows from 0, 16 vertices, not 8 +
  // 16.
  l->SetCenter(0, 1.0f, -1.0f);
  l->SetCenter(0, 1.0f, -2.0f);
  l->Update();
  EXPECT_EQ(before + 32, l->GetVerticesWritten()) << "two rows moved before one update";
  // z from -2 to 9 is 11 rows, more than the 8-row window, so all 64 vertices are rewritten: 32 +
  // 64 = 96.
  l->SetCenter(0, 1.0f, 9.0f);
  l->Update();
  EXPECT_EQ(before + 96, l->GetVerticesWritten()) << "a move beyond the window rewrites all of it";
  l->Update();
  EXPECT_EQ(before + 96, l->GetVerticesWritten()) << "nothing moved";
  // A jump of more than a window, then a step back before the update: the whole window is rewritten.
  l->SetCenter(0, 12.0f, 9.0f);
  l->SetCenter(0, 11.0f, 9.0f);
  l->Update();
  EXPECT_EQ(before + 160, l->GetVerticesWritten());
  EXPECT_EQ(23, l->GetLevel(0)->originCol);

  this->log.text.clear();
  // The origin is clamped so the window's last column is the map's last, and the log gives the
  // requested coordinate.
  l->SetCenter(0, 1000.0f, 0.0f);
  l->Update();
  EXPECT_EQ(32 - 8, l->GetLevel(0)->originCol) << "the last column sits on the map's last one";
  EXPECT_TRUE(this->log.Has("center X coord 1000.000000 is outside of the bounds of the map data, bounding it to max width value."))
      << this->log.text;
  // SetCenter alone, without Update, already clamps the origin row to 0 and logs.
  l->SetCenter(0, 0.0f, -1.0e30f);
  EXPECT_EQ(0, l->GetLevel(0)->originRow);
  EXPECT_TRUE(this->log.Has("bounding it to min height value."));
  mesh->Release();
}

TEST_F(HeightmapTest, CoarserLevelsLeaveAHoleOfDegenerateTrianglesWhereTheFinerLies) {
  jHeightmapLoader* l = LodLoader("/sys/loaders/hm", {{17, 1}, {17, 2}});
  zMesh2* mesh = Terrain(Pair(64, 64), "holes");
  ASSERT_TRUE(mesh->IsValid()) << this->log.text;
  l->SetCenter(0, 3.0f, -5.0f);
  l->SetCenter(1, 3.0f, -5.0f);
  l->Update();
  // 17 x 17 windows have 16 * 16 quads, 6 indices each: 1536 indices per level.
  const int perLevel = (2 * 17 - 2) * (17 - 1) * 3;
  ASSERT_EQ(2 * perLevel, mesh->GetNumIndices());
  const std::vector<unsigned short> idx = Indices(mesh);
  int holes[2] = {0, 0};
  for (int level = 0; level < 2; level++) {
    // A hole is a quad whose six indices are all 0; any other quad must use only its own level's
    // 289 (17 * 17) vertices.
    for (int q = 0; q < perLevel / 6; q++) {
      const unsigned short* t = &idx[size_t(level * perLevel + q * 6)];
      bool zero = true;
      for (int n = 0; n < 6; n++) zero = zero && 0 == t[n];
      holes[level] += zero ? 1 : 0;
      if (!zero) {
        for (int n = 0; n < 6; n++) {
          EXPECT_GE(t[n], level * 289);
          EXPECT_LT(t[n], (level + 1) * 289);
        }
      }
    }
  }
  // The finest level has no hole; level 1's hole is 5 x 5 quads under level 0.
  EXPECT_EQ(0, holes[0]);
  // Margins trunc(17/2 - (17/2) * 0.5 + 2) = 6: quads 6..10 across and down.
  EXPECT_EQ(25, holes[1]);
  mesh->Release();
}

// A window that reaches past the map's edge is held at it and says so once; it says so again only after it
// has been free. A window that only touches the edge is not held.
TEST_F(HeightmapTest, AHeldWindowIsLoggedOnceUntilItIsFreeAgain) {
  // A 17-wide window on a 64-pixel map has its last origin at 64 - 17 = 47; x = 23 gives exactly
  // 47, touching but not held.
  jHeightmapLoader* l = LodLoader("/sys/loaders/hm", {{17, 1}});
  zMesh2* mesh = Terrain(Pair(64, 64), "held");
  ASSERT_TRUE(mesh->IsValid()) << this->log.text;
  // Level 0's first column is trunc(x) + 32 - 8: held at 47 from x = 24 on, at 0 below x = -24.
  struct Step {
    float x, z;
    int lines;  // new lines about holding the window
    int col, row;
  };
  // Moving from one held edge to the other logs nothing new; only a free position in between
  // re-arms the line, and x and z are held and logged apart.
  const Step steps[] = {
      {23, 0, 0, 47, 24},    // touches the edge: free
      {24, 0, 1, 47, 24},    // held along x
      {40, 0, 0, 47, 24},    // still held: no more lines
      {1.0e6f, 0, 0, 47, 24},
      {-30, 0, 0, 0, 24},    // from one edge to the other without being free
      {0, 0, 0, 24, 24},     // free
      {30, 0, 1, 47, 24},    // held again after being free
      {30, 30, 1, 47, 47},   // now held along z as well
      {30, 31, 0, 47, 47},
      {0, 0, 0, 24, 24},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.x) + " " + std::to_string(s.z));
    this->log.text.clear();
    l->SetCenter(0, s.x, s.z);
    l->Update();
    // Counts every bounds line the Update logged since the clear.
    size_t lines = 0;
    for (size_t at = this->log.text.find("is outside of the bounds"); at != std::string::npos;
         at = this->log.text.find("is outside of the bounds", at + 1))
      lines++;
    EXPECT_EQ(size_t(s.lines), lines) << this->log.text;
    EXPECT_EQ(s.col, l->GetLevel(0)->originCol);
    EXPECT_EQ(s.row, l->GetLevel(0)->originRow);
  }
  mesh->Release();
}

// The coarser level's hole lies inside the finer window wherever either is held at the map's edge, so that no
// part of the terrain goes undrawn; the hole keeps its size where both are free or held alike.
TEST_F(HeightmapTest, TheCoarserHoleFollowsAFinerWindowHeldAtTheEdge) {
  // Level 1 at scale 2 spans 34 pixels, so its origin is clamped from x = 16; level 0 only from x
  // = 24.
  jHeightmapLoader* l = LodLoader("/sys/loaders/hm", {{17, 1}, {17, 2}});
  zMesh2* mesh = Terrain(Pair(64, 64), "heldholes");
  ASSERT_TRUE(mesh->IsValid()) << this->log.text;
  // Level 1 is held from x = 16 (z = 16) on, level 0 from 24: between them only the coarse one is held.
  const float centres[][2] = {{0, 0}, {20, 0}, {-20, 0}, {0, 20}, {0, -21}, {20, -20}, {30, 0}, {-40, 40}};
  const int W = 17, perLevel = (2 * W - 2) * (W - 1) * 3;
  for (const auto& c : centres) {
    SCOPED_TRACE(std::to_string(c[0]) + " " + std::to_string(c[1]));
    l->SetCenter(0, c[0], c[1]);
    l->SetCenter(1, c[0], c[1]);
    l->Update();
    const std::vector<unsigned short> idx = Indices(mesh);
    ASSERT_EQ(size_t(2 * perLevel), idx.size());
    // References into the loader's levels, taken after each Update.
    const jHeightmapLoader::Level& fine = *l->GetLevel(0);
    const jHeightmapLoader::Level& coarse = *l->GetLevel(1);
    // The finer window's pixels.
    const int fx0 = fine.originCol, fx1 = fine.originCol + W - 1, fz0 = fine.originRow, fz1 = fine.originRow + W - 1;
    int holes = 0;
    for (int q = 0; q < perLevel / 6; q++) {
      const unsigned short* t = &idx[size_t(perLevel + q * 6)];
      bool zero = true;
      for (int n = 0; n < 6; n++) zero = zero && 0 == t[n];
      if (!zero) continue;
      holes++;
      // Quad q spans level columns origin + k - 1 .. origin + k and rows origin + j .. origin + j + 1.
      const int j = q / (W - 1), k = q % (W - 1) + 1;
      // Coarse level columns and rows are times 2 in pixels, the finer level's units at scale 1.
      const int px0 = (coarse.originCol + k - 1) * 2, px1 = (coarse.originCol + k) * 2;
      const int pz0 = (coarse.originRow + j) * 2, pz1 = (coarse.originRow + j + 1) * 2;
      EXPECT_TRUE(fx0 <= px0 && px1 <= fx1 && fz0 <= pz0 && pz1 <= fz1)
          << "a hole quad at pixels " << px0 << ".." << px1 << " x " << pz0 << ".." << pz1 << " outside the finer window "
          << fx0 << ".." << fx1 << " x " << fz0 << ".." << fz1;
    }
    // Quads 6..10 across and down where the windows keep their common centre; at least a 4 x 4 hole elsewhere.
    if (0 == c[0] && 0 == c[1]) {
      EXPECT_EQ(25, holes);
    }
    EXPECT_GE(holes, 16);
  }
  mesh->Release();
}

TEST_F(HeightmapTest, ScriptCommandsConfigureTheLoader) {
  NewLoader("/sys/loaders/hm");
  zString result;
  // Run gives false on a script error and leaves the message in result; the commands reach the
  // same object NewLoader made.
  ASSERT_TRUE(this->tcl->Run(
      "/sys/loaders/hm.setgridscale 2.5; /sys/loaders/hm.setheightscale 0.25; /sys/loaders/hm.enablelod true;"
      "/sys/loaders/hm.setnumlevels 2; /sys/loaders/hm.setwindowsize 1 6 4; /sys/loaders/hm.setscale 1 3",
      result))
      << result.Get();
  auto* l = dynamic_cast<jHeightmapLoader*>(this->ks->Lookup("/sys/loaders/hm"));
  EXPECT_TRUE(l->GetLodEnabled());
  EXPECT_EQ(2, l->GetNumLevels());
  EXPECT_EQ(6, l->GetLevel(1)->windowWidth);
  EXPECT_EQ(4, l->GetLevel(1)->windowHeight);
  EXPECT_EQ(3, l->GetLevel(1)->scale);
  // Getters return text, parsed back to float.
  ASSERT_TRUE(this->tcl->Run("/sys/loaders/hm.getgridscale", result));
  EXPECT_FLOAT_EQ(2.5f, float(std::atof(result.Get())));
  ASSERT_TRUE(this->tcl->Run("/sys/loaders/hm.getheightscale", result));
  EXPECT_FLOAT_EQ(0.25f, float(std::atof(result.Get())));
}

// After any sequence of moves, updates and scale changes, the buffers equal those of a loader built
// afresh with the final settings and centred at the final centres.
TEST_F(HeightmapTest, RandomMoveSequencesMatchAFreshLoaderByteForByte) {
  const std::string name = Pair(64, 48);
  // A fixed seed makes a failing sequence repeat; trace records its steps for the failure message.
  std::mt19937 rng(20261214u);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int scales[] = {1, 2, 4};
  for (int seq = 0; seq < 3000; seq++) {
    this->log.text.clear();
    // Windows of 2..9 at scales 1, 2 and 4; the widest, 9 * 4 = 36 pixels, fits the 48-pixel rows.
    std::vector<std::pair<int, int>> cfg = {{uni(2, 9), 1}, {uni(2, 9), 2}, {uni(2, 9), 4}};
    jHeightmapLoader* l = LodLoader("/sys/loaders/hm", cfg);
    zMesh2* mesh = Terrain(name, "moving");
    ASSERT_TRUE(mesh->IsValid()) << this->log.text;
    const int steps = uni(1, 12);
    std::string trace;
    for (int s = 0; s < steps; s++) {
      // Of 20 ops, 12 move a centre, 4 update, and one each changes grid scale, height scale, a
      // window size or a scale.
      const int op = uni(0, 19);
      if (op < 12) {
        // x reaches ±50 and z ±40, beyond the map's half sizes 32 and 24, so clamping is
        // exercised.
        const float x = float(uni(-500, 500)) / 10.0f, z = float(uni(-400, 400)) / 10.0f;
        // Levels -1 and 3 do not exist and must leave everything as it was.
        const int level = uni(-1, 3);
        l->SetCenter(level, x, z);
        trace += "C" + std::to_string(level) + "(" + std::to_string(x) + "," + std::to_string(z) + ") ";
        // One time in three a second centre follows before any Update, as in a jump then a step
        // back.
        if (uni(0, 2) == 0) {
          const float x2 = x + float(uni(-20, 20)), z2 = z + float(uni(-20, 20));
          l->SetCenter(level, x2, z2);
          trace += "C" + std::to_string(level) + "(" + std::to_string(x2) + "," + std::to_string(z2) + ") ";
        }
      } else if (op < 16) {
        l->Update();
        trace += "U ";
      } else if (op == 16) {
        const float g = float(uni(1, 4)) * 0.5f;
        l->SetGridScale(g);
        trace += "G" + std::to_string(g) + " ";
      } else if (op == 17) {
        const float g = float(uni(-4, 4)) * 0.25f;
        l->SetHeightScale(g);
        trace += "H" + std::to_string(g) + " ";
      } else if (op == 18) {
        const int level = uni(0, 2);
        const int a = uni(2, 9), b = uni(2, 9);
        l->SetWindowSize(level, a, b);
        trace += "W" + std::to_string(level) + "(" + std::to_string(a) + "," + std::to_string(b) + ") ";
      } else {
        const int a = uni(0, 2), b = scales[uni(0, 2)];
        l->SetScale(a, b);
        trace += "S" + std::to_string(a) + "(" + std::to_string(b) + ") ";
      }
    }
    // A last Update applies pending centres before the comparison.
    l->Update();
    ASSERT_TRUE(mesh->IsValid()) << this->log.text;

    // A separate path keeps the reference loader's settings apart from l's.
    jHeightmapLoader* fresh = NewLoader("/sys/loaders/fresh");
    fresh->SetGridScale(l->GetGridScale());
    fresh->SetHeightScale(l->GetHeightScale());
    fresh->SetLodEnabled(true);
    fresh->SetNumLevels(3);
    for (int i = 0; i < 3; i++) {
      fresh->SetWindowSize(i, l->GetLevel(i)->windowWidth, l->GetLevel(i)->windowHeight);
      fresh->SetScale(i, l->GetLevel(i)->scale);
    }
    zMesh2* ref = Terrain(name, "fresh", "/sys/loaders/fresh");
    ASSERT_TRUE(ref->IsValid()) << this->log.text;
    for (int i = 0; i < 3; i++) {
      // Only levels that received a centre are centred, since the others must match a never-moved
      // level.
      if (l->GetLevel(i)->hasCenter) fresh->SetCenter(i, l->GetLevel(i)->centerX, l->GetLevel(i)->centerZ);
    }
    fresh->Update();
    for (int i = 0; i < 3; i++) {
      ASSERT_EQ(fresh->GetLevel(i)->originCol, l->GetLevel(i)->originCol) << "sequence " << seq;
      ASSERT_EQ(fresh->GetLevel(i)->originRow, l->GetLevel(i)->originRow) << "sequence " << seq;
    }
    ASSERT_EQ(ref->GetNumVertices(), mesh->GetNumVertices());
    ASSERT_EQ(ref->GetNumIndices(), mesh->GetNumIndices());
    const std::vector<float> va = Vertices(mesh), vb = Vertices(ref);
    // memcmp compares bytes, so even equal floats with different bits, such as -0 and 0, fail.
    ASSERT_EQ(0, std::memcmp(va.data(), vb.data(), va.size() * sizeof(float))) << "vertices, sequence " << seq << ": " << trace;
    const std::vector<unsigned short> ia = Indices(mesh), ib = Indices(ref);
    ASSERT_EQ(ia, ib) << "indices, sequence " << seq << ": " << trace;
    mesh->Release();
    ref->Release();
    // Both meshes and both loaders are released each sequence; the next sequence builds them
    // again.
    l->Release();
    fresh->Release();
  }
}

}  // namespace
