/*
  zSkinnedShadowCaster2: a shadow caster re-skinned on the CPU whenever its
  skeleton is handed over (script class "zskinnedshadowcaster2", superclass
  "zshadowcaster2"; no script commands).

  Loading keeps the file's bind pose in memory (shared by name) and makes a
  shadow mesh named after the file with "s" appended, shared the same way.
  The bind pose must hold exactly positions, weights and joint indices
  (11 floats a vertex); any other layout is refused with a log line, as are
  meshes of more than 32768 vertices.

      caster->SetCharSkeleton(&skeleton);   // marks the pose dirty
      shadow->RenderShadowCaster(caster, modelMatrix);
          // SetupShadowVolume: re-skin, new faces, lit flags, indices

  Influences with a weight of 0 or less, and those whose joint index is not
  a joint of the skeleton, are left out of a vertex.
*/
#pragma once

#include "shadow2/zshadowcaster2.h"

class zCharSkeleton;

class zSkinnedShadowCaster2 : public zShadowCaster2 {
 public:
  // The vertex components a bind pose must have, and no others.
  static constexpr int BindPoseComponents = zMesh2::Coord | zMesh2::Weights | zMesh2::JIndices;

  zSkinnedShadowCaster2();
  // Unloads when still loaded.
  ~zSkinnedShadowCaster2() override;
  // Loads the bind pose and builds or shares the skinned shadow mesh; false (logged) on a bad file.
  bool LoadResource() override;
  // Releases both meshes and the shadow data.
  void UnloadResource() override;
  // Re-skins when a skeleton was handed over, then lit flags, indices and mesh binding.
  void SetupShadowVolume(const zLight& light, const matrix44& lightMatrix) override;
  // Draws the bound volume as a triangle list.
  void RenderShadowVolume() override;
  // Hands over the skeleton of the current pose (asserted) and marks the pose dirty.
  void SetCharSkeleton(const zCharSkeleton* skel);
  // The skeleton last handed over, or null.
  const zCharSkeleton* GetCharSkeleton() const { return this->charSkeleton; }
  // True until the next volume set-up after a hand-over.
  bool IsSkeletonDirty() const { return this->skeletonDirty; }
  // The skinned shadow mesh while loaded, or null.
  zMesh2* GetSkinnedMesh() const { return this->refSkinnedMesh.getunsafe(); }

 protected:
  // Skins the caster's group of the bind pose into the skinned mesh.
  void UpdateSkinning();

  const zCharSkeleton* charSkeleton;
  bool skeletonDirty;
  zRef<zMesh2> refBindPoseMesh;
  zRef<zMesh2> refSkinnedMesh;
};

// Class-init of "zskinnedshadowcaster2".
bool zskinnedshadowcaster2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zskinnedshadowcaster2".
void* zskinnedshadowcaster2_new();
