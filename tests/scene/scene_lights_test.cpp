// The scene server's light geometry and shadow lights on the recording
// device: scissor rectangles of point and directional lights, clip planes,
// the choice of shadow lights with their masks, the shadow pass's scissor
// rectangles (reset after the last light), the shadow pass's darkening quad
// (drawn after the volumes, skipped in a frame without one), and spot
// lights taken as point lights.
#include <cstdlib>

#include "gfx2/zcamera2.h"
#include "platform/zpdevicerec.h"
#include "scene/zshadownode.h"
#include "shadow_fixture.h"

namespace scenetest {
namespace {

// A render path of one shader and one shadow pass after a pass that clears everything.
std::string ShadowRenderPath(const std::string& shader, const std::string& shadowPass) {
  const std::string shaders = ztest::SourceDir() + "/data/shaders";
  return "<RenderPath name=\"s\" shaderPath=\"" + shaders + "\">\n"
         "  <Shader name=\"" + shader + "\" file=\"shaders:" + shader + ".fx\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"clear\" clearColor=\"0 0 0 1\" clearDepth=\"1\" clearStencil=\"0\"/>\n"
         "    " + shadowPass + "\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

// One Simple shadow pass.
std::string ShadowOnlyRenderPath() { return ShadowRenderPath("shape", "<Pass name=\"shadow\" drawShadows=\"Simple\"/>"); }

class SceneLightsTest : public ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    OpenScene(zpBackend::Recording, ShadowOnlyRenderPath(), 64, 64);
    // 90 degrees, square: a view-space point (x, y, z) lands at x / -z, y / -z.
    gfx->SetCamera(zCamera2(90.0f, 1.0f, 0.1f, 100.0f));
  }
  // A light node at `path` of `type`, radius (x extent of its box) `radius`, range `range`, casting shadows.
  zLightNode* AddLight(const char* path, zLight::LightType type, float radius, float range, const vector3& pos) {
    zLightNode* l = Light(path);
    l->SetType(type);
    l->SetCastShadows(true);
    l->SetFloat(zShaderState::LightRange, range);
    l->SetLocalBox(bbox3(vector3(0, 0, 0), vector3(radius, radius, radius)));
    contexts.emplace_back(new zRenderContext);
    contexts.back()->SetRootNode(l);
    matrix44 m;
    m.SetTranslation(pos);
    contexts.back()->SetTransform(m);
    return l;
  }
  // A shadow node casting a 2 x 2 x 2 box at (0, 0, -5), in a render context of its own.
  void AddBoxCaster() {
    zShadowNode* caster = New<zShadowNode>("zshadownode", "/usr/caster");
    caster->SetMesh(Write("box.zvx2", BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1)).Zvx2()).c_str());
    caster->SetPosition(vector3(0, 0, -5));
    contexts.emplace_back(new zRenderContext);
    contexts.back()->SetRootNode(caster);
  }
  // One frame from the origin looking along -z with every context attached.
  void Frame() {
    ASSERT_TRUE(scene->BeginScene(matrix44()));
    for (auto& c : contexts) scene->Attach(c.get());
    scene->EndScene();
    scene->RenderScene();
    scene->PresentScene();
  }
  std::vector<std::unique_ptr<zRenderContext>> contexts;
};

void ExpectRect(const rectangle& r, float x0, float y0, float x1, float y1) {
  EXPECT_NEAR(x0, r.corner0.x, 1e-4f);
  EXPECT_NEAR(y0, r.corner0.y, 1e-4f);
  EXPECT_NEAR(x1, r.corner1.x, 1e-4f);
  EXPECT_NEAR(y1, r.corner1.y, 1e-4f);
}

TEST_F(SceneLightsTest, PointLightsGetTheirScreenRectangleDirectionalLightsTheWholeScreen) {
  AddLight("/usr/ahead", zLight::Point, 1.0f, 10.0f, vector3(0, 0, -10));
  AddLight("/usr/right", zLight::Point, 1.0f, 10.0f, vector3(4.5f, 0, -10));
  AddLight("/usr/atviewer", zLight::Point, 5.0f, 10.0f, vector3(0, 0, 0));
  AddLight("/usr/sun", zLight::Directional, 1.0f, 10.0f, vector3(0, 0, 0));
  Frame();
  const auto& lights = scene->GetLights();
  ASSERT_EQ(4u, lights.size());
  // Centre (0, 0); the corner point (1, 1, -9) lands at 1/9.
  const float t = 1.0f / 9.0f;
  ExpectRect(lights[0].scissorRect, (1 - t) / 2, (1 - t) / 2, (1 + t) / 2, (1 + t) / 2);
  // Centre x 0.45; clamped to the screen on no side.
  ExpectRect(lights[1].scissorRect, (0.45f - t + 1) / 2, (1 - t) / 2, (0.45f + t + 1) / 2, (1 + t) / 2);
  // At the viewer, larger than the near distance: projected at the near plane, clamped to the screen.
  ExpectRect(lights[2].scissorRect, 0, 0, 1, 1);
  ExpectRect(lights[3].scissorRect, 0, 0, 1, 1);
  EXPECT_EQ(6, lights[0].clipPlanes.Size());
  EXPECT_EQ(0, lights[3].clipPlanes.Size());
}

TEST_F(SceneLightsTest, ClipPlanesBoundAPointLightsBoxInClipSpace) {
  AddLight("/usr/ahead", zLight::Point, 1.0f, 10.0f, vector3(0, 0, -10));
  Frame();
  const zArray<vector4>& planes = scene->GetLights()[0].clipPlanes;
  ASSERT_EQ(6, planes.Size());
  const matrix44& vp = gfx->GetTransform(zGfxServer2::ViewProjection);
  auto inside = [&](const vector3& world) {
    const vector4 c = vector4(world.x, world.y, world.z, 1.0f) * vp;
    int n = 0;
    for (int i = 0; i < planes.Size(); i++) {
      const vector4& p = planes[i];
      if (p.x * c.x + p.y * c.y + p.z * c.z + p.w * c.w >= -1e-4f) n++;
    }
    return n;
  };
  EXPECT_EQ(6, inside(vector3(0, 0, -10)));
  EXPECT_EQ(6, inside(vector3(0.9f, -0.9f, -9.1f)));
  EXPECT_EQ(5, inside(vector3(1.2f, 0, -10))) << "outside the +x side only";
  EXPECT_EQ(5, inside(vector3(0, 0, -11.5f)));
}

TEST_F(SceneLightsTest, TheFourLightsOfHighestPriorityCastWithOneChannelEach) {
  // Priorities -distance / range: -1, -0.5, -2, -0.25, -4; a zero range gives the lowest.
  AddLight("/usr/a", zLight::Point, 1, 10, vector3(0, 0, -10));
  AddLight("/usr/b", zLight::Point, 1, 20, vector3(0, 0, -10));
  AddLight("/usr/c", zLight::Point, 1, 5, vector3(0, 0, -10));
  AddLight("/usr/d", zLight::Point, 1, 40, vector3(0, 0, -10));
  AddLight("/usr/e", zLight::Point, 1, 2.5f, vector3(0, 0, -10));
  Frame();
  auto names = [&]() {
    std::string s;
    for (const auto& info : scene->GetShadowLights()) {
      s += scene->GetGroups()[info.groupIndex].sceneNode->GetName();
    }
    return s;
  };
  EXPECT_EQ("abcd", names()) << "e has the lowest priority";
  const auto& chosen = scene->GetShadowLights();
  ASSERT_EQ(4u, chosen.size());
  EXPECT_TRUE(chosen[0].shadowLightMask.IsEqual(vector4(1, 0, 0, 0), 0.0f));
  EXPECT_TRUE(chosen[1].shadowLightMask.IsEqual(vector4(0, 1, 0, 0), 0.0f));
  EXPECT_TRUE(chosen[2].shadowLightMask.IsEqual(vector4(0, 0, 1, 0), 0.0f));
  EXPECT_TRUE(chosen[3].shadowLightMask.IsEqual(vector4(0, 0, 0, 1), 0.0f));

  // A zero range (which the light node refuses for lighting) gives the lowest priority instead of a division.
  contexts.clear();
  AddLight("/usr/z", zLight::Point, 1, 0.0f, vector3(0, 0, -1));
  AddLight("/usr/a2", zLight::Point, 1, 10, vector3(0, 0, -10));
  AddLight("/usr/b2", zLight::Point, 1, 20, vector3(0, 0, -10));
  AddLight("/usr/c2", zLight::Point, 1, 5, vector3(0, 0, -10));
  AddLight("/usr/d2", zLight::Point, 1, 40, vector3(0, 0, -10));
  Frame();
  EXPECT_EQ("d2a2b2c2", names()) << "z was offered first and replaced by the last";

  // A directional light among six is always chosen; a light that does not cast is not offered.
  contexts.clear();
  for (const char* n : {"/usr/p1", "/usr/p2", "/usr/p3", "/usr/p4", "/usr/p5"}) {
    AddLight(n, zLight::Point, 1, 10, vector3(0, 0, -10));
  }
  AddLight("/usr/sun", zLight::Directional, 1, 10, vector3(0, 0, 0));
  dynamic_cast<zLightNode*>(ks->Lookup("/usr/p1"))->SetCastShadows(false);
  contexts[5]->SetShadowIntensity(0.5f);
  Frame();
  // p2 to p5 fill the array; the sun replaces the first of lowest priority, p2.
  EXPECT_EQ("sunp3p4p5", names());
  EXPECT_TRUE(scene->GetShadowLights()[0].shadowLightMask.IsEqual(vector4(0.5f, 0, 0, 0), 0.0f));
}

TEST_F(SceneLightsTest, TheShadowPassScissorsEachLightAndResetsTheRectangleAfterTheLast) {
  AddLight("/usr/ahead", zLight::Point, 1.0f, 100.0f, vector3(0, 0, -10));
  AddBoxCaster();
  Rec()->ClearLog();
  Frame();
  // (1 - 1/9) / 2 of 64 pixels is 28.4, (1 + 1/9) / 2 is 35.6.
  const int light = Rec()->FindCall("SetScissorRect(28,28,35,35)");
  ASSERT_GE(light, 0) << ::testing::PrintToString(Rec()->GetLog());
  const int draw = Rec()->FindCall("DrawIndexedPrimitive", light);
  EXPECT_GT(draw, light) << "the volume is drawn inside the light's rectangle";
  const int reset = Rec()->FindCall("SetScissorRect(0,0,64,64)", draw);
  EXPECT_GT(reset, draw) << "reset after the last light";
  EXPECT_GT(Rec()->FindCall("EndScene", reset), reset) << "before the pass ends";
  ExpectRect(gfx->GetScissorRect(), 0, 0, 1, 1);
  EXPECT_EQ(1, Stat("sceneInstances")) << "the shadow node's group, once for the one light";
}

TEST_F(SceneLightsTest, SpotLightsAreLoggedOnceAndTakenAsPointLights) {
  AddLight("/usr/spot", zLight::Spot, 1.0f, 10.0f, vector3(0, 0, -10));
  AddLight("/usr/spot2", zLight::Spot, 1.0f, 10.0f, vector3(0, 0, -10));
  Frame();
  Frame();
  const float t = 1.0f / 9.0f;
  ExpectRect(scene->GetLights()[0].scissorRect, (1 - t) / 2, (1 - t) / 2, (1 + t) / 2, (1 + t) / 2);
  EXPECT_EQ(6, scene->GetLights()[1].clipPlanes.Size());
  EXPECT_EQ(2u, scene->GetShadowLights().size());
  EXPECT_EQ(1, log.Count("is a spot light, treated as a point light")) << log.text;
}

// A Simple shadow pass that darkens the counted volumes with its shader's full-screen quad.
std::string QuadShadowRenderPath() {
  return ShadowRenderPath("shadowquad",
                          "<Pass name=\"shadow\" shader=\"shadowquad\" drawShadows=\"Simple\" drawQuad=\"true\"/>");
}

// The vertex counts of the frame's indexed draws, in order.
std::vector<int> DrawnVertexCounts(const std::vector<std::string>& log) {
  std::vector<int> counts;
  for (const std::string& l : log) {
    if (0 != l.rfind("DrawIndexedPrimitive(", 0)) continue;
    size_t at = 0;
    for (int k = 0; k < 3; k++) at = l.find(',', at + 1);  // type, base, min index, then the vertex count
    counts.push_back(std::atoi(l.c_str() + at + 1));
  }
  return counts;
}

class QuadShadowTest : public SceneLightsTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    OpenScene(zpBackend::Recording, QuadShadowRenderPath(), 64, 64);
    gfx->SetCamera(zCamera2(90.0f, 1.0f, 0.1f, 100.0f));
  }
};

TEST_F(QuadShadowTest, TheQuadFollowsTheVolumesAndIsSkippedInAFrameWithoutOne) {
  AddLight("/usr/sun", zLight::Directional, 1.0f, 100.0f, vector3(0, 0, 0));
  Rec()->ClearLog();
  Frame();
  EXPECT_EQ(std::vector<int>{}, DrawnVertexCounts(Rec()->GetLog()))
      << "no caster, no volume: the stencil is clear and the quad is not drawn "
      << ::testing::PrintToString(Rec()->GetLog());
  AddBoxCaster();
  Rec()->ClearLog();
  Frame();
  // The volume (16 vertices), then the quad (4) over the whole target, the light's rectangle reset.
  EXPECT_EQ((std::vector<int>{16, 4}), DrawnVertexCounts(Rec()->GetLog())) << ::testing::PrintToString(Rec()->GetLog());
  const int volume = Rec()->FindCall("DrawIndexedPrimitive");
  const int reset = Rec()->FindCall("SetScissorRect(0,0,64,64)", volume);
  EXPECT_GT(reset, volume);
  EXPECT_GT(Rec()->FindCall("DrawIndexedPrimitive", reset), reset) << "the quad is not clipped to the light";
  // Shadows off: no volume, no quad.
  shadow->SetEnableShadows(false);
  Rec()->ClearLog();
  Frame();
  EXPECT_EQ(std::vector<int>{}, DrawnVertexCounts(Rec()->GetLog()));
}

// A MultiLight shadow pass into the render path's own target, copying each light's stencil with the pass shader.
std::string MultiLightRenderPath() {
  const std::string shaders = ztest::SourceDir() + "/data/shaders";
  return "<RenderPath name=\"m\" shaderPath=\"" + shaders + "\">\n"
         "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
         "  <RenderTarget name=\"shadowMap\" format=\"A8R8G8B8\" relSize=\"1\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"clear\" clearColor=\"0 0 0 1\" clearDepth=\"1\" clearStencil=\"0\"/>\n"
         "    <Pass name=\"shadow\" shader=\"passes\" renderTarget=\"shadowMap\" drawShadows=\"MultiLight\"/>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

class MultiLightTest : public SceneLightsTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    // The render path's target is made while its file is read: the display must be open by then.
    caps.Allow(zpUsageRenderTarget, zpResourceType::Surface, zpFormat::A8R8G8B8);
    caps.Allow(zpUsageDepthStencil, zpResourceType::Surface, zpFormat::D24X8);
    ASSERT_NE(nullptr, NewServer(zpBackend::Recording));
    gfx->SetDisplayMode(zDisplayMode2("multi", zDisplayMode2::Windowed, 0, 0, 64, 64, false, true, "Icon"));
    ASSERT_TRUE(gfx->OpenDisplay());
    scene->SetRenderPathFilename(Write("renderpath.xml", MultiLightRenderPath()).c_str());
    ASSERT_TRUE(scene->Open()) << log.text;
    gfx->SetCamera(zCamera2(90.0f, 1.0f, 0.1f, 100.0f));
  }
};

TEST_F(MultiLightTest, EachShadowLightIsDrawnIntoTheTargetAndCopiedWithItsMask) {
  AddLight("/usr/a", zLight::Point, 1.0f, 100.0f, vector3(0, 0, -10));
  AddLight("/usr/b", zLight::Directional, 1.0f, 100.0f, vector3(0, 0, 0));
  AddBoxCaster();
  Rec()->ClearLog();
  Frame();
  const auto& log = Rec()->GetLog();
  // The target is bound and cleared to transparent black before any volume.
  const int clear = Rec()->FindCall("Clear(1,0x0,");
  ASSERT_GE(clear, 0) << ::testing::PrintToString(log);
  EXPECT_GT(Rec()->FindCall("DrawIndexedPrimitive"), clear);
  // Per light its volume (16 vertices), then the pass shader's full-screen quad (4 vertices).
  std::vector<std::string> draws;
  for (const std::string& l : log) {
    if (0 != l.rfind("DrawIndexedPrimitive(", 0)) continue;
    size_t end = 0;
    for (int k = 0; k < 4; k++) end = l.find(',', end + 1);  // type, base, min index, vertex count
    draws.push_back(l.substr(0, end));
  }
  const std::vector<std::string> expected = {"DrawIndexedPrimitive(4,0,0,16", "DrawIndexedPrimitive(4,0,0,4",
                                             "DrawIndexedPrimitive(4,0,0,16", "DrawIndexedPrimitive(4,0,0,4"};
  EXPECT_EQ(expected, draws) << ::testing::PrintToString(log);
  EXPECT_EQ(2, Stat("sceneInstances"));
  EXPECT_EQ(nullptr, gfx->GetRenderTarget(0)) << "the back buffer again after the pass";
  ASSERT_EQ(2u, scene->GetShadowLights().size());
  EXPECT_TRUE(scene->GetShadowLights()[1].shadowLightMask.IsEqual(vector4(0, 1, 0, 0), 0.0f));
}

}  // namespace
}  // namespace scenetest
