// Effect shaders on the recording device: loading, binding, redundant-value
// filtering, state save and restore, nesting, includes, the shared pool,
// techniques and refused files.
#include <cstring>

#include "common/testenv.h"
#include "effect_fixture.h"
#include "gfx2/zeffect.h"
#include "gfx2/zshaderparams.h"
#include "kernel/zfileserver2.h"

namespace fxtest {
namespace {

// Fills the matrix row by row with base, base + 1, up to base + 15, so every word differs. For
// example, Numbered(1) has m[0][0] = 1, m[1][2] = 7 and m[3][3] = 16.
matrix44 Numbered(float base) {
  matrix44 m;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) m.m[r][c] = base + float(r * 4 + c);
  return m;
}

class ShaderTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    // Every shader test runs on the recording device, whose calls the tests can count through
    // Rec().
    Open();
  }
};

TEST_F(ShaderTest, TheServerLoadsSharedAndShapeFromTheShippedFiles) {
  zD3D9Shader* shape = Load("shape", "shaders:shape.fx");
  zD3D9Shader* shared = Load("shared", "shaders:shared.fx");
  ASSERT_NE(nullptr, shape);
  ASSERT_NE(nullptr, shared);
  // Loading both shipped files must not log any load failure.
  EXPECT_FALSE(log.Has("failed to load fx file")) << log.text;
  EXPECT_TRUE(shape->IsParameterUsed(zShaderState::MatDiffuse));
  EXPECT_TRUE(shape->IsParameterUsed(zShaderState::ModelViewProjection));
  // shape.fx does not read DiffMap0, so the parameter is reported unused.
  EXPECT_FALSE(shape->IsParameterUsed(zShaderState::DiffMap0));
  // Every parameter the graphics server feeds is a shared parameter of the shared shader.
  for (zShaderState::Param p :
       {zShaderState::Model, zShaderState::InvModel, zShaderState::View, zShaderState::InvView,
        zShaderState::Projection, zShaderState::ModelView, zShaderState::InvModelView,
        zShaderState::ModelViewProjection, zShaderState::EyePos, zShaderState::ModelEyePos,
        zShaderState::TextureTransform0, zShaderState::TextureTransform1, zShaderState::TextureTransform2,
        zShaderState::TextureTransform3, zShaderState::LightPos, zShaderState::LightType,
        zShaderState::LightRange, zShaderState::LightAmbient, zShaderState::LightDiffuse,
        zShaderState::LightSpecular, zShaderState::ShadowIndex, zShaderState::Time,
        zShaderState::DisplayResolution, zShaderState::HalfPixelSize}) {
    ASSERT_TRUE(shared->IsParameterUsed(p)) << zShaderState::ParamToString(p);
    // IsParameterShared takes the effect's own handle, which the shader looks up from its
    // parameter mapping.
    EXPECT_TRUE(shared->GetEffect()->IsParameterShared(shared->GetParameterHandle(p)));
  }
  // Begin returns the pass count of the current technique, which is one for shape.
  EXPECT_EQ(1, shape->Begin(true));
  shape->End();
}

TEST_F(ShaderTest, ParametersBindByExactNameAndAbsentOnesReadAsUnused) {
  zD3D9Shader* shd = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zEffect* fx = shd->GetEffect();
  EXPECT_EQ(fx->FindParameter("MatDiffuse"), shd->GetParameterHandle(zShaderState::MatDiffuse));
  // The lookup is case-sensitive, so the lowercase name does not yield MatDiffuse's handle.
  EXPECT_NE(fx->FindParameter("matdiffuse"), shd->GetParameterHandle(zShaderState::MatDiffuse));
  EXPECT_FALSE(shd->IsParameterUsed(zShaderState::Noise)) << "no parameter of that name";
  // A handle of -1 marks a parameter the effect does not have.
  EXPECT_EQ(-1, shd->GetParameterHandle(zShaderState::Noise));

  // SetParams skips parameters the effect lacks and void arguments.
  zShaderParams block;
  block.SetArg(zShaderState::Noise, zShaderArg(2.0f));
  block.SetArg(zShaderState::MatDiffuse, zShaderArg());
  shd->SetParams(block);
  // Noise is not in basic.fx and MatDiffuse carries a void argument, so neither counts as sent.
  EXPECT_EQ(0, shd->GetNumParamsSent());
}

TEST_F(ShaderTest, SetParamsSendsAChangedValueOnceAndAgainAfterADeviceLoss) {
  zD3D9Shader* shd = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zShaderParams block;
  block.SetArg(zShaderState::MatDiffuse, zShaderArg(vector4(0.25f, 0.5f, 0.75f, 1.0f)));
  block.SetArg(zShaderState::Time, zShaderArg(3.0f));  // shared, declared through the include

  // The server's counter is read first, so the later difference counts only these sends.
  const int frameChanges = gfx->GetNumRenderStateChanges();
  shd->SetParams(block);
  // MatDiffuse and Time are both new values, which gives 2 sends.
  EXPECT_EQ(2, shd->GetNumParamsSent());
  shd->SetParams(block);
  EXPECT_EQ(2, shd->GetNumParamsSent()) << "an unchanged block sends nothing";
  EXPECT_EQ(frameChanges + 2, gfx->GetNumRenderStateChanges()) << "the server's frame counter follows";

  // The value reaches the program at the pass.
  ASSERT_EQ(1, shd->Begin(true));
  shd->BeginPass(0);
  // Uniform reads the words that BeginPass uploaded to the program: words 0 and 2 of (0.25, 0.5,
  // 0.75, 1) are 0.25 and 0.75.
  const float* diffuse = Uniform(shd, 0, 0, "MatDiffuse");
  ASSERT_NE(nullptr, diffuse);
  EXPECT_FLOAT_EQ(0.25f, diffuse[0]);
  EXPECT_FLOAT_EQ(0.75f, diffuse[2]);
  shd->EndPass();
  shd->End();

  // A changed value goes out alone.
  block.SetArg(zShaderState::Time, zShaderArg(4.0f));
  shd->SetParams(block);
  // Only Time changed, so 2 + 1 = 3.
  EXPECT_EQ(3, shd->GetNumParamsSent());

  // A lost and reset device makes the shader forget what it sent.
  Dev()->SimulateDeviceLoss(0);
  // The frame that follows the simulated loss performs the device reset. The shader stays valid
  // through it.
  ASSERT_TRUE(gfx->BeginFrame());
  gfx->EndFrame();
  EXPECT_TRUE(log.Has("zD3D9Server: Device reset!"));
  EXPECT_EQ(zResource::Valid, shd->GetState());
  shd->SetParams(block);
  // After the reset both arguments count as new again, so 3 + 2 = 5.
  EXPECT_EQ(5, shd->GetNumParamsSent()) << "everything is sent again";
}

TEST_F(ShaderTest, BeginWithStateSavingRestoresEveryStateTheTechniqueTouches) {
  zD3D9Shader* shd = Load("states", "fx:states.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zpDevice* dev = Dev();
  // ZFunc is given a known value before Begin, so the restore after End can be checked against it.
  dev->SetRenderState(zpRS::ZFunc, uint32_t(zpCmp::Less));
  const uint32_t cull = dev->GetRenderState(zpRS::CullMode);
  zpProgram* before = dev->GetProgram();
  // The recorder log is cleared so FindCall only sees calls made from Begin onwards.
  Rec()->ClearLog();

  // states.fx has two passes in its first technique.
  ASSERT_EQ(2, shd->Begin(true));
  shd->BeginPass(0);
  EXPECT_EQ(uint32_t(zpCull::None), dev->GetRenderState(zpRS::CullMode));
  EXPECT_EQ(0u, dev->GetRenderState(zpRS::ZWriteEnable)) << "from the ZWriteEnable parameter's default";
  EXPECT_EQ(1u, dev->GetRenderState(zpRS::AlphaBlendEnable));
  EXPECT_EQ(uint32_t(zpBlend::SrcAlpha), dev->GetRenderState(zpRS::SrcBlend));
  EXPECT_EQ(9u, dev->GetRenderState(zpRS::ColorWriteEnable));
  EXPECT_EQ(shd->GetEffect()->GetProgram(0, 0), dev->GetProgram());
  shd->EndPass();
  // Pass 1 reads its cull mode from the CullMode parameter, so setting it between passes decides
  // what that pass applies.
  shd->SetInt(zShaderState::CullMode, int(zpCull::CCW));
  shd->BeginPass(1);
  EXPECT_EQ(uint32_t(zpCmp::Always), dev->GetRenderState(zpRS::ZFunc));
  EXPECT_EQ(uint32_t(zpCull::CCW), dev->GetRenderState(zpRS::CullMode)) << "read from the parameter";
  float bias;
  const uint32_t biasBits = dev->GetRenderState(zpRS::DepthBias);
  // DepthBias carries a float in its 32-bit state word. memcpy reads the bits back as a float,
  // which gives 0.5.
  std::memcpy(&bias, &biasBits, 4);
  EXPECT_FLOAT_EQ(0.5f, bias);
  // A parameter-driven state follows the value at CommitChanges.
  shd->SetInt(zShaderState::CullMode, int(zpCull::None));
  shd->CommitChanges();
  EXPECT_EQ(uint32_t(zpCull::None), dev->GetRenderState(zpRS::CullMode));
  shd->EndPass();
  shd->End();

  // After End(true) every state the passes touched is back to its value before Begin: the captured
  // cull mode, ZFunc Less, and the device's earlier values for the rest.
  EXPECT_EQ(cull, dev->GetRenderState(zpRS::CullMode));
  EXPECT_EQ(1u, dev->GetRenderState(zpRS::ZWriteEnable));
  EXPECT_EQ(0u, dev->GetRenderState(zpRS::AlphaBlendEnable));
  EXPECT_EQ(uint32_t(zpBlend::One), dev->GetRenderState(zpRS::SrcBlend));
  EXPECT_EQ(0xfu, dev->GetRenderState(zpRS::ColorWriteEnable));
  EXPECT_EQ(uint32_t(zpCmp::Less), dev->GetRenderState(zpRS::ZFunc));
  EXPECT_EQ(0u, dev->GetRenderState(zpRS::DepthBias));
  EXPECT_EQ(before, dev->GetProgram());
  EXPECT_GE(Rec()->FindCall("SetRenderState"), 0) << "the passes went through the device";
}

TEST_F(ShaderTest, BeginWithoutStateSavingLeavesWhatThePassesSet) {
  zD3D9Shader* shd = Load("states", "fx:states.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zpDevice* dev = Dev();
  ASSERT_EQ(2, shd->Begin(false));
  shd->BeginPass(0);
  shd->EndPass();
  shd->BeginPass(1);
  shd->EndPass();
  // The log is cleared just before End, so the counts below cover End alone.
  Rec()->ClearLog();
  shd->End();
  EXPECT_EQ(0, Rec()->CountCalls("SetRenderState")) << "End restores nothing";
  EXPECT_EQ(0, Rec()->CountCalls("SetProgram"));
  EXPECT_EQ(uint32_t(zpCmp::Always), dev->GetRenderState(zpRS::ZFunc));
  EXPECT_EQ(1u, dev->GetRenderState(zpRS::AlphaBlendEnable));
  // Nothing is restored, so the program of pass 1 of technique 0 stays bound.
  EXPECT_EQ(shd->GetEffect()->GetProgram(0, 1), dev->GetProgram());
}

TEST_F(ShaderTest, EffectsNestInsideAPass) {
  zD3D9Shader* outer = Load("states", "fx:states.fx");
  zD3D9Shader* inner = Load("nested", "fx:nested.fx");
  ASSERT_TRUE(outer && inner) << log.text;
  zpDevice* dev = Dev();
  ASSERT_EQ(2, outer->Begin(true));
  outer->BeginPass(0);
  // The inner effect begins with state saving while the outer effect's first pass is active.
  ASSERT_EQ(1, inner->Begin(true));
  inner->BeginPass(0);
  EXPECT_EQ(uint32_t(zpCull::CCW), dev->GetRenderState(zpRS::CullMode));
  EXPECT_EQ(1u, dev->GetRenderState(zpRS::StencilEnable));
  EXPECT_EQ(inner->GetEffect()->GetProgram(0, 0), dev->GetProgram());
  inner->EndPass();
  // Ending the inner effect restores the states as the outer pass 0 left them: no culling, stencil
  // off and the outer program.
  inner->End();
  EXPECT_EQ(uint32_t(zpCull::None), dev->GetRenderState(zpRS::CullMode)) << "back to the outer pass";
  EXPECT_EQ(0u, dev->GetRenderState(zpRS::StencilEnable));
  EXPECT_EQ(outer->GetEffect()->GetProgram(0, 0), dev->GetProgram());
  outer->EndPass();
  outer->End();
  // Ending the outer effect brings cull mode back to what the device held before the outer Begin.
  EXPECT_EQ(uint32_t(zpCull::CW), dev->GetRenderState(zpRS::CullMode));

  // The same effect cannot begin twice at once.
  ASSERT_EQ(1, inner->Begin(true));
  // A second Begin while the first is still open returns 0 passes and logs the failure. The End
  // below closes the first Begin.
  EXPECT_EQ(0, inner->Begin(true));
  EXPECT_TRUE(log.Has("zD3D9Shader: Begin() failed on effect"));
  inner->End();
}

TEST_F(ShaderTest, IncludesAreFoundInTheEffectsFolderAndNest) {
  zD3D9Shader* shd = Load("include_main", "fx:include_main.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zEffect* fx = shd->GetEffect();
  // Intensity0 is declared in a file included by an include, and both includes are found in the
  // effect's folder.
  const int p = fx->FindParameter("Intensity0");
  ASSERT_GE(p, 0) << "declared two includes down";
  // The slot's first word holds 0.25, the default from the nested declaration.
  EXPECT_FLOAT_EQ(0.25f, reinterpret_cast<const float*>(fx->GetSlot(p)->words)[0]);
  EXPECT_TRUE(shd->IsParameterUsed(zShaderState::Intensity0));
  EXPECT_FALSE(log.Has("could not open include file")) << log.text;

  // An include of itself is refused.
  zShader2* cyc = gfx->NewShader("cycle");
  zResource* res = reinterpret_cast<zResource*>(cyc);
  res->SetFilename("fx:cycle.fx");
  // cycle.fx includes itself. The load fails, the shader stays unloaded, and the cycle is logged.
  EXPECT_FALSE(res->Load());
  EXPECT_TRUE(res->IsUnloaded());
  EXPECT_TRUE(log.Has("include cycle")) << log.text;
  // This resource is not in held, so the test releases it itself.
  res->Release();
}

TEST_F(ShaderTest, ASharedValueReachesASecondEffectAtItsNextPassOrCommit) {
  zD3D9Shader* shared = Load("shared", "shaders:shared.fx");
  zD3D9Shader* shape = Load("shape", "shaders:shape.fx");
  zD3D9Shader* basic = Load("basic", "fx:basic.fx");
  ASSERT_TRUE(shared && shape && basic) << log.text;
  const matrix44 m = Numbered(1.0f);
  // ModelViewProjection is set only through the shared shader. shape and basic reach it through
  // the shared pool.
  shared->SetMatrix(zShaderState::ModelViewProjection, m);

  ASSERT_EQ(1, shape->Begin(true));
  shape->BeginPass(0);
  const float* mvp = Uniform(shape, 0, 0, "ModelViewProjection");
  ASSERT_NE(nullptr, mvp);
  // 64 bytes are the 16 floats of the matrix, compared word for word with no reordering.
  EXPECT_EQ(0, std::memcmp(mvp, &m.m[0][0], 64)) << "uploaded as it is";

  // A change through the shared shader inside the pass arrives with CommitChanges.
  const matrix44 m2 = Numbered(100.0f);
  shared->SetMatrix(zShaderState::ModelViewProjection, m2);
  // mvp points at the program's uploaded words, which still hold the old matrix until the commit.
  EXPECT_NE(0, std::memcmp(mvp, &m2.m[0][0], 64));
  shape->CommitChanges();
  EXPECT_EQ(0, std::memcmp(mvp, &m2.m[0][0], 64));
  shape->EndPass();
  shape->End();

  ASSERT_EQ(1, basic->Begin(false));
  basic->BeginPass(0);
  const float* mvp2 = Uniform(basic, 0, 0, "ModelViewProjection");
  ASSERT_NE(nullptr, mvp2);
  // basic's pass uploads the pool's latest value m2, even though basic never set it.
  EXPECT_EQ(0, std::memcmp(mvp2, &m2.m[0][0], 64));
  basic->EndPass();
  basic->End();

  // A non-shared parameter of one effect stays its own.
  shape->SetVector4(zShaderState::MatDiffuse, vector4(0, 1, 0, 1));
  const zEffectSlot* basicDiffuse = basic->GetEffect()->GetSlot(basic->GetParameterHandle(zShaderState::MatDiffuse));
  // basic's MatDiffuse keeps 1.0 in its first word, so shape's green (first word 0) did not reach
  // it.
  EXPECT_FLOAT_EQ(1.0f, reinterpret_cast<const float*>(basicDiffuse->words)[0]);
}

TEST_F(ShaderTest, TechniqueZeroAfterLoadingAndANamedOneOnRequest) {
  zD3D9Shader* shd = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  // After loading, technique 0 is current, and its name is "first".
  EXPECT_STREQ("first", shd->GetTechnique());
  EXPECT_TRUE(shd->HasTechnique("second"));
  // Technique names compare case-sensitively.
  EXPECT_FALSE(shd->HasTechnique("Second"));
  EXPECT_EQ(1, shd->Begin(true));
  shd->End();
  ASSERT_TRUE(shd->SetTechnique("second"));
  EXPECT_STREQ("second", shd->GetTechnique());
  ASSERT_EQ(2, shd->Begin(true));
  shd->BeginPass(1);
  // Pass 1 of the "second" technique binds the program at technique 1, pass 1.
  EXPECT_EQ(shd->GetEffect()->GetProgram(1, 1), Dev()->GetProgram());
  shd->EndPass();
  shd->End();

  // An unknown technique makes SetTechnique return false and log a line naming the technique and
  // the file.
  EXPECT_FALSE(shd->SetTechnique("missing"));
  EXPECT_TRUE(log.Has("zD3D9Shader::SetTechnique(missing): technique not found in shader file fx:basic.fx!"));
  EXPECT_STREQ("second", shd->GetTechnique()) << "a missing technique leaves the current one";
}

TEST_F(ShaderTest, TexturesAreBoundToTheirUnitsThroughTheResolverAndSkippedWhenUnchanged) {
  zD3D9Shader* shd = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  // A plain resource stands for the texture; the resolver gives it a device texture.
  static zpTexture* devTex = nullptr;
  devTex = Dev()->CreateTexture(zpTextureType::Texture2D, 4, 4, 1, zpFormat::A8R8G8B8, 0);
  ASSERT_NE(nullptr, devTex);
  zEffect::SetTextureResolver([](zResource*) { return devTex; });
  zResource* tex = rs->NewResource("zresource", "tex", zResource::Texture);
  tex->SetState(zResource::Valid);
  zTexture2* asTex = reinterpret_cast<zTexture2*>(tex);

  shd->SetTexture(zShaderState::DiffMap0, asTex);
  shd->SetTexture(zShaderState::DiffMap0, asTex);
  // Setting the same resource a second time is not counted as a send.
  EXPECT_EQ(1, shd->GetNumTexturesSent()) << "the same texture again is skipped";
  ASSERT_EQ(1, shd->Begin(true));
  shd->BeginPass(0);
  EXPECT_EQ(devTex, Dev()->GetTexture(0));
  // The pass binds the resolved device texture on unit 0 with a linear minifying filter. End then
  // puts back a null texture and a point filter.
  EXPECT_EQ(uint32_t(zpFilter::Linear), Dev()->GetSamplerState(0, zpSS::MinFilter));
  shd->EndPass();
  shd->End();
  EXPECT_EQ(nullptr, Dev()->GetTexture(0)) << "End puts the unit back";
  EXPECT_EQ(uint32_t(zpFilter::Point), Dev()->GetSamplerState(0, zpSS::MinFilter));

  tex->SetState(zResource::Unloaded);
  tex->Release();
  delete devTex;
}

// A commit skips the fixed states and the texture binding when nothing on
// the device changed since the pass set them; whatever changed behind the
// pass, or a texture that resolves to another device texture, is set again.
TEST_F(ShaderTest, StatesAndTexturesChangedBehindAPassAreSetAgainAtItsNextCommit) {
  zD3D9Shader* shd = Load("states", "fx:states.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zpDevice* dev = Dev();
  ASSERT_EQ(2, shd->Begin(false));
  shd->BeginPass(0);
  ASSERT_EQ(uint32_t(zpCull::None), dev->GetRenderState(zpRS::CullMode));
  Rec()->ClearLog();
  shd->CommitChanges();
  // Right after the pass applied its states, a commit issues no SetRenderState at all.
  EXPECT_EQ(0, Rec()->CountCalls("SetRenderState")) << "nothing changed";
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::CW));
  dev->SetRenderState(zpRS::SrcBlend, uint32_t(zpBlend::One));
  shd->CommitChanges();
  // Cull mode and source blend were changed directly on the device. The commit notices and applies
  // pass 0's None and SrcAlpha again.
  EXPECT_EQ(uint32_t(zpCull::None), dev->GetRenderState(zpRS::CullMode)) << "changed behind the pass";
  EXPECT_EQ(uint32_t(zpBlend::SrcAlpha), dev->GetRenderState(zpRS::SrcBlend));
  shd->SetBool(zShaderState::ZWriteEnable, true);
  shd->CommitChanges();
  EXPECT_EQ(1u, dev->GetRenderState(zpRS::ZWriteEnable)) << "a parameter-driven state follows its value";
  shd->EndPass();
  shd->End();

  zD3D9Shader* tex = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, tex) << log.text;
  // The static lets the capture-free resolver return whichever texture the test selects at a given
  // moment.
  static zpTexture* current = nullptr;
  zpTexture* first = dev->CreateTexture(zpTextureType::Texture2D, 4, 4, 1, zpFormat::A8R8G8B8, 0);
  zpTexture* second = dev->CreateTexture(zpTextureType::Texture2D, 4, 4, 1, zpFormat::A8R8G8B8, 0);
  ASSERT_TRUE(first && second);
  current = first;
  zEffect::SetTextureResolver([](zResource*) { return current; });
  zResource* res = rs->NewResource("zresource", "tex", zResource::Texture);
  res->SetState(zResource::Valid);
  tex->SetTexture(zShaderState::DiffMap0, reinterpret_cast<zTexture2*>(res));
  ASSERT_EQ(1, tex->Begin(false));
  tex->BeginPass(0);
  EXPECT_EQ(first, dev->GetTexture(0));
  Rec()->ClearLog();
  tex->CommitChanges();
  EXPECT_EQ(0, Rec()->CountCalls("SetTexture")) << "nothing changed";
  dev->SetTexture(0, nullptr);
  dev->SetSamplerState(0, zpSS::MinFilter, uint32_t(zpFilter::Point));
  tex->CommitChanges();
  // The texture unbound and the filter reset on the device are both set again by the commit.
  EXPECT_EQ(first, dev->GetTexture(0)) << "unbound behind the pass";
  EXPECT_EQ(uint32_t(zpFilter::Linear), dev->GetSamplerState(0, zpSS::MinFilter));
  current = second;  // the resource now holds another device texture (reloaded)
  tex->CommitChanges();
  // The resolver is consulted again at the commit, so the resource's new device texture replaces
  // the first.
  EXPECT_EQ(second, dev->GetTexture(0));
  tex->EndPass();
  tex->End();
  // Unit 0 is unbound before the textures are deleted, so the device holds no pointer to them.
  dev->SetTexture(0, nullptr);
  res->SetState(zResource::Unloaded);
  res->Release();
  delete first;
  delete second;
}

// Malformed or unfit effect files fail the load with a log line and leave the shader unloaded.
// `piece` written `times` times.
std::string Repeat(const std::string& piece, int times) {
  // Concatenates `times` copies of piece, with zero or fewer giving an empty string. For example,
  // Repeat("<a>", 3) is "<a><a><a>".
  std::string out;
  for (int i = 0; i < times; i++) out += piece;
  return out;
}

// A commit sets a parameter-driven state again when its parameter took
// another value, or when the device's states changed behind the pass even
// though the parameter kept its value; the same value again sends nothing.
TEST_F(ShaderTest, AParameterDrivenStateIsSetWhenItsValueOrTheDeviceChanged) {
  zD3D9Shader* shd = Load("states", "fx:states.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zpDevice* dev = Dev();
  ASSERT_EQ(2, shd->Begin(false));
  shd->BeginPass(0);
  // Pass 0 applied ZWriteEnable 0 from the parameter's default.
  ASSERT_EQ(0u, dev->GetRenderState(zpRS::ZWriteEnable));
  Rec()->ClearLog();
  shd->SetBool(zShaderState::ZWriteEnable, false);
  shd->CommitChanges();
  EXPECT_EQ(0, Rec()->CountCalls("SetRenderState")) << "the same value again";
  shd->SetBool(zShaderState::ZWriteEnable, true);
  shd->CommitChanges();
  EXPECT_EQ(1u, dev->GetRenderState(zpRS::ZWriteEnable));
  dev->SetRenderState(zpRS::ZWriteEnable, 0);
  // The device was set to 0 while the parameter stayed true, and the commit sets 1 again.
  shd->CommitChanges();
  EXPECT_EQ(1u, dev->GetRenderState(zpRS::ZWriteEnable)) << "changed behind the pass, parameter unchanged";
  dev->SetRenderState(zpRS::ZWriteEnable, 0);
  shd->SetBool(zShaderState::ZWriteEnable, false);
  shd->SetBool(zShaderState::ZWriteEnable, true);
  // Flipping the parameter away and back ends on the value the pass last applied. The device
  // meanwhile holds 0, so the commit still sets 1.
  shd->CommitChanges();
  EXPECT_EQ(1u, dev->GetRenderState(zpRS::ZWriteEnable)) << "set back to the value the pass applied";
  shd->SetBool(zShaderState::ZWriteEnable, false);
  shd->CommitChanges();
  // A real change of the parameter to false reaches the device at the commit.
  EXPECT_EQ(0u, dev->GetRenderState(zpRS::ZWriteEnable));
  shd->EndPass();
  shd->End();
}

// The float setters write the effect's slot directly: an int parameter takes
// the float's integer part, a bool parameter whether it is nonzero, and a
// float setter on a texture parameter logs its failure and changes nothing.
TEST_F(ShaderTest, FloatSettersConvertForIntegerParametersAndRefuseTextures) {
  zD3D9Shader* shd = Load("states", "fx:states.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zEffect* fx = shd->GetEffect();
  const int cull = shd->GetParameterHandle(zShaderState::CullMode);
  const int zwrite = shd->GetParameterHandle(zShaderState::ZWriteEnable);
  ASSERT_GE(cull, 0);
  ASSERT_GE(zwrite, 0);
  shd->SetFloat(zShaderState::CullMode, 2.9f);
  // 2.9 written to an int parameter keeps its integer part, 2.
  EXPECT_EQ(2u, fx->GetSlot(cull)->words[0]);
  shd->SetFloat(zShaderState::ZWriteEnable, 0.5f);
  // 0.5 written to a bool parameter is nonzero, so it becomes 1.
  EXPECT_EQ(1u, fx->GetSlot(zwrite)->words[0]);
  ASSERT_EQ(2, shd->Begin(false));
  shd->BeginPass(1);
  EXPECT_EQ(2u, Dev()->GetRenderState(zpRS::CullMode)) << "the pass state reads the converted value";
  shd->EndPass();
  shd->End();

  zD3D9Shader* tex = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, tex) << log.text;
  const int map = tex->GetParameterHandle(zShaderState::DiffMap0);
  ASSERT_GE(map, 0);
  // A setter that fails fails again every frame: each is logged once per shader.
  for (int frame = 0; frame < 3; frame++) {
    tex->SetMatrix(zShaderState::DiffMap0, matrix44());
    tex->SetVector4(zShaderState::DiffMap0, vector4(1, 2, 3, 4));
  }
  // Three frames of two failing setters make six failures, yet each message is logged only once
  // for this shader.
  EXPECT_EQ(1, log.Count("SetMatrix() on shader failed!")) << log.text;
  EXPECT_EQ(1, log.Count("SetVector() on shader failed!")) << log.text;
  EXPECT_EQ(nullptr, fx->GetValueSlot(-1));
  // GetValueSlot gives null both for the handle -1 and for a texture parameter.
  EXPECT_EQ(nullptr, tex->GetEffect()->GetValueSlot(map));
}

TEST_F(ShaderTest, MalformedFilesAreRefused) {
  const std::string dir = ztest::MakeTempDir("badfx");
  // The temporary folder is assigned as "bad:", so each case is loaded from the file it writes
  // there.
  zFileServer2::Instance()->SetAssign("bad", dir.c_str());
  const char* vs = "<vertex><![CDATA[layout(location = 0) in vec3 p; void main() { gl_Position = vec4(p, 1.0); }]]></vertex>";
  const char* fs = "<fragment><![CDATA[out vec4 c; void main() { c = vec4(1.0); }]]></fragment>";
  // Every case built with pass wraps the tested states around a valid vertex and fragment pair, so
  // only the tested fault differs from a loadable file.
  auto pass = [&](const std::string& states) {
    return "<technique name='t'><pass>" + states + vs + fs + "</pass></technique>";
  };
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"notxml", "<effect><technique name='t'>", "XML error"},
      {"empty", "", "XML error"},
      {"root", "<shader/>", "root element is not <effect>"},
      {"unknownelement", "<effect><bogus/>" + pass("") + "</effect>", "unknown element <bogus>"},
      {"unknownstate", "<effect>" + pass("<state name='Wobble' value='1'/>") + "</effect>",
       "unknown render state 'Wobble'"},
      {"badvalue", "<effect>" + pass("<state name='CullMode' value='Sideways'/>") + "</effect>",
       "bad value 'Sideways'"},
      {"badparamref", "<effect>" + pass("<state name='CullMode' value='$Nope'/>") + "</effect>",
       "unknown or unfit parameter 'Nope'"},
      {"unknowntype", "<effect><parameter name='X' type='double'/>" + pass("") + "</effect>",
       "unknown parameter type 'double'"},
      {"baddefault", "<effect><parameter name='X' type='float' default='1 zz'/>" + pass("") + "</effect>",
       "bad default value 'zz'"},
      {"toomanydefaults", "<effect><parameter name='X' type='float' default='1 2'/>" + pass("") + "</effect>",
       "too many default values"},
      {"badsize", "<effect><parameter name='X' type='float' size='-3'/>" + pass("") + "</effect>",
       "bad array size"},
      {"twice", "<effect><parameter name='X' type='float'/><parameter name='X' type='int'/>" + pass("") +
                    "</effect>",
       "declared twice"},
      {"badname", "<effect><parameter name='a b' type='float'/>" + pass("") + "</effect>", "not an identifier"},
      {"notechnique", "<effect><parameter name='X' type='float'/></effect>", "no technique"},
      {"nobody", "<effect><technique name='t'><pass></pass></technique></effect>", "vertex and a fragment"},
      {"sharedconflict",
       "<effect><parameter name='ModelViewProjection' type='float4' shared='true'/>" + pass("") + "</effect>",
       "shared parameter 'ModelViewProjection'"},
      {"missinginclude", "<effect><include file='nowhere.fx'/>" + pass("") + "</effect>",
       "could not open include file 'nowhere.fx'"},
      {"batchzero", "<effect><technique name='t'><pass batch='0'>" + std::string(vs) + fs + "</pass></technique></effect>",
       "bad batch '0'"},
      {"batchword", "<effect><technique name='t'><pass batch='many'>" + std::string(vs) + fs + "</pass></technique></effect>",
       "bad batch 'many'"},
      {"batchhuge", "<effect><technique name='t'><pass batch='1025'>" + std::string(vs) + fs + "</pass></technique></effect>",
       "bad batch '1025'"},
      // 40,000 nested elements would exhaust the stack inside TinyXML.
      {"deepnesting", "<effect>" + Repeat("<a>", 40000), "elements nest deeper than 64 levels"},
  };
  // The shared shader keeps ModelViewProjection in the pool as a matrix.
  ASSERT_NE(nullptr, Load("shared", "shaders:shared.fx"));
  for (const Case& c : cases) {
    const std::string file = dir + "/" + c.name + ".fx";
    ASSERT_TRUE(ztest::WriteFile(file, c.text));
    // The log is cleared before each case, so the checks see only that load's lines.
    log.text.clear();
    zShader2* s = gfx->NewShader(c.name);
    zResource* res = reinterpret_cast<zResource*>(s);
    res->SetFilename((std::string("bad:") + c.name + ".fx").c_str());
    // Each case must fail, leave the shader unloaded, and log both the generic failure and its own
    // reason.
    EXPECT_FALSE(res->Load()) << c.name;
    EXPECT_TRUE(res->IsUnloaded()) << c.name;
    EXPECT_TRUE(log.Has("zD3D9Shader: failed to load fx file")) << c.name << ": " << log.text;
    EXPECT_TRUE(log.Has(c.reason)) << c.name << ": " << log.text;
    res->Release();
  }
  log.text.clear();
  zShader2* s = gfx->NewShader("missingfile");
  zResource* res = reinterpret_cast<zResource*>(s);
  // Without a file on disk the load fails before any parsing, with a read error.
  res->SetFilename("bad:doesnotexist.fx");
  EXPECT_FALSE(res->Load());
  EXPECT_TRUE(log.Has("could not read effect file")) << log.text;
  res->Release();
}

TEST_F(ShaderTest, DirectSettersRecordTheValueSoSetParamsSkipsIt) {
  zD3D9Shader* shd = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  shd->SetVector3(zShaderState::MatDiffuse, vector3(0.5f, 0.25f, 0.125f));
  const int sent = shd->GetNumParamsSent();
  zShaderParams block;
  block.SetArg(zShaderState::MatDiffuse, zShaderArg(vector4(0.5f, 0.25f, 0.125f, 1.0f)));
  shd->SetParams(block);
  // SetVector3 records (0.5, 0.25, 0.125, 1), so a block with exactly those four floats sends
  // nothing new.
  EXPECT_EQ(sent, shd->GetNumParamsSent()) << "vector3 is recorded as (x, y, z, 1)";
  const zEffectSlot* slot = shd->GetEffect()->GetSlot(shd->GetParameterHandle(zShaderState::MatDiffuse));
  EXPECT_FLOAT_EQ(1.0f, reinterpret_cast<const float*>(slot->words)[3]);
}

// The matrix and four-float setters store a value as whole blocks of words:
// the slot's version moves when any one word changed (the first, one inside,
// the last, only a zero's sign) and stays when the same value comes again; a
// slot shorter than the value takes what fits, an integer one converted.
TEST_F(ShaderTest, MatrixAndFloat4SettersMoveTheSlotVersionOnlyWhenAWordChanged) {
  zD3D9Shader* shd = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zEffect* fx = shd->GetEffect();
  const zEffectSlot* mvp = fx->GetSlot(shd->GetParameterHandle(zShaderState::ModelViewProjection));
  ASSERT_NE(nullptr, mvp);
  ASSERT_EQ(16, mvp->numWords);
  matrix44 m = Numbered(1.0f);
  shd->SetMatrix(zShaderState::ModelViewProjection, m);
  EXPECT_EQ(0, memcmp(mvp->words, &m, sizeof(m)));
  // A full matrix sets all 16 words of the slot.
  EXPECT_EQ(16, mvp->setWords);
  struct Case {
    const char* what;
    int word;  // -1: the value as it was
    float value;
    bool moves;
  };
  const Case cases[] = {{"the same matrix", -1, 0.0f, false}, {"the first word", 0, 100.0f, true},
                        {"a word inside", 9, -3.0f, true},    {"the last word", 15, 0.0f, true},
                        {"a zero's sign", 15, -0.0f, true},  {"the same again", 15, -0.0f, false}};
  for (const Case& c : cases) {
    // Word w sits at row w / 4 and column w % 4. For example, word 9 is m[2][1].
    if (c.word >= 0) m.m[c.word / 4][c.word % 4] = c.value;
    const uint64_t before = mvp->version;
    shd->SetMatrix(zShaderState::ModelViewProjection, m);
    // The version moves only when the stored bits differ. -0.0 equals 0.0 as a float but differs
    // in its sign bit, so it counts as a change.
    EXPECT_EQ(c.moves, mvp->version != before) << c.what;
    EXPECT_EQ(0, memcmp(mvp->words, &m, sizeof(m))) << c.what;
  }

  const zEffectSlot* diffuse = fx->GetSlot(shd->GetParameterHandle(zShaderState::MatDiffuse));
  ASSERT_NE(nullptr, diffuse);
  shd->SetVector4(zShaderState::MatDiffuse, vector4(0.5f, 0.25f, 0.125f, 2.0f));
  uint64_t before = diffuse->version;
  shd->SetVector4(zShaderState::MatDiffuse, vector4(0.5f, 0.25f, 0.125f, 2.0f));
  EXPECT_EQ(before, diffuse->version) << "the same four floats";
  shd->SetVector3(zShaderState::MatDiffuse, vector3(0.5f, 0.25f, 0.125f));
  // SetVector3 writes w as 1, and that change from 2.0 alone moves the version.
  EXPECT_NE(before, diffuse->version) << "only w changed, to 1";
  const float expected[4] = {0.5f, 0.25f, 0.125f, 1.0f};
  EXPECT_EQ(0, memcmp(diffuse->words, expected, sizeof(expected)));
  before = diffuse->version;
  shd->SetMatrix(zShaderState::MatDiffuse, Numbered(10.0f));
  EXPECT_NE(before, diffuse->version);
  const float firstRow[4] = {10.0f, 11.0f, 12.0f, 13.0f};
  // Numbered(10) into the four-word slot keeps its first row, 10 to 13.
  EXPECT_EQ(0, memcmp(diffuse->words, firstRow, sizeof(firstRow))) << "a float4 slot takes the first row";

  zD3D9Shader* states = Load("states", "fx:states.fx");
  ASSERT_NE(nullptr, states) << log.text;
  const zEffectSlot* cull = states->GetEffect()->GetSlot(states->GetParameterHandle(zShaderState::CullMode));
  ASSERT_NE(nullptr, cull);
  states->SetVector4(zShaderState::CullMode, vector4(2.9f, 5.0f, 6.0f, 7.0f));
  // 2.9 becomes 2, and the other three floats find no room in the one-word slot.
  EXPECT_EQ(2u, cull->words[0]) << "an int slot takes the first float's integer part";
}

}  // namespace
}  // namespace fxtest
