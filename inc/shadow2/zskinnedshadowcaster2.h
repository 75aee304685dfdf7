/*
  zSkinnedShadowCaster2: a shadow caster skinned on the CPU with the
  skeleton handed over before each volume (script class
  "zskinnedshadowcaster2", superclass "zshadowcaster2"; no script commands).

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

  One caster serves every character its scene node draws, so it keeps what
  each character's pose gave (up to MaxPoses characters, the least recently
  cast making way): the skinning matrices, the skinned positions, the faces
  and their lit flags. A skeleton handed over in the pose it was last
  skinned in (the same frame for another light, a ragdoll at rest, a paused
  game) is not skinned again; its positions go back into the shadow mesh,
  which the casters of a file share, its faces are relit and its volume's
  indices written again only when the light moved (or the z-fail switch
  changed), else the indices it wrote last go back into the index buffer.
*/
#pragma once

#include <vector>

#include "mathlib/matrix44.h"
#include "shadow2/zshadowcaster2.h"

class zCharSkeleton;

class zSkinnedShadowCaster2 : public zShadowCaster2 {
 public:
  // The vertex components a bind pose must have, and no others.
  static constexpr int BindPoseComponents = zMesh2::Coord | zMesh2::Weights | zMesh2::JIndices;
  // The most characters whose last pose the caster keeps.
  static constexpr int MaxPoses = 16;
  // A skinning matrix element may differ by this much from the one a pose was skinned with and still
  // count as the same pose (a vertex moves by a few times this at most: a ragdoll at rest still jitters).
  static constexpr float PoseTolerance = 1e-5f;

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
  // The number of times the caster skinned a pose (for tests and statistics).
  int GetNumSkinnings() const { return this->numSkinnings; }

 protected:
  // What one character's pose gave the last time it was skinned.
  struct Pose {
    const zCharSkeleton* skeleton = nullptr;
    std::vector<matrix44> skinMatrices;  // empty: never skinned
    std::vector<float> vertices;         // the group's skinned vertices as in the shadow mesh, 4 floats each
    std::vector<Face> faces;             // in the base's faces while this pose is the current one
    int lightType = NoLightType;         // the light of the lit flags, likewise
    vector3 lightVector;
    std::vector<unsigned short> indices;  // the volume written for that light
    bool indicesValid = false;
    bool indicesZFail = false;            // with caps or without
    unsigned lastUse = 0;
  };

  // The pose kept for a skeleton: its own, a new one, or the least recently used one made over to it.
  int PoseIndexOf(const zCharSkeleton* skel);
  // Makes a pose the current one: its faces and light go into the base, the current one's back to it.
  void MakeCurrent(int poseIndex);
  // True when the skeleton's skinning matrices are those the pose was skinned with (within PoseTolerance).
  bool IsSamePose(const Pose& pose) const;
  // Skins the caster's group of the bind pose into the pose's vertices.
  void UpdateSkinning(Pose& pose);
  // Writes a pose's vertices into the caster's group of the skinned mesh.
  void WriteVertices(const Pose& pose);

  const zCharSkeleton* charSkeleton;
  bool skeletonDirty;
  zRef<zMesh2> refBindPoseMesh;
  zRef<zMesh2> refSkinnedMesh;
  std::vector<Pose> poses;
  int currentPose;  // the pose whose faces and light the base holds, -1 for none
  unsigned useCount;
  int numSkinnings;
};

// Class-init of "zskinnedshadowcaster2".
bool zskinnedshadowcaster2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zskinnedshadowcaster2".
void* zskinnedshadowcaster2_new();
