/*
  zCharSkinRenderer: draws a skinned mesh on the GPU through the graphics
  server. For each fragment (a mesh group and its joint palette) it uploads
  the skinning matrices of at most 72 skeleton joints to the shader parameter
  "JointPalette" and draws the group:

      renderer.Initialize(mesh);                 // once; needs Weights and JIndices
      renderer.Begin(&skeleton);                 // makes the mesh the vertex and index source
      renderer.Render(group, palette);           // once per fragment
      renderer.End();

  The palette travels as 72 mat3x4, 216 vec4 in all (in the effect:
  `<parameter name="JointPalette" type="float4" size="216"/>`): slot i is
  the three vec4 at 3i, the first three columns of the row-vector skinning
  matrix, so a shader skins with `vec4(p, 1.0) * mat3x4(JointPalette[3 * i],
  JointPalette[3 * i + 1], JointPalette[3 * i + 2])`. 864 uniform components
  fit the 1,024 that every OpenGL 3.3 vertex stage offers.
*/
#pragma once

#include "character/zcharjointpalette.h"
#include "character/zcharskeleton.h"
#include "gfx2/zmesh2.h"
#include "kernel/zref.h"
#include "mathlib/vector4.h"

class zCharSkinRenderer {
 public:
  // Largest joint palette of one fragment.
  static constexpr int maxJointPaletteSize = 72;
  // vec4 values the palette parameter holds (3 per joint).
  static constexpr int paletteVectors = 3 * maxJointPaletteSize;

  // Not initialized.
  zCharSkinRenderer();
  // Drops the mesh reference.
  ~zCharSkinRenderer();
  zCharSkinRenderer(const zCharSkinRenderer&) = delete;
  zCharSkinRenderer& operator=(const zCharSkinRenderer&) = delete;

  // Keeps the mesh (asserted: given, with Weights and JIndices, not initialized before); true.
  bool Initialize(zMesh2* srcMesh);
  // True once initialized.
  bool IsInitialized() const { return this->initialized; }
  // Starts drawing with a skeleton's skinning matrices; the mesh becomes the vertex and index source.
  void Begin(const zCharSkeleton* skel);
  // Uploads the palette's skinning matrices and draws mesh group `meshGroupIndex` as a triangle list;
  // false (nothing drawn; logged the first time) for a group outside the mesh or a palette larger than 72.
  bool Render(int meshGroupIndex, const zCharJointPalette& jointPalette);
  // Ends drawing.
  void End();

 private:
  bool initialized;
  bool inBegin;
  zRef<zMesh2> srcMesh;
  const zCharSkeleton* skeleton;
  bool loggedPalette;  // a palette too large was logged (once per mesh)
  bool loggedGroup;    // a group outside the mesh was logged (once per mesh)
};
