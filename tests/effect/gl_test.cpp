// The shipped effects and the effect format on OpenGL offscreen: they compile,
// link, bind their uniforms and draw.
#include <cstring>

#include "effect_fixture.h"
#include "gfx2/zeffect.h"

namespace fxtest {
namespace {

class GLEffectTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    // Every test in this group runs on the OpenGL offscreen backend. It is opened only after the
    // base SetUp has set the "fx:" assign the effects load from.
    Open(true);
  }
};

TEST_F(GLEffectTest, ShapeAndSharedCompileAndLink) {
  ASSERT_EQ(zpBackend::GL, Dev()->GetBackend());
  zD3D9Shader* shape = Load("shape", "shaders:shape.fx");
  zD3D9Shader* shared = Load("shared", "shaders:shared.fx");
  ASSERT_NE(nullptr, shape) << log.text;
  ASSERT_NE(nullptr, shared) << log.text;
  zpProgram* prog = shape->GetEffect()->GetProgram(0, 0);
  ASSERT_NE(nullptr, prog);
  EXPECT_GE(prog->FindUniform("MatDiffuse"), 0);
  EXPECT_GE(prog->FindUniform("ModelViewProjection"), 0);
  bool hasPosition = false;
  for (const auto& a : prog->GetAttributes()) {
    // The flag takes the location check of the last attribute named position, so the test passes
    // only when position is bound to location 0.
    if (a.first == "position") hasPosition = (a.second == 0);
  }
  EXPECT_TRUE(hasPosition);
}

TEST_F(GLEffectTest, AParameterTheProgramDoesNotReadIsUnused) {
  zD3D9Shader* shd = Load("basic", "fx:basic.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  EXPECT_TRUE(shd->IsParameterUsed(zShaderState::MatDiffuse));
  // Whether a parameter is used is decided by the linked program, not by its declaration in the
  // file.
  EXPECT_FALSE(shd->IsParameterUsed(zShaderState::MatAmbient)) << "declared but inactive";
}

TEST_F(GLEffectTest, AGlslErrorFailsTheLoadWithTheCompilersLog) {
  zShader2* s = gfx->NewShader("glslerror");
  zResource* res = reinterpret_cast<zResource*>(s);
  res->SetFilename("fx:glslerror.fx");
  EXPECT_FALSE(res->Load());
  // A compile failure leaves the resource unloaded and logs both the generic load failure and the
  // GLSL compiler's own message.
  EXPECT_TRUE(res->IsUnloaded());
  EXPECT_TRUE(log.Has("zD3D9Shader: failed to load fx file")) << log.text;
  EXPECT_TRUE(log.Has("GLSL error")) << log.text;
  res->Release();
}

TEST_F(GLEffectTest, ShapeDrawsInMatDiffuse) {
  zD3D9Shader* shape = Load("shape", "shaders:shape.fx");
  zD3D9Shader* shared = Load("shared", "shaders:shared.fx");
  ASSERT_TRUE(shape && shared) << log.text;
  zpDevice* dev = Dev();
  // One triangle covering the viewport: position and normal per vertex.
  const float verts[] = {-1, -1, 0.5f, 0, 0, 1, 3, -1, 0.5f, 0, 0, 1, -1, 3, 0.5f, 0, 0, 1};
  // Each vertex is six floats, position then normal, which is 24 bytes. That is why the normal
  // element sits at offset 12 and the stream stride is 24.
  zpVertexBuffer* vb = dev->CreateVertexBuffer(sizeof(verts), 0);
  ASSERT_NE(nullptr, vb);
  std::memcpy(vb->Lock(0, 0, 0), verts, sizeof(verts));
  vb->Unlock();
  const zpVertexElement elems[] = {{0, 0, zpDeclType::Float3, zpDeclUsage::Position, 0},
                                   {0, 12, zpDeclType::Float3, zpDeclUsage::Normal, 0}};
  zpVertexDeclaration* decl = dev->CreateVertexDeclaration(elems, 2);
  ASSERT_NE(nullptr, decl);

  // With an identity ModelViewProjection the positions are clip coordinates. The corners (-1,-1),
  // (3,-1) and (-1,3) enclose the whole [-1, 1] square, so every pixel is covered.
  matrix44 identity;
  // The matrix goes in through the shared shader only, and shape reads it from the shared pool
  // when its pass begins.
  shared->SetMatrix(zShaderState::ModelViewProjection, identity);
  shape->SetVector4(zShaderState::MatDiffuse, vector4(1.0f, 0.0f, 0.0f, 1.0f));
  ASSERT_TRUE(dev->BeginScene());
  dev->Clear(zpClearTarget | zpClearZBuffer, 0xff0000ff, 1.0f, 0);
  dev->SetStreamSource(0, vb, 0, 24);
  dev->SetVertexDeclaration(decl);
  // Culling is off so the triangle draws whatever its winding. It is set again after BeginPass so
  // that any cull state the pass applies does not decide the draw.
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  ASSERT_EQ(1, shape->Begin(true));
  shape->BeginPass(0);
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  dev->DrawPrimitive(zpPrimitive::TriangleList, 0, 1);
  shape->EndPass();
  shape->End();
  dev->EndScene();
  zpImage img;
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  // MatDiffuse (1, 0, 0, 1) read back as ARGB gives alpha 0xff and red 0xff, so the centre pixel
  // is 0xffff0000. It can only match if the triangle drew over the cleared buffer.
  EXPECT_EQ(0xffff0000u, img.GetARGB(img.width / 2, img.height / 2));
  // The stream and declaration are unbound before the buffer and declaration are deleted, so the
  // device keeps no pointer to either.
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetVertexDeclaration(nullptr);
  delete decl;
  delete vb;
}

}  // namespace
}  // namespace fxtest
