// zD3D9Font: fonts through FreeType, drawn from a glyph atlas on the device.
#include "gfx2/zd3d9font.h"

#include <cstring>

#include "gfx2/zd3d9server.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zD3D9Font, zd3d9font, "zfont2")

namespace {

// Positions come in pixels. zpFontViewport holds the viewport's origin and size, and y is flipped
// so that it grows downward. With viewport (0,0,800,600), the point (400,150) goes to clip (0,
// 0.5).
const char* const kVertexShader =
    "#version 330\n"
    "in vec2 zpPosition;\n"
    "in vec2 zpTexCoord0;\n"
    "uniform vec4 zpFontViewport;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  vec2 p = (zpPosition - zpFontViewport.xy) / zpFontViewport.zw;\n"
    "  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);\n"
    "  uv = zpTexCoord0;\n"
    "}\n";

// The colour comes from the uniform, and the atlas supplies only coverage, which scales the
// uniform's alpha.
const char* const kFragmentShader =
    "#version 330\n"
    "uniform sampler2D zpFontAtlas;\n"
    "uniform vec4 zpFontColor;\n"
    "in vec2 uv;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  color = vec4(zpFontColor.rgb, zpFontColor.a * texture(zpFontAtlas, uv).a);\n"
    "}\n";

// The render states the drawing sets, with their values.
const struct {
  zpRS state;
  uint32_t value;
} kTextStates[] = {
    {zpRS::AlphaBlendEnable, 1},
    {zpRS::SrcBlend, uint32_t(zpBlend::SrcAlpha)},
    {zpRS::DestBlend, uint32_t(zpBlend::InvSrcAlpha)},
    {zpRS::BlendOp, uint32_t(zpBlendOp::Add)},
    {zpRS::SeparateAlphaBlendEnable, 0},
    {zpRS::ZEnable, 0},
    {zpRS::ZWriteEnable, 0},
    {zpRS::CullMode, uint32_t(zpCull::None)},
    {zpRS::StencilEnable, 0},
    {zpRS::AlphaTestEnable, 0},
    {zpRS::ColorWriteEnable, 0xf},
    {zpRS::FillMode, uint32_t(zpFill::Solid)},
    {zpRS::ClipPlaneEnable, 0},
};
// The count follows the table, so adding a state needs no other change.
const int kNumTextStates = int(sizeof(kTextStates) / sizeof(kTextStates[0]));

// The sampler states pair by index with the values below, and kNumSamplerStates must match the
// length of both arrays.
const zpSS kSamplerStates[] = {zpSS::AddressU, zpSS::AddressV, zpSS::MagFilter, zpSS::MinFilter, zpSS::MipFilter};
const uint32_t kSamplerValues[] = {uint32_t(zpAddress::Clamp), uint32_t(zpAddress::Clamp), uint32_t(zpFilter::Point),
                                   uint32_t(zpFilter::Point), uint32_t(zpFilter::None)};
const int kNumSamplerStates = 5;

}  // namespace

// An atlasVersion of -1 means no atlas has been uploaded, so the first draw uploads it.
zD3D9Font::zD3D9Font()
    : refGfxServer("/sys/servers/gfx"),
      d3dFont(nullptr),
      atlasTexture(nullptr),
      atlasVersion(-1),
      program(nullptr),
      declaration(nullptr),
      vertexBuffer(nullptr) {}

zD3D9Font::~zD3D9Font() {
  if (this->IsLoaded()) this->Unload();
  this->ReleaseDeviceObjects();
}

zpFont* zD3D9Font::GetD3DFont() {
  z_assert(this->d3dFont);
  return this->d3dFont;
}

// The font file is registered before zpFont::Create so its face is among those Create can choose
// from. The height is the description's height times the server's font scale, cut to an int and
// raised to the server's minimum. For example, 16 at scale 1.5 gives 24.
bool zD3D9Font::LoadResource() {
  z_assert(Unloaded == this->GetState());
  z_assert(0 == this->d3dFont);
  zD3D9Server* gfx = this->refGfxServer.get();
  const char* file = this->fontDesc.GetFilename();
  if (file) {
    const zString path = zFileServer2::Instance()->ManglePath(file);
    if (!zpFont::AddFontFile(path.Get())) {
      // A font file that cannot be registered leaves the system fonts to choose from.
      z_printf("zD3D9Font: could not register font file '%s'\n", path.Get());
    }
  }
  zpFontParams params;
  params.face = this->fontDesc.GetTypeFace();
  params.weight = zFontDesc::WeightToGdi(this->fontDesc.GetWeight());
  int h = int(float(this->fontDesc.GetHeight()) * gfx->GetFontScale());
  // Compared as signed numbers: a negative height takes the minimum too.
  if (h < gfx->GetFontMinHeight()) h = gfx->GetFontMinHeight();
  params.height = h;
  params.italic = this->fontDesc.GetItalic();
  params.antiAliased = this->fontDesc.GetAntiAliased();
  std::string err;
  this->d3dFont = zpFont::Create(params, &err);
  if (!this->d3dFont) {
    z_printf("D3DXCreateFont() failed! %s\n", err.c_str());
    // A failed create takes back the file registration made above.
    if (file) zpFont::RemoveFontFile(zFileServer2::Instance()->ManglePath(file).Get());
    return false;
  }
  this->SetState(Valid);
  return true;
}

// The server stops using this font before it is deleted, so it keeps no pointer to a freed font.
// Then the device objects, the font and the file registration are released in turn.
void zD3D9Font::UnloadResource() {
  z_assert(Unloaded != this->GetState());
  z_assert(this->d3dFont);
  zD3D9Server* gfx = this->refGfxServer.getunsafe();
  if (gfx && gfx->GetFont() == static_cast<zFont2*>(this)) gfx->SetFont(nullptr);
  this->ReleaseDeviceObjects();
  delete this->d3dFont;
  this->d3dFont = nullptr;
  const char* file = this->fontDesc.GetFilename();
  if (file) zpFont::RemoveFontFile(zFileServer2::Instance()->ManglePath(file).Get());
  this->SetState(Unloaded);
}

// Only the device objects are dropped. The font stays, and CreateDeviceObjects rebuilds them on
// the next draw after OnRestored.
void zD3D9Font::OnLost() {
  if (this->d3dFont) {
    z_assert(Lost != this->GetState());
    this->ReleaseDeviceObjects();
    this->SetState(Lost);
  }
}

void zD3D9Font::OnRestored() {
  if (this->d3dFont) {
    z_assert(Lost == this->GetState());
    this->SetState(Valid);
  }
}

// Resetting atlasVersion makes the next CreateDeviceObjects upload the atlas again.
void zD3D9Font::ReleaseDeviceObjects() {
  delete this->atlasTexture;
  this->atlasTexture = nullptr;
  this->atlasVersion = -1;
  delete this->vertexBuffer;
  this->vertexBuffer = nullptr;
  delete this->declaration;
  this->declaration = nullptr;
  delete this->program;
  this->program = nullptr;
}

// Builds each missing piece: the program, then the declaration, then the atlas texture. The
// texture is recreated when the font's atlas size changes, and refilled when the font's atlas
// version differs from the uploaded one.
bool zD3D9Font::CreateDeviceObjects(zpDevice* dev) {
  if (!this->program) {
    std::string log;
    this->program = dev->CreateProgram(kVertexShader, kFragmentShader, &log);
    if (!this->program) {
      z_printf("zD3D9Font: text shader failed: %s\n", log.c_str());
      return false;
    }
  }
  if (!this->declaration) {
    // Each vertex is two floats of position at byte 0 and two of texture coordinate at byte 8,
    // which is the 16-byte stride used by DrawQuads.
    const zpVertexElement elems[2] = {{0, 0, zpDeclType::Float2, zpDeclUsage::Position, 0},
                                      {0, 8, zpDeclType::Float2, zpDeclUsage::TexCoord, 0}};
    this->declaration = dev->CreateVertexDeclaration(elems, 2);
    if (!this->declaration) return false;
  }
  zpFont* font = this->d3dFont;
  if (this->atlasTexture && (this->atlasTexture->GetWidth() != font->GetAtlasWidth() ||
                             this->atlasTexture->GetHeight() != font->GetAtlasHeight())) {
    delete this->atlasTexture;
    this->atlasTexture = nullptr;
  }
  if (!this->atlasTexture) {
    this->atlasTexture =
        dev->CreateTexture(zpTextureType::Texture2D, font->GetAtlasWidth(), font->GetAtlasHeight(), 1, zpFormat::A8, 0);
    if (!this->atlasTexture) return false;
    this->atlasVersion = -1;
  }
  if (this->atlasVersion != font->GetAtlasVersion()) {
    void* bits = nullptr;
    int pitch = 0;
    // If Lock fails, atlasVersion stays behind and the next call tries again, while this draw uses
    // the old contents.
    if (this->atlasTexture->Lock(0, 0, zpLockDiscard, bits, pitch)) {
      const std::vector<uint8_t>& src = font->GetAtlas();
      // Rows are copied one at a time because the texture's pitch can be wider than the atlas row.
      for (int y = 0; y < font->GetAtlasHeight(); y++) {
        std::memcpy(static_cast<uint8_t*>(bits) + size_t(y) * size_t(pitch),
                    src.data() + size_t(y) * size_t(font->GetAtlasWidth()), size_t(font->GetAtlasWidth()));
      }
      this->atlasTexture->Unlock(0, 0);
      this->atlasVersion = font->GetAtlasVersion();
    }
  }
  return true;
}

// With zpTextCalcRect the text is only laid out and measured. Otherwise the quads are drawn.
// Either way the height from Layout is returned, even when there is no device, no quads, or the
// device objects can't be made.
int zD3D9Font::DrawText(const char* text, int count, zpRect& rect, unsigned format, uint32_t argb) {
  zpFont* font = this->GetD3DFont();
  if (format & zpTextCalcRect) return font->Layout(text, count, rect, format, nullptr);
  std::vector<zpGlyphQuad> quads;
  const int height = font->Layout(text, count, rect, format, &quads);
  zD3D9Server* gfx = this->refGfxServer.get();
  zpDevice* dev = gfx->GetDevice();
  if (!dev || quads.empty()) return height;
  if (!this->CreateDeviceObjects(dev)) return height;
  this->DrawQuads(dev, quads, argb);
  return height;
}

// Writes each glyph as two triangles of six vertices, with four floats per vertex, into the
// dynamic buffer, and draws them in one call. The device state it changes is saved and restored
// around the draw.
void zD3D9Font::DrawQuads(zpDevice* dev, const std::vector<zpGlyphQuad>& quads, uint32_t argb) {
  // Each quad takes 6 × 4 × 4 = 96 bytes. For example, 100 quads need 9600 bytes.
  const unsigned bytes = unsigned(quads.size() * 6 * 4 * sizeof(float));
  if (!this->vertexBuffer || this->vertexBuffer->GetSize() < bytes) {
    delete this->vertexBuffer;
    // The new buffer is at least 4096 bytes, or twice the need, so text that grows a little
    // doesn't reallocate. 9600 bytes gives a 19200-byte buffer.
    this->vertexBuffer = dev->CreateVertexBuffer(bytes < 4096 ? 4096 : bytes * 2, zpUsageDynamic | zpUsageWriteOnly);
    if (!this->vertexBuffer) return;
  }
  float* v = static_cast<float*>(this->vertexBuffer->Lock(0, bytes, zpLockDiscard));
  if (!v) return;
  for (const zpGlyphQuad& q : quads) {
    const float corners[6][4] = {{q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y0, q.u1, q.v0}, {q.x1, q.y1, q.u1, q.v1},
                                 {q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y1, q.u1, q.v1}, {q.x0, q.y1, q.u0, q.v1}};
    std::memcpy(v, corners, sizeof(corners));
    // Advances past the 24 floats that one quad takes.
    v += 24;
  }
  this->vertexBuffer->Unlock();

  // Keep what the drawing changes.
  uint32_t savedStates[kNumTextStates];
  for (int i = 0; i < kNumTextStates; i++) {
    savedStates[i] = dev->GetRenderState(kTextStates[i].state);
    dev->SetRenderState(kTextStates[i].state, kTextStates[i].value);
  }
  uint32_t savedSamplers[kNumSamplerStates];
  for (int i = 0; i < kNumSamplerStates; i++) {
    savedSamplers[i] = dev->GetSamplerState(0, kSamplerStates[i]);
    dev->SetSamplerState(0, kSamplerStates[i], kSamplerValues[i]);
  }
  zpProgram* savedProgram = dev->GetProgram();
  zpVertexDeclaration* savedDecl = dev->GetVertexDeclaration();
  zpVertexBuffer* savedVB = dev->GetStreamSource(0);
  const unsigned savedOffset = dev->GetStreamOffset(0);
  const unsigned savedStride = dev->GetStreamStride(0);
  zpTexture* savedTex = dev->GetTexture(0);

  const zpViewport& vp = dev->GetViewport();
  // Sizes are raised to at least 1 because the vertex shader divides by them.
  const float viewport[4] = {float(vp.x), float(vp.y), float(vp.width > 0 ? vp.width : 1), float(vp.height > 0 ? vp.height : 1)};
  // Unpacks ARGB into the RGBA order the shader expects. For example, 0x80FF0000 gives red 1,
  // green 0, blue 0 and alpha about 0.502.
  const float color[4] = {float((argb >> 16) & 0xff) / 255.0f, float((argb >> 8) & 0xff) / 255.0f,
                          float(argb & 0xff) / 255.0f, float((argb >> 24) & 0xff) / 255.0f};
  const int vpIndex = this->program->FindUniform("zpFontViewport");
  const int colorIndex = this->program->FindUniform("zpFontColor");
  if (vpIndex >= 0) this->program->SetFloats(vpIndex, viewport, 4);
  if (colorIndex >= 0) this->program->SetFloats(colorIndex, color, 4);
  dev->SetProgram(this->program);
  dev->SetVertexDeclaration(this->declaration);
  dev->SetStreamSource(0, this->vertexBuffer, 0, 16);
  dev->SetTexture(0, this->atlasTexture);
  // Two triangles for each quad.
  dev->DrawPrimitive(zpPrimitive::TriangleList, 0, unsigned(quads.size() * 2));

  // Put it all back.
  dev->SetTexture(0, savedTex);
  // A stream that was already bound to this font's buffer is left unbound instead of restored, so
  // after the call the device refers only to buffers it had before.
  dev->SetStreamSource(0, savedVB == this->vertexBuffer ? nullptr : savedVB, savedOffset, savedStride);
  dev->SetVertexDeclaration(savedDecl);
  dev->SetProgram(savedProgram);
  for (int i = 0; i < kNumSamplerStates; i++) dev->SetSamplerState(0, kSamplerStates[i], savedSamplers[i]);
  for (int i = 0; i < kNumTextStates; i++) dev->SetRenderState(kTextStates[i].state, savedStates[i]);
}
