// The shadow server's passes on the recording device: the stencil and depth
// states of a z-pass and a z-fail pass, in the order the device gets them,
// the volume draw between them, and when BeginScene refuses.
#include <map>

#include "common/testenv.h"

#include "platform/zpdevicerec.h"
#include "shadow_fixture.h"

namespace scenetest {
namespace {

class ShadowServerTest : public ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    OpenScene(zpBackend::Recording, SimpleRenderPath());
  }
  // The device log line of a render state set to a value.
  static std::string RS(zpRS state, uint32_t value) {
    return "SetRenderState(" + std::to_string(int(state)) + "," + std::to_string(value) + ")";
  }
  // The position of `line` in the log at or after `from`, -1 when absent.
  int Find(const std::string& line, int from = 0) { return Rec()->FindCall(line.c_str(), from); }
};

struct PassCase {
  bool zfail;
  uint32_t frontZFail, frontPass, backZFail, backPass;
  int indices;
};

TEST_F(ShadowServerTest, ZPassAndZFailPassesSetTheirStencilAndDepthStatesAroundTheVolume) {
  zShadowCaster2* c = Load(BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1)), "box.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, c) << log.text;
  const PassCase cases[] = {{false, 1, 7, 1, 8, 24}, {true, 8, 1, 7, 1, 60}};
  for (const PassCase& pc : cases) {
    SCOPED_TRACE(pc.zfail ? "z-fail" : "z-pass");
    shadow->SetUseZFail(pc.zfail);
    ASSERT_TRUE(gfx->BeginFrame());
    ASSERT_TRUE(gfx->BeginScene());
    ASSERT_TRUE(shadow->BeginScene());
    Rec()->ClearLog();
    shadow->BeginLight(Directional(vector3(0, 0, 1)));
    shadow->RenderShadowCaster(c, matrix44());
    shadow->EndLight();
    shadow->EndScene();
    gfx->EndScene();
    gfx->PresentScene();
    gfx->EndFrame();

    // Set at the pass's begin, in the effect's order: depth test without writes, depth clamping,
    // no colour, two-sided stencil with the server's operations.
    const int zwrite = Find(RS(zpRS::ZWriteEnable, 0));
    const int zfunc = Find(RS(zpRS::ZFunc, uint32_t(zpCmp::Less)), zwrite);
    const int clamp = Find(RS(zpRS::DepthClamp, 1), zfunc);
    const int color = Find(RS(zpRS::ColorWriteEnable, 0), clamp);
    const int stencil = Find(RS(zpRS::StencilEnable, 1), color);
    const int twoSided = Find(RS(zpRS::TwoSidedStencilMode, 1), stencil);
    ASSERT_GE(zwrite, 0) << ::testing::PrintToString(Rec()->GetLog());
    EXPECT_GT(zfunc, zwrite);
    EXPECT_GT(clamp, zfunc);
    EXPECT_GT(color, clamp);
    EXPECT_GT(stencil, color);
    EXPECT_GT(twoSided, stencil);
    // The operations that differ from the device's default (keep) are set, in the effect's order.
    std::vector<std::pair<zpRS, uint32_t>> ops = {{zpRS::StencilZFail, pc.frontZFail},
                                                  {zpRS::StencilPass, pc.frontPass},
                                                  {zpRS::CCWStencilZFail, pc.backZFail},
                                                  {zpRS::CCWStencilPass, pc.backPass}};
    int at = twoSided;
    for (const auto& op : ops) {
      if (op.second == uint32_t(zpStencilOp::Keep)) {
        EXPECT_EQ(-1, Find(RS(op.first, op.second))) << "keep is the default, not set again";
        continue;
      }
      const int pos = Find(RS(op.first, op.second), at);
      EXPECT_GT(pos, at) << int(op.first);
      at = pos;
    }
    const int draw = Find("DrawIndexedPrimitive(4,0,0,16,0," + std::to_string(pc.indices / 3) + ")", at);
    EXPECT_GT(draw, at);
    EXPECT_EQ(1, Rec()->CountCalls("DrawIndexedPrimitive"));
    // EndLight restores what the effect changed, after the draw.
    EXPECT_GT(Find(RS(zpRS::StencilEnable, 0), draw), draw);
    EXPECT_GT(Find(RS(zpRS::ZWriteEnable, 1), draw), draw);
    EXPECT_GT(Find(RS(zpRS::DepthClamp, 0), draw), draw);
    EXPECT_GT(Find(RS(zpRS::ColorWriteEnable, 0xf), draw), draw);
    EXPECT_EQ(0u, Dev()->GetRenderState(zpRS::StencilEnable));
  }
  c->Release();
}

TEST_F(ShadowServerTest, BeginSceneRefusesWhenShadowsAreOff) {
  EXPECT_TRUE(shadow->BeginScene());
  shadow->EndScene();
  Tcl("/sys/servers/shadow2.setenableshadows false");
  EXPECT_EQ("false", Tcl("/sys/servers/shadow2.getenableshadows"));
  EXPECT_FALSE(shadow->BeginScene());
  EXPECT_FALSE(shadow->IsInBeginScene());
}

TEST_F(ShadowServerTest, NewShadowCasterMakesUnloadedCastersOfBothTypes) {
  zShadowCaster2* s = shadow->NewShadowCaster(zShadowServer2::Static, nullptr);
  zShadowCaster2* k = shadow->NewShadowCaster(zShadowServer2::Skinned, "named");
  ASSERT_NE(nullptr, s);
  ASSERT_NE(nullptr, k);
  EXPECT_STREQ("zstaticshadowcaster2", s->GetClass()->GetName());
  EXPECT_STREQ("zskinnedshadowcaster2", k->GetClass()->GetName());
  EXPECT_FALSE(s->IsLoaded());
  EXPECT_EQ(k, rs->FindResource("named", zResource::Mesh));
  s->Release();
  k->Release();
}

// A shadow effect of two passes, in a shader folder of the test's own.
const char* kTwoPassShadowFx = R"(<effect>
  <parameter name="ModelViewProjection" type="float4x4" shared="true"/>
  <parameter name="ModelLightPos" type="float4"/>
  <shader name="vs"><![CDATA[
layout(location = 0) in vec4 position;
void main() { gl_Position = ModelViewProjection * position + ModelLightPos * 0.0; }
]]></shader>
  <shader name="fs"><![CDATA[
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
]]></shader>
  <technique name="t0">
    <pass name="front"><state name="CullMode" value="CCW"/><vertex use="vs"/><fragment use="fs"/></pass>
    <pass name="back"><state name="CullMode" value="CW"/><vertex use="vs"/><fragment use="fs"/></pass>
  </technique>
</effect>)";

class ShadowEffectTest : public ShadowTest {};

TEST_F(ShadowEffectTest, ATwoPassEffectDrawsEveryCasterOncePerPassAndLight) {
  const std::string shaders = ztest::MakeTempDir("shaders");
  ASSERT_TRUE(ztest::WriteFile(shaders + "/shared.fx", ztest::kSharedEffectXml));
  ASSERT_TRUE(ztest::WriteFile(shaders + "/shadow.fx", kTwoPassShadowFx));
  OpenScene(zpBackend::Recording,
              "<RenderPath name=\"two\" shaderPath=\"" + shaders +
                  "\">\n  <Section name=\"default\">\n    <Pass name=\"p\" clearDepth=\"1\"/>\n  </Section>\n"
                  "</RenderPath>\n",
              64, 48, "ztestrecgfx");
  zShadowCaster2* c =
      Load(BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1)), "box.zvx2", zShadowServer2::Static);
  ASSERT_NE(nullptr, c) << log.text;
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  ASSERT_TRUE(shadow->BeginScene());
  Rec()->ClearLog();
  gEvents.clear();
  shadow->BeginLight(Directional(vector3(0, 0, 1)));
  shadow->RenderShadowCaster(c, matrix44());
  matrix44 moved;
  moved.SetTranslation(vector3(0, 0, 3));
  shadow->RenderShadowCaster(c, moved);
  shadow->EndLight();
  shadow->EndScene();
  gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();
  EXPECT_EQ(4, Rec()->CountCalls("DrawIndexedPrimitive")) << "two casters, two passes";
  // Each draw comes after its pass's cull mode: front, back, front, back.
  int at = 0;
  for (uint32_t cull : {3u, 2u, 3u, 2u}) {
    const int set = Rec()->FindCall(("SetRenderState(0," + std::to_string(cull) + ")").c_str(), at);
    const int draw = Rec()->FindCall("DrawIndexedPrimitive", set);
    EXPECT_GT(set, at - 1);
    EXPECT_GT(draw, set);
    at = draw + 1;
  }
  // A directional light with the identity transform, seen from a caster at the identity: its z axis.
  const std::vector<std::string> events = {"shaders:shadow.fx.Begin", "model-space light vector 0 0 1", "model-space light vector 0 0 1"};
  EXPECT_EQ(events, gEvents) << "the effect is begun once per light";
  c->Release();
}

}  // namespace
}  // namespace scenetest
