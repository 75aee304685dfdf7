// Buckets, sorting and the three lighting modes, as the scene server drives
// nodes, shaders and lights on the recording device.
#include "scene_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "kernel/zenv.h"

namespace scenetest {
namespace {

// A render path with one phase of the given light mode; its sequences draw
// the buckets of "shape" (no shape uses it) and "static", in that order.
std::string DrawPath(const char* lightMode, bool firstLightAlpha = false) {
  return std::string("<RenderPath name=\"draw\" shaderPath=\"proj:data/shaders\">\n"
                     "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
                     "  <Shader name=\"shape\" file=\"shaders:shape.fx\"/>\n"
                     "  <Shader name=\"static\" file=\"shaders:static.fx\"/>\n"
                     "  <Section name=\"default\">\n"
                     "    <Pass name=\"main\" shader=\"passes\" clearColor=\"0 0 0 1\" clearDepth=\"1\">\n"
                     "      <Phase name=\"ph\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"") +
         lightMode +
         "\">\n"
         "        <Sequence shader=\"shape\"/>\n"
         "        <Sequence shader=\"static\" firstLightAlpha=\"" +
         (firstLightAlpha ? "true" : "false") +
         "\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

// Builds a translation-only matrix. Render events print that translation, so At(0, 3, 0) shows up
// as "Render 0 3 0".
matrix44 At(float x, float y, float z) {
  matrix44 m;
  m.SetTranslation(vector3(x, y, z));
  return m;
}

// Each test opens its own scene with one of the light modes "Off", "FFP" or "Shader". It then
// attaches contexts made by Context and compares the recorded events.
class DrawTest : public SceneTest {
 protected:
  void Open(const char* lightMode, bool firstLightAlpha = false) {
    // The scene runs on the recording backend at 64 by 48 with the render path built by DrawPath.
    OpenScene(zpBackend::Recording, DrawPath(lightMode, firstLightAlpha), 64, 48, "ztestrecgfx");
  }
  // Attaches every context and renders one frame with the viewer at the origin.
  void Frame(const std::vector<zRenderContext*>& contexts) {
    ASSERT_TRUE(scene->BeginScene(matrix44()));
    for (zRenderContext* rc : contexts) scene->Attach(rc);
    scene->EndScene();
    // Events are cleared after EndScene and before RenderScene, so only what rendering and
    // presenting record is compared; anything logged by Attach or EndScene is dropped.
    gEvents.clear();
    scene->RenderScene();
    scene->PresentScene();
  }
  // The events that contain `part`, in order.
  static std::vector<std::string> Only(const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& e : gEvents) {
      // This is a plain substring match anywhere in the event, so Only("Light") also picks up
      // "ApplyLight" and "RenderLight".
      if (e.find(part) != std::string::npos) out.push_back(e);
    }
    return out;
  }
  // Contexts owned by the test.
  zRenderContext* Context(zSceneNode* root, const matrix44& m) {
    // Every call makes a new context, even for the same root node, so one node can be attached
    // several times as separate instances. The scene gets raw pointers while this vector keeps the
    // contexts alive until the fixture ends.
    this->contexts.push_back(std::make_unique<zRenderContext>());
    zRenderContext* rc = this->contexts.back().get();
    rc->SetRootNode(root);
    rc->SetTransform(m);
    return rc;
  }
  std::vector<std::unique_ptr<zRenderContext>> contexts;
};

// Three contexts share node a, and b has its own. The shader and geometry of a are applied once
// for its run of three Render events.
TEST_F(DrawTest, ApplyRunsOncePerRunOfANodeInPriorityNodeAndDistanceOrder) {
  Open("Off");
  zShapeNode* a = Cube("/usr/a", "static", "ztestrecshape");
  zShapeNode* b = Cube("/usr/b", "static", "ztestrecshape");
  // The priority of -1 puts b's group ahead of a's, so b is drawn first even though a is attached
  // first.
  b->SetRenderPri(-1);
  // a is drawn at squared distances 100 and 100.0005 from the viewer, and at 50: farther first, exactly.
  Frame({Context(a, At(10.0f, 0.0f, 0.0f)), Context(b, At(0.0f, 3.0f, 0.0f)),
         Context(a, At(0.0f, 0.0f, -7.0710678f)), Context(a, At(0.0f, 10.000025f, 0.0f))});
  // Translations print at six significant digits, so 10.000025 appears as "10" and -7.0710678 as
  // "-7.07107". The squared distances are 100.0005, 100 and 50, so the 0.0005 gap alone decides
  // the first two of a's draws.
  const std::vector<std::string> want = {
      "b.ApplyShader", "b.ApplyGeometry", "b.Render 0 3 0 lights 0",
      "a.ApplyShader", "a.ApplyGeometry", "a.Render 0 10 0 lights 0",
      "a.Render 10 0 0 lights 0", "a.Render 0 0 -7.07107 lights 0"};
  std::vector<std::string> got;
  for (const std::string& e : gEvents) {
    // rfind with position 0 is a prefix test: it keeps only the events of nodes a and b and drops
    // device and shader events.
    if (e.rfind("a.", 0) == 0 || e.rfind("b.", 0) == 0) got.push_back(e);
  }
  EXPECT_EQ(want, got);
  // The two groups are a's run and b's run; the four instances are one per attached shape context.
  EXPECT_EQ(2, Stat("sceneInstanceGroups"));
  EXPECT_EQ(4, Stat("sceneInstances"));
  EXPECT_EQ(4, (int)Rec()->CountCalls("DrawIndexedPrimitive")) << "one draw per instance";
}

// The sort tries last frame's order for the same groups: a frame whose
// shapes moved or changed priority is still drawn in its own order.
TEST_F(DrawTest, AFrameOfTheSameGroupsIsSortedByItsOwnPrioritiesAndDistances) {
  Open("Off");
  zShapeNode* a = Cube("/usr/a", "static", "ztestrecshape");
  zShapeNode* b = Cube("/usr/b", "static", "ztestrecshape");
  // Priority 1 keeps b's group after a's in the first frames.
  b->SetRenderPri(1);
  zRenderContext* near = Context(a, At(0, 0, -5));
  zRenderContext* far = Context(a, At(0, 0, -7));
  zRenderContext* other = Context(b, At(0, 2, 0));
  const std::vector<zRenderContext*> all = {near, far, other};
  // Collects only the Render events, the order the sort actually produced.
  auto order = [&]() {
    std::vector<std::string> got;
    for (const std::string& e : gEvents) {
      if (e.find(".Render ") != std::string::npos) got.push_back(e);
    }
    return got;
  };
  // Of a's two instances, -7 lies farther than -5 and is drawn first; b follows because of its
  // priority.
  Frame(all);
  EXPECT_EQ((std::vector<std::string>{"a.Render 0 0 -7 lights 0", "a.Render 0 0 -5 lights 0", "b.Render 0 2 0 lights 0"}),
            order());
  Frame(all);
  EXPECT_EQ((std::vector<std::string>{"a.Render 0 0 -7 lights 0", "a.Render 0 0 -5 lights 0", "b.Render 0 2 0 lights 0"}),
            order())
      << "nothing changed: the same order";
  // Moving to z = -9 makes this context the farthest, so it must now come before the one at -7
  // even though the group set is the same as last frame.
  near->SetTransform(At(0, 0, -9));
  Frame(all);
  EXPECT_EQ((std::vector<std::string>{"a.Render 0 0 -9 lights 0", "a.Render 0 0 -7 lights 0", "b.Render 0 2 0 lights 0"}),
            order())
      << "the nearer shape moved behind the other";
  // A priority change alone, with no movement, must move b's group to the front.
  b->SetRenderPri(-1);
  Frame(all);
  EXPECT_EQ((std::vector<std::string>{"b.Render 0 2 0 lights 0", "a.Render 0 0 -9 lights 0", "a.Render 0 0 -7 lights 0"}),
            order())
      << "b's priority changed between frames";
  // Reversing the attach order leaves the output unchanged: the draw order comes from priority and
  // distance, not from the order of Attach calls.
  Frame({other, far, near});
  EXPECT_EQ((std::vector<std::string>{"b.Render 0 2 0 lights 0", "a.Render 0 0 -9 lights 0", "a.Render 0 0 -7 lights 0"}),
            order())
      << "attached in another order";
}

TEST_F(DrawTest, AnEmptyBucketsSequenceIsNotBegunAndHiddenShapesAreNotDrawn) {
  Open("Off");
  zShapeNode* a = Cube("/usr/a", "static", "ztestrecshape");
  // The mesh path does not load, so the error is logged and this shape never enters a bucket.
  zShapeNode* broken = Cube("/usr/broken", "static", "ztestrecshape");
  broken->SetMesh("proj:data/meshes/missing.zvx2");
  zRenderContext* hidden = Context(a, At(1, 0, 0));
  // With ShapeVisible cleared, the context is attached but not bucketed.
  hidden->SetFlag(zRenderContext::ShapeVisible, false);
  // In the first frame this context is not yet flagged, so it is drawn; that gives the two
  // a.Render events along with the one at z = -5.
  zRenderContext* occluded = Context(a, At(2, 0, 0));
  Frame({Context(a, At(0, 0, -5)), hidden, occluded, Context(broken, matrix44())});
  // Nothing uses the "shape" shader, so its sequence is never begun. "static" is begun exactly
  // once for all its shapes.
  EXPECT_TRUE(Only("shape.fx.Begin").empty()) << "the shape bucket is empty";
  EXPECT_EQ(1u, Only("static.fx.Begin").size());
  // The two entries are the context at z = -5 and the one that is occluded later; the hidden and
  // broken contexts add none.
  EXPECT_EQ(2, scene->GetShapeBucket(2).Size()) << "hidden: no bucket; the broken mesh: no bucket";
  EXPECT_EQ(2u, Only("a.Render").size());
  EXPECT_TRUE(log.Has("zMeshNode: Error loading mesh 'proj:data/meshes/missing.zvx2'")) << log.text;
  // Occluded shapes stay in their bucket but are skipped.
  gEvents.clear();
  ASSERT_TRUE(scene->BeginScene(matrix44()));
  scene->Attach(occluded);
  scene->EndScene();
  // The flag is set after EndScene and before RenderScene. The context is therefore still
  // bucketed, as the size check shows, but is skipped at render time.
  occluded->SetFlag(zRenderContext::Occluded, true);
  scene->RenderScene();
  scene->PresentScene();
  EXPECT_TRUE(Only("a.Render").empty());
  EXPECT_EQ(1, scene->GetShapeBucket(2).Size());
}

TEST_F(DrawTest, FixedFunctionLightingSetsTheFirstEightOfTenLightsOncePerPhase) {
  Open("FFP");
  // Ten lights are created, two more than the eight the fixed-function path uses.
  for (int i = 0; i < 10; i++) {
    const std::string path = "/usr/l" + std::to_string(i);
    Light(path.c_str(), "ztestreclight");
  }
  zShapeNode* a = Cube("/usr/a", "static", "ztestrecshape");
  std::vector<zRenderContext*> all;
  // Light contexts are attached first, in path order l0 to l9, which is the order the rendered
  // lights are checked against.
  for (int i = 0; i < 10; i++) all.push_back(Context(dynamic_cast<zSceneNode*>(ks->Lookup(("/usr/l" + std::to_string(i)).c_str())), matrix44()));
  all.push_back(Context(a, At(0, 0, -5)));
  all.push_back(Context(a, At(0, 0, -6)));
  Frame(all);
  const std::vector<std::string> rendered = Only("RenderLight");
  // There are two shapes, but only eight RenderLight events: each light is rendered once for the
  // phase, not once per shape.
  ASSERT_EQ(8u, rendered.size()) << "eight lights, once per phase";
  for (int i = 0; i < 8; i++) EXPECT_EQ("l" + std::to_string(i) + ".RenderLight", rendered[(size_t)i]);
  const std::vector<std::string> draws = Only("a.Render");
  ASSERT_EQ(2u, draws.size());
  // Each shape draw reports the eight lights in use.
  for (const std::string& d : draws) EXPECT_NE(std::string::npos, d.find("lights 8")) << d;
}

TEST_F(DrawTest, FixedFunctionLightingWithLinksUsesOnlyTheLinkedLights) {
  Open("FFP");
  zLightNode* l0 = Light("/usr/l0", "ztestreclight");
  zLightNode* l1 = Light("/usr/l1", "ztestreclight");
  zShapeNode* a = Cube("/usr/a", "static", "ztestrecshape");
  // With links obeyed, each shape gets only the lights its context links to, and never the others
  // that are attached.
  scene->SetObeyLightLinks(true);
  zRenderContext* rc0 = Context(l0, matrix44());
  zRenderContext* rc1 = Context(l1, matrix44());
  zRenderContext* lit = Context(a, At(0, 0, -5));
  lit->AddLink(rc1);
  zRenderContext* unlit = Context(a, At(0, 0, -6));
  // This context lives on the stack and is never attached, so a link to it counts for no light.
  zRenderContext stale;  // a light context that is not attached this frame
  unlit->AddLink(&stale);
  Frame({rc0, rc1, lit, unlit});
  // l0 is linked by no shape, so it is neither applied nor rendered; l1 is applied and rendered
  // once.
  EXPECT_EQ((std::vector<std::string>{"l1.ApplyLight", "l1.RenderLight"}), Only("Light"));
  const std::vector<std::string> draws = Only("a.Render");
  ASSERT_EQ(2u, draws.size());
  // The shape at z = -6 is farther and is drawn first; its only link is the unattached context.
  EXPECT_NE(std::string::npos, draws[0].find("lights 0")) << "the farther shape links no attached light";
  EXPECT_NE(std::string::npos, draws[1].find("lights 1"));
}

TEST_F(DrawTest, ShaderLightingDrawsOncePerLightBlendingFromTheSecondLightOn) {
  Open("Shader", false);
  std::vector<zRenderContext*> all;
  for (int i = 0; i < 3; i++) {
    const std::string path = "/usr/l" + std::to_string(i);
    all.push_back(Context(Light(path.c_str(), "ztestreclight"), matrix44()));
  }
  // This light is attached with the others, but it is flagged Occluded after EndScene, so it must
  // produce no pass.
  zLightNode* hiddenLight = Light("/usr/hidden", "ztestreclight");
  zRenderContext* occludedLight = Context(hiddenLight, matrix44());
  zShapeNode* a = Cube("/usr/a", "static", "ztestrecshape");
  all.push_back(Context(a, At(0, 0, -5)));
  all.push_back(occludedLight);
  ASSERT_TRUE(scene->BeginScene(matrix44()));
  for (zRenderContext* rc : all) scene->Attach(rc);
  scene->EndScene();
  occludedLight->SetFlag(zRenderContext::Occluded, true);
  gEvents.clear();
  scene->RenderScene();
  scene->PresentScene();
  EXPECT_EQ((std::vector<std::string>{"l0.RenderLight", "l1.RenderLight", "l2.RenderLight"}), Only("RenderLight"))
      << "the occluded light gives no pass";
  EXPECT_EQ(3u, Only("a.Render").size());
  EXPECT_EQ(3u, Only("ApplyLight").size()) << "ApplyLight once per drawn group and light";
  // The first light's pass draws without blending, and each later light's pass blends over it.
  EXPECT_EQ((std::vector<std::string>{"AlphaBlendEnable false", "AlphaBlendEnable true", "AlphaBlendEnable true"}),
            Only("AlphaBlendEnable"));
  // The static sequence is begun once per light, and each time it draws the one shape.
  EXPECT_EQ(3u, Only("static.fx.Begin").size()) << "the sequence runs once per light";
  // After the frame the scissor rectangle covers 0 to 1 on both axes and no clip planes remain on
  // the device.
  const rectangle& r = gfx->GetScissorRect();
  EXPECT_TRUE(r.corner0.x == 0.0f && r.corner0.y == 0.0f && r.corner1.x == 1.0f && r.corner1.y == 1.0f);
  EXPECT_EQ(0, gfx->GetClipPlanes().Size());
}

TEST_F(DrawTest, ShaderLightingWithFirstLightAlphaBlendsFromTheFirstLight) {
  Open("Shader", true);
  zRenderContext* l = Context(Light("/usr/l", "ztestreclight"), matrix44());
  // With firstLightAlpha set on the sequence, even a lone light draws with blending on.
  Frame({l, Context(Cube("/usr/a", "static", "ztestrecshape"), At(0, 0, -5))});
  EXPECT_EQ((std::vector<std::string>{"AlphaBlendEnable true"}), Only("AlphaBlendEnable"));
}

// Within one light's pass AlphaBlendEnable goes out with the first draw and
// again only for a draw whose shader holds another value: here the middle
// shape's own parameters turn it off, so the draw after it sets it back.
TEST_F(DrawTest, AlphaBlendEnableIsSetAgainInAPassOnlyWhenTheShaderHoldsAnotherValue) {
  Open("Shader", true);
  zRenderContext* l = Context(Light("/usr/l", "ztestreclight"), matrix44());
  zShapeNode* a = Cube("/usr/a", "static", "ztestrecshape");
  zRenderContext* far = Context(a, At(0, 0, -7));
  zRenderContext* middle = Context(a, At(0, 0, -6));
  zRenderContext* near = Context(a, At(0, 0, -5));
  // Only the middle context overrides AlphaBlendEnable to false. Distance draws far, then middle,
  // then near.
  middle->GetShaderOverrides().SetArg(zShaderState::AlphaBlendEnable, zShaderArg(false));
  Frame({l, far, middle, near});
  EXPECT_EQ(3u, Only("a.Render").size());
  // With the override in place the value is sent twice within the single light's pass.
  EXPECT_EQ((std::vector<std::string>{"AlphaBlendEnable true", "AlphaBlendEnable true"}), Only("AlphaBlendEnable"))
      << "the first draw sets it, the middle one's own value is replaced, the last draw finds it set";
  zShader2* shd = gfx->GetShader();
  ASSERT_NE(nullptr, shd);
  // After the frame the device's shader holds true for AlphaBlendEnable, not the middle override's
  // false.
  EXPECT_TRUE(shd->HoldsBool(zShaderState::AlphaBlendEnable, true));
  EXPECT_FALSE(shd->HoldsBool(zShaderState::AlphaBlendEnable, false));
  // Without the override every draw after the first finds the value set.
  middle->GetShaderOverrides().Clear();
  Frame({l, far, middle, near});
  EXPECT_EQ((std::vector<std::string>{"AlphaBlendEnable true"}), Only("AlphaBlendEnable"));
}

// ModelLightPos is the light's z axis in the shape's model space: it follows
// each shape within a frame and the light and the shapes from frame to frame.
TEST_F(DrawTest, TheModelSpaceLightVectorFollowsEachShapeAndTheLightFromFrameToFrame) {
  Open("Shader", false);
  zRenderContext* l = Context(Light("/usr/l", "ztestreclight"), matrix44());
  zShapeNode* a = Cube("/usr/a", "static", "ztestrecshape");
  // The scale is not uniform, so the rotation part is not orthonormal and its transpose is not its
  // inverse; expected therefore uses the full inverse.
  auto turned = [](float yaw, float pitch, const vector3& at) {
    matrix44 m;
    m.RotateY(yaw);
    m.RotateX(pitch);
    m.Scale(vector3(1.0f, 2.0f, 0.5f));
    m.Translate(at);
    return m;
  };
  zRenderContext* s0 = Context(a, turned(0.3f, 0.2f, vector3(0, 0, -5)));
  zRenderContext* s1 = Context(a, turned(-1.1f, 0.7f, vector3(0, 0, -6)));
  // The light's z axis, taken into a shape's model space by the full inverse of its matrix.
  auto expected = [](const matrix44& light, const matrix44& model) {
    matrix44 inv = model;
    EXPECT_TRUE(inv.Invert());
    // Row 2 of the light matrix, its z axis, is taken with its w component as a row vector and
    // multiplied on the left of the inverted model matrix.
    const vector4 v = vector4(light.m[2][0], light.m[2][1], light.m[2][2], light.m[2][3]) * inv;
    return vector3(v.x, v.y, v.z);
  };
  auto check = [&](const matrix44& light, std::initializer_list<const zRenderContext*> drawn) {
    const std::vector<std::string> got = Only("model-space light vector");
    // There must be one vector per drawn shape, in the order they were drawn.
    ASSERT_EQ(drawn.size(), got.size());
    size_t i = 0;
    for (const zRenderContext* rc : drawn) {
      const std::vector<float> f = Floats(got[i++].substr(strlen("model-space light vector ")));
      ASSERT_EQ(3u, f.size());
      const vector3 want = expected(light, rc->GetTransform());
      EXPECT_NEAR(want.x, f[0], 1e-4f) << got[i - 1];
      EXPECT_NEAR(want.y, f[1], 1e-4f) << got[i - 1];
      EXPECT_NEAR(want.z, f[2], 1e-4f) << got[i - 1];
    }
  };
  matrix44 light1;
  light1.RotateX(0.4f);
  l->SetTransform(light1);
  Frame({l, s0, s1});
  // s1 at z = -6 is farther than s0 at z = -5, so it is drawn and checked first.
  check(light1, {s1, s0});
  // The light turns and a shape turns between frames.
  matrix44 light2;
  light2.RotateY(-0.9f);
  light2.RotateX(0.1f);
  l->SetTransform(light2);
  // s0 turns but stays at z = -5, so the draw order is unchanged while both the light and s0's
  // matrix are new.
  s0->SetTransform(turned(2.0f, -0.5f, vector3(0, 0, -5)));
  Frame({l, s0, s1});
  check(light2, {s1, s0});
}

// A point light gives its position in model space; a shape whose matrix
// cannot be inverted gets the light row through the matrix itself.
TEST_F(DrawTest, APointLightsPositionGoesIntoModelSpaceAndASingularShapeKeepsItsMatrix) {
  Open("Shader", false);
  zLightNode* light = Light("/usr/l", "ztestreclight");
  light->SetType(zLight::Point);
  matrix44 lightMatrix;
  lightMatrix.RotateY(0.6f);
  lightMatrix.Translate(vector3(3.0f, -2.0f, 1.5f));
  zRenderContext* l = Context(light, lightMatrix);
  matrix44 turned;
  turned.RotateX(-0.8f);
  turned.Scale(vector3(2.0f, 0.5f, 1.5f));
  turned.Translate(vector3(1.0f, 2.0f, -7.0f));
  matrix44 flat;
  flat.Scale(vector3(1.0f, 0.0f, 1.0f));
  flat.Translate(vector3(0.5f, 0.0f, -4.0f));
  zRenderContext* s0 = Context(Cube("/usr/a", "static", "ztestrecshape"), turned);
  zRenderContext* s1 = Context(Cube("/usr/b", "static", "ztestrecshape"), flat);
  Frame({l, s0, s1});
  // Row 3 holds the light's translation; it is used with its w component.
  const vector4 pos(lightMatrix.m[3][0], lightMatrix.m[3][1], lightMatrix.m[3][2], lightMatrix.m[3][3]);
  matrix44 inv = turned;
  ASSERT_TRUE(inv.Invert());
  // The flat matrix has zero y scale and cannot be inverted, so s1's expected value is the light
  // row multiplied by that matrix as it is.
  const std::map<const zRenderContext*, vector4> want = {{s0, pos * inv}, {s1, pos * flat}};
  const std::vector<std::string> got = Only("model-space light vector");
  ASSERT_EQ(2u, got.size());
  // The sort may draw either shape first: each value must match one shape, and both must be seen.
  int matched[2] = {0, 0};
  for (const std::string& line : got) {
    const std::vector<float> f = Floats(line.substr(strlen("model-space light vector ")));
    ASSERT_EQ(3u, f.size());
    int k = 0;
    for (const zRenderContext* rc : {s0, s1}) {
      const vector4& w = want.at(rc);
      // A value counts toward the shape whose expected vector it matches in all three components.
      if (std::fabs(w.x - f[0]) < 1e-4f && std::fabs(w.y - f[1]) < 1e-4f && std::fabs(w.z - f[2]) < 1e-4f) matched[k]++;
      k++;
    }
  }
  EXPECT_EQ(1, matched[0]) << ::testing::PrintToString(got);
  EXPECT_EQ(1, matched[1]) << ::testing::PrintToString(got);
}

TEST_F(DrawTest, AShapeWithAnUnknownShaderIsNotDrawnAndLoggedOnce) {
  Open("Off");
  // The shape names a shader that the render path lacks.
  zShapeNode* a = Cube("/usr/a", "nosuchshader", "ztestrecshape");
  zRenderContext* rc = Context(a, matrix44());
  Frame({rc});
  Frame({rc});
  // No event of node a appears in either frame: the shape is never applied or drawn.
  EXPECT_TRUE(Only("a.").empty());
  const std::string needle = "names a shader the render path does not have: 'nosuchshader'";
  const size_t first = log.text.find(needle);
  ASSERT_NE(std::string::npos, first) << log.text;
  // The search restarts one character past the first match. Finding no second copy shows the error
  // was logged once across two frames.
  EXPECT_EQ(std::string::npos, log.text.find(needle, first + 1)) << "logged once";
}

}  // namespace
}  // namespace scenetest
