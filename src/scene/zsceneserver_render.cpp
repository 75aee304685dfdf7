// zSceneServer: resource validation, splitting, sorting and the render path walk.
#include <algorithm>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "gfx2/zshader2.h"
#include "kernel/zkernelserver.h"
#include "renderpath/zrppass.h"
#include "renderpath/zrpphase.h"
#include "renderpath/zrpsection.h"
#include "renderpath/zrpsequence.h"
#include "scene/zlightnode.h"
#include "scene/zrendercontext.h"
#include "scene/zscenenode.h"
#include "scene/zsceneserver.h"

namespace {

// Light entries named by the scene server for fixed-function lighting.
constexpr int kMaxFFPLights = 8;

// How many groups ahead of its draw a shape node's lines are fetched (the group entry itself twice as far).
constexpr int kPrefetchAhead = 4;

// Fetches a group entry (a plain draw reads nothing else of its own).
template <class Group>
void PrefetchGroup(const Group& g) {
  __builtin_prefetch(&g);
  __builtin_prefetch(reinterpret_cast<const char*>(&g) + sizeof(Group) - 1);
}

// True when two parameter blocks hold the same pairs in the same order (a shader sends the same values
// for either). Blocks holding a type outside the known ones are never the same.
bool SameParams(const zShaderParams& a, const zShaderParams& b) {
  const int n = a.GetNumValidParams();
  if (n != b.GetNumValidParams()) return false;
  for (int i = 0; i < n; i++) {
    if (a.GetParamByIndex(i) != b.GetParamByIndex(i)) return false;
    const zShaderArg& x = a.GetArgByIndex(i);
    const zShaderArg& y = b.GetArgByIndex(i);
    if (x.GetType() < zShaderState::Void || x.GetType() >= zShaderState::NumTypes || !(x == y)) return false;
  }
  return true;
}

}  // namespace

void zSceneServer::SplitNodes() {
  // The groups begun after the attach (normally none: each is split as it is begun).
  this->profSplitNodes.Start();
  const int numGroups = (int)this->groupArray.size();
  for (int i = this->numSplit; i < numGroups; i++) {
    // The nodes' lines the split reads (a shape's shader, mesh and parameters), fetched ahead.
    if (i + kPrefetchAhead < numGroups) {
      const void* lines[2];
      this->groupArray[(size_t)(i + kPrefetchAhead)].sceneNode->GetSplitLines(lines);
      if (lines[0]) __builtin_prefetch(lines[0]);
      if (lines[1]) __builtin_prefetch(lines[1]);
    }
    this->SplitGroup(i);
  }
  this->profSplitNodes.Stop();
}

void zSceneServer::SplitGroup(int i) {
  z_assert(i == this->numSplit);
  this->numSplit = i + 1;
  Group& group = this->groupArray[(size_t)i];
  z_assert(group.sceneNode);
  zSceneNode* node = group.sceneNode;
  if (!node->GetResourcesValid()) {
    this->profValidateResources.Start();
    node->LoadResources();
    this->profValidateResources.Stop();
  }
  if (node->HasGeometry() && group.renderContext->GetFlag(zRenderContext::ShapeVisible)) {
    const int bucket = node->GetShaderBucketIndex();
    if (bucket >= 0) {
      this->shapeBucket[bucket].Append((unsigned short)i);
      group.renderPri = node->GetRenderPri();
      if (node->GetPlainDraw(group.plain)) {
        const zShaderParams*& last = this->lastParams[bucket];
        if (last && SameParams(*last, *group.plain.params)) {
          group.plain.params = last;
        } else {
          last = group.plain.params;
        }
      }
    }
  }
  if (node->HasLight()) {
    z_assert(group.sceneNode->IsA(this->lightNodeClass));
    group.renderContext->SetSceneLightIndex((int)this->lightArray.size());
    LightInfo info;
    info.groupIndex = (unsigned short)i;
    this->lightArray.push_back(info);
  }
  if (node->HasShadow() && group.renderContext->GetFlag(zRenderContext::ShadowVisible)) {
    this->shadowArray.Append((unsigned short)i);
  }
  if (node->HasCamera()) {
    bool taken = false;
    for (unsigned short c : this->cameraArray) {
      if (0 == strcmp(this->groupArray[c].sceneNode->GetName(), node->GetName())) taken = true;
    }
    if (!taken) this->cameraArray.Append((unsigned short)i);
  }
}

void zSceneServer::SortNodes() {
  this->profSortNodes.Start();
  const vector3 viewer = zGfxServer2::Instance()->GetTransform(zGfxServer2::InvView).Position();
  // A strict weak ordering: priority (lower first), node, then exact
  // squared distance (farther first).
  const auto before = [](const SortKey& a, const SortKey& b) {
    if (a.renderPri != b.renderPri) return a.renderPri < b.renderPri;
    if (a.node != b.node) return a.node < b.node;
    return a.distance > b.distance;
  };
  std::vector<SortKey>& keys = this->sortKeys;
  auto makeKeys = [&](const unsigned short* groups, size_t n) {
    keys.clear();
    for (size_t i = 0; i < n; i++) {
      const unsigned short gi = groups[i];
      Group& g = this->groupArray[gi];
      g.sortDistance = (g.modelTransform.Position() - viewer).LengthSquared();
      keys.push_back(SortKey{g.renderPri, g.sceneNode, g.sortDistance, gi});
    }
  };
  for (int b = 0; b < MaxShaderBuckets; b++) {
    zArray<unsigned short>& bucket = this->shapeBucket[b];
    LastOrder& last = this->lastOrder[b];
    if (bucket.Empty()) {
      last.split.clear();
      last.sorted.clear();
      continue;
    }
    const size_t n = (size_t)bucket.Size();
    // The same groups as last frame: last frame's order, if it still holds.
    if (last.split.size() == n && std::equal(last.split.begin(), last.split.end(), bucket.begin())) {
      makeKeys(last.sorted.data(), n);
      if (std::is_sorted(keys.begin(), keys.end(), before)) {
        std::copy(last.sorted.begin(), last.sorted.end(), bucket.begin());
        continue;
      }
    }
    last.split.assign(bucket.begin(), bucket.end());
    makeKeys(bucket.begin(), n);
    if (!std::is_sorted(keys.begin(), keys.end(), before)) std::sort(keys.begin(), keys.end(), before);
    unsigned short* out = bucket.begin();
    for (const SortKey& k : keys) *out++ = k.group;
    last.sorted.assign(bucket.begin(), bucket.end());
  }
  this->profSortNodes.Stop();
}

void zSceneServer::RenderCameras() {
  zGfxServer2* gfx = zGfxServer2::Instance();
  for (unsigned short gi : this->cameraArray) {
    Group& group = this->groupArray[gi];
    const int sectionIndex = this->renderPath.FindSectionIndex(group.sceneNode->GetName());
    if (-1 == sectionIndex) continue;
    const matrix44 view = gfx->GetTransform(zGfxServer2::View);
    const matrix44 proj = gfx->GetTransform(zGfxServer2::Projection);
    group.sceneNode->RenderCamera(group.modelTransform, view, proj);
    gfx->PushTransform(zGfxServer2::View, view);
    gfx->PushTransform(zGfxServer2::Projection, proj);
    this->DoRenderPath(this->renderPath.GetSection(sectionIndex));
    gfx->PopTransform(zGfxServer2::Projection);
    gfx->PopTransform(zGfxServer2::View);
  }
}

void zSceneServer::DoRenderPath(zRpSection& section) {
  const int numPasses = section.Begin();
  for (int p = 0; p < numPasses; p++) {
    zRpPass& pass = section.GetPass(p);
    if (zRpPass::NoShadows != pass.GetDrawShadows()) {
      this->RenderShadowPass(pass);
    } else if (pass.GetOcclusionQuery()) {
      this->RenderOcclusionPass(pass);
    } else {
      const int numPhases = pass.Begin();
      for (int ph = 0; ph < numPhases; ph++) {
        zRpPhase& phase = pass.GetPhase(ph);
        this->ffpLightsSet = false;
        switch (phase.GetLightMode()) {
          case zRpPhase::Off:
            this->RenderPhaseLightModeOff(phase);
            break;
          case zRpPhase::FFP:
            this->RenderPhaseLightModeFFP(phase);
            break;
          case zRpPhase::Shader:
            this->RenderPhaseLightModeShader(phase);
            break;
          default:
            break;
        }
      }
      pass.End();
    }
  }
  section.End();
}

bool zSceneServer::LinksLight(zRenderContext* shapeContext, zRenderContext* lightContext) {
  const int n = shapeContext->GetNumLinks();
  for (int i = 0; i < n; i++) {
    if (shapeContext->GetLinkAt(i) == lightContext) return true;
  }
  return false;
}

void zSceneServer::ApplyLinkedFFPLights(zRenderContext* shapeContext) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->ClearLights();
  const int n = std::min(shapeContext->GetNumLinks(), kMaxFFPLights);
  const vector4 noMask(0.0f, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i < n; i++) {
    zRenderContext* lightContext = shapeContext->GetLinkAt(i);
    // A link to a light that was not attached this frame names no group of
    // its own context: skipped.
    const int gi = lightContext ? lightContext->GetSceneGroupIndex() : -1;
    if (gi < 0 || gi >= (int)this->groupArray.size()) continue;
    Group& lightGroup = this->groupArray[(size_t)gi];
    if (lightGroup.renderContext != lightContext || !lightGroup.sceneNode->HasLight()) continue;
    lightGroup.sceneNode->ApplyLight(this, lightContext, lightGroup.modelTransform);
    lightGroup.sceneNode->RenderLight(this, lightContext, lightGroup.modelTransform, noMask);
  }
}

// The common skeleton of all light modes; lightIndex is the light of a
// Shader-mode pass, -1 otherwise.
void zSceneServer::RenderPhaseSequences(zRpPhase& phase, int lightIndex) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  const zRpPhase::LightMode mode = phase.GetLightMode();
  // What every draw reads of the light and the server is read once, into locals, rather than from lines
  // that the driver's work evicts between two draws.
  zSceneNode* lightNode = nullptr;
  zRenderContext* lightContext = nullptr;
  const matrix44* lightTransform = nullptr;
  if (lightIndex >= 0) {
    const Group& lightGroup = this->groupArray[this->lightArray[(size_t)lightIndex].groupIndex];
    lightNode = lightGroup.sceneNode;
    lightContext = lightGroup.renderContext;
    lightTransform = &lightGroup.modelTransform;
  }
  // A plain draw's RenderGeometry.
  const auto renderGeometry = [gfx, this](zSceneNode* node, const zSceneNode::PlainDraw& plain, zRenderContext* rc) {
    if (!plain.params) {
      node->RenderGeometry(this, rc);
    } else if (plain.mesh->IsValid()) {
      gfx->DrawIndexedNS(zGfxServer2::TriangleList);
    }
  };
  // Runs of plain draws may go out as instanced draws, but not under fixed-function lights (set per shape).
  const bool batchPlain = this->drawBatching && zRpPhase::FFP != mode;
  const bool obeyLinks = this->obeyLightLinks;
  const bool checkLightLinks = lightIndex >= 0 && obeyLinks;
  Group* const groups = this->groupArray.data();
  int numInstanceGroups = 0;
  int numInstances = 0;
  const int numSequences = phase.GetNumSequences();
  for (int s = 0; s < numSequences; s++) {
    zRpSequence& seq = phase.GetSequence(s);
    const bool shaderUpdates = seq.GetShaderUpdatesEnabled();
    const bool firstLightAlpha = seq.GetFirstLightAlphaEnabled();
    const int bucketIndex = seq.GetShaderBucketIndex();
    z_assert(bucketIndex >= 0);
    zArray<unsigned short>& bucket = this->shapeBucket[bucketIndex];
    if (bucket.Empty()) continue;
    const unsigned short* const order = bucket.begin();
    const int bucketSize = bucket.Size();
    const int numShaderPasses = seq.Begin();
    for (int sp = 0; sp < numShaderPasses; sp++) {
      seq.BeginPass(sp);
      zSceneNode* prevNode = nullptr;
      bool batching = false;  // as last set on the graphics server in this pass
      // The first draw of a pass sets AlphaBlendEnable; a later one only when the shader holds another value.
      bool alphaSetInPass = false;
      for (int bi = 0; bi < bucketSize; bi++) {
        // Groups are drawn in sorted order, long after the split read them, and the driver's work between
        // two draws evicts them from the caches: fetch the groups ahead, and the nodes that draw themselves.
        if (bi + 2 * kPrefetchAhead < bucketSize) PrefetchGroup(groups[order[bi + 2 * kPrefetchAhead]]);
        if (bi + kPrefetchAhead < bucketSize) {
          const Group& ahead = groups[order[bi + kPrefetchAhead]];
          if (!ahead.plain.params) __builtin_prefetch(ahead.sceneNode);
        }
        Group& shapeGroup = groups[order[bi]];
        zRenderContext* rc = shapeGroup.renderContext;
        z_assert(rc->GetFlag(zRenderContext::ShapeVisible));
        if (rc->GetFlag(zRenderContext::Occluded)) continue;
        if (checkLightLinks && !LinksLight(rc, lightContext)) continue;
        zSceneNode* node = shapeGroup.sceneNode;
        const zSceneNode::PlainDraw& plain = shapeGroup.plain;
        // A plain draw does what the shape node's hooks would, from the group alone.
        if (plain.params) {
          if (batchPlain && !batching) gfx->SetDrawBatching(batching = true);
          if (node != prevNode) {
            gfx->SetShader(plain.shader);
            gfx->SetMesh(plain.mesh, plain.mesh);
            const zMeshGroup& meshGroup = plain.mesh->GetGroupAt(plain.meshGroup);
            gfx->SetVertexRange(meshGroup.GetFirstVertex(), meshGroup.GetNumVertices());
            gfx->SetIndexRange(meshGroup.GetFirstIndex(), meshGroup.GetNumIndices());
            numInstanceGroups++;
          }
          gfx->SetTransform(zGfxServer2::Model, shapeGroup.modelTransform);
          if (shaderUpdates) {
            plain.shader->SetParams(*plain.params);
            const zShaderParams& overrides = rc->GetShaderOverrides();
            if (overrides.GetNumValidParams() > 0) plain.shader->SetParams(overrides);
          }
        } else {
          // A node that draws itself may do anything to the device.
          if (batching) gfx->SetDrawBatching(batching = false);
          if (node != prevNode) {
            node->ApplyShader(this);
            node->ApplyGeometry(this);
            numInstanceGroups++;
          }
          gfx->SetTransform(zGfxServer2::Model, shapeGroup.modelTransform);
          if (shaderUpdates) node->RenderShader(this, rc);
        }
        switch (mode) {
          case zRpPhase::FFP:
            if (obeyLinks) this->ApplyLinkedFFPLights(rc);
            renderGeometry(node, plain, rc);
            break;
          case zRpPhase::Shader: {
            lightNode->ApplyLight(this, lightContext, *lightTransform);
            if (zShader2* shd = gfx->GetShader()) {
              const bool alpha = 0 == shapeGroup.lightPassCount ? firstLightAlpha : true;
              if (!alphaSetInPass || !shd->HoldsBool(zShaderState::AlphaBlendEnable, alpha)) {
                shd->SetBool(zShaderState::AlphaBlendEnable, alpha);
                alphaSetInPass = true;
              }
            }
            shapeGroup.lightPassCount++;
            renderGeometry(node, plain, rc);
            break;
          }
          default:
            renderGeometry(node, plain, rc);
            break;
        }
        numInstances++;
        prevNode = node;
      }
      if (batching) gfx->SetDrawBatching(batching = false);
      seq.EndPass();
    }
    seq.End();
  }
  this->dbgNumInstanceGroups->SetI(this->dbgNumInstanceGroups->GetI() + numInstanceGroups);
  this->dbgNumInstances->SetI(this->dbgNumInstances->GetI() + numInstances);
}

void zSceneServer::RenderPhaseLightModeOff(zRpPhase& phase) {
  zGfxServer2::Instance()->SetLightingType(zGfxServer2::Off);
  phase.Begin();
  this->RenderPhaseSequences(phase, -1);
  phase.End();
}

void zSceneServer::RenderPhaseLightModeFFP(zRpPhase& phase) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->SetLightingType(zGfxServer2::FFP);
  phase.Begin();
  if (!this->obeyLightLinks && !this->ffpLightsSet) {
    // The first eight lights of the frame serve every shape of the phase.
    gfx->ClearLights();
    const vector4 noMask(0.0f, 0.0f, 0.0f, 0.0f);
    const int n = std::min((int)this->lightArray.size(), kMaxFFPLights);
    for (int i = 0; i < n; i++) {
      Group& lightGroup = this->groupArray[this->lightArray[(size_t)i].groupIndex];
      z_assert(lightGroup.sceneNode->HasLight());
      lightGroup.sceneNode->ApplyLight(this, lightGroup.renderContext, lightGroup.modelTransform);
      lightGroup.sceneNode->RenderLight(this, lightGroup.renderContext, lightGroup.modelTransform, noMask);
    }
    this->ffpLightsSet = true;
  }
  this->RenderPhaseSequences(phase, -1);
  phase.End();
}

void zSceneServer::RenderPhaseLightModeShader(zRpPhase& phase) {
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->SetLightingType(zGfxServer2::Shader);
  this->ffpLightsSet = false;
  const int numLights = (int)this->lightArray.size();
  const bool skipBlack = this->skipBlackLights && this->DrawsEveryShapeWithColour();
  for (int i = 0; i < numLights; i++) {
    LightInfo& info = this->lightArray[(size_t)i];
    gfx->ClearLights();
    Group& lightGroup = this->groupArray[info.groupIndex];
    z_assert(lightGroup.sceneNode->HasLight());
    if (lightGroup.renderContext->GetFlag(zRenderContext::Occluded)) continue;
    // A light that only casts shadows adds nothing where another light's pass draws every shape.
    if (skipBlack && !static_cast<zLightNode*>(lightGroup.sceneNode)->AddsColour()) continue;
    lightGroup.sceneNode->RenderLight(this, lightGroup.renderContext, lightGroup.modelTransform,
                                      info.shadowLightMask);
    phase.Begin();
    gfx->SetScissorRect(info.scissorRect);
    gfx->SetClipPlanes(info.clipPlanes);
    this->RenderPhaseSequences(phase, i);
    phase.End();
  }
  gfx->SetScissorRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
  gfx->SetClipPlanes(zArray<vector4>());
}

bool zSceneServer::DrawsEveryShapeWithColour() {
  // Links may keep a shape from any one light; a shape's first light pass writes its depth and colour (every
  // further one adds), so the pass of a black light that came first is needed wherever no other pass draws.
  if (this->obeyLightLinks) return false;
  for (const LightInfo& info : this->lightArray) {
    const Group& group = this->groupArray[info.groupIndex];
    zLightNode* lightNode = static_cast<zLightNode*>(group.sceneNode);
    // A directional light's pass is neither scissored nor clipped: it draws every shape whole.
    if (!group.renderContext->GetFlag(zRenderContext::Occluded) &&
        zLight::Directional == this->EffectiveLightType(lightNode) && lightNode->AddsColour()) {
      return true;
    }
  }
  return false;
}

void zSceneServer::RenderLightDebug() {
  zGfxServer2* gfx = zGfxServer2::Instance();
  gfx->BeginLines();
  auto outline = [&](const LightInfo& info, const vector4& color) {
    const rectangle& r = info.scissorRect;
    const vector2 pts[5] = {r.corner0, vector2(r.corner1.x, r.corner0.y), r.corner1,
                            vector2(r.corner0.x, r.corner1.y), r.corner0};
    gfx->DrawLines2d(pts, 5, color);
  };
  for (const LightInfo& info : this->lightArray) {
    const bool occluded = this->groupArray[info.groupIndex].renderContext->GetFlag(zRenderContext::Occluded);
    outline(info, occluded ? vector4(0.0f, 0.0f, 1.0f, 1.0f) : vector4(1.0f, 0.0f, 0.0f, 1.0f));
  }
  for (const LightInfo& info : this->shadowLightArray) {
    const bool occluded = this->groupArray[info.groupIndex].renderContext->GetFlag(zRenderContext::Occluded);
    outline(info, occluded ? vector4(1.0f, 0.0f, 1.0f, 1.0f) : vector4(1.0f, 1.0f, 0.0f, 1.0f));
  }
  gfx->EndLines();
}
