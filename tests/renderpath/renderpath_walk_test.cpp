// Walking a render path the way the scene server does: passes bind targets,
// clear, open their shader, draw the quad; phases and sequences bracket
// their shaders; skipped passes touch nothing.
#include "rp_fixture.h"

#include <algorithm>

namespace rptest {
namespace {

// Four passes, one behaviour each: "main" binds a target, clears, sets a technique, binds Time to
// rpExposure and holds a phase and a sequence; "mrt" leaves slot 0 empty and fills slot 1; "cond"
// carries the shadow condition; "byname" names a target that the path does not declare.
const char* const kWalkPath = R"(<RenderPath name="walk" shaderPath="shaders:">
  <Shader name="passes" file="shaders:passes.fx"/>
  <Shader name="static" file="shaders:static.fx"/>
  <RenderTarget name="rt640" format="A8R8G8B8" width="640" height="480"/>
  <Float name="rpExposure" value="2.5"/>
  <Section name="default">
    <Pass name="main" shader="passes" renderTarget="rt640" clearColor="1 0 0 1" clearDepth="0.5" technique="tMain"
          drawQuad="true">
      <Float name="Time" variable="rpExposure"/>
      <Phase name="ph" shader="passes" sort="FrontToBack" lightMode="Off">
        <Sequence shader="static" technique="tSeq" mvpOnly="true">
          <Float name="Intensity0" variable="rpExposure"/>
        </Sequence>
      </Phase>
    </Pass>
    <Pass name="mrt" renderTarget="" renderTarget1="rt640"/>
    <Pass name="cond" shadowEnabledCondition="true" clearDepth="1"/>
    <Pass name="byname" renderTarget="foreign"/>
  </Section>
</RenderPath>)";

// Each test starts with the path loaded, the display open and a frame begun. TearDown undoes these
// in reverse order, and each step is guarded so that a test that stopped midway still tears down.
class RpWalkTest : public RpTest {
 protected:
  void SetUp() override {
    RpTest::SetUp();
    ASSERT_TRUE(Load(rp, WriteRp("walk.xml", kWalkPath))) << log.text;
    ASSERT_TRUE(gfx->OpenDisplay());
    ASSERT_TRUE(gfx->BeginFrame());
    // Loading and frame setup also record calls; emptying gCalls lets tests match from the test's
    // own first call, and lets the skip tests expect an empty list.
    gCalls.clear();
  }
  void TearDown() override {
    if (rp.IsOpen()) rp.Close();
    if (gfx->InBeginFrame()) gfx->EndFrame();
    if (gfx->IsDisplayOpen()) gfx->CloseDisplay();
    RpTest::TearDown();
  }
  // Calls from `first` on, in order.
  static std::vector<std::string> CallsFrom(int first) {
    // first must be at most gCalls.size(). Tests pass a mark taken just before a step, so the
    // result holds only that step's calls.
    return std::vector<std::string>(gCalls.begin() + first, gCalls.end());
  }
  zRenderPath2 rp;
};

TEST_F(RpWalkTest, APassBindsClearsOpensItsShaderAndDrawsTheQuad) {
  zRpSection& sec = rp.GetSection(rp.FindSectionIndex("default"));
  ASSERT_EQ(4, sec.Begin());
  zRpPass& pass = sec.GetPass(0);
  // The path declares 2.5. Setting 3.0 after loading shows that pass Begin reads the variable's
  // current value, not the declared one.
  vs->SetFloatVariable(vs->FindVariableHandleByName("rpExposure"), 3.0f);
  // Begin returns the pass's phase count: one for "main", and 0 where a pass has none.
  ASSERT_EQ(1, pass.Begin());
  EXPECT_TRUE(pass.IsInBegin());
  // The target is bound before BeginScene and the clear follows it. Technique and parameters are
  // set before the shader begins, and the quad is drawn inside the shader's pass 0, which stays
  // open until End.
  const std::vector<std::string> wantBegin = {
      "SetRenderTarget(0,rt640)", "BeginScene", "Clear(3,1,0,0,1,0.5,0)", "shaders:passes.fx.SetTechnique(tMain)",
      "shaders:passes.fx.SetParams(1)", "SetShader(shaders:passes.fx)", "shaders:passes.fx.Begin(1)",
      "shaders:passes.fx.BeginPass(0)", "DrawIndexedNS(3,4,6)"};
  EXPECT_EQ(wantBegin, gCalls);
  TestShader* passShader = static_cast<TestShader*>(pass.GetShader());
  EXPECT_FLOAT_EQ(3.0f, passShader->lastParams.GetArg(zShaderState::Time).GetFloat())
      << "the bound argument takes the variable's current global value";
  EXPECT_EQ(0, gfx->GetTransformStackDepth(zGfxServer2::Model)) << "the quad pops what it pushed";

  // The quad covers the whole clip square with texture coordinates 0..1 (top left 0, 0).
  TestMesh* quad = static_cast<TestMesh*>(pass.GetQuadMesh());
  // Five floats per vertex (x, y, z, u, v). The corners (-1,1), (-1,-1), (1,1) and (1,-1) take uv
  // (0,0), (0,1), (1,0) and (1,1), so v grows downward. The two triangles are 0,1,2 and 1,3,2.
  const float wantVerts[20] = {-1, 1, 0, 0, 0, -1, -1, 0, 0, 1, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1};
  for (int i = 0; i < 20; i++) EXPECT_FLOAT_EQ(wantVerts[i], quad->vertices[i]) << "float " << i;
  const unsigned short wantIdx[6] = {0, 1, 2, 1, 3, 2};
  for (int i = 0; i < 6; i++) EXPECT_EQ(wantIdx[i], quad->indices[i]);

  // Phase and sequence.
  zRpPhase& phase = pass.GetPhase(0);
  int mark = (int)gCalls.size();
  // The phase opens the pass's shader again with its own SetShader, Begin and BeginPass before its
  // one sequence runs.
  ASSERT_EQ(1, phase.Begin());
  const std::vector<std::string> wantPhase = {"SetShader(shaders:passes.fx)", "shaders:passes.fx.Begin(1)",
                                              "shaders:passes.fx.BeginPass(0)"};
  EXPECT_EQ(wantPhase, CallsFrom(mark));
  zRpSequence& seq = phase.GetSequence(0);
  // static.fx is the path's second shader, and the sequence reports bucket index 1.
  EXPECT_EQ(1, seq.GetShaderBucketIndex());
  mark = (int)gCalls.size();
  ASSERT_EQ(1, seq.Begin());
  // mvpOnly="true" raises the MvpOnly hint only between the sequence's Begin and End; the check
  // after End shows it cleared.
  EXPECT_TRUE(gfx->GetHints() & zGfxServer2::MvpOnly);
  seq.BeginPass(0);
  seq.EndPass();
  seq.End();
  EXPECT_FALSE(gfx->GetHints() & zGfxServer2::MvpOnly);
  // Unlike the pass, the sequence sets parameters before the technique.
  const std::vector<std::string> wantSeq = {"shaders:static.fx.SetParams(1)", "shaders:static.fx.SetTechnique(tSeq)",
                                            "shaders:static.fx.Begin(0)", "shaders:static.fx.BeginPass(0)",
                                            "shaders:static.fx.EndPass", "shaders:static.fx.End"};
  EXPECT_EQ(wantSeq, CallsFrom(mark));
  EXPECT_FLOAT_EQ(3.0f, static_cast<TestShader*>(seq.GetShader())->lastParams.GetArg(zShaderState::Intensity0).GetFloat());
  phase.End();

  mark = (int)gCalls.size();
  pass.End();
  // The phase's End closed the phase shader's pass; the pass now closes its own.
  const std::vector<std::string> wantEnd = {"shaders:passes.fx.EndPass", "shaders:passes.fx.End", "EndScene",
                                            "SetRenderTarget(0,none)",   "SetRenderTarget(1,none)",
                                            "SetRenderTarget(2,none)",   "SetRenderTarget(3,none)"};
  // Ending the pass closes its shader, ends the scene and then unbinds all four target slots, 0 to
  // 3.
  EXPECT_EQ(wantEnd, CallsFrom(mark));
  EXPECT_FALSE(pass.IsInBegin());
  sec.End();
  EXPECT_NE(nullptr, sec.GetProfiler().GetEnv());
}

TEST_F(RpWalkTest, AnEmptyFirstTargetBindsTheBackBufferAndEndLeavesTheOthers) {
  zRpSection& sec = rp.GetSection(0);
  sec.Begin();
  zRpPass& pass = sec.GetPass(1);
  EXPECT_EQ(0, pass.Begin());
  // The empty first target shows as "none" in slot 0, and rt640 goes to slot 1 in the next call.
  EXPECT_EQ(0, FindCall("SetRenderTarget(0,none)"));
  EXPECT_EQ(1, FindCall("SetRenderTarget(1,rt640)"));
  EXPECT_EQ(nullptr, pass.GetShader()) << "a pass without shader begins without one";
  EXPECT_EQ(-1, FindCall("SetShader(none)"));
  pass.End();
  // The "mrt" pass's End leaves slot 1 bound, whereas "main" cleared slots 0 to 3.
  EXPECT_EQ(rp.GetRenderTarget(0).GetTexture(), gfx->GetRenderTarget(1)) << "slot 1 stays bound";
  sec.End();
}

TEST_F(RpWalkTest, AShadowConditionWithoutStencilOrShadowServerSkipsThePass) {
  zRpSection& sec = rp.GetSection(0);
  sec.Begin();
  zRpPass& pass = sec.GetPass(2);
  // With no stencil bits the shadow condition fails and the pass is skipped.
  gfx->stencilBits = 0;
  EXPECT_EQ(0, pass.Begin());
  EXPECT_FALSE(pass.IsInBegin());
  // Stencil alone is not enough: with 8 bits and no shadow server the pass is still skipped and
  // records no call.
  gfx->stencilBits = 8;
  EXPECT_EQ(0, pass.Begin()) << "no shadow server: shadows are unavailable";
  EXPECT_TRUE(gCalls.empty()) << "nothing bound, cleared or begun";
  pass.End();
  EXPECT_TRUE(gCalls.empty()) << "End of a skipped pass does nothing";
  sec.End();
}

TEST_F(RpWalkTest, AFailingBeginSceneSkipsThePassWithTheTargetsStillBound) {
  zRpSection& sec = rp.GetSection(0);
  sec.Begin();
  // When BeginScene fails the pass returns 0 without clearing. The target bound before BeginScene
  // stays bound, and End issues no EndScene.
  gfx->failBeginScene = true;
  EXPECT_EQ(0, sec.GetPass(0).Begin());
  EXPECT_EQ(-1, FindCall("Clear(3,1,0,0,1,0.5,0)"));
  EXPECT_EQ(rp.GetRenderTarget(0).GetTexture(), gfx->GetRenderTarget(0));
  sec.GetPass(0).End();
  EXPECT_EQ(-1, FindCall("EndScene"));
  sec.End();
}

TEST_F(RpWalkTest, ATargetNameIsFoundAmongTheTexturesOrTheSkipIsLogged) {
  zRpSection& sec = rp.GetSection(0);
  sec.Begin();
  zRpPass& pass = sec.GetPass(3);
  EXPECT_EQ(0, pass.Begin());
  // An unknown target name is logged, and the pass stops before BeginScene.
  EXPECT_TRUE(log.Has("zRpPass: invalid render target name: foreign!"));
  EXPECT_EQ(-1, FindCall("BeginScene"));

  // A valid texture of that name without render-target usage gives a second log line. Once the
  // usage is set, the pass binds it to slot 0 and End unbinds it. The test created the texture, so
  // it releases it.
  zTexture2* plain = gfx->NewTexture("foreign");
  plain->SetState(zResource::Valid);
  EXPECT_EQ(0, pass.Begin());
  EXPECT_TRUE(log.Has("zRpPass: found desired render target: foreign - but given resource was not a valid render target!"));

  plain->SetUsage(zTexture2::RenderTargetColor);
  gCalls.clear();
  EXPECT_EQ(0, pass.Begin()) << "no phases";
  EXPECT_TRUE(pass.IsInBegin());
  EXPECT_EQ(0, FindCall("SetRenderTarget(0,foreign)"));
  pass.End();
  EXPECT_EQ(nullptr, gfx->GetRenderTarget(0));
  sec.End();
  plain->Release();
}

TEST_F(RpWalkTest, ABindingToAVariableOfAnUnusableTypeIsSkippedWithALogLine) {
  zVariable* var = vs->FindGlobalVariable(vs->FindVariableHandleByName("rpExposure"));
  // Retyping rpExposure to String makes the Time binding unusable; Begin still runs and logs the
  // skip.
  var->SetType(zVariable::String);
  var->SetString("text");
  zRpSection& sec = rp.GetSection(0);
  sec.Begin();
  zRpPass& pass = sec.GetPass(0);
  pass.Begin();
  EXPECT_TRUE(log.Has("zRpPass: Invalid shader arg datatype!"));
  pass.End();
  sec.End();
}

// A post-processing pass with neutral values: while its variables hold them it is skipped and the target it
// reads is bypassed (the pass that draws into it draws into the back buffer); any other value turns both on.
const char* const kPostPath = R"(<RenderPath name="post" shaderPath="shaders:">
  <Shader name="passes" file="shaders:passes.fx"/>
  <RenderTarget name="scene" format="A8R8G8B8" width="64" height="48"/>
  <RenderTarget name="other" format="A8R8G8B8" width="64" height="48"/>
  <Float name="rpSat" value="1"/>
  <Float4 name="rpTint" value="1 1 1 1"/>
  <Float name="rpGrain" value="100"/>
  <Section name="default">
    <Pass name="draw" shader="passes" renderTarget="scene" clearColor="0 0 0 1"/>
    <Pass name="keep" shader="passes" renderTarget="other"/>
    <Pass name="post" shader="passes" drawQuad="true">
      <Texture name="DiffMap0" value="scene"/>
      <Float name="Intensity0" variable="rpSat" neutral="1"/>
      <Float4 name="Color0" variable="rpTint" neutral="1 1 1 1"/>
      <Float name="Scale" variable="rpGrain"/>
    </Pass>
  </Section>
</RenderPath>)";

// post is a path separate from the fixture's rp, so this test loads it and closes it itself.
TEST_F(RpWalkTest, ANeutralPassIsSkippedAndTheTargetItReadsIsBypassedUntilAVariableLeavesItsNeutralValue) {
  zRenderPath2 post;
  ASSERT_TRUE(Load(post, WriteRp("post.xml", kPostPath))) << log.text;
  zRpSection& sec = post.GetSection(0);
  const int scene = post.FindRenderTargetIndex("scene"), other = post.FindRenderTargetIndex("other");
  // Walks the section; the calls of the frame.
  auto frame = [&]() {
    gCalls.clear();
    const int n = sec.Begin();
    for (int i = 0; i < n; i++) {
      sec.GetPass(i).Begin();
      sec.GetPass(i).End();
    }
    sec.End();
    return gCalls;
  };
  struct Case {
    const char* what;
    float sat;
    vector4 tint;
    float grain;
    bool neutral;
  };
  // rpGrain has no neutral value, so changing it leaves the pass neutral. The alpha case shows
  // that all four tint components are compared, and the last case shows that neutrality comes
  // back.
  for (const Case& c : {Case{"all neutral", 1.0f, vector4(1, 1, 1, 1), 100.0f, true},
                        Case{"a variable without a neutral value does not count", 1.0f, vector4(1, 1, 1, 1), 3.0f, true},
                        Case{"saturation", 0.5f, vector4(1, 1, 1, 1), 100.0f, false},
                        Case{"a tint's alpha", 1.0f, vector4(1, 1, 1, 0.5f), 100.0f, false},
                        Case{"back to neutral", 1.0f, vector4(1, 1, 1, 1), 100.0f, true}}) {
    SCOPED_TRACE(c.what);
    vs->SetFloatVariable(vs->FindVariableHandleByName("rpSat"), c.sat);
    vs->SetVectorVariable(vs->FindVariableHandleByName("rpTint"), c.tint);
    vs->SetFloatVariable(vs->FindVariableHandleByName("rpGrain"), c.grain);
    frame();
    EXPECT_EQ(c.neutral, sec.GetPass(2).IsNeutral());
    EXPECT_EQ(c.neutral, post.IsRenderTargetBypassed(scene));
    EXPECT_FALSE(post.IsRenderTargetBypassed(other)) << "a target no neutral pass reads";
    // The frame's first call is the "draw" pass binding slot 0: "none" (the back buffer) while
    // "scene" is bypassed, "scene" otherwise.
    EXPECT_EQ(0, FindCall(c.neutral ? "SetRenderTarget(0,none)" : "SetRenderTarget(0,scene)"));
    EXPECT_NE(-1, FindCall("SetRenderTarget(0,other)"));
    // The post pass: skipped (its shader never begun, no quad) or drawn over the back buffer.
    EXPECT_EQ(c.neutral ? 2 : 3, int(std::count(gCalls.begin(), gCalls.end(), "shaders:passes.fx.Begin(1)")))
        << ::testing::PrintToString(gCalls);
  }
  post.Close();
}

TEST_F(RpWalkTest, NestedBeginIsAFatalAssertion) {
  zRpSection& sec = rp.GetSection(0);
  sec.Begin();
  // The nested Begin dies in the death test's child process. The parent's section is still begun
  // once, so End follows.
  EXPECT_DEATH(sec.Begin(), kAssertBanner);
  sec.End();
}

}  // namespace
}  // namespace rptest
