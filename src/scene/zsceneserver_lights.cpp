// zSceneServer: light scissor rectangles and clip planes, the choice of
// shadow lights, the stencil shadow pass and the occlusion pass.
#include <cfloat>
#include <cstdint>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zocclusionquery.h"
#include "gfx2/zshader2.h"
#include "gfx2/ztexture2.h"
#include "kernel/zkernelserver.h"
#include "renderpath/zrppass.h"
#include "resource/zresourceserver.h"
#include "scene/zlightnode.h"
#include "scene/zrendercontext.h"
#include "scene/zscenenode.h"
#include "scene/zsceneserver.h"
#include "shadow2/zshadowserver2.h"
#include "util/zpriorityarray.h"

namespace {

// Directional lights are always preferred as shadow lights.
constexpr float kDirectionalShadowPriority = 100000.0f;
// Boxes thinner than this on an axis are not tested for occlusion.
constexpr float kMinBoxExtent = 0.001f;
// The tested box is the instance box grown by this factor ...
constexpr float kQueryBoxScale = 1.1f;
// ... and the instance is not tested when the viewer is inside the box grown by this one.
constexpr float kViewerBoxScale = 1.2f;
// At most this many shadow lights a frame.
constexpr int kMaxShadowLights = 4;

float Saturate(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// A view-space point projected to normalised device coordinates.
vector3 Project(const vector3& p, const matrix44& proj) {
  const vector4 h = vector4(p.x, p.y, p.z, 1.0f) * proj;
  const float w = (h.w != 0.0f) ? h.w : 1.0f;
  return vector3(h.x / w, h.y / w, h.z / w);
}

// The shadow server at its path, null when there is none.
zShadowServer2* ShadowServer() {
  return zShadowServer2::HasInstance() ? zShadowServer2::Instance() : nullptr;
}

}  // namespace

zLight::LightType zSceneServer::EffectiveLightType(zLightNode* lightNode) {
  const zLight::LightType type = lightNode->GetType();
  if (zLight::Point == type || zLight::Directional == type) return type;
  // A data file can name a spot light: it is lit, scissored and clipped like a point light.
  if (!this->loggedSpotLight) {
    z_printf("zSceneServer: light '%s' is a spot light, treated as a point light\n", lightNode->GetName());
    this->loggedSpotLight = true;
  }
  return zLight::Point;
}

void zSceneServer::ComputeLightGeometry() {
  this->profComputeScissors.Start();
  for (LightInfo& info : this->lightArray) {
    this->ComputeLightScissors(info);
    this->ComputeLightClipPlanes(info);
  }
  this->profComputeScissors.Stop();
}

void zSceneServer::ComputeLightScissors(LightInfo& info) {
  const Group& group = this->groupArray[info.groupIndex];
  z_assert(group.sceneNode);
  z_assert(group.sceneNode->IsA(this->lightNodeClass));
  zLightNode* lightNode = static_cast<zLightNode*>(group.sceneNode);
  if (zLight::Directional == this->EffectiveLightType(lightNode)) {
    info.scissorRect = rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f));
    return;
  }
  zGfxServer2* gfx = zGfxServer2::Instance();
  const matrix44& view = gfx->GetTransform(zGfxServer2::View);
  const matrix44& proj = gfx->GetTransform(zGfxServer2::Projection);
  const float nearZ = gfx->GetCamera().GetNearPlane();
  const bbox3& box = lightNode->GetLocalBox();
  const float radius = (box.vmax.x - box.vmin.x) * 0.5f;

  vector3 c = view.TransformCoord(group.modelTransform.Position());
  if (c.z > -nearZ) c.z = -nearZ;
  vector3 s = Project(c, proj);
  s.y = -s.y;
  float ez = c.z + radius;
  if (ez > -nearZ) ez = -nearZ;
  vector3 t = Project(vector3(radius, radius, ez), proj);
  t.y = -t.y;
  info.scissorRect = rectangle(vector2(Saturate((s.x - t.x + 1.0f) * 0.5f), Saturate((s.y + t.y + 1.0f) * 0.5f)),
                               vector2(Saturate((s.x + t.x + 1.0f) * 0.5f), Saturate((s.y - t.y + 1.0f) * 0.5f)));
}

void zSceneServer::ComputeLightClipPlanes(LightInfo& info) {
  const Group& group = this->groupArray[info.groupIndex];
  z_assert(0 != group.sceneNode && group.sceneNode->IsA(this->lightNodeClass));
  info.clipPlanes.Reset();
  zLightNode* lightNode = static_cast<zLightNode*>(group.sceneNode);
  if (zLight::Directional == this->EffectiveLightType(lightNode)) return;
  const matrix44 m = group.modelTransform * zGfxServer2::Instance()->GetTransform(zGfxServer2::ViewProjection);
  matrix44 invTrans = m;
  // A singular matrix (a light scaled to nothing) bounds nothing: no planes.
  if (!invTrans.Invert()) return;
  invTrans.Transpose();
  const bbox3& b = lightNode->GetLocalBox();
  const vector4 planes[6] = {vector4(-1, 0, 0, b.vmax.x), vector4(1, 0, 0, -b.vmin.x),
                             vector4(0, -1, 0, b.vmax.y), vector4(0, 1, 0, -b.vmin.y),
                             vector4(0, 0, -1, b.vmax.z), vector4(0, 0, 1, -b.vmin.z)};
  for (const vector4& p : planes) info.clipPlanes.Append(p * invTrans);
}

void zSceneServer::ChooseShadowLights() {
  // A render path may hold several shadow passes: each chooses afresh (the same lights, the same masks).
  this->shadowLightArray.clear();
  const vector3 viewer = zGfxServer2::Instance()->GetTransform(zGfxServer2::InvView).Position();
  zPriorityArray<int> best(kMaxShadowLights);
  const int numLights = (int)this->lightArray.size();
  for (int i = 0; i < numLights; i++) {
    const Group& group = this->groupArray[this->lightArray[(size_t)i].groupIndex];
    zRenderContext* rc = group.renderContext;
    if (!rc->GetFlag(zRenderContext::CastShadows) || rc->GetFlag(zRenderContext::Occluded)) continue;
    zLightNode* lightNode = static_cast<zLightNode*>(group.sceneNode);
    // A light that does not cast shadows itself is not offered (the pass would refuse it).
    if (!lightNode->GetCastShadows()) continue;
    float priority = kDirectionalShadowPriority;
    if (zLight::Directional != this->EffectiveLightType(lightNode)) {
      const float distance = (viewer - group.modelTransform.Position()).Length();
      const zShaderArg* range = lightNode->FindArg(zShaderState::LightRange);
      // A missing or zero range cannot be divided by: the lowest priority.
      if (range && zShaderState::Float == range->GetType() && range->GetFloat() > 0.0f) {
        priority = -distance / range->GetFloat();
      } else {
        priority = -FLT_MAX;
      }
    }
    best.Add(i, priority);
  }
  for (int j = 0; j < best.Size(); j++) {
    LightInfo& info = this->lightArray[(size_t)best[j]];
    const float intensity = this->groupArray[info.groupIndex].renderContext->GetShadowIntensity();
    info.shadowLightMask = vector4(0 == j ? intensity : 0.0f, 1 == j ? intensity : 0.0f,
                                   2 == j ? intensity : 0.0f, 3 == j ? intensity : 0.0f);
    this->shadowLightArray.push_back(info);
  }
}

void zSceneServer::RenderShadowPass(zRpPass& pass) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  this->profRenderShadow.Start();
  const bool multiLight = zRpPass::MultiLight == pass.GetDrawShadows();
  int n = multiLight ? kMaxShadowLights : 1;
  // A MultiLight pass draws into its render target; a Simple pass that names one draws its volumes and
  // quad there too (a scene drawn into a target of its own, whose depth and stencil it shares).
  const zString& rtName = pass.GetRenderTargetName(0);
  // A target bypassed in this frame (only a neutral pass would read it) leaves a Simple pass on the back buffer.
  const bool bypassed = !multiLight && !rtName.IsEmpty() &&
                        this->renderPath.IsRenderTargetBypassed(this->renderPath.FindRenderTargetIndex(rtName.Get()));
  const bool bindTarget = multiLight || (!rtName.IsEmpty() && !bypassed);
  if (bindTarget) {
    // The render path's own target of that name, else a texture resource of that name.
    zTexture2* renderTarget = nullptr;
    if (!rtName.IsEmpty()) {
      const int rtIndex = this->renderPath.FindRenderTargetIndex(rtName.Get());
      if (-1 != rtIndex) {
        renderTarget = this->renderPath.GetRenderTarget(rtIndex).GetTexture();
      } else {
        renderTarget = dynamic_cast<zTexture2*>(zResourceServer::Instance()->FindResource(rtName.Get(), zResource::Texture));
      }
    }
    // The target is named by the render path file: a missing one skips the pass with a log line.
    if (!renderTarget) {
      z_printf("zSceneServer: shadow pass '%s' names no render target '%s', skipped\n", pass.GetName().Get(),
               rtName.Get() ? rtName.Get() : "");
      this->profRenderShadow.Stop();
      return;
    }
    gfx->SetRenderTarget(0, renderTarget);
  }
  gfx->SetLightingType(zGfxServer2::Off);
  gfx->SetHint(zGfxServer2::MvpOnly, true);
  gfx->PushTransform(zGfxServer2::Projection, gfx->GetTransform(zGfxServer2::Shadow));
  if (gfx->BeginScene()) {
    if (multiLight) gfx->Clear(zGfxServer2::ColorBuffer, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0);
    this->ChooseShadowLights();
    if ((int)this->shadowLightArray.size() < n) n = (int)this->shadowLightArray.size();
    zShadowServer2* shadow = ShadowServer();
    int numVolumes = 0;
    if (n >= 1 && !this->shadowArray.Empty() && shadow && shadow->BeginScene()) {
      for (int i = 0; i < n; i++) {
        const LightInfo& info = this->shadowLightArray[(size_t)i];
        Group& lightGroup = this->groupArray[info.groupIndex];
        if (lightGroup.renderContext->GetFlag(zRenderContext::Occluded)) continue;
        zLightNode* lightNode = static_cast<zLightNode*>(lightGroup.sceneNode);
        z_assert(lightNode->GetCastShadows());
        zLight light = lightNode->RenderLight(this, lightGroup.renderContext, lightGroup.modelTransform,
                                              info.shadowLightMask);
        lightNode->ApplyLight(this, lightGroup.renderContext, lightGroup.modelTransform);
        if (zLight::Spot == light.GetType()) light.SetType(zLight::Point);
        shadow->BeginLight(light);
        gfx->SetScissorRect(info.scissorRect);
        for (unsigned short gi : this->shadowArray) {
          Group& shapeGroup = this->groupArray[gi];
          zRenderContext* rc = shapeGroup.renderContext;
          z_assert(shapeGroup.renderContext->GetFlag(zRenderContext::ShadowVisible));
          if (rc->GetFlag(zRenderContext::Occluded)) continue;
          if (this->obeyLightLinks && !LinksLight(rc, lightGroup.renderContext)) continue;
          shapeGroup.sceneNode->RenderShadow(this, rc, shapeGroup.modelTransform);
          this->dbgNumInstances->SetI(this->dbgNumInstances->GetI() + 1);
          numVolumes++;
        }
        shadow->EndLight();
        if (multiLight) {
          if (zShader2* shd = pass.GetShader()) {
            shd->SetVector4(zShaderState::ShadowIndex, info.shadowLightMask);
            gfx->SetShader(shd);
            const int numPasses = shd->Begin(true);
            if (numPasses > 0) {
              shd->BeginPass(0);
              pass.DrawFullScreenQuad();
              shd->EndPass();
            }
            shd->End();
          }
        }
      }
      shadow->EndScene();
      // The last light's rectangle must not clip what later passes draw.
      gfx->SetScissorRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
    }
    // A Simple pass darkens what the volumes counted with its shader's quad;
    // a frame without volumes leaves the stencil clear, and the quad is skipped.
    if (!multiLight && numVolumes > 0 && pass.GetDrawFullscreenQuad()) pass.DrawShaderQuad();
    gfx->EndScene();
  }
  if (bindTarget) gfx->SetRenderTarget(0, nullptr);
  gfx->PopTransform(zGfxServer2::Projection);
  gfx->SetHint(zGfxServer2::MvpOnly, false);
  this->profRenderShadow.Stop();
}

void zSceneServer::RenderOcclusionPass(zRpPass&) {
  // The query object is made at Open; a device without queries gets the base, which hides nothing.
  if (!this->occlusionQuery || !this->doOcclusionQuery) return;
  zGfxServer2* gfx = zGfxServer2::Instance();
  this->profOcclusion.Start();
  const vector3 viewer = gfx->GetTransform(zGfxServer2::InvView).Position();
  if (gfx->BeginScene()) {
    gfx->SetHint(zGfxServer2::MvpOnly, true);
    this->occlusionQuery->Begin();
    const int numRoots = this->rootArray.Size();
    for (int i = 0; i < numRoots; i++) {
      const int gi = this->rootArray[i];
      // A context that opened no group has an entry naming another context's group (or none): skipped.
      if (gi >= (int)this->groupArray.size() || this->groupArray[(size_t)gi].renderContext != this->rootContexts[(size_t)i]) {
        continue;
      }
      if (this->groupArray[(size_t)gi].renderContext->GetFlag(zRenderContext::DoOcclusionQuery)) {
        this->IssueOcclusionQuery(gi, viewer);
      }
    }
    this->occlusionQuery->End();
    const int numQueries = this->occlusionQuery->GetNumQueries();
    for (int q = 0; q < numQueries; q++) {
      const int gi = (int)(intptr_t)this->occlusionQuery->GetUserData(q);
      zRenderContext* rc = this->groupArray[(size_t)gi].renderContext;
      if (this->occlusionQuery->GetOcclusionStatus(q)) {
        rc->SetFlag(zRenderContext::Occluded, true);
        this->dbgNumOccluded->SetI(this->dbgNumOccluded->GetI() + 1);
      } else {
        this->dbgNumNotOccluded->SetI(this->dbgNumNotOccluded->GetI() + 1);
      }
    }
    this->occlusionQuery->Clear();
    gfx->SetHint(zGfxServer2::MvpOnly, false);
    gfx->EndScene();
  }
  this->profOcclusion.Stop();
}

void zSceneServer::IssueOcclusionQuery(int groupIndex, const vector3& viewer) {
  Group& group = this->groupArray[(size_t)groupIndex];
  z_assert(group.sceneNode);
  zRenderContext* rc = group.renderContext;
  rc->SetFlag(zRenderContext::Occluded, false);
  if (group.sceneNode->IsA(this->lightNodeClass) &&
      zLight::Directional == static_cast<zLightNode*>(group.sceneNode)->GetType()) {
    return;
  }
  const bbox3& box = rc->GetGlobalBox();
  const vector3 center = (box.vmin + box.vmax) * 0.5f;
  const vector3 extent = (box.vmax - box.vmin) * 0.5f;
  if (extent.x < kMinBoxExtent || extent.y < kMinBoxExtent || extent.z < kMinBoxExtent) return;
  const vector3 viewerExtent = extent * kViewerBoxScale;
  const vector3 lo = center - viewerExtent;
  const vector3 hi = center + viewerExtent;
  if (viewer.x > lo.x && viewer.x <= hi.x && viewer.y > lo.y && viewer.y <= hi.y && viewer.z > lo.z &&
      viewer.z <= hi.z) {
    this->dbgNumOccludeViewerInBox->SetI(this->dbgNumOccludeViewerInBox->GetI() + 1);
    return;
  }
  matrix44 m;
  m.Scale(extent * (2.0f * kQueryBoxScale));
  m.SetTranslation(center);
  this->occlusionQuery->AddShapeQuery(zGfxServer2::Box, m, (const void*)(intptr_t)groupIndex);
}
