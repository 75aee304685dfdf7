// Blend shape nodes and their animator: the shape slots and how they count,
// the weights the node hands to its shader, the animator's curves, what both
// save, and a flat and a raised quad blended half way, drawn offscreen.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "anim2/zanimationserver.h"
#include "common/meshfiles.h"
#include "common/stbwrite.h"
#include "gfx2/zcamera2.h"
#include "gfx2/zmesh2.h"
#include "kernel/zclass.h"
#include "scene/zblendshapeanimator.h"
#include "scene/zblendshapenode.h"
#include "scene_fixture.h"

Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zblendshapenode);
Z_DECLARE_MODULE(zblendshapeanimator);
Z_DECLARE_MODULE(ztestweightshader);
Z_DECLARE_MODULE(ztestweightgfx);

namespace scenetest {

// What the blend shape parameters were set to, one line per call ("VertexWeights2 0.5 0 0 0").
std::vector<std::string> gWeightCalls;

// A shader that records the blend shape parameters it is given.
class WeightShader : public zD3D9Shader {
 public:
  void SetInt(zShaderState::Param p, int val) override {
    if (zShaderState::VertexStreams == p) gWeightCalls.push_back("VertexStreams " + std::to_string(val));
    zD3D9Shader::SetInt(p, val);
  }
  void SetFloat4(zShaderState::Param p, const float4& v) override {
    if (zShaderState::VertexWeights1 == p || zShaderState::VertexWeights2 == p) {
      char line[128];
      snprintf(line, sizeof(line), "%s %g %g %g %g", zShaderState::ParamToString(p), v.x, v.y, v.z, v.w);
      gWeightCalls.push_back(line);
    }
    zD3D9Shader::SetFloat4(p, v);
  }
};

// A graphics server whose shaders are WeightShaders.
class WeightGfx : public zD3D9Server {
 public:
  zShader2* NewShader(const char* rsrcName) override {
    return static_cast<zShader2*>(
        zResourceServer::Instance()->NewResource("ztestweightshader", rsrcName, zResource::Shader));
  }
};

}  // namespace scenetest

Z_IMPLEMENT_CLASS_NOCMDS(scenetest::WeightShader, ztestweightshader, "zd3d9shader")
Z_IMPLEMENT_CLASS_NOCMDS(scenetest::WeightGfx, ztestweightgfx, "zd3d9server")

namespace scenetest {
namespace {

// A quad facing +z from x -1..1, y -1..top, as Coord | Normal | Uv0, with both windings (culling never hides it).
ztest::MeshData QuadUpTo(float top) {
  ztest::MeshData m;
  m.numVertices = 4;
  m.vertexWidth = 8;
  m.numTriangles = 4;
  m.components = zMesh2::Coord | zMesh2::Normal | zMesh2::Uv0;
  m.groups = {{0, 4, 0, 4, 0, 0}};
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, top}, {1, top}};
  for (const auto& c : corners) {
    const float vert[8] = {c[0], c[1], 0, 0, 0, 1, 0.5f, 0.5f};
    m.vertices.insert(m.vertices.end(), vert, vert + 8);
  }
  m.indices = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
  return m;
}

// A render path with one unlit phase that draws the blend shape effect.
std::string BlendPath() {
  return "<RenderPath name=\"blend\" shaderPath=\"proj:data/shaders\">\n"
         "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
         "  <Shader name=\"blendshape\" file=\"shaders:blendshape.fx\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"main\" shader=\"passes\" clearColor=\"0 0 0 1\" clearDepth=\"1\">\n"
         "      <Phase name=\"ph\" shader=\"passes\" sort=\"None\" lightMode=\"Off\">\n"
         "        <Sequence shader=\"blendshape\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

// A zanim2 text: groups of the given curve counts over two keys one second apart (clamp). Curve i
// goes from 0 to (i + 1) / 10 in x.
std::string WeightAnim(std::initializer_list<int> groups) {
  int stride = 1;
  for (int n : groups) stride = std::max(stride, n);
  std::ostringstream s;
  s << "type zanim2\nnumgroups " << groups.size() << "\nnumkeys " << 2 * stride << "\n";
  for (int n : groups) {
    s << "group " << n << " 0 2 " << stride << " 1 clamp\n";
    for (int i = 0; i < n; i++) s << "\tcurve linear " << i << " 0 0 0 0\n";
  }
  for (int k = 0; k < stride; k++) s << "key 0 0 0 0\n";
  for (int k = 0; k < stride; k++) s << "key " << float(k + 1) / 10.0f << " 0 0 0\n";
  return s.str();
}

class BlendShapeTest : public SceneTest {
 protected:
  BlendShapeTest() {
    Add("zmesharray");
    Add("zd3d9mesharray");
    Z_ADD_MODULE(this->ks, zanimationserver);
    Z_ADD_MODULE(this->ks, zanimation);
    Z_ADD_MODULE(this->ks, zmemoryanimation);
    Z_ADD_MODULE(this->ks, zblendshapenode);
    Z_ADD_MODULE(this->ks, zblendshapeanimator);
    Z_ADD_MODULE(this->ks, ztestweightshader);
    Z_ADD_MODULE(this->ks, ztestweightgfx);
    gWeightCalls.clear();
  }
  zBlendShapeNode* Node(const char* path) { return New<zBlendShapeNode>("zblendshapenode", path); }
  // Draws one frame of `root` seen from z = `dist` with a context whose "time" is t.
  void Frame(zSceneNode* root, float t, float dist = 5.0f) {
    zRenderContext rc;
    rc.SetRootNode(root);
    rc.AddVariable(zVariable(vs->GetVariableHandleByName("time"), t));
    root->RenderContextCreated(&rc);
    matrix44 viewer;
    viewer.SetTranslation(vector3(0.0f, 0.0f, dist));
    ASSERT_TRUE(DrawFrame(viewer, {&rc}));
    root->RenderContextDestroyed(&rc);
  }
  bool Called(const std::string& line) const {
    return std::find(gWeightCalls.begin(), gWeightCalls.end(), line) != gWeightCalls.end();
  }
  bool CalledPrefix(const std::string& prefix) const {
    for (const std::string& c : gWeightCalls) {
      if (0 == c.compare(0, prefix.size(), prefix)) return true;
    }
    return false;
  }
};

// Each row runs its commands on a new node; then the shape count and names.
TEST_F(BlendShapeTest, ShapeCountFollowsTheHighestNamedSlot) {
  struct Case {
    const char* what;
    const char* cmds;
    int numShapes;
  } const cases[] = {
      {"new node", "", 0},
      {"slots 0 and 2", "n.setmeshat 0 a; n.setmeshat 2 c", 3},
      {"then clearing 2", "n.setmeshat 0 a; n.setmeshat 2 c; n.setmeshat 2 \"\"", 2},
      {"clearing 0 first", "n.setmeshat 0 a; n.setmeshat 2 c; n.setmeshat 0 \"\"", 3},
      {"slot 4 alone", "n.setmeshat 4 e", 5},
      {"slot 6", "n.setmeshat 6 g", 7},
      {"slot 7 is refused", "n.setmeshat 7 h", 0},
      {"slot -1 is refused", "n.setmeshat -1 h", 0},
      {"clearing the last lowers by one only", "n.setmeshat 1 b; n.setmeshat 3 d; n.setmeshat 3 \"\"", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tcl("new zblendshapenode /usr/n; sel /usr; " + std::string(c.cmds) + "; sel /");
    EXPECT_EQ(std::to_string(c.numShapes), Tcl("/usr/n.getnumshapes"));
    ks->Lookup("/usr/n")->Release();
  }
  EXPECT_TRUE(log.Has("zBlendShapeNode 'n': setmeshat: shape slot 7 outside 0..6, refused"));
  EXPECT_TRUE(log.Has("shape slot -1 outside 0..6"));

  // Slot 4 alone: slots 0..3 have no names; slot lookups outside 0..6 are refused too.
  Tcl("new zblendshapenode /usr/n; /usr/n.setmeshat 4 e");
  EXPECT_EQ("", Tcl("/usr/n.getmeshat 0"));
  EXPECT_EQ("e", Tcl("/usr/n.getmeshat 4"));
  EXPECT_EQ("", Tcl("/usr/n.getmeshat 9"));
  EXPECT_EQ(std::vector<float>({0.0f}), Floats(Tcl("/usr/n.getweightat 12")));
  Tcl("/usr/n.setweightat 7 1; /usr/n.setlocalboxat 8 0 0 0 1 1 1");
  EXPECT_TRUE(log.Has("setweightat: shape slot 7 outside 0..6"));
  EXPECT_TRUE(log.Has("setlocalboxat: shape slot 8 outside 0..6"));

  // Centre and extents in, corners stored, centre and extents out.
  Tcl("/usr/n.setlocalboxat 2 1 2 3 0.5 0.5 0.5");
  auto* n = dynamic_cast<zBlendShapeNode*>(ks->Lookup("/usr/n"));
  ASSERT_NE(nullptr, n);
  EXPECT_TRUE(n->GetLocalBoxAt(2).vmin.IsEqual(vector3(0.5f, 1.5f, 2.5f), 1e-6f));
  EXPECT_TRUE(n->GetLocalBoxAt(2).vmax.IsEqual(vector3(1.5f, 2.5f, 3.5f), 1e-6f));
  EXPECT_EQ(std::vector<float>({1, 2, 3, 0.5f, 0.5f, 0.5f}), Floats(Tcl("/usr/n.getlocalboxat 2")));
}

TEST_F(BlendShapeTest, TheSameNameKeepsTheResourcesAndANewOneReloads) {
  OpenScene(zpBackend::Recording, BlendPath(), 64, 48);
  const std::string flat = Write("flat.zvx2", ztest::Zvx2Bytes(QuadUpTo(0.0f)));
  const std::string raised = Write("raised.zvx2", ztest::Zvx2Bytes(QuadUpTo(1.0f)));
  zBlendShapeNode* n = Node("/usr/n");
  ASSERT_NE(nullptr, n);
  n->SetShader("blendshape");
  n->SetMeshAt(0, flat.c_str());
  n->SetMeshAt(1, raised.c_str());
  ASSERT_TRUE(n->LoadResources()) << log.text;
  EXPECT_EQ(129, n->GetMeshUsage());
  // The boxes come from the meshes' group.
  EXPECT_NEAR(1.0f, n->GetLocalBoxAt(1).vmax.y, 1e-6f);
  EXPECT_NEAR(0.0f, n->GetLocalBoxAt(0).vmax.y, 1e-6f);
  n->SetMeshAt(1, raised.c_str());
  EXPECT_TRUE(n->GetResourcesValid()) << "the same name changes nothing";
  n->SetGroupIndex(0);
  EXPECT_TRUE(n->GetResourcesValid());
  n->SetGroupIndex(3);
  EXPECT_FALSE(n->GetResourcesValid());
  // A group the meshes lack: loaded, but nothing to draw.
  n->LoadResources();
  EXPECT_EQ(-1, n->GetShaderBucketIndex());
  n->SetGroupIndex(0);
  n->SetMeshAt(1, nullptr);
  EXPECT_FALSE(n->GetResourcesValid());
  ASSERT_TRUE(n->LoadResources());
  EXPECT_EQ(nullptr, n->GetMeshArray()->GetMeshAt(1)) << "the cleared stream gives up its mesh";
  EXPECT_NE(-1, n->GetShaderBucketIndex());

  // Without a mesh in slot 0 there is no index buffer: the node is not drawn.
  zBlendShapeNode* gap = Node("/usr/gap");
  gap->SetShader("blendshape");
  gap->SetMeshAt(1, raised.c_str());
  gap->LoadResources();
  EXPECT_EQ(-1, gap->GetShaderBucketIndex());
  EXPECT_FALSE(gap->ApplyGeometry(scene));
  // A mesh file that does not load leaves the resources invalid.
  zBlendShapeNode* bad = Node("/usr/bad");
  bad->SetShader("blendshape");
  bad->SetMeshAt(0, Write("bad.zvx2", "ZVX2").c_str());
  EXPECT_FALSE(bad->LoadResources());
  EXPECT_FALSE(bad->GetResourcesValid());
}

// Five shapes send the second weight vector, four do not; weights beyond the count are 0.
TEST_F(BlendShapeTest, VertexWeights2IsSentFromFiveShapesOn) {
  OpenScene(zpBackend::Recording, BlendPath(), 64, 48, "ztestweightgfx");
  const std::string quad = Write("q.zvx2", ztest::Zvx2Bytes(QuadUpTo(0.0f)));
  zBlendShapeNode* n = Node("/usr/n");
  ASSERT_NE(nullptr, n);
  n->SetShader("blendshape");
  for (int i = 0; i < 5; i++) {
    n->SetMeshAt(i, quad.c_str());
    n->SetWeightAt(i, 0.125f * float(i + 1));
  }
  n->SetWeightAt(5, 9.0f);  // beyond the count: sent as 0
  Frame(n, 0.0f);
  EXPECT_TRUE(Called("VertexStreams 5")) << ::testing::PrintToString(gWeightCalls) << log.text;
  EXPECT_TRUE(Called("VertexWeights1 0.125 0.25 0.375 0.5"));
  EXPECT_TRUE(Called("VertexWeights2 0.625 0 0 0"));

  gWeightCalls.clear();
  n->SetMeshAt(4, nullptr);
  Frame(n, 0.0f);
  EXPECT_TRUE(Called("VertexStreams 4")) << ::testing::PrintToString(gWeightCalls);
  EXPECT_TRUE(Called("VertexWeights1 0.125 0.25 0.375 0.5"));
  EXPECT_FALSE(CalledPrefix("VertexWeights2"));
}

TEST_F(BlendShapeTest, AnimatorCurvesSetTheirWeightsOnly) {
  ks->New("zanimationserver", "/sys/servers/anim");
  const std::string three = Write("three.zanim2", WeightAnim({3}));
  zBlendShapeNode* n = Node("/usr/n");
  ASSERT_NE(nullptr, n);
  Tcl("new zblendshapeanimator /usr/a; /usr/a.setanimation " + three + "; /usr/n.addanimator ../a");
  auto* a = dynamic_cast<zBlendShapeAnimator*>(ks->Lookup("/usr/a"));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(3, a->GetAnimatorType());
  for (int i = 0; i < 7; i++) n->SetWeightAt(i, -1.0f);
  auto rc = std::make_unique<zRenderContext>();
  rc->AddVariable(zVariable(vs->GetVariableHandleByName("time"), 5.0f));
  n->InvokeAnimators(zAnimator::BlendShape, rc.get());
  ASSERT_NE(nullptr, a->GetLoadedAnimation()) << log.text;
  EXPECT_FLOAT_EQ(0.1f, n->GetWeightAt(0)) << "the clamp group holds its last key";
  EXPECT_FLOAT_EQ(0.2f, n->GetWeightAt(1));
  EXPECT_FLOAT_EQ(0.3f, n->GetWeightAt(2));
  EXPECT_EQ(-1.0f, n->GetWeightAt(3)) << "3 curves set weights 0 to 2 only";

  // Faults of the file: more than 7 curves give 7 weights; a selected group shorter than group 0 gives
  // what it has; a group beyond the file is skipped with one log line.
  struct Case {
    const char* what;
    std::initializer_list<int> groups;
    int group;
    int written;
  } const cases[] = {
      {"nine curves", {9}, 0, 7},
      {"group 1 shorter than group 0", {5, 2}, 1, 2},
      {"group 1 longer than group 0", {2, 5}, 1, 2},
      {"group beyond the file", {3}, 4, 0},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = Write("f" + std::to_string(file++) + ".zanim2", WeightAnim(c.groups));
    a->SetAnimation(name.c_str());
    a->SetAnimationGroup(c.group);
    a->UnloadResources();
    for (int i = 0; i < 7; i++) n->SetWeightAt(i, -1.0f);
    n->InvokeAnimators(zAnimator::BlendShape, rc.get());
    n->InvokeAnimators(zAnimator::BlendShape, rc.get());
    for (int i = 0; i < 7; i++) {
      if (i < c.written) {
        EXPECT_FLOAT_EQ(0.1f * float(i + 1), n->GetWeightAt(i)) << i;
      }
      else EXPECT_EQ(-1.0f, n->GetWeightAt(i)) << i;
    }
  }
  EXPECT_EQ(1, log.Count("zBlendShapeAnimator 'a': group 4 outside the 1 groups of"));

  // An animation that does not load is logged once and tried again; the frame is skipped meanwhile.
  const std::string bad = Write("w.anim", WeightAnim({3}));
  a->SetAnimation(bad.c_str());
  a->SetAnimationGroup(0);
  a->UnloadResources();
  n->SetWeightAt(0, -1.0f);
  EXPECT_FALSE(a->LoadResources());
  n->InvokeAnimators(zAnimator::BlendShape, rc.get());
  EXPECT_FALSE(a->GetResourcesValid());
  EXPECT_EQ(1, log.Count("zBlendShapeAnimator: Error loading animation '" + bad + "'"));
  EXPECT_EQ(-1.0f, n->GetWeightAt(0));
  // Under a node of another class the animator does nothing.
  auto* t = New<zTransformNode>("ztransformnode", "/usr/t");
  a->Animate(t, rc.get());
}

TEST_F(BlendShapeTest, NodeAndAnimatorSaveReloadAndSaveAgainByteIdentically) {
  Tcl("new ztransformnode /usr/tree; sel /usr/tree;"
      " new zblendshapeanimator a; a.setanimation anims:face.zanim2; a.setanimationgroup 2;"
      " new zblendshapeanimator unnamed;"
      " new zblendshapenode n; n.setshader blendshape; n.setgroupindex 1; n.setmeshat 1 meshes:b.zvx2;"
      " n.setmeshat 3 meshes:d.zvx2; n.setlocalboxat 1 1 2 3 0.5 0.5 0.5; n.setweightat 1 0.25;"
      " n.setweightat 3 0.75; n.addanimator ../a; sel /");
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    SCOPED_TRACE(saver);
    std::string again;
    zRoot* copy = nullptr;
    const std::string saved = SaveReloadSave(ks->Lookup("/usr/tree"), saver, again, &copy);
    EXPECT_EQ(saved, again);
    if (std::string("zbinscriptserver") == saver) {
      EXPECT_EQ("0BOZ", saved.substr(0, 4));
    }
    ASSERT_NE(nullptr, copy);
    auto* n = dynamic_cast<zBlendShapeNode*>(copy->Find("n"));
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(4, n->GetNumShapes());
    EXPECT_EQ(1, n->GetGroupIndex());
    EXPECT_STREQ("meshes:d.zvx2", n->GetMeshAt(3));
    EXPECT_FLOAT_EQ(0.75f, n->GetWeightAt(3));
    EXPECT_NEAR(3.5f, n->GetLocalBoxAt(1).vmax.z, 1e-6f);
    auto* a = dynamic_cast<zBlendShapeAnimator*>(copy->Find("a"));
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("anims:face.zanim2", a->GetAnimation());
    EXPECT_EQ(2, a->GetAnimationGroup());
  }
  std::string again;
  const std::string tcl = SaveReloadSave(ks->Lookup("/usr/tree"), "ztclserver", again);
  EXPECT_TRUE(InOrder(tcl, {"new zblendshapeanimator a", ".setanimation \"anims:face.zanim2\"",
                            ".setanimationgroup 2", "new zblendshapeanimator unnamed", ".setanimation \"\"",
                            ".setanimationgroup 0"}))
      << tcl;
  // Group index, then per slot: mesh, box only when set, weight; every slot below the count.
  EXPECT_TRUE(InOrder(tcl, {".setshader \"blendshape\"", ".setgroupindex 1", ".setmeshat 0 \"\"",
                            ".setweightat 0 0.000000", ".setmeshat 1 \"meshes:b.zvx2\"",
                            ".setlocalboxat 1 1.000000 2.000000 3.000000 0.500000 0.500000 0.500000",
                            ".setweightat 1 0.250000", ".setmeshat 2 \"\"", ".setweightat 2",
                            ".setmeshat 3 \"meshes:d.zvx2\"", ".setweightat 3 0.750000"}))
      << tcl;
  EXPECT_EQ(1u, [&] {
    size_t count = 0;
    for (size_t p = tcl.find(".setlocalboxat"); p != std::string::npos; p = tcl.find(".setlocalboxat", p + 1)) count++;
    return count;
  }()) << "shapes whose box was never set save none";
  EXPECT_EQ(std::string::npos, tcl.find(".setmeshat 4"));
}

// The first row from the top whose pixel in column x is brighter than the clear colour; -1 when none.
int TopLitRow(const zpImage& img, int x, int h) {
  for (int y = 0; y < h; y++) {
    const uint32_t c = img.GetARGB(x, y);
    if (int((c >> 8) & 0xff) > 120) return y;
  }
  return -1;
}

// A flat quad (top edge at y = 0) and a raised one (top edge at y = 1) blended at 0.5 each put the top edge
// at y = 0.5; the weights come from a blend shape animator, the effect and render path from data/.
TEST_F(BlendShapeTest, FlatAndRaisedQuadAtHalfWeightDrawTheTopEdgeHalfway) {
  const int w = 160, h = 120;
  OpenSceneFile(zpBackend::GL, ztest::SourceDir() + "/data/shaders/renderpath.xml", w, h);
  gfx->SetCamera(zCamera2(60.0f, float(w) / float(h), 0.5f, 50.0f));
  ks->New("zanimationserver", "/sys/servers/anim");
  const std::string flat = Write("flat.zvx2", ztest::Zvx2Bytes(QuadUpTo(0.0f)));
  const std::string raised = Write("raised.zvx2", ztest::Zvx2Bytes(QuadUpTo(1.0f)));
  std::vector<unsigned char> white(16 * 4, 255);
  const std::string tex = dir + "/white.png";
  stbi_write_png(tex.c_str(), 4, 4, 4, white.data(), 16);

  zTransformNode* world = New<zTransformNode>("ztransformnode", "/usr/world");
  zBlendShapeNode* n = Node("/usr/world/blend");
  ASSERT_NE(nullptr, n);
  n->SetShader("blendshape");
  n->SetTexture(zShaderState::DiffMap0, tex.c_str());
  n->SetMeshAt(0, flat.c_str());
  n->SetMeshAt(1, raised.c_str());
  n->SetWeightAt(0, 1.0f);
  // Both weights end at 0.5 after one second (clamp): the animator writes them while drawing.
  Write("half.zanim2",
        "type zanim2\nnumgroups 1\nnumkeys 4\ngroup 2 0 2 2 1 clamp\n\tcurve linear 0 0 0 0 0\n"
        "\tcurve linear 1 0 0 0 0\nkey 1 0 0 0\nkey 0 0 0 0\nkey 0.5 0 0 0\nkey 0.5 0 0 0\n");
  Tcl("new zblendshapeanimator /usr/world/anim; /usr/world/anim.setanimation " + dir +
      "/half.zanim2; /usr/world/blend.addanimator ../anim");

  zLightNode* light = Light("/usr/sun", "zlightnode", 0.25f);
  zRenderContext lightContext;
  lightContext.SetRootNode(light);
  zRenderContext shapes;
  shapes.SetRootNode(world);
  shapes.AddVariable(zVariable(vs->GetVariableHandleByName("time"), 3.0f));
  world->RenderContextCreated(&shapes);
  matrix44 viewer;
  viewer.SetTranslation(vector3(0.0f, 0.0f, 5.0f));
  ASSERT_TRUE(DrawFrame(viewer, {&lightContext, &shapes}));
  world->RenderContextDestroyed(&shapes);
  EXPECT_FLOAT_EQ(0.5f, n->GetWeightAt(0)) << log.text;
  EXPECT_FLOAT_EQ(0.5f, n->GetWeightAt(1));

  zpImage img;
  zpDevice* dev = gfx->GetDevice();
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  const float unitsPerPixel = 2.0f * 5.0f * 0.57735027f / float(h);
  const int expectTop = h / 2 - int(0.5f / unitsPerPixel + 0.5f);
  const int top = TopLitRow(img, w / 2, h);
  ASSERT_NE(-1, top) << "the quad is drawn " << log.text;
  EXPECT_NEAR(expectTop, top, 2) << "halfway between the flat (" << h / 2 << ") and the raised ("
                                 << h / 2 - int(1.0f / unitsPerPixel) << ") top edge";
  // The bottom edge stays where both shapes have it (y = -1), below the middle.
  EXPECT_GT(int((img.GetARGB(w / 2, h / 2 + 5) >> 8) & 0xff), 120);
  EXPECT_LT(int((img.GetARGB(w / 2, expectTop - 4) >> 8) & 0xff), 120);
}

}  // namespace
}  // namespace scenetest
