// zSkinnedShadowCaster2: the bind pose, CPU skinning and the skinned volume.
#include "shadow2/zskinnedshadowcaster2.h"

#include <algorithm>
#include <cmath>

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
  // Emptying the reference before the release keeps it from pointing at a freed mesh.
  if (zMesh2* m = ref.getunsafe()) {
    ref.invalidate();
    m->Release();
  }
}

}  // namespace

// A currentPose of -1 means no pose owns the working face list and light values yet.
zSkinnedShadowCaster2::zSkinnedShadowCaster2()
    : charSkeleton(nullptr), skeletonDirty(false), currentPose(-1), useCount(0), numSkinnings(0) {}

zSkinnedShadowCaster2::~zSkinnedShadowCaster2() {
  if (this->IsLoaded()) this->Unload();
}

void zSkinnedShadowCaster2::SetCharSkeleton(const zCharSkeleton* skel) {
  z_assert(skel);
  // Only the pointer is kept, so the skeleton must outlive its use here. The dirty flag makes the
  // next SetupShadowVolume choose a pose and, if the skeleton moved, skin it.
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
  // A mesh that the graphics server returns already loaded under this name is used as it is,
  // without setting its usage.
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
  // Each source vertex becomes two, so more than MaxSourceVertices would give doubled indices past
  // 16 bits.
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

  // The skinned mesh is named after the file plus "s". It is built here only when the mesh found
  // under that name is not loaded yet.
  zString skinnedName = file;
  skinnedName.Append("s");
  zMesh2* skinned = gfx->NewMesh(skinnedName.Get());
  if (!skinned) {
    z_printf("Error loading shadow skin mesh '%s'!\n", file.Get());
    bindPose->Release();
    return false;
  }
  if (!skinned->IsLoaded()) {
    // Each source vertex becomes two Coord4 vertices of 4 floats each, one with w 0 and one with w
    // 1. For example, source vertex 5 becomes vertices 10 and 11.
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
      // Group starts and counts are doubled to match: a group of 30 vertices from vertex 12
      // becomes 60 vertices from vertex 24.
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
    // Whatever was locked is unlocked, whether the copy worked or not.
    if (dst) skinned->UnlockVertices();
    if (src) bindPose->UnlockVertices();
    const unsigned short* srcIdx = ok ? bindPose->LockIndices() : nullptr;
    unsigned short* dstIdx = ok ? skinned->LockIndices() : nullptr;
    ok = ok && srcIdx && dstIdx;
    if (ok) {
      // Each index points at the first of its vertex's two copies, so index 5 becomes 10. The cast
      // cannot wrap because numSrc was limited above.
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
          // Edge vertex indices are doubled the same way; the rest of each edge is copied as it
          // is.
          dstEdges[e].vIndex[0] = (unsigned short)(srcEdges[e].vIndex[0] * 2);
          dstEdges[e].vIndex[1] = (unsigned short)(srcEdges[e].vIndex[1] * 2);
        }
      }
      if (dstEdges) skinned->UnlockEdges();
      if (srcEdges) bindPose->UnlockEdges();
    }
    if (!ok) {
      z_printf("Error loading shadow skin mesh '%s'!\n", file.Get());
      // On any failure the half-built skinned mesh is unloaded before release, so that if it is
      // found again by name it is not taken as built.
      if (skinned->IsLoaded()) skinned->Unload();
      skinned->Release();
      bindPose->Release();
      return false;
    }
  }
  // The references are set before InitShadowData; if it fails, ReleaseRef empties and releases
  // both.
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
  // The poses were skinned from this bind pose; loading again starts afresh.
  this->poses.clear();
  this->currentPose = -1;
  // Shadow data is released only when the index buffer reference is set.
  if (this->refIndexBuffer.isvalid()) this->ReleaseShadowData();
  ReleaseRef(this->refSkinnedMesh);
  ReleaseRef(this->refBindPoseMesh);
  this->SetState(Unloaded);
}

// Returns the pose already cached for skel. Otherwise it adds a slot while fewer than MaxPoses
// exist, or else takes the least recently used one. With lastUse values 7, 3 and 9 and no free
// slot, slot 1 is taken.
int zSkinnedShadowCaster2::PoseIndexOf(const zCharSkeleton* skel) {
  int oldest = -1;
  for (int i = 0; i < (int)this->poses.size(); i++) {
    if (this->poses[(size_t)i].skeleton == skel) return i;
    if (oldest < 0 || this->poses[(size_t)i].lastUse < this->poses[(size_t)oldest].lastUse) oldest = i;
  }
  if ((int)this->poses.size() < MaxPoses) {
    this->poses.emplace_back();
    oldest = (int)this->poses.size() - 1;
  }
  // Made over to another character: nothing of the old one's pose is reused.
  Pose& p = this->poses[(size_t)oldest];
  p.skeleton = skel;
  // Clearing the matrices makes IsSamePose fail, so the taken slot is skinned again before use.
  p.skinMatrices.clear();
  p.indicesValid = false;
  return oldest;
}

// The caster's working faces and light values belong to the current pose. The old pose gets its
// own back and the new pose's values are moved in. Swapping avoids copying the face lists.
void zSkinnedShadowCaster2::MakeCurrent(int poseIndex) {
  if (poseIndex == this->currentPose) return;
  if (this->currentPose >= 0) {
    Pose& old = this->poses[(size_t)this->currentPose];
    std::swap(old.faces, this->faces);
    old.lightType = this->lightType;
    old.lightVector = this->lightVector;
  }
  Pose& p = this->poses[(size_t)poseIndex];
  std::swap(p.faces, this->faces);
  this->lightType = p.lightType;
  this->lightVector = p.lightVector;
  this->currentPose = poseIndex;
}

bool zSkinnedShadowCaster2::IsSamePose(const Pose& pose) const {
  const int numJoints = this->charSkeleton->GetNumJoints();
  // No stored matrices, or a different joint count, means the pose must be skinned.
  if (pose.skinMatrices.empty() || (int)pose.skinMatrices.size() != numJoints) return false;
  for (int j = 0; j < numJoints; j++) {
    const matrix44& a = this->charSkeleton->GetJointAt(j).GetSkinMatrix();
    const matrix44& b = pose.skinMatrices[(size_t)j];
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 4; c++) {
        // Written so that a NaN counts as a change.
        if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= PoseTolerance)) return false;
      }
    }
  }
  return true;
}

// Stores the skeleton's skin matrices in the pose for the next IsSamePose. Then it skins every
// vertex of the caster's group into pose.vertices, in the skinned mesh's layout.
void zSkinnedShadowCaster2::UpdateSkinning(Pose& pose) {
  z_assert(this->charSkeleton);
  this->numSkinnings++;
  zMesh2* bindPose = this->refBindPoseMesh.getunsafe();
  zMesh2* skinned = this->refSkinnedMesh.getunsafe();
  const zMeshGroup& srcGroup = bindPose->GetGroupAt(this->meshGroupIndex);
  const zMeshGroup& dstGroup = skinned->GetGroupAt(this->meshGroupIndex);
  const int numSrcVertices = srcGroup.GetNumVertices();
  z_assert((2 * numSrcVertices) == dstGroup.GetNumVertices());
  const int numJoints = this->charSkeleton->GetNumJoints();
  pose.skinMatrices.resize((size_t)numJoints);
  for (int j = 0; j < numJoints; j++) pose.skinMatrices[(size_t)j] = this->charSkeleton->GetJointAt(j).GetSkinMatrix();
  // Each source vertex takes 8 floats here, its two copies, as in the skinned mesh.
  pose.vertices.resize((size_t)numSrcVertices * 8);
  // The bind pose is CPU memory (ReadOnly): locking it sends nothing anywhere.
  const float* src = bindPose->LockVertices();
  if (src) {
    const float* s = src + (size_t)srcGroup.GetFirstVertex() * kBindPoseWidth;
    float* d = pose.vertices.data();
    for (int v = 0; v < numSrcVertices; v++) {
      const float x = s[0], y = s[1], z = s[2];
      vector3 p(0.0f, 0.0f, 0.0f);
      for (int k = 0; k < 4; k++) {
        const float weight = s[3 + k];
        const float jointIndex = s[7 + k];
        // A zero, negative or NaN weight leaves the joint out.
        if (!(weight > 0.0f)) continue;
        // Joint indices come from the file: one outside the skeleton is left out.
        if (!(jointIndex >= 0.0f && jointIndex < (float)numJoints)) continue;
        // The index is truncated, so 2.9 picks joint 2. Each row-vector product of (x, y, z, 1)
        // and m is added in by its weight.
        const matrix44& m = pose.skinMatrices[(size_t)(int)jointIndex];
        p.x += weight * (x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]);
        p.y += weight * (x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]);
        p.z += weight * (x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
      }
      d[0] = p.x; d[1] = p.y; d[2] = p.z; d[3] = 0.0f;
      d[4] = p.x; d[5] = p.y; d[6] = p.z; d[7] = 1.0f;
      s += kBindPoseWidth;
      d += 8;
    }
    bindPose->UnlockVertices();
  } else {
    // Without the bind pose, every vertex of the pose is zero.
    std::fill(pose.vertices.begin(), pose.vertices.end(), 0.0f);
  }
}

void zSkinnedShadowCaster2::WriteVertices(const Pose& pose) {
  zMesh2* skinned = this->refSkinnedMesh.getunsafe();
  const zMeshGroup& group = skinned->GetGroupAt(this->meshGroupIndex);
  if (float* dst = skinned->LockVertices()) {
    // The group's first vertex is already doubled and each vertex is 4 floats, so a group starting
    // at skinned vertex 20 starts at float 80.
    std::copy(pose.vertices.begin(), pose.vertices.end(), dst + (size_t)group.GetFirstVertex() * 4);
    skinned->UnlockVertices();
  }
}

void zSkinnedShadowCaster2::SetupShadowVolume(const zLight& light, const matrix44& lightMatrix) {
  zMesh2* skinned = this->refSkinnedMesh.getunsafe();
  // Without a mesh or an index buffer, nothing is set up and the skeleton stays dirty.
  if (!skinned || !this->refIndexBuffer.isvalid()) return;
  bool relight = false;
  // A pose is looked up and skinned only after SetCharSkeleton. Otherwise the current pose and
  // faces stay as they are.
  if (this->skeletonDirty) {
    const int index = this->PoseIndexOf(this->charSkeleton);
    this->MakeCurrent(index);
    Pose& pose = this->poses[(size_t)index];
    pose.lastUse = ++this->useCount;
    if (!this->IsSamePose(pose)) {
      this->UpdateSkinning(pose);
      const zMeshGroup& group = skinned->GetGroupAt(this->meshGroupIndex);
      // There is one face for every three indices of the group.
      const size_t numFaces = (size_t)(group.GetNumIndices() / 3);
      if (this->faces.size() != numFaces) this->faces.resize(numFaces);
      if (const unsigned short* indices = skinned->LockIndices()) {
        // The faces are computed from the freshly skinned positions and the group's own indices.
        this->ComputeFaces(pose.vertices.data(), 4, group.GetFirstVertex(), group.GetNumVertices(),
                           indices + group.GetFirstIndex());
        skinned->UnlockIndices();
      }
      relight = true;
    }
    // The shadow mesh is shared by the casters of the file and holds whoever was cast last.
    this->WriteVertices(pose);
  }
  // LightChanged is called before the ||, so it runs on every call, not only when no relight is
  // needed.
  const bool changed = this->LightChanged(light, lightMatrix);
  if (relight || changed) this->UpdateFaceLitFlags(light, lightMatrix);
  const bool zfail = zShadowServer2::HasInstance() && zShadowServer2::Instance()->GetUseZFail();
  Pose* pose = this->currentPose >= 0 ? &this->poses[(size_t)this->currentPose] : nullptr;
  // The cached index list is reused only when nothing was skinned, the light is unchanged, the
  // list is valid and it was built for the same z-fail setting.
  if (pose && !relight && !changed && pose->indicesValid && pose->indicesZFail == zfail) {
    this->PutIndices(pose->indices.data(), (int)pose->indices.size());
  } else {
    // A pose cast again unmoved keeps its volume: written into its own list first (the index buffer is shared
    // and write-only), then sent. A pose that just moved will most likely move again: straight into the buffer.
    Pose* keep = relight ? nullptr : pose;
    if (pose) pose->indicesValid = false;
    // The list is sized to the largest possible count before writing, then cut to drawNumIndices
    // once written.
    if (keep) keep->indices.resize((size_t)this->indexCapacity);
    this->BeginWriteIndices(skinned, keep ? keep->indices.data() : nullptr);
    this->WriteSideIndices();
    if (zfail) {
      // Z-fail also needs both caps; z-pass draws only the sides.
      this->WriteCapIndices(true);
      this->WriteCapIndices(false);
    }
    this->EndWriteIndices();
    if (keep) {
      keep->indices.resize((size_t)this->drawNumIndices);
      keep->indicesValid = true;
      keep->indicesZFail = zfail;
      this->PutIndices(keep->indices.data(), this->drawNumIndices);
    }
  }
  this->BindVolume(skinned);
  // Cleared last, so a pose is only looked up again after the next SetCharSkeleton.
  this->skeletonDirty = false;
}

void zSkinnedShadowCaster2::RenderShadowVolume() {
  if (this->drawNumIndices > 0) zGfxServer2::Instance()->DrawIndexedNS(zGfxServer2::TriangleList);
}
