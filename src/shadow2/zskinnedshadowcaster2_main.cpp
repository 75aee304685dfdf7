// zSkinnedShadowCaster2: the bind pose, CPU skinning and the skinned volume.
#include "shadow2/zskinnedshadowcaster2.h"

#include "character/zcharskeleton.h"
#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"
#include "shadow2/zshadowserver2.h"

Z_IMPLEMENT_CLASS_NOCMDS(zSkinnedShadowCaster2, zskinnedshadowcaster2, "zshadowcaster2")

namespace {

// Floats of one bind-pose vertex: position, 4 weights, 4 joint indices.
constexpr int kBindPoseWidth = 11;

// Releases a mesh held by a reference and empties the reference.
void ReleaseRef(zRef<zMesh2>& ref) {
  if (zMesh2* m = ref.getunsafe()) {
    ref.invalidate();
    m->Release();
  }
}

}  // namespace

zSkinnedShadowCaster2::zSkinnedShadowCaster2() : charSkeleton(nullptr), skeletonDirty(false) {}

zSkinnedShadowCaster2::~zSkinnedShadowCaster2() {
  if (this->IsLoaded()) this->Unload();
}

void zSkinnedShadowCaster2::SetCharSkeleton(const zCharSkeleton* skel) {
  z_assert(skel);
  this->charSkeleton = skel;
  this->skeletonDirty = true;
}

bool zSkinnedShadowCaster2::LoadResource() {
  z_assert(!this->IsLoaded());
  z_assert(!this->refIndexBuffer.isvalid());
  z_assert(!this->refBindPoseMesh.isvalid());
  z_assert(!this->refSkinnedMesh.isvalid());
  zGfxServer2* gfx = zGfxServer2::Instance();
  const zString file = this->GetFilename();

  zMesh2* bindPose = gfx->NewMesh(file.Get());
  if (!bindPose) {
    z_printf("Error loading shadow skin mesh '%s'!\n", file.Get());
    return false;
  }
  if (!bindPose->IsLoaded()) {
    bindPose->SetFilename(file);
    bindPose->SetUsage(zMesh2::ReadOnly);
    bindPose->SetIndexUsage(zMesh2::ReadOnly);
    if (!bindPose->Load()) {
      // The file comes from data: refused with the error text, the program goes on.
      z_printf("Error loading shadow skin mesh '%s'!\n", file.Get());
      bindPose->Release();
      return false;
    }
  }
  // The skinning reads 11 floats a vertex: exactly positions, weights and joint indices.
  if (bindPose->GetVertexComponents() != BindPoseComponents || bindPose->GetVertexWidth() != kBindPoseWidth) {
    z_printf("shadow skin mesh '%s' must hold exactly coordinates, weights and joint indices, refused\n",
             file.Get());
    bindPose->Release();
    return false;
  }
  if (bindPose->GetNumVertices() > MaxSourceVertices) {
    z_printf("shadow skin mesh '%s' has %d vertices, more than %d: doubled 16-bit indices would wrap, refused\n",
             file.Get(), bindPose->GetNumVertices(), MaxSourceVertices);
    bindPose->Release();
    return false;
  }
  if (!CheckShadowMesh(bindPose, this->meshGroupIndex, file.Get())) {
    bindPose->Release();
    return false;
  }

  zString skinnedName = file;
  skinnedName.Append("s");
  zMesh2* skinned = gfx->NewMesh(skinnedName.Get());
  if (!skinned) {
    z_printf("Error loading shadow skin mesh '%s'!\n", file.Get());
    bindPose->Release();
    return false;
  }
  if (!skinned->IsLoaded()) {
    const int numSrc = bindPose->GetNumVertices();
    skinned->SetUsage(zMesh2::NeedsVertexShader | zMesh2::SystemDynamic);
    skinned->SetIndexUsage(zMesh2::ReadOnly);
    skinned->SetVertexComponents(zMesh2::Coord4);
    skinned->SetNumVertices(2 * numSrc);
    skinned->SetNumIndices(bindPose->GetNumIndices());
    skinned->SetNumEdges(bindPose->GetNumEdges());
    skinned->SetNumGroups(bindPose->GetNumGroups());
    for (int i = 0; i < bindPose->GetNumGroups(); i++) {
      zMeshGroup g = bindPose->GetGroupAt(i);
      g.SetFirstVertex(2 * g.GetFirstVertex());
      g.SetNumVertices(2 * g.GetNumVertices());
      skinned->GetGroupAt(i) = g;
    }
    bool ok = skinned->Load();
    const float* src = ok ? bindPose->LockVertices() : nullptr;
    float* dst = ok ? skinned->LockVertices() : nullptr;
    ok = ok && src && dst;
    if (ok) {
      for (int v = 0; v < numSrc; v++) {
        const float* p = src + (size_t)v * kBindPoseWidth;
        float* d = dst + (size_t)v * 8;
        d[0] = p[0]; d[1] = p[1]; d[2] = p[2]; d[3] = 0.0f;
        d[4] = p[0]; d[5] = p[1]; d[6] = p[2]; d[7] = 1.0f;
      }
    }
    if (dst) skinned->UnlockVertices();
    if (src) bindPose->UnlockVertices();
    const unsigned short* srcIdx = ok ? bindPose->LockIndices() : nullptr;
    unsigned short* dstIdx = ok ? skinned->LockIndices() : nullptr;
    ok = ok && srcIdx && dstIdx;
    if (ok) {
      for (int i = 0; i < bindPose->GetNumIndices(); i++) dstIdx[i] = (unsigned short)(srcIdx[i] * 2);
    }
    if (dstIdx) skinned->UnlockIndices();
    if (srcIdx) bindPose->UnlockIndices();
    if (ok && bindPose->GetNumEdges() > 0) {
      const zMesh2::Edge* srcEdges = bindPose->LockEdges();
      zMesh2::Edge* dstEdges = skinned->LockEdges();
      ok = srcEdges && dstEdges;
      if (ok) {
        for (int e = 0; e < bindPose->GetNumEdges(); e++) {
          dstEdges[e] = srcEdges[e];
          dstEdges[e].vIndex[0] = (unsigned short)(srcEdges[e].vIndex[0] * 2);
          dstEdges[e].vIndex[1] = (unsigned short)(srcEdges[e].vIndex[1] * 2);
        }
      }
      if (dstEdges) skinned->UnlockEdges();
      if (srcEdges) bindPose->UnlockEdges();
    }
    if (!ok) {
      z_printf("Error loading shadow skin mesh '%s'!\n", file.Get());
      if (skinned->IsLoaded()) skinned->Unload();
      skinned->Release();
      bindPose->Release();
      return false;
    }
  }
  this->refBindPoseMesh.set(bindPose);
  this->refSkinnedMesh.set(skinned);
  if (!this->InitShadowData(skinned)) {
    ReleaseRef(this->refSkinnedMesh);
    ReleaseRef(this->refBindPoseMesh);
    return false;
  }
  this->SetState(Valid);
  return true;
}

void zSkinnedShadowCaster2::UnloadResource() {
  z_assert(Unloaded != this->GetState());
  if (this->refIndexBuffer.isvalid()) this->ReleaseShadowData();
  ReleaseRef(this->refSkinnedMesh);
  ReleaseRef(this->refBindPoseMesh);
  this->SetState(Unloaded);
}

void zSkinnedShadowCaster2::UpdateSkinning() {
  z_assert(this->charSkeleton);
  zMesh2* bindPose = this->refBindPoseMesh.getunsafe();
  zMesh2* skinned = this->refSkinnedMesh.getunsafe();
  const zMeshGroup& srcGroup = bindPose->GetGroupAt(this->meshGroupIndex);
  const zMeshGroup& dstGroup = skinned->GetGroupAt(this->meshGroupIndex);
  const int numSrcVertices = srcGroup.GetNumVertices();
  const int numDstVertices = dstGroup.GetNumVertices();
  z_assert((2 * numSrcVertices) == numDstVertices);
  const float* src = bindPose->LockVertices();
  float* dst = skinned->LockVertices();
  if (src && dst) {
    const int numJoints = this->charSkeleton->GetNumJoints();
    const float* s = src + (size_t)srcGroup.GetFirstVertex() * kBindPoseWidth;
    float* d = dst + (size_t)dstGroup.GetFirstVertex() * 4;
    for (int v = 0; v < numSrcVertices; v++) {
      const float x = s[0], y = s[1], z = s[2];
      vector3 p(0.0f, 0.0f, 0.0f);
      for (int k = 0; k < 4; k++) {
        const float weight = s[3 + k];
        const float jointIndex = s[7 + k];
        if (!(weight > 0.0f)) continue;
        // Joint indices come from the file: one outside the skeleton is left out.
        if (!(jointIndex >= 0.0f && jointIndex < (float)numJoints)) continue;
        const matrix44& m = this->charSkeleton->GetJointAt((int)jointIndex).GetSkinMatrix();
        p.x += weight * (x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]);
        p.y += weight * (x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]);
        p.z += weight * (x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
      }
      d[0] = p.x; d[1] = p.y; d[2] = p.z; d[3] = 0.0f;
      d[4] = p.x; d[5] = p.y; d[6] = p.z; d[7] = 1.0f;
      s += kBindPoseWidth;
      d += 8;
    }
  }
  if (dst) skinned->UnlockVertices();
  if (src) bindPose->UnlockVertices();
}

void zSkinnedShadowCaster2::SetupShadowVolume(const zLight& light, const matrix44& lightMatrix) {
  zMesh2* skinned = this->refSkinnedMesh.getunsafe();
  if (!skinned || !this->refIndexBuffer.isvalid()) return;
  if (this->skeletonDirty) {
    this->UpdateSkinning();
    this->UpdateFaceNormalsAndPoints(skinned);
  }
  const bool changed = this->LightChanged(light, lightMatrix);
  if (this->skeletonDirty || changed) this->UpdateFaceLitFlags(light, lightMatrix);
  this->BeginWriteIndices(skinned);
  this->WriteSideIndices();
  if (zShadowServer2::HasInstance() && zShadowServer2::Instance()->GetUseZFail()) {
    this->WriteCapIndices(true);
    this->WriteCapIndices(false);
  }
  this->EndWriteIndices();
  this->BindVolume(skinned);
  this->skeletonDirty = false;
}

void zSkinnedShadowCaster2::RenderShadowVolume() {
  if (this->drawNumIndices > 0) zGfxServer2::Instance()->DrawIndexedNS(zGfxServer2::TriangleList);
}
