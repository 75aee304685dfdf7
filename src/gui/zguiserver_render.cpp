// zGuiServer: drawing. The widgets' quads are batched into one shared
// dynamic mesh per pass of the GUI shader and flushed on texture or colour
// changes, on a full buffer and before every text.
#include <cmath>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zshader2.h"
#include "gfx2/ztexture2.h"
#include "gui/zguibrush.h"
#include "gui/zguidragbox.h"
#include "gui/zguiresource.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguitooltip.h"
#include "gui/zguiwindow.h"
#include "kernel/zkernelserver.h"

namespace {

// Floats per vertex: position, normal, uv.
const int kVertexWidth = 8;

// Coord | Normal | Uv0.
const int kVertexComponents = 7;

// Writes one vertex.
inline float* PutVertex(float* p, float x, float y, float u, float v) {
  // Maps a GUI point with x and y in 0..1 and y growing downward into a unit square centred on the
  // origin with y growing upward: (0,0) becomes (-0.5, 0.5) and (1,1) becomes (0.5, -0.5).
  // ComputeGuiModelMatrix then stretches that square over the view. z is 0 and the normal is
  // (0,0,1). The returned pointer lies one vertex further on, so calls can be chained.
  p[0] = x - 0.5f;
  p[1] = -(y - 0.5f);
  p[2] = 0.0f;
  p[3] = 0.0f;
  p[4] = 0.0f;
  p[5] = 1.0f;
  p[6] = u;
  p[7] = v;
  return p + kVertexWidth;
}

}  // namespace

// Gives out the GUI shader without creating or loading it. Only ValidateDrawResources does that,
// and it runs at the start of Render.
zShader2* zGuiServer::GetShader() const { return this->refShader.getunsafe(); }

// Render calls this every frame. Each step acts only when its resource is missing or not loaded,
// so after the first frame the calls do no work.
void zGuiServer::ValidateDrawResources() {
  if (!this->dynMesh.IsValid()) {
    // A triangle list, to match the two triangles per quad that DrawTexture writes.
    this->dynMesh.Initialize(zGfxServer2::TriangleList, kVertexComponents, 0, false, true);
  }
  if (!this->refShader.isvalid()) {
    zShader2* shd = zGfxServer2::Instance()->NewShader(nullptr);
    z_assert(shd);
    shd->SetFilename(zString("shaders:gui.fx"));
    this->refShader.set(shd);
  }
  zShader2* shd = this->refShader.get();
  // A shader that fails to load stops here on the assertion and is never used half-loaded.
  if (!shd->IsLoaded()) {
    const bool guiShaderLoaded = shd->Load();
    z_assert(guiShaderLoaded);
  }
}

// Finds the rectangle in view space that covers the screen. Each corner goes from GUI coordinates
// to device coordinates: x=0 gives cx=-1 and x=1 gives cx=+1. The result is multiplied as a row
// vector by the inverse projection, with no divide by w, and scaled by 1.1 times the near-plane
// distance. The unit square from PutVertex is scaled by b - a and moved to the midpoint. Its
// vertex (-0.5, 0.5), which is GUI (0,0), therefore lands on x of a and y of b, and y of b comes
// from cy=+1, the top edge.
matrix44 zGuiServer::ComputeGuiModelMatrix() {
  zGfxServer2* gfx = zGfxServer2::Instance();
  matrix44 invProj = gfx->GetTransform(zGfxServer2::Projection);
  invProj.Invert();
  const float nearScale = gfx->GetCamera().GetNearPlane() * 1.1f;
  auto toView = [&](float x, float y) {
    const float cx = 2.0f * (x - 0.5f);
    const float cy = 2.0f * (y - 0.5f);
    const float cz = 1.0f;
    vector3 p;
    p.x = cx * invProj.m[0][0] + cy * invProj.m[1][0] + cz * invProj.m[2][0] + invProj.m[3][0];
    p.y = cx * invProj.m[0][1] + cy * invProj.m[1][1] + cz * invProj.m[2][1] + invProj.m[3][1];
    p.z = cx * invProj.m[0][2] + cy * invProj.m[1][2] + cz * invProj.m[2][2] + invProj.m[3][2];
    return p * nearScale;
  };
  const vector3 a = toView(0.0f, 0.0f);
  const vector3 b = toView(1.0f, 1.0f);
  matrix44 m;
  m.Scale(b - a);
  m.Translate((a + b) * 0.5f);
  return m;
}

void zGuiServer::Render() {
  // The profilers are cleared before the early return. A frame with no root window therefore
  // reports zero time rather than the previous frame's totals.
  this->profDrawBrush.ResetAccum();
  this->profDrawTexture.ResetAccum();
  this->profDrawText.ResetAccum();
  zGuiWindow* root = this->refCurrentRootWindow.getunsafe();
  // Nothing has been pushed or set at this point, so returning leaves the device as it was.
  if (!root) return;

  this->ValidateDrawResources();
  zGfxServer2* gfx = zGfxServer2::Instance();
  const matrix44 model = this->ComputeGuiModelMatrix();
  // An identity view lets the model matrix alone place the quads in view space.
  // ComputeGuiModelMatrix builds that matrix in view space.
  gfx->PushTransform(zGfxServer2::View, matrix44());
  gfx->PushTransform(zGfxServer2::Model, model);

  // Restored after the passes, so the caller's shader survives the GUI drawing.
  zShader2* savedShader = gfx->GetShader();
  zShader2* shader = this->refShader.get();
  gfx->SetShader(shader);
  // The whole widget tree, tooltip and drag box are drawn once for each pass the shader reports.
  const int numPasses = shader->Begin(false);
  for (int pass = 0; pass < numPasses; pass++) {
    shader->BeginPass(pass);
    this->curPass = pass;
    // With no current texture, the first DrawTexture of every pass sees a texture change, flushes
    // and binds its texture.
    this->curTexture = nullptr;
    this->curColor = vector4(0.0f, 0.0f, 0.0f, 0.0f);
    this->curNumVertices = 0;
    // Opens the batch that DrawTexture writes into. A non-null curVertexPointer also marks "inside
    // a pass" for DrawTexture and EndLines.
    this->dynMesh.BeginNonIndexed(this->curVertexPointer, this->curMaxNumVertices);

    // The root window may drop itself while drawing (a frame command, say).
    if ((root = this->refCurrentRootWindow.getunsafe())) root->Render();

    if (zGuiToolTip* tip = this->refToolTip.getunsafe()) {
      // A tooltip that no widget asked for during this pass is hidden. The flag is cleared after
      // each pass, so a widget must ask again every time it renders.
      if (tip->IsShown() && !this->toolTipRequested) tip->Hide();
      tip->Render();
      this->toolTipRequested = false;
    }
    // The drag box is drawn last in the pass, after the windows and the tooltip.
    if (zGuiDragBox* box = this->refDragBox.getunsafe()) box->Render();

    // Draws whatever is still batched. Clearing the pointer makes any later DrawTexture return
    // without writing.
    this->dynMesh.EndNonIndexed(this->curNumVertices);
    this->curVertexPointer = nullptr;
    this->curNumVertices = 0;
    shader->EndPass();
  }
  shader->End();
  gfx->SetShader(savedShader);
  gfx->PopTransform(zGfxServer2::Model);
  gfx->PopTransform(zGfxServer2::View);

  // Runs once per frame, after every pass has drawn.
  if (zGuiSkin* skin = this->refSkin.getunsafe()) skin->UnloadUntouchedBrushes();
}

void zGuiServer::BeginLines() {
  // Quads batched so far are drawn before the lines, so the drawing order is kept.
  this->FlushBatch();
  zGfxServer2::Instance()->BeginLines();
}

void zGuiServer::EndLines() {
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->EndLines();
  // The lines ran their own effect: the GUI pass is begun again so that its program and states are the
  // device's for the next quads, which set their texture and colour afresh.
  zShader2* shader = this->refShader.getunsafe();
  if (shader && this->curVertexPointer) {
    gfx->SetShader(shader);
    shader->EndPass();
    shader->BeginPass(this->curPass);
    this->curTexture = nullptr;
    this->curColor = vector4(0.0f, 0.0f, 0.0f, 0.0f);
  }
}

// Submits the written vertices. With the count back at 0, the next quad is written from the start
// of curVertexPointer. An empty batch submits nothing.
void zGuiServer::FlushBatch() {
  if (this->curNumVertices > 0) {
    this->dynMesh.SwapNonIndexed(this->curNumVertices, this->curVertexPointer);
    this->curNumVertices = 0;
  }
}

void zGuiServer::DrawTexture(const rectangle& r, const rectangle& uvRect, const vector4& color, zTexture2* tex) {
  this->profDrawTexture.StartAccum();
  z_assert(tex);
  // Outside a pass there is no batch to write into; a texture that is not
  // loaded (a render target not made yet) cannot be bound and draws nothing.
  if (!this->curVertexPointer || !tex->IsLoaded()) {
    this->profDrawTexture.StopAccum();
    return;
  }
  // The global colour scales every channel. For example, a colour alpha of 0.5 with a global alpha
  // of 0.5 gives 0.25.
  const vector4 quadColor(color.x * this->globalColor.x, color.y * this->globalColor.y,
                          color.z * this->globalColor.z, color.w * this->globalColor.w);

  bool flush = false;
  if (this->curTexture && this->curTexture != tex) flush = true;
  // Flushes as soon as one more quad would reach the capacity. With 600 slots and 594 written, 600
  // >= 600 flushes first.
  if (this->curNumVertices + 6 >= this->curMaxNumVertices) flush = true;
  const bool texChanged = (tex != this->curTexture);
  if (texChanged) {
    this->curTexture = tex;
    flush = true;
  }
  // A per-channel tolerance of 0.001 keeps near-equal colours in one batch.
  const bool colorChanged = std::fabs(quadColor.x - this->curColor.x) > 0.001f ||
                            std::fabs(quadColor.y - this->curColor.y) > 0.001f ||
                            std::fabs(quadColor.z - this->curColor.z) > 0.001f ||
                            std::fabs(quadColor.w - this->curColor.w) > 0.001f;
  if (colorChanged) {
    this->curColor = quadColor;
    flush = true;
  }
  // The flush must come before the new texture and colour are set. Otherwise the quads already
  // batched would be drawn with them.
  if (flush) this->FlushBatch();

  zShader2* shader = this->refShader.get();
  // A parameter is set only when it changed and only when the shader uses it.
  if (texChanged && shader->IsParameterUsed(zShaderState::DiffMap0)) shader->SetTexture(zShaderState::DiffMap0, tex);
  if (colorChanged && shader->IsParameterUsed(zShaderState::MatDiffuse)) {
    shader->SetVector4(zShaderState::MatDiffuse, this->curColor);
  }

  // Two triangles, (x0,y0)(x1,y0)(x1,y1) and (x0,y0)(x1,y1)(x0,y1). v is mirrored: with uvRect
  // (0,0)-(1,0.25), the top edge gets v=0.75 and the bottom edge gets v=1.
  const float x0 = r.corner0.x, y0 = r.corner0.y, x1 = r.corner1.x, y1 = r.corner1.y;
  const float ua = uvRect.corner0.x, va = uvRect.corner0.y, ub = uvRect.corner1.x, vb = uvRect.corner1.y;
  float* p = this->curVertexPointer + this->curNumVertices * kVertexWidth;
  p = PutVertex(p, x0, y0, ua, 1.0f - vb);
  p = PutVertex(p, x1, y0, ub, 1.0f - vb);
  p = PutVertex(p, x1, y1, ub, 1.0f - va);
  p = PutVertex(p, x0, y0, ua, 1.0f - vb);
  p = PutVertex(p, x1, y1, ub, 1.0f - va);
  PutVertex(p, x0, y1, ua, 1.0f - va);
  this->curNumVertices += 6;
  this->profDrawTexture.StopAccum();
}

void zGuiServer::DrawText(const char* text, const vector4& color, const rectangle& r, int flags) {
  this->profDrawText.StartAccum();
  // Pending quads are drawn first so that the text comes after them. Only alpha takes the global
  // colour; the text's RGB is left as given.
  this->FlushBatch();
  vector4 textColor = color;
  textColor.w *= this->globalColor.w;
  zGfxServer2::Instance()->DrawText(text, textColor, r, flags);
  this->profDrawText.StopAccum();
}

void zGuiServer::DrawBrush(const rectangle& r, zGuiBrush& brush) {
  this->profDrawBrush.StartAccum();
  // A brush with no name draws nothing.
  if (!brush.HasName()) {
    this->profDrawBrush.StopAccum();
    return;
  }
  zGuiResource* guiResource = brush.GetGuiResource();
  z_assert(guiResource);
  // The resource is loaded on first use and then drawn like any texture, with its own UV rectangle
  // and colour.
  if (!guiResource->IsValid()) guiResource->Load();
  this->DrawTexture(r, guiResource->GetUvRect(), guiResource->GetColor(), guiResource->GetTexture());
  this->profDrawBrush.StopAccum();
}

// Returns the brush's size as a fraction of the display. The UV extent is multiplied by the
// texture's pixel size and texelMappingRatio, then divided by the display size. For example, UV
// width 0.25, texture width 256, ratio 1 and display width 1024 give 0.0625.
vector2 zGuiServer::ComputeScreenSpaceBrushSize(const char* brushName) {
  zGuiBrush brush(brushName);
  zGuiResource* guiResource = brush.GetGuiResource();
  z_assert(guiResource);
  const rectangle& uv = guiResource->GetUvRect();
  const float w = float(guiResource->GetTextureWidth()) * this->texelMappingRatio;
  const float h = float(guiResource->GetTextureHeight()) * this->texelMappingRatio;
  return vector2(uv.Width() * w / this->displaySize.x, uv.Height() * h / this->displaySize.y);
}
