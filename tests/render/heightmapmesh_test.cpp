// The heightmap mesh component: its commands and root node, levels centred on
// the camera relative to the terrain entity, nothing drawn until both files
// are named (and the mesh named once), a missing loader or camera and a
// missing "fogColor" said once, only the changed vertex and index ranges
// sent to the device, the terrain whole again after a device loss, the demo
// terrain drawn on its collider near a camera anywhere along the world's
// edges, and (on OpenGL through the demo render path and the demo terrain
// data) the layer the splat map gives at a spot shown there.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/scriptcmd.h"
#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jheightmapmeshcomponent.h"
#include "entity/jodeserver.h"
#include "entity/jrenderserver.h"
#include "entity/jsector.h"
#include "gfx2/zd3d9mesh.h"
#include "jresource/jheightmaploader.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "physics/tgawriter.h"
#include "platform/zpdevice.h"
#include "platform/zpimage.h"
#include "render_fixture.h"
#include "scene/zshapenode.h"

namespace rendertest {
namespace {

const char* const kLoader = "/sys/loaders/lodheightmaploader";

// Occurrences of `what` in `text`.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class HeightmapMeshTest : public RenderTest {
 protected:
  // The scene on the demo render path (which has the "terrain" bucket), a sector, the collector and the render server.
  void Open(zpBackend backend, int w, int h) {
    OpenScene(backend, w, h, zpBackend::Recording == backend ? "ztestrecscene" : "zsceneserver",
              "proj:data/shaders/renderpath.xml");
    this->hall = this->em->NewSector("hall");
    this->em->NewServer("jvisiblecollector", "visible");
    this->render = dynamic_cast<jRenderServer*>(this->em->NewServer("jrenderserver", "render"));
    this->comp = dynamic_cast<jHeightmapMeshComponent*>(this->em->NewComponent("jheightmapmeshcomponent", "terrain"));
    ASSERT_NE(nullptr, this->comp);
  }
  // A size x size heightmap and splat pair in the test's folder; the mesh name "height|splat".
  std::string Maps(int size) {
    std::vector<unsigned char> grey, weights;
    for (int r = 0; r < size; r++) {
      for (int c = 0; c < size; c++) {
        const unsigned char g = (unsigned char)(100 + (c * 7 + r * 3) % 50);
        grey.insert(grey.end(), {g, g, g, 255});
        weights.insert(weights.end(), {(unsigned char)(c % 256), 40, (unsigned char)(r % 256), 10});
      }
    }
    this->heightFile = Write("height.tga", ptest::Tga(size, size, grey));
    this->splatFile = Write("splat.tga", ptest::Tga(size, size, weights));
    return this->heightFile + "|" + this->splatFile;
  }
  // The loader at the component's path with five levels of `window` x `window` vertices, scales 1 to 16.
  jHeightmapLoader* Loader(int window, const char* path = kLoader) {
    auto* l = dynamic_cast<jHeightmapLoader*>(this->ks->New("jheightmaploader", path));
    EXPECT_NE(nullptr, l);
    if (!l) return nullptr;
    l->SetLodEnabled(true);
    l->SetNumLevels(5);
    for (int i = 0; i < 5; i++) {
      l->SetWindowSize(i, window, window);
      l->SetScale(i, 1 << i);
    }
    return l;
  }
  // The terrain entity at `pos` carrying the component; the camera at `camPos`, made the camera entity.
  jEntity* World(const vector3& pos, const vector3& camPos) {
    this->cam = Camera(this->hall, camPos, 60.0f, 1000.0f);
    jEntity* e = this->em->NewEntity("land", this->hall, pos, vector3(800, 100, 800));
    EXPECT_TRUE(e->AddComponent("terrain"));
    SetCamera(this->cam);
    return e;
  }
  // Both files and a grid scale of 4 through the component's script commands.
  void Configure(float grid = 4.0f) {
    const std::string c = "/sys/servers/entity/components/terrain";
    Tcl(c + ".setheightmapfile \"" + this->heightFile + "\"");
    Tcl(c + ".setsplatfile \"" + this->splatFile + "\"");
    Tcl(c + ".setgridscale " + std::to_string(grid));
  }
  // Runs `n` frames of 0.02 s.
  void Frames(int n) {
    for (int i = 0; i < n; i++) this->em->Trigger(0.02f);
  }
  // The number of frames since the log was cleared whose scene attached the terrain.
  int TerrainAttaches() {
    int n = 0;
    for (const std::string& line : Lines({"scene.Attach"})) n += line == "scene.Attach rootnode" ? 1 : 0;
    return n;
  }
  zD3D9Mesh* Mesh() { return dynamic_cast<zD3D9Mesh*>(this->comp->GetRootNode()->GetMeshResource()); }

  jSector* hall = nullptr;
  jRenderServer* render = nullptr;
  jHeightmapMeshComponent* comp = nullptr;
  jEntity* cam = nullptr;
  std::string heightFile, splatFile;
};

TEST_F(HeightmapMeshTest, CommandsAndTheRootNode) {
  Open(zpBackend::Recording, 64, 48);
  const std::string c = "/sys/servers/entity/components/terrain";
  EXPECT_EQ(1.0f, std::stof(Tcl(c + ".getgridscale")));
  EXPECT_EQ(1.0f, std::stof(Tcl(c + ".getheightscale")));
  Tcl(c + ".setgridscale 2.5");
  EXPECT_EQ(2.5f, std::stof(Tcl(c + ".getgridscale"))) << "no squaring";
  Tcl(c + ".setheightscale 0.25");
  EXPECT_EQ(0.25f, this->comp->GetHeightScale());
  const char* layers[4] = {"tex:a.tga", "tex:b.tga", "tex:c.tga", "tex:d.tga"};
  for (int i = 0; i < 4; i++) Tcl(c + ".setmaterial" + std::to_string(i + 1) + " " + layers[i]);
  zShapeNode* node = this->comp->GetRootNode();
  ASSERT_NE(nullptr, node);
  EXPECT_STREQ("rootnode", node->GetName());
  EXPECT_EQ(this->comp, node->GetParent());
  const zShaderState::Param params[4] = {zShaderState::DiffMap0, zShaderState::DiffMap1, zShaderState::DiffMap2,
                                         zShaderState::DiffMap3};
  for (int i = 0; i < 4; i++) EXPECT_STREQ(layers[i], node->GetTexture(params[i])) << i;
  Tcl(c + ".setmaterial2 \"\"");
  EXPECT_STREQ("tex:b.tga", node->GetTexture(zShaderState::DiffMap1)) << "an empty name is refused";
  const zShaderArg* ambient = node->FindArg(zShaderState::MatAmbient);
  ASSERT_NE(nullptr, ambient);
  EXPECT_EQ(vector4(1, 1, 1, 1), ambient->GetVector4());
  EXPECT_EQ(nullptr, node->GetMesh());
  // The mesh usage after an attach: write-only on the pixel-shader feature sets.
  jEntity* e = this->em->NewEntity("land", this->hall, vector3(0, 0, 0), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("terrain"));
  const zGfxServer2::FeatureSet fs = this->gfx->GetFeatureSet();
  if (zGfxServer2::dx9 == fs || zGfxServer2::dx9flt == fs) {
    EXPECT_EQ(int(zMesh2::WriteOnly), node->GetMeshUsage());
  }
  EXPECT_EQ(node, e->GetRenderContext().GetRootNode());
}

// The class sits between the level-of-detail shapes and the skinned meshes in the entity package's order.
TEST_F(HeightmapMeshTest, RegisteredAtItsPlaceInTheEntityPackage) {
  std::vector<std::string> names;
  for (zHashNode* n = this->ks->GetClassList()->GetHead(); n; n = n->GetSucc()) names.push_back(n->GetName());
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("jdiscretelodshapecomponent"), at("jheightmapmeshcomponent"));
  EXPECT_LT(at("jheightmapmeshcomponent"), at("jskinnedmeshcomponent"));
  EXPECT_LT(at("jheightmapmeshcomponent"), long(names.size()));
  EXPECT_STREQ("jrenderablecomponent", this->ks->FindClass("jheightmapmeshcomponent")->GetSuperClass()->GetName());
}

TEST_F(HeightmapMeshTest, EveryLevelIsCentredOnTheCameraRelativeToTheTerrain) {
  Open(zpBackend::Recording, 64, 48);
  const std::string name = Maps(129);
  jHeightmapLoader* loader = Loader(4);
  ASSERT_NE(nullptr, loader);
  Configure(4.0f);
  World(vector3(10, 0, -20), vector3(110, 5, 40));
  // From the first frame that draws the terrain (the collector lists nothing in the very first; the mesh loads
  // in the one that draws it), then on.
  for (int later : {0, 2}) {
    SCOPED_TRACE(later ? "two frames later" : "the first frame that draws the terrain");
    if (later) Frames(later);
    for (int i = 0; i < 3 && !Mesh(); i++) Frames(1);
    ASSERT_NE(nullptr, Mesh()) << this->log.text;
    EXPECT_TRUE(Mesh()->IsValid());
    EXPECT_STREQ(name.c_str(), this->comp->GetRootNode()->GetMesh());
    EXPECT_EQ(0, this->comp->GetRootNode()->GetGroupIndex());
    EXPECT_EQ(4.0f, loader->GetGridScale()) << "the component's grid scale reaches the loader";
    const float* v = reinterpret_cast<const float*>(Mesh()->GetVertexBuffer()->GetData());
    for (int i = 0; i < 5; i++) {
      const jHeightmapLoader::Level* l = loader->GetLevel(i);
      ASSERT_NE(nullptr, l);
      EXPECT_TRUE(l->hasCenter) << i;
      EXPECT_EQ(100.0f, l->centerX) << i;
      EXPECT_EQ(60.0f, l->centerZ) << i;
      const int s = 1 << i;
      EXPECT_EQ(int(100.0f / (4.0f * s)) + 129 / (2 * s) - 2, l->originCol) << i;
      EXPECT_EQ(int(60.0f / (4.0f * s)) + 129 / (2 * s) - 2, l->originRow) << i;
      // The level's vertices surround the centre.
      float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
      for (int k = l->firstVertex; k < l->firstVertex + 16; k++) {
        minX = std::min(minX, v[k * 7]);
        maxX = std::max(maxX, v[k * 7]);
        minZ = std::min(minZ, v[k * 7 + 2]);
        maxZ = std::max(maxZ, v[k * 7 + 2]);
      }
      EXPECT_LE(minX, 100.0f) << i;
      EXPECT_GE(maxX, 100.0f) << i;
      EXPECT_LE(minZ, 60.0f) << i;
      EXPECT_GE(maxZ, 60.0f) << i;
    }
  }
  EXPECT_EQ(std::string::npos, this->log.text.find("is outside of the bounds")) << this->log.text;
}

TEST_F(HeightmapMeshTest, AHeightmapAloneDrawsNothingAndTheMeshIsNamedOnce) {
  Open(zpBackend::Recording, 64, 48);
  const std::string name = Maps(65);
  Loader(4);
  const std::string c = "/sys/servers/entity/components/terrain";
  Tcl(c + ".setheightmapfile \"" + this->heightFile + "\"");
  World(vector3(0, 0, 0), vector3(0, 5, 10));
  this->Rec()->ClearLog();
  Frames(3);
  EXPECT_EQ(0, TerrainAttaches());
  EXPECT_EQ(nullptr, this->comp->GetRootNode()->GetMesh());
  Tcl(c + ".setsplatfile \"" + this->splatFile + "\"");
  this->Rec()->ClearLog();
  Frames(2);
  EXPECT_EQ(2, TerrainAttaches());
  EXPECT_STREQ(name.c_str(), this->comp->GetRootNode()->GetMesh());
  ASSERT_NE(nullptr, Mesh());
  EXPECT_TRUE(Mesh()->IsValid()) << this->log.text;
  // A name given once stays.
  Tcl(c + ".setheightmapfile other.tga");
  Frames(1);
  EXPECT_STREQ(name.c_str(), this->comp->GetRootNode()->GetMesh());
}

TEST_F(HeightmapMeshTest, WithoutTheLoaderOrACameraNothingIsDrawnAndItIsSaidOnce) {
  Open(zpBackend::Recording, 64, 48);
  Maps(65);
  Configure(1.0f);
  jEntity* e = World(vector3(0, 0, 0), vector3(0, 5, 10));
  this->Rec()->ClearLog();
  Frames(3);
  EXPECT_EQ(0, TerrainAttaches());
  const std::string noLoader = "no heightmap loader at '/sys/loaders/lodheightmaploader'";
  EXPECT_EQ(1, Count(this->log.text, noLoader)) << this->log.text;
  // The loader made later: drawn from the next frame.
  Loader(4);
  Frames(1);
  EXPECT_EQ(1, TerrainAttaches());

  // No render server (so no camera entity): processed directly, nothing drawn, said once.
  this->em->DelServer("render");
  this->Rec()->ClearLog();
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(this->comp->SetTargetEntity(e, true));
    this->comp->Process(0.02f, 1);
  }
  EXPECT_EQ(0, TerrainAttaches());
  EXPECT_EQ(1, Count(this->log.text, "the render server has no camera entity")) << this->log.text;
}

TEST_F(HeightmapMeshTest, FogIsBlackUntilFogColorExistsThenFollowsIt) {
  Open(zpBackend::Recording, 64, 48);
  Maps(65);
  Loader(4);
  Configure(1.0f);
  World(vector3(0, 0, 0), vector3(0, 5, 10));
  Frames(3);
  zShapeNode* node = this->comp->GetRootNode();
  ASSERT_NE(nullptr, node->FindArg(zShaderState::FogColor));
  EXPECT_EQ(vector4(0, 0, 0, 1), node->FindArg(zShaderState::FogColor)->GetVector4());
  EXPECT_EQ(vector4(5000, 10000, 0, 0), node->FindArg(zShaderState::FogDistances)->GetVector4());
  EXPECT_EQ(1, Count(this->log.text, "no global 'fogColor' yet")) << this->log.text;
  // The capitalised "FogColor" of the render server is another variable.
  this->em->SetGlobalVector(H("FogColor"), vector4(0.9f, 0.1f, 0.1f, 1.0f));
  Frames(1);
  EXPECT_EQ(vector4(0, 0, 0, 1), node->FindArg(zShaderState::FogColor)->GetVector4());
  this->em->SetGlobalVector(H("fogColor"), vector4(0.2f, 0.3f, 0.4f, 1.0f));
  Frames(1);
  EXPECT_EQ(vector4(0.2f, 0.3f, 0.4f, 1.0f), node->FindArg(zShaderState::FogColor)->GetVector4());
}

// Bytes sent to `buffer` by the uploads in the log: {uploads, bytes}.
std::pair<int, int> Uploads(const std::vector<std::string>& log, const std::string& kind, const std::string& buffer) {
  std::pair<int, int> r{0, 0};
  const std::string prefix = kind + "(" + buffer + ",";
  for (const std::string& line : log) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    unsigned offset = 0, size = 0;
    if (2 == std::sscanf(line.c_str() + prefix.size(), "%u,%u", &offset, &size)) {
      r.first++;
      r.second += int(size);
    }
  }
  return r;
}

// The name ("vbN" / "ibN") of the last buffer of `bytes` bytes created on the recording device.
std::string BufferName(const std::vector<std::string>& log, const char* create, int bytes) {
  std::string name;
  const std::string prefix = std::string(create) + "(" + std::to_string(bytes) + ",";
  for (const std::string& line : log) {
    if (line.compare(0, prefix.size(), prefix) == 0) name = line.substr(line.find('=') + 1);
  }
  return name;
}

TEST_F(HeightmapMeshTest, OnlyTheChangedRangesReachTheDeviceAndADeviceLossRestoresTheWholeTerrain) {
  Open(zpBackend::Recording, 64, 48);
  const std::string name = Maps(129);
  Loader(4);
  Configure(4.0f);
  World(vector3(10, 0, -20), vector3(108, 5, 40));
  Frames(3);
  ASSERT_NE(nullptr, Mesh());
  ASSERT_TRUE(Mesh()->IsValid()) << this->log.text;
  const int numVertices = 5 * 16, numIndices = 5 * 6 * 3 * 3;
  ASSERT_EQ(numVertices, Mesh()->GetNumVertices());
  ASSERT_EQ(numIndices, Mesh()->GetNumIndices());
  const std::vector<std::string> all = this->Rec()->GetLog();
  const std::string vb = BufferName(all, "CreateVertexBuffer", numVertices * 28);
  const std::string ib = BufferName(all, "CreateIndexBuffer", numIndices * 2);
  ASSERT_FALSE(vb.empty());
  ASSERT_FALSE(ib.empty());

  // A frame without a move sends nothing.
  this->Rec()->ClearLog();
  Frames(1);
  EXPECT_EQ(0, Uploads(this->Rec()->GetLog(), "UploadVertexBuffer", vb).first);
  EXPECT_EQ(0, Uploads(this->Rec()->GetLog(), "UploadIndexBuffer", ib).first);

  // One level-0 step along x (98 -> 102 units from the terrain, grid 4): level 0 gains one column of 4
  // vertices, one per ring row (4 ranges of 28 bytes); only level 0's 54 indices are sent again.
  this->cam->SetPosition(vector3(112, 5, 40));
  this->Rec()->ClearLog();
  Frames(1);
  const auto v = Uploads(this->Rec()->GetLog(), "UploadVertexBuffer", vb);
  const auto i = Uploads(this->Rec()->GetLog(), "UploadIndexBuffer", ib);
  EXPECT_EQ(4, v.first);
  EXPECT_EQ(4 * 28, v.second);
  EXPECT_EQ(1, i.first);
  EXPECT_EQ(54 * 2, i.second);

  // The device's copy equals a mesh built afresh at the same centre.
  jHeightmapLoader* fresh = Loader(4, "/sys/loaders/fresh");
  fresh->SetGridScale(4.0f);
  zMesh2* other = this->gfx->NewMesh("fresh");
  other->SetUsage(zMesh2::WriteOnly);
  other->SetResourceLoader("/sys/loaders/fresh");
  other->SetFilename(name.c_str());
  ASSERT_TRUE(other->Load());
  for (int level = 0; level < 5; level++) fresh->SetCenter(level, 102.0f, 60.0f);
  fresh->Update();
  auto* otherMesh = static_cast<zD3D9Mesh*>(other);
  EXPECT_EQ(0, std::memcmp(otherMesh->GetVertexBuffer()->GetData(), Mesh()->GetVertexBuffer()->GetData(), size_t(numVertices) * 28));
  EXPECT_EQ(0, std::memcmp(otherMesh->GetIndexBuffer()->GetData(), Mesh()->GetIndexBuffer()->GetData(), size_t(numIndices) * 2));

  // A device loss: the terrain mesh is rebuilt through its loader, whole and drawn again.
  const std::vector<uint8_t> vertices(Mesh()->GetVertexBuffer()->GetData(), Mesh()->GetVertexBuffer()->GetData() + numVertices * 28);
  const std::vector<uint8_t> indices(Mesh()->GetIndexBuffer()->GetData(), Mesh()->GetIndexBuffer()->GetData() + numIndices * 2);
  this->gfx->GetDevice()->SimulateDeviceLoss(0);
  this->Rec()->ClearLog();
  Frames(1);
  EXPECT_NE(std::string::npos, this->log.text.find("Device reset!")) << this->log.text;
  ASSERT_NE(nullptr, Mesh());
  EXPECT_TRUE(Mesh()->IsValid()) << "refilled by its loader, not left empty";
  EXPECT_EQ(vertices, std::vector<uint8_t>(Mesh()->GetVertexBuffer()->GetData(), Mesh()->GetVertexBuffer()->GetData() + numVertices * 28));
  EXPECT_EQ(indices, std::vector<uint8_t>(Mesh()->GetIndexBuffer()->GetData(), Mesh()->GetIndexBuffer()->GetData() + numIndices * 2));
  EXPECT_LE(0, this->comp->GetRootNode()->GetShaderBucketIndex()) << "in the terrain bucket again";
  EXPECT_EQ(1, TerrainAttaches());
  other->Release();
}

// The levels of a level-of-detail terrain mesh that draw a point: for each level whose window holds (x, z) in a
// quad that is not part of its hole, the height of its triangle there (vertices and indices as the device holds
// them, the level's place from the loader).
struct DrawnLevels {
  int finest = -1, coarsest = -1;  // -1: no level draws the point
  float top = -1e30f;               // the highest of their heights, the surface a viewer sees from above
  float height[8] = {};
};

DrawnLevels Drawn(const jHeightmapLoader& loader, const float* v, const unsigned short* idx, int mapW, int mapH, float x,
                  float z) {
  DrawnLevels out;
  for (int i = 0; i < loader.GetNumLevels() && i < 8; i++) {
    const jHeightmapLoader::Level& l = *loader.GetLevel(i);
    const float k = (x + float(mapW) / 2.0f) / float(l.scale) - float(l.originCol);
    const float r = (z + float(mapH) / 2.0f) / float(l.scale) - float(l.originRow);
    if (k < 0.0f || r < 0.0f || k > float(l.windowWidth - 1) || r > float(l.windowHeight - 1)) continue;
    const int qk = std::min(int(k), l.windowWidth - 2), qj = std::min(int(r), l.windowHeight - 2);
    const unsigned short* t = &idx[size_t(l.firstIndex + (qj * (l.windowWidth - 1) + qk) * 6)];
    if (std::all_of(t, t + 6, [](unsigned short n) { return 0 == n; })) continue;
    for (int tri = 0; tri < 2; tri++) {
      const float* a = &v[size_t(t[tri * 3]) * 7];
      const float* b = &v[size_t(t[tri * 3 + 1]) * 7];
      const float* c = &v[size_t(t[tri * 3 + 2]) * 7];
      const float det = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
      const float u = ((x - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (z - a[2])) / det;
      const float w = ((b[0] - a[0]) * (z - a[2]) - (x - a[0]) * (b[2] - a[2])) / det;
      if (u < -1e-4f || w < -1e-4f || u + w > 1.0f + 1e-4f) continue;
      out.height[i] = a[1] + u * (b[1] - a[1]) + w * (c[1] - a[1]);
      out.top = std::max(out.top, out.height[i]);
      if (out.finest < 0) out.finest = i;
      out.coarsest = i;
      break;
    }
  }
  return out;
}

// The demo terrain (its own script, data and collider) seen from cameras along the world's edges, at its corners
// and beyond them, where the detail windows are held at the map's edge. Near the camera (within 32, farther than
// the chase camera's longest zoom behind a player with what lies 6 around it) every point inside the world's
// bounds is drawn, by one level or by two neighbouring levels where they overlap: no coarse level is drawn over
// a finer window (as the held windows' holes once let them, up to 2.2 above the ground under the camera). Every
// vertex drawn there lies on the collider, and where the finest level alone draws, the drawn ground is the
// collider's.
TEST_F(HeightmapMeshTest, AlongTheEdgesTheDemoTerrainNearTheCameraIsDrawnOnItsColliderOneLevelOverAnother) {
  Open(zpBackend::Recording, 64, 48);
  const std::string data = ztest::SourceDir() + "/data";
  zFileServer2::Instance()->SetAssign("textures", (data + "/textures/").c_str());
  auto* physics = dynamic_cast<jODEServer*>(this->em->NewServer("jodeserver", "physics"));
  ASSERT_NE(nullptr, physics);
  Tcl("set world " + std::string(this->hall->GetFullName().Get()) + "\nsource \"" + data + "/scripts/terrain.tcl\"");
  this->em->SetGlobalVector(H("fogColor"), vector4(0, 0, 0, 1));
  auto* loader = dynamic_cast<jHeightmapLoader*>(this->ks->Lookup(kLoader));
  ASSERT_NE(nullptr, loader);
  this->cam = Camera(this->hall, vector3(0, 10, 0), 60.0f, 200.0f);
  SetCamera(this->cam);
  // The collider's height under (x, z).
  auto ground = [physics](float x, float z) {
    float along = 0.0f;
    return physics->CastStaticRay(vector3(x, 100.0f, z), vector3(x, -100.0f, z), along) ? 100.0f - along : -1e30f;
  };
  const float bound = 118.0f, reach = 32.0f;
  std::vector<vector3> cameras;
  for (float t : {-bound, -60.0f, -8.7f, 0.0f, 58.0f, bound}) {
    for (float edge : {-bound, bound}) {
      cameras.push_back(vector3(t, 12.0f, edge));
      cameras.push_back(vector3(edge, 12.0f, t));
    }
  }
  // Behind a player at the north edge, and beyond the map's edges (a camera zoomed out behind a player there).
  for (const vector3& c : {vector3(-8.7f, 8.0f, -95.0f), vector3(-8.7f, 8.0f, -138.0f), vector3(140.0f, 8.0f, 140.0f),
                           vector3(-140.0f, 8.0f, 20.0f), vector3(-105.0f, 8.0f, -105.0f), vector3(105.0f, 8.0f, 111.0f)}) {
    cameras.push_back(c);
  }
  float worstAbove = 0.0f;
  for (const vector3& c : cameras) {
    SCOPED_TRACE("camera at " + std::to_string(c.x) + ", " + std::to_string(c.z));
    this->cam->SetPosition(c);
    Frames(2);
    ASSERT_NE(nullptr, Mesh());
    ASSERT_TRUE(Mesh()->IsValid()) << this->log.text;
    const float* v = reinterpret_cast<const float*>(Mesh()->GetVertexBuffer()->GetData());
    const auto* idx = reinterpret_cast<const unsigned short*>(Mesh()->GetIndexBuffer()->GetData());
    // The vertices of the windows near the camera lie on the collider.
    int vertices = 0;
    for (int i = 0; i < Mesh()->GetNumVertices(); i++) {
      const float* p = v + size_t(i) * 7;
      if (std::max(std::fabs(p[0] - c.x), std::fabs(p[2] - c.z)) > reach || std::max(std::fabs(p[0]), std::fabs(p[2])) > bound) continue;
      vertices++;
      ASSERT_NEAR(ground(p[0], p[2]), p[1], 1e-3f) << "vertex " << i << " at " << p[0] << ", " << p[2];
    }
    EXPECT_GT(vertices, 50);
    int alone = 0, shared = 0;
    for (float z = c.z - reach; z <= c.z + reach; z += 0.5f) {
      for (float x = c.x - reach; x <= c.x + reach; x += 0.5f) {
        if (std::fabs(x) > bound || std::fabs(z) > bound) continue;
        const DrawnLevels d = Drawn(*loader, v, idx, 257, 257, x, z);
        ASSERT_GE(d.finest, 0) << "nothing drawn at " << x << ", " << z;
        ASSERT_LE(d.coarsest, d.finest + 1) << "levels " << d.finest << " and " << d.coarsest << " drawn at " << x << ", " << z;
        if (d.coarsest == d.finest) {
          alone++;
          if (0 == d.finest) {
            ASSERT_NEAR(ground(x, z), d.top, 1e-3f) << "at " << x << ", " << z;
          }
        } else {
          shared++;
        }
        if (std::fmod(x, 1.0f) == 0.0f && std::fmod(z, 1.0f) == 0.0f) worstAbove = std::max(worstAbove, d.top - ground(x, z));
      }
    }
    EXPECT_GT(alone, shared) << "the levels overlap only at their margins";
  }
  // How far the drawn ground rises over the collider near the camera (a coarse level's own sampling).
  std::cout << "drawn over the collider near the camera: at most " << worstAbove << "\n";
  EXPECT_LT(worstAbove, 1.2f);
}

// The committed demo data: one pixel of a 32-bit TGA written top row first (blue, green, red, alpha).
struct DemoMap {
  std::string bytes;
  int width = 0;
  bool Load(const std::string& path) {
    this->bytes = ztest::ReadFile(path);
    if (this->bytes.size() < 18) return false;
    this->width = (unsigned char)this->bytes[12] | ((unsigned char)this->bytes[13] << 8);
    return this->bytes.size() >= 18 + size_t(this->width) * size_t(this->width) * 4;
  }
  const unsigned char* At(int c, int r) const {
    return reinterpret_cast<const unsigned char*>(this->bytes.data()) + 18 + (size_t(r) * size_t(this->width) + size_t(c)) * 4;
  }
};

// The mean colour of a committed layer texture.
vector3 MeanColour(const std::string& path) {
  DemoMap t;
  if (!t.Load(path)) return vector3(0, 0, 0);
  vector3 sum(0, 0, 0);
  for (int r = 0; r < t.width; r++) {
    for (int c = 0; c < t.width; c++) sum += vector3(t.At(c, r)[2], t.At(c, r)[1], t.At(c, r)[0]);
  }
  return sum * (1.0f / float(t.width * t.width));
}

// The layer (0 sand, 1 grass, 2 rock, 3 snow) whose colour has the direction nearest to `c`.
int NearestLayer(const vector3& c, const vector3 layers[4]) {
  int best = -1;
  float bestDot = -2.0f;
  vector3 n = c;
  n.Normalize();
  for (int i = 0; i < 4; i++) {
    vector3 l = layers[i];
    l.Normalize();
    const float d = n.Dot(l);
    if (d > bestDot) {
      bestDot = d;
      best = i;
    }
  }
  return best;
}

TEST_F(HeightmapMeshTest, OffscreenTheDemoTerrainShowsTheLayerTheSplatMapGives) {
  const int w = 96, h = 96;
  Open(zpBackend::GL, w, h);
  const std::string data = ztest::SourceDir() + "/data";
  zFileServer2::Instance()->SetAssign("textures", (data + "/textures/").c_str());
  DemoMap height, splat;
  ASSERT_TRUE(height.Load(data + "/textures/terrain/height.tga"));
  ASSERT_TRUE(splat.Load(data + "/textures/terrain/splat.tga"));
  const vector3 layers[4] = {MeanColour(data + "/textures/terrain/sand.tga"), MeanColour(data + "/textures/terrain/grass.tga"),
                             MeanColour(data + "/textures/terrain/rock.tga"), MeanColour(data + "/textures/terrain/snow.tga")};
  // The spots: the middle of the basin, and the first pixel (scanning from the middle along a row) whose
  // own weights and those of its neighbours give one layer at least 250 of 255.
  struct Spot {
    int c, r, layer;
  };
  std::vector<Spot> spots = {{128, 128, -1}};
  for (int c = 140; c < 240 && spots.size() < 2; c++) {
    for (int layer : {1, 2}) {
      bool pure = true;
      for (int dr = -2; dr <= 2; dr++) {
        for (int dc = -2; dc <= 2; dc++) {
          const unsigned char* p = splat.At(c + dc, 128 + dr);
          const int weights[4] = {p[2], p[1], p[0], p[3]};
          pure = pure && weights[layer] >= 250;
        }
      }
      if (pure && spots.size() < 2) spots.push_back({c, 128, layer});
    }
  }
  ASSERT_EQ(2u, spots.size()) << "a pure grass or rock spot east of the basin";
  {
    const unsigned char* p = splat.At(128, 128);
    ASSERT_EQ(255, p[2]) << "the basin is pure sand";
    spots[0].layer = 0;
  }

  // The demo's terrain script on the demo data, a light above, and a camera that looks at each spot.
  Tcl("set world " + std::string(this->hall->GetFullName().Get()) + "\nsource \"" + data + "/scripts/terrain.tcl\"");
  // The light: a white point light of the test's own (the demo's sun only casts the shadows, the sky lights the
  // world) in an object file like the demo's shapes.
  const std::string lightFile = ztest::MakeTempDir("demoterrain") + "/light.n2";
  ztest::WriteFile(lightFile,
                   "# $parser:ztclserver$ $class:ztransformnode$\n"
                   "new zlightnode light\n"
                   "sel light\n"
                   ".setvector \"LightDiffuse\" 1 1 0.95 1\n"
                   ".setvector \"LightSpecular\" 1 1 1 1\n"
                   ".setvector \"LightAmbient\" 0.3 0.3 0.35 1\n"
                   ".setfloat \"LightRange\" 200\n"
                   ".settype \"Point\"\n"
                   ".setlocalbox 0 0 0 200 200 200\n"
                   "sel ..\n");
  Tcl("set em /sys/servers/entity\n"
      "$em.newcomponent jdiscretelodshapecomponent sunShape\n"
      "/sys/servers/entity/components/sunShape.loadfarshape \"" + lightFile + "\"\n"
      "set sun [$em.newentity sun $world 0 40 0 1 1 1]\n"
      "$sun.addcomponent sunShape\n");
  // The collector leaves out lights the camera does not see: the light sits on the line of sight.
  jEntity* sun = nullptr;
  for (jEntity* e = this->em->GetFirstEntity(); e; e = this->em->GetNextEntity(e)) {
    if (0 == std::strcmp("sun", e->GetEntityName())) sun = e;
  }
  ASSERT_NE(nullptr, sun);
  for (const Spot& s : spots) {
    const float x = float(s.c) - 128.5f, z = float(s.r) - 128.5f;
    const float y = float(int(height.At(s.c, s.r)[0]) - 128) * 0.15f;
    jEntity* camera = this->cam;
    if (!camera) {
      this->cam = Camera(this->hall, vector3(x, y + 12.0f, z + 4.0f), 30.0f, 500.0f);
      SetCamera(this->cam);
      camera = this->cam;
    }
    camera->SetPosition(vector3(x, y + 12.0f, z + 4.0f));
    camera->LookAt(vector3(x, y, z));
    sun->SetPosition(vector3(x, y + 6.0f, z + 2.0f));
    Frames(3);
    zpImage img;
    zpDevice* dev = this->gfx->GetDevice();
    ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    const uint32_t argb = img.GetARGB(w / 2, h / 2);
    const vector3 seen(float((argb >> 16) & 0xff), float((argb >> 8) & 0xff), float(argb & 0xff));
    EXPECT_GT(seen.x + seen.y + seen.z, 60.0f) << "lit, not the clear colour";
    EXPECT_EQ(s.layer, NearestLayer(seen, layers))
        << "pixel (" << s.c << ", " << s.r << "): seen " << seen.x << " " << seen.y << " " << seen.z << "\n" << this->log.text;
  }
  EXPECT_EQ(std::string::npos, this->log.text.find("jHeightmapLoader::Load() - Error")) << this->log.text;
}

// The brightness (r + g + b) of the middle pixel of the back buffer.
int MiddleBrightness(zGfxServer2* gfx, int w, int h) {
  zpImage img;
  zpDevice* dev = static_cast<zD3D9Server*>(gfx)->GetDevice();
  if (!dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8)) return -1;
  const uint32_t argb = img.GetARGB(w / 2, h / 2);
  return int((argb >> 16) & 0xff) + int((argb >> 8) & 0xff) + int(argb & 0xff);
}

TEST_F(HeightmapMeshTest, OffscreenTerrainLitByTheSkyIsBrighterAtNoonThanAtMidnight) {
  const int w = 64, h = 64;
  Open(zpBackend::GL, w, h);
  const std::string data = ztest::SourceDir() + "/data";
  zFileServer2::Instance()->SetAssign("textures", (data + "/textures/").c_str());
  zFileServer2::Instance()->SetAssign("meshes", (data + "/meshes/").c_str());
  this->em->NewServer("jaiserver", "ai");
  Tcl("set world " + std::string(this->hall->GetFullName().Get()) + "\nsource \"" + data + "/scripts/terrain.tcl\"");
  // The sky's only light: a sun straight overhead at noon, a faint moon at midnight.
  Tcl("set s [/sys/servers/entity.newcomponent jskycomponent sky]\n"
      "$s.beginstate 0.0\n"
      "$s.setsunrot 0 0 0 0\n"
      "$s.setmoonrot -0.7071068 0 0 0.7071068\n"
      "$s.setlightambient 0.03 0.03 0.05 1\n"
      "$s.setlightdiffuse 0.05 0.05 0.08 1\n"
      "$s.endstate\n"
      "$s.beginstate 12.0\n"
      "$s.setsunrot -0.7071068 0 0 0.7071068\n"
      "$s.setlightambient 0.5 0.5 0.5 1\n"
      "$s.setlightdiffuse 1 1 0.95 1\n"
      "$s.endstate\n");
  // The camera above the basin looks down at its middle; the sky rides with it.
  this->cam = Camera(this->hall, vector3(-0.5f, 12.0f, 3.5f), 30.0f, 500.0f);
  this->cam->LookAt(vector3(-0.5f, -0.6f, -0.5f));
  jEntity* holder = this->em->NewEntity("skyholder", this->hall, vector3(-0.5f, 6.0f, 1.5f), vector3(1, 1, 1));
  ASSERT_TRUE(holder->AddComponent("sky"));
  SetCamera(this->cam);
  const int gameTime = H("gameTime");
  this->em->SetGlobalFloat(gameTime, 12.0f);
  Frames(3);
  const int noon = MiddleBrightness(this->gfx, w, h);
  this->em->SetGlobalFloat(gameTime, 0.0f);
  Frames(3);
  const int midnight = MiddleBrightness(this->gfx, w, h);
  EXPECT_GT(noon, 150) << this->log.text;
  EXPECT_GT(noon, 3 * midnight) << "noon " << noon << ", midnight " << midnight << "\n" << this->log.text;
}

}  // namespace
}  // namespace rendertest
