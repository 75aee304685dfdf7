/*
  zStaticShadowCaster2: a shadow caster built once from a mesh file (script
  class "zstaticshadowcaster2", superclass "zshadowcaster2"; no script
  commands). Loading reads the file's positions (zvx2 or z3d2) into a
  shadow mesh named after the file, shared by every static caster of that
  file: each vertex twice, (x, y, z, 0) and (x, y, z, 1), indices and edge
  vertex indices doubled, group vertex ranges doubled.

      zShadowCaster2* c = zShadowServer2::Instance()->NewShadowCaster(zShadowServer2::Static, nullptr);
      c->SetMeshGroupIndex(0);
      c->SetFilename("meshes:box.zvx2");
      if (!c->Load()) ...        // logged: no file, or a mesh that cannot cast

  A file that cannot be read, or whose vertex count does not fit doubled
  16-bit indices (more than 32768 vertices), is refused with a log line.
*/
#pragma once

#include "shadow2/zshadowcaster2.h"

class zStaticShadowCaster2 : public zShadowCaster2 {
 public:
  zStaticShadowCaster2();
  // Unloads when still loaded.
  ~zStaticShadowCaster2() override;
  // Builds or shares the shadow mesh and initialises the faces; false (logged) on a bad file.
  bool LoadResource() override;
  // Releases the mesh and the shadow data.
  void UnloadResource() override;
  // Lit flags when the light moved, the volume's indices, and binds mesh and ranges.
  void SetupShadowVolume(const zLight& light, const matrix44& lightMatrix) override;
  // Draws the bound volume as a triangle list.
  void RenderShadowVolume() override;
  // The shadow mesh while loaded, or null.
  zMesh2* GetShadowMesh() const { return this->refMesh.getunsafe(); }

  // Fills an empty shadow mesh from a mesh reader that is open (positions only); false (logged) on a read error.
  static bool BuildShadowMesh(zMesh2* mesh, class zMeshLoader* reader, int usage);

 protected:
  zRef<zMesh2> refMesh;
};

// Class-init of "zstaticshadowcaster2".
bool zstaticshadowcaster2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zstaticshadowcaster2".
void* zstaticshadowcaster2_new();
