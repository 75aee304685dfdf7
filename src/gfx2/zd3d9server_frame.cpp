// zD3D9Server: the frame protocol on the device, clearing, camera, viewport
// and the frame statistics.
#include "gfx2/zd3d9server.h"
#include "gfx2/zshader2.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"

namespace {

// A colour component 0..1 as a byte (times 255, truncated; out-of-range values are clamped first).
uint32_t FrameColorByte(float c) {
  // The negated test also sends NaN to 0, since every comparison with NaN is false.
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return uint32_t(c * 255.0f);
}

double Now() {
  // With no kernel server or no time server the time is 0, so the shader time parameter and the
  // frame statistics then see a constant clock.
  zTimeServer* ts = kernelServer ? kernelServer->GetTimeServer() : nullptr;
  return ts ? ts->GetTime() : 0.0;
}

}  // namespace

bool zD3D9Server::BeginFrame() {
  if (!zGfxServer2::BeginFrame()) return false;
  // The base BeginFrame has already opened the frame, so a failed device reset must clear
  // inBeginFrame again before reporting failure.
  if (!this->TestResetDevice()) {
    this->inBeginFrame = false;
    return false;
  }
  this->UpdateCursor();
  this->UpdateTimeParam();
  return true;
}

void zD3D9Server::UpdateTimeParam() {
  // The time parameter is set once per frame on the shared shader; without a shared shader nothing
  // happens.
  zShader2* shared = this->refSharedShader.getunsafe();
  if (shared) shared->SetFloat(zShaderState::Time, float(Now()));
}

void zD3D9Server::UpdateScreenSizeParams() {
  zShader2* shared = this->refSharedShader.getunsafe();
  if (!shared) return;
  const vector2 size = this->GetRenderTargetSize();
  shared->SetVector4(zShaderState::DisplayResolution, vector4(size.x, size.y, 0.0f, 0.0f));
  // HalfPixelSize is half a texel in texture coordinates, e.g. a 1024x768 target gives 0.5/1024 ≈
  // 0.000488 and 0.5/768 ≈ 0.000651.
  shared->SetVector4(zShaderState::HalfPixelSize, vector4(0.5f / size.x, 0.5f / size.y, 0.0f, 0.0f));
}

bool zD3D9Server::BeginScene() {
  z_assert(this->displayOpen);
  if (!zGfxServer2::BeginScene()) return false;
  z_assert(this->d3d9Device);
  // Screen size parameters are refreshed each scene because the current render target, and with it
  // the size, may have changed since the last scene.
  this->UpdateScreenSizeParams();
  // BeginScene of the base marked the scene open; the device decides.
  this->inBeginScene = false;
  if (!this->d3d9Device->BeginScene()) {
    z_printf("zD3D9Server: BeginScene() on d3d device failed!\n");
    return false;
  }
  this->inBeginScene = true;
  return true;
}

void zD3D9Server::EndScene() {
  // Pending batched geometry must reach the device before the scene is closed.
  this->FlushDrawBatch();
  z_assert(this->inBeginScene);
  z_assert(this->d3d9Device);
  if (!this->d3d9Device->EndScene()) z_printf("EndScene() on D3D device failed!\n");
  zGfxServer2::EndScene();
}

void zD3D9Server::PresentScene() {
  // Presenting requires the scene to have been ended first; overlays are drawn after EndScene and
  // before Present.
  z_assert(!this->inBeginScene);
  z_assert(this->d3d9Device);
  this->DrawOverlays();
  if (!this->d3d9Device->Present()) z_printf("zD3D9Server::PresentScene(): failed to present scene!\n");
  zGfxServer2::PresentScene();
}

void zD3D9Server::EndFrame() {
  this->UpdateStatistics();
  zGfxServer2::EndFrame();
}

void zD3D9Server::UpdateStatistics() {
  const double now = Now();
  double dt = now - this->lastFrameTime;
  // Clamping dt avoids a division by zero when two frames share a timestamp; dt of 0 then reports
  // 1,000,000 fps.
  const double minDt = double(1.0e-6f);
  if (dt <= minDt) dt = minDt;
  if (this->watchFPS.isvalid()) this->watchFPS->SetF(float(1.0 / dt));
  this->lastFrameTime = now;
  if (this->watchNumPrimitives.isvalid()) this->watchNumPrimitives->SetI(this->numPrimitives);
  if (this->watchNumDrawCalls.isvalid()) this->watchNumDrawCalls->SetI(this->numDrawCalls);
  if (this->watchNumRenderStateChanges.isvalid()) {
    this->watchNumRenderStateChanges->SetI(this->numRenderStateChanges);
  }
  if (this->watchNumTextureChanges.isvalid()) this->watchNumTextureChanges->SetI(this->numTextureChanges);
  // Counters are reset after publishing, so each watch shows the totals of the frame just
  // finished.
  this->numPrimitives = 0;
  this->numDrawCalls = 0;
  this->numRenderStateChanges = 0;
  this->numTextureChanges = 0;
}

void zD3D9Server::Clear(int bufferTypes, float red, float green, float blue, float alpha, float z, int stencil) {
  this->FlushDrawBatch();
  if (!this->d3d9Device) return;
  unsigned flags = 0;
  if (bufferTypes & ColorBuffer) flags |= zpClearTarget;
  if (bufferTypes & DepthBuffer) flags |= zpClearZBuffer;
  // Stencil is only cleared when the depth-stencil format actually has stencil bits; otherwise the
  // flag is dropped.
  if ((bufferTypes & StencilBuffer) && zpFormatStencilBits(this->presentParams.depthStencilFormat) > 0) {
    flags |= zpClearStencil;
  }
  // Example: red 1, green 0.5, blue 0, alpha 1 gives bytes FF, 7F (127.5 truncated), 00, FF, so
  // argb is 0xFFFF7F00.
  const uint32_t argb = (FrameColorByte(alpha) << 24) | (FrameColorByte(red) << 16) | (FrameColorByte(green) << 8) | FrameColorByte(blue);
  this->d3d9Device->Clear(flags, argb, z, uint32_t(stencil));
}

void zD3D9Server::SetCamera(const zCamera2& cam) {
  zGfxServer2::SetCamera(cam);
  if (this->d3d9Device) {
    this->SetTransform(Projection, this->camera.GetProjection());
    // Shadow volumes are drawn with the camera's own projection: their far caps at infinity
    // stay inside the depth range through depth clamping in the shadow effect, not through
    // an infinite far plane, so the volumes' depths match the scene's exactly.
    this->SetTransform(Shadow, this->camera.GetProjection());
  }
}

void zD3D9Server::SetViewport(const Viewport& vp) {
  zGfxServer2::SetViewport(vp);
  if (this->d3d9Device) {
    zpViewport dvp;
    // Fractional viewport positions and sizes are truncated toward zero.
    dvp.x = int(vp.x);
    dvp.y = int(vp.y);
    dvp.width = int(vp.width);
    dvp.height = int(vp.height);
    dvp.minZ = vp.nearZ;
    dvp.maxZ = vp.farZ;
    this->d3d9Device->SetViewport(dvp);
  }
}

vector2 zD3D9Server::GetRenderTargetSize() const {
  if (this->d3d9Device) {
    const zpSurface* rt = this->d3d9Device->GetRenderTarget(0);
    // An offscreen render target reports its own size; the back buffer or no target falls back to
    // the display mode size.
    if (rt && rt != this->backBufferSurface) return vector2(float(rt->GetWidth()), float(rt->GetHeight()));
  }
  const zDisplayMode2& mode = this->windowHandler.GetDisplayMode();
  return vector2(float(mode.GetWidth()), float(mode.GetHeight()));
}
