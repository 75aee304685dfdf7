// The OpenGL backend, offscreen: clears, the top-left origin, clip-space z
// from 0 to 1, culling of clockwise faces, row-vector matrices, colours,
// indexed draws, render targets, texture upload and sampling, locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/zpdevice.h"

namespace {

// Vertex shader for the coloured draws: it multiplies each position by the Transform uniform,
// which SetTransform writes, and passes the vertex colour on unchanged. The draws in these tests
// rely on the device feeding zpPosition and zpColor0 from the Position and Color elements of
// colorDecl.
const char* const kColorVS = R"(#version 330 core
in vec3 zpPosition;
in vec4 zpColor0;
uniform mat4 Transform;
out vec4 color;
void main() { gl_Position = Transform * vec4(zpPosition, 1.0); color = zpColor0; }
)";

// Writes the interpolated colour as it is, so a quad whose vertices all share one ARGB reads back
// as exactly that ARGB.
const char* const kColorFS = R"(#version 330 core
in vec4 color;
out vec4 fragColor;
void main() { fragColor = color; }
)";

// Has no transform: positions are already in clip space, and the uv goes through to the fragment
// stage.
const char* const kTexVS = R"(#version 330 core
in vec3 zpPosition;
in vec2 zpTexCoord0;
out vec2 uv;
void main() { gl_Position = vec4(zpPosition, 1.0); uv = zpTexCoord0; }
)";

// Samples DiffMap0. The tests bind the texture on stage 0 and find this sampler by its name.
const char* const kTexFS = R"(#version 330 core
in vec2 uv;
uniform sampler2D DiffMap0;
out vec4 fragColor;
void main() { fragColor = texture(DiffMap0, uv); }
)";

// 16 bytes per vertex: a float3 position at byte 0 and a packed ARGB colour at byte 12, matching
// colorDecl.
struct ColorVertex {
  float x, y, z;
  uint32_t argb;
};

// 20 bytes per vertex: a float3 position at byte 0 and a float2 uv at byte 12, matching the
// declaration of BindTexturedQuad.
struct TexVertex {
  float x, y, z;
  float u, v;
};

// Opaque colours in the ARGB form that zpImage::GetARGB returns, so read-back pixels compare with
// them directly.
const uint32_t kRed = 0xffff0000u;
const uint32_t kGreen = 0xff00ff00u;
const uint32_t kBlue = 0xff0000ffu;
const uint32_t kBlack = 0xff000000u;

class GLDeviceTest : public ::testing::Test {
 protected:
  // The backend is chosen before Create, because Create builds a device of the default backend.
  // Each failing step shows its error or compile log through the ASSERT's message.
  void SetUp() override {
    zpDevice::SetDefaultBackend(zpBackend::GL);
    zpPresentParams pp;
    pp.width = 64;
    pp.height = 64;
    std::string err;
    // Create hands back an owning raw pointer; the unique_ptr takes it over.
    this->dev.reset(zpDevice::Create(pp, &err));
    ASSERT_NE(nullptr, this->dev) << err;
    std::string log;
    this->colorProg.reset(this->dev->CreateProgram(kColorVS, kColorFS, &log));
    ASSERT_NE(nullptr, this->colorProg) << log;
    // Both elements come from stream 0: the Float3 position at byte 0 and the Color at byte 12,
    // the layout of ColorVertex.
    const zpVertexElement elems[] = {{0, 0, zpDeclType::Float3, zpDeclUsage::Position, 0},
                                     {0, 12, zpDeclType::Color, zpDeclUsage::Color, 0}};
    this->colorDecl.reset(this->dev->CreateVertexDeclaration(elems, 2));
    ASSERT_NE(nullptr, this->colorDecl);
    // An identity Transform puts the clip-space coordinates given in ColorVertex on screen as they
    // are. Only the matrix test replaces it.
    this->SetTransform(Identity());
  }

  // Everything the device made is released before the device itself, and the buffers in vbs go
  // last among them.
  void TearDown() override {
    this->colorDecl.reset();
    this->colorProg.reset();
    this->vbs.clear();
    this->dev.reset();
  }

  static std::vector<float> Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  }

  // Looks the uniform up by name on every call. A program without Transform fails the test here
  // instead of drawing with a matrix that was never set.
  void SetTransform(const std::vector<float>& m) {
    const int idx = this->colorProg->FindUniform("Transform");
    ASSERT_GE(idx, 0);
    this->colorProg->SetFloats(idx, m.data(), 16);
  }

  // A vertex buffer holding `verts`, bound to stream 0.
  template <class V>
  void Bind(const std::vector<V>& verts) {
    // Makes a fresh write-only buffer of count times sizeof(V) bytes on every call, so each draw
    // gets its own buffer.
    zpVertexBuffer* vb = this->dev->CreateVertexBuffer(unsigned(verts.size() * sizeof(V)), zpUsageWriteOnly);
    ASSERT_NE(nullptr, vb);
    // Offset 0 with size 0 locks the whole buffer, as the read-back locks of the write-only test
    // also show.
    void* p = vb->Lock(0, 0, 0);
    ASSERT_NE(nullptr, p);
    std::memcpy(p, verts.data(), verts.size() * sizeof(V));
    vb->Unlock();
    // The stride is sizeof(V), so the same helper serves both ColorVertex and TexVertex.
    this->dev->SetStreamSource(0, vb, 0, sizeof(V));
    // vbs owns the buffer until TearDown. The stream source therefore keeps pointing at a live
    // buffer while a test draws from it.
    this->vbs.emplace_back(vb);
  }

  // Binds a quad covering the whole target (a triangle strip, uv 0,0 at the top left) with its position and
  // uv declaration; the declaration, kept by the caller while it draws.
  std::unique_ptr<zpVertexDeclaration> BindTexturedQuad() {
    // The position sits at byte 0 and the TexCoord at byte 12, the layout of TexVertex.
    const zpVertexElement elems[] = {{0, 0, zpDeclType::Float3, zpDeclUsage::Position, 0},
                                     {0, 12, zpDeclType::Float2, zpDeclUsage::TexCoord, 0}};
    std::unique_ptr<zpVertexDeclaration> decl(this->dev->CreateVertexDeclaration(elems, 2));
    // A null declaration comes back as it is, before anything is bound; the caller asserts on it.
    if (!decl) return decl;
    // The strip runs top-left, top-right, bottom-left, bottom-right. The uv (0,0) sits at the top
    // left and v grows downward, so texel row 0 should land at the top of the target.
    this->Bind(std::vector<TexVertex>{{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1},
                                      {1, -1, 0.5f, 1, 1}});
    // The device gets only the raw pointer. The returned unique_ptr must outlive every draw that
    // uses it.
    this->dev->SetVertexDeclaration(decl.get());
    return decl;
  }

  // Each call binds a new buffer, sets colorDecl and colorProg, and draws inside a scene of its
  // own. A failed ASSERT here returns only from the helper, not from the test.
  void DrawColored(const std::vector<ColorVertex>& verts, zpPrimitive type, unsigned prims) {
    this->Bind(verts);
    this->dev->SetVertexDeclaration(this->colorDecl.get());
    this->dev->SetProgram(this->colorProg.get());
    ASSERT_TRUE(this->dev->BeginScene());
    this->dev->DrawPrimitive(type, 0, prims);
    ASSERT_TRUE(this->dev->EndScene());
  }

  // A quad over the whole target at depth z, in one colour, as a strip.
  static std::vector<ColorVertex> Quad(float z, uint32_t argb) {
    // The first triangle of the strip, TL, TR, BL, turns like a, b, c in the culling test, which
    // is clockwise. Every test that draws a Quad therefore sets CullMode to None first.
    return {{-1, 1, z, argb}, {1, 1, z, argb}, {-1, -1, z, argb}, {1, -1, z, argb}};
  }

  // Reads back the whole surface on every call, the back buffer when s is null, and returns one
  // pixel as ARGB.
  uint32_t Pixel(int x, int y, zpSurface* s = nullptr) {
    zpImage img;
    EXPECT_TRUE(this->dev->ReadBack(s ? s : this->dev->GetBackBuffer(), img, zpImage::BGRA8));
    return img.GetARGB(x, y);
  }

  // Depth is cleared to 1.0, the far end of the 0 to 1 range. Any depth up to 1 then passes the
  // default less-equal test.
  void ClearAll(uint32_t argb) { this->dev->Clear(zpClearTarget | zpClearZBuffer | zpClearStencil, argb, 1.0f, 0); }

  std::unique_ptr<zpDevice> dev;
  std::unique_ptr<zpProgram> colorProg;
  std::unique_ptr<zpVertexDeclaration> colorDecl;
  // Holds every buffer that Bind made, so none is freed while a stream may still refer to it.
  std::vector<std::unique_ptr<zpVertexBuffer>> vbs;
};

TEST_F(GLDeviceTest, ClearFillsTheViewportAndTheScissorRectangle) {
  // Clears the whole 64 x 64 target; the four corners are then checked.
  ClearAll(0xff336699u);
  zpImage img;
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  ASSERT_EQ(64, img.width);
  for (int y : {0, 63}) {
    for (int x : {0, 63}) EXPECT_EQ(0xff336699u, img.GetARGB(x, y)) << x << "," << y;
  }

  // A viewport at the top left: only it is cleared.
  zpViewport vp;
  vp.width = 16;
  vp.height = 8;
  // Only the width and height of the viewport are set; the test expects it to start at the top
  // left. A 16 x 8 viewport covers pixels 0..15 by 0..7.
  dev->SetViewport(vp);
  dev->Clear(zpClearTarget, kRed, 1.0f, 0);
  // Pixel (15,7) is the last one inside the viewport; (16,7) and (15,8) lie just outside it and
  // keep the first clear.
  EXPECT_EQ(kRed, Pixel(15, 7));
  EXPECT_EQ(0xff336699u, Pixel(16, 7));
  EXPECT_EQ(0xff336699u, Pixel(15, 8));

  // The scissor rectangle cuts the viewport while the scissor test is on.
  vp.width = 64;
  vp.height = 64;
  dev->SetViewport(vp);
  // Left and top are inclusive, right and bottom exclusive: 40..47 by 40..43. The checks at
  // (47,43), (48,43) and (47,44) pin down both edges.
  zpRect r;
  r.left = 40;
  r.top = 40;
  r.right = 48;
  r.bottom = 44;
  dev->SetScissorRect(r);
  dev->SetRenderState(zpRS::ScissorTestEnable, 1);
  dev->Clear(zpClearTarget, kGreen, 1.0f, 0);
  // The scissor test is switched off again right after the clear, so it affects nothing after it.
  dev->SetRenderState(zpRS::ScissorTestEnable, 0);
  EXPECT_EQ(kGreen, Pixel(40, 40));
  EXPECT_EQ(kGreen, Pixel(47, 43));
  EXPECT_EQ(0xff336699u, Pixel(48, 43));
  EXPECT_EQ(0xff336699u, Pixel(47, 44));
}

TEST_F(GLDeviceTest, TopOfClipSpaceIsRowZeroAndClockwiseFacesAreCulled) {
  // Top-left corner triangle. On screen A(top-left), B(top-centre), C(left-middle):
  // A, C, B runs counter-clockwise, A, B, C clockwise.
  const ColorVertex a{-1, 1, 0.5f, kRed}, b{0, 1, 0.5f, kRed}, c{-1, 0, 0.5f, kRed};

  ClearAll(kBlack);
  // a, c, b runs counter-clockwise and is drawn. A red pixel at (3,3) shows that clip-space y = +1
  // lands on row 0.
  DrawColored({a, c, b}, zpPrimitive::TriangleList, 1);
  EXPECT_EQ(kRed, Pixel(3, 3));
  // The wedge covers only the top-left corner, so the far corner and the bottom-left corner stay
  // black.
  EXPECT_EQ(kBlack, Pixel(60, 60));
  EXPECT_EQ(kBlack, Pixel(3, 60));

  ClearAll(kBlack);
  DrawColored({a, b, c}, zpPrimitive::TriangleList, 1);
  EXPECT_EQ(kBlack, Pixel(3, 3)) << "a clockwise face is culled by default";

  // With CCW culling the two windings swap roles: a, b, c is drawn and a, c, b is dropped.
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::CCW));
  ClearAll(kBlack);
  DrawColored({a, b, c}, zpPrimitive::TriangleList, 1);
  EXPECT_EQ(kRed, Pixel(3, 3));
  ClearAll(kBlack);
  DrawColored({a, c, b}, zpPrimitive::TriangleList, 1);
  EXPECT_EQ(kBlack, Pixel(3, 3));
}

TEST_F(GLDeviceTest, ClipSpaceDepthRunsFromZeroToOne) {
  // Culling is off because the strip's first triangle is clockwise.
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  ClearAll(kBlack);
  // At z = -0.25 the whole quad is clipped, and the depth buffer keeps the 1.0 of the clear.
  DrawColored(Quad(-0.25f, kRed), zpPrimitive::TriangleStrip, 2);
  EXPECT_EQ(kBlack, Pixel(32, 32)) << "z below 0 lies before the near plane";

  // 0.25 passes against 1.0. The next quad at 0.75 fails against 0.25, and the one at 0.1 passes
  // again.
  DrawColored(Quad(0.25f, kRed), zpPrimitive::TriangleStrip, 2);
  EXPECT_EQ(kRed, Pixel(32, 32));
  DrawColored(Quad(0.75f, kGreen), zpPrimitive::TriangleStrip, 2);
  EXPECT_EQ(kRed, Pixel(32, 32)) << "farther fragments fail the default less-equal test";
  DrawColored(Quad(0.1f, kBlue), zpPrimitive::TriangleStrip, 2);
  EXPECT_EQ(kBlue, Pixel(32, 32));

  // With depth testing off, the quad at 0.9 covers the blue at 0.1.
  dev->SetRenderState(zpRS::ZEnable, 0);
  DrawColored(Quad(0.9f, kGreen), zpPrimitive::TriangleStrip, 2);
  EXPECT_EQ(kGreen, Pixel(32, 32));
}

TEST_F(GLDeviceTest, RowVectorMatricesGoUpAsTheyAre) {
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  // Scale by 0.25, then move right by 0.5: translation in row 3.
  SetTransform({0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1});
  ClearAll(kBlack);
  // Traced: x runs -1..1, becomes -0.25..0.25 after the scale and 0.25..0.75 after the move, which
  // is pixels (x+1)*32 = 40..56. y becomes -0.25..0.25, which is rows 24..40. So (48,32) is green,
  // while (32,32) and (16,32) stay black.
  DrawColored(Quad(0.5f, kGreen), zpPrimitive::TriangleStrip, 2);
  // The quad spans x 0.25..0.75 in clip space: pixels 40..56, rows 24..40.
  EXPECT_EQ(kGreen, Pixel(48, 32));
  EXPECT_EQ(kBlack, Pixel(32, 32));
  EXPECT_EQ(kBlack, Pixel(16, 32));
}

TEST_F(GLDeviceTest, BlendingMixesWithTheTarget) {
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  ClearAll(kBlack);
  dev->SetRenderState(zpRS::AlphaBlendEnable, 1);
  dev->SetRenderState(zpRS::SrcBlend, uint32_t(zpBlend::SrcAlpha));
  dev->SetRenderState(zpRS::DestBlend, uint32_t(zpBlend::InvSrcAlpha));
  // Alpha 0x80 is 128 of 255. White over black gives 255*128/255 + 0 = 128 per channel; the
  // tolerance of 2 covers rounding.
  DrawColored(Quad(0.5f, 0x80ffffffu), zpPrimitive::TriangleStrip, 2);
  const uint32_t c = Pixel(10, 10);
  EXPECT_NEAR(int((c >> 16) & 0xff), 128, 2);
  EXPECT_NEAR(int(c & 0xff), 128, 2);
}

TEST_F(GLDeviceTest, IndexedDrawUsesSixteenBitIndicesAndBaseVertex) {
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  // Two junk vertices, then the quad; the base vertex skips the junk.
  std::vector<ColorVertex> verts = {{0, 0, 0, kRed}, {0, 0, 0, kRed}};
  for (const ColorVertex& v : Quad(0.5f, kBlue)) verts.push_back(v);
  Bind(verts);
  // 6 * 2 bytes hold six 16-bit indices.
  std::unique_ptr<zpIndexBuffer> ib(dev->CreateIndexBuffer(6 * 2, zpUsageWriteOnly, zpFormat::Index16));
  ASSERT_NE(nullptr, ib);
  uint16_t* idx = static_cast<uint16_t*>(ib->Lock(0, 0, 0));
  ASSERT_NE(nullptr, idx);
  // Two triangles, 0,1,2 and 2,1,3, counted from the base vertex. Culling is off because the first
  // one is clockwise.
  const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(idx, quad, sizeof(quad));
  ib->Unlock();
  dev->SetIndices(ib.get());
  dev->SetVertexDeclaration(colorDecl.get());
  dev->SetProgram(colorProg.get());
  ClearAll(kBlack);
  ASSERT_TRUE(dev->BeginScene());
  // Base vertex 2, minimum index 0, 4 vertices, start index 0, 2 triangles: index 0 reads vertex
  // 2, the quad's top-left.
  dev->DrawIndexedPrimitive(zpPrimitive::TriangleList, 2, 0, 4, 0, 2);
  dev->EndScene();
  EXPECT_EQ(kBlue, Pixel(1, 1));
  EXPECT_EQ(kBlue, Pixel(62, 62));

  // A range past the end of the index buffer draws nothing.
  ClearAll(kBlack);
  ASSERT_TRUE(dev->BeginScene());
  // Starting at index 3, two triangles need indices 3..8, but the buffer holds only six, so
  // nothing is drawn.
  dev->DrawIndexedPrimitive(zpPrimitive::TriangleList, 2, 0, 4, 3, 2);
  dev->EndScene();
  EXPECT_EQ(kBlack, Pixel(62, 62));
}

TEST_F(GLDeviceTest, RenderTargetTextureKeepsTheTopLeftOrigin) {
  // A 32 x 16 colour target with a depth surface of the same size, so the depth and colour areas
  // match.
  std::unique_ptr<zpTexture> rt(dev->CreateTexture(zpTextureType::Texture2D, 32, 16, 1, zpFormat::A8R8G8B8,
                                                   zpUsageRenderTarget));
  ASSERT_NE(nullptr, rt);
  std::unique_ptr<zpDepthStencil> ds(dev->CreateDepthStencilSurface(32, 16, zpFormat::D24X8));
  ASSERT_NE(nullptr, ds);
  zpSurface* surf = rt->GetSurfaceLevel(0);
  ASSERT_NE(nullptr, surf);
  // Binding a target sets the viewport to that target's size, 32 x 16, as the next checks show.
  ASSERT_TRUE(dev->SetRenderTarget(0, surf));
  dev->SetDepthStencil(ds.get());
  EXPECT_EQ(32, dev->GetViewport().width) << "a new render target resets the viewport";
  EXPECT_EQ(16, dev->GetViewport().height);

  ClearAll(kGreen);
  const ColorVertex a{-1, 1, 0.5f, kRed}, b{0, 1, 0.5f, kRed}, c{-1, 0, 0.5f, kRed};
  // The same counter-clockwise corner triangle as in the culling test, now drawn into the texture.
  DrawColored({a, c, b}, zpPrimitive::TriangleList, 1);
  EXPECT_EQ(kRed, Pixel(1, 1, surf));
  EXPECT_EQ(kGreen, Pixel(30, 14, surf));

  void* bits = nullptr;
  int pitch = 0;
  // The read-only lock shows the texels the device drew. The pitch is 32 * 4 = 128 bytes, with no
  // padding.
  ASSERT_TRUE(rt->Lock(0, 0, zpLockReadOnly, bits, pitch));
  EXPECT_EQ(32 * 4, pitch);
  uint32_t first, last;
  std::memcpy(&first, bits, 4);
  // 15 * pitch + 31 * 4 is the texel at row 15, column 31, the bottom-right corner.
  std::memcpy(&last, static_cast<uint8_t*>(bits) + 15 * pitch + 31 * 4, 4);
  rt->Unlock(0, 0);
  EXPECT_EQ(kRed, first) << "row 0 of the texture is the top";
  EXPECT_EQ(kGreen, last);

  // Switching back to the back buffer brings the viewport back to 64 wide.
  ASSERT_TRUE(dev->SetRenderTarget(0, dev->GetBackBuffer()));
  dev->SetDepthStencil(dev->GetDepthStencilSurface());
  EXPECT_EQ(64, dev->GetViewport().width);
  // Both a null target and a depth surface are refused, and the call returns false.
  EXPECT_FALSE(dev->SetRenderTarget(0, nullptr));
  EXPECT_FALSE(dev->SetRenderTarget(0, ds.get())) << "a depth surface is no colour target";
}

TEST_F(GLDeviceTest, TextureTexelZeroIsTheTopLeftOfTheImage) {
  std::unique_ptr<zpTexture> tex(dev->CreateTexture(zpTextureType::Texture2D, 2, 2, 1, zpFormat::A8R8G8B8, 0));
  ASSERT_NE(nullptr, tex);
  void* bits = nullptr;
  int pitch = 0;
  ASSERT_TRUE(tex->Lock(0, 0, 0, bits, pitch));
  // Two texels of 4 bytes make a pitch of 8.
  ASSERT_EQ(8, pitch);
  // Row-major: red top-left, green top-right, blue bottom-left, white bottom-right.
  const uint32_t texels[4] = {kRed, kGreen, kBlue, 0xffffffffu};
  std::memcpy(bits, texels, sizeof(texels));
  void* again = nullptr;
  // A second lock of the same level is refused while the first is still held.
  EXPECT_FALSE(tex->Lock(0, 0, 0, again, pitch)) << "a level is locked once at a time";
  tex->Unlock(0, 0);

  std::string log;
  std::unique_ptr<zpProgram> prog(dev->CreateProgram(kTexVS, kTexFS, &log));
  ASSERT_NE(nullptr, prog) << log;
  const int sampler = prog->FindUniform("DiffMap0");
  ASSERT_GE(sampler, 0);
  // The program reports the sampler's type along with its index.
  EXPECT_EQ(zpProgram::Sampler2D, prog->GetUniforms()[size_t(sampler)].type);
  std::unique_ptr<zpVertexDeclaration> decl = BindTexturedQuad();
  ASSERT_NE(nullptr, decl);
  dev->SetProgram(prog.get());
  dev->SetTexture(0, tex.get());
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  ClearAll(kBlack);
  ASSERT_TRUE(dev->BeginScene());
  dev->DrawPrimitive(zpPrimitive::TriangleStrip, 0, 2);
  dev->EndScene();
  // Pixels 4 and 60 lie well inside each texel's half of the 64-pixel target, so each corner shows
  // one texel.
  EXPECT_EQ(kRed, Pixel(4, 4));
  EXPECT_EQ(kGreen, Pixel(60, 4));
  EXPECT_EQ(kBlue, Pixel(4, 60));
  EXPECT_EQ(0xffffffffu, Pixel(60, 60));
  dev->SetTexture(0, nullptr);
}

// A dynamic texture written while stages hold it and draws that read it are
// still queued: the queued draws keep its old texels, later draws see the
// new ones without binding it again, and the write does not wait for the
// queued draws to be rasterized (a software rasterizer would otherwise
// finish them first: the write then costs what the draws cost).
TEST_F(GLDeviceTest, WritingADynamicTextureNeitherWaitsForNorChangesQueuedDraws) {
  // A dynamic texture of 2 x 2 texels.
  std::unique_ptr<zpTexture> tex(dev->CreateTexture(zpTextureType::Texture2D, 2, 2, 1, zpFormat::A8R8G8B8,
                                                    zpUsageDynamic));
  ASSERT_NE(nullptr, tex);
  // The lambda locks and writes but leaves the lock open. The caller unlocks, so the timed span
  // further down holds only the Unlock, where the write reaches the device.
  const auto fill = [&](uint32_t argb) {
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(tex->Lock(0, 0, 0, bits, pitch));
    const uint32_t texels[4] = {argb, argb, argb, argb};
    std::memcpy(bits, texels, sizeof(texels));
  };
  // ASSERT_NO_FATAL_FAILURE carries an ASSERT failure inside the lambda out to the test.
  ASSERT_NO_FATAL_FAILURE(fill(kRed));
  tex->Unlock(0, 0);

  // Many samples a pixel: the queued draws take a while to rasterize.
  const char* const fs = R"(#version 330 core
in vec2 uv;
uniform sampler2D DiffMap0;
out vec4 fragColor;
void main() {
  vec4 c = vec4(0.0);
  for (int i = 0; i < 16; i++) c += texture(DiffMap0, uv + vec2(float(i) * 0.01, 0.0));
  fragColor = c / 16.0;
}
)";
  std::string log;
  std::unique_ptr<zpProgram> prog(dev->CreateProgram(kTexVS, fs, &log));
  ASSERT_NE(nullptr, prog) << log;
  std::unique_ptr<zpVertexDeclaration> decl = BindTexturedQuad();
  ASSERT_NE(nullptr, decl);
  dev->SetProgram(prog.get());
  // The texture is bound on two stages; the end of the test checks both bindings and that dropping
  // stage 3 leaves stage 0 drawing.
  dev->SetTexture(0, tex.get());
  dev->SetTexture(3, tex.get());
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  // Depth testing is off because the render target below is used without a depth surface.
  dev->SetRenderState(zpRS::ZEnable, 0);

  // 512 x 512 pixels times 16 draws times 16 samples is about 67 million texture reads, enough
  // queued work to be measured.
  std::unique_ptr<zpTexture> rt(dev->CreateTexture(zpTextureType::Texture2D, 512, 512, 1, zpFormat::A8R8G8B8,
                                                   zpUsageRenderTarget));
  ASSERT_NE(nullptr, rt);

  // The write's time against the queued draws' time. A loaded machine can
  // stall the write, so it is tried up to three times until one shows it;
  // a write that waits for the draws costs what they cost every time.
  using Clock = std::chrono::steady_clock;
  std::string times;
  bool shown = false;
  // Stops at the first of up to three attempts that shows the write costing less than the draws.
  for (int attempt = 0; attempt < 3 && !shown; attempt++) {
    if (attempt > 0) {
      // A later attempt first writes red again, because the attempt before it left the texture
      // green.
      ASSERT_NO_FATAL_FAILURE(fill(kRed));
      tex->Unlock(0, 0);
    }
    ASSERT_TRUE(dev->SetRenderTarget(0, rt->GetSurfaceLevel(0)));
    dev->SetDepthStencil(nullptr);
    dev->Clear(zpClearTarget, kBlack, 1.0f, 0);
    ASSERT_TRUE(dev->BeginScene());
    // Sixteen full-target draws are queued while the texture holds red.
    for (int i = 0; i < 16; i++) dev->DrawPrimitive(zpPrimitive::TriangleStrip, 0, 2);
    dev->EndScene();

    ASSERT_NO_FATAL_FAILURE(fill(kGreen));
    const auto t0 = Clock::now();
    tex->Unlock(0, 0);
    const auto t1 = Clock::now();
    // The read-back forces the queued draws to finish. Red shows they kept the texels from before
    // the write.
    EXPECT_EQ(kRed, Pixel(256, 256, rt->GetSurfaceLevel(0))) << "the draws queued before the write";
    const auto t2 = Clock::now();
    const double writeMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double drawsMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
    times += " (write " + std::to_string(writeMs) + " ms, draws " + std::to_string(drawsMs) + " ms)";
    // Traced: a write of 1 ms against draws plus read-back of 5 ms is shown, since 2 is less than
    // 5.
    shown = writeMs * 2.0 < drawsMs;
  }
  EXPECT_TRUE(shown) << "the write waited for the queued draws:" << times;

  // The write did not disturb either stage binding.
  EXPECT_EQ(tex.get(), dev->GetTexture(0));
  EXPECT_EQ(tex.get(), dev->GetTexture(3));
  ASSERT_TRUE(dev->SetRenderTarget(0, dev->GetBackBuffer()));
  dev->SetDepthStencil(dev->GetDepthStencilSurface());
  ClearAll(kBlack);
  ASSERT_TRUE(dev->BeginScene());
  dev->DrawPrimitive(zpPrimitive::TriangleStrip, 0, 2);
  dev->EndScene();
  // The draw queued after the write sees green through the binding made before the write.
  EXPECT_EQ(kGreen, Pixel(32, 32)) << "a later draw, the texture not bound again";
  dev->SetTexture(3, nullptr);
  ASSERT_TRUE(dev->BeginScene());
  dev->DrawPrimitive(zpPrimitive::TriangleStrip, 0, 2);
  dev->EndScene();
  // With stage 3 dropped, stage 0 still draws green.
  EXPECT_EQ(kGreen, Pixel(32, 32));
  // Stage 0 is cleared before tex leaves scope at the end of the test.
  dev->SetTexture(0, nullptr);
}

// The levels GenerateMipMaps makes of a texture written through locks are
// what the driver's own generation gives (a render-target texture keeps
// that path), at even and odd sizes, to within two steps of a channel (the
// driver filters in fixed point, and each level is made from the one above,
// so a step of rounding can add up over the levels); its CPU copies of them
// agree with the device.
TEST_F(GLDeviceTest, GeneratedMipLevelsMatchTheDriversOwn) {
  // One even size and one odd size, since halving an odd size rounds down.
  for (const auto& [w, h] : {std::pair{16, 8}, std::pair{37, 21}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    int levels = 1;
    // Counts levels until both sides reach 1: 16 x 8 gives 8x4, 4x2, 2x1, 1x1, so 5 levels; 37 x
    // 21 gives 18x10, 9x5, 4x2, 2x1, 1x1, so 6.
    for (int a = w, b = h; a > 1 || b > 1; a = std::max(1, a / 2), b = std::max(1, b / 2)) levels++;
    // Usage 0 takes the texture's own generation path; the render-target texture takes the
    // driver's.
    std::unique_ptr<zpTexture> cpu(dev->CreateTexture(zpTextureType::Texture2D, w, h, levels, zpFormat::A8R8G8B8, 0));
    std::unique_ptr<zpTexture> gpu(
        dev->CreateTexture(zpTextureType::Texture2D, w, h, levels, zpFormat::A8R8G8B8, zpUsageRenderTarget));
    ASSERT_NE(nullptr, cpu);
    ASSERT_NE(nullptr, gpu);
    for (zpTexture* t : {cpu.get(), gpu.get()}) {
      void* bits = nullptr;
      int pitch = 0;
      ASSERT_TRUE(t->Lock(0, 0, 0, bits, pitch));
      uint8_t* p = static_cast<uint8_t*>(bits);
      // A fixed, uneven byte pattern written as one block of w*h*4 bytes, which relies on the
      // pitch being w*4, as the earlier lock checks show.
      for (int i = 0; i < w * h * 4; i++) p[i] = uint8_t((i * 37 + (i / 7) * 101) & 0xff);
      t->Unlock(0, 0);
      // Levels are generated after the top level is unlocked, from what that write left.
      t->GenerateMipMaps();
    }
    for (int l = 1; l < levels; l++) {
      zpImage a, b;
      ASSERT_TRUE(dev->ReadBack(cpu->GetSurfaceLevel(l), a, zpImage::BGRA8));
      ASSERT_TRUE(dev->ReadBack(gpu->GetSurfaceLevel(l), b, zpImage::BGRA8));
      ASSERT_EQ(a.data.size(), b.data.size());
      int worst = 0;
      // The largest difference of any byte, in any channel, at this level.
      for (size_t i = 0; i < a.data.size(); i++) worst = std::max(worst, std::abs(int(a.data[i]) - int(b.data[i])));
      EXPECT_LE(worst, 2) << "level " << l;
      void* bits = nullptr;
      int pitch = 0;
      // The level's CPU copy must be byte-for-byte the device's BGRA8 read-back, which also fixes
      // its layout as BGRA8 rows of w*4 bytes.
      ASSERT_TRUE(cpu->Lock(l, 0, zpLockReadOnly, bits, pitch));
      EXPECT_EQ(0, std::memcmp(bits, a.data.data(), a.data.size())) << "the CPU copy of level " << l;
      cpu->Unlock(l, 0);
    }
  }
}

// Every level of a new texture reads as zeroes (2D and cube faces, with and
// without levels, render targets too), on the device and through a lock.
TEST_F(GLDeviceTest, ANewTextureReadsAsZeroesAtEveryLevel) {
  struct Case {
    zpTextureType type;
    int size, levels;
    unsigned usage;
  };
  // A mipmapped 2D texture, a one-level render target, and a cube with three levels.
  for (const Case& c : {Case{zpTextureType::Texture2D, 16, 5, 0u}, Case{zpTextureType::Texture2D, 8, 1, zpUsageRenderTarget},
                        Case{zpTextureType::Cube, 4, 3, 0u}}) {
    std::unique_ptr<zpTexture> tex(dev->CreateTexture(c.type, c.size, c.size, c.levels, zpFormat::A8R8G8B8, c.usage));
    ASSERT_NE(nullptr, tex);
    // A cube has six faces, each locked separately; a 2D texture has face 0 only.
    const int faces = c.type == zpTextureType::Cube ? 6 : 1;
    for (int f = 0; f < faces; f++) {
      for (int l = 0; l < c.levels; l++) {
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(tex->Lock(l, f, zpLockReadOnly, bits, pitch));
        // GetLevelSize gives the byte count of one face at level l.
        const std::vector<uint8_t> zeros(size_t(tex->GetLevelSize(l)), 0);
        EXPECT_EQ(0, std::memcmp(bits, zeros.data(), zeros.size())) << "face " << f << " level " << l;
        tex->Unlock(l, f);
        if (c.type == zpTextureType::Texture2D) {
          zpImage img;
          ASSERT_TRUE(dev->ReadBack(tex->GetSurfaceLevel(l), img, zpImage::BGRA8));
          // Zero alpha as well: a new texel is fully transparent black.
          EXPECT_EQ(0x00000000u, img.GetARGB(0, 0)) << "level " << l;
          EXPECT_EQ(0x00000000u, img.GetARGB(img.width - 1, img.height - 1)) << "level " << l;
        }
      }
    }
  }
}

// A view names elements of a vec4 array uniform: set through it, the words
// land in the array and go to GL with it; a view that does not fit the
// array, or of something else than a vec4 array, is refused.
TEST_F(GLDeviceTest, AViewOfAVec4ArraySetsItsElementsAndIsSentWithTheArray) {
  // The colour reads three array elements: red is Values[2].x times Scale, green is Values[0].y,
  // blue is Values[1].w.
  const char* const fs = R"(#version 330 core
in vec4 color;
uniform vec4 Values[3];
uniform float Scale;
out vec4 fragColor;
void main() { fragColor = vec4(Values[2].x * Scale, Values[0].y, Values[1].w, 1.0); }
)";
  std::string log;
  std::unique_ptr<zpProgram> prog(dev->CreateProgram(kColorVS, fs, &log));
  ASSERT_NE(nullptr, prog) << log;
  const int values = prog->FindUniform("Values");
  const int scale = prog->FindUniform("Scale");
  ASSERT_GE(values, 0);
  ASSERT_GE(scale, 0);
  // Element 3 lies past the three-element array.
  EXPECT_EQ(-1, prog->AddView("Late", zpProgram::Vec4, values, 3)) << "past the array";
  // A Mat4 spans four elements, and the array holds only three.
  EXPECT_EQ(-1, prog->AddView("Wide", zpProgram::Mat4, values, 0)) << "a matrix takes four elements";
  EXPECT_EQ(-1, prog->AddView("Odd", zpProgram::Vec4, scale, 0)) << "not a vec4 array";
  EXPECT_EQ(-1, prog->AddView("Int", zpProgram::Int, values, 0)) << "not a float value";
  // A float over element 2 (its x) and a vec2 over element 0 (its x and y).
  const int red = prog->AddView("Red", zpProgram::Float, values, 2);
  const int rest = prog->AddView("Rest", zpProgram::Vec2, values, 0);
  ASSERT_GE(red, 0);
  ASSERT_GE(rest, 0);
  // A view is found by name like any uniform and returns the same index.
  EXPECT_EQ(red, prog->FindUniform("Red"));
  const int t = prog->FindUniform("Transform");
  ASSERT_GE(t, 0);
  prog->SetFloats(t, Identity().data(), 16);
  const float one = 1.0f;
  // With Scale at 1, red equals Values[2].x.
  prog->SetFloats(scale, &one, 1);
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  auto draw = [&]() -> uint32_t {
    ClearAll(kBlack);
    Bind(Quad(0.5f, kRed));
    dev->SetVertexDeclaration(colorDecl.get());
    dev->SetProgram(prog.get());
    EXPECT_TRUE(dev->BeginScene());
    dev->DrawPrimitive(zpPrimitive::TriangleStrip, 0, 2);
    EXPECT_TRUE(dev->EndScene());
    return Pixel(32, 32) & 0x00ffffffu;
  };
  // All elements start at zero, so the quad draws black.
  EXPECT_EQ(0x000000u, draw());
  const float r = 1.0f;
  prog->SetFloats(red, &r, 1);
  EXPECT_EQ(0xff0000u, draw()) << "element 2 set through its view";
  // Element 2 starts at word 2 * 4 = 8 of the array's storage, and its x is that word.
  EXPECT_EQ(1.0f, reinterpret_cast<const float*>(prog->GetWords(values))[8]);
  const float xy[2] = {0.0f, 1.0f};
  // Element 0 becomes (0, 1, ...), so green turns on and red stays: yellow.
  prog->SetFloats(rest, xy, 2);
  EXPECT_EQ(0xffff00u, draw()) << "element 0 through another view";
  const float w[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // Writing four floats through the array sets element 0 alone. Its y goes back to 0, element 2
  // keeps x = 1, and the quad is red again.
  prog->SetFloats(values, w, 4);  // the array itself: element 0 back to (0, 0, 0, 1)
  EXPECT_EQ(0xff0000u, draw());
}

// The device fills zpAlphaTest and zpClipPlanes of a program that declares
// them, and sends them only after they changed: here the fragment shader
// shows them as its colour, so a draw after each change must show the new values.
TEST_F(GLDeviceTest, AlphaTestAndClipPlaneValuesFollowTheirChangesBetweenDrawsOfOneProgram) {
  // Red shows zpAlphaTest.x, green zpAlphaTest.y, blue zpClipPlanes[2].z.
  const char* const fs = R"(#version 330 core
in vec4 color;
uniform vec4 zpAlphaTest;
uniform vec4 zpClipPlanes[6];
out vec4 fragColor;
void main() { fragColor = vec4(zpAlphaTest.x, zpAlphaTest.y, zpClipPlanes[2].z, 1.0); }
)";
  std::string log;
  std::unique_ptr<zpProgram> prog(dev->CreateProgram(kColorVS, fs, &log));
  ASSERT_NE(nullptr, prog) << log;
  const int t = prog->FindUniform("Transform");
  ASSERT_GE(t, 0);
  prog->SetFloats(t, Identity().data(), 16);
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  auto draw = [&]() -> uint32_t {
    ClearAll(kBlack);
    Bind(Quad(0.5f, kRed));
    dev->SetVertexDeclaration(colorDecl.get());
    dev->SetProgram(prog.get());
    EXPECT_TRUE(dev->BeginScene());
    dev->DrawPrimitive(zpPrimitive::TriangleStrip, 0, 2);
    EXPECT_TRUE(dev->EndScene());
    return Pixel(32, 32) & 0x00ffffffu;
  };
  EXPECT_EQ(0x000000u, draw()) << "alpha test off, reference 0, plane 2 zero";
  // With the alpha test on, x becomes 1 and the quad turns red.
  dev->SetRenderState(zpRS::AlphaTestEnable, 1);
  EXPECT_EQ(0xff0000u, draw()) << "alpha test on";
  // A reference of 255 gives y = 1: green joins red.
  dev->SetRenderState(zpRS::AlphaRef, 0xff);
  EXPECT_EQ(0xffff00u, draw()) << "reference 255";
  const float plane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  // Plane 2's z of 1 turns blue on.
  dev->SetClipPlane(2, plane);
  EXPECT_EQ(0xffffffu, draw()) << "plane 2 set";
  // Redrawing with nothing changed must keep the values already sent.
  EXPECT_EQ(0xffffffu, draw()) << "nothing changed";
  // Only x drops back to 0; the reference and the plane stay.
  dev->SetRenderState(zpRS::AlphaTestEnable, 0);
  EXPECT_EQ(0x00ffffu, draw()) << "alpha test off again";
}

// Draws inside one scene: each one follows whatever changed since the one
// before it (fixed-function states, clip planes, streams, program, target),
// and a draw with nothing changed draws the same again.
TEST_F(GLDeviceTest, EachDrawOfOneSceneFollowsWhatChangedSinceTheDrawBefore) {
  // Red now comes from the vertex colour, so the vertex buffer in use shows in the result. The
  // alpha test stays off here, so zpAlphaTest.x plays no part.
  const char* const fs = R"(#version 330 core
in vec4 color;
uniform vec4 zpAlphaTest;
uniform vec4 zpClipPlanes[6];
out vec4 fragColor;
void main() { fragColor = vec4(color.r, zpAlphaTest.y, zpClipPlanes[2].z, 1.0); }
)";
  std::string log;
  std::unique_ptr<zpProgram> prog(dev->CreateProgram(kColorVS, fs, &log));
  ASSERT_NE(nullptr, prog) << log;
  const int t = prog->FindUniform("Transform");
  ASSERT_GE(t, 0);
  prog->SetFloats(t, Identity().data(), 16);
  // The same size as the back buffer, so Pixel(32,32) reads the same spot on either target.
  std::unique_ptr<zpTexture> rt(dev->CreateTexture(zpTextureType::Texture2D, 64, 64, 1, zpFormat::A8R8G8B8,
                                                   zpUsageRenderTarget));
  ASSERT_NE(nullptr, rt);
  zpSurface* surf = rt->GetSurfaceLevel(0);
  ASSERT_TRUE(dev->SetRenderTarget(0, surf));
  // Both targets start black.
  ClearAll(kBlack);
  ASSERT_TRUE(dev->SetRenderTarget(0, dev->GetBackBuffer()));
  ClearAll(kBlack);
  dev->SetRenderState(zpRS::CullMode, uint32_t(zpCull::None));
  dev->SetRenderState(zpRS::ZEnable, 0);
  Bind(Quad(0.5f, kRed));
  // Bind leaves the last buffer bound, so stream 0 is set back to red below.
  zpVertexBuffer* red = vbs.back().get();
  Bind(Quad(0.5f, kBlue));
  zpVertexBuffer* blue = vbs.back().get();
  dev->SetStreamSource(0, red, 0, sizeof(ColorVertex));
  dev->SetVertexDeclaration(colorDecl.get());
  dev->SetProgram(prog.get());
  const float plane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  struct Step {
    const char* what;
    std::function<void()> change;
    zpSurface* read;  // null: the back buffer
    uint32_t rgb;
  };
  // Traced: red vertices give ff0000; reference 255 adds green; the plane adds blue; blue vertices
  // drop red (00ffff); colorProg shows the vertex colour alone (0000ff); then the step program
  // returns; the texture target gets the same draw; back on red vertices gives ffffff.
  const std::vector<Step> steps = {
      {"first draw", [] {}, nullptr, 0xff0000u},
      {"alpha reference 255", [&] { dev->SetRenderState(zpRS::AlphaRef, 0xff); }, nullptr, 0xffff00u},
      {"clip plane 2 set", [&] { dev->SetClipPlane(2, plane); }, nullptr, 0xffffffu},
      {"nothing changed", [] {}, nullptr, 0xffffffu},
      {"another vertex buffer", [&] { dev->SetStreamSource(0, blue, 0, sizeof(ColorVertex)); }, nullptr, 0x00ffffu},
      {"another program", [&] { dev->SetProgram(colorProg.get()); }, nullptr, 0x0000ffu},
      {"the program again", [&] { dev->SetProgram(prog.get()); }, nullptr, 0x00ffffu},
      {"a texture target", [&] { ASSERT_TRUE(dev->SetRenderTarget(0, surf)); }, surf, 0x00ffffu},
      {"the back buffer, red", [&] {
         ASSERT_TRUE(dev->SetRenderTarget(0, dev->GetBackBuffer()));
         dev->SetStreamSource(0, red, 0, sizeof(ColorVertex));
       }, nullptr, 0xffffffu},
  };
  // All steps run inside one scene, and each read-back happens between draws of that scene.
  ASSERT_TRUE(dev->BeginScene());
  for (const Step& s : steps) {
    s.change();
    dev->DrawPrimitive(zpPrimitive::TriangleStrip, 0, 2);
    EXPECT_EQ(s.rgb, Pixel(32, 32, s.read) & 0x00ffffffu) << s.what;
  }
  ASSERT_TRUE(dev->EndScene());
}

TEST_F(GLDeviceTest, BufferLocksCheckTheirRange) {
  // Usage 0 keeps a copy in memory that GetData shows, unlike the write-only buffer of the next
  // test.
  std::unique_ptr<zpVertexBuffer> vb(dev->CreateVertexBuffer(64, 0));
  ASSERT_NE(nullptr, vb);
  // 60 + 8 runs past the 64 bytes, and offset 65 starts past them; both locks are refused.
  EXPECT_EQ(nullptr, vb->Lock(60, 8, 0));
  EXPECT_EQ(nullptr, vb->Lock(65, 0, 0));
  void* p = vb->Lock(16, 16, 0);
  ASSERT_NE(nullptr, p);
  // A second lock is refused while bytes 16..31 are still locked.
  EXPECT_EQ(nullptr, vb->Lock(0, 4, 0)) << "a buffer is locked once at a time";
  std::memset(p, 0xab, 16);
  vb->Unlock();
  // Only the locked range changed: byte 16 holds the fill, byte 15 is still zero.
  EXPECT_EQ(0xab, vb->GetData()[16]);
  EXPECT_EQ(0, vb->GetData()[15]);
  // A zero-sized buffer, and an index buffer with a non-index format, are both refused.
  EXPECT_EQ(nullptr, dev->CreateVertexBuffer(0, 0));
  EXPECT_EQ(nullptr, dev->CreateIndexBuffer(16, 0, zpFormat::A8R8G8B8));
  const zpVertexElement bad[] = {{16, 0, zpDeclType::Float3, zpDeclUsage::Position, 0}};
  EXPECT_EQ(nullptr, dev->CreateVertexDeclaration(bad, 1)) << "stream 16 does not exist";
  // Cube faces must be square, so 16 x 8 is refused; a zero width is refused too.
  EXPECT_EQ(nullptr, dev->CreateTexture(zpTextureType::Cube, 16, 8, 1, zpFormat::A8R8G8B8, 0));
  EXPECT_EQ(nullptr, dev->CreateTexture(zpTextureType::Texture2D, 0, 8, 1, zpFormat::A8R8G8B8, 0));
}

TEST_F(GLDeviceTest, WriteOnlyBuffersLiveOnTheDeviceAlone) {
  std::unique_ptr<zpVertexBuffer> vb(dev->CreateVertexBuffer(64, zpUsageWriteOnly));
  ASSERT_NE(nullptr, vb);
  // No copy in memory: reading back goes through a read-only lock.
  EXPECT_FALSE(vb->HasShadow());
  EXPECT_EQ(nullptr, vb->GetData()) << "no second copy in memory";
  // A first, partial lock: the rest of the buffer reads as zeroes.
  uint8_t* p = static_cast<uint8_t*>(vb->Lock(16, 16, zpLockDiscard));
  ASSERT_NE(nullptr, p);
  std::memset(p, 0xab, 16);
  vb->Unlock();
  // Lock(0, 0) with read-only maps the whole buffer.
  const uint8_t* all = static_cast<const uint8_t*>(vb->Lock(0, 0, zpLockReadOnly));
  ASSERT_NE(nullptr, all);
  EXPECT_EQ(0, all[15]);
  EXPECT_EQ(0xab, all[16]);
  EXPECT_EQ(0xab, all[31]);
  EXPECT_EQ(0, all[32]);
  vb->Unlock();
  // A later lock without discard sees what the device holds and changes only its range.
  p = static_cast<uint8_t*>(vb->Lock(30, 4, 0));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0xab, p[0]);
  EXPECT_EQ(0, p[2]);
  p[2] = 0x11;
  vb->Unlock();
  // Byte 32 took the new value, and byte 16 kept the first fill.
  all = static_cast<const uint8_t*>(vb->Lock(0, 0, zpLockReadOnly));
  EXPECT_EQ(0x11, all[32]);
  EXPECT_EQ(0xab, all[16]);
  vb->Unlock();
  // A buffer never written reads as zeroes.
  std::unique_ptr<zpIndexBuffer> ib(dev->CreateIndexBuffer(8, zpUsageWriteOnly, zpFormat::Index16));
  ASSERT_NE(nullptr, ib);
  const uint8_t* z = static_cast<const uint8_t*>(ib->Lock(0, 0, zpLockReadOnly));
  ASSERT_NE(nullptr, z);
  EXPECT_EQ(0, z[0] | z[7]);
  ib->Unlock();
}

TEST_F(GLDeviceTest, ProgramCompileErrorsComeBackAsText) {
  std::string log;
  EXPECT_EQ(nullptr, dev->CreateProgram("#version 330 core\nvoid main() { nonsense; }\n", kColorFS, &log));
  // The log names the failing stage, here the vertex shader.
  EXPECT_NE(std::string::npos, log.find("vertex shader")) << log;
}

TEST_F(GLDeviceTest, ResetResizesTheBackBufferAndEndsASimulatedLoss) {
  EXPECT_EQ(zpDeviceState::Ok, dev->TestCooperativeLevel());
  // The first query after the simulated loss reports Lost, the next NotReset, and only Reset
  // returns the device to Ok.
  dev->SimulateDeviceLoss(1);
  EXPECT_EQ(zpDeviceState::Lost, dev->TestCooperativeLevel());
  EXPECT_EQ(zpDeviceState::NotReset, dev->TestCooperativeLevel());
  // Starts from the current parameters so only the size changes.
  zpPresentParams pp = dev->GetPresentParams();
  pp.width = 40;
  pp.height = 20;
  ASSERT_TRUE(dev->Reset(pp));
  EXPECT_EQ(zpDeviceState::Ok, dev->TestCooperativeLevel());
  EXPECT_EQ(40, dev->GetBackBuffer()->GetWidth());
  // The back buffer and the viewport both take the new 40 x 20 size.
  EXPECT_EQ(20, dev->GetViewport().height);
  ClearAll(kBlue);
  zpImage img;
  // A float read-back: channel 2 (blue) is 1 and channel 0 (red) is 0 at the last pixel, (39,19).
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::RGBA32F));
  EXPECT_EQ(40, img.width);
  float c[4];
  img.GetRGBA(39, 19, c);
  EXPECT_FLOAT_EQ(1.0f, c[2]);
  EXPECT_FLOAT_EQ(0.0f, c[0]);
}

}  // namespace

// A texture deleted while it is bound to stages is unbound first, while it
// is still whole (under UBSan a late unbind through the dying object fails).
TEST_F(GLDeviceTest, DeletingABoundTextureUnbindsIt) {
  // A raw pointer, bound on two stages and then deleted directly.
  zpTexture* tex = dev->CreateTexture(zpTextureType::Texture2D, 4, 4, 1, zpFormat::A8R8G8B8, 0);
  ASSERT_NE(nullptr, tex);
  dev->SetTexture(0, tex);
  dev->SetTexture(3, tex);
  delete tex;
  // After the delete, both stages report no texture.
  EXPECT_EQ(nullptr, dev->GetTexture(0));
  EXPECT_EQ(nullptr, dev->GetTexture(3));
}
