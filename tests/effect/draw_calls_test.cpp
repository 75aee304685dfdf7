// What one draw costs on OpenGL through the graphics server: the framebuffer,
// the program and the vertex layout reach GL only when they change, uniforms
// only when their values change, and each mesh keeps its own vertex-array
// object; an instance stream the effect reads as vertex attributes is one
// instanced draw. The pictures are read back, so the savings never cost a pixel.
#include <cstring>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "effect_fixture.h"
#include "gfx2/zmesh2.h"
#include "mathlib/matrix44.h"

Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zd3d9mesh);

namespace fxtest {
namespace {

class DrawCallsTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Z_ADD_MODULE(ks, zmesh2);
    Z_ADD_MODULE(ks, zd3d9mesh);
    Open(true);
    shape = Load("shape", "shaders:shape.fx");
    shared = Load("shared", "shaders:shared.fx");
    ASSERT_TRUE(shape && shared) << log.text;
    gfx->SetTransform(zGfxServer2::View, matrix44());
    gfx->SetTransform(zGfxServer2::Projection, matrix44());
  }
  void TearDown() override {
    for (zMesh2* m : meshes) m->Release();
    meshes.clear();
    EffectTest::TearDown();
  }

  // A square of side 1 around the origin, both windings, with position and normal.
  zMesh2* Square(const std::string& name) {
    zMesh2* mesh = gfx->NewMesh(name.c_str());
    mesh->SetUsage(zMesh2::WriteOnce);
    mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Normal);
    mesh->SetNumVertices(4);
    mesh->SetNumIndices(12);
    EXPECT_TRUE(mesh->Load());
    const float v[24] = {-0.5f, -0.5f, 0, 0, 0, 1, 0.5f, -0.5f, 0, 0, 0, 1,
                         -0.5f, 0.5f,  0, 0, 0, 1, 0.5f, 0.5f,  0, 0, 0, 1};
    const unsigned short idx[12] = {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1};
    std::memcpy(mesh->LockVertices(), v, sizeof(v));
    mesh->UnlockVertices();
    std::memcpy(mesh->LockIndices(), idx, sizeof(idx));
    mesh->UnlockIndices();
    meshes.push_back(mesh);
    return mesh;
  }

  // Model matrix of object i: a 0.8-wide square in quadrant i.
  static matrix44 Place(int i) {
    matrix44 m;
    m.Scale(vector3(0.8f, 0.8f, 1.0f));
    m.Translate(vector3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, 0.5f));
    return m;
  }

  // Draws object i of `objs` with the effect begun once around all of them; the GL calls per draw.
  double DrawFrame(const std::vector<zMesh2*>& objs) {
    EXPECT_TRUE(gfx->BeginFrame());
    EXPECT_TRUE(gfx->BeginScene());
    gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 0, 1, 1, 0);
    gfx->SetShader(shape);
    shape->Begin(true);
    shape->BeginPass(0);
    const uint64_t before = Dev()->GetNumApiCalls();
    for (size_t i = 0; i < objs.size(); i++) {
      gfx->SetMesh(objs[i], objs[i]);
      gfx->SetVertexRange(0, 4);
      gfx->SetIndexRange(0, 12);
      gfx->SetTransform(zGfxServer2::Model, Place(int(i)));
      gfx->DrawIndexedNS(zGfxServer2::TriangleList);
    }
    const uint64_t calls = Dev()->GetNumApiCalls() - before;
    shape->EndPass();
    shape->End();
    gfx->EndScene();
    gfx->EndFrame();
    return double(calls) / double(objs.size());
  }

  // Begins a frame, clears it and the shape effect's pass with a square mesh bound.
  void BeginSquarePass() {
    zMesh2* sq = Square("sq");
    ASSERT_TRUE(gfx->BeginFrame());
    ASSERT_TRUE(gfx->BeginScene());
    gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 0, 1, 1, 0);
    gfx->SetShader(shape);
    shape->Begin(true);
    shape->BeginPass(0);
    gfx->SetMesh(sq, sq);
    gfx->SetVertexRange(0, 4);
    gfx->SetIndexRange(0, 12);
  }
  // Ends what BeginSquarePass began.
  void EndSquarePass() {
    shape->EndPass();
    shape->End();
    gfx->EndScene();
    gfx->EndFrame();
  }

  // The back buffer pixel at x, y (32 x 32).
  uint32_t Pixel(int x, int y) {
    zpImage img;
    EXPECT_TRUE(Dev()->ReadBack(Dev()->GetBackBuffer(), img, zpImage::BGRA8));
    return img.GetARGB(x, y);
  }

  // True when the four quadrants are white and the centre cross is black.
  void ExpectFourSquares() {
    const int at[4][2] = {{8, 24}, {24, 24}, {8, 8}, {24, 8}};
    for (const auto& p : at) EXPECT_EQ(0xffffffffu, Pixel(p[0], p[1])) << p[0] << "," << p[1];
    EXPECT_EQ(0xff000000u, Pixel(16, 16));
    EXPECT_EQ(0xff000000u, Pixel(16, 2));
  }

  zD3D9Shader* shape = nullptr;
  zD3D9Shader* shared = nullptr;
  std::vector<zMesh2*> meshes;
};

TEST_F(DrawCallsTest, SharedAndSeparateMeshesCostAtMostFourCallsADraw) {
  ASSERT_EQ(zpBackend::GL, Dev()->GetBackend());
  std::vector<zMesh2*> separate;
  for (int i = 0; i < 4; i++) separate.push_back(Square("sq" + std::to_string(i)));
  const std::vector<zMesh2*> one(4, separate[0]);
  DrawFrame(separate);  // the first frame makes the vertex-array objects
  DrawFrame(one);
  const double sharedCalls = DrawFrame(one);
  ExpectFourSquares();
  const double separateCalls = DrawFrame(separate);
  ExpectFourSquares();
  // A matrix and a draw; a separate mesh adds the bind of its vertex-array object.
  EXPECT_LE(sharedCalls, 2.0);
  EXPECT_LE(separateCalls, 3.0);
}

TEST_F(DrawCallsTest, AnUnchangedDrawSendsNothingButTheDraw) {
  zMesh2* sq = Square("sq");
  const std::vector<zMesh2*> objs(1, sq);
  DrawFrame(objs);
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  shape->Begin(true);
  shape->BeginPass(0);
  gfx->SetMesh(sq, sq);
  gfx->SetTransform(zGfxServer2::Model, Place(0));
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  const uint64_t before = Dev()->GetNumApiCalls();
  gfx->SetTransform(zGfxServer2::Model, Place(0));
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  EXPECT_EQ(1u, Dev()->GetNumApiCalls() - before) << "same program, layout and values: the draw alone";
  shape->SetVector4(zShaderState::MatDiffuse, vector4(1, 1, 1, 1));
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  EXPECT_EQ(2u, Dev()->GetNumApiCalls() - before) << "setting a uniform to its value sends nothing";
  shape->EndPass();
  shape->End();
  gfx->EndScene();
  gfx->EndFrame();
}

// A skin palette of 20 joints in an array of 72: after the first upload only
// the 60 rows ever set go to GL again, not the 216 of the whole array.
TEST_F(DrawCallsTest, APaletteSendsTheRowsSetNotTheWholeArray) {
  const std::string dir = ztest::MakeTempDir("palette");
  ASSERT_TRUE(ztest::WriteFile(dir + "/palette.fx", R"(<effect>
  <parameter name="ModelViewProjection" type="float4x4" shared="true"/>
  <parameter name="JointPalette" type="float4" size="216"/>
  <technique name="t"><pass>
    <vertex>layout(location = 0) in vec3 position;
void main() { gl_Position = ModelViewProjection * vec4(position + JointPalette[gl_VertexID % 216].xyz, 1.0); }</vertex>
    <fragment>out vec4 color; void main() { color = vec4(1.0); }</fragment>
  </pass></technique>
</effect>)"));
  zD3D9Shader* pal = Load("palette", (dir + "/palette.fx").c_str());
  ASSERT_NE(nullptr, pal) << log.text;
  zMesh2* sq = Square("sq");
  std::vector<vector4> rows(60);
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->SetShader(pal);
  pal->Begin(true);
  pal->BeginPass(0);
  gfx->SetMesh(sq, sq);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 12);
  gfx->SetTransform(zGfxServer2::Model, Place(0));
  auto drawWith = [&](float base) {
    for (size_t i = 0; i < rows.size(); i++) rows[i] = vector4(0.0f, 0.0f, 0.0f, base + float(i));
    pal->SetVector4Array(zShaderState::JointPalette, rows.data(), int(rows.size()));
    const uint64_t before = Dev()->GetNumUniformWords();
    gfx->DrawIndexedNS(zGfxServer2::TriangleList);
    return Dev()->GetNumUniformWords() - before;
  };
  EXPECT_GE(drawWith(1.0f), 60u * 4u);
  EXPECT_EQ(60u * 4u, drawWith(100.0f)) << "the rows ever set, not the 216 of the array";
  EXPECT_EQ(0u, drawWith(100.0f)) << "unchanged rows send nothing";
  // The program holds the new rows and the defaults after them.
  zpProgram* prog = pal->GetEffect()->GetProgram(0, 0);
  const float* words = reinterpret_cast<const float*>(prog->GetWords(prog->FindUniform("JointPalette")));
  EXPECT_FLOAT_EQ(159.0f, words[59 * 4 + 3]);
  EXPECT_FLOAT_EQ(0.0f, words[60 * 4 + 3]);
  pal->EndPass();
  pal->End();
  gfx->EndScene();
  gfx->EndFrame();
}

// Within one pass, whatever changed between two draws reaches the program
// before the second one, in whichever order the values changed: a transform
// alone, a colour alone, both, the colour before the transform.
TEST_F(DrawCallsTest, ValuesChangedBetweenDrawsOfOnePassReachEachDraw) {
  BeginSquarePass();
  if (HasFatalFailure()) return;
  const vector4 red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
  shape->SetVector4(zShaderState::MatDiffuse, red);
  gfx->SetTransform(zGfxServer2::Model, Place(0));
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  shape->SetVector4(zShaderState::MatDiffuse, green);  // the colour first, then the transform
  gfx->SetTransform(zGfxServer2::Model, Place(1));
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  gfx->SetTransform(zGfxServer2::Model, Place(2));  // the transform alone
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  gfx->SetTransform(zGfxServer2::Model, Place(3));
  shape->SetVector4(zShaderState::MatDiffuse, blue);
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  shape->SetVector4(zShaderState::MatDiffuse, white);  // the colour alone, over the blue square
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  EndSquarePass();
  EXPECT_EQ(0xffff0000u, Pixel(8, 24));
  EXPECT_EQ(0xff00ff00u, Pixel(24, 24));
  EXPECT_EQ(0xff00ff00u, Pixel(8, 8));
  EXPECT_EQ(0xffffffffu, Pixel(24, 8));
  EXPECT_EQ(0xff000000u, Pixel(16, 16));
}

// A value set again unchanged sends no uniform word; a value set to another
// one and back to what the program holds, or set back to an earlier value
// after a draw, reaches the next draw like any change.
TEST_F(DrawCallsTest, AValueSetAgainSendsNothingAndOneSetBackReachesTheDraw) {
  BeginSquarePass();
  if (HasFatalFailure()) return;
  const vector4 red(1, 0, 0, 1), green(0, 1, 0, 1);
  auto draw = [&]() {
    const uint64_t before = Dev()->GetNumUniformWords();
    gfx->DrawIndexedNS(zGfxServer2::TriangleList);
    return Dev()->GetNumUniformWords() - before;
  };
  shape->SetVector4(zShaderState::MatDiffuse, red);
  gfx->SetTransform(zGfxServer2::Model, Place(0));
  draw();
  shape->SetVector4(zShaderState::MatDiffuse, red);
  gfx->SetTransform(zGfxServer2::Model, Place(0));
  EXPECT_EQ(0u, draw()) << "the same colour and transform again";
  shape->SetVector4(zShaderState::MatDiffuse, green);
  shape->SetVector4(zShaderState::MatDiffuse, red);
  EXPECT_EQ(0u, draw()) << "changed and set back before the draw: the program holds it";
  shape->SetVector4(zShaderState::MatDiffuse, green);
  gfx->SetTransform(zGfxServer2::Model, Place(1));
  EXPECT_GE(draw(), 4u + 16u) << "a colour and a transform";
  shape->SetVector4(zShaderState::MatDiffuse, red);  // back to the colour of the first draw
  gfx->SetTransform(zGfxServer2::Model, Place(2));
  EXPECT_GE(draw(), 4u + 16u);
  EndSquarePass();
  EXPECT_EQ(0xffff0000u, Pixel(8, 24));
  EXPECT_EQ(0xff00ff00u, Pixel(24, 24));
  EXPECT_EQ(0xffff0000u, Pixel(8, 8));
  EXPECT_EQ(0xff000000u, Pixel(24, 8));
}

// The float values only the vertex stage reads lie in one array of the
// program: a transform and a colour changed between two draws go to GL in
// one uniform call. A value the fragment stage reads stays a uniform of its
// own. Both kinds are found by name on the program and reach the pixels.
TEST_F(DrawCallsTest, VertexStageValuesChangedTogetherGoInOneUniformCall) {
  const std::string dir = ztest::MakeTempDir("packed");
  ASSERT_TRUE(ztest::WriteFile(dir + "/packed.fx", R"(<effect>
  <parameter name="ModelViewProjection" type="float4x4" shared="true"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
  <parameter name="MatAmbient" type="float4" default="0 0 0 0"/>
  <parameter name="MatSpecularPower" type="float" default="1"/>
  <technique name="t"><pass>
    <state name="CullMode" value="None"/>
    <vertex>layout(location = 0) in vec3 position;
out vec4 vColor;
void main() { gl_Position = ModelViewProjection * vec4(position, 1.0); vColor = MatDiffuse * MatSpecularPower; }</vertex>
    <fragment>in vec4 vColor; out vec4 color; void main() { color = min(vColor + MatAmbient, vec4(1.0)); }</fragment>
  </pass></technique>
</effect>)"));
  zD3D9Shader* fx = Load("packed", (dir + "/packed.fx").c_str());
  ASSERT_NE(nullptr, fx) << log.text;
  zpProgram* prog = fx->GetEffect()->GetProgram(0, 0);
  ASSERT_NE(nullptr, prog);
  const int diffuse = prog->FindUniform("MatDiffuse");
  const int ambient = prog->FindUniform("MatAmbient");
  ASSERT_GE(diffuse, 0);
  ASSERT_GE(ambient, 0);
  EXPECT_GE(prog->FindUniform("ModelViewProjection"), 0);
  EXPECT_GE(prog->FindUniform("MatSpecularPower"), 0);
  EXPECT_EQ(-1, prog->GetUniforms()[size_t(diffuse)].location) << "a view of the array";
  EXPECT_GE(prog->GetUniforms()[size_t(ambient)].location, 0) << "read by the fragment stage: its own uniform";
  zMesh2* sq = Square("sq");
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 0, 1, 1, 0);
  gfx->SetShader(fx);
  fx->Begin(true);
  fx->BeginPass(0);
  gfx->SetMesh(sq, sq);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 12);
  auto draw = [&]() {
    const uint64_t before = Dev()->GetNumApiCalls();
    gfx->DrawIndexedNS(zGfxServer2::TriangleList);
    return Dev()->GetNumApiCalls() - before;
  };
  fx->SetVector4(zShaderState::MatDiffuse, vector4(1, 0, 0, 1));
  gfx->SetTransform(zGfxServer2::Model, Place(0));
  draw();
  fx->SetVector4(zShaderState::MatDiffuse, vector4(0, 1, 0, 1));
  gfx->SetTransform(zGfxServer2::Model, Place(1));
  EXPECT_EQ(2u, draw()) << "the colour and the transform in one call, and the draw";
  fx->SetVector4(zShaderState::MatAmbient, vector4(0, 0, 1, 0));
  gfx->SetTransform(zGfxServer2::Model, Place(2));
  EXPECT_EQ(3u, draw()) << "the fragment's value in a call of its own";
  fx->SetFloat(zShaderState::MatSpecularPower, 0.5f);
  gfx->SetTransform(zGfxServer2::Model, Place(3));
  EXPECT_EQ(2u, draw()) << "a float of the vertex stage goes with the transform";
  const float* words = reinterpret_cast<const float*>(prog->GetWords(diffuse));
  EXPECT_EQ(0.0f, words[0]);
  EXPECT_EQ(1.0f, words[1]);
  fx->EndPass();
  fx->End();
  gfx->EndScene();
  gfx->EndFrame();
  EXPECT_EQ(0xffff0000u, Pixel(8, 24));
  EXPECT_EQ(0xff00ff00u, Pixel(24, 24));
  EXPECT_EQ(0xff00ffffu, Pixel(8, 8));
  const uint32_t half = Pixel(24, 8);
  EXPECT_NEAR(0x80, int((half >> 8) & 0xff), 2) << "green times 0.5";
  EXPECT_EQ(0xffu, half & 0xff) << "and the blue of the fragment's value";
}

TEST_F(DrawCallsTest, ADeletedMeshTakesItsVertexArrayObjectAlong) {
  // Meshes come and go between frames; a new mesh's buffers may reuse a dead one's addresses.
  for (int round = 0; round < 3; round++) {
    std::vector<zMesh2*> objs;
    for (int i = 0; i < 4; i++) objs.push_back(Square("round" + std::to_string(round) + "_" + std::to_string(i)));
    DrawFrame(objs);
    ExpectFourSquares();
    for (zMesh2* m : meshes) m->Release();
    meshes.clear();
  }
  // With no object drawn the frame stays black.
  DrawFrame({});
  EXPECT_EQ(0xff000000u, Pixel(8, 8));
}

TEST_F(DrawCallsTest, EffectsThatSaveTheirStateStillDrawInTheirOwnProgram) {
  // DrawIndexed begins and ends the effect per object (restoring the program); the program reaches GL once.
  std::vector<zMesh2*> objs;
  for (int i = 0; i < 4; i++) objs.push_back(Square("sq" + std::to_string(i)));
  for (int frame = 0; frame < 2; frame++) {
    ASSERT_TRUE(gfx->BeginFrame());
    ASSERT_TRUE(gfx->BeginScene());
    gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 0, 1, 1, 0);
    gfx->SetShader(shape);
    const uint64_t before = Dev()->GetNumApiCalls();
    for (size_t i = 0; i < objs.size(); i++) {
      gfx->SetMesh(objs[i], objs[i]);
      gfx->SetVertexRange(0, 4);
      gfx->SetIndexRange(0, 12);
      gfx->SetTransform(zGfxServer2::Model, Place(int(i)));
      gfx->DrawIndexed(zGfxServer2::TriangleList);
    }
    const uint64_t calls = Dev()->GetNumApiCalls() - before;
    gfx->EndScene();
    gfx->EndFrame();
    ExpectFourSquares();
    if (frame == 1) {
      EXPECT_LE(calls, 4u * objs.size());
    }
  }
}

TEST_F(DrawCallsTest, AnInstanceStreamReadAsAttributesIsOneInstancedDraw) {
  zD3D9Shader* inst = Load("instanced", "fx:instanced.fx");
  ASSERT_NE(nullptr, inst) << log.text;
  zMesh2* sq = Square("small");
  zInstanceStream::Declaration decl;
  ASSERT_EQ(2, inst->CreateInstanceStreamDeclaration(decl));
  for (int count : {2, 4}) {
    zInstanceStream* stream = gfx->NewInstanceStream(("quads" + std::to_string(count)).c_str());
    ASSERT_NE(nullptr, stream);
    held.push_back(stream);
    ASSERT_TRUE(stream->SetDeclaration(decl));
    ASSERT_TRUE(stream->Load());
    stream->Lock(zInstanceStream::Write);
    // The unit square moved into each quadrant: red, green, blue, white (the first `count` of them).
    const float4 colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < count; i++) {
      stream->WriteFloat4(colors[i]);
      stream->WriteFloat4(float4{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, 0, 0});
    }
    stream->Unlock();
    ASSERT_TRUE(gfx->BeginFrame());
    ASSERT_TRUE(gfx->BeginScene());
    gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 0, 1, 1, 0);
    gfx->SetMesh(sq, sq);
    gfx->SetVertexRange(0, 4);
    gfx->SetIndexRange(0, 12);
    gfx->SetShader(inst);
    gfx->SetInstanceStream(stream);
    ASSERT_EQ(1, inst->Begin(true));
    inst->BeginPass(0);
    const uint64_t before = Dev()->GetNumApiCalls();
    gfx->DrawIndexedNS(zGfxServer2::TriangleList);
    const uint64_t calls = Dev()->GetNumApiCalls() - before;
    inst->EndPass();
    inst->End();
    gfx->SetInstanceStream(nullptr);
    EXPECT_EQ(1, gfx->GetNumDrawCalls());
    EXPECT_EQ(4 * count, gfx->GetNumPrimitives()) << "4 triangles a square";
    gfx->EndScene();
    gfx->EndFrame();
    // Bottom row of the picture is y = -1: instance 0 (red) is bottom left.
    EXPECT_EQ(0xffff0000u, Pixel(8, 24));
    EXPECT_EQ(0xff00ff00u, Pixel(24, 24));
    EXPECT_EQ(count > 2 ? 0xff0000ffu : 0xff000000u, Pixel(8, 8));
    EXPECT_EQ(count > 2 ? 0xffffffffu : 0xff000000u, Pixel(24, 8));
    // Once the layout exists: filling the instance buffer, binding, one draw and unbinding, for any count.
    if (count > 2) {
      EXPECT_LE(calls, 16u) << count << " instances";
    }
  }
}

}  // namespace
}  // namespace fxtest
