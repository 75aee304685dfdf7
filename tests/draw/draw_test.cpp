// The graphics server's frame protocol and drawing: a textured quad drawn
// offscreen on the OpenGL device and read back, multi-pass and instanced
// draws with their counters, and frames as the recording device logs them.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/gfxkernel.h"
#include "common/testenv.h"
#include "gfx2/zd3d9font.h"
#include "gfx2/zd3d9mesh.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zd3d9shader.h"
#include "gfx2/zd3d9texture.h"
#include "gfx2/zeffect.h"
#include "gfx2/zinstancestream.h"
#include "gfx2/zmesharray.h"
#include "gfx2/zshader2.h"
#include "kernel/zenv.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/ztimeserver.h"
#include "platform/zpdevicecaps.h"
#include "platform/zpdevicerec.h"
#include "platform/zpwindow_fake.h"
#include "resource/zresourceserver.h"

namespace {

using ztest::kAssertBanner;

// A textured quad; technique "TwoPass" adds (0, 0, 0.5) in a second, additive pass;
// technique "Colored" draws MatDiffuse (set per instance).
const char* const kQuadFx = R"(<effect>
  <parameter name="ModelViewProjection" type="float4x4" shared="true"/>
  <parameter name="DiffMap0" type="texture"/>
  <parameter name="MatDiffuse" type="float4" default="1 1 1 1"/>
  <shader name="vs">
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv0;
out vec2 uv;
void main() { gl_Position = ModelViewProjection * vec4(position, 1.0); uv = uv0; }
  </shader>
  <shader name="textured">
in vec2 uv;
out vec4 color;
void main() { color = texture(DiffMap0, uv); }
  </shader>
  <technique name="Textured">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <vertex use="vs"/>
      <fragment use="textured"/>
    </pass>
  </technique>
  <technique name="TwoPass">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <vertex use="vs"/>
      <fragment use="textured"/>
    </pass>
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="AlphaBlendEnable" value="true"/>
      <state name="SrcBlend" value="One"/>
      <state name="DestBlend" value="One"/>
      <vertex use="vs"/>
      <fragment>in vec2 uv; out vec4 color; void main() { color = vec4(0.0, 0.0, 0.5, 0.0); }</fragment>
    </pass>
  </technique>
  <technique name="Colored">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <vertex use="vs"/>
      <fragment>in vec2 uv; out vec4 color; void main() { color = MatDiffuse; }</fragment>
    </pass>
  </technique>
</effect>
)";

// The colour of an image pixel without its alpha.
uint32_t Rgb(const zpImage& img, int x, int y) { return img.GetARGB(x, y) & 0x00ffffffu; }

// True when two RGB colours differ by at most `tol` per channel.
bool Near(uint32_t a, uint32_t b, int tol = 2) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = int((a >> shift) & 0xff);
    const int cb = int((b >> shift) & 0xff);
    if (ca - cb > tol || cb - ca > tol) return false;
  }
  return true;
}

matrix44 Translation(float x, float y, float z) {
  matrix44 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

class DrawTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  DrawTest()
      : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh", "ztexture2", "zd3d9texture", "zinstancestream",
                   "zmesharray", "zd3d9mesharray", "zfont2", "zd3d9font"}) {}

  void SetUp() override {
    ASSERT_NE(nullptr, this->rs);
    const std::string dir = ztest::MakeTempDir("shaders");
    ASSERT_TRUE(ztest::WriteFile(dir + "/shared.fx", ztest::kSharedEffectXml));
    ASSERT_TRUE(ztest::WriteFile(dir + "/quad.fx", kQuadFx));
    this->ks->GetFileServer()->SetAssign("shaders", dir.c_str());
  }

  void TearDown() override {
    // Unbind the texture stages first: the OpenGL device cannot yet forget a texture
    // that is deleted while bound (it looks at the dying texture's GL part).
    zpDevice* dev = this->Dev();
    for (int i = 0; dev && i < zpMaxTextureStages; i++) dev->SetTexture(i, nullptr);
    for (zResource* r : this->owned) r->Release();
    this->owned.clear();
    this->Close();
  }

  // Opens a windowed display of w x h: on the SDL window and OpenGL, or on the fake window and
  // recording device with `ds` as its only depth-stencil format.
  void Open(int w, int h, bool recording, zpFormat ds = zpFormat::D24S8) {
    if (recording) this->FillTable(ds);
    GfxKernel::Open(recording ? zpBackend::Recording : zpBackend::GL, w, h);
    ASSERT_NE(nullptr, this->gfx);
    ASSERT_NE(nullptr, this->gfx->GetSharedShader()) << "shaders:shared.fx must load";
  }

  // A shader model 3 device whose only depth-stencil format is `ds`.
  void FillTable(zpFormat ds) {
    this->caps = zpTableCapsProvider();
    this->caps.FillShaderModel3({ds}, false);
  }

  // The quad effect with a technique selected.
  zShader2* Shader(const char* technique) {
    zShader2* shd = this->gfx->NewShader("quad");
    EXPECT_NE(nullptr, shd);
    if (!shd) return nullptr;
    this->owned.push_back(shd);
    if (!shd->IsLoaded()) {
      shd->SetFilename("shaders:quad.fx");
      EXPECT_TRUE(shd->Load()) << log.text;
    }
    EXPECT_TRUE(shd->SetTechnique(technique));
    return shd;
  }

  // A loaded shader `name` whose one pass draws white (no culling, no depth test) with its positions
  // transformed by the shared matrix `param`; null (with a failed check) when it does not load.
  zShader2* SharedMatrixReader(const char* name, const std::string& param) {
    const std::string file = ztest::MakeTempDir(name) + "/reader.fx";
    const std::string fx = "<effect>\n  <parameter name=\"" + param + "\" type=\"float4x4\" shared=\"true\"/>\n" +
                           R"(  <technique name="t"><pass>
    <state name="CullMode" value="None"/>
    <state name="ZEnable" value="false"/>
    <vertex>layout(location = 0) in vec3 position; void main() { gl_Position = )" +
                           param + R"( * vec4(position, 1.0); }</vertex>
    <fragment>out vec4 color; void main() { color = vec4(1.0); }</fragment>
  </pass></technique>
</effect>)";
    EXPECT_TRUE(ztest::WriteFile(file, fx));
    zShader2* shd = this->gfx->NewShader(name);
    EXPECT_NE(nullptr, shd);
    if (!shd) return nullptr;
    this->owned.push_back(shd);
    shd->SetFilename(file.c_str());
    if (!shd->Load()) {
      ADD_FAILURE() << log.text;
      return nullptr;
    }
    return shd;
  }

  // A quad from (-1, -1) to (0, 1) with uv (0, 0) at its top left, as a 4-index triangle strip.
  zMesh2* Quad(const char* name = nullptr) {
    zMesh2* mesh = this->gfx->NewMesh(name);
    EXPECT_NE(nullptr, mesh);
    if (!mesh) return nullptr;
    this->owned.push_back(mesh);
    mesh->SetUsage(zMesh2::WriteOnce);
    mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Uv0);
    mesh->SetNumVertices(4);
    mesh->SetNumIndices(4);
    EXPECT_TRUE(mesh->Load());
    const float verts[4][5] = {
        {-1.0f, 1.0f, 0.5f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.5f, 1.0f, 0.0f},
        {-1.0f, -1.0f, 0.5f, 0.0f, 1.0f},
        {0.0f, -1.0f, 0.5f, 1.0f, 1.0f},
    };
    float* v = mesh->LockVertices();
    EXPECT_NE(nullptr, v);
    if (v) std::memcpy(v, verts, sizeof(verts));
    mesh->UnlockVertices();
    unsigned short* idx = mesh->LockIndices();
    EXPECT_NE(nullptr, idx);
    for (int i = 0; idx && i < 4; i++) idx[i] = (unsigned short)i;
    mesh->UnlockIndices();
    return mesh;
  }

  // A 2 x 2 texture: red, green on top; blue, white below.
  zTexture2* Checker() {
    zTexture2* tex = this->gfx->NewTexture("checker");
    EXPECT_NE(nullptr, tex);
    if (!tex) return nullptr;
    this->owned.push_back(tex);
    tex->SetUsage(zTexture2::CreateEmpty);
    tex->SetType(zTexture2::TEXTURE_2D);
    tex->SetFormat(zTexture2::A8R8G8B8);
    tex->SetWidth(2);
    tex->SetHeight(2);
    EXPECT_TRUE(tex->Load());
    zTexture2::LockInfo info;
    EXPECT_TRUE(tex->Lock(zTexture2::WriteOnly, 0, info));
    if (info.surfPointer) {
      const uint32_t texels[2][2] = {{0xffff0000u, 0xff00ff00u}, {0xff0000ffu, 0xffffffffu}};
      for (int y = 0; y < 2; y++) {
        std::memcpy(static_cast<uint8_t*>(info.surfPointer) + y * info.surfPitch, texels[y], 8);
      }
      tex->Unlock(0);
    }
    return tex;
  }

  // Identity view and projection, the model moved by (dx, 0, 0).
  void PlaceQuad(float dx) {
    this->gfx->SetTransform(zGfxServer2::View, matrix44());
    this->gfx->SetTransform(zGfxServer2::Projection, matrix44());
    this->gfx->SetTransform(zGfxServer2::Model, Translation(dx, 0.0f, 0.0f));
  }

  zpImage ReadBackBuffer() {
    zpImage img;
    zpDevice* dev = this->gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    return img;
  }

  int WatchedInt(const char* name) {
    zEnv* env = dynamic_cast<zEnv*>(this->ks->Lookup((std::string("/sys/var/") + name).c_str()));
    EXPECT_NE(nullptr, env) << name;
    return env ? env->GetI() : -1;
  }

  float WatchedFloat(const char* name) {
    zEnv* env = dynamic_cast<zEnv*>(this->ks->Lookup((std::string("/sys/var/") + name).c_str()));
    EXPECT_NE(nullptr, env) << name;
    return env ? env->GetF() : -1.0f;
  }

  std::vector<zResource*> owned;
};

// ---- offscreen on OpenGL ----

TEST_F(DrawTest, TexturedQuadLandsWhereTheTransformsPutIt) {
  Open(64, 64, false);
  zMesh2* mesh = Quad();
  zTexture2* tex = Checker();
  zShader2* shd = Shader("Textured");
  ASSERT_TRUE(mesh && tex && shd);
  shd->SetTexture(zShaderState::DiffMap0, tex);

  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  PlaceQuad(0.5f);  // the quad covers x -0.5..0.5: pixels 16..47
  gfx->SetMesh(mesh, mesh);
  gfx->SetShader(shd);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 4);
  gfx->DrawIndexed(zGfxServer2::TriangleStrip);
  EXPECT_EQ(1, gfx->GetNumDrawCalls());
  EXPECT_EQ(2, gfx->GetNumPrimitives());
  gfx->EndScene();
  const zpImage img = ReadBackBuffer();
  gfx->PresentScene();
  gfx->EndFrame();

  ASSERT_EQ(64, img.width);
  ASSERT_EQ(64, img.height);
  EXPECT_EQ(0x000000u, Rgb(img, 8, 32)) << "left of the quad stays clear";
  EXPECT_EQ(0x000000u, Rgb(img, 56, 32)) << "right of the quad stays clear";
  EXPECT_EQ(0xff0000u, Rgb(img, 20, 8)) << "top-left texel on top-left";
  EXPECT_EQ(0x00ff00u, Rgb(img, 44, 8));
  EXPECT_EQ(0x0000ffu, Rgb(img, 20, 56));
  EXPECT_EQ(0xffffffu, Rgb(img, 44, 56));
  EXPECT_EQ(0xff0000u, Rgb(img, 17, 1)) << "edge pixels belong to the quad";
  EXPECT_EQ(0x000000u, Rgb(img, 14, 1));
  EXPECT_EQ(0x000000u, Rgb(img, 49, 62));

  // The frame's counters are published at EndFrame and zeroed.
  EXPECT_EQ(1, WatchedInt("gfxNumDrawCalls"));
  EXPECT_EQ(2, WatchedInt("gfxNumPrimitives"));
  EXPECT_EQ(0, WatchedInt("gfxNumTextureChanges"));
  EXPECT_EQ(0, gfx->GetNumDrawCalls());
  EXPECT_EQ(0, gfx->GetNumPrimitives());
  gfx->SetMesh(nullptr, nullptr);
  gfx->SetShader(nullptr);
}

TEST_F(DrawTest, TwoPassEffectDrawsTwiceAndCountsItsPrimitivesOnce) {
  Open(64, 64, false);
  zMesh2* mesh = Quad();
  zTexture2* tex = Checker();
  zShader2* shd = Shader("TwoPass");
  ASSERT_TRUE(mesh && tex && shd);
  shd->SetTexture(zShaderState::DiffMap0, tex);

  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::ColorBuffer, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  PlaceQuad(0.5f);
  gfx->SetMesh(mesh, mesh);
  gfx->SetShader(shd);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 4);
  gfx->DrawIndexed(zGfxServer2::TriangleStrip);
  EXPECT_EQ(2, gfx->GetNumDrawCalls()) << "one draw call per pass";
  EXPECT_EQ(2, gfx->GetNumPrimitives()) << "a strip of 4 indices is 2 primitives, counted once";
  gfx->EndScene();
  const zpImage img = ReadBackBuffer();
  gfx->PresentScene();
  gfx->EndFrame();
  EXPECT_EQ(2, WatchedInt("gfxNumDrawCalls"));
  EXPECT_EQ(2, WatchedInt("gfxNumPrimitives"));

  // The second pass added half blue over the texels.
  EXPECT_TRUE(Near(0xff0080u, Rgb(img, 20, 8))) << std::hex << Rgb(img, 20, 8);
  EXPECT_TRUE(Near(0x00ff80u, Rgb(img, 44, 8))) << std::hex << Rgb(img, 44, 8);
  EXPECT_TRUE(Near(0x0000ffu, Rgb(img, 20, 56))) << "saturates";
  EXPECT_EQ(0x000000u, Rgb(img, 8, 32));
  gfx->SetMesh(nullptr, nullptr);
  gfx->SetShader(nullptr);
}

TEST_F(DrawTest, InstancedDrawSetsEachRecordAndCountsOneCall) {
  Open(64, 64, false);
  zMesh2* mesh = Quad();
  zShader2* shd = Shader("Colored");
  ASSERT_TRUE(mesh && shd);
  zInstanceStream* stream = gfx->NewInstanceStream("quads");
  ASSERT_NE(nullptr, stream);
  owned.push_back(stream);
  zInstanceStream::Declaration decl;
  decl.Append(zInstanceStream::Component(zShaderState::Matrix44, zShaderState::ModelViewProjection));
  decl.Append(zInstanceStream::Component(zShaderState::Float4, zShaderState::MatDiffuse));
  ASSERT_TRUE(stream->SetDeclaration(decl));
  ASSERT_TRUE(stream->Load());
  stream->Lock(zInstanceStream::Write);
  // Left half moved by 0: red; moved by 1: the right half, green; squeezed to nothing: never seen.
  stream->WriteMatrix44(matrix44());
  stream->WriteFloat4(float4{1.0f, 0.0f, 0.0f, 1.0f});
  stream->WriteMatrix44(Translation(1.0f, 0.0f, 0.0f));
  stream->WriteFloat4(float4{0.0f, 1.0f, 0.0f, 1.0f});
  stream->Unlock();
  ASSERT_EQ(2, stream->GetCount());

  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::ColorBuffer, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  gfx->SetMesh(mesh, mesh);
  gfx->SetShader(shd);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 4);
  gfx->SetInstanceStream(stream);
  const int passes = shd->Begin(true);
  ASSERT_EQ(1, passes);
  shd->BeginPass(0);
  gfx->DrawIndexedNS(zGfxServer2::TriangleStrip);
  shd->EndPass();
  shd->End();
  gfx->SetInstanceStream(nullptr);
  EXPECT_EQ(1, gfx->GetNumDrawCalls()) << "the batch is one draw call";
  EXPECT_EQ(4, gfx->GetNumPrimitives()) << "2 primitives x 2 instances";
  EXPECT_FALSE(stream->IsLocked());
  gfx->EndScene();
  const zpImage img = ReadBackBuffer();
  gfx->PresentScene();
  gfx->EndFrame();
  EXPECT_EQ(0xff0000u, Rgb(img, 10, 32));
  EXPECT_EQ(0x00ff00u, Rgb(img, 54, 32));
  gfx->SetMesh(nullptr, nullptr);
  gfx->SetShader(nullptr);
}

TEST_F(DrawTest, ScissorAndRenderTargetFollowTheTargetSize) {
  Open(64, 32, false);
  zpDevice* dev = gfx->GetDevice();
  gfx->SetScissorRect(rectangle(vector2(0.25f, 0.5f), vector2(0.75f, 1.0f)));
  EXPECT_EQ(16, dev->GetScissorRect().left);
  EXPECT_EQ(16, dev->GetScissorRect().top);
  EXPECT_EQ(48, dev->GetScissorRect().right);
  EXPECT_EQ(32, dev->GetScissorRect().bottom);

  zTexture2* rt = gfx->NewRenderTarget("rt", 16, 8, zTexture2::A8R8G8B8,
                                       zTexture2::RenderTargetColor | zTexture2::RenderTargetDepth);
  ASSERT_NE(nullptr, rt);
  owned.push_back(rt);
  EXPECT_EQ(rt, gfx->NewRenderTarget("rt", 99, 99, zTexture2::A8R8G8B8, zTexture2::RenderTargetColor))
      << "a loaded render target comes back unchanged";
  rt->Release();
  EXPECT_EQ(16, rt->GetWidth());

  gfx->SetRenderTarget(0, rt);
  zD3D9Texture* drt = static_cast<zD3D9Texture*>(rt);
  EXPECT_EQ(drt->GetRenderTargetSurface(), dev->GetRenderTarget(0));
  EXPECT_EQ(drt->GetDepthStencilSurface(), dev->GetDepthStencil());
  EXPECT_EQ(12, dev->GetScissorRect().right) << "the scissor rectangle follows the target size";
  EXPECT_EQ(8, dev->GetScissorRect().bottom);

  // Clearing the render target leaves the back buffer alone.
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::ColorBuffer, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0);
  gfx->EndScene();
  gfx->SetRenderTarget(0, nullptr);
  EXPECT_EQ(dev->GetBackBuffer(), dev->GetRenderTarget(0)) << "index 0 without texture is the back buffer";
  EXPECT_EQ(dev->GetDepthStencilSurface(), dev->GetDepthStencil());
  EXPECT_EQ(48, dev->GetScissorRect().right);
  gfx->PresentScene();
  gfx->EndFrame();
  zpImage rtImg;
  ASSERT_TRUE(dev->ReadBack(drt->GetRenderTargetSurface(), rtImg, zpImage::BGRA8));
  EXPECT_EQ(0x00ff00u, Rgb(rtImg, 3, 3));

  EXPECT_EQ(nullptr, gfx->NewRenderTarget("bad", 0, 8, zTexture2::A8R8G8B8, zTexture2::RenderTargetColor))
      << "a size of 0 is refused";
  EXPECT_TRUE(log.Has("zD3D9Server::NewRenderTarget(): invalid size"));
}

// Formats come from render path files: one the device cannot render into is
// a logged refusal, not the texture's fatal error.
TEST_F(DrawTest, RenderTargetInAFormatTheDeviceCannotTakeIsRefused) {
  Open(32, 32, true);
  const struct {
    zTexture2::Format format;
    const char* name;
  } cases[] = {
      {zTexture2::DXT1, "DXT1"},         // no colour target format at all
      {zTexture2::A8R8G8B8, "A8R8G8B8"},  // a colour target format the caps table does not allow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.text.clear();
    EXPECT_EQ(nullptr, gfx->NewRenderTarget("rt", 8, 8, c.format, zTexture2::RenderTargetColor));
    EXPECT_TRUE(log.Has(std::string("zD3D9Server::NewRenderTarget(): the device cannot render into format ") +
                        c.name + " for 'rt'"))
        << log.text;
    EXPECT_EQ(nullptr, rs->FindResource("rt", zResource::Texture));
  }
  // Once the device takes the format, the same call makes the target.
  caps.Allow(zpUsageRenderTarget, zpResourceType::Surface, zpFormat::A8R8G8B8);
  zTexture2* rt = gfx->NewRenderTarget("rt", 8, 8, zTexture2::A8R8G8B8, zTexture2::RenderTargetColor);
  ASSERT_NE(nullptr, rt) << log.text;
  EXPECT_TRUE(rt->IsValid());
  rt->Release();
}

// ---- the recording device ----

TEST_F(DrawTest, RecordingDeviceLogsAFrame) {
  Open(64, 32, true);
  zMesh2* mesh = Quad();
  zShader2* shd = Shader("TwoPass");
  ASSERT_TRUE(mesh && shd);
  Rec()->ClearLog();

  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::AllBuffers, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f, 0);
  gfx->SetMesh(mesh, mesh);
  gfx->SetShader(shd);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 4);
  gfx->DrawIndexed(zGfxServer2::TriangleStrip);
  gfx->SetVertexRange(1, 3);
  gfx->Draw(zGfxServer2::TriangleList);
  gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();

  const std::vector<std::string>& l = Rec()->GetLog();
  const int begin = Rec()->FindCall("BeginScene");
  const int clear = Rec()->FindCall("Clear(", begin);
  const int stream = Rec()->FindCall("SetStreamSource(0,vb", clear);
  const int indices = Rec()->FindCall("SetIndices(ib", clear);
  const int draw1 = Rec()->FindCall("DrawIndexedPrimitive(", clear);
  const int draw2 = Rec()->FindCall("DrawIndexedPrimitive(", draw1 + 1);
  const int draw3 = Rec()->FindCall("DrawPrimitive(", draw2 + 1);
  const int draw4 = Rec()->FindCall("DrawPrimitive(", draw3 + 1);
  const int end = Rec()->FindCall("EndScene", draw4 + 1);
  const int present = Rec()->FindCall("Present", end + 1);
  ASSERT_GE(begin, 0);
  ASSERT_GT(clear, begin);
  EXPECT_EQ("Clear(7,0xffff7f00,1,0)", l[size_t(clear)]) << "colour packed as ARGB, truncated";
  ASSERT_GT(stream, clear);
  EXPECT_NE(std::string::npos, l[size_t(stream)].find(",0,20)"))
      << "stride of Coord + Uv0 is 20 bytes: " << l[size_t(stream)];
  EXPECT_GT(indices, clear);
  ASSERT_GT(draw1, stream);
  EXPECT_EQ("DrawIndexedPrimitive(5,0,0,4,0,2)", l[size_t(draw1)]);
  EXPECT_EQ("DrawIndexedPrimitive(5,0,0,4,0,2)", l[size_t(draw2)]) << "second pass";
  EXPECT_EQ("DrawPrimitive(4,1,1)", l[size_t(draw3)]);
  EXPECT_EQ("DrawPrimitive(4,1,1)", l[size_t(draw4)]);
  EXPECT_GT(end, draw4);
  EXPECT_GT(present, end);
  EXPECT_EQ(4, WatchedInt("gfxNumDrawCalls"));
  EXPECT_EQ(3, WatchedInt("gfxNumPrimitives"));

  // The same pair again binds nothing; no meshes unbind stream 0 and the indices.
  Rec()->ClearLog();
  gfx->SetMesh(mesh, mesh);
  EXPECT_EQ(0, Rec()->CountCalls("SetStreamSource"));
  EXPECT_EQ(0, Rec()->CountCalls("SetIndices"));
  EXPECT_EQ(mesh, gfx->GetVertexMesh()) << "the same pair keeps the server's references";
  EXPECT_EQ(mesh, gfx->GetIndexMesh());
  // A different index mesh replaces only that reference.
  zMesh2* other = Quad("other");
  ASSERT_NE(nullptr, other);
  gfx->SetMesh(mesh, other);
  EXPECT_EQ(mesh, gfx->GetVertexMesh());
  EXPECT_EQ(other, gfx->GetIndexMesh());
  // A different vertex mesh with the index mesh kept binds the new vertices.
  Rec()->ClearLog();
  gfx->SetMesh(other, other);
  EXPECT_EQ(1, Rec()->CountCalls("SetStreamSource"));
  EXPECT_EQ(static_cast<zD3D9Mesh*>(other)->GetVertexBuffer(), gfx->GetDevice()->GetStreamSource(0));
  EXPECT_EQ(other, gfx->GetVertexMesh());
  Rec()->ClearLog();
  gfx->SetMesh(nullptr, nullptr);
  EXPECT_EQ(0, Rec()->FindCall("SetStreamSource(0,null,0,0)"));
  EXPECT_GE(Rec()->FindCall("SetIndices(null)"), 0);
  EXPECT_EQ(nullptr, gfx->GetVertexMesh());
  gfx->SetShader(nullptr);
}

TEST_F(DrawTest, MeshArrayBindsTheStreamsThatHaveVerticesAndExcludesSetMesh) {
  Open(32, 32, true);
  zMesh2* a = Quad("meshA");
  zMesh2* b = Quad("meshB");
  zMesh2* c = Quad("meshC");
  ASSERT_TRUE(a && b && c);
  b->SetNumVertices(0);  // stream 1 holds a mesh without vertices
  zMeshArray* arr = gfx->NewMeshArray("arr");
  ASSERT_NE(nullptr, arr);
  owned.push_back(arr);
  const char* names[3] = {"meshA", "meshB", "meshC"};
  for (int i = 0; i < 3; i++) {
    arr->SetFilename(i, names[i]);
    arr->SetUsage(i, zMesh2::WriteOnce);
  }
  ASSERT_TRUE(arr->Load()) << log.text;
  ASSERT_EQ(a, arr->GetMeshAt(0));

  zpDevice* dev = gfx->GetDevice();
  gfx->SetMesh(c, c);
  Rec()->ClearLog();
  gfx->SetMeshArray(arr);
  EXPECT_EQ(nullptr, gfx->GetVertexMesh()) << "the array replaces the mesh";
  EXPECT_EQ(arr, gfx->GetMeshArray());
  EXPECT_EQ(static_cast<zD3D9Mesh*>(a)->GetVertexBuffer(), dev->GetStreamSource(0));
  EXPECT_EQ(nullptr, dev->GetStreamSource(1)) << "a mesh without vertices leaves its stream unbound";
  EXPECT_EQ(static_cast<zD3D9Mesh*>(c)->GetVertexBuffer(), dev->GetStreamSource(2));
  EXPECT_EQ(static_cast<zD3D9Mesh*>(a)->GetIndexBuffer(), dev->GetIndices());
  EXPECT_EQ(1, Rec()->CountCalls("SetVertexDeclaration"));

  // Setting the same array again binds nothing; a mesh clears the array and its streams.
  Rec()->ClearLog();
  gfx->SetMeshArray(arr);
  EXPECT_EQ(0, Rec()->CountCalls("SetStreamSource"));
  gfx->SetMesh(a, a);
  EXPECT_EQ(nullptr, gfx->GetMeshArray());
  EXPECT_EQ(nullptr, dev->GetStreamSource(2));
  EXPECT_EQ(static_cast<zD3D9Mesh*>(a)->GetVertexBuffer(), dev->GetStreamSource(0));
  gfx->SetMesh(nullptr, nullptr);
  b->SetNumVertices(4);
}

TEST_F(DrawTest, NewFontSharesByNameAndTakesTheNewDescription) {
  Open(32, 32, true);
  zFontDesc desc;
  desc.SetHeight(14);
  zFont2* font = gfx->NewFont("Default", desc);
  ASSERT_NE(nullptr, font);
  owned.push_back(font);
  EXPECT_NE(nullptr, dynamic_cast<zD3D9Font*>(font));
  desc.SetHeight(20);
  zFont2* again = gfx->NewFont("Default", desc);
  EXPECT_EQ(font, again);
  EXPECT_EQ(20, font->GetFontDesc().GetHeight()) << "an existing font takes the description too";
  again->Release();
}

TEST_F(DrawTest, ClearWithAllBuffersSkipsStencilWithoutStencilBits) {
  Open(32, 32, true, zpFormat::D24X8);
  ASSERT_EQ(0, gfx->GetNumStencilBits());
  Rec()->ClearLog();
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f, 3);
  gfx->EndScene();
  gfx->EndFrame();
  EXPECT_GE(Rec()->FindCall("Clear(3,0x7f0000ff,0.25,3)"), 0) << "colour and depth only";
}

TEST_F(DrawTest, FramesPerSecondAtTheSameInstantIsOneMillion) {
  Open(32, 32, true);
  zTimeServer* ts = ks->GetTimeServer();
  ts->StopTime();
  ts->SetTime(10.0);
  ASSERT_TRUE(gfx->BeginFrame());
  gfx->EndFrame();
  ASSERT_TRUE(gfx->BeginFrame());
  gfx->EndFrame();
  EXPECT_FLOAT_EQ(1.0e6f, WatchedFloat("gfxFPS"));
  ts->SetTime(10.5);
  ASSERT_TRUE(gfx->BeginFrame());
  gfx->EndFrame();
  EXPECT_FLOAT_EQ(2.0f, WatchedFloat("gfxFPS"));
}

// On OpenGL the programs say which uniforms they read: a shared transform value
// that no loaded program reads is not made at every shape (an inverse each),
// yet whoever looks at it, or a program that starts reading it, sees the
// current value.
TEST_F(DrawTest, SharedTransformValuesNoProgramReadsAreMadeWhenAsked) {
  Open(32, 32, false);
  zD3D9Shader* shared = static_cast<zD3D9Shader*>(gfx->GetSharedShader());
  zEffect* fx = shared->GetEffect();
  ASSERT_NE(nullptr, fx);
  ASSERT_NE(nullptr, Shader("Textured"));  // reads ModelViewProjection only
  ASSERT_TRUE(shared->IsParameterRead(zShaderState::ModelViewProjection));
  ASSERT_FALSE(shared->IsParameterRead(zShaderState::InvModel));
  auto word12 = [&](const char* name) {
    const zEffectSlot* slot = fx->GetSlot(fx->FindParameter(name));
    float f = 0.0f;
    std::memcpy(&f, &slot->words[12], 4);
    return f;
  };

  // Ten shapes: one value each, not the six a model matrix feeds.
  int sent = shared->GetNumParamsSent();
  for (int i = 0; i < 10; i++) gfx->SetTransform(zGfxServer2::Model, Translation(float(i), 0.0f, 0.0f));
  EXPECT_EQ(sent + 10, shared->GetNumParamsSent()) << "ModelViewProjection alone follows each shape";
  // Shown from outside, the values nothing reads are the current ones.
  EXPECT_FLOAT_EQ(9.0f, word12("Model"));
  EXPECT_FLOAT_EQ(-9.0f, word12("InvModel"));

  // A program that reads InvModel gets the current inverse when it loads, and every one after.
  gfx->SetTransform(zGfxServer2::Model, Translation(2.0f, 0.0f, 0.0f));
  zShader2* reader = this->SharedMatrixReader("invreader", "InvModel");
  ASSERT_NE(nullptr, reader);
  ASSERT_TRUE(shared->IsParameterRead(zShaderState::InvModel));
  zEffect* rfx = static_cast<zD3D9Shader*>(reader)->GetEffect();
  const zEffectSlot* inv = rfx->GetSlot(rfx->FindParameter("InvModel"));
  const uint64_t version = inv->version;
  float f = 0.0f;
  std::memcpy(&f, &inv->words[12], 4);
  EXPECT_FLOAT_EQ(-2.0f, f) << "made when the first reader loaded";
  sent = shared->GetNumParamsSent();
  gfx->SetTransform(zGfxServer2::Model, Translation(3.0f, 0.0f, 0.0f));
  EXPECT_EQ(sent + 2, shared->GetNumParamsSent()) << "ModelViewProjection and InvModel";
  EXPECT_NE(version, inv->version);
  std::memcpy(&f, &inv->words[12], 4);
  EXPECT_FLOAT_EQ(-3.0f, f);

  // Without its reader the value is left out again.
  this->owned.pop_back();
  reader->Release();
  EXPECT_FALSE(shared->IsParameterRead(zShaderState::InvModel));
  sent = shared->GetNumParamsSent();
  gfx->SetTransform(zGfxServer2::Model, Translation(4.0f, 0.0f, 0.0f));
  EXPECT_EQ(sent + 1, shared->GetNumParamsSent());
  EXPECT_FLOAT_EQ(-4.0f, word12("InvModel"));
}

// A shared value that some program reads but the current shader does not is
// left for later at each shape; whichever program reads it next, through the
// server's current shader or its own passes, draws with the current value.
TEST_F(DrawTest, SharedValuesTheCurrentShaderDoesNotReadReachTheNextProgramThatReadsThem) {
  Open(64, 64, false);
  zD3D9Shader* shared = static_cast<zD3D9Shader*>(gfx->GetSharedShader());
  zMesh2* mesh = Quad();
  zShader2* mvp = Shader("Colored");  // reads ModelViewProjection only
  ASSERT_TRUE(mesh && mvp);
  zShader2* mv = this->SharedMatrixReader("mvreader", "ModelView");
  ASSERT_NE(nullptr, mv);
  ASSERT_TRUE(shared->IsParameterRead(zShaderState::ModelView));

  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->SetMesh(mesh, mesh);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 4);
  PlaceQuad(0.0f);
  gfx->SetShader(mvp);
  const int sent = shared->GetNumParamsSent();
  for (int i = 0; i < 10; i++) gfx->SetTransform(zGfxServer2::Model, Translation(0.1f * float(i), 0.0f, 0.0f));
  EXPECT_EQ(sent + 10, shared->GetNumParamsSent()) << "the current shader reads ModelViewProjection alone";

  // Through the server: the quad lands where the last model matrix puts it (x 0.5 .. 1.5).
  gfx->SetTransform(zGfxServer2::Model, Translation(1.5f, 0.0f, 0.0f));
  gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  gfx->SetShader(mv);
  gfx->DrawIndexed(zGfxServer2::TriangleStrip);
  zpImage img = ReadBackBuffer();
  EXPECT_EQ(0xffffffu, Rgb(img, 56, 32));
  EXPECT_EQ(0x000000u, Rgb(img, 40, 32));

  // Through its own passes while another shader is the server's: x -1 .. 0.
  gfx->SetShader(mvp);
  gfx->SetTransform(zGfxServer2::Model, Translation(0.0f, 0.0f, 0.0f));
  gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  ASSERT_EQ(1, mv->Begin(true));
  mv->BeginPass(0);
  gfx->GetDevice()->DrawIndexedPrimitive(zpPrimitive::TriangleStrip, 0, 0, 4, 0, 2);
  mv->EndPass();
  mv->End();
  img = ReadBackBuffer();
  EXPECT_EQ(0xffffffu, Rgb(img, 8, 32));
  EXPECT_EQ(0x000000u, Rgb(img, 56, 32));
  gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();
  gfx->SetMesh(nullptr, nullptr);
  gfx->SetShader(nullptr);
}

// A value left pending stays so while more shapes pass (its slot is marked
// stale once); a value a shader sets straight on the shared slot meanwhile
// gives way to the server's current one as soon as another shader becomes
// the server's, so the next program that reads it draws with the last model
// matrix.
TEST_F(DrawTest, PendingSharedValueReplacesOneSetStraightOnItsSlotAtTheNextShader) {
  Open(64, 64, false);
  zMesh2* mesh = Quad();
  zShader2* mvp = Shader("Colored");  // reads ModelViewProjection only
  zShader2* mv = this->SharedMatrixReader("mvreader", "ModelView");
  ASSERT_TRUE(mesh && mvp && mv);

  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->SetMesh(mesh, mesh);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 4);
  PlaceQuad(0.0f);
  gfx->SetShader(mvp);
  gfx->SetTransform(zGfxServer2::Model, Translation(0.2f, 0.0f, 0.0f));
  // Straight on the shared slot: the quad would land off screen (x -2.5 .. -1.5).
  mv->SetMatrix(zShaderState::ModelView, Translation(-1.5f, 0.0f, 0.0f));
  gfx->SetTransform(zGfxServer2::Model, Translation(1.5f, 0.0f, 0.0f));
  gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  gfx->SetShader(mv);
  gfx->DrawIndexed(zGfxServer2::TriangleStrip);
  const zpImage img = ReadBackBuffer();
  EXPECT_EQ(0xffffffu, Rgb(img, 56, 32)) << "the last model matrix: x 0.5 .. 1.5";
  EXPECT_EQ(0x000000u, Rgb(img, 8, 32));
  gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();
  gfx->SetMesh(nullptr, nullptr);
  gfx->SetShader(nullptr);
}

TEST_F(DrawTest, SharedShaderFollowsTransformsTimeAndScreenSize) {
  Open(64, 32, true);
  zShader2* shared = gfx->GetSharedShader();
  zD3D9Shader* dshared = static_cast<zD3D9Shader*>(shared);
  zEffect* fx = dshared->GetEffect();
  ASSERT_NE(nullptr, fx);
  auto value = [&](const char* name, int word) {
    const int p = fx->FindParameter(name);
    EXPECT_GE(p, 0) << name;
    float f = 0.0f;
    if (p >= 0) std::memcpy(&f, &fx->GetSlot(p)->words[size_t(word)], 4);
    return f;
  };

  ks->GetTimeServer()->StopTime();
  ks->GetTimeServer()->SetTime(3.5);
  ASSERT_TRUE(gfx->BeginFrame());
  EXPECT_FLOAT_EQ(3.5f, value("Time", 0));
  ASSERT_TRUE(gfx->BeginScene());
  EXPECT_FLOAT_EQ(64.0f, value("DisplayResolution", 0));
  EXPECT_FLOAT_EQ(32.0f, value("DisplayResolution", 1));
  EXPECT_FLOAT_EQ(0.5f / 64.0f, value("HalfPixelSize", 0));
  EXPECT_FLOAT_EQ(0.5f / 32.0f, value("HalfPixelSize", 1));

  // The view moves the eye to (1, 2, 3): EyePos is the inverse view's translation.
  gfx->SetTransform(zGfxServer2::View, Translation(-1.0f, -2.0f, -3.0f));
  EXPECT_FLOAT_EQ(1.0f, value("EyePos", 0));
  EXPECT_FLOAT_EQ(3.0f, value("EyePos", 2));
  EXPECT_FLOAT_EQ(-2.0f, value("View", 13));
  gfx->SetTransform(zGfxServer2::Model, Translation(1.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(0.0f, value("ModelEyePos", 0)) << "the eye in model space";
  EXPECT_FLOAT_EQ(2.0f, value("ModelEyePos", 1));

  // With the MvpOnly hint only ModelViewProjection and ModelEyePos follow.
  gfx->SetTransform(zGfxServer2::Projection, matrix44());
  gfx->SetHint(zGfxServer2::MvpOnly, true);
  gfx->SetTransform(zGfxServer2::Model, Translation(5.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(1.0f, value("Model", 12)) << "Model is not sent with MvpOnly";
  EXPECT_FLOAT_EQ(4.0f, value("ModelViewProjection", 12));
  EXPECT_FLOAT_EQ(-4.0f, value("ModelEyePos", 0));
  gfx->SetHint(zGfxServer2::MvpOnly, false);

  // Shader lighting puts the light's position and colour into the shared shader.
  gfx->SetLightingType(zGfxServer2::Shader);
  zLight light;
  light.SetTransform(Translation(7.0f, 8.0f, 9.0f));
  light.SetDiffuse(vector4(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(1, gfx->AddLight(light));
  EXPECT_FLOAT_EQ(7.0f, value("LightPos", 0));
  EXPECT_FLOAT_EQ(9.0f, value("LightPos", 2));
  EXPECT_FLOAT_EQ(0.75f, value("LightDiffuse", 2));
  gfx->SetLightingType(zGfxServer2::Off);
  gfx->EndScene();
  gfx->EndFrame();
}

TEST_F(DrawTest, FixedFunctionAmbientComesFromTheFirstLightOfAScene) {
  Open(32, 32, true);
  gfx->SetLightingType(zGfxServer2::FFP);
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  zLight first;
  first.SetAmbient(vector4(1.0f, 0.0f, 0.0f, 1.0f));
  zLight second;
  second.SetAmbient(vector4(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_EQ(1, gfx->AddLight(first));
  EXPECT_EQ(2, gfx->AddLight(second));
  EXPECT_EQ(0xffff0000u, gfx->GetDevice()->GetRenderState(zpRS::Ambient));
  gfx->EndScene();
  gfx->EndFrame();
}

TEST_F(DrawTest, ClipPlanesReachTheDeviceUpToItsMaximum) {
  Open(32, 32, true);
  zArray<vector4> planes;
  for (int i = 0; i < 8; i++) planes.Append(vector4(float(i), 0.0f, 0.0f, 1.0f));
  gfx->SetClipPlanes(planes);
  zpDevice* dev = gfx->GetDevice();
  EXPECT_EQ(0x3fu, dev->GetRenderState(zpRS::ClipPlaneEnable)) << "six planes of eight";
  EXPECT_FLOAT_EQ(5.0f, dev->GetClipPlane(5)[0]);
  gfx->SetClipPlanes(zArray<vector4>());
  EXPECT_EQ(0u, dev->GetRenderState(zpRS::ClipPlaneEnable));
}

// ---- protocol violations ----

using DrawDeathTest = DrawTest;

TEST_F(DrawDeathTest, ProtocolViolationsAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Open(32, 32, true);
  zShader2* shd = Shader("Textured");
  ASSERT_NE(nullptr, shd);
  EXPECT_DEATH(gfx->BeginScene(), std::string(kAssertBanner) + ".*this->inBeginFrame");
  EXPECT_DEATH(gfx->DrawIndexed(zGfxServer2::TriangleList),
               std::string(kAssertBanner) + ".*this->d3d9Device && this->inBeginScene");
  ASSERT_TRUE(gfx->BeginFrame());
  EXPECT_DEATH(gfx->EndScene(), std::string(kAssertBanner) + ".*this->inBeginScene");
  ASSERT_TRUE(gfx->BeginScene());
  EXPECT_DEATH(gfx->Draw(zGfxServer2::TriangleList), std::string(kAssertBanner) + ".*shader");
  EXPECT_DEATH(gfx->SetRenderTarget(0, nullptr), std::string(kAssertBanner) + ".*!this->inBeginScene");
  EXPECT_DEATH(gfx->PresentScene(), std::string(kAssertBanner) + ".*!this->inBeginScene");
  EXPECT_DEATH(gfx->EndFrame(), std::string(kAssertBanner) + ".*!this->inBeginScene");
  gfx->SetShader(shd);
  gfx->SetInstanceStream(nullptr);
  EXPECT_DEATH(gfx->DrawInstanced(zGfxServer2::TriangleList),
               std::string(kAssertBanner) + ".*this->refInstanceStream.isvalid\\(\\)");
  zLight dark;
  dark.SetRange(0.0f);
  EXPECT_DEATH(gfx->AddLight(dark), std::string(kAssertBanner) + ".*light.GetRange\\(\\) > 0.0f");
  gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();
  gfx->SetShader(nullptr);
}

}  // namespace
