// Reading render path files: every element, attribute and default, the
// element tree with its lookups, and refused files.
#include <cmath>

#include "rp_fixture.h"

namespace rptest {
namespace {

// Checks how zRenderPath2 reads a render path file, using the fixture's resource, variable and
// recording graphics servers. OpenXml reads only the root element. Open builds the shaders, render
// targets, global variables, sections, passes, phases and sequences. CloseXml and Close then drop
// the parsed document and the built objects. Most tests load the shared kFullPath text, which
// mixes present, absent, oddly spelled and unknown attributes and elements, and compare each built
// object with a value or a default. A parameterised suite writes small broken files and checks
// that each is refused in the expected step with the expected log text.
const char* const kFullPath = R"(<?xml version="1.0"?>
<RenderPath name="dx9hdr" shaderPath="home:data/shaders/2.0">
  <Shader name="compose" file="shaders:compose.fx"/>
  <Shader name="passes" file="shaders:passes.fx"/>
  <Shader name="static" file="shaders:static.fx"/>
  <Shader name="skinned" file="shaders:skinned.fx"/>
  <Unknown anything="at all"/>
  <RenderTarget name="fixed" format="A8R8G8B8" width="256" height="128"/>
  <RenderTarget name="half" format="A16B16G16R16F" relSize="0.5"/>
  <RenderTarget name="third" format="R32F" relSize="0.3"/>
  <RenderTarget name="widthonly" format="X8R8G8B8" width="256"/>
  <RenderTarget name="badwidth" format="G16R16" width="abc" height="64" relSize="0.25"/>
  <Int name="rpCount"/>
  <Int name="rpLevel" value="7"/>
  <Float name="rpExposure" value="1.5"/>
  <Float4 name="rpTint" value="1 0.5  0 1 9"/>
  <Texture name="rpNoise" value="textures:noise.dds"/>
  <Section name="default">
    <Pass name="scene" shader="passes" renderTarget="half" clearColor="0.5 0.25 0 1" clearDepth="1" clearStencil="0"
          technique="tScene" drawGui="Yes">
      <Float4 name="MatDiffuse" value="1 2 3 4"/>
      <Float name="Time" variable="rpExposure"/>
      <Int name="AlphaRef" value="100"/>
      <Texture name="DiffMap0" value="textures:white.dds"/>
      <Phase name="opaque" shader="passes" technique="tOpaque" sort="FrontToBack" lightMode="Shader">
        <Sequence shader="static" technique="tStatic" firstLightAlpha="on" mvpOnly="true">
          <Float4 name="FogColor" value="0.1 0.2 0.3 0.4"/>
          <Int name="CullMode" variable="rpLevel"/>
          <Nonsense/>
        </Sequence>
        <Sequence shader="skinned" shaderUpdates="false"/>
        <Pass name="ignored inside a phase"/>
      </Phase>
      <Phase name="alpha" shader="passes" sort="BackToFront" lightMode="FFP"/>
      <Phase name="plain" shader="passes" sort="None" lightMode="Off"/>
    </Pass>
    <Pass name="depthonly" clearDepth="0.5" drawGui="TRUE" drawQuad="1"/>
    <Pass name="emptycolor" clearColor="" drawGui="yes"/>
    <Pass name="slot1" renderTarget1="fixed"/>
    <Pass name="mrt" renderTarget="" renderTarget1="fixed" shadowEnabledCondition="True" occlusionQuery="false"/>
    <Pass name="shadows" drawShadows="MultiLight" renderTarget="third"/>
    <Pass name="query" occlusionQuery="On"/>
    <Pass name="compose" shader="compose" drawQuad="true" drawShadows="NoShadows"/>
  </Section>
  <Section name="shadowmap">
    <Pass name="only" shader="static" drawShadows="Simple"/>
  </Section>
</RenderPath>
)";

// Uses RpTest's servers, temporary folder and captured log unchanged.
class RpXmlTest : public RpTest {};

// Open after OpenXml builds everything. CloseXml afterwards keeps the built objects. Close empties
// sections and render targets and clears IsOpen.
TEST_F(RpXmlTest, ReadsTheRootInTheFirstStepAndEverythingElseInTheSecond) {
  zRenderPath2 rp;
  rp.SetFilename(WriteRp("full.xml", kFullPath).c_str());
  ASSERT_TRUE(rp.OpenXml());
  EXPECT_STREQ("dx9hdr", rp.GetName().Get());
  EXPECT_STREQ("home:data/shaders/2.0", rp.GetShaderPath().Get());
  EXPECT_EQ(0, rp.GetNumShaders()) << "OpenXml reads only the root";
  EXPECT_EQ(0, rp.GetNumSections());
  ASSERT_TRUE(rp.Open()) << log.text;
  EXPECT_TRUE(rp.IsOpen());
  rp.CloseXml();
  EXPECT_EQ(4, rp.GetNumShaders());
  EXPECT_EQ(2, rp.GetNumSections());
  rp.Close();
  EXPECT_FALSE(rp.IsOpen());
  EXPECT_EQ(0, rp.GetNumSections());
  EXPECT_EQ(0, rp.GetNumRenderTargets());
}

// A shader's bucket index equals its position among the Shader elements, and its loaded resource
// is named by its file attribute.
TEST_F(RpXmlTest, ShadersGetTheirBucketsInFileOrderAndAreLoaded) {
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
  const char* names[] = {"compose", "passes", "static", "skinned"};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(i, rp.FindShaderIndex(names[i]));
    const zRpShader& s = rp.GetShader(i);
    EXPECT_EQ(i, s.GetBucketIndex());
    ASSERT_NE(nullptr, s.GetShader());
    EXPECT_TRUE(s.GetShader()->IsValid());
    EXPECT_STREQ((std::string("shaders:") + names[i] + ".fx").c_str(), s.GetFilename().Get());
    EXPECT_STREQ(s.GetFilename().Get(), s.GetShader()->GetResourceName());
  }
  EXPECT_EQ(-1, rp.FindShaderIndex("Static")) << "names compare with case";
  EXPECT_EQ(-1, rp.FindShaderIndex("nothing"));
}

// A target takes its size from width and height when both are present. Otherwise it takes relSize
// times the 1024 x 768 display set in RpTest::SetUp, with relSize defaulting to 1.0.
TEST_F(RpXmlTest, RenderTargetsAreSizedAndCreatedThroughTheGraphicsServer) {
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
  ASSERT_EQ(5, rp.GetNumRenderTargets());
  struct Want {
    const char* name;
    zTexture2::Format format;
    float relSize;
    int w, h;
  };
  // The display is 1024 x 768.
  const Want wants[] = {
      {"fixed", zTexture2::A8R8G8B8, 1.0f, 256, 128},
      {"half", zTexture2::A16B16G16R16F, 0.5f, 512, 384},
      {"third", zTexture2::R32F, 0.3f, 307, 230},
      {"widthonly", zTexture2::X8R8G8B8, 1.0f, 1024, 768},   // a width without a height is ignored
      {"badwidth", zTexture2::G16R16, 0.25f, 256, 192},      // an unreadable width counts as 0
  };
  // For third, 1024 * 0.3 = 307.2 and 768 * 0.3 = 230.4, which must come out as 307 x 230. For
  // badwidth, the width reads as 0, so relSize 0.25 gives 256 x 192.
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const int i = rp.FindRenderTargetIndex(w.name);
    ASSERT_GE(i, 0);
    const zRpRenderTarget& rt = rp.GetRenderTarget(i);
    EXPECT_EQ(w.format, rt.GetFormat());
    EXPECT_FLOAT_EQ(w.relSize, rt.GetRelSize());
    zTexture2* tex = rt.GetTexture();
    ASSERT_NE(nullptr, tex);
    EXPECT_EQ(w.w, tex->GetWidth());
    EXPECT_EQ(w.h, tex->GetHeight());
    EXPECT_EQ(zTexture2::RenderTargetColor, tex->GetUsage());
    EXPECT_EQ(tex, rs->FindResource(w.name, zResource::Texture)) << "the texture is named after the target";
    char call[128];
    // RecordingGfx records NewRenderTarget with format and usage as plain ints, so the expected
    // text casts them the same way.
    snprintf(call, sizeof(call), "NewRenderTarget(%s,%d,%d,%d,%d)", w.name, w.w, w.h, (int)w.format,
             (int)zTexture2::RenderTargetColor);
    EXPECT_GE(FindCall(call), 0) << call;
  }
  // The target keeps the width read from the file, 256 for fixed and 0 for the unreadable one,
  // apart from its texture's actual size.
  EXPECT_EQ(0, rp.GetRenderTarget(rp.FindRenderTargetIndex("fixed")).GetWidth() - 256);
  EXPECT_EQ(0, rp.GetRenderTarget(rp.FindRenderTargetIndex("badwidth")).GetWidth());
  EXPECT_EQ(-1, rp.FindRenderTargetIndex("missing"));
}

// Each root Int, Float, Float4 and Texture element becomes a global of the variable server, in
// file order, holding its value or default. A Texture global holds the loaded texture as an
// object.
TEST_F(RpXmlTest, GlobalVariablesArePublishedWithTheirDefaults) {
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
  const char* names[] = {"rpCount", "rpLevel", "rpExposure", "rpTint", "rpNoise"};
  ASSERT_EQ(5, rp.GetVariableHandles().Size());
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(vs->FindVariableHandleByName(names[i]), rp.GetVariableHandles()[i]) << names[i];
  }
  zVariable* count = vs->FindGlobalVariable(vs->FindVariableHandleByName("rpCount"));
  ASSERT_NE(nullptr, count);
  EXPECT_EQ(zVariable::Int, count->GetType());
  EXPECT_EQ(0, count->GetInt()) << "an Int without value holds 0";
  EXPECT_EQ(7, vs->FindGlobalVariable(vs->FindVariableHandleByName("rpLevel"))->GetInt());
  zVariable* exposure = vs->FindGlobalVariable(vs->FindVariableHandleByName("rpExposure"));
  EXPECT_EQ(zVariable::Float, exposure->GetType());
  EXPECT_FLOAT_EQ(1.5f, exposure->GetFloat());
  zVariable* tint = vs->FindGlobalVariable(vs->FindVariableHandleByName("rpTint"));
  EXPECT_EQ(zVariable::Vector4, tint->GetType());
  const vector4 t = tint->GetVector4();
  EXPECT_EQ(vector4(1.0f, 0.5f, 0.0f, 1.0f), t) << "five numbers: the first four";
  zVariable* noise = vs->FindGlobalVariable(vs->FindVariableHandleByName("rpNoise"));
  EXPECT_EQ(zVariable::Object, noise->GetType());
  zResource* tex = rs->FindResource("textures:noise.dds", zResource::Texture);
  ASSERT_NE(nullptr, tex);
  EXPECT_TRUE(tex->IsValid());
  // The resource pointer is cast down to TestTexture and up to zTexture2, so the compared address
  // is the zTexture2 pointer the variable is expected to hold.
  EXPECT_EQ(static_cast<void*>(static_cast<zTexture2*>(static_cast<TestTexture*>(tex))), noise->GetObj());
}

// rpLevel already has a handle, so it keeps that handle and takes the file's value 7 instead of 3.
// Only four of the five globals are new, so the count grows by 4.
TEST_F(RpXmlTest, AGlobalOfAKnownHandleIsOverwrittenNotDoubled) {
  const zVariable::Handle h = vs->GetVariableHandleByName("rpLevel");
  vs->SetIntVariable(h, 3);
  const int before = vs->GetGlobalVariableContext().GetNumVariables();
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
  EXPECT_EQ(7, vs->GetIntVariable(h));
  EXPECT_EQ(before + 4, vs->GetGlobalVariableContext().GetNumVariables());
}

// Pass 0 sets nearly every attribute. The later passes leave most out, so their checks show
// defaults and which boolean spellings count as true.
TEST_F(RpXmlTest, SectionsAndPassesCarryEveryAttributeOrItsDefault) {
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
  ASSERT_EQ(0, rp.FindSectionIndex("default"));
  ASSERT_EQ(1, rp.FindSectionIndex("shadowmap"));
  EXPECT_EQ(-1, rp.FindSectionIndex("Default"));
  zRpSection& sec = rp.GetSection(0);
  EXPECT_STREQ("default", sec.GetName().Get());
  EXPECT_EQ(&rp, sec.GetRenderPath());
  ASSERT_EQ(8, sec.GetNumPasses());

  zRpPass& scene = sec.GetPass(0);
  EXPECT_STREQ("scene", scene.GetName().Get());
  EXPECT_STREQ("passes", scene.GetShaderAlias().Get());
  // The alias 'passes' is the second Shader element, bucket 1, and the pass points at that same
  // shader object.
  EXPECT_EQ(1, scene.GetShaderIndex());
  EXPECT_EQ(rp.GetShader(1).GetShader(), scene.GetShader());
  EXPECT_STREQ("half", scene.GetRenderTargetName(0).Get());
  // Slot 1 stays empty because scene has no renderTarget1 attribute.
  EXPECT_STREQ("", scene.GetRenderTargetName(1).Get());
  // clearColor, clearDepth and clearStencil are all present, giving 7. The depthonly pass, with
  // clearDepth alone, gets just ClearDepth.
  EXPECT_EQ(7, scene.GetClearFlags());
  EXPECT_EQ(vector4(0.5f, 0.25f, 0.0f, 1.0f), scene.GetClearColor());
  EXPECT_FLOAT_EQ(1.0f, scene.GetClearDepth());
  EXPECT_EQ(0, scene.GetClearStencil());
  EXPECT_STREQ("tScene", scene.GetTechnique().Get());
  EXPECT_TRUE(scene.GetDrawGui()) << "\"Yes\" is true";
  EXPECT_FALSE(scene.GetDrawFullscreenQuad());
  EXPECT_EQ(zRpPass::NoShadows, scene.GetDrawShadows());
  EXPECT_FALSE(scene.GetOcclusionQuery());
  EXPECT_FALSE(scene.GetShadowEnabledCondition());
  // Every pass gets a quad mesh whether or not drawQuad is set: a write-only resource named
  // _rpmesh with 4 vertices, 6 indices and Coord plus Uv0 components.
  ASSERT_NE(nullptr, scene.GetQuadMesh());
  EXPECT_STREQ("_rpmesh", scene.GetQuadMesh()->GetResourceName());
  EXPECT_EQ(zMesh2::WriteOnly, scene.GetQuadMesh()->GetUsage());
  EXPECT_EQ(4, scene.GetQuadMesh()->GetNumVertices());
  EXPECT_EQ(6, scene.GetQuadMesh()->GetNumIndices());
  EXPECT_EQ(zMesh2::Coord | zMesh2::Uv0, scene.GetQuadMesh()->GetVertexComponents());
  // Profiler names join a type prefix with the section and pass names using underscores.
  EXPECT_STREQ("profRpPass_default_scene", scene.GetProfiler().GetEnv()->GetName());

  zRpPass& depth = sec.GetPass(1);
  EXPECT_EQ(zRpPass::ClearDepth, depth.GetClearFlags()) << "only clearDepth present";
  EXPECT_FLOAT_EQ(0.5f, depth.GetClearDepth());
  EXPECT_FALSE(depth.GetDrawGui()) << "\"TRUE\" is false";
  EXPECT_FALSE(depth.GetDrawFullscreenQuad()) << "\"1\" is false";
  // Without a shader attribute, a pass has no shader and a shader index of -1.
  EXPECT_EQ(nullptr, depth.GetShader());
  EXPECT_EQ(-1, depth.GetShaderIndex());
  EXPECT_EQ(depth.GetQuadMesh(), scene.GetQuadMesh()) << "all passes share one quad mesh";

  zRpPass& emptyColor = sec.GetPass(2);
  EXPECT_EQ(zRpPass::ClearColor, emptyColor.GetClearFlags()) << "present with an empty text still clears";
  // An empty clearColor still sets the colour flag but leaves the colour at its default of 0 0 0
  // 1.
  EXPECT_EQ(vector4(0.0f, 0.0f, 0.0f, 1.0f), emptyColor.GetClearColor());
  EXPECT_TRUE(emptyColor.GetDrawGui());

  zRpPass& slot1 = sec.GetPass(3);
  // renderTarget1 without any renderTarget attribute is not taken, so all four slots are empty.
  // The mrt pass shows that an empty but present renderTarget lets slot 1 be filled.
  for (int i = 0; i < 4; i++) EXPECT_STREQ("", slot1.GetRenderTargetName(i).Get()) << "slot " << i;

  zRpPass& mrt = sec.GetPass(4);
  EXPECT_STREQ("", mrt.GetRenderTargetName(0).Get());
  EXPECT_STREQ("fixed", mrt.GetRenderTargetName(1).Get());
  EXPECT_TRUE(mrt.GetShadowEnabledCondition());
  EXPECT_FALSE(mrt.GetOcclusionQuery());

  zRpPass& shadows = sec.GetPass(5);
  EXPECT_EQ(zRpPass::MultiLight, shadows.GetDrawShadows());
  EXPECT_EQ(nullptr, shadows.GetProfiler().GetEnv()) << "shadow passes have no profiler";
  zRpPass& query = sec.GetPass(6);
  EXPECT_TRUE(query.GetOcclusionQuery());
  EXPECT_EQ(nullptr, query.GetProfiler().GetEnv());
  zRpPass& compose = sec.GetPass(7);
  EXPECT_TRUE(compose.GetDrawFullscreenQuad());
  // The alias 'compose' is the first Shader element, so bucket 0.
  EXPECT_EQ(0, compose.GetShaderIndex());

  zRpSection& shadowmap = rp.GetSection(1);
  ASSERT_EQ(1, shadowmap.GetNumPasses());
  EXPECT_EQ(zRpPass::Simple, shadowmap.GetPass(0).GetDrawShadows());
  EXPECT_STREQ("profRpSection_shadowmap", shadowmap.GetProfiler().GetEnv()->GetName());
}

// A shader state given a value becomes a constant in the pass's shader params. One given a
// variable gets a params entry of the variable's type and also a binding in the pass's variable
// context.
TEST_F(RpXmlTest, ShaderStatesBecomeConstantsOrVariableBindings) {
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
  zRpPass& scene = rp.GetSection(0).GetPass(0);
  const zShaderParams& p = scene.GetShaderParams();
  ASSERT_EQ(4, p.GetNumValidParams());
  EXPECT_EQ(zShaderState::Float4, p.GetArg(zShaderState::MatDiffuse).GetType());
  EXPECT_EQ(vector4(1.0f, 2.0f, 3.0f, 4.0f), p.GetArg(zShaderState::MatDiffuse).GetVector4());
  EXPECT_EQ(zShaderState::Float, p.GetArg(zShaderState::Time).GetType()) << "a placeholder of the bound type";
  EXPECT_EQ(zShaderState::Int, p.GetArg(zShaderState::AlphaRef).GetType());
  EXPECT_EQ(100, p.GetArg(zShaderState::AlphaRef).GetInt());
  ASSERT_EQ(zShaderState::Texture, p.GetArg(zShaderState::DiffMap0).GetType());
  EXPECT_EQ(rs->FindResource("textures:white.dds", zResource::Texture),
            p.GetArg(zShaderState::DiffMap0).GetTextureResource());

  // The binding is a variable carrying the global's handle, with the shader state it feeds (here
  // Time) stored as its Int value.
  ASSERT_EQ(1, scene.GetVarContext().GetNumVariables());
  const zVariable& binding = scene.GetVarContext().GetVariableAt(0);
  EXPECT_EQ(vs->FindVariableHandleByName("rpExposure"), binding.GetHandle());
  EXPECT_EQ(zVariable::Int, binding.GetType());
  EXPECT_EQ((int)zShaderState::Time, binding.GetInt());
}

// The Pass inside the opaque phase and the Nonsense element inside its first sequence are skipped.
// The phase therefore still has two sequences, and that sequence two params.
TEST_F(RpXmlTest, PhasesAndSequencesCarryTheirAttributes) {
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
  zRpPass& scene = rp.GetSection(0).GetPass(0);
  ASSERT_EQ(3, scene.GetNumPhases());
  struct Want {
    const char* name;
    zRpPhase::SortingOrder sort;
    zRpPhase::LightMode light;
    const char* technique;
    int sequences;
  };
  const Want wants[] = {{"opaque", zRpPhase::FrontToBack, zRpPhase::Shader, "tOpaque", 2},
                        {"alpha", zRpPhase::BackToFront, zRpPhase::FFP, "", 0},
                        {"plain", zRpPhase::None, zRpPhase::Off, "", 0}};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(wants[i].name);
    zRpPhase& ph = scene.GetPhase(i);
    EXPECT_STREQ(wants[i].name, ph.GetName().Get());
    EXPECT_EQ(wants[i].sort, ph.GetSortingOrder());
    EXPECT_EQ(wants[i].light, ph.GetLightMode());
    EXPECT_STREQ(wants[i].technique, ph.GetTechnique().Get());
    EXPECT_EQ(wants[i].sequences, ph.GetNumSequences());
    // All three phases name 'passes', which is bucket 1.
    EXPECT_EQ(1, ph.GetShaderIndex());
  }
  EXPECT_STREQ("profRpPhase_default_scene_opaque", scene.GetPhase(0).GetProfiler().GetEnv()->GetName());

  zRpSequence& st = scene.GetPhase(0).GetSequence(0);
  EXPECT_STREQ("static", st.GetShaderAlias().Get());
  // 'static' is the third Shader element, so it is bucket 2; 'skinned' likewise is bucket 3.
  EXPECT_EQ(2, st.GetShaderBucketIndex());
  EXPECT_EQ(rp.GetShader(2).GetShader(), st.GetShader());
  EXPECT_STREQ("tStatic", st.GetTechnique().Get());
  EXPECT_TRUE(st.GetFirstLightAlphaEnabled());
  EXPECT_TRUE(st.GetMvpOnly());
  EXPECT_TRUE(st.GetShaderUpdatesEnabled()) << "default";
  EXPECT_EQ(&rp, st.GetRenderPath());
  ASSERT_EQ(2, st.GetShaderParams().GetNumValidParams());
  EXPECT_EQ(vector4(0.1f, 0.2f, 0.3f, 0.4f), st.GetShaderParams().GetArg(zShaderState::FogColor).GetVector4());
  EXPECT_EQ(zShaderState::Int, st.GetShaderParams().GetArg(zShaderState::CullMode).GetType());
  ASSERT_EQ(1, st.GetVarContext().GetNumVariables());
  // CullMode is bound to rpLevel, so the sequence's only binding holds the CullMode state as its
  // Int.
  EXPECT_EQ((int)zShaderState::CullMode, st.GetVarContext().GetVariableAt(0).GetInt());

  // The skinned sequence sets only shaderUpdates, so its other flags stay false and its technique
  // empty.
  zRpSequence& sk = scene.GetPhase(0).GetSequence(1);
  EXPECT_EQ(3, sk.GetShaderBucketIndex());
  EXPECT_FALSE(sk.GetShaderUpdatesEnabled());
  EXPECT_FALSE(sk.GetFirstLightAlphaEnabled());
  EXPECT_FALSE(sk.GetMvpOnly());
  EXPECT_STREQ("", sk.GetTechnique().Get());
}

// Aliases and render target names are resolved only after the whole file is read. Here the section
// uses Shader and RenderTarget elements declared after it, and 'last' resolves to bucket 1.
TEST_F(RpXmlTest, AliasesMayNameShadersDeclaredLater) {
  const char* xml = R"(<RenderPath name="late" shaderPath="shaders:">
    <Section name="default">
      <Pass name="p" shader="last" renderTarget="laterTarget">
        <Phase shader="last" sort="None" lightMode="Off"><Sequence shader="last"/></Phase>
      </Pass>
    </Section>
    <Shader name="first" file="shaders:first.fx"/>
    <Shader name="last" file="shaders:last.fx"/>
    <RenderTarget name="laterTarget" format="A8"/>
  </RenderPath>)";
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("late.xml", xml))) << log.text;
  EXPECT_EQ(1, rp.GetSection(0).GetPass(0).GetShaderIndex());
  EXPECT_EQ(1, rp.GetSection(0).GetPass(0).GetPhase(0).GetSequence(0).GetShaderBucketIndex());
}

// The path holds one reference on each target texture. The test's AddRef makes the count 2, Close
// brings it back to 1, and the test's Release removes the resource from the server.
TEST_F(RpXmlTest, CloseReleasesTheRenderTargetTextures) {
  zRenderPath2 rp;
  ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
  zResource* fixed = rs->FindResource("fixed", zResource::Texture);
  ASSERT_NE(nullptr, fixed);
  fixed->AddRef();
  EXPECT_EQ(2, fixed->GetRefCount());
  rp.Close();
  EXPECT_EQ(1, fixed->GetRefCount());
  fixed->Release();
  EXPECT_EQ(nullptr, rs->FindResource("fixed", zResource::Texture));
}

// Destroying the path sets to null any global object that held one of its textures, and releases
// those textures, so the noise texture leaves the resource server.
TEST_F(RpXmlTest, DestroyingThePathClearsGlobalsThatPointAtItsTextures) {
  const zVariable::Handle h = vs->GetVariableHandleByName("rpNoise");
  {
    zRenderPath2 rp;
    ASSERT_TRUE(Load(rp, WriteRp("full.xml", kFullPath))) << log.text;
    EXPECT_NE(nullptr, vs->FindGlobalVariable(h)->GetObj());
  }
  EXPECT_EQ(nullptr, vs->FindGlobalVariable(h)->GetObj());
  EXPECT_EQ(nullptr, rs->FindResource("textures:noise.dds", zResource::Texture));
}

// ---- refused files ----

struct BadCase {
  // Describes the case; it also becomes the generated test name.
  const char* what;
  const char* xml;      // null: the file does not exist
  bool failsInOpenXml;  // else in Open
  const char* logged;   // a part of the log line
};

// Wraps body in a valid root with one shader 's', so any refusal must come from the body itself.
std::string Root(const std::string& body) {
  return "<RenderPath name=\"r\" shaderPath=\"shaders:\"><Shader name=\"s\" file=\"shaders:s.fx\"/>" + body +
         "</RenderPath>";
}

// Puts attrs and children on pass 'p' of section 'default' inside Root, so the alias 's' is always
// available.
std::string InPass(const std::string& attrs, const std::string& children = "") {
  return Root("<Section name=\"default\"><Pass name=\"p\" " + attrs + ">" + children + "</Pass></Section>");
}

class RpBadFileTest : public RpTest, public ::testing::WithParamInterface<BadCase> {};

// A case refused in OpenXml must fail there. A case refused in Open must pass OpenXml, fail Open
// and leave no sections or shaders. In both cases the log must contain the case's text.
TEST_P(RpBadFileTest, IsRefusedWithALogLine) {
  const BadCase& c = GetParam();
  zRenderPath2 rp;
  // A null xml names a file in the test folder that is never written.
  rp.SetFilename(c.xml ? WriteRp("bad.xml", c.xml).c_str() : (dir + "/nothere.xml").c_str());
  if (c.failsInOpenXml) {
    EXPECT_FALSE(rp.OpenXml());
  } else {
    ASSERT_TRUE(rp.OpenXml()) << log.text;
    EXPECT_FALSE(rp.Open());
    EXPECT_FALSE(rp.IsOpen());
    EXPECT_EQ(0, rp.GetNumSections());
    EXPECT_EQ(0, rp.GetNumShaders());
    rp.CloseXml();
  }
  EXPECT_TRUE(log.Has(c.logged)) << "log: " << log.text;
}

// Phase attributes that are all valid, so the sequence cases can fail only on the Sequence
// element.
const std::string kPhaseOk = "shader=\"s\" sort=\"None\" lightMode=\"Off\"";
// One hundred nested elements inside the root, which OpenXml refuses for depth.
const std::string kDeep = Root([] {
  std::string s;
  for (int i = 0; i < 100; i++) s += "<a>";
  for (int i = 0; i < 100; i++) s += "</a>";
  return s;
}());
const std::string kNoFile = Root("<Shader name=\"x\"/>");
// TestShader refuses to load any file whose name contains 'missing'; TestTexture does the same for
// textures.
const std::string kBadShaderFile = Root("<Shader name=\"x\" file=\"shaders:missing.fx\"/>");
const std::string kNoFormat = Root("<RenderTarget name=\"t\"/>");
// Format names compare with case: X8R8G8B8 is accepted in kFullPath, but x8r8g8b8 is refused.
const std::string kBadFormat = Root("<RenderTarget name=\"t\" format=\"x8r8g8b8\"/>");
// A relSize of 0 or of 1e30 is refused in Open.
const std::string kZeroRel = Root("<RenderTarget name=\"t\" format=\"A8\" relSize=\"0\"/>");
const std::string kHugeRel = Root("<RenderTarget name=\"t\" format=\"A8\" relSize=\"1e30\"/>");
const std::string kNoVarName = Root("<Float value=\"1\"/>");
const std::string kNoTexValue = Root("<Texture name=\"t\"/>");
const std::string kMissingTex = Root("<Texture name=\"t\" value=\"textures:missing.dds\"/>");
// A Float4 needs at least four numbers; kFullPath shows that a fifth is dropped.
const std::string kShortF4 = Root("<Float4 name=\"f\" value=\"1 2 3\"/>");
const std::string kBadShadows = InPass("drawShadows=\"Many\"");
const std::string kShortClear = InPass("clearColor=\"1 1\"");
const std::string kFiveTargets =
    InPass("renderTarget=\"a\" renderTarget1=\"b\" renderTarget2=\"c\" renderTarget3=\"d\" renderTarget4=\"e\"");
const std::string kPassAlias = InPass("shader=\"nope\"");
const std::string kBadParam = InPass("", "<Float name=\"NotAParam\" value=\"1\"/>");
const std::string kStateShortF4 = InPass("", "<Float4 name=\"MatDiffuse\" value=\"1\"/>");
const std::string kStateMissingTex = InPass("", "<Texture name=\"DiffMap0\" value=\"textures:missing.dds\"/>");
const std::string kStateEmptyTex = InPass("", "<Texture name=\"DiffMap0\" value=\"\"/>");
const std::string kPhaseNoShader = InPass("", "<Phase sort=\"None\" lightMode=\"Off\"/>");
const std::string kPhaseNoSort = InPass("", "<Phase shader=\"s\" lightMode=\"Off\"/>");
const std::string kPhaseBadSort = InPass("", "<Phase shader=\"s\" sort=\"Random\" lightMode=\"Off\"/>");
const std::string kPhaseNoLight = InPass("", "<Phase shader=\"s\" sort=\"None\"/>");
// lightMode compares with case: 'Shader' is accepted in kFullPath, but 'shader' is refused.
const std::string kPhaseBadLight = InPass("", "<Phase shader=\"s\" sort=\"None\" lightMode=\"shader\"/>");
const std::string kPhaseAlias = InPass("", "<Phase shader=\"nope\" sort=\"None\" lightMode=\"Off\"/>");
const std::string kSeqNoShader = InPass("", "<Phase " + kPhaseOk + "><Sequence/></Phase>");
const std::string kSeqAlias = InPass("", "<Phase " + kPhaseOk + "><Sequence shader=\"nope\"/></Phase>");
// A neutral value must parse as the state's type, one number for Float and Int and four for
// Float4. A Texture state may not have one at all.
const std::string kNeutralNaN = InPass("", "<Float name=\"Intensity0\" variable=\"v\" neutral=\"none\"/>");
const std::string kNeutralIntNaN = InPass("", "<Int name=\"AlphaRef\" variable=\"v\" neutral=\"x\"/>");
const std::string kNeutralShortF4 = InPass("", "<Float4 name=\"Color0\" variable=\"v\" neutral=\"1 1\"/>");
const std::string kNeutralTexture = InPass("", "<Texture name=\"DiffMap0\" variable=\"v\" neutral=\"0\"/>");

// Each entry gives a description, the file text or null, whether OpenXml or Open refuses it, and a
// part of the expected log line.
const BadCase kBadCases[] = {
    {"missing file", nullptr, true, "could not open the file"},
    {"empty file", "", true, "the file is empty"},
    {"not xml", "<RenderPath name=\"a\" shaderPath=\"b\"><Section></RenderPath>", true, "line"},
    {"no root", "<Other name=\"a\" shaderPath=\"b\"/>", true, "no RenderPath element"},
    {"no name", "<RenderPath shaderPath=\"b\"/>", true, "has no name"},
    {"no shaderPath", "<RenderPath name=\"a\"/>", true, "has no shaderPath"},
    {"deep nesting", kDeep.c_str(), true, "nest deeper"},
    {"shader without file", kNoFile.c_str(), false, "has no file"},
    {"shader that does not load", kBadShaderFile.c_str(), false, "could not load shader file 'shaders:missing.fx'"},
    {"target without format", kNoFormat.c_str(), false, "has no format"},
    {"unknown format", kBadFormat.c_str(), false, "zTexture2::StringToFormat(): invalid string 'x8r8g8b8'"},
    {"zero relSize", kZeroRel.c_str(), false, "unusable relSize"},
    {"huge relSize", kHugeRel.c_str(), false, "unusable"},
    {"global without name", kNoVarName.c_str(), false, "has no name"},
    {"texture global without value", kNoTexValue.c_str(), false, "has no value"},
    {"texture global that does not load", kMissingTex.c_str(), false,
     "zRpXmlParser::ParseGlobalVariable(): could not load texture 'textures:missing.dds'!"},
    {"float4 with three numbers", kShortF4.c_str(), false, "needs four numbers"},
    {"unknown shadow technique", kBadShadows.c_str(), false,
     "zRpPass::StringToShadowTechnique: Invalid string 'Many'!"},
    {"clear colour with two numbers", kShortClear.c_str(), false, "needs four numbers"},
    {"five render targets", kFiveTargets.c_str(), false, "more than 4 render targets"},
    {"unknown pass alias", kPassAlias.c_str(), false,
     "zRpPass::Validate(): couldn't find shader alias 'nope' in render path xml file!"},
    {"unknown shader parameter", kBadParam.c_str(), false, "'NotAParam' is no shader parameter"},
    {"shader state float4 with one number", kStateShortF4.c_str(), false, "needs four numbers"},
    {"shader state texture that does not load", kStateMissingTex.c_str(), false, "could not load texture"},
    {"shader state texture without file", kStateEmptyTex.c_str(), false, "names no file"},
    {"phase without shader", kPhaseNoShader.c_str(), false, "names no shader"},
    {"phase without sort", kPhaseNoSort.c_str(), false, "has no sort"},
    {"unknown sort", kPhaseBadSort.c_str(), false, "zRpPhase::StringToSortingOrder(): invalid string 'Random'!"},
    {"phase without lightMode", kPhaseNoLight.c_str(), false, "has no lightMode"},
    {"unknown lightMode", kPhaseBadLight.c_str(), false, "zRpPhase::StringToLightMode(): invalid string 'shader'!"},
    {"unknown phase alias", kPhaseAlias.c_str(), false,
     "zRpPhase::Validate(): couldn't find shader alias 'nope' in render path xml file!"},
    {"sequence without shader", kSeqNoShader.c_str(), false, "Sequence (line"},
    {"neutral value that is no number", kNeutralNaN.c_str(), false, "neutral 'none' is no number"},
    {"neutral int that is no number", kNeutralIntNaN.c_str(), false, "neutral 'x' is no number"},
    {"neutral float4 of two numbers", kNeutralShortF4.c_str(), false, "neutral needs four numbers, got '1 1'"},
    {"neutral texture", kNeutralTexture.c_str(), false, "cannot have a neutral value"},
    {"unknown sequence alias", kSeqAlias.c_str(), false,
     "zRpSequence::Validate(): couldn't find shader alias 'nope' in render path xml file!"},
};

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// 'zero relSize' becomes zero_relSize.
INSTANTIATE_TEST_SUITE_P(Files, RpBadFileTest, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
                           return n;
                         });

// A refused Open followed by CloseXml leaves the path reusable. The next file opens, and its
// single shader takes bucket 0 again with nothing left from the first file.
TEST_F(RpXmlTest, AMendedFileOpensAfterARefusedOne) {
  zRenderPath2 rp;
  rp.SetFilename(WriteRp("bad.xml", kPassAlias).c_str());
  ASSERT_TRUE(rp.OpenXml());
  EXPECT_FALSE(rp.Open());
  rp.CloseXml();
  rp.SetFilename(WriteRp("good.xml", InPass("shader=\"s\"")).c_str());
  ASSERT_TRUE(rp.OpenXml());
  ASSERT_TRUE(rp.Open()) << log.text;
  rp.CloseXml();
  EXPECT_EQ(1, rp.GetNumShaders());
  EXPECT_EQ(0, rp.GetShader(0).GetBucketIndex());
}

}  // namespace
}  // namespace rptest
