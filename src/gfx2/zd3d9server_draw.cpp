// zD3D9Server: drawing on the device: scissor rectangle and clip planes,
// transforms into the shared shader, lights, mesh and mesh-array streams,
// the current shader, the draw calls with their pass loop and instanced
// forms, render targets, and the font and render-target factories.
#include <algorithm>
#include <bit>
#include <cstring>

#include "gfx2/zd3d9font.h"
#include "gfx2/zd3d9mesh.h"
#include "gfx2/zd3d9mesharray.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zd3d9shader.h"
#include "gfx2/zeffect.h"
#include "gfx2/zd3d9texture.h"
#include "gfx2/zinstancestream.h"
#include "gfx2/zshader2.h"
#include "kernel/zkernelserver.h"

namespace {

// A colour component 0..1 as a byte (times 255, truncated; out-of-range values are clamped first).
uint32_t ColorByte(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return uint32_t(c * 255.0f);
}

// A colour as 32-bit ARGB.
uint32_t PackARGB(const vector4& c) {
  return (ColorByte(c.w) << 24) | (ColorByte(c.x) << 16) | (ColorByte(c.y) << 8) | ColorByte(c.z);
}

// Row `r` of a matrix as a vector3.
vector3 Row3(const matrix44& m, int r) { return vector3(m.m[r][0], m.m[r][1], m.m[r][2]); }

}  // namespace

// ---- resource factory ----

zFont2* zD3D9Server::NewFont(const char* rsrcName, const zFontDesc& fontDesc) {
  zFont2* font = zFwdRefTarget<zFont2>(this->NewDeviceResource("zd3d9font", rsrcName, zResource::Font));
  z_assert(font);
  font->SetFontDesc(fontDesc);
  return font;
}

zTexture2* zD3D9Server::NewRenderTarget(const char* rsrcName, int width, int height, int format, int usageFlags) {
  zTexture2* renderTarget = this->NewTexture(rsrcName);
  z_assert(renderTarget);
  if (renderTarget->IsLoaded()) return renderTarget;
  z_assert(0 != (usageFlags & (zTexture2::RenderTargetColor | zTexture2::RenderTargetDepth |
                               zTexture2::RenderTargetStencil)));
  // Sizes and formats come from render path files: refuse what the texture cannot hold.
  if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff || format <= zTexture2::NOFORMAT ||
      format > zTexture2::A8) {
    z_printf("zD3D9Server::NewRenderTarget(): invalid size %dx%d or format %d for '%s'\n", width, height, format,
             rsrcName ? rsrcName : "");
    renderTarget->Release();
    return nullptr;
  }
  if (!zD3D9Texture::CanCreateRenderTarget(this, zTexture2::Format(format), usageFlags)) {
    z_printf("zD3D9Server::NewRenderTarget(): the device cannot render into format %s for '%s'\n",
             zTexture2::FormatToString(zTexture2::Format(format)), rsrcName ? rsrcName : "");
    renderTarget->Release();
    return nullptr;
  }
  renderTarget->SetUsage((unsigned short)usageFlags);
  renderTarget->SetWidth((unsigned short)width);
  renderTarget->SetHeight((unsigned short)height);
  renderTarget->SetDepth(1);
  renderTarget->SetFormat(zTexture2::Format(format));
  renderTarget->SetType(zTexture2::TEXTURE_2D);
  if (!renderTarget->Load()) {
    renderTarget->Release();
    return nullptr;
  }
  return renderTarget;
}

// ---- scissor rectangle, clip planes ----

void zD3D9Server::SetScissorRect(const rectangle& r) {
  this->FlushDrawBatch();
  z_assert(this->d3d9Device);
  zGfxServer2::SetScissorRect(r);
  this->UpdateScissorRect();
}

void zD3D9Server::UpdateScissorRect() {
  const vector2 size = this->GetRenderTargetSize();
  zpRect rect;
  rect.left = int(size.x * this->scissorRect.corner0.x);
  rect.top = int(size.y * this->scissorRect.corner0.y);
  rect.right = int(size.x * this->scissorRect.corner1.x);
  rect.bottom = int(size.y * this->scissorRect.corner1.y);
  this->d3d9Device->SetScissorRect(rect);
}

void zD3D9Server::SetClipPlanes(const zArray<vector4>& planes) {
  this->FlushDrawBatch();
  z_assert(this->d3d9Device);
  zGfxServer2::SetClipPlanes(planes);
  if (dx7 == this->GetFeatureSet()) return;
  int num = planes.Size();
  if (num > this->devCaps.maxUserClipPlanes) num = this->devCaps.maxUserClipPlanes;
  if (num > zpMaxClipPlanes) num = zpMaxClipPlanes;
  uint32_t mask = 0;
  for (int i = 0; i < num; i++) {
    const vector4& p = planes[i];
    const float plane[4] = {p.x, p.y, p.z, p.w};
    this->d3d9Device->SetClipPlane(i, plane);
    mask |= 1u << i;
  }
  this->d3d9Device->SetRenderState(zpRS::ClipPlaneEnable, mask);
}

// ---- transforms ----

namespace {

// The shared transform values, as bits.
enum SharedBits : uint32_t {
  SharedModel = 1u << 0,
  SharedInvModel = 1u << 1,
  SharedView = 1u << 2,
  SharedInvView = 1u << 3,
  SharedProjection = 1u << 4,
  SharedModelView = 1u << 5,
  SharedInvModelView = 1u << 6,
  SharedMvp = 1u << 7,
  SharedEyePos = 1u << 8,
  SharedModelEyePos = 1u << 9,
  SharedTexture0 = 1u << 10,  // ... SharedTexture0 << 3 for Texture3
};

// The values that follow a transform whatever the MvpOnly hint says.
constexpr uint32_t kSharedAlways = SharedMvp | SharedModelEyePos;
// The values that follow Model.
constexpr uint32_t kSharedOfModel =
    SharedModel | SharedInvModel | SharedModelView | SharedInvModelView | kSharedAlways;

// The bits a transform type sets, with and without the MvpOnly hint.
uint32_t SharedBitsOf(zGfxServer2::TransformType type, bool mvpOnly) {
  uint32_t bits = 0;
  switch (type) {
    case zGfxServer2::Model: bits = kSharedOfModel; break;
    case zGfxServer2::View:
      bits = SharedView | SharedInvView | SharedModelView | SharedInvModelView | SharedEyePos | kSharedAlways;
      break;
    case zGfxServer2::Projection: bits = SharedProjection | SharedMvp; break;
    case zGfxServer2::Texture0:
    case zGfxServer2::Texture1:
    case zGfxServer2::Texture2:
    case zGfxServer2::Texture3: bits = SharedTexture0 << (type - zGfxServer2::Texture0); break;
    default: break;
  }
  return mvpOnly ? bits & kSharedAlways : bits;
}

}  // namespace

void zD3D9Server::SetTransform(TransformType type, const matrix44& m) {
  const bool mvpOnly = 0 != (this->hints & MvpOnly);
  // Under MvpOnly the other values keep what they had: pending ones take it now.
  if (mvpOnly && (this->sharedPending & ~kSharedAlways)) this->FlushSharedTransforms();
  // Model changes once per shape: it goes its own short way, past the other types.
  if (Model == type) {
    this->SetModelTransform(m);
    this->SendSharedTransforms(mvpOnly ? kSharedAlways : kSharedOfModel);
    return;
  }
  zGfxServer2::SetTransform(type, m);
  this->SendSharedTransforms(SharedBitsOf(type, mvpOnly));
}

namespace {

// The shared parameter of each of SharedBits, lowest bit first.
const zShaderState::Param kSharedParams[] = {
    zShaderState::Model,      zShaderState::InvModel,     zShaderState::View,
    zShaderState::InvView,    zShaderState::Projection,   zShaderState::ModelView,
    zShaderState::InvModelView, zShaderState::ModelViewProjection, zShaderState::EyePos,
    zShaderState::ModelEyePos, zShaderState::TextureTransform0, zShaderState::TextureTransform1,
    zShaderState::TextureTransform2, zShaderState::TextureTransform3};

// The transform each of SharedBits comes from (the eye positions: the translation row of an inverse).
const zGfxServer2::TransformType kSharedSources[] = {
    zGfxServer2::Model,      zGfxServer2::InvModel,     zGfxServer2::View,
    zGfxServer2::InvView,    zGfxServer2::Projection,   zGfxServer2::ModelView,
    zGfxServer2::InvModelView, zGfxServer2::ModelViewProjection, zGfxServer2::InvView,
    zGfxServer2::InvModelView, zGfxServer2::Texture0,   zGfxServer2::Texture1,
    zGfxServer2::Texture2,   zGfxServer2::Texture3};

constexpr size_t kNumShared = sizeof(kSharedParams) / sizeof(kSharedParams[0]);
static_assert(kNumShared == sizeof(kSharedSources) / sizeof(kSharedSources[0]));

}  // namespace

void zD3D9Server::SendSharedTransforms(uint32_t bits) {
  zShader2* shared = this->refSharedShader.getunsafe();
  if (!shared || !bits) return;
  // Which values are read changes only when effects load or unload or another shader becomes current.
  const zShader2* current = this->refShader.getunsafe();
  const uint64_t version = zEffectPool::Instance()->GetReadersVersion();
  if (version != this->sharedReadVersion || shared != this->sharedReadShader || current != this->currentReadShader) {
    this->UpdateSharedReaders(shared, current, version);
  }
  // The values the current shader's own programs read are set now; the
  // others wait until a program reads them: the slot of a value some
  // program reads is marked stale when the value becomes pending (the effect
  // asks the pool to refresh a stale value before it sends it), and again
  // when the readers or the current shader change, so a value a shader set
  // straight on a shared slot holds only until then. A value no loaded
  // program reads is not made (an inverse per shape) until the pool asks.
  const uint32_t now = bits & this->sharedWanted;
  const uint32_t later = bits & ~now;
  for (uint32_t stale = later & this->sharedRead & ~this->sharedPending; stale; stale &= stale - 1) {
    if (zEffectSlot* slot = this->sharedSlots[std::countr_zero(stale)].get()) slot->stale = true;
  }
  this->sharedPending = (this->sharedPending | later) & ~now;
  // A shape's usual case: the current shader reads only the model-view-projection matrix.
  if (SharedMvp == now) {
    shared->SetMatrix(zShaderState::ModelViewProjection, this->transform[ModelViewProjection]);
  } else if (now) {
    this->SetSharedTransforms(shared, now);
  }
}

void zD3D9Server::UpdateSharedReaders(const zShader2* shared, const zShader2* current, uint64_t version) {
  zEffectPool* pool = zEffectPool::Instance();
  if (version != this->sharedReadVersion || shared != this->sharedReadShader) {
    const zD3D9Shader* dshared = static_cast<const zD3D9Shader*>(shared);
    this->sharedRead = 0;
    for (size_t i = 0; i < kNumShared; i++) {
      if (dshared->IsParameterRead(kSharedParams[i])) this->sharedRead |= 1u << i;
      this->sharedSlots[i] = pool->Find(zShaderState::ParamToString(kSharedParams[i]));
    }
  }
  // Without a current shader every value some program reads is set at once.
  uint32_t currentRead = ~0u;
  if (current) {
    const zD3D9Shader* dcurrent = static_cast<const zD3D9Shader*>(current);
    const zEffect* fx = dcurrent->GetEffect();
    currentRead = 0;
    for (size_t i = 0; fx && i < kNumShared; i++) {
      if (fx->ReadsParameter(dcurrent->GetParameterHandle(kSharedParams[i]))) currentRead |= 1u << i;
    }
  }
  this->sharedWanted = this->sharedRead & currentRead;
  this->sharedReadVersion = version;
  this->sharedReadShader = shared;
  this->currentReadShader = current;
  this->MarkPendingStale();
}

void zD3D9Server::MarkPendingStale() {
  for (uint32_t stale = this->sharedPending & this->sharedRead; stale; stale &= stale - 1) {
    if (zEffectSlot* slot = this->sharedSlots[std::countr_zero(stale)].get()) slot->stale = true;
  }
}

void zD3D9Server::SetSharedTransforms(zShader2* shared, uint32_t bits) {
  for (; bits; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    const matrix44& m = this->GetTransform(kSharedSources[i]);
    if ((1u << i) & (SharedEyePos | SharedModelEyePos)) {
      shared->SetVector3(kSharedParams[i], Row3(m, 3));
    } else {
      shared->SetMatrix(kSharedParams[i], m);
    }
  }
}

void zD3D9Server::FlushSharedTransforms() {
  zShader2* shared = this->refSharedShader.getunsafe();
  const uint32_t bits = this->sharedPending;
  if (!shared || !bits) return;
  this->sharedPending = 0;
  this->SetSharedTransforms(shared, bits);
}

void zD3D9Server::RefreshShared(void* server) { static_cast<zD3D9Server*>(server)->FlushSharedTransforms(); }

// ---- lights ----
//
// The device layer has no fixed-function lighting: with FFP lighting only the
// ambient render state reaches it; the lights themselves live in the light array.

void zD3D9Server::ClearLights() {
  z_assert(this->d3d9Device);
  zGfxServer2::ClearLights();
}

void zD3D9Server::RemoveLight(int index) { zGfxServer2::RemoveLight(index); }

int zD3D9Server::AddLight(const zLight& light) {
  z_assert(light.GetRange() > 0.0f);
  const int count = zGfxServer2::AddLight(light);
  switch (this->lightingType) {
    case Off:
      this->SetTransform(Light, light.GetTransform());
      break;
    case FFP:
      z_assert(this->d3d9Device);
      if (1 == count) this->d3d9Device->SetRenderState(zpRS::Ambient, PackARGB(light.GetAmbient()));
      break;
    case Shader: {
      this->SetTransform(Light, light.GetTransform());
      zShader2* shared = this->refSharedShader.getunsafe();
      // Lights reach the effects only through the shared shader; without it
      // nothing can be lit, and the cause is that effect file.
      if (!shared) {
        z_input_error("zD3D9Server::AddLight(): no shared shader to light with: effect 'shaders:shared.fx': %s\n",
                      this->sharedShaderError.IsEmpty() ? "it is not loaded" : this->sharedShaderError.Get());
      }
      if (shared->IsParameterUsed(zShaderState::LightPos)) {
        const int row = (zLight::Directional == light.GetType()) ? 2 : 3;
        shared->SetVector3(zShaderState::LightPos, Row3(this->GetTransform(Light), row));
      }
      if (shared->IsParameterUsed(zShaderState::LightType)) shared->SetInt(zShaderState::LightType, light.GetType());
      if (shared->IsParameterUsed(zShaderState::LightRange)) {
        shared->SetFloat(zShaderState::LightRange, light.GetRange());
      }
      if (shared->IsParameterUsed(zShaderState::LightDiffuse)) {
        shared->SetVector4(zShaderState::LightDiffuse, light.GetDiffuse());
      }
      if (shared->IsParameterUsed(zShaderState::LightSpecular)) {
        shared->SetVector4(zShaderState::LightSpecular, light.GetSpecular());
      }
      if (shared->IsParameterUsed(zShaderState::LightAmbient)) {
        shared->SetVector4(zShaderState::LightAmbient, light.GetAmbient());
      }
      if (shared->IsParameterUsed(zShaderState::ShadowIndex)) {
        shared->SetVector4(zShaderState::ShadowIndex, light.GetShadowLightMask());
      }
      break;
    }
  }
  return count;
}

// ---- meshes and shader ----

void zD3D9Server::SetMesh(zMesh2* vertexMesh, zMesh2* indexMesh) {
  // Once per drawn node, and nodes sharing a mesh are drawn one after the other: the meshes that are already
  // set (on a device, or they could not have been set) need no device call and no reference update.
  if (vertexMesh && vertexMesh == this->refVertexBuffer.getunsafe() && indexMesh == this->refIndexBuffer.getunsafe() &&
      !this->refMeshArray.isvalid()) {
    return;
  }
  this->BindMesh(vertexMesh, indexMesh);
}

void zD3D9Server::BindMesh(zMesh2* vertexMesh, zMesh2* indexMesh) {
  this->FlushDrawBatch();
  z_assert(this->d3d9Device);
  if (this->refMeshArray.isvalid()) this->SetMeshArray(nullptr);
  if (!vertexMesh) {
    this->d3d9Device->SetStreamSource(0, nullptr, 0, 0);
    this->d3d9Device->SetIndices(nullptr);
  } else if (vertexMesh != this->refVertexBuffer.getunsafe() || indexMesh != this->refIndexBuffer.getunsafe()) {
    zD3D9Mesh* vm = static_cast<zD3D9Mesh*>(vertexMesh);
    zpVertexBuffer* d3dVBuf = vm->GetVertexBuffer();
    zpVertexDeclaration* d3dVDecl = vm->GetVertexDeclaration();
    z_assert(d3dVBuf);
    z_assert(d3dVDecl);
    this->d3d9Device->SetStreamSource(0, d3dVBuf, 0, unsigned(vm->GetVertexWidth()) * 4u);
    this->d3d9Device->SetVertexDeclaration(d3dVDecl);
    zD3D9Mesh* im = static_cast<zD3D9Mesh*>(indexMesh);
    if (im && im->GetNumIndices() > 0) {
      zpIndexBuffer* d3dIBuf = im->GetIndexBuffer();
      z_assert(d3dIBuf);
      this->d3d9Device->SetIndices(d3dIBuf);
    } else {
      this->d3d9Device->SetIndices(nullptr);
    }
  }
  zGfxServer2::SetMesh(vertexMesh, indexMesh);
}

void zD3D9Server::SetMeshArray(zMeshArray* meshArray) {
  this->FlushDrawBatch();
  z_assert(this->d3d9Device);
  if (meshArray) {
    if (this->refVertexBuffer.isvalid()) this->SetMesh(nullptr, nullptr);
    if (meshArray != this->refMeshArray.getunsafe()) {
      if (this->refMeshArray.isvalid()) this->SetMeshArray(nullptr);
      zD3D9MeshArray* arr = static_cast<zD3D9MeshArray*>(meshArray);
      for (int i = 0; i < zMeshArray::MaxStreams; i++) {
        zD3D9Mesh* mesh = static_cast<zD3D9Mesh*>(arr->GetMeshAt(i));
        if (mesh && mesh->GetNumVertices() > 0) {
          this->d3d9Device->SetStreamSource(i, mesh->GetVertexBuffer(), 0, unsigned(mesh->GetVertexWidth()) * 4u);
        }
      }
      zpVertexDeclaration* d3dVDecl = arr->GetVertexDeclaration();
      z_assert(d3dVDecl);
      this->d3d9Device->SetVertexDeclaration(d3dVDecl);
      zpIndexBuffer* d3dIBuf = arr->GetIndexBuffer();
      z_assert2(d3dIBuf, "The mesh at stream 0 must provide a valid IndexBuffer!\n");
      this->d3d9Device->SetIndices(d3dIBuf);
    }
  } else {
    for (int i = 0; i < zMeshArray::MaxStreams; i++) this->d3d9Device->SetStreamSource(i, nullptr, 0, 0);
    this->d3d9Device->SetIndices(nullptr);
  }
  zGfxServer2::SetMeshArray(meshArray);
}

void zD3D9Server::SetShader(zShader2* shader) {
  if (shader == this->refShader.getunsafe()) return;
  this->FlushDrawBatch();
  zGfxServer2::SetShader(shader);
  // The new shader may read values left pending (a shader may have set one straight on its slot since).
  this->MarkPendingStale();
}

// ---- draw calls ----

namespace {

// The device primitive type of a primitive type and how many primitives n indices or vertices make.
int PrimitiveCount(zGfxServer2::PrimitiveType type, int n, zpPrimitive& d3dPrimType) {
  switch (type) {
    case zGfxServer2::PointList: d3dPrimType = zpPrimitive::PointList; return n;
    case zGfxServer2::LineList: d3dPrimType = zpPrimitive::LineList; return n / 2;
    case zGfxServer2::LineStrip: d3dPrimType = zpPrimitive::LineStrip; return n - 1;
    case zGfxServer2::TriangleList: d3dPrimType = zpPrimitive::TriangleList; return n / 3;
    case zGfxServer2::TriangleStrip: d3dPrimType = zpPrimitive::TriangleStrip; return n - 2;
    case zGfxServer2::TriangleFan: d3dPrimType = zpPrimitive::TriangleFan; return n - 2;
  }
  // Not a primitive type of the server: nothing is drawn.
  d3dPrimType = zpPrimitive::TriangleList;
  return 0;
}

}  // namespace

int zD3D9Server::GetPrimitiveCountIndexed(PrimitiveType primType, zpPrimitive& d3dPrimType) const {
  const int n = PrimitiveCount(primType, this->indexRangeNum, d3dPrimType);
  return n > 0 ? n : 0;
}

int zD3D9Server::GetPrimitiveCountNonIndexed(PrimitiveType primType, zpPrimitive& d3dPrimType) const {
  const int n = PrimitiveCount(primType, this->vertexRangeNum, d3dPrimType);
  return n > 0 ? n : 0;
}

void zD3D9Server::DrawIndexed(PrimitiveType primType) {
  this->FlushDrawBatch();
  z_assert(this->d3d9Device && this->inBeginScene);
  zShader2* shader = this->refShader.getunsafe();
  z_assert(shader);
  zpPrimitive d3dPrimType;
  const int primCount = this->GetPrimitiveCountIndexed(primType, d3dPrimType);
  const int numPasses = shader->Begin(false);
  for (int pass = 0; pass < numPasses; pass++) {
    shader->BeginPass(pass);
    this->d3d9Device->DrawIndexedPrimitive(d3dPrimType, 0, unsigned(this->vertexRangeFirst),
                                           unsigned(this->vertexRangeNum), unsigned(this->indexRangeFirst),
                                           unsigned(primCount));
    shader->EndPass();
    this->numDrawCalls++;
  }
  shader->End();
  this->numPrimitives += primCount;
}

void zD3D9Server::Draw(PrimitiveType primType) {
  this->FlushDrawBatch();
  z_assert(this->d3d9Device && this->inBeginScene);
  zShader2* shader = this->refShader.getunsafe();
  z_assert(shader);
  zpPrimitive d3dPrimType;
  const int primCount = this->GetPrimitiveCountNonIndexed(primType, d3dPrimType);
  const int numPasses = shader->Begin(false);
  for (int pass = 0; pass < numPasses; pass++) {
    shader->BeginPass(pass);
    this->d3d9Device->DrawPrimitive(d3dPrimType, unsigned(this->vertexRangeFirst), unsigned(primCount));
    shader->EndPass();
    this->numDrawCalls++;
  }
  shader->End();
  this->numPrimitives += primCount;
}

void zD3D9Server::DrawIndexedNS(PrimitiveType primType) {
  z_assert(this->d3d9Device && this->inBeginScene);
  zShader2* shader = this->refShader.getunsafe();
  z_assert(shader);
  if (this->refInstanceStream.isvalid()) {
    this->FlushDrawBatch();
    this->DrawIndexedInstanced(primType);
    return;
  }
  zpPrimitive d3dPrimType;
  // The count in place (per draw: no call of its own).
  const int primCount = std::max(0, PrimitiveCount(primType, this->indexRangeNum, d3dPrimType));
  if (this->batch.enabled && this->BatchDrawIndexed(d3dPrimType, primCount)) return;
  shader->CommitChanges();
  this->d3d9Device->DrawIndexedPrimitive(d3dPrimType, 0, unsigned(this->vertexRangeFirst),
                                         unsigned(this->vertexRangeNum), unsigned(this->indexRangeFirst),
                                         unsigned(primCount));
  this->numDrawCalls++;
  this->numPrimitives += primCount;
}

void zD3D9Server::DrawNS(PrimitiveType primType) {
  this->FlushDrawBatch();
  z_assert(this->d3d9Device && this->inBeginScene);
  zShader2* shader = this->refShader.getunsafe();
  z_assert(shader);
  if (this->refInstanceStream.isvalid()) {
    this->DrawInstanced(primType);
    return;
  }
  zpPrimitive d3dPrimType;
  const int primCount = std::max(0, PrimitiveCount(primType, this->vertexRangeNum, d3dPrimType));
  shader->CommitChanges();
  this->d3d9Device->DrawPrimitive(d3dPrimType, unsigned(this->vertexRangeFirst), unsigned(primCount));
  this->numDrawCalls++;
  this->numPrimitives += primCount;
}

namespace {

// Reads one record of the stream and sets its values on the shader.
void ApplyInstance(zInstanceStream* stream, zShader2* shader) {
  const zInstanceStream::Declaration& decl = stream->GetDeclaration();
  for (int c = 0; c < decl.Size(); c++) {
    const zInstanceStream::Component& comp = decl[c];
    switch (comp.type) {
      case zShaderState::Float: shader->SetFloat(comp.param, stream->ReadFloat()); break;
      case zShaderState::Float4: shader->SetFloat4(comp.param, stream->ReadFloat4()); break;
      case zShaderState::Matrix44: shader->SetMatrix(comp.param, stream->ReadMatrix44()); break;
      default: break;  // the stream lays out only the three types above
    }
  }
  shader->CommitChanges();
}

// The first attribute location of instance records: zpTexCoord4. A Float or a Float4 takes one
// location, a Matrix44 four (its rows), in declaration order, up to zpTexCoord7.
const int kFirstInstanceTexCoord = 4;
const int kFirstInstanceLocation = 8;

bool SameElements(const std::vector<zpVertexElement>& a, const std::vector<zpVertexElement>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].stream != b[i].stream || a[i].offset != b[i].offset || a[i].type != b[i].type ||
        a[i].usage != b[i].usage || a[i].usageIndex != b[i].usageIndex) {
      return false;
    }
  }
  return true;
}

}  // namespace

zpVertexDeclaration* zD3D9Server::InstanceDeclaration(const std::vector<zpVertexElement>& elems) {
  for (auto& d : this->instanceDecls) {
    if (SameElements(d.first, elems)) return d.second;
  }
  zpVertexDeclaration* decl = this->d3d9Device->CreateVertexDeclaration(elems.data(), int(elems.size()));
  if (decl) this->instanceDecls.emplace_back(elems, decl);
  return decl;
}

bool zD3D9Server::ReserveInstanceBuffer(unsigned bytes) {
  zpDevice* dev = this->d3d9Device;
  if (this->instanceBuffer && this->instanceBuffer->GetSize() >= bytes) return true;
  if (this->instanceBuffer && dev->GetStreamSource(1) == this->instanceBuffer) dev->SetStreamSource(1, nullptr, 0, 0);
  delete this->instanceBuffer;
  this->instanceBuffer = dev->CreateVertexBuffer(std::max(bytes, 4096u), zpUsageDynamic | zpUsageWriteOnly);
  return nullptr != this->instanceBuffer;
}

void zD3D9Server::ReleaseInstanceBuffers() {
  if (this->d3d9Device) {
    this->d3d9Device->SetStreamSource(1, nullptr, 0, 0);
    for (auto& d : this->instanceDecls) {
      if (this->d3d9Device->GetVertexDeclaration() == d.second) this->d3d9Device->SetVertexDeclaration(nullptr);
    }
  }
  delete this->instanceBuffer;
  this->instanceBuffer = nullptr;
  for (auto& d : this->instanceDecls) delete d.second;
  this->instanceDecls.clear();
  this->batch.lastMeshDecl = nullptr;
  this->batch.lastLocations.clear();
  this->batch.lastDecl = nullptr;
}

bool zD3D9Server::DrawInOneInstancedCall(zInstanceStream* stream, bool indexed, zpPrimitive type, int primCount) {
  zpDevice* dev = this->d3d9Device;
  zpProgram* prog = dev->GetProgram();
  zMesh2* mesh = this->refVertexBuffer.getunsafe();
  const int count = stream->GetCount();
  if (!prog || !mesh || this->refMeshArray.isvalid() || count <= 0 || stream->GetStride() <= 0) return false;
  bool asks = false;
  for (const auto& a : prog->GetAttributes()) asks = asks || a.second == kFirstInstanceLocation;
  zpVertexDeclaration* meshDecl = static_cast<zD3D9Mesh*>(mesh)->GetVertexDeclaration();
  if (!asks || !meshDecl) return false;

  // The mesh's elements, then the record's components in stream 1.
  std::vector<zpVertexElement> elems = meshDecl->GetElements();
  int texCoord = kFirstInstanceTexCoord;
  const zInstanceStream::Declaration& decl = stream->GetDeclaration();
  for (int c = 0; c < decl.Size(); c++) {
    const zInstanceStream::Component& comp = decl[c];
    const int rows = comp.type == zShaderState::Matrix44 ? 4 : 1;
    for (int r = 0; r < rows; r++) {
      if (texCoord > 7) return false;
      zpVertexElement e;
      e.stream = 1;
      e.offset = uint16_t(comp.offset * 4 + r * 16);
      e.type = comp.type == zShaderState::Float ? zpDeclType::Float1 : zpDeclType::Float4;
      e.usage = zpDeclUsage::TexCoord;
      e.usageIndex = uint8_t(texCoord++);
      elems.push_back(e);
    }
  }
  zpVertexDeclaration* instDecl = this->InstanceDeclaration(elems);
  if (!instDecl) return false;

  // The records go to the device as they are.
  const unsigned stride = unsigned(stream->GetStride()) * 4u;
  const unsigned bytes = stride * unsigned(count);
  if (!this->ReserveInstanceBuffer(bytes)) return false;
  const float* records = stream->Lock(zInstanceStream::Read);
  void* dst = this->instanceBuffer->Lock(0, bytes, zpLockDiscard);
  if (dst && records) std::memcpy(dst, records, bytes);
  if (dst) this->instanceBuffer->Unlock();
  stream->Unlock();
  if (!dst || !records) return false;

  dev->SetStreamSource(1, this->instanceBuffer, 0, stride);
  dev->SetVertexDeclaration(instDecl);
  dev->SetStreamSourceFreq(0, zpStreamIndexedData | unsigned(count));
  dev->SetStreamSourceFreq(1, zpStreamInstanceData | 1u);
  if (indexed) {
    dev->DrawIndexedPrimitive(type, 0, unsigned(this->vertexRangeFirst), unsigned(this->vertexRangeNum),
                              unsigned(this->indexRangeFirst), unsigned(primCount));
  } else {
    dev->DrawPrimitive(type, unsigned(this->vertexRangeFirst), unsigned(primCount));
  }
  dev->SetStreamSourceFreq(0, 1);
  dev->SetStreamSourceFreq(1, 1);
  dev->SetStreamSource(1, nullptr, 0, 0);
  dev->SetVertexDeclaration(meshDecl);
  return true;
}

void zD3D9Server::DrawIndexedInstanced(PrimitiveType primType) {
  z_assert(this->d3d9Device && this->inBeginScene);
  z_assert(this->refInstanceStream.isvalid());
  zInstanceStream* stream = this->refInstanceStream.get();
  zShader2* shader = this->refShader.get();
  zpPrimitive d3dPrimType;
  const int primCount = this->GetPrimitiveCountIndexed(primType, d3dPrimType);
  const int numInstances = stream->GetCount();
  shader->CommitChanges();
  if (this->DrawInOneInstancedCall(stream, true, d3dPrimType, primCount)) {
    this->numDrawCalls++;
    this->numPrimitives += primCount * numInstances;
    return;
  }
  stream->Lock(zInstanceStream::Read);
  for (int i = 0; i < numInstances; i++) {
    ApplyInstance(stream, shader);
    this->d3d9Device->DrawIndexedPrimitive(d3dPrimType, 0, unsigned(this->vertexRangeFirst),
                                           unsigned(this->vertexRangeNum), unsigned(this->indexRangeFirst),
                                           unsigned(primCount));
  }
  stream->Unlock();
  this->numDrawCalls++;
  this->numPrimitives += primCount * numInstances;
}

void zD3D9Server::DrawInstanced(PrimitiveType primType) {
  z_assert(this->d3d9Device && this->inBeginScene);
  z_assert(this->refInstanceStream.isvalid());
  zInstanceStream* stream = this->refInstanceStream.get();
  zShader2* shader = this->refShader.get();
  zpPrimitive d3dPrimType;
  const int primCount = this->GetPrimitiveCountNonIndexed(primType, d3dPrimType);
  const int numInstances = stream->GetCount();
  shader->CommitChanges();
  if (this->DrawInOneInstancedCall(stream, false, d3dPrimType, primCount)) {
    this->numDrawCalls++;
    this->numPrimitives += primCount * numInstances;
    return;
  }
  stream->Lock(zInstanceStream::Read);
  for (int i = 0; i < numInstances; i++) {
    ApplyInstance(stream, shader);
    this->d3d9Device->DrawPrimitive(d3dPrimType, unsigned(this->vertexRangeFirst), unsigned(primCount));
  }
  stream->Unlock();
  this->numDrawCalls++;
  this->numPrimitives += primCount * numInstances;
}

// ---- merged draws ----

namespace {

// The fewest pending draws that go out as one instanced draw.
constexpr int kLeastInstanced = 8;

// True when two blocks of packed values hold the same words in the elements listed in `shared` (all of
// them without a list).
bool SameSharedValues(const std::vector<int>* shared, const uint32_t* a, const uint32_t* b) {
  if (!shared) return false;
  for (const int e : *shared) {
    if (0 != std::memcmp(a + 4 * e, b + 4 * e, 16)) return false;
  }
  return true;
}

}  // namespace

void zD3D9Server::SetDrawBatching(bool on) {
  if (!on) this->FlushDrawBatch();
  this->batch.enabled = on;
}

bool zD3D9Server::BatchDrawIndexed(zpPrimitive type, int primCount) {
  PendingBatch& b = this->batch;
  zShader2* shader = this->refShader.getunsafe();
  zEffect* fx = static_cast<zD3D9Shader*>(shader)->GetEffect();
  if (!fx) return false;
  // A draw joins the pending ones when it draws the same ranges of the same meshes with the same pass and
  // its commit would send nothing but its own vertex values.
  if (b.count > 0) {
    const bool joins = b.count < b.limit && b.shader == shader && b.type == type && b.primCount == primCount &&
                       b.vertexMesh == this->refVertexBuffer.getunsafe() &&
                       b.indexMesh == this->refIndexBuffer.getunsafe() && b.vertexFirst == this->vertexRangeFirst &&
                       b.vertexNum == this->vertexRangeNum && b.indexFirst == this->indexRangeFirst &&
                       fx->CommitsOnlyVertexValues();
    if (!joins) this->DrawBatch();
  }
  if (0 == b.count) {
    if (fx->GetBatchLimit() < 2 || this->refMeshArray.isvalid() || !this->refVertexBuffer.isvalid()) return false;
  }
  shader->CommitChanges();
  zpProgram* program = nullptr;
  int uniform = -1, words = 0;
  const uint32_t* values = fx->GetVertexValues(program, uniform, words);
  if (!values || words <= 0) {
    // The pass has no block to batch after all: drawn as it is (nothing is pending here).
    this->d3d9Device->DrawIndexedPrimitive(type, 0, unsigned(this->vertexRangeFirst), unsigned(this->vertexRangeNum),
                                           unsigned(this->indexRangeFirst), unsigned(primCount));
  } else {
    // The values every shape of a batch shares (its material, the light's colours) must be those of the
    // batch's first shape; a shape with others starts a batch of its own, holding its values again once
    // the pending shapes are drawn (drawn one by one they pass through the program's values).
    if (b.count > 0 && !SameSharedValues(b.shared, b.values.data(), values)) {
      b.held.assign(values, values + words);
      this->DrawBatch();
      program->SetWords(uniform, b.held.data(), words);
      values = b.held.data();
    }
    if (0 == b.count) {
      const zEffect::BatchForm* form = fx->GetBatchForm();
      b.shared = form ? &form->shared : nullptr;
      b.limit = fx->GetBatchLimit();
      b.shader = shader;
      b.program = program;
      b.uniform = uniform;
      b.words = words;
      b.vertexMesh = this->refVertexBuffer.getunsafe();
      b.indexMesh = this->refIndexBuffer.getunsafe();
      b.type = type;
      b.primCount = primCount;
      b.vertexFirst = this->vertexRangeFirst;
      b.vertexNum = this->vertexRangeNum;
      b.indexFirst = this->indexRangeFirst;
      b.values.resize(size_t(b.limit) * size_t(words));
    }
    std::memcpy(b.values.data() + size_t(b.count) * size_t(words), values, size_t(words) * 4);
    b.count++;
  }
  this->numDrawCalls++;
  this->numPrimitives += primCount;
  return true;
}

void zD3D9Server::DrawBatch() {
  PendingBatch& b = this->batch;
  const int count = b.count;
  b.count = 0;
  zpDevice* dev = this->d3d9Device;
  // Nothing changes on the device while draws are pending (every change of state draws them first), so
  // their program is still current; should a caller have set another one straight on the device, the
  // batch is drawn with its own and the other put back.
  zpProgram* const current = dev->GetProgram();
  if (current != b.program) dev->SetProgram(b.program);
  // A short run costs less drawn draw by draw than the batched program (made at the first long run) would.
  if (count < kLeastInstanced || !this->DrawBatchInstanced(count)) {
    for (int i = 0; i < count; i++) {
      b.program->SetWords(b.uniform, b.values.data() + size_t(i) * size_t(b.words), b.words);
      dev->DrawIndexedPrimitive(b.type, 0, unsigned(b.vertexFirst), unsigned(b.vertexNum), unsigned(b.indexFirst),
                                unsigned(b.primCount));
    }
  }
  if (dev->GetProgram() != current) dev->SetProgram(current);
}

namespace {

// The usage and index a declaration element needs to feed attribute location `loc` (see zpAttribLocation).
void UsageOfLocation(int loc, zpDeclUsage& usage, uint8_t& index) {
  index = 0;
  if (0 == loc) {
    usage = zpDeclUsage::Position;
  } else if (1 == loc) {
    usage = zpDeclUsage::Normal;
  } else if (loc <= 3) {
    usage = zpDeclUsage::Color;
    index = uint8_t(loc - 2);
  } else if (loc <= 11) {
    usage = zpDeclUsage::TexCoord;
    index = uint8_t(loc - 4);
  } else if (12 == loc) {
    usage = zpDeclUsage::Tangent;
  } else if (13 == loc) {
    usage = zpDeclUsage::Binormal;
  } else if (14 == loc) {
    usage = zpDeclUsage::BlendWeight;
  } else {
    usage = zpDeclUsage::BlendIndices;
  }
}

}  // namespace

bool zD3D9Server::DrawBatchInstanced(int count) {
  PendingBatch& b = this->batch;
  zpDevice* dev = this->d3d9Device;
  zEffect* fx = static_cast<zD3D9Shader*>(b.shader)->GetEffect();
  const zEffect::BatchForm* form = fx ? fx->GetBatchForm() : nullptr;
  zpProgram* batched = fx ? fx->MakeBatchProgram() : nullptr;
  zpVertexDeclaration* meshDecl = static_cast<zD3D9Mesh*>(b.vertexMesh)->GetVertexDeclaration();
  if (!form || !batched || !meshDecl) return false;
  // The mesh's elements, then one per instance element in stream 1, unless the mesh feeds one of its
  // locations.
  if (meshDecl != b.lastMeshDecl || form->locations != b.lastLocations) {
    b.lastMeshDecl = meshDecl;
    b.lastLocations = form->locations;
    b.lastDecl = nullptr;
    std::vector<zpVertexElement> elems = meshDecl->GetElements();
    unsigned fed = 0;
    for (const zpVertexElement& e : elems) {
      const int loc = zpAttribLocation(e.usage, e.usageIndex);
      if (loc >= 0) fed |= 1u << loc;
    }
    bool free = true;
    for (size_t k = 0; k < form->locations.size(); k++) {
      const int loc = form->locations[k];
      free = free && !(fed & (1u << loc));
      zpVertexElement el;
      el.stream = 1;
      el.offset = uint16_t(k * 16);
      el.type = zpDeclType::Float4;
      UsageOfLocation(loc, el.usage, el.usageIndex);
      elems.push_back(el);
    }
    if (free) b.lastDecl = this->InstanceDeclaration(elems);
  }
  if (!b.lastDecl) return false;
  // One record per draw: the elements that follow the shape, from the draw's block.
  const size_t perInstance = form->elements.size();
  const unsigned stride = unsigned(perInstance) * 16u;
  const unsigned bytes = stride * unsigned(count);
  if (!this->ReserveInstanceBuffer(bytes)) return false;
  uint32_t* dst = static_cast<uint32_t*>(this->instanceBuffer->Lock(0, bytes, zpLockDiscard));
  if (!dst) return false;
  for (int i = 0; i < count; i++) {
    const uint32_t* block = b.values.data() + size_t(i) * size_t(b.words);
    for (size_t k = 0; k < perInstance; k++, dst += 4) std::memcpy(dst, block + 4 * form->elements[k], 16);
  }
  this->instanceBuffer->Unlock();
  // The batched program takes every value the pass's program holds (equal words are not sent again); the
  // packed array from the batch's first block, whose shared elements every draw of the batch holds. The
  // elements that follow the shape come from the instance records: the program keeps what it holds for
  // them, so that a batch beginning with another shape sends nothing when the shared ones are unchanged.
  const std::vector<zpProgram::Uniform>& own = b.program->GetUniforms();
  for (const std::pair<int, int>& u : form->uniforms) {
    const uint32_t* words = b.program->GetWords(u.first);
    int count = own[size_t(u.first)].words;
    if (u.first == b.uniform) {
      count = std::min(count, b.words);
      b.firstBlock.assign(b.values.begin(), b.values.begin() + count);
      const uint32_t* held = batched->GetWords(u.second);
      const int heldWords = std::min(count, batched->GetUniforms()[size_t(u.second)].words);
      for (const int e : form->elements) {
        if (held && 4 * e + 4 <= heldWords) std::memcpy(b.firstBlock.data() + 4 * e, held + 4 * e, 16);
      }
      words = b.firstBlock.data();
    }
    batched->SetWords(u.second, words, count);
  }
  dev->SetProgram(batched);
  dev->SetStreamSource(1, this->instanceBuffer, 0, stride);
  dev->SetVertexDeclaration(b.lastDecl);
  dev->SetStreamSourceFreq(0, zpStreamIndexedData | unsigned(count));
  dev->SetStreamSourceFreq(1, zpStreamInstanceData | 1u);
  dev->DrawIndexedPrimitive(b.type, 0, unsigned(b.vertexFirst), unsigned(b.vertexNum), unsigned(b.indexFirst),
                            unsigned(b.primCount));
  dev->SetStreamSourceFreq(0, 1);
  dev->SetStreamSourceFreq(1, 1);
  dev->SetStreamSource(1, nullptr, 0, 0);
  dev->SetVertexDeclaration(meshDecl);
  dev->SetProgram(b.program);
  // The pass's program holds the last draw's values, unsent, as the effect believes.
  return true;
}

// ---- render targets ----

void zD3D9Server::SetRenderTarget(int index, zTexture2* t) {
  this->FlushDrawBatch();
  z_assert(!this->inBeginScene);
  z_assert(this->d3d9Device);
  z_assert((index >= 0) && (index < MaxRenderTargets));
  zGfxServer2::SetRenderTarget(index, t);
  if (index >= this->devCaps.numSimultaneousRTs || index >= zpMaxRenderTargets) return;
  if (t) {
    zD3D9Texture* tex = static_cast<zD3D9Texture*>(t);
    if (zpSurface* rt = tex->GetRenderTargetSurface()) {
      if (!this->d3d9Device->SetRenderTarget(index, rt)) z_printf("SetRenderTarget() on D3D device failed!\n");
    }
    if (zpSurface* ds = tex->GetDepthStencilSurface()) this->d3d9Device->SetDepthStencil(ds);
  } else if (index != 0) {
    if (!this->d3d9Device->SetRenderTarget(index, nullptr)) {
      z_printf("SetRenderTarget() on D3D device failed! (index != 0)\n");
    }
  } else {
    if (!this->d3d9Device->SetRenderTarget(0, this->backBufferSurface)) {
      z_printf("SetRenderTarget() on D3D device failed! (index == 0)\n");
    }
    this->d3d9Device->SetDepthStencil(this->depthStencilSurface);
  }
  this->UpdateScissorRect();
}
