// zDShowServer: the film's frames over the finished frame. While a film with
// a picture plays, the server is an overlay of the graphics server: at every
// PresentScene it copies a new frame of the player into a texture of the
// film's size and draws it as a quad over its place in the client area.
#include <cstring>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "gfx2/zshader2.h"
#include "gfx2/ztexture2.h"
#include "platform/zpvideo.h"
#include "video/zdshowserver.h"

namespace {

const char* const kShaderName = "zdshowserver_video";
const char* const kShaderFile = "shaders:video.fx";
const char* const kQuadName = "zdshowserver_quad";

}  // namespace

// The quad mesh and the shader are created once and kept for later films; they are only loaded
// again when they are not loaded. A new texture of the film's size is made on every call and is
// released in ReleaseInterfaces. Resetting uploadedSerial to 0 keeps DrawOverlay from drawing
// until UploadFrame has copied a frame.
bool zDShowServer::CreateDrawResources(int width, int height) {
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (!gfx || width <= 0 || height <= 0) return false;

  if (!this->refQuadMesh.isvalid()) {
    zMesh2* mesh = gfx->NewMesh(kQuadName);
    if (!mesh) {
      z_printf("zDShowServer: no mesh for the film's quad\n");
      return false;
    }
    this->refQuadMesh = mesh;
  }
  zMesh2* mesh = this->refQuadMesh.get();
  if (!mesh->IsLoaded()) {
    mesh->SetUsage(zMesh2::WriteOnly);
    mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Uv0);
    mesh->SetNumVertices(4);
    mesh->SetNumIndices(6);
    if (!mesh->Load()) {
      z_printf("zDShowServer: could not create the film's quad\n");
      return false;
    }
  }

  if (!this->refShader.isvalid()) {
    zShader2* shader = gfx->NewShader(kShaderName);
    if (!shader) {
      z_printf("zDShowServer: no shader for the film\n");
      return false;
    }
    this->refShader = shader;
  }
  zShader2* shader = this->refShader.get();
  if (!shader->IsLoaded()) {
    shader->SetFilename(kShaderFile);
    if (!shader->Load()) {
      z_printf("zDShowServer: could not load '%s'; the film is not shown\n", kShaderFile);
      return false;
    }
  }

  zTexture2* tex = gfx->NewTexture(nullptr);
  if (!tex) {
    z_printf("zDShowServer: no texture for the film\n");
    return false;
  }
  tex->SetUsage(zTexture2::CreateEmpty | zTexture2::Dynamic);
  tex->SetType(zTexture2::TEXTURE_2D);
  tex->SetFormat(zTexture2::A8R8G8B8);
  tex->SetWidth((unsigned short)width);
  tex->SetHeight((unsigned short)height);
  tex->SetNumMipLevels(1);
  // On failure the texture is released and refTexture stays unset, so DrawOverlay draws nothing.
  if (!tex->Load()) {
    z_printf("zDShowServer: could not create a %dx%d texture for the film\n", width, height);
    tex->Release();
    return false;
  }
  this->refTexture = tex;
  this->uploadedSerial = 0;
  return true;
}

// Nothing is copied while the player's frame serial equals the last uploaded one. Rows are copied
// one at a time because the texture's pitch and the player's pitch can differ. Each row is the
// texture width times 4 bytes, which is one A8R8G8B8 pixel per 4 bytes, and the texture has the
// film's size.
void zDShowServer::UploadFrame() {
  zTexture2* tex = this->refTexture.getunsafe();
  if (!tex || !this->basicVideo) return;
  const int serial = this->basicVideo->GetFrameSerial();
  if (serial == this->uploadedSerial) return;
  int pitch = 0;
  const uint8_t* src = this->basicVideo->GetFrame(pitch);
  if (!src) return;
  zTexture2::LockInfo info;
  if (!tex->Lock(zTexture2::WriteOnly, 0, info)) return;
  const int rowBytes = tex->GetWidth() * 4;
  uint8_t* dst = static_cast<uint8_t*>(info.surfPointer);
  for (int row = 0; row < tex->GetHeight(); row++) {
    std::memcpy(dst + size_t(row) * size_t(info.surfPitch), src + size_t(row) * size_t(pitch), size_t(rowBytes));
  }
  tex->Unlock(0);
  this->uploadedSerial = serial;
}

void zDShowServer::DrawOverlay() {
  if (!this->basicVideo) return;
  // The film runs on: decode what is due at this frame's time.
  this->basicVideo->Update();
  this->UploadFrame();
  zGfxServer2* gfx = zGfxServer2::Singleton;
  zMesh2* mesh = this->refQuadMesh.getunsafe();
  zShader2* shader = this->refShader.getunsafe();
  zTexture2* tex = this->refTexture.getunsafe();
  // A serial of 0 means no frame has reached the texture yet.
  if (!gfx || !mesh || !shader || !tex || 0 == this->uploadedSerial) return;
  if (!mesh->IsLoaded() || !shader->IsLoaded() || !tex->IsLoaded()) return;

  // The back buffer's size maps the film's pixel rectangle into clip space (y up).
  const zDisplayMode2& mode = gfx->GetDisplayMode();
  const float w = float(mode.GetWidth()), h = float(mode.GetHeight());
  int x = 0, y = 0, width = 0, height = 0;
  this->GetVideoRect(x, y, width, height);
  if (width <= 0 || height <= 0) return;
  // With an 800x600 back buffer and a rectangle at x=100, y=50, 600 wide and 500 high, l is -0.75,
  // r is 0.75, t is about 0.833 and b is about -0.833.
  const float l = 2.0f * float(x) / w - 1.0f;
  const float r = 2.0f * float(x + width) / w - 1.0f;
  const float t = 1.0f - 2.0f * float(y) / h;
  const float b = 1.0f - 2.0f * float(y + height) / h;
  // Each vertex holds x, y and z followed by u and v, which matches Coord | Uv0. Texture v grows
  // downward, so the top edge samples v=0.
  const float verts[4][5] = {
      {l, t, 0.0f, 0.0f, 0.0f},
      {l, b, 0.0f, 0.0f, 1.0f},
      {r, t, 0.0f, 1.0f, 0.0f},
      {r, b, 0.0f, 1.0f, 1.0f},
  };
  // The indices form two triangles, 0-1-2 and 1-3-2, that cover the quad.
  const unsigned short indices[6] = {0, 1, 2, 1, 3, 2};
  // The vertices are written again every frame because the film's rectangle can change.
  float* vPtr = mesh->LockVertices();
  if (!vPtr) return;
  std::memcpy(vPtr, verts, sizeof(verts));
  mesh->UnlockVertices();
  unsigned short* iPtr = mesh->LockIndices();
  if (!iPtr) return;
  std::memcpy(iPtr, indices, sizeof(indices));
  mesh->UnlockIndices();

  shader->SetTexture(zShaderState::DiffMap0, tex);
  gfx->SetShader(shader);
  const int numPasses = shader->Begin(true);
  for (int pass = 0; pass < numPasses; pass++) {
    shader->BeginPass(pass);
    gfx->SetMesh(mesh, mesh);
    gfx->SetVertexRange(0, 4);
    gfx->SetIndexRange(0, 6);
    gfx->DrawIndexedNS(zGfxServer2::TriangleList);
    shader->EndPass();
  }
  shader->End();
  // The mesh and shader are unset after drawing so later drawing by the graphics server does not
  // use them.
  gfx->SetMesh(nullptr, nullptr);
  gfx->SetShader(nullptr);
}
