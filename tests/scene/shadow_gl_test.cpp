// Stencil shadows and occlusion drawn for real, offscreen on OpenGL: a box
// hovering over a plane under one directional light, seen from above (both
// stencil methods) and from inside the shadow volume (z-fail), also
// darkened by the shadow pass's own full-screen quad (skipped without
// casters); and a small box hidden behind a wall, skipped by the occlusion
// pass until the wall moves away.
#include "gfx2/zcamera2.h"
#include "platform/zpdevice.h"
#include "scene/zshadownode.h"
#include "shadow_fixture.h"

namespace scenetest {
namespace {

// The test's scene effect: technique "ambient" writes a quarter of the
// colour and the depth; technique "lit" adds the diffuse light where the
// stencil is 0 (outside every shadow volume).
const char* kSceneFx = R"(<?xml version="1.0"?>
<effect>
  <include file="shaders:lib/sharedparams.fx"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
  <parameter name="ModelLightPos" type="float4" default="0 1 0 1"/>
  <shader name="vs"><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 vNormal;
void main() { gl_Position = ModelViewProjection * vec4(position, 1.0); vNormal = normal; }
]]></shader>
  <technique name="ambient">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="false"/>
      <state name="StencilEnable" value="false"/>
      <vertex use="vs"/>
      <fragment><![CDATA[
out vec4 fragColor;
void main() { fragColor = vec4(MatDiffuse.rgb * 0.25, 1.0); }
]]></fragment>
    </pass>
  </technique>
  <technique name="lit">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="false"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="true"/>
      <state name="SrcBlend" value="One"/>
      <state name="DestBlend" value="One"/>
      <state name="StencilEnable" value="true"/>
      <state name="TwoSidedStencilMode" value="false"/>
      <state name="StencilFunc" value="Equal"/>
      <state name="StencilRef" value="0"/>
      <state name="StencilMask" value="255"/>
      <state name="StencilFail" value="Keep"/>
      <state name="StencilZFail" value="Keep"/>
      <state name="StencilPass" value="Keep"/>
      <vertex use="vs"/>
      <fragment><![CDATA[
in vec3 vNormal;
out vec4 fragColor;
void main() {
  float d = max(dot(normalize(vNormal), normalize(ModelLightPos.xyz)), 0.0);
  fragColor = vec4(MatDiffuse.rgb * 0.75 * d, 1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
)";

// Ambient pass (clears colour, depth and stencil), shadow pass, lit pass.
std::string ShadowRenderPath(const std::string& sceneFx) {
  const std::string shaders = ztest::SourceDir() + "/data/shaders";
  return "<RenderPath name=\"shadows\" shaderPath=\"" + shaders + "\">\n"
         "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
         "  <Shader name=\"scene\" file=\"" + sceneFx + "\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"ambient\" clearColor=\"0 0 0 1\" clearDepth=\"1\" clearStencil=\"0\">\n"
         "      <Phase name=\"a\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Off\">\n"
         "        <Sequence shader=\"scene\" technique=\"ambient\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "    <Pass name=\"shadow\" drawShadows=\"Simple\"/>\n"
         "    <Pass name=\"light\">\n"
         "      <Phase name=\"l\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Shader\">\n"
         "        <Sequence shader=\"scene\" technique=\"lit\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

// A mesh with positions and normals (components Coord | Normal): one quad per box side, or a plane.
MeshData LitBox(const vector3& lo, const vector3& hi) {
  const MeshData corners = BoxMesh(lo, hi);
  MeshData m;
  m.components = 1 | 2;
  m.width = 6;
  for (size_t t = 0; t < corners.indices.size(); t += 6) {
    const int q[4] = {corners.indices[t], corners.indices[t + 1], corners.indices[t + 2], corners.indices[t + 5]};
    vector3 p[4];
    for (int k = 0; k < 4; k++) {
      p[k] = vector3(corners.vertices[size_t(3 * q[k])], corners.vertices[size_t(3 * q[k] + 1)],
                     corners.vertices[size_t(3 * q[k] + 2)]);
    }
    vector3 n = vector3::Cross(p[1] - p[0], p[2] - p[0]);
    n.Normalize();
    const uint16_t base = uint16_t(m.vertices.size() / 6);
    for (const vector3& c : p) m.AddVertex({c.x, c.y, c.z, n.x, n.y, n.z});
    for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(uint16_t(base + i));
  }
  m.Finish();
  return m;
}

MeshData LitPlane(float h) {
  MeshData m;
  m.components = 1 | 2;
  m.width = 6;
  m.AddVertex({-h, 0, -h, 0, 1, 0});
  m.AddVertex({h, 0, -h, 0, 1, 0});
  m.AddVertex({h, 0, h, 0, 1, 0});
  m.AddVertex({-h, 0, h, 0, 1, 0});
  m.indices = {0, 2, 1, 0, 3, 2};
  m.Finish();
  return m;
}

// The camera's world matrix at `eye` looking at `target` (y up).
matrix44 LookAt(const vector3& eye, const vector3& target) {
  vector3 z = eye - target;
  z.Normalize();
  vector3 x = vector3::Cross(vector3(0, 1, 0), z);
  x.Normalize();
  const vector3 y = vector3::Cross(z, x);
  return matrix44(vector4(x.x, x.y, x.z, 0), vector4(y.x, y.y, y.z, 0), vector4(z.x, z.y, z.z, 0),
                  vector4(eye.x, eye.y, eye.z, 1));
}

class ShadowGlTest : public GlFrameTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    const std::string fx = Write("scene.fx", kSceneFx);
    OpenScene(zpBackend::GL, RenderPath(fx), kW, kH);
    gfx->SetCamera(zCamera2(60.0f, float(kW) / float(kH), 0.1f, 100.0f));
    const std::string box = Write("box.zvx2", LitBox(vector3(-1, 0.5f, -1), vector3(1, 2.5f, 1)).Zvx2());
    const std::string boxShadow = Write("boxshadow.zvx2", BoxMesh(vector3(-1, 0.5f, -1), vector3(1, 2.5f, 1)).Zvx2());
    const std::string plane = Write("plane.zvx2", LitPlane(8.0f).Zvx2());
    New<zTransformNode>("ztransformnode", "/usr/world");
    for (const auto& s : {std::make_pair("/usr/world/box", box), std::make_pair("/usr/world/plane", plane)}) {
      zShapeNode* n = New<zShapeNode>("zshapenode", s.first);
      ASSERT_NE(nullptr, n);
      n->SetShader("scene");
      n->SetMesh(s.second.c_str());
      n->SetVector(zShaderState::MatDiffuse, vector4(1, 1, 1, 1));
    }
    zShadowNode* caster = New<zShadowNode>("zshadownode", "/usr/world/boxshadow");
    ASSERT_NE(nullptr, caster);
    caster->SetMesh(boxShadow.c_str());
    world.SetRootNode(dynamic_cast<zSceneNode*>(ks->Lookup("/usr/world")));
    zLightNode* sun = Light("/usr/sun", "zlightnode", 0.0f);
    ASSERT_NE(nullptr, sun);
    sun->SetCastShadows(true);
    sunContext.SetRootNode(sun);
    // Towards the light: up, a little towards +x and -z.
    vector3 z(0.4f, 1.0f, -0.15f);
    z.Normalize();
    vector3 x = vector3::Cross(vector3(0, 0, 1), z);
    x.Normalize();
    const vector3 y = vector3::Cross(z, x);
    sunContext.SetTransform(matrix44(vector4(x.x, x.y, x.z, 0), vector4(y.x, y.y, y.z, 0), vector4(z.x, z.y, z.z, 0),
                                     vector4(0, 0, 0, 1)));
  }

  // The render path over the scene effect file `fx`.
  virtual std::string RenderPath(const std::string& fx) { return ShadowRenderPath(fx); }
  // Draws one frame seen from `viewer` and reads it back.
  void Frame(const matrix44& viewer) { DrawFrame(viewer, {&sunContext, &world}); }
  // The mean luma around the pixel a world point lands on (the point must be on screen).
  int Luma(const vector3& p) {
    int px = 0, py = 0;
    const bool onScreen = PixelOf(p, 2, px, py);
    EXPECT_TRUE(onScreen) << px << " " << py;
    if (!onScreen) return -1;
    int sum = 0;
    for (int y = py - 1; y <= py + 1; y++) {
      for (int x = px - 1; x <= px + 1; x++) {
        const uint32_t c = image.GetARGB(x, y);
        sum += int((((c >> 16) & 0xff) * 3 + ((c >> 8) & 0xff) * 6 + (c & 0xff)) / 10);
      }
    }
    return sum / 9;
  }

  zRenderContext world;
  zRenderContext sunContext;
};

// Shadowed ground, lit ground on both sides of the shadow, and the box's lit top.
const vector3 kInShadow(-1.7f, 0.0f, 0.0f);
const vector3 kLitRight(2.5f, 0.0f, 0.0f);
const vector3 kLitLeft(-4.0f, 0.0f, 0.5f);
const vector3 kBoxTop(0.0f, 2.5f, 0.0f);
constexpr int kMargin = 60;

TEST_F(ShadowGlTest, TheBoxShadowsTheGroundButNotItsOwnLitTopWithBothStencilMethods) {
  for (bool zfail : {false, true}) {
    SCOPED_TRACE(zfail ? "z-fail" : "z-pass");
    shadow->SetUseZFail(zfail);
    Frame(LookAt(vector3(0.0f, 7.0f, 7.0f), vector3(0.0f, 0.0f, 0.0f)));
    const int shadowed = Luma(kInShadow);
    const int right = Luma(kLitRight);
    const int left = Luma(kLitLeft);
    const int top = Luma(kBoxTop);
    EXPECT_GT(right, shadowed + kMargin) << "lit " << right << " shadowed " << shadowed;
    EXPECT_GT(left, shadowed + kMargin) << "lit " << left << " shadowed " << shadowed;
    EXPECT_GT(top, shadowed + kMargin) << "the box's top faces the light and is not in its own shadow";
    EXPECT_GT(shadowed, 20) << "the ambient light still shows in the shadow";
  }
  EXPECT_EQ(5, Stat("sceneInstances")) << "two shapes in two passes, and the shadow node once";
}

TEST_F(ShadowGlTest, ZFailShadowsHoldWithTheCameraInsideTheVolume) {
  shadow->SetUseZFail(true);
  // Under the box, in its shadow, looking along -x at the ground.
  Frame(LookAt(vector3(0.0f, 0.3f, 0.0f), vector3(-3.0f, 0.0f, 0.0f)));
  const int shadowed = Luma(vector3(-1.6f, 0.0f, 0.0f));
  const int lit = Luma(vector3(-4.5f, 0.0f, 0.3f));
  EXPECT_GT(lit, shadowed + kMargin) << "lit " << lit << " shadowed " << shadowed;
  EXPECT_GT(shadowed, 20);
}

TEST_F(ShadowGlTest, WithShadowsOffTheGroundIsLitEverywhere) {
  shadow->SetEnableShadows(false);
  Frame(LookAt(vector3(0.0f, 7.0f, 7.0f), vector3(0.0f, 0.0f, 0.0f)));
  EXPECT_NEAR(Luma(kLitRight), Luma(kInShadow), 6);
}

// Ambient and light in one pass, then a shadow pass that darkens what its
// volumes counted with the full-screen quad of "shadowquad", as the scene's
// render path under data/ does.
std::string QuadShadowRenderPath(const std::string& sceneFx) {
  const std::string shaders = ztest::SourceDir() + "/data/shaders";
  return "<RenderPath name=\"quadshadows\" shaderPath=\"" + shaders + "\">\n"
         "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
         "  <Shader name=\"scene\" file=\"" + sceneFx + "\"/>\n"
         "  <Shader name=\"shadowquad\" file=\"shaders:shadowquad.fx\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"lit\" clearColor=\"0 0 0 1\" clearDepth=\"1\" clearStencil=\"0\">\n"
         "      <Phase name=\"a\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Off\">\n"
         "        <Sequence shader=\"scene\" technique=\"ambient\"/>\n"
         "      </Phase>\n"
         "      <Phase name=\"l\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Shader\">\n"
         "        <Sequence shader=\"scene\" technique=\"lit\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "    <Pass name=\"shadow\" shader=\"shadowquad\" drawShadows=\"Simple\" drawQuad=\"true\"/>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

class QuadShadowGlTest : public ShadowGlTest {
 protected:
  std::string RenderPath(const std::string& fx) override { return QuadShadowRenderPath(fx); }
};

TEST_F(QuadShadowGlTest, TheShadowPassQuadDarkensTheVolumesOnlyAndAFrameWithoutCastersIsUntouched) {
  const matrix44 viewer = LookAt(vector3(0.0f, 7.0f, 7.0f), vector3(0.0f, 0.0f, 0.0f));
  Frame(viewer);
  const int shadowed = Luma(kInShadow);
  const int right = Luma(kLitRight);
  EXPECT_GT(right, shadowed + kMargin) << "lit " << right << " shadowed " << shadowed;
  // ShadowDarken is 0.45 0.45 0.5: the shadowed ground keeps a little under half its light.
  EXPECT_NEAR(right * 0.46, shadowed, 8.0) << "lit " << right << " shadowed " << shadowed;
  EXPECT_GT(Luma(kBoxTop), shadowed + kMargin) << "the box's lit top is outside every volume";
  EXPECT_EQ(5, Stat("sceneInstances")) << "two shapes in two phases, and the shadow node once";
  // Without the caster the frame is the unshadowed picture: the ground in the
  // former shadow as bright as beside it, no pixel darkened.
  ks->Lookup("/usr/world/boxshadow")->Release();
  Frame(viewer);
  EXPECT_NEAR(Luma(kLitRight), Luma(kInShadow), 6);
  const zpImage withoutCaster = image;
  shadow->SetEnableShadows(false);
  Frame(viewer);
  int differing = 0;
  for (int y = 0; y < kH; y++) {
    for (int x = 0; x < kW; x++) differing += image.GetARGB(x, y) != withoutCaster.GetARGB(x, y) ? 1 : 0;
  }
  EXPECT_EQ(0, differing) << "the same pixels as with shadows off";
}

// The demo's way of lighting: one pass per light, the first writing colour and depth, every further one adding
// (AlphaBlendEnable set by the scene); then the shadow pass darkens the volumes with the quad of "shadowquad".
// With `emissive`, every light pass also adds an emissive term whatever the light's colour, as an effect may: a
// black light's pass then adds to the picture.
std::string LitFx(bool emissive) {
  std::string fx = R"(<?xml version="1.0"?>
<effect>
  <include file="shaders:lib/sharedparams.fx"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
EMISSIVEPARAM
  <parameter name="ModelLightPos" type="float4" default="0 1 0 1"/>
  <parameter name="AlphaBlendEnable" type="bool" default="false"/>
  <technique name="t0">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="true"/>
      <state name="ZWriteEnable" value="true"/>
      <state name="ZFunc" value="LessEqual"/>
      <state name="AlphaBlendEnable" value="$AlphaBlendEnable"/>
      <state name="SrcBlend" value="One"/>
      <state name="DestBlend" value="One"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 vNormal;
void main() { gl_Position = ModelViewProjection * vec4(position, 1.0); vNormal = normal; }
]]></vertex>
      <fragment><![CDATA[
in vec3 vNormal;
out vec4 fragColor;
void main() {
  float d = max(dot(normalize(vNormal), normalize(ModelLightPos.xyz)), 0.0);
  fragColor = vec4(MatDiffuse.rgb * (LightAmbient.rgb + LightDiffuse.rgb * d)EMISSIVETERM, 1.0);
}
]]></fragment>
    </pass>
  </technique>
</effect>
)";
  const std::string param = "  <parameter name=\"MatEmissive\" type=\"float4\" default=\"0.125 0.125 0.125 0\"/>";
  fx.replace(fx.find("EMISSIVEPARAM"), 13, emissive ? param : "");
  fx.replace(fx.find("EMISSIVETERM"), 12, emissive ? " + MatEmissive.rgb" : "");
  return fx;
}

class BlackLightGlTest : public ShadowGlTest {
 protected:
  // The scene's effect.
  virtual std::string SceneFx() const { return LitFx(false); }
  std::string RenderPath(const std::string&) override {
    const std::string shaders = ztest::SourceDir() + "/data/shaders";
    return "<RenderPath name=\"firstwrite\" shaderPath=\"" + shaders + "\">\n"
           "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
           "  <Shader name=\"scene\" file=\"" + Write("firstwrite.fx", SceneFx()) + "\"/>\n"
           "  <Shader name=\"shadowquad\" file=\"shaders:shadowquad.fx\"/>\n"
           "  <Section name=\"default\">\n"
           "    <Pass name=\"scene\" clearColor=\"0.1 0.2 0.4 1\" clearDepth=\"1\" clearStencil=\"0\">\n"
           "      <Phase name=\"lit\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Shader\">\n"
           "        <Sequence shader=\"scene\" firstLightAlpha=\"false\"/>\n"
           "      </Phase>\n"
           "    </Pass>\n"
           "    <Pass name=\"shadow\" shader=\"shadowquad\" drawShadows=\"Simple\" drawQuad=\"true\"/>\n"
           "  </Section>\n"
           "</RenderPath>\n";
  }
};

// The fixture's sun, made black, casts the box's shadow and adds no colour: its lit pass is skipped while a
// directional light with colour draws every shape (whether the black light comes first, whose pass would have
// written the shapes' first colour, or after), and drawn where no such light covers the shapes (alone, beside a
// scissored point light). Either way the picture is the one the pass would have drawn, shadows and all.
TEST_F(BlackLightGlTest, ALightThatOnlyCastsShadowsGetsNoLitPassWhereAnotherDrawsEveryShapeAndThePictureStays) {
  zLightNode* sun = dynamic_cast<zLightNode*>(ks->Lookup("/usr/sun"));
  ASSERT_NE(nullptr, sun);
  for (zShaderState::Param p : {zShaderState::LightDiffuse, zShaderState::LightSpecular, zShaderState::LightAmbient}) {
    sun->SetVector(p, vector4(0.0f, 0.0f, 0.0f, 1.0f));
  }
  zLightNode* sky = Light("/usr/sky", "zlightnode", 0.2f);
  zLightNode* lamp = Light("/usr/lamp", "zlightnode", 0.2f);
  ASSERT_TRUE(sky && lamp);
  sky->SetVector(zShaderState::LightDiffuse, vector4(0.6f, 0.55f, 0.5f, 1.0f));
  lamp->SetType(zLight::Point);
  lamp->SetLocalBox(bbox3(vector3(0, 0, 0), vector3(6, 6, 6)));
  zRenderContext skyContext, lampContext;
  skyContext.SetRootNode(sky);
  skyContext.SetTransform(sunContext.GetTransform());
  lampContext.SetRootNode(lamp);
  matrix44 lampAt;
  lampAt.SetTranslation(vector3(3.0f, 2.0f, 1.0f));
  lampContext.SetTransform(lampAt);
  const matrix44 viewer = LookAt(vector3(0.0f, 7.0f, 7.0f), vector3(0.0f, 0.0f, 0.0f));
  struct Case {
    const char* name;
    std::vector<zRenderContext*> contexts;
    int drawsWithPass;  // two shapes per drawn light pass, and the shadow node once
    int drawsSkipped;
    bool lit;
  };
  const Case cases[] = {
      {"black light first", {&sunContext, &skyContext, &world}, 5, 3, true},
      {"black light after the sky", {&skyContext, &sunContext, &world}, 5, 3, true},
      {"black light alone", {&sunContext, &world}, 3, 3, false},
      {"black light and a point light", {&sunContext, &lampContext, &world}, 5, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = [&] { DrawFrame(viewer, c.contexts); };
    scene->SetSkipBlackLights(false);
    frame();
    EXPECT_EQ(c.drawsWithPass, Stat("sceneInstances"));
    const zpImage withPass = image;
    scene->SetSkipBlackLights(true);
    frame();
    EXPECT_EQ(c.drawsSkipped, Stat("sceneInstances"));
    int differing = 0;
    for (int y = 0; y < kH; y++) {
      for (int x = 0; x < kW; x++) differing += image.GetARGB(x, y) != withPass.GetARGB(x, y) ? 1 : 0;
    }
    EXPECT_EQ(0, differing) << "the same pixels as with the black light's pass";
    // The shapes are drawn (black where no light adds colour, not the clear colour) and shadowed.
    const uint32_t ground = image.GetARGB(kW / 2, kH - 4);
    if (c.lit) {
      EXPECT_GT(Luma(kLitRight), Luma(kInShadow) + 20) << "the black light's shadow darkens the ground";
    } else {
      EXPECT_EQ(0xff000000u, ground) << std::hex << ground << ": the ground is drawn black";
    }
  }
}

class EmissiveBlackLightGlTest : public BlackLightGlTest {
 protected:
  std::string SceneFx() const override { return LitFx(true); }
};

// With an effect that adds its emissive term in every light pass, a black light's pass adds to the picture: by
// default every light gets its pass, so the lit ground shows the emissive term once per light, whichever light
// comes first. The skip, asked for, leaves the black light's term out and the ground is darker by it.
TEST_F(EmissiveBlackLightGlTest, ByDefaultEveryLightGetsItsPassAndTheBlackLightsEmissiveTermIsDrawn) {
  EXPECT_FALSE(scene->GetSkipBlackLights()) << "off unless asked for";
  zLightNode* sun = dynamic_cast<zLightNode*>(ks->Lookup("/usr/sun"));
  ASSERT_NE(nullptr, sun);
  for (zShaderState::Param p : {zShaderState::LightDiffuse, zShaderState::LightSpecular, zShaderState::LightAmbient}) {
    sun->SetVector(p, vector4(0.0f, 0.0f, 0.0f, 1.0f));
  }
  zLightNode* sky = Light("/usr/sky", "zlightnode", 0.2f);
  ASSERT_NE(nullptr, sky);
  sky->SetVector(zShaderState::LightDiffuse, vector4(0.4f, 0.4f, 0.4f, 1.0f));
  zRenderContext skyContext;
  skyContext.SetRootNode(sky);
  skyContext.SetTransform(sunContext.GetTransform());
  const matrix44 viewer = LookAt(vector3(0.0f, 7.0f, 7.0f), vector3(0.0f, 0.0f, 0.0f));
  // 0.125 of emissive in each of the two passes: 32 levels of luma per pass.
  const int emissive = 32;
  struct Case {
    const char* name;
    std::vector<zRenderContext*> contexts;
  };
  const Case cases[] = {
      {"black light first", {&sunContext, &skyContext, &world}},
      {"black light after the sky", {&skyContext, &sunContext, &world}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene->SetSkipBlackLights(false);
    DrawFrame(viewer, c.contexts);
    EXPECT_EQ(5, Stat("sceneInstances")) << "two shapes in each light's pass, and the shadow node";
    const int drawn = Luma(kLitRight);
    DrawFrame(viewer, {&skyContext, &world});
    const int skyOnly = Luma(kLitRight);
    EXPECT_NEAR(skyOnly + emissive, drawn, 4) << "the black light's pass adds its emissive term";
    scene->SetSkipBlackLights(true);
    DrawFrame(viewer, c.contexts);
    EXPECT_EQ(3, Stat("sceneInstances"));
    const int skipped = Luma(kLitRight);
    EXPECT_NEAR(skyOnly, skipped, 2) << "the skip leaves the black light's term out";
  }
}

// Depth pass, occlusion pass, colour pass; everything drawn with the ambient technique.
std::string OcclusionRenderPath(const std::string& sceneFx) {
  const std::string shaders = ztest::SourceDir() + "/data/shaders";
  return "<RenderPath name=\"occlusion\" shaderPath=\"" + shaders + "\">\n"
         "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
         "  <Shader name=\"scene\" file=\"" + sceneFx + "\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"depth\" clearColor=\"0 0 0 1\" clearDepth=\"1\" clearStencil=\"0\">\n"
         "      <Phase name=\"d\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Off\">\n"
         "        <Sequence shader=\"scene\" technique=\"ambient\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "    <Pass name=\"occlusion\" occlusionQuery=\"true\"/>\n"
         "    <Pass name=\"colour\" clearColor=\"0 0 0 1\">\n"
         "      <Phase name=\"c\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Off\">\n"
         "        <Sequence shader=\"scene\" technique=\"ambient\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

class OcclusionGlTest : public SceneTest {};

TEST_F(OcclusionGlTest, AGroupBehindAWallIsSkippedAndComesBackWhenTheWallMoves) {
  const int w = 96, h = 96;
  OpenScene(zpBackend::GL, OcclusionRenderPath(Write("scene.fx", kSceneFx)), w, h);
  gfx->SetCamera(zCamera2(60.0f, 1.0f, 0.1f, 100.0f));
  const bbox3 wallBox(vector3(0, 0, -5.25f), vector3(3, 3, 0.25f));
  const bbox3 smallBox(vector3(0, 0, -10), vector3(0.5f, 0.5f, 0.5f));
  zShapeNode* wall = New<zShapeNode>("zshapenode", "/usr/wall");
  zShapeNode* hidden = New<zShapeNode>("zshapenode", "/usr/hidden");
  ASSERT_TRUE(wall && hidden);
  wall->SetMesh(Write("wall.zvx2", LitBox(wallBox.vmin, wallBox.vmax).Zvx2()).c_str());
  hidden->SetMesh(Write("small.zvx2", LitBox(smallBox.vmin, smallBox.vmax).Zvx2()).c_str());
  wall->SetVector(zShaderState::MatDiffuse, vector4(4, 0, 0, 1));    // red at a quarter
  hidden->SetVector(zShaderState::MatDiffuse, vector4(0, 4, 0, 1));  // green at a quarter
  for (zShapeNode* n : {wall, hidden}) n->SetShader("scene");
  zRenderContext wallContext, hiddenContext;
  wallContext.SetRootNode(wall);
  wallContext.SetGlobalBox(wallBox);
  hiddenContext.SetRootNode(hidden);
  hiddenContext.SetGlobalBox(smallBox);

  auto frame = [&]() -> uint32_t {
    EXPECT_TRUE(DrawFrame(matrix44(), {&wallContext, &hiddenContext}));
    zpImage img;
    zpDevice* dev = gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    return img.GetARGB(w / 2, h / 2) & 0xffffff;
  };

  EXPECT_EQ(0xff0000u, frame()) << "the wall in front";
  EXPECT_EQ(1, Stat("sceneNumOccluded"));
  EXPECT_EQ(1, Stat("sceneNumNotOccluded"));
  EXPECT_EQ(3, Stat("sceneInstances")) << "both in the depth pass, only the wall in the colour pass";
  EXPECT_TRUE(hiddenContext.GetFlag(zRenderContext::Occluded));

  // The wall moves aside, still in view: its box and its transform.
  matrix44 aside;
  aside.SetTranslation(vector3(4, 0, 0));
  wallContext.SetTransform(aside);
  wallContext.SetGlobalBox(bbox3(wallBox.Center() + vector3(4, 0, 0), wallBox.Extents()));
  EXPECT_EQ(0x00ff00u, frame()) << "the small box shows";
  EXPECT_EQ(0, Stat("sceneNumOccluded"));
  EXPECT_EQ(2, Stat("sceneNumNotOccluded"));
  EXPECT_EQ(4, Stat("sceneInstances"));
  EXPECT_FALSE(hiddenContext.GetFlag(zRenderContext::Occluded));

  // With the test switched off nothing is tested, nothing hidden.
  wallContext.SetTransform(matrix44());
  wallContext.SetGlobalBox(wallBox);
  scene->SetOcclusionQuery(false);
  EXPECT_EQ(0xff0000u, frame());
  EXPECT_EQ(0, Stat("sceneNumOccluded") + Stat("sceneNumNotOccluded"));
  EXPECT_EQ(4, Stat("sceneInstances"));
}

TEST_F(OcclusionGlTest, ThinBoxesBoxesHoldingTheViewerAndDirectionalLightsAreNotTested) {
  OpenScene(zpBackend::GL, OcclusionRenderPath(Write("scene.fx", kSceneFx)), 32, 32);
  zShapeNode* flat = New<zShapeNode>("zshapenode", "/usr/flat");
  zShapeNode* around = New<zShapeNode>("zshapenode", "/usr/around");
  const std::string mesh = Write("small.zvx2", LitBox(vector3(-0.5f, -0.5f, -0.5f), vector3(0.5f, 0.5f, 0.5f)).Zvx2());
  for (zShapeNode* n : {flat, around}) {
    n->SetMesh(mesh.c_str());
    n->SetShader("scene");
  }
  zLightNode* sun = Light("/usr/sun");
  zRenderContext flatContext, aroundContext, sunContext;
  flatContext.SetRootNode(flat);
  flatContext.SetGlobalBox(bbox3(vector3(0, 0, -5), vector3(1, 1, 0.0005f)));
  aroundContext.SetRootNode(around);
  // The viewer (origin) lies inside the box grown by 1.2, not inside the box itself.
  aroundContext.SetGlobalBox(bbox3(vector3(0, 0, -1.1f), vector3(1, 1, 1)));
  sunContext.SetRootNode(sun);
  sunContext.SetGlobalBox(bbox3(vector3(0, 0, -5), vector3(1, 1, 1)));
  ASSERT_TRUE(DrawFrame(matrix44(), {&flatContext, &aroundContext, &sunContext}));
  EXPECT_EQ(1, Stat("sceneNumOccludeViewerInBox"));
  EXPECT_EQ(0, Stat("sceneNumOccluded") + Stat("sceneNumNotOccluded")) << "no query issued";
}

}  // namespace
}  // namespace scenetest
