// zRpPass: validation of a pass (render targets, its shader), and its
// Begin/End around the phases: targets bound, scene begun, buffers cleared,
// the GUI, console and full-screen quad drawn when the pass asks for them.
#include "renderpath/zrppass.h"

#include <cstring>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zshader2.h"
#include "gfx2/ztexture2.h"
#include "gui/zguiserver.h"
#include "input/zconserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "renderpath/zrenderpath2.h"
#include "resource/zresourceserver.h"
#include "variable/zvariableserver.h"

namespace {

// Asks the shadow server at /sys/servers/shadow2 through its script command
// "getenableshadows" whether shadows are enabled. Without a shadow server
// (or without that command) there are no shadows.
bool ShadowServerEnablesShadows() {
  zKernelServer* ks = zKernelServer::Instance();
  if (!ks) return false;
  zRoot* shadowServer = ks->Lookup("/sys/servers/shadow2");
  if (!shadowServer) return false;
  zCmdProto* proto = shadowServer->GetClass()->FindCmdByName("getenableshadows");
  if (!proto) return false;
  zCmd* cmd = proto->NewCmd();
  bool enabled = false;
  if (shadowServer->Dispatch(cmd)) {
    cmd->Rewind();
    zArg* out = cmd->Out();
    enabled = out && out->GetType() == zArg::Bool && out->GetB();
  }
  proto->RelCmd(cmd);
  return enabled;
}

}  // namespace

zRpPass::zRpPass()
    : renderPath(nullptr),
      inBegin(false),
      renderTargetNames(MaxRenderTargets),
      rpShaderIndex(-1),
      neutral(false),
      clearFlags(0),
      clearColor(0.0f, 0.0f, 0.0f, 1.0f),
      clearDepth(1.0f),
      clearStencil(0),
      drawShadows(NoShadows),
      drawQuad(false),
      drawGui(false),
      shadowEnabledCondition(false),
      occlusionQuery(false),
      section(nullptr),
      shaderPassOpen(false) {}

zRpPass::zRpPass(const zRpPass& rhs) : zRpPass() { *this = rhs; }

zRpPass::~zRpPass() { this->ReleaseQuadMesh(); }

zRpPass& zRpPass::operator=(const zRpPass& rhs) {
  if (this != &rhs) {
    zMesh2* mesh = rhs.GetQuadMesh();
    if (mesh) mesh->AddRef();
    this->ReleaseQuadMesh();
    this->refQuadMesh = mesh;
    this->renderPath = rhs.renderPath;
    this->inBegin = rhs.inBegin;
    this->name = rhs.name;
    this->shaderAlias = rhs.shaderAlias;
    this->technique = rhs.technique;
    this->renderTargetNames = rhs.renderTargetNames;
    this->rpShaderIndex = rhs.rpShaderIndex;
    this->shaderParams = rhs.shaderParams;
    this->neutralParams = rhs.neutralParams;
    this->neutral = rhs.neutral;
    this->phases = rhs.phases;
    this->varContext.Clear();
    for (int i = 0; i < rhs.varContext.GetNumVariables(); i++) {
      this->varContext.AddVariable(rhs.varContext.GetVariableAt(i));
    }
    this->clearFlags = rhs.clearFlags;
    this->clearColor = rhs.clearColor;
    this->clearDepth = rhs.clearDepth;
    this->clearStencil = rhs.clearStencil;
    this->drawShadows = rhs.drawShadows;
    this->drawQuad = rhs.drawQuad;
    this->drawGui = rhs.drawGui;
    this->shadowEnabledCondition = rhs.shadowEnabledCondition;
    this->occlusionQuery = rhs.occlusionQuery;
    this->profiler = rhs.profiler;
    this->section = rhs.section;
    this->shaderPassOpen = rhs.shaderPassOpen;
  }
  return *this;
}

void zRpPass::ReleaseQuadMesh() {
  if (zMesh2* mesh = this->refQuadMesh.getunsafe()) {
    this->refQuadMesh.invalidate();
    mesh->Release();
  }
}

zRpPass::ShadowTechnique zRpPass::StringToShadowTechnique(const char* str) {
  if (!str) return InvalidShadowTechnique;
  if (0 == strcmp(str, "NoShadows")) return NoShadows;
  if (0 == strcmp(str, "Simple")) return Simple;
  if (0 == strcmp(str, "MultiLight")) return MultiLight;
  return InvalidShadowTechnique;
}

void zRpPass::SetRenderTargetName(int index, const char* n) {
  z_assert(index >= 0 && index < MaxRenderTargets);
  this->renderTargetNames[index] = n;
}

const zString& zRpPass::GetRenderTargetName(int index) const {
  z_assert(index >= 0 && index < MaxRenderTargets);
  return this->renderTargetNames[index];
}

zShader2* zRpPass::GetShader() const {
  if (-1 == this->rpShaderIndex || !this->renderPath) return nullptr;
  return this->renderPath->GetShader(this->rpShaderIndex).GetShader();
}

bool zRpPass::Validate() {
  z_assert(this->renderPath);
  z_assert(this->section);
  if (NoShadows == this->drawShadows && !this->occlusionQuery && !this->profiler.IsInitialized()) {
    zString profName;
    profName.Format("profRpPass_%s_%s", this->section->GetName().Get(), this->name.Get());
    this->profiler.Initialize(profName.Get());
  }
  bool ok = true;
  for (int i = 0; i < this->phases.Size(); i++) {
    zRpPhase& phase = this->phases[i];
    phase.SetRenderPath(this->renderPath);
    phase.SetParents(this->section, this);
    if (!phase.Validate()) ok = false;
  }
  if (-1 == this->rpShaderIndex && !this->shaderAlias.IsEmpty()) {
    this->rpShaderIndex = this->renderPath->FindShaderIndex(this->shaderAlias.Get());
    if (-1 == this->rpShaderIndex) {
      z_printf("zRpPass::Validate(): couldn't find shader alias '%s' in render path xml file!\n",
               this->shaderAlias.Get());
      zString why;
      why.Format("no shader has the alias '%s'", this->shaderAlias.Get());
      this->renderPath->NoteError(why.Get());
      ok = false;
    }
  }
  if (!this->refQuadMesh.isvalid()) {
    zMesh2* mesh = zGfxServer2::Instance()->NewMesh("_rpmesh");
    if (mesh) {
      if (!mesh->IsLoaded()) {
        mesh->SetUsage(zMesh2::WriteOnly);
        mesh->SetNumVertices(4);
        mesh->SetNumIndices(6);
        mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Uv0);
        if (!mesh->Load()) z_printf("zRpPass: could not create the full-screen quad mesh!\n");
      }
      this->refQuadMesh = mesh;
    }
  }
  return ok;
}

bool zRpPass::UpdateNeutral() {
  this->neutral = false;
  if (0 == this->neutralParams.GetNumValidParams()) return false;
  zVariableServer* vs = zVariableServer::Instance();
  for (int i = 0; i < this->varContext.GetNumVariables(); i++) {
    const zVariable& binding = this->varContext.GetVariableAt(i);
    const int paramIndex = binding.GetInt();
    if (paramIndex < 0 || paramIndex >= zShaderState::NumParameters) continue;
    const zShaderArg* want = this->neutralParams.FindArg((zShaderState::Param)paramIndex);
    if (!want) continue;
    const zVariable* var = vs ? vs->FindGlobalVariable(binding.GetHandle()) : nullptr;
    if (!var) return false;
    // The variable's value as the argument would take it, compared as numbers.
    float have[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (var->GetType()) {
      case zVariable::Int: have[0] = float(var->GetInt()); break;
      case zVariable::Float: have[0] = var->GetFloat(); break;
      case zVariable::Float4:
      case zVariable::Vector4: {
        const float4 f = var->GetRawFloat4();
        have[0] = f.x, have[1] = f.y, have[2] = f.z, have[3] = f.w;
        break;
      }
      default: return false;
    }
    switch (want->GetType()) {
      case zShaderState::Int:
        if (have[0] != float(want->GetInt())) return false;
        break;
      case zShaderState::Float:
        if (have[0] != want->GetFloat()) return false;
        break;
      default: {
        const float4& f = want->GetFloat4();
        if (have[0] != f.x || have[1] != f.y || have[2] != f.z || have[3] != f.w) return false;
        break;
      }
    }
  }
  this->neutral = true;
  return true;
}

bool zRpPass::BindRenderTarget(int index) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  const zString& rtName = this->renderTargetNames[index];
  if (rtName.IsEmpty()) {
    if (0 == index) gfx->SetRenderTarget(0, nullptr);
    return true;
  }
  const int rtIndex = this->renderPath->FindRenderTargetIndex(rtName.Get());
  if (-1 != rtIndex && this->renderPath->IsRenderTargetBypassed(rtIndex)) {
    // Only a neutral pass would read what is drawn there this frame: the back buffer takes it.
    if (0 == index) gfx->SetRenderTarget(0, nullptr);
    return true;
  }
  if (-1 != rtIndex) {
    zTexture2* tex = this->renderPath->GetRenderTarget(rtIndex).GetTexture();
    if (!tex) {
      z_printf("zRpPass: render target '%s' has no texture!\n", rtName.Get());
      return false;
    }
    gfx->SetRenderTarget(index, tex);
    return true;
  }
  zResourceServer* rs = zResourceServer::Instance();
  zResource* res = rs ? rs->FindResource(rtName.Get(), zResource::Texture) : nullptr;
  if (!res) {
    z_printf("zRpPass: invalid render target name: %s!\n", rtName.Get());
    return false;
  }
  zTexture2* tex = dynamic_cast<zTexture2*>(res);
  if (!tex || !tex->IsRenderTarget()) {
    z_printf("zRpPass: found desired render target: %s - but given resource was not a valid render target!\n",
             rtName.Get());
    return false;
  }
  gfx->SetRenderTarget(index, tex);
  return true;
}

int zRpPass::Begin() {
  z_assert(!this->inBegin);
  z_assert(this->renderPath);
  const bool profiled = (NoShadows == this->drawShadows) && !this->occlusionQuery;
  if (profiled) this->profiler.Start();
  zGfxServer2* gfx = zGfxServer2::Instance();

  if (this->shadowEnabledCondition) {
    if (0 == gfx->GetNumStencilBits() || !ShadowServerEnablesShadows()) {
      if (profiled) this->profiler.Stop();
      return 0;
    }
  }
  // A neutral pass would leave the picture as it is (its targets were bypassed at the section's Begin).
  if (this->neutral) {
    if (profiled) this->profiler.Stop();
    return 0;
  }

  for (int i = 0; i < MaxRenderTargets; i++) {
    if (!this->BindRenderTarget(i)) {
      // A name that is no render target skips the pass; the slots bound so far go back to none.
      for (int j = 0; j < MaxRenderTargets; j++) gfx->SetRenderTarget(j, nullptr);
      if (profiled) this->profiler.Stop();
      return 0;
    }
  }

  if (!gfx->BeginScene()) {
    if (profiled) this->profiler.Stop();
    return 0;
  }

  if (0 != this->clearFlags) {
    gfx->Clear(this->clearFlags, this->clearColor.x, this->clearColor.y, this->clearColor.z, this->clearColor.w,
               this->clearDepth, this->clearStencil);
  }

  zShader2* shd = this->PrepareShader();
  if (shd) {
    const int numShaderPasses = shd->Begin(true);
    if (1 != numShaderPasses) {
      z_printf("zRpPass: shader '%s' of pass '%s' has %d passes, expected 1!\n", this->shaderAlias.Get(),
               this->name.Get(), numShaderPasses);
    }
    if (numShaderPasses >= 1) {
      shd->BeginPass(0);
      this->shaderPassOpen = true;
    } else {
      shd->End();
    }
  }

  if (this->drawGui) {
    // The GUI first, then the console over it, inside the pass shader's pass
    // and before the full-screen quad; a node at either path of another
    // class is ignored, so a render path without those servers still works.
    zKernelServer* ks = zKernelServer::Instance();
    zGuiServer* gui = ks ? dynamic_cast<zGuiServer*>(ks->Lookup("/sys/servers/gui")) : nullptr;
    if (gui) {
      gui->Render();
      // The GUI ran its own effect: the pass shader's pass is begun again so
      // that its program and states are the device's again for the quad.
      if (shd && this->shaderPassOpen) {
        gfx->SetShader(shd);
        shd->EndPass();
        shd->BeginPass(0);
      }
    }
    zConServer* con = ks ? dynamic_cast<zConServer*>(ks->Lookup("/sys/servers/console")) : nullptr;
    if (con) con->Render();
  }

  if (this->drawQuad) this->DrawFullScreenQuad();

  this->inBegin = true;
  return this->phases.Size();
}

void zRpPass::End() {
  z_assert(this->renderPath);
  if (!this->inBegin) return;
  zGfxServer2* gfx = zGfxServer2::Instance();
  zShader2* shd = this->GetShader();
  if (shd && this->shaderPassOpen) {
    shd->EndPass();
    shd->End();
  }
  this->shaderPassOpen = false;
  gfx->EndScene();
  if (!this->renderTargetNames[0].IsEmpty()) {
    for (int i = 0; i < MaxRenderTargets; i++) gfx->SetRenderTarget(i, nullptr);
  }
  this->inBegin = false;
  if (NoShadows == this->drawShadows && !this->occlusionQuery) this->profiler.Stop();
}

zShader2* zRpPass::PrepareShader() {
  zShader2* shd = this->GetShader();
  if (!shd) return nullptr;
  zRenderPath2::UpdateVariableShaderParams(this->varContext, this->shaderParams, "zRpPass");
  if (!this->technique.IsEmpty()) shd->SetTechnique(this->technique.Get());
  shd->SetParams(this->shaderParams);
  zGfxServer2::Instance()->SetShader(shd);
  return shd;
}

bool zRpPass::DrawShaderQuad() {
  zShader2* shd = this->PrepareShader();
  if (!shd) return false;
  const int numShaderPasses = shd->Begin(true);
  if (numShaderPasses >= 1) {
    shd->BeginPass(0);
    this->DrawFullScreenQuad();
    shd->EndPass();
  }
  shd->End();
  return numShaderPasses >= 1;
}

void zRpPass::DrawFullScreenQuad() {
  zMesh2* mesh = this->refQuadMesh.getunsafe();
  if (!mesh) return;
  zGfxServer2* gfx = zGfxServer2::Instance();

  int w = 0, h = 0;
  if (zTexture2* rt = gfx->GetRenderTarget(0)) {
    w = rt->GetWidth();
    h = rt->GetHeight();
  } else {
    const zDisplayMode2& mode = gfx->GetDisplayMode();
    w = mode.GetWidth();
    h = mode.GetHeight();
  }
  if (w < 1 || h < 1) return;
  // The device rasterizes with pixel and texel centres at half-integer
  // positions, so the quad spans the whole clip square and its texture
  // coordinates run from 0 to 1: every pixel is covered once and samples the
  // centre of its own texel. (A quad one pixel short of the right and bottom
  // edges with coordinates inset by half a texel, as for a device with
  // integer pixel centres, leaves the last column unpainted here and blurs
  // every sample halfway into the next texel.)
  float* vPtr = mesh->LockVertices();
  z_assert(vPtr);
  const float verts[4][5] = {
      {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
      {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
      {1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
      {1.0f, -1.0f, 0.0f, 1.0f, 1.0f},
  };
  memcpy(vPtr, verts, sizeof(verts));
  mesh->UnlockVertices();

  unsigned short* iPtr = mesh->LockIndices();
  z_assert(iPtr);
  const unsigned short indices[6] = {0, 1, 2, 1, 3, 2};
  memcpy(iPtr, indices, sizeof(indices));
  mesh->UnlockIndices();

  const matrix44 identity;
  gfx->PushTransform(zGfxServer2::Model, identity);
  gfx->PushTransform(zGfxServer2::View, identity);
  gfx->PushTransform(zGfxServer2::Projection, identity);
  gfx->SetMesh(mesh, mesh);
  gfx->SetVertexRange(0, 4);
  gfx->SetIndexRange(0, 6);
  gfx->DrawIndexedNS(zGfxServer2::TriangleList);
  gfx->SetMesh(nullptr, nullptr);
  gfx->PopTransform(zGfxServer2::Projection);
  gfx->PopTransform(zGfxServer2::View);
  gfx->PopTransform(zGfxServer2::Model);
}
