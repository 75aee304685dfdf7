//------------------------------------------------------------------------------
//  zd3d9server_lines.cpp
//  Line strips of the graphics server: one pixel wide, solid, in one colour,
//  drawn with the shape shader through a shared dynamic mesh.
//------------------------------------------------------------------------------
#include "gfx2/zd3d9server.h"
#include "gfx2/zshader2.h"
#include "kernel/ztypes.h"

//------------------------------------------------------------------------------
void zD3D9Server::BeginLines() {
  zGfxServer2::BeginLines();
  z_assert(this->d3d9Device);
  this->drawRes.lineMesh.Initialize(LineStrip, zMesh2::Coord, 0, false, true);
  this->drawRes.linePrevShader.set(this->refShader.getunsafe());
  zShader2* shader = this->refShapeShader.get();
  this->SetShader(shader);
  int numPasses = shader->Begin(true);
  z_assert(1 == numPasses);
  shader->BeginPass(0);
}

//------------------------------------------------------------------------------
/**
  Writes the strip into the dynamic mesh; a strip longer than the mesh is
  drawn in pieces that share their end points.
*/
void zD3D9Server::DrawLineStrip(const float* points, int numVertices, const vector4& color) {
  zShader2* shader = this->refShapeShader.get();
  if (shader->IsParameterUsed(zShaderState::MatDiffuse)) shader->SetVector4(zShaderState::MatDiffuse, color);
  zDynamicMesh& dyn = this->drawRes.lineMesh;
  float* dst = nullptr;
  int maxVertices = 0;
  dyn.BeginNonIndexed(dst, maxVertices);
  if (!dst || maxVertices < 2) {
    dyn.EndNonIndexed(0);
    return;
  }
  int written = 0;
  for (int i = 0; i < numVertices; i++) {
    if (written == maxVertices) {
      dyn.SwapNonIndexed(written, dst);
      if (!dst) {
        dyn.EndNonIndexed(0);
        return;
      }
      // the next piece starts where this one ended
      dst[0] = points[(i - 1) * 3];
      dst[1] = points[(i - 1) * 3 + 1];
      dst[2] = points[(i - 1) * 3 + 2];
      written = 1;
    }
    dst[written * 3] = points[i * 3];
    dst[written * 3 + 1] = points[i * 3 + 1];
    dst[written * 3 + 2] = points[i * 3 + 2];
    written++;
  }
  dyn.EndNonIndexed(written >= 2 ? written : 0);
}

//------------------------------------------------------------------------------
void zD3D9Server::DrawLines3d(const vector3* vertexList, int numVertices, const vector4& color) {
  z_assert(vertexList);
  z_assert(numVertices > 0);
  z_assert(this->inBeginLines);
  this->DrawLineStrip(&vertexList[0].x, numVertices, color);
}

//------------------------------------------------------------------------------
/**
  Points relative to the render target become pixels (x times its width,
  y times its height, from the top left), and each pixel position goes to
  the centre of its pixel in clip space; the strip is drawn with identity
  transforms.
*/
void zD3D9Server::DrawLines2d(const vector2* vertexList, int numVertices, const vector4& color) {
  z_assert(vertexList);
  z_assert(numVertices > 0);
  z_assert(this->inBeginLines);
  const vector2 size = this->GetRenderTargetSize();
  if (size.x <= 0.0f || size.y <= 0.0f) return;
  zArray<float> clip(numVertices * 3, 0);
  for (int i = 0; i < numVertices; i++) {
    const float px = vertexList[i].x * size.x;
    const float py = vertexList[i].y * size.y;
    clip.Append((px + 0.5f) / size.x * 2.0f - 1.0f);
    clip.Append(1.0f - (py + 0.5f) / size.y * 2.0f);
    clip.Append(0.0f);
  }
  matrix44 ident;
  this->PushTransform(Model, ident);
  this->PushTransform(View, ident);
  this->PushTransform(Projection, ident);
  this->DrawLineStrip(&clip[0], numVertices, color);
  this->PopTransform(Projection);
  this->PopTransform(View);
  this->PopTransform(Model);
}

//------------------------------------------------------------------------------
void zD3D9Server::EndLines() {
  zGfxServer2::EndLines();
  zShader2* shader = this->refShapeShader.get();
  shader->EndPass();
  shader->End();
  this->SetShader(this->drawRes.linePrevShader.getunsafe());
  this->drawRes.linePrevShader.invalidate();
}
